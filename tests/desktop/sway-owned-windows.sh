#!/usr/bin/env bash
# On sway a click on a window raises it, even over the dialog that blocks it. A click on
# the blocked main window must still leave the blocking window on top with the focus:
# the pause box of a script run, the script dialog during the run's tone, and About.
# No window is marked urgent on the way, not even for a moment: a window shown right
# after another has closed (the script dialog after the file dialog, a pause box after
# a pause box) must not race the focus coming back to the window below.
source "$(dirname "$0")/sway.sh"

script="$work/pause then tone.vns"
printf 'pause\r\npause\r\ntone 440 60 0 50 100\r\nend\r\n' >"$script"
watch_urgency
write_settings
start_generator

# File > Run Tone Script, through Qt's own file dialog.
key ctrl+r
poll $patience focused_is "Open" || fail "no file dialog"
wtype "$script"
key Return
# The pause box carries the application's title, as the main window does; a window
# shown anew gets a new number from the compositor.
poll $patience other_window "$title" "$main" || fail "no pause box"
pause=$(other_window "$title" "$main")
pause_on_top_with_focus() {
    pause=$(other_window "$title" "$main") && on_top_with_focus "$pause"
}
pause_gone() {
    ! other_window "$title" "$main"
}
await_window "$script"

click_outside "$main" "$pause"
poll $patience pause_on_top_with_focus ||
    fail "after a click on the main window the pause box is not on top with the focus"
first=$pause
second_on_top_with_focus() {
    pause=$(other_window "$title" "$main") && [[ "$pause" != "$first" ]] &&
        on_top_with_focus "$pause"
}
key Return
poll $patience second_on_top_with_focus ||
    fail "after the first pause box the second is not on top with the focus"
key Return
poll $patience pause_gone || fail "Return did not close the pause box"
poll $patience sound_playing || fail "the script's tone does not play"

click_outside "$main" "$script"
poll $patience on_top_with_focus "$script" ||
    fail "after a click on the main window the script dialog is not on top with the focus"
key Escape
poll $patience window_gone "$script" || fail "Esc did not end the run"

# Help > About.
poll $patience focused_is "$main" || fail "the main window did not get the focus back"
key alt+h a
await_window "About"
click_outside "$main" "About"
poll $patience on_top_with_focus "About" ||
    fail "after a click on the main window About is not on top with the focus"
key Return
poll $patience window_gone "About" || fail "OK did not close About"

key ctrl+x
await_generator_end || fail "Ctrl+X did not end the generator"

[[ -z "$(urgent_windows)" ]] ||
    fail "windows were marked urgent: $(urgent_windows | tr '\n' ';'); the window events: $(window_events | tr '\n' ';')"
echo "PASS"
