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

window_rectangle() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x "," y " " w "x" h}'
}

covers_screen() {
    [[ "$(window_rectangle "$1")" == "0,0 $(xdpyinfo | awk '/dimensions:/ {print $2}')" ]]
}

fullscreen() {
    xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN
}

check_flash() {
    local runs=$1 phases colours
    phases=$(grep -E '^(000000|ffffff) ' "$runs")
    colours=$(echo "$phases" | awk '{printf "%s ", $1}')
    [[ "$colours" == "000000 ffffff 000000 ffffff 000000 ffffff " ]] ||
        fail "the flash showed $(tr '\n' ',' <"$runs") instead of black, white three times"
    # A busy X server may show a repaint, and the watcher see it, some 20 ms late; a
    # phase cut short by the window's mapping lost 50 to 190 ms.
    echo "$phases" | awk '$2 < 160 || $2 > 400 { bad = 1 } END { exit bad }' ||
        fail "a phase of the flash did not last its 200 ms: $(echo "$phases" | tr '\n' ',')"
}

write_settings Flashscreenwhenfinished=1 Buffers=0 BufferSize=0
start_generator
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
    started+=("$sampler")
    sleep 0.2
    xdotool key F5
    poll $patience sound_playing || fail "the tone does not play"
    flashwin=$(await_titled "$generator" "Flash") || exit 1
    # The window manager takes a moment to put the window in its state.
    poll 20 fullscreen "$flashwin" ||
        fail "the flash is no fullscreen window: $(xprop -id "$flashwin" _NET_WM_STATE WM_STATE | tr "\n" " ") $(window_rectangle "$flashwin")"
    poll 20 covers_screen "$flashwin" ||
        fail "the flash covers $(window_rectangle "$flashwin"), not the whole screen"
    wait "$sampler" || fail "the screen could not be read: $(cat "$work/screencolour.log")"
    flash_phases "$work/colours-$flash" >"$work/runs-$flash"
    echo "$flash flash: $(tr '\n' ',' <"$work/runs-$flash")"
    check_flash "$work/runs-$flash"
done

activate "$main"
xdotool key --clearmodifiers ctrl+x
await_generator_end || fail "Ctrl+X did not end the generator"
echo "PASS"
