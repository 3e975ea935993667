#!/usr/bin/env bash
# Runs a command on a private desktop: an Xvfb display of its own with the openbox
# window manager on it, so that windows get frames, close boxes, stacking and focus as
# a user meets them. Both are stopped by PID when the command ends, and its exit status
# is passed on. Exits 77 (skipped) with the reason when either cannot start, except
# under CI=true, where that fails (scripts/install-deps --test brings everything).
#
# Xvfb picks a free display number itself (-displayfd). VARNEL_DISPLAYS="41 42 ..."
# restricts it to the numbers listed, for a machine whose displays are shared out.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"

for tool in Xvfb openbox xdotool xprop wmctrl; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps --test)"
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/varnel-desktop.XXXXXX") || skip "no temporary folder"
xvfb=
wm=
cleanup() {
    stop "$wm"
    stop "$xvfb"
    rm -rf "$dir"
}
trap cleanup EXIT

# Polls `$@` every 50 ms for at most 5 s.
await() {
    poll 100 "$@"
}

# Our Xvfb serves display NUMBER: it holds the display's lock (another server that
# already had the number would answer too, while ours gives up).
serving() {
    kill -0 "$xvfb" 2>/dev/null && [[ "$(tr -d ' ' <"/tmp/.X$1-lock" 2>/dev/null)" == "$xvfb" ]] &&
        xprop -display ":$1" -root
}

# VARNEL_DESKTOP_SCREEN (WIDTHxHEIGHTxDEPTH) gives a test a larger screen, which it may
# divide into monitors of its own with xrandr.
screen=(-screen 0 "${VARNEL_DESKTOP_SCREEN:-1280x1024x24}" -nolisten tcp)

# Starts Xvfb on the first free number of VARNEL_DISPLAYS, or on one it picks itself;
# sets display.
startDisplay() {
    display=
    if [[ -n "${VARNEL_DISPLAYS:-}" ]]; then
        for number in $VARNEL_DISPLAYS; do
            # A server that is still shutting down may keep its socket after its lock.
            [[ -e "/tmp/.X$number-lock" || -e "/tmp/.X11-unix/X$number" ]] && continue
            Xvfb ":$number" "${screen[@]}" >"$dir/xvfb.log" 2>&1 &
            xvfb=$!
            if await serving "$number"; then
                display=":$number"
                return 0
            fi
            stop "$xvfb"
            xvfb=
        done
        return 1
    fi
    exec 3>"$dir/display"
    Xvfb -displayfd 3 "${screen[@]}" >"$dir/xvfb.log" 2>&1 &
    xvfb=$!
    exec 3>&-
    await test -s "$dir/display" || return 1
    display=":$(head -n 1 "$dir/display")"
    await xprop -display "$display" -root
}

# The window manager is up once it has claimed the screen (EWMH check window); one that
# has ended will not come up.
wmRunning() {
    kill -0 "$wm" 2>/dev/null || return 0
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}

startWindowManager() {
    openbox --sm-disable >"$dir/openbox.log" 2>&1 &
    wm=$!
    await wmRunning && kill -0 "$wm" 2>/dev/null
}

unset WAYLAND_DISPLAY XDG_SESSION_TYPE
export QT_QPA_PLATFORM=xcb
# A display that a parallel test has just given up can refuse new clients for a moment;
# then the next one is tried.
for _ in 1 2 3; do
    startDisplay || skip "Xvfb did not start: $(tail -n 2 "$dir/xvfb.log" 2>/dev/null | tr '\n' ' ')"
    export DISPLAY="$display"
    startWindowManager && break
    reason="openbox did not start on $display: $(tail -n 2 "$dir/openbox.log" | tr '\n' ' ')"
    stop "$wm"
    stop "$xvfb"
    wm=
    xvfb=
done
[[ -n "$wm" ]] || skip "$reason"

"$@"
exit $?
