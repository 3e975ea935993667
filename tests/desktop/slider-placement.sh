#!/usr/bin/env bash
# Tools > Show Frequency Slider: the slider's frame, caption included, opens at the
# screen's top-left corner, so that its caption and close box can be reached; its
# client area holds the two end fields whole; a position the user gives it is kept
# when it is hidden and shown again.
source "$(dirname "$0")/desktop.sh"

hidden() {
    ! xdotool search --onlyvisible --name '^Frequency Control$' | grep -qx "$1"
}

start_generator
activate "$main"
xdotool key --clearmodifiers ctrl+f
slider=$(await_titled "$generator" "Frequency Control") || exit 1
poll $patience has_frame_extents "$slider" || fail "the slider has no frame"
poll $patience frame_at "$slider" 0,0 ||
    fail "the slider's frame is at $(frame_position "$slider"), not at the top-left corner"

# The end fields end 51 pixels down the client area.
height=$(xwininfo -id "$slider" | awk '/Height:/ {print $NF}')
((height >= 55)) || fail "the slider's client area is $height pixels high: its fields are cut"

# The user moves the slider; Ctrl+F twice hides and shows it again, where it was.
wmctrl -i -r "$slider" -e 0,200,300,-1,-1
poll $patience frame_at "$slider" 200,300 ||
    fail "the slider did not move to 200,300 but to $(frame_position "$slider")"
activate "$main"
xdotool key --clearmodifiers ctrl+f
poll $patience hidden "$slider" || fail "Ctrl+F does not hide the slider"
activate "$main"
xdotool key --clearmodifiers ctrl+f
slider=$(await_titled "$generator" "Frequency Control") || exit 1
poll $patience frame_at "$slider" 200,300 ||
    fail "shown again, the slider is at $(frame_position "$slider"), not where the user left it"

activate "$main"
xdotool key --clearmodifiers ctrl+x
await_generator_end || fail "Ctrl+X did not end the generator"
echo "PASS"
