# Helpers of the desktop tests, sourced by each of them. They run inside
# with-desktop.sh (a private display with openbox) and, for the generator, inside
# with-pulse-server.sh (a private sound server, a private HOME). They start the real
# programs, drive them with xdotool as a user would, read window properties with
# xprop and wmctrl, and stop whatever they started by its PID.
#
# Every wait is a bounded poll; a failure prints the reason, leaves a screenshot in
# VARNEL_DESKTOP_SHOTS (when set) and exits 1.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"

: "${VARNELSIG:?the path of the generator}"
test_workspace desktop-test

fail() {
    echo "FAIL: $*" >&2
    describe_windows >&2
    if [[ -n "${VARNEL_DESKTOP_SHOTS:-}" ]]; then
        mkdir -p "$VARNEL_DESKTOP_SHOTS"
        local shot
        shot="$VARNEL_DESKTOP_SHOTS/$(basename "$0" .sh).png"
        import -window root "$shot" 2>/dev/null && echo "screenshot: $shot" >&2
    fi
    exit 1
}

# A window or a process end may take seconds in the sanitizer build on a busy machine;
# every wait for one is long, as it costs time only when the awaited thing never comes.
patience=400  # 20 s

# The visible windows of process PID that the window manager manages, one id a line.
windows() {
    local managed id found=1
    managed=" $(xprop -root _NET_CLIENT_LIST | grep -o '0x[0-9a-f]*' | while read -r hex; do
        echo -n "$((hex)) "
    done)"
    for id in $(xdotool search --onlyvisible --pid "$1" --name '.*' 2>/dev/null); do
        if [[ "$managed" == *" $id "* ]]; then
            echo "$id"
            found=0
        fi
    done
    return $found
}

# The visible window of process PID whose title is exactly TITLE.
window_titled() {
    local id
    for id in $(windows "$1"); do
        if [[ "$(xdotool getwindowname "$id" 2>/dev/null)" == "$2" ]]; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

# A visible window of process PID other than the windows given after it.
other_window() {
    local pid=$1 id known other
    shift
    for id in $(windows "$pid"); do
        known=
        for other in "$@"; do
            [[ "$id" == "$other" ]] && known=1
        done
        if [[ -z "$known" ]]; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

# await_titled PID TITLE: waits (20 s at most) for such a window and prints its id.
await_titled() {
    poll $patience window_titled "$1" "$2" || fail "no window \"$2\" of process $1"
    window_titled "$1" "$2"
}

# await_other PID WINDOW...: waits for a window other than those given and prints it.
await_other() {
    poll $patience other_window "$@" || fail "no new window of process $1"
    other_window "$@"
}

# What a failure report shows: the titles of the visible windows of the programs
# started, and the end of the generator's output.
describe_windows() {
    local pid id
    for pid in "${started[@]}"; do
        for id in $(xdotool search --onlyvisible --pid "$pid" --name '.*' 2>/dev/null); do
            echo "  window $id of process $pid: \"$(xdotool getwindowname "$id" 2>/dev/null)\""
        done
    done
    for pid in "${started[@]}"; do
        exited "$pid" && echo "  process $pid has ended"
    done
    local log
    for log in generator editor; do
        if [[ -s "$work/$log.log" ]]; then
            echo "  the $log printed:"
            tail -n 10 "$work/$log.log" | sed 's/^/    /'
        fi
    done
}

title() {
    xdotool getwindowname "$1"
}

# The window a window is transient for (WM_TRANSIENT_FOR), in decimal; empty for none.
transient_for() {
    local value
    value=$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | grep -o '0x[0-9a-f]*')
    [[ -n "$value" ]] && echo $((value))
}

# Position of a window in the window manager's stacking order (higher is above).
stacking_index() {
    local index=0 id
    for id in $(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*'); do
        if ((id == $1)); then
            echo "$index"
            return 0
        fi
        ((index++))
    done
    return 1
}

# The window manager's close request, as the close box of the window's frame sends it.
close_request() {
    wmctrl -i -c "$1"
}

activate() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || fail "window $1 cannot be activated"
    poll $patience is_active "$1" || fail "window $1 did not become active"
}

is_active() {
    [[ "$(xdotool getactivewindow 2>/dev/null)" == "$1" ]]
}

# click WINDOW X Y: a left click at client coordinates of the window.
click() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

window_height() {
    xdotool getwindowgeometry --shell "$1" | sed -n 's/^HEIGHT=//p'
}

height_differs() {
    [[ "$(window_height "$1")" != "$2" ]]
}

# The generator's main window has a fixed client area of 652 × 373 pixels under its
# menu bar, and under the client area the status bar while Tools > Show Status Bar is
# checked. Both bars' heights depend on the fonts, so they are measured: the status
# bar by switching it over with the Tools menu and back, as a user would.
menu_bar_height() {
    local before switched
    before=$(window_height "$1")
    activate "$1"
    xdotool key --clearmodifiers alt+t s
    poll $patience height_differs "$1" "$before" || fail "Show Status Bar does not change the height"
    switched=$(window_height "$1")
    xdotool key --clearmodifiers alt+t s
    poll $patience height_differs "$1" "$switched" || fail "Show Status Bar does not switch back"
    echo $((($before < $switched ? $before : $switched) - 373))
}

# start_generator [ARGUMENT]: starts the generator and waits for its activated main
# window; sets generator (its PID) and main (its window).
start_generator() {
    "$VARNELSIG" "$@" >"$work/generator.log" 2>&1 &
    generator=$!
    started+=("$generator")
    main=$(await_titled "$generator" "Varnel Generator 3.4") || exit 1
}

# The top-left corner of a window's frame as the window manager draws it: the client's
# position on the screen less the frame's left and top extents.
frame_position() {
    local extents x y left top
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | grep -o '[0-9, ]*$' | tr -d ' ')
    IFS=, read -r left _ top _ <<<"$extents"
    x=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print $NF}')
    y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ {print $NF}')
    echo "$((x - left)),$((y - top))"
}

