#!/usr/bin/env bash
# File > Run Tone Script, then the window manager's close box on the main window that
# the run holds disabled: the request is refused and the tone plays on; Esc in the
# script dialog ends the run, and a close then ends the program.
source "$(dirname "$0")/desktop.sh"

script="$work/long tone.vns"
printf 'tone 440 60 0 50 100\r\nend\r\n' >"$script"

start_generator
activate "$main"
xdotool key --clearmodifiers ctrl+r
dialog=$(await_other "$generator" "$main") || exit 1
activate "$dialog"
xdotool type --delay 12 "$script"
xdotool key Return

# The dialog's caption is the script's name, exactly.
frmScript=$(await_titled "$generator" "$script") || exit 1
[[ "$(transient_for "$frmScript")" == "$main" ]] ||
    fail "the script dialog does not belong to the main window"
poll $patience sound_playing || fail "the script's tone does not play"

close_request "$main"
# Esc reaches the dialog after the close request, so once the run has ended the request
# has been handled too.
activate "$frmScript"
xdotool key Escape
poll $patience sh -c "! xdotool search --onlyvisible --pid $generator --name '.*' | grep -qx $frmScript" ||
    fail "Esc did not end the run"
window_titled "$generator" "Varnel Generator 3.4" >/dev/null ||
    fail "the close request during the run closed the main window"
exited "$generator" && fail "the generator ended during the run"

close_request "$main"
await_generator_end || fail "closing the main window after the run did not end the generator"
echo "PASS"
