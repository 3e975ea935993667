#!/usr/bin/env bash
# Explores every fuzz driver with libFuzzer: a clang build in build-fuzz whose libraries
# report their coverage (and run under AddressSanitizer and UndefinedBehaviorSanitizer),
# each driver for SECONDS (default 60) over its kept corpus in tests/fuzz/corpus/<driver>.
# New inputs go to build-fuzz/corpus/<driver>, crashes to build-fuzz/crashes/. Prints one
# line per driver and exits non-zero when any driver crashed.
#
#   scripts/fuzz.sh [SECONDS]            explore
#   scripts/fuzz.sh --merge [SECONDS]    explore, then minimise the kept corpus and the
#                                        new inputs into tests/fuzz/corpus (the
#                                        smallest set that keeps the coverage)
set -euo pipefail

merge=0
if [[ ${1:-} == --merge ]]; then
    merge=1
    shift
fi
seconds=${1:-60}
if ! [[ $seconds =~ ^[0-9]+$ ]]; then
    echo "usage: scripts/fuzz.sh [--merge] [SECONDS]" >&2
    exit 2
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
drivers=(fuzz_textreader fuzz_scriptline fuzz_editor_scriptload fuzz_tonesettings fuzz_engine
         fuzz_timeline fuzz_scpi)

if [[ ! -f $build/build.ninja ]]; then
    launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVARNEL_FUZZ=ON -DVARNEL_BENCH=OFF "${launcher[@]}" >/dev/null
fi
cmake --build "$build" --target "${drivers[@]}" >/dev/null

mkdir -p "$build/crashes" "$build/logs"
failed=0
for driver in "${drivers[@]}"; do
    program=$(find "$build/tests" -type f -name "$driver" -perm -u+x | head -n 1)
    kept=$root/tests/fuzz/corpus/$driver
    found=$build/corpus/$driver
    log=$build/logs/$driver.log
    mkdir -p "$kept" "$found"
    before=$(find "$build/crashes" -name "$driver-*" | wc -l)
    # The new inputs' folder comes first: libFuzzer writes what it finds there.
    "$program" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/crashes/$driver-" \
        "$found" "$kept" >"$log" 2>&1 || true
    crashes=$(($(find "$build/crashes" -name "$driver-*" | wc -l) - before))
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d ' ' -f 2)
    echo "$driver: ${runs:-0} runs, coverage ${coverage:-0}, $crashes crashes"
    if ((crashes > 0)); then
        failed=1
        echo "  see $log and $build/crashes/$driver-*" >&2
    fi
    if ((merge)); then
        minimal=$build/merged/$driver
        rm -rf "$minimal"
        mkdir -p "$minimal"
        "$program" -set_cover_merge=1 -max_len=4096 "$minimal" "$kept" "$found" >>"$log" 2>&1
        rm -f "$kept"/*
        cp "$minimal"/* "$kept"/
    fi
done
exit "$failed"
