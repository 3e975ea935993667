#!/usr/bin/env bash
# The wheel turned while the pointer rests on the Bandwidth list, which has not the
# focus, changes nothing: the index saved at the close is still the one loaded.
source "$(dirname "$0")/desktop.sh"

write_settings Fs=1
start_generator
bar=$(menu_bar_height "$main")
activate "$main"
# FSList: 109 × 21 at (444, 169) of the client area.
xdotool mousemove --window "$main" 498 $((bar + 179))
xdotool click 4 click 4 click 5 click 5 click 5
# Ctrl+X (File > Exit) closes the window and saves the settings.
xdotool key --clearmodifiers ctrl+x
await_generator_end || fail "Ctrl+X did not end the generator"
grep -qx 'Fs=1' "$(settings_file)" || fail "the wheel changed the list: $(grep Fs= "$(settings_file)")"
echo "PASS"
