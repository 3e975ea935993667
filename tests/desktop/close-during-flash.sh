#!/usr/bin/env bash
# Tools > "Flash screen when finished" on, a 1 s tone without Loop, and the window
# manager's close request to the main window while the screen flashes: the program ends.
source "$(dirname "$0")/desktop.sh"

write_settings Flashscreenwhenfinished=1 Buffers=0 BufferSize=0
start_generator
bar=$(menu_bar_height "$main")
activate "$main"
# Period: 1 second; Loop off; F5 (Tools > On/Off) starts the tone.
click "$main" 106 $((bar + 290))
xdotool key --clearmodifiers ctrl+a
xdotool type 1
click "$main" 199 $((bar + 290))
xdotool key F5
poll 100 sound_playing || fail "the tone does not play"

flash=$(await_titled "$generator" "Flash") || exit 1
close_request "$main"
await_exit "$generator" 60 || fail "the generator still runs after its main window was closed during the flash"
echo "PASS"
