#!/usr/bin/env bash
# The editor's View > Script Timeline on GNOME's compositor (with-wayland.sh mutter),
# which places windows itself: the timeline covers none of the editor's controls (below
# its title bar the editor looks as before), and the editor prints nothing.
source "$(dirname "$0")/mutter.sh"
: "${VARNEL_QUILLPAD:?the path of the editor}"

xdotool mousemove 0 0
"$VARNEL_QUILLPAD" >"$work/generator.log" 2>&1 &
generator=$!
await_window 300 200
editor_w=$w editor_h=$h editor_x=$x editor_y=$y
echo "editor: ${editor_w}x$editor_h+$editor_x+$editor_y"

# A click on the editor's title bar first (mutter may drop a first key that comes before
# one), then View > Script Timeline (Ctrl+T).
xdotool mousemove $((editor_x + 60)) $((editor_y + 14)) click 1
sleep 0.5
shot started
xdotool key ctrl+t
poll 100 changed_from started timeline || {
    xdotool key ctrl+t
    poll $patience changed_from started timeline
} || fail "Ctrl+T showed nothing"
await_settled timeline
read_rectangle "$(difference started timeline)"
echo "the timeline and the editor's title bar: ${w}x$h+$x+$y"

# The editor below its title bar (Qt draws some 30 pixels of it), in both screenshots.
client="${editor_w}x$((editor_h - 40))+$editor_x+$((editor_y + 40))"
for name in started timeline; do
    convert "$work/$name.ppm" -crop "$client" +repage "$work/$name-editor.ppm"
done
differ started-editor timeline-editor $blink && {
    [[ -n "${VARNEL_DESKTOP_SHOTS:-}" ]] && mkdir -p "$VARNEL_DESKTOP_SHOTS" &&
        convert "$work/started.ppm" "$VARNEL_DESKTOP_SHOTS/mutter-timeline-before.png"
    fail "the timeline covers the editor's controls"
}

xdotool mousemove $((editor_x + 60)) $((editor_y + 14)) click 1
sleep 0.5
xdotool key alt+f x
poll $patience exited "$generator" || fail "File > Exit did not end the editor"
status=0
wait "$generator" || status=$?
generator=
((status == 0)) || fail "the editor ended with status $status"
[[ ! -s "$work/generator.log" ]] || fail "the editor printed: $(head -n 5 "$work/generator.log")"
echo "PASS"
