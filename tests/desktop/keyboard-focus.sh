#!/usr/bin/env bash
# The generator from the keyboard: the ON/OFF button shows the focus frame when Tab
# brings the focus back to it, Shift+F10 opens a memory button's Store and Rename menu,
# and Return on a focused check box ticks it instead of pressing ON/OFF.
source "$(dirname "$0")/desktop.sh"
command -v compare >/dev/null || fail "ImageMagick's compare is not installed"

start_generator
bar=$(menu_bar_height "$main")
activate "$main"

# ON/OFF: 75 × 24 at (534, 32) of the client area. It has the focus from the start,
# where the style shows no frame until the keyboard is used.
button() {
    import -window "$main" -crop "75x24+534+$((bar + 32))" +repage "$work/$1.png"
}
button before
xdotool key --clearmodifiers Tab
xdotool key --clearmodifiers shift+Tab
sleep 0.3
button focused
differing=$(compare -metric AE "$work/before.png" "$work/focused.png" null: 2>&1)
((${differing%% *} > 20)) || fail "ON/OFF with the keyboard focus looks as before ($differing pixels differ)"

# Tab from ON/OFF reaches Memory 1; Shift+F10 opens its menu, a window of its own.
count_windows() {
    xdotool search --onlyvisible --pid "$generator" --name '.*' 2>/dev/null | wc -l
}
more_windows() {
    (($(count_windows) > $1))
}
xdotool key --clearmodifiers Tab
sleep 0.2
shown=$(count_windows)
xdotool key --clearmodifiers shift+F10
poll $patience more_windows "$shown" || fail "Shift+F10 on Memory 1 opened no menu"
xdotool key --clearmodifiers Escape

not_playing() {
    ! sound_playing
}

# Period: 41 × 21 at (94, 280) of the client area; Tab goes on to Loop. Return there
# unticks Loop and starts nothing, so that the 3 s tone that F5 starts ends by itself.
click "$main" 109 $((bar + 290))
xdotool key --clearmodifiers Tab Return
sleep 0.5
sound_playing && fail "Return on the Loop check box pressed ON/OFF"
xdotool key --clearmodifiers F5
poll $patience sound_playing || fail "F5 started no tone"
poll 200 not_playing || fail "the tone did not end by itself: Return did not untick Loop"
echo "PASS"
