# Helpers of the tests on a headless sway (with-wayland.sh sway), sourced by each of
# them: they start the real generator, read what the compositor shows from its window
# tree (swaymsg), type with wtype and click with sway's own seat cursor, and stop what
# they started by its PID. Every wait is a bounded poll; a failure prints the reason and
# the window tree, leaves a screenshot in VARNEL_DESKTOP_SHOTS (when set) and exits 1.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"

: "${VARNELSIG:?the path of the generator}"
: "${SWAYSOCK:?run under with-wayland.sh sway}"
test_workspace sway-test

fail() {
    echo "FAIL: $*" >&2
    windows_seen >&2
    if [[ -s "$work/generator.log" ]]; then
        echo "  the generator printed:" >&2
        tail -n 10 "$work/generator.log" | sed 's/^/    /' >&2
    fi
    if [[ -n "${VARNEL_DESKTOP_SHOTS:-}" ]]; then
        mkdir -p "$VARNEL_DESKTOP_SHOTS"
        grim "$VARNEL_DESKTOP_SHOTS/$(basename "$0" .sh).png" 2>/dev/null &&
            echo "screenshot: $VARNEL_DESKTOP_SHOTS/$(basename "$0" .sh).png" >&2
    fi
    exit 1
}

patience=200 # 10 s

# The generator's windows as the compositor holds them, one JSON object a line, in
# stacking order within each workspace's floating layer (the last is on top).
windows_json() {
    swaymsg -t get_tree | jq -c --argjson pid "$generator" \
        '.. | objects | select(.type? == "workspace") | (.nodes + .floating_nodes)[]
         | recurse(.nodes[]?, .floating_nodes[]?) | select(.pid? == $pid)
         | {id, name, app_id, focused, urgent, inhibit_idle, visible, type, rect}'
}

windows_seen() {
    echo "  the compositor shows:"
    windows_json 2>/dev/null | sed 's/^/    /'
}

# window TITLE|ID: the window's JSON object; fails when there is none. A window is
# named by its title, or by the compositor's number for it where titles repeat.
window() {
    windows_json | jq -c --arg key "$1" 'select(.name == $key or (.id | tostring) == $key)' | grep .
}

# other_window TITLE ID: the number of a window with that title other than window ID.
other_window() {
    windows_json | jq -r --arg name "$1" --argjson id "$2" 'select(.name == $name and .id != $id) | .id' | grep .
}

await_window() {
    poll $patience window "$1" || fail "no window \"$1\""
}

window_gone() {
    ! window "$1"
}

# The window on top of the floating layer, and the focused one, as "ID TITLE".
top_window() {
    windows_json | jq -r 'select(.type == "floating_con") | "\(.id) \(.name)"' | tail -n 1
}
focused_window() {
    windows_json | jq -r 'select(.focused) | "\(.id) \(.name)"'
}
# on_top_with_focus TITLE|ID
on_top_with_focus() {
    local top focused
    top=$(top_window)
    focused=$(focused_window)
    [[ -n "$top" && "$top" == "$focused" && ("${top%% *}" == "$1" || "${top#* }" == "$1") ]]
}

# click_outside WINDOW OTHER: a left click on WINDOW at a point that OTHER does not cover
# (its corners, within the title bar's height below the top and the edges).
click_outside() {
    local target other x y
    target=$(window "$1") || fail "no window \"$1\" to click"
    other=$(window "$2") || fail "no window \"$2\""
    read -r x y < <(jq -rn --argjson t "$target" --argjson o "$other" '
        [[$t.rect.x + 8, $t.rect.y + $t.rect.height - 8],
         [$t.rect.x + $t.rect.width - 8, $t.rect.y + $t.rect.height - 8],
         [$t.rect.x + 8, $t.rect.y + 8],
         [$t.rect.x + $t.rect.width - 8, $t.rect.y + 8]]
        | map(select(.[0] < $o.rect.x or .[0] >= $o.rect.x + $o.rect.width
                     or .[1] < $o.rect.y or .[1] >= $o.rect.y + $o.rect.height))
        | first | "\(.[0]) \(.[1])"')
    [[ -n "$x" && "$x" != null ]] || fail "\"$2\" covers \"$1\" wholly"
    swaymsg -q seat seat0 cursor set "$x" "$y"
    swaymsg -q seat seat0 cursor press button1
    swaymsg -q seat seat0 cursor release button1
}

# watch_urgency: records the compositor's window events from now on; urgent_windows
# prints the titles of the windows it has marked urgent meanwhile, even for a moment.
watch_urgency() {
    stdbuf -oL swaymsg -t subscribe -m '["window"]' >"$work/window-events" &
    started+=($!)
    sleep 0.2
}
urgent_windows() {
    jq -r 'select(.change == "urgent" and .container.urgent) | .container.name' \
        "$work/window-events"
}
# window_events: the compositor's window events recorded, one a line, for a failure
# report.
window_events() {
    jq -r '"\(.change) \"\(.container.name)\" focused=\(.container.focused) urgent=\(.container.urgent)"' \
        "$work/window-events"
}

# One wtype holds a virtual keyboard for the whole test: a keyboard that comes and goes
# with each call makes Qt lose the first key after it comes.
wtype -s 3600000 &
started+=($!)

# key KEY... : presses each named key (wtype's -k names, with "alt+x" for a chord).
key() {
    local k
    for k in "$@"; do
        case "$k" in
        alt+*) wtype -M alt "${k#alt+}" -m alt ;;
        ctrl+*) wtype -M ctrl "${k#ctrl+}" -m ctrl ;;
        *) wtype -k "$k" ;;
        esac
        sleep 0.1
    done
}

# start_generator [ARGUMENT]: starts the generator and waits for its focused main window;
# sets generator (its PID) and main (the compositor's number for the main window).
title="Varnel Generator 3.4"
start_generator() {
    "$VARNELSIG" "$@" >"$work/generator.log" 2>&1 &
    generator=$!
    started+=("$generator")
    poll $patience focused_is "$title" || fail "the main window did not come up focused"
    main=$(window "$title" | jq -r .id)
}
# focused_is TITLE|ID
focused_is() {
    local focused
    focused=$(focused_window)
    [[ -n "$focused" && ("${focused%% *}" == "$1" || "${focused#* }" == "$1") ]]
}

sound_playing() {
    [[ -n "$(pactl list short sink-inputs 2>/dev/null)" ]]
}

await_generator_end() {
    poll "${1:-$patience}" exited "$generator" || return 1
    local status=0
    wait "$generator" || status=$?
    ((status == 0)) || fail "the generator ended with status $status"
}
