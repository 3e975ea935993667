#!/usr/bin/env bash
# The generator's start on sway as a returning user meets it: a frequency slider left
# open last time comes back with its check mark, the main window has the focus, no
# window is marked urgent, and the program prints nothing.
source "$(dirname "$0")/sway.sh"

write_settings FreqSlider1=1
start_generator
await_window "Frequency Control"
focused_is "$main" || fail "the main window does not have the focus at start"
sleep 0.5
windows_json | jq -e 'select(.urgent)' >/dev/null && fail "a window is marked urgent at start"

# Tools > Show Frequency Slider (Ctrl+F) unchecks the item and hides the slider.
key ctrl+f
poll $patience window_gone "Frequency Control" || fail "Ctrl+F did not hide the slider"
poll $patience focused_is "$main" || fail "the main window lost the focus"
key ctrl+x
await_generator_end || fail "Ctrl+X did not end the generator"

# Nothing about the platform, nor anything else: the splash shows without fading where
# the platform cannot fade.
[[ ! -s "$work/generator.log" ]] || fail "the generator printed: $(head -n 5 "$work/generator.log")"
echo "PASS"
