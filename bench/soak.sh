#!/usr/bin/env bash
# Soak: a looped 96000 samples/s tone played for MINUTES (default 30) through the
# private PulseAudio server of the real-server test while stress-ng keeps both cores
# busy. The sink's monitor is recorded. Reports the process's RSS every 10 s, then the
# underruns the output counted itself, the underruns the server reported for the
# stream (its log at debug level), and the silent gaps in the recording.
#
#     bench/soak.sh [MINUTES]        (needs build/bench/audio/varnel_playtone)
#
# PLAYTONE names another varnel_playtone. The folder with the recording and the logs is
# removed at the end unless KEEP=1.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-30}
if [[ -z ${VARNEL_PULSE_DIR:-} ]]; then
    VARNEL_PULSE_LOG_LEVEL=debug exec "$root/tests/audio/with-pulse-server.sh" "$0" "$minutes"
fi
playtone=${PLAYTONE:-$root/build/bench/audio/varnel_playtone}
[[ -x $playtone ]] || { echo "soak: $playtone is not built" >&2; exit 1; }
command -v stress-ng >/dev/null || { echo "soak: stress-ng is not installed" >&2; exit 1; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/varnel-soak.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if [[ ${KEEP:-0} == 1 ]]; then
        echo "soak: files kept in $dir"
    else
        rm -rf "$dir"
    fi
}
trap cleanup EXIT

seconds=$((minutes * 60))
rate=96000
parec --device="$VARNEL_PULSE_MONITOR" --rate=$rate --channels=1 --format=s16le \
    --raw >"$dir/monitor.raw" 2>"$dir/parec.log" &
pids+=($!)
stress-ng --cpu 2 --timeout "$((seconds + 10))s" --quiet &
pids+=($!)
sleep 1

echo "soak: ${minutes} min of a looped 1000 Hz sine at $rate samples/s, 16 bits, under stress-ng --cpu 2"
echo "  load average at the start: $(cut -d ' ' -f 1-3 /proc/loadavg)"
"$playtone" --seconds "$seconds" --bandwidth 48000 --bits 16 --wave sine >"$dir/playtone.log" 2>&1 &
player=$!
pids+=("$player")
start=$SECONDS
while kill -0 "$player" 2>/dev/null; do
    if rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$player/status" 2>/dev/null) && [[ -n $rss ]]; then
        echo "  $((SECONDS - start)) s: RSS $rss kB"
    fi
    sleep 10
done
wait "$player" || true
echo "  load average at the end: $(cut -d ' ' -f 1-3 /proc/loadavg)"
sleep 1

grep -E '^(played|underruns|steady)' "$dir/playtone.log" | sed 's/^/  /'
# The server logs "end of underrun" when a stream it had run dry of brings data again.
# Every stream starts that way: reports within 2 s of the first one are the start.
awk '
    /end of underrun/ && match($0, /^\( *[0-9.]+/) {
        t = substr($0, 2, RLENGTH - 1) + 0
        if (!seen++) first = t
        if (t - first < 2) next
        n++
        if (n <= 10) list = list sprintf("    at %.3f s from the start of the stream\n", t - first)
    }
    END { printf("  server: %d underruns of the stream after its start\n%s", n, list) }
' "$VARNEL_PULSE_DIR/server.log"
# Silent gaps: runs of at least 1 ms (96 samples) below 1/512 of full scale between the
# first and the last sound of the recording (a 1000 Hz sine passes zero in one sample);
# the first ten are listed with their time from the first sound.
perl -e '
    my ($rate, $file) = @ARGV;
    open(my $in, "<:raw", $file) or die "soak: no recording\n";
    my ($index, $run, $first, $last, @gaps) = (0, 0, -1, -1);
    while (read($in, my $bytes, 1 << 20)) {
        for my $sample (unpack("s<*", $bytes)) {
            if (abs($sample) < 64) {
                ++$run;
            } else {
                push @gaps, [$index - $run - $first, $run] if $first >= 0 && $run >= $rate / 1000;
                $first = $index if $first < 0;
                $last = $index;
                $run = 0;
            }
            ++$index;
        }
    }
    my $longest = 0;
    for (@gaps) { $longest = $_->[1] if $_->[1] > $longest; }
    printf("  recording: %.1f s, sound for %.1f s, %d silent gaps of 1 ms or more (longest %.1f ms)\n",
           $index / $rate, $first < 0 ? 0 : ($last - $first + 1) / $rate, scalar(@gaps),
           1000 * $longest / $rate);
    for my $gap (@gaps[0 .. ($#gaps < 9 ? $#gaps : 9)]) {
        printf("    at %.3f s: %.1f ms\n", $gap->[0] / $rate, 1000 * $gap->[1] / $rate);
    }
' "$rate" "$dir/monitor.raw"
