#!/usr/bin/env bash
# The generator on GNOME's compositor (with-wayland.sh mutter), which draws no window
# frames: Qt draws its own, as on a GNOME desktop. Read from screenshots of the Xvfb that
# shows mutter's output, driven with xdotool through it, as a user sees and clicks:
# - the frequency slider's two end fields are whole inside its window (their frames'
#   top and bottom edges both drawn, with the window's background below them);
# - About stays on top with the focus after a click on the main window it blocks;
# - the generator prints nothing on the way.
source "$(dirname "$0")/mutter.sh"
: "${VARNELSIG:?the path of the generator}"

settings_file="${XDG_CONFIG_HOME:-$HOME/.config}/Kellwick/Varnel Generator.ini"
mkdir -p "$(dirname "$settings_file")"
printf '[General]\nFs=1\nBuffers=2\nBufferSize=2\nSoundQ=1\nWaveForm=0\nFlashscreenwhenfinished=0\nDisableScreensaver=0\nFreqSlider1=0\nPositiveOffset=0\n' \
    >"$settings_file"

xdotool mousemove 0 0
"$VARNELSIG" >"$work/generator.log" 2>&1 &
generator=$!
await_window 600 350
main_x=$x main_y=$y main_w=$w main_h=$h
echo "main window: ${main_w}x$main_h+$main_x+$main_y"
# A point of Qt's title bar, left of the title and clear of the buttons.
title_x=$((main_x + 60)) title_y=$((main_y + 14))

# Tools > Show Frequency Slider (Ctrl+F); a click on the main window's title bar gives
# it the focus back, while the slider, its window, stays above it.
# mutter may drop the first key that comes through the Xvfb before a click: a click on the
# focused main window's title bar first, then a second try.
xdotool mousemove "$title_x" "$title_y" click 1
sleep 0.5
shot started
xdotool key ctrl+f
poll 100 changed_from started slider-shown || {
    xdotool key ctrl+f
    poll $patience changed_from started slider-shown
} || fail "Ctrl+F showed nothing"
sleep 0.3
shot slider-shown
xdotool click 1
poll $patience changed_from slider-shown main-focused ||
    fail "a click on the main window's title bar changed nothing: the pointer does not reach mutter"
await_settled main-focused
xdotool key ctrl+f
poll $patience changed_from main-focused slider-hidden || fail "Ctrl+F did not hide the slider"
await_settled slider-hidden
read_rectangle "$(difference slider-hidden main-focused)"
echo "frequency slider: ${w}x$h+$x+$y"
((w > 500 && h > 50)) || fail "the slider's window was not found (${w}x$h+$x+$y)"
convert "$work/main-focused.ppm" -crop "${w}x$h+$x+$y" +repage "$work/slider.ppm"

# The end fields' frames: rows with two runs of at least 40 pixels of the frame's grey,
# one in each half of the window. Both fields are whole when such rows come as top and
# bottom edges, with white between them and the window's own background below the
# bottom edge before the window ends.
fields=$(convert "$work/slider.ppm" txt:- | awk -F'[ ,:]+' -v width="$w" -v height="$h" '
    NR == 1 { next }
    { x = $1; y = $2; colour = $0; sub(/.*#/, "", colour); colour = substr(colour, 1, 6)
      pixel[x, y] = colour }
    END {
        for (y = 0; y < height; y++) {
            halves = 0
            for (half = 0; half < 2; half++) {
                run = 0; best = 0; at = 0
                for (x = half * int(width / 2); x < (half + 1) * int(width / 2); x++) {
                    run = pixel[x, y] == "ABABAB" ? run + 1 : 0
                    if (run > best) { best = run; at = x - int(run / 2) }
                }
                if (best >= 40) { halves++; middle[half] = at }
            }
            if (halves < 2) continue
            if (top == "") { top = y; continue }
            bottom = y
        }
        if (top == "" || bottom == "") { print "no frame edges"; exit 1 }
        for (half = 0; half < 2; half++)
            for (y = top + 2; y < bottom - 1; y++)
                if (pixel[middle[half], y] != "FFFFFF" && pixel[middle[half] - 20, y] != "FFFFFF") {
                    print "no white between the frame edges at rows " top " and " bottom; exit 1 }
        below = 0
        for (y = bottom + 1; y < height && pixel[middle[0], y] == "EFEFEF"; y++) below++
        print "frames from row " top " to " bottom ", " below " rows of background below, window " height " high"
        exit below >= 2 ? 0 : 1
    }') || fail "the slider's end fields are not whole inside its window: $fields"
echo "end fields: $fields"

# Help > About, and a click on the main window where About does not cover it: a corner
# of its client area.
click_x=$((main_x + 12)) click_y=$((main_y + main_h - 12))
xdotool mousemove "$click_x" "$click_y"
sleep 0.3
shot slider-hidden-pointer
xdotool key alt+h
sleep 0.3
xdotool key a
poll $patience changed_from slider-hidden-pointer about || fail "About did not open"
await_settled about
read_rectangle "$(difference slider-hidden-pointer about)"
echo "About and the main window's controls, disabled: ${w}x$h+$x+$y"
[[ "$(convert "$work/about.ppm" -crop "1x1+$click_x+$click_y" -format '%[hex:p{0,0}]' info:)" == \
    "$(convert "$work/slider-hidden-pointer.ppm" -crop "1x1+$click_x+$click_y" -format '%[hex:p{0,0}]' info:)" ]] ||
    fail "About covers the main window's corner at $click_x,$click_y"
xdotool click 1
sleep 1
await_settled clicked
differ about clicked && {
    [[ -n "${VARNEL_DESKTOP_SHOTS:-}" ]] && mkdir -p "$VARNEL_DESKTOP_SHOTS" &&
        convert "$work/about.ppm" "$VARNEL_DESKTOP_SHOTS/mutter-companions-before-click.png"
    fail "a click on the main window changed the screen: About is no longer on top with the focus"
}
# About still has the keyboard: Return is its OK.
xdotool key Return
poll $patience changed_from clicked closed || fail "Return did not close About"

xdotool key ctrl+x
poll $patience exited "$generator" || fail "Ctrl+X did not end the generator"
status=0
wait "$generator" || status=$?
generator=
((status == 0)) || fail "the generator ended with status $status"
[[ ! -s "$work/generator.log" ]] || fail "the generator printed: $(head -n 5 "$work/generator.log")"
echo "PASS"
