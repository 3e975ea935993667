#!/usr/bin/env bash
# The editor's View > Script Timeline on sway, which places windows itself: the timeline
# never covers the editor (it goes beside it, or under a floating editor), and asking
# for it again while it is shown marks nothing urgent; the editor's Exit ends the program
# with the timeline shown.
source "$(dirname "$0")/sway.sh"
: "${VARNEL_QUILLPAD:?the path of the editor}"

editor_title="Varnel Generator Script Editor"
"$VARNEL_QUILLPAD" >"$work/editor.log" 2>&1 &
generator=$!
started+=("$generator")
poll $patience focused_is "$editor_title" || fail "the editor did not come up focused"
key ctrl+t
await_window "Script Timeline"

# Stacked over the editor would be: both floating with the timeline later (above), or
# the timeline floating over a tiled editor; either way overlapping it.
editor=$(window "$editor_title")
timeline=$(window "Script Timeline")
jq -en --argjson e "$editor" --argjson t "$timeline" '
    def overlap: ($e.rect.x < $t.rect.x + $t.rect.width) and ($t.rect.x < $e.rect.x + $e.rect.width)
        and ($e.rect.y < $t.rect.y + $t.rect.height) and ($t.rect.y < $e.rect.y + $e.rect.height);
    (overlap | not) or ($t.type == "con" and $e.type == "floating_con")' >/dev/null ||
    fail "the timeline covers the editor"

key ctrl+t
sleep 0.5
windows_json | jq -e 'select(.urgent)' >/dev/null && fail "a window is marked urgent"

# File > Exit (Ctrl+X) in the editor ends the program, the timeline with it.
swaymsg -q "[con_id=$(window "$editor_title" | jq -r .id)] focus"
poll $patience focused_is "$editor_title" || fail "the editor did not take the focus"
key ctrl+x
await_generator_end || fail "Ctrl+X in the editor did not end the program while the timeline was shown"
echo "PASS"
