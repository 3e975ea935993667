#!/usr/bin/env bash
# Runs a command on a private headless Wayland desktop, as most Linux desktops are today.
#
# Usage: with-wayland.sh sway|mutter COMMAND...
#
#   sway    wlroots' compositor on its headless backend (no Xwayland). It refuses to run
#           as root, so under root it runs as the system user varnel-wayland, created
#           here the first time. The command gets SWAYSOCK for swaymsg (the window tree:
#           titles, app_id, rectangles, focus, urgency, idle inhibition); grim, wtype and
#           swaymsg's seat cursor commands look at and drive the desktop.
#   mutter  GNOME's compositor nested in a private Xvfb (no Xwayland): it draws no
#           decorations, so Qt draws its own as under GNOME. The command gets DISPLAY of
#           that Xvfb, to take screenshots of it and to type and click with xdotool.
#
# The command gets an absolute WAYLAND_DISPLAY (the compositor's socket lives in a runtime
# folder of its own; the command may move XDG_RUNTIME_DIR) and QT_QPA_PLATFORM=wayland.
# Everything started is stopped by PID when the command ends, and its exit status is
# passed on. Exits 77 (skipped) with the reason when a tool is missing or the compositor
# cannot start, except under CI=true, where that fails (scripts/install-deps brings all).
# VARNEL_DISPLAYS="41 42 ..." restricts the Xvfb under mutter to the numbers listed.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"

compositor=${1:-}
shift || true
case "$compositor" in
sway) tools=(sway swaymsg grim wtype setpriv) ;;
mutter) tools=(mutter Xvfb xdotool xprop xwininfo dbus-daemon) ;;
*)
    echo "usage: with-wayland.sh sway|mutter COMMAND..." >&2
    exit 2
    ;;
esac
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps)"
done
[[ -n "$(find /usr/lib -path '*/qt6/plugins/platforms/libqwayland-generic.so' -print -quit 2>/dev/null)" ]] ||
    skip "Qt's Wayland platform plugin is not installed (qt6-wayland)"

dir=$(mktemp -d "${TMPDIR:-/tmp}/varnel-wayland.XXXXXX") || skip "no temporary folder"
server=
xvfb=
bus=
cleanup() {
    stop "$server"
    stop "$bus"
    stop "$xvfb"
    rm -rf "$dir"
}
trap cleanup EXIT

# Polls `$@` every 50 ms for at most 10 s.
await() {
    poll 200 "$@"
}

# The compositor's runtime folder, and one for the command (Qt wants its own to be
# private to the user it runs as).
serverRun=$dir/server-run
clientRun=$dir/client-run
mkdir -m 700 "$serverRun" "$clientRun"

startSway() {
    local as=()
    if [[ $(id -u) -eq 0 ]]; then
        local user=varnel-wayland
        # Tests started together may race here: useradd refuses while another holds the
        # user database's lock, and one of them wins.
        for _ in $(seq 50); do
            id "$user" >/dev/null 2>&1 && break
            useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin \
                "$user" 2>"$dir/useradd.log" && break
            sleep 0.1
        done
        id "$user" >/dev/null 2>&1 || skip "cannot create the user $user: $(cat "$dir/useradd.log")"
        chmod 711 "$dir"
        chown "$user:" "$serverRun"
        as=(setpriv --reuid="$user" --regid="$user" --clear-groups --)
    fi
    cat >"$dir/sway.conf" <<'EOF'
xwayland disable
output HEADLESS-1 resolution 1280x1024 position 0 0
EOF
    chmod 644 "$dir/sway.conf"
    env -i PATH="$PATH" HOME=/nonexistent XDG_RUNTIME_DIR="$serverRun" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        "${as[@]}" sway --config "$dir/sway.conf" >"$dir/sway.log" 2>&1 &
    server=$!
    local socket
    await compgen -G "$serverRun/sway-ipc.*.sock" || return 1
    socket=$(compgen -G "$serverRun/sway-ipc.*.sock" | head -n 1)
    export SWAYSOCK=$socket
    await swaymsg -t get_outputs || return 1
    export WAYLAND_DISPLAY
    WAYLAND_DISPLAY=$(compgen -G "$serverRun/wayland-*" | grep -v '\.lock$' | head -n 1)
    [[ -S "$WAYLAND_DISPLAY" ]]
}

startMutter() {
    local number
    for number in ${VARNEL_DISPLAYS:-$(seq 150 199)}; do
        [[ -e "/tmp/.X$number-lock" || -e "/tmp/.X11-unix/X$number" ]] && continue
        Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
        xvfb=$!
        if await xprop -display ":$number" -root && [[ "$(tr -d ' ' <"/tmp/.X$number-lock")" == "$xvfb" ]]; then
            export DISPLAY=":$number"
            break
        fi
        stop "$xvfb"
        xvfb=
    done
    [[ -n "$xvfb" ]] || return 1
    # mutter sizes its nested output from this.
    export MUTTER_DEBUG_DUMMY_MODE_SPECS=1280x1024
    # mutter wants a session bus. A bus of its own, stopped by PID like the rest:
    # dbus-run-session would leave its daemon running once it is stopped itself.
    dbus-daemon --session --address="unix:path=$serverRun/bus" --nofork --nopidfile \
        --nosyslog >"$dir/dbus-daemon.log" 2>&1 &
    bus=$!
    await test -S "$serverRun/bus" || return 1
    XDG_RUNTIME_DIR="$serverRun" DBUS_SESSION_BUS_ADDRESS="unix:path=$serverRun/bus" \
        mutter --nested --wayland --no-x11 --wayland-display=wayland-varnel \
        >"$dir/mutter.log" 2>&1 &
    server=$!
    export WAYLAND_DISPLAY=$serverRun/wayland-varnel
    await test -S "$WAYLAND_DISPLAY" || return 1
    # mutter's own window on the Xvfb shows the desktop.
    await sh -c "xwininfo -root -children | grep -q ' 1280x1024+'"
}

case "$compositor" in
sway) startSway || skip "sway did not start: $(tail -n 3 "$dir/sway.log" | tr '\n' ' ')" ;;
mutter) startMutter || skip "mutter did not start: $(tail -n 3 "$dir/mutter.log" "$dir/dbus-daemon.log" "$dir/xvfb.log" 2>/dev/null | tr '\n' ' ')" ;;
esac

export XDG_RUNTIME_DIR=$clientRun
export QT_QPA_PLATFORM=wayland
export XDG_SESSION_TYPE=wayland
export VARNEL_COMPOSITOR=$compositor
[[ "$compositor" == sway ]] && unset DISPLAY

"$@"
exit $?