has_frame_extents() {
    xprop -id "$1" _NET_FRAME_EXTENTS | grep -q '='
}

frame_at() {
    [[ "$(frame_position "$1")" == "$2" ]]
}

# A window's rectangle on the screen, client area only: "X,Y WIDTHxHEIGHT"; fails when
# the window is gone.
window_rectangle() {
    local info
    info=$(xwininfo -id "$1" 2>/dev/null) || return 1
    awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x "," y " " w "x" h}' <<<"$info"
}

# watch_flash SECONDS: what the generator's "Flash" window is, as often as it can be
# read: "fullscreen" or "windowed", then its rectangle; for SECONDS at most, or until
# the flash has come and gone. It starts before the tone, as on a busy machine the
# 1.2 s flash may be over before a look taken after it appeared.
watch_flash() {
    local deadline=$((${EPOCHREALTIME//[^0-9]/} + $1 * 1000000)) id state rectangle seen=
    while ((${EPOCHREALTIME//[^0-9]/} < deadline)); do
        if id=$(window_titled "$generator" "Flash"); then
            state=windowed
            xprop -id "$id" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_FULLSCREEN &&
                state=fullscreen
            # The window may have gone between the two looks.
            rectangle=$(window_rectangle "$id") && echo "$state $rectangle"
            seen=1
        elif [[ -n "$seen" ]]; then
            return 0
        fi
        sleep 0.02
    done
}

# open_about: Help > About from the main window; prints the About box's window.
open_about() {
    activate "$main"
    xdotool key --clearmodifiers alt+h
    xdotool key a
    await_titled "$generator" "About"
}

# close_about WINDOW: OK (Return) closes the About box.
close_about() {
    activate "$1"
    xdotool key Return
    poll $patience sh -c "! xdotool search --onlyvisible --name '^About$' | grep -qx $1" ||
        fail "OK did not close About"
}

# await_exit PID [TICKS]: the process ends within TICKS × 50 ms (default 20 s).
await_exit() {
    poll "${2:-$patience}" exited "$1"
}

# await_generator_end [TICKS]: the generator ends within TICKS × 50 ms (default 20 s)
# with exit status 0 (a sanitizer's report would make it non-zero).
await_generator_end() {
    await_exit "$generator" "${1:-$patience}" || return 1
    local status=0
    wait "$generator" || status=$?
    ((status == 0)) || fail "the generator ended with status $status: $(tail -n 5 "$work/generator.log")"
}

# True while the private sound server plays a stream of some client.
sound_playing() {
    [[ -n "$(pactl list short sink-inputs 2>/dev/null)" ]]
}
