#!/usr/bin/env bash
# Tools > "Disable Screensaver when active" on a bare X server (no freedesktop screensaver
# service on any bus): with a screensaver timeout of 1 s it does not come on while a
# looped tone plays, and it does once the tone has stopped.
source "$(dirname "$0")/desktop.sh"
: "${VARNEL_SCREENSAVER_STATE:?the path of the screensaver state tool}"

unset DBUS_SESSION_BUS_ADDRESS
screensaver_on() {
    [[ "$("$VARNEL_SCREENSAVER_STATE")" == on ]]
}

write_settings DisableScreensaver=1
start_generator
activate "$main"
"$VARNEL_SCREENSAVER_STATE" timeout 1
xdotool key F5
poll $patience sound_playing || fail "F5 did not start the tone"
# Three timeouts long, with no input meanwhile.
poll 60 screensaver_on && fail "the screensaver came on while the tone played"
sound_playing || fail "the looped tone stopped by itself"
xdotool key F5
poll $patience sh -c '! pactl list short sink-inputs | grep -q .' || fail "F5 did not stop the tone"
poll 100 screensaver_on || fail "the screensaver did not come on after the tone either"
"$VARNEL_SCREENSAVER_STATE" timeout 0
xdotool key ctrl+x
await_generator_end || fail "Ctrl+X did not end the generator"
echo "PASS"
