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
poll $patience pgrep -x -f "$VARNEL_QUILLPAD" || fail "Ctrl+E in the Level field did not start the editor"
editor=$(pgrep -x -f "$VARNEL_QUILLPAD" | head -n 1)
started+=("$editor")
poll $patience windows "$editor" || fail "the editor shows no window"
# Its window took the focus; with the editor ended, the main window gets it back.
kill "$editor"
await_exit "$editor" || fail "the editor did not end"
poll $patience is_active "$main" || activate "$main"
click "$main" 30 $((bar + 290))
xdotool key --clearmodifiers ctrl+x
await_generator_end || fail "Ctrl+X in the Level field did not end the generator"
echo "PASS"
