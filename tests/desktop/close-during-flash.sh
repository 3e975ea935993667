#!/usr/bin/env bash
# Tools > "Flash screen when finished" on, a 1 s tone without Loop, and the window
# manager's close request to the main window while the screen flashes: the program ends.
#
# The flash lasts 1.2 s. A close request that reaches the program after it is an
# ordinary close, which proves nothing; such a try is made again.
source "$(dirname "$0")/desktop.sh"

now() {
    echo "${EPOCHREALTIME//[^0-9]/}"
}

write_settings Flashscreenwhenfinished=1 Buffers=0 BufferSize=0
for try in 1 2 3; do
    start_generator
    bar=$(menu_bar_height "$main")
    activate "$main"
    # Period: 1 second; Loop off; F5 (Tools > On/Off) starts the tone.
    click "$main" 106 $((bar + 290))
    xdotool key --clearmodifiers ctrl+a
    xdotool type 1
    click "$main" 199 $((bar + 290))
    xdotool key F5
    poll $patience sound_playing || fail "the tone does not play"
    poll $patience window_titled "$generator" "Flash" || fail "the screen does not flash"
    seen=$(now)
    close_request "$main"
    if (($(now) - seen < 500000)); then
        await_generator_end ||
            fail "the generator still runs after its main window was closed during the flash"
        echo "PASS"
        exit 0
    fi
    echo "try $try: the close request came too late to meet the flash"
    await_generator_end || fail "the generator still runs after its main window was closed"
done
fail "no close request met the flash in three tries"
