#!/usr/bin/env bash
# What the programs of one build show and write, for comparing two builds after a change
# that must not change behaviour:
#
#   scripts/snapshot.sh take BUILD_DIR OUT_DIR    (BUILD_DIR/bin holds the programs)
#   scripts/snapshot.sh compare OUT_A OUT_B
#
# take renders a table of tones, sweeps and scripts with Varnel_Render (files, timelines,
# CSV), lets the generator write its settings file on exit, and photographs each window
# of both Qt programs on a private display with openbox (tests/desktop/with-desktop.sh),
# with sound into a private PulseAudio (tests/audio/with-pulse-server.sh). Each window is
# photographed twice, half a second apart, as a blinking text cursor may be in either.
# compare reports every rendered or written file that differs by a byte and every window
# that matches neither photograph of the other build by a pixel, and exits 1 on any.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
    sed -n '5,6p' "$0" | sed 's/^#//' >&2
    exit 2
}

compare_snapshots() {
    local a=$1 b=$2 status=0 file name shot
    for file in "$a"/files/*; do
        name=$(basename "$file")
        if ! cmp -s "$file" "$b/files/$name"; then
            echo "differs: $name"
            status=1
        fi
    done
    for shot in "$a"/windows/*.1.png; do
        name=$(basename "$shot" .1.png)
        if ! same_picture "$a/windows/$name" "$b/windows/$name"; then
            echo "differs: window $name"
            status=1
        fi
    done
    # What only the second snapshot has is a difference too.
    for file in "$b"/files/*; do
        name=$(basename "$file")
        [[ -e "$a/files/$name" ]] || { echo "only in $b: $name"; status=1; }
    done
    for shot in "$b"/windows/*.1.png; do
        name=$(basename "$shot" .1.png)
        [[ -e "$a/windows/$name.1.png" ]] || { echo "only in $b: window $name"; status=1; }
    done
    local count
    count=$(find "$a/files" -type f | wc -l)
    echo "$count files and $(find "$a/windows" -name '*.1.png' | wc -l) windows compared"
    return $status
}

# same_picture A B: one of A's two photographs equals one of B's, pixel for pixel.
same_picture() {
    local x y
    for x in "$1".1.png "$1".2.png; do
        for y in "$2".1.png "$2".2.png; do
            [[ -f "$y" ]] || continue
            [[ "$(compare -metric AE "$x" "$y" null: 2>&1)" == 0 ]] && return 0
        done
    done
    return 1
}

render_files() {
    local render=$1 out=$2 script=$root/tests/data/worked_example.vns
    local -a cases=(
        "tone-default.wav|"
        "tone-8bit.wav|--freq 440 --bits 8 --bandwidth 5512.5 --duration 1"
        "square.wav|--wave square --freq 997 --level 80 --duration 2"
        "triangle.flac|--wave triangular --freq 1234.5 --offset --duration 1"
        "pulses.aiff|--freq 2000 --pulses 7 --duty 30 --level 60 --duration 2"
        "sweep-log.wav|--sweep 20 20000 --bandwidth 24000 --duration 4"
        "sweep-lin.wav|--sweep 100 1000 --linear --duration 3 --channels inverted"
        "ramp-left.wav|--freq 1000 --ramp 20 --channels left --duration 1"
        "buffers.wav|--freq 500 --buffer-size 4096 --duration 1"
        "script.wav|$script"
        "script-asplayed.wav|--as-played $script"
        "script-square.flac|--wave square --bandwidth 48000 $script"
    )
    local entry name options
    for entry in "${cases[@]}"; do
        name=${entry%%|*}
        options=${entry#*|}
        # shellcheck disable=SC2086 # the options are words
        "$render" -o "$out/$name" $options 2>"$out/$name.stderr" || echo "status $?" >>"$out/$name.stderr"
    done
    "$render" --timeline "$script" >"$out/timeline.txt" 2>&1 || echo "status $?" >>"$out/timeline.txt"
    "$render" --timeline --csv --bandwidth 5512.5 --bits 8 "$script" >"$out/timeline.csv" 2>&1 ||
        echo "status $?" >>"$out/timeline.csv"
    "$render" --help >"$out/render-help.txt"
}

# Runs inside the private display and sound server: photographs the windows and
# collects the settings files. (main, generator and work come from desktop.sh.)
# shellcheck disable=SC2154
photograph() {
    local out=$1
    export VARNELSIG=$2/bin/Varnelsig VARNEL_QUILLPAD=$2/bin/Varnel_Quillpad
    # The desktop tests' helpers stop on a failure of their own (fail), not on every
    # command that returns non-zero.
    set +e
    # shellcheck source=/dev/null
    source "$root/tests/desktop/desktop.sh"
    shoot() {
        import -window "$2" "$out/windows/$1.1.png"
        sleep 0.5
        import -window "$2" "$out/windows/$1.2.png"
    }

    start_generator
    sleep 1
    shoot generator-main "$main"
    activate "$main"
    xdotool key --clearmodifiers ctrl+f
    shoot generator-slider "$(await_titled "$generator" "Frequency Control")"
    activate "$main"
    xdotool key F1
    local help
    help=$(await_titled "$generator" "Varnel Generator Help")
    sleep 1
    shoot generator-help "$help"
    close_request "$help"
    activate "$main"
    xdotool key --clearmodifiers alt+h
    xdotool key a
    local about
    about=$(await_titled "$generator" "About")
    shoot generator-about "$about"
    activate "$about"
    xdotool key Return
    sleep 0.5
    # The sweep page, and the tone settings file it saves (File > Save Tone Settings,
    # a path typed into the file dialog).
    click "$main" 210 133
    sleep 0.5
    shoot generator-sweep "$main"
    activate "$main"
    xdotool key --clearmodifiers ctrl+s
    local dialog
    dialog=$(await_other "$generator" "$main" "$(window_titled "$generator" "Frequency Control")")
    activate "$dialog"
    sleep 0.5
    xdotool key --clearmodifiers ctrl+a
    xdotool type "$work/saved.vnp"
    xdotool key Return
    poll "$patience" test -s "$work/saved.vnp" || fail "Save Tone Settings wrote nothing"
    sleep 0.5
    cp "$work/saved.vnp" "$out/files/settings-saved.vnp"
    activate "$main"
    xdotool key --clearmodifiers ctrl+x
    await_generator_end || fail "the generator did not end on Exit"
    cp "$(settings_file)" "$out/files/settings-written.ini"

    cp "$root/tests/data/worked_example.vns" "$work/example.vns"
    "$VARNEL_QUILLPAD" "$work/example.vns" >"$work/editor.log" 2>&1 &
    local editor=$!
    started+=("$editor")
    local window
    window=$(await_titled "$editor" "Varnel Generator Script Editor - example.vns")
    sleep 1
    shoot editor-main "$window"
    activate "$window"
    xdotool key --clearmodifiers ctrl+t
    local timeline
    timeline=$(await_titled "$editor" "Script Timeline")
    sleep 1
    shoot editor-timeline "$timeline"
}

case "${1:-}" in
take)
    [[ $# == 3 ]] || usage
    build=$(cd "$2" && pwd)
    mkdir -p "$3/files" "$3/windows"
    out=$(cd "$3" && pwd)
    render_files "$build/bin/Varnel_Render" "$out/files"
    "$root/tests/audio/with-pulse-server.sh" "$root/tests/desktop/with-desktop.sh" \
        bash "$0" photograph "$out" "$build"
    echo "snapshot of $build in $out"
    ;;
photograph)
    photograph "$2" "$3"
    ;;
compare)
    [[ $# == 3 ]] || usage
    compare_snapshots "$2" "$3"
    ;;
*)
    usage
    ;;
esac
