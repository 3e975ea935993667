#!/usr/bin/env bash
# Tools > "Disable Screensaver when active" on a desktop that offers the freedesktop
# screensaver service (GNOME through its proxy, KDE), here a stand-in for it on a private
# session bus: the service hears Inhibit when a looped tone starts with the option on,
# and UnInhibit with that cookie when the tone is switched off, and when the option is
# unchecked while the tone plays. With the option off it hears nothing.
source "$(dirname "$0")/sway.sh"
: "${VARNEL_FAKE_SCREENSAVER:?the path of the stand-in screensaver service}"

command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed (scripts/install-deps --test)"
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" 2>"$work/bus.log" &
started+=($!)
poll $patience test -s "$work/bus" || fail "the private session bus did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
"$VARNEL_FAKE_SCREENSAVER" >"$work/service.log" 2>&1 &
started+=($!)
poll $patience grep -qx ready "$work/service.log" || fail "the screensaver service did not start"

# heard LINE: the service has printed that line.
heard() {
    grep -qxF "$1" "$work/service.log"
}
calls() {
    grep -c '^\(Inhibit\|UnInhibit\) ' "$work/service.log"
}
await_call() {
    poll $patience heard "$1" || fail "the service did not hear \"$1\"; it heard: $(tail -n +2 "$work/service.log")"
}
tone_stopped() {
    ! sound_playing
}

write_settings DisableScreensaver=1
start_generator
sleep 0.5
((($(calls) == 0))) || fail "the service heard a call before any tone: $(cat "$work/service.log")"
key F5
poll $patience sound_playing || fail "F5 did not start the tone"
await_call "Inhibit 1 Varnel Generator: A test tone is playing"
key F5
poll $patience tone_stopped || fail "F5 did not stop the tone"
await_call "UnInhibit 1"

# The option unchecked while the tone plays (Tools, its second item).
key F5
await_call "Inhibit 2 Varnel Generator: A test tone is playing"
key alt+t Down Return
await_call "UnInhibit 2"
sound_playing || fail "the tone stopped with the option"
key F5
poll $patience tone_stopped || fail "F5 did not stop the tone"

# The option off: tones play without a call.
key F5
poll $patience sound_playing || fail "F5 did not start the tone"
sleep 0.5
key F5 ctrl+x
await_generator_end || fail "Ctrl+X did not end the generator"
((($(calls) == 4))) || fail "the service heard calls with the option off: $(cat "$work/service.log")"
echo "the service heard: $(tail -n +2 "$work/service.log" | tr '\n' ';')"
echo "PASS"
