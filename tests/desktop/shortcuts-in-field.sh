#!/usr/bin/env bash
# With the caret in an edit field of the generator, Ctrl+E opens the script editor and
# Ctrl+X ends the program, instead of the field's own end-of-line and cut.
source "$(dirname "$0")/desktop.sh"
: "${VARNEL_QUILLPAD:?the path of the editor}"

start_generator
bar=$(menu_bar_height "$main")
activate "$main"
# Level: 45 × 21 at (16, 280) of the client area.
click "$main" 30 $((bar + 290))
xdotool key --clearmodifiers ctrl+e
# The editor whose window is on this test's own display: a test beside this one may have
# an editor of its own running, which is not ours to end.
editor_here() {
    local id
    id=$(xdotool search --onlyvisible --name '^Varnel Generator Script Editor' 2>/dev/null | head -n 1)
    [[ -n "$id" ]] && xdotool getwindowpid "$id"
}
poll $patience editor_here || fail "Ctrl+E in the Level field did not start the editor"
editor=$(editor_here)
started+=("$editor")
# Its window took the focus; with the editor ended, the main window gets it back.
kill "$editor"
await_exit "$editor" || fail "the editor did not end"
poll $patience is_active "$main" || activate "$main"
click "$main" 30 $((bar + 290))
xdotool key --clearmodifiers ctrl+x
await_generator_end || fail "Ctrl+X in the Level field did not end the generator"
echo "PASS"
