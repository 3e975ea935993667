#!/usr/bin/env bash
# Tools > "Disable Screensaver when active" on sway, which has no freedesktop screensaver
# service: while a looped tone plays the compositor holds idleness off for the main
# window (its window tree says so, and swayidle's timeout does not fire); once the tone
# stops, the idle timeout fires again. With the option off, nothing is held.
source "$(dirname "$0")/sway.sh"

inhibiting() {
    [[ "$(window "$main" | jq -r .inhibit_idle)" == true ]]
}

write_settings DisableScreensaver=1
start_generator
key F5
poll $patience sound_playing || fail "F5 did not start the tone"
poll $patience inhibiting || fail "the compositor holds no idle inhibitor for the main window"

# An idle timeout of 1 s, counted from swayidle's start, with no input meanwhile.
swayidle -w timeout 1 "touch '$work/idle'" >"$work/swayidle.log" 2>&1 &
started+=($!)
sleep 2.5
[[ -e "$work/idle" ]] && fail "the idle timeout fired while the tone played"
sound_playing || fail "the looped tone stopped by itself"
key F5
poll $patience sh -c '! pactl list short sink-inputs | grep -q .' || fail "F5 did not stop the tone"
inhibiting && fail "the idle inhibitor outlived the tone"
poll 80 test -e "$work/idle" || fail "the idle timeout did not fire after the tone either"
key ctrl+x
await_generator_end || fail "Ctrl+X did not end the generator"

# The option off: the tone plays without an inhibitor.
write_settings DisableScreensaver=0
start_generator
key F5
poll $patience sound_playing || fail "F5 did not start the tone"
sleep 0.5
inhibiting && fail "an idle inhibitor with the option off"
key F5 ctrl+x
await_generator_end || fail "Ctrl+X did not end the generator"
echo "PASS"
