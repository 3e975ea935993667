#!/usr/bin/env bash
# Tools > "Flash screen when finished" on sway, at the end of a one-second script tone:
# the flash is a fullscreen window whose surface covers its whole output, and what that
# output shows is all black or all white. With one output and with two of different
# sizes; in a command-line run (no main window: the first output) and from the main
# window on the second, larger output (the main window's output). A command-line run
# prints nothing on stderr; no window of the runs is marked urgent.
source "$(dirname "$0")/sway.sh"

script="$work/one second.vns"
printf 'tone 440 1 0 50 100\r\nend\r\n' >"$script"
write_settings Flashscreenwhenfinished=1

# The flash as the compositor holds it, one line: its fullscreen mode, the rectangle
# given to it, its surface's size, its output's name and rectangle.
flash_state() {
    swaymsg -t get_tree | jq -r --argjson pid "$generator" '
        .nodes[] | select(.type == "output") as $o | $o | .. | objects
        | select(.pid? == $pid and .name == "Flash")
        | "\(.fullscreen_mode) \(.rect.x),\(.rect.y),\(.rect.width)x\(.rect.height)"
          + " \(.geometry.width)x\(.geometry.height) \($o.name)"
          + " \($o.rect.x),\($o.rect.y),\($o.rect.width)x\($o.rect.height)"'
}

# watch_flash: records each state of the flash until it has come and gone (20 s at most),
# and one screenshot of its output while it shows.
watch_flash() {
    local deadline=$((${EPOCHREALTIME//[^0-9]/} + 20000000)) state seen=
    : >"$work/flash"
    rm -f "$work/flash.png"
    while ((${EPOCHREALTIME//[^0-9]/} < deadline)); do
        state=$(flash_state)
        if [[ -n "$state" ]]; then
            echo "$state" >>"$work/flash"
            [[ -z "$seen" ]] && sleep 0.2 && grim -o "$(awk '{print $4}' <<<"$state")" "$work/flash.png"
            seen=1
        elif [[ -n "$seen" ]]; then
            return 0
        fi
        sleep 0.02
    done
    return 1
}

# check_flash OUTPUT|"": every state seen is fullscreen on the whole of its output (the
# one named, when named); the screenshot is of one colour.
check_flash() {
    [[ -s "$work/flash" ]] || fail "no flash was seen"
    awk -v want="$1" '
        { split($5, o, ","); if ($1 != 1 || $2 != $5 || $3 != o[3] || (want != "" && $4 != want)) bad = 1 }
        END { exit bad }' "$work/flash" ||
        fail "the flash was not fullscreen on the whole of ${1:-its output} (fullscreen mode, rectangle, surface, output, its rectangle): $(sort -u "$work/flash" | tr '\n' ';')"
    [[ -s "$work/flash.png" ]] || fail "no screenshot of the flash"
    local colours
    colours=$(convert "$work/flash.png" -format '%k' info:)
    ((colours == 1)) || {
        [[ -n "${VARNEL_DESKTOP_SHOTS:-}" ]] && mkdir -p "$VARNEL_DESKTOP_SHOTS" &&
            cp "$work/flash.png" "$VARNEL_DESKTOP_SHOTS/sway-flash-output.png"
        fail "the flash's output shows $colours colours, not black or white alone"
    }
    echo "flash: $(sort -u "$work/flash" | tr '\n' ';')"
}

# command_line_run: the script run from the command line, as its parameter.
command_line_run() {
    "$VARNELSIG" "$script" >"$work/generator.log" 2>"$work/stderr.log" &
    generator=$!
    started+=("$generator")
    watch_flash || fail "the flash did not come and go"
    await_generator_end || fail "the command-line run did not end"
    [[ ! -s "$work/stderr.log" ]] || fail "the command-line run printed on stderr: $(head -n 5 "$work/stderr.log")"
}

watch_urgency
command_line_run
check_flash HEADLESS-1

swaymsg -q create_output
swaymsg -q output HEADLESS-2 resolution 1600x1200 position 1280 0
poll $patience sh -c "swaymsg -t get_outputs | jq -e '.[] | select(.name == \"HEADLESS-2\" and .rect.width == 1600)'" ||
    fail "sway made no second output"
command_line_run
first=$(awk '{print $4}' "$work/flash" | head -n 1)
check_flash "$first"

# The main window on the second output; File > Run Tone Script.
swaymsg -q focus output HEADLESS-2
start_generator
[[ "$(swaymsg -t get_tree | jq -r --argjson id "$main" '.nodes[] | select(.type == "output") as $o
    | $o | .. | objects | select(.id? == $id) | $o.name')" == HEADLESS-2 ]] ||
    fail "the main window did not open on the second output"
key ctrl+r
poll $patience focused_is "Open" || fail "no file dialog"
wtype "$script"
key Return
watch_flash || fail "the flash did not come and go"
check_flash HEADLESS-2
poll $patience focused_is "$main" || fail "the main window did not get the focus back"
key ctrl+x
await_generator_end || fail "Ctrl+X did not end the generator"
# No window of the runs was marked urgent, not even for a moment.
[[ -z "$(urgent_windows)" ]] || fail "windows were marked urgent: $(urgent_windows | tr '\n' ';'); the window events: $(window_events | tr '\n' ';')"
echo "PASS"
