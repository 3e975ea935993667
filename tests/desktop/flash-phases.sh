#!/usr/bin/env bash
# Tools > "Flash screen when finished" on, a 1 s tone without Loop: what the screen
# shows at the end of the tone, read pixel by pixel as it happens (screencolour). The
# first flash after the start and the next one each show black first, then white,
# three times over, each colour for its 200 ms; the flash is a fullscreen window over
# the whole screen.
source "$(dirname "$0")/desktop.sh"
: "${SCREENCOLOUR:?the path of the screencolour tool}"

# flash_phases FILE: checks the colours recorded in FILE and prints them as runs.
flash_phases() {
    awk '
        $2 == "end" { if (n) d[n] = $1 - t[n]; exit }
        {
            if (n) d[n] = $1 - t[n]
            n++; c[n] = $2; t[n] = $1
        }
        END {
            for (i = 1; i <= n; i++) printf "%s %d ms\n", c[i], d[i]
        }' "$1"
}

check_flash() {
    local runs=$1 phases colours
    phases=$(grep -E '^(000000|ffffff) ' "$runs")
    colours=$(echo "$phases" | awk '{printf "%s ", $1}')
    [[ "$colours" == "000000 ffffff 000000 ffffff 000000 ffffff " ]] ||
        fail "the flash showed $(tr '\n' ',' <"$runs") instead of black, white three times"
    # A phase cut short by the window's mapping lost 50 to 190 ms of the first one. A
    # busy X server may instead show one repaint, and the watcher see it, up to some
    # 60 ms late: that phase looks long and the next one short by as much, while the
    # two together still last their 400 ms and the flash its 1.2 s.
    echo "$phases" | awk '
        { d = $2; total += d }
        NR == 1 && d < 160 { bad = 1 }
        d > 400 { bad = 1 }
        NR > 1 && d < 160 && (previous + d < 370 || previous + d > 430) { bad = 1 }
        { previous = d }
        END { exit bad || total < 1150 || total > 1350 }' ||
        fail "a phase of the flash did not last its 200 ms: $(echo "$phases" | tr '\n' ',')"
}

write_settings Flashscreenwhenfinished=1 Buffers=0 BufferSize=0
start_generator
screen="0,0 $(xdpyinfo | awk '/dimensions:/ {print $2}')"
bar=$(menu_bar_height "$main")
activate "$main"
# Period: 1 second; Loop off.
click "$main" 106 $((bar + 290))
xdotool key --clearmodifiers ctrl+a
xdotool type 1
click "$main" 199 $((bar + 290))

# A pixel in the main window's client area, away from its controls.
eval "$(xdotool getwindowgeometry --shell "$main")"
px=$((X + 640))
py=$((Y + bar + 365))

for flash in first second; do
    activate "$main"
    "$SCREENCOLOUR" "$px" "$py" 5 >"$work/colours-$flash" 2>"$work/screencolour.log" &
    sampler=$!
    watch_flash 5 >"$work/flash-$flash" &
    watcher=$!
    started+=("$sampler" "$watcher")
    sleep 0.2
    xdotool key F5
    poll $patience sound_playing || fail "the tone does not play"
    wait "$sampler" || fail "the screen could not be read: $(cat "$work/screencolour.log")"
    wait "$watcher"
    # The window manager takes a moment to put the window in its state: one look
    # at it fullscreen over the screen is enough.
    [[ -s "$work/flash-$flash" ]] || fail "no flash window was seen"
    grep -qx "fullscreen $screen" "$work/flash-$flash" ||
        fail "the flash was never a fullscreen window over the whole screen ($screen): $(sort -u "$work/flash-$flash" | tr '\n' ',')"
    flash_phases "$work/colours-$flash" >"$work/runs-$flash"
    echo "$flash flash: $(tr '\n' ',' <"$work/runs-$flash")"
    check_flash "$work/runs-$flash"
done

activate "$main"
xdotool key --clearmodifiers ctrl+x
await_generator_end || fail "Ctrl+X did not end the generator"
echo "PASS"
