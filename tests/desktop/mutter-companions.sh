#!/usr/bin/env bash
# The generator on GNOME's compositor (with-wayland.sh mutter), which draws no window
# frames: Qt draws its own, as on a GNOME desktop. Read from screenshots of the Xvfb that
# shows mutter's output, driven with xdotool through it, as a user sees and clicks:
# - the frequency slider's two end fields are whole inside its window (their frames'
#   top and bottom edges both drawn, with the window's background below them);
# - About stays on top with the focus after a click on the main window it blocks;
# - the generator prints nothing on the way.
set -u

: "${VARNELSIG:?the path of the generator}"
[[ "${VARNEL_COMPOSITOR:-}" == mutter ]] || {
    echo "FAIL: run under with-wayland.sh mutter"
    exit 1
}
for tool in import convert compare xdotool; do
    command -v "$tool" >/dev/null && continue
    [[ "${CI:-}" == true ]] && echo "FAIL: $tool is not installed (scripts/install-deps)" && exit 1
    echo "SKIPPED: $tool is not installed"
    exit 77
done
work=$(mktemp -d "${TMPDIR:-/tmp}/varnel-mutter-test.XXXXXX") || exit 1
generator=

cleanup() {
    if [[ -n "$generator" ]]; then
        kill "$generator" 2>/dev/null
        poll 40 exited "$generator" || kill -9 "$generator" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [[ -s "$work/generator.log" ]]; then
        echo "  the generator printed:" >&2
        tail -n 10 "$work/generator.log" | sed 's/^/    /' >&2
    fi
    if [[ -n "${VARNEL_DESKTOP_SHOTS:-}" ]]; then
        mkdir -p "$VARNEL_DESKTOP_SHOTS"
        import -window root "$VARNEL_DESKTOP_SHOTS/mutter-companions.png" 2>/dev/null &&
            echo "screenshot: $VARNEL_DESKTOP_SHOTS/mutter-companions.png" >&2
    fi
    exit 1
}

# poll TICKS COMMAND...: runs COMMAND every 50 ms until it succeeds, for at most TICKS
# × 50 ms (and at least once).
poll() {
    local deadline=$((${EPOCHREALTIME//[^0-9]/} + $1 * 50000))
    shift
    while true; do
        "$@" >/dev/null 2>&1 && return 0
        ((${EPOCHREALTIME//[^0-9]/} < deadline)) || return 1
        sleep 0.05
    done
}
patience=200 # 10 s

exited() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) || return 0
    [[ "$state" == Z* ]]
}

shot() {
    import -window root "$work/$1.png"
}

# differ A B [PIXELS]: screenshots A and B differ in more than PIXELS pixels (0). A
# focused field's blinking text cursor changes some 200; the desktop's dithered
# background changes by a step or two of a colour wherever it is drawn again.
differ() {
    local count
    count=$(compare -metric AE -fuzz 2% "$work/$1.png" "$work/$2.png" null: 2>&1)
    awk -v count="$count" -v limit="${3:-0}" 'BEGIN { exit !(count + 0 > limit + 0) }'
}
blink=400

# changed_from A B: takes screenshot B until it differs from A by more than a blink.
changed_from() {
    shot "$2" && differ "$1" "$2" $blink
}

# settled NAME: takes screenshot NAME until two in a row differ by no more than a blink:
# every window has drawn what it was asked to.
settled() {
    shot "$1-next" && ! differ "$1" "$1-next" $blink || {
        mv "$work/$1-next.png" "$work/$1.png"
        return 1
    }
}
await_settled() {
    shot "$1"
    poll $patience settled "$1" || fail "the screen never stopped changing"
}

# The rectangle (WxH+X+Y) where screenshots A and B differ.
difference() {
    convert "$work/$1.png" "$work/$2.png" -compose difference -composite -threshold 2% \
        -format '%@' info:
}

# The rectangle around what is grey in screenshot NAME: the windows, on the blue desktop
# that mutter draws behind them. The pointer, which mutter draws too, is kept in the
# top-left corner and left out.
grey_area() {
    convert "$work/$1.png" -colorspace HSL -channel G -separate +channel -threshold 25% \
        -negate -fill black -draw 'rectangle 0,0 40,40' -format '%@' info:
}

# x y of a rectangle WxH+X+Y, and its width and height.
read_rectangle() {
    local rectangle=$1
    IFS='x+' read -r w h x y <<<"$rectangle"
}

settings_file="${XDG_CONFIG_HOME:-$HOME/.config}/Kellwick/Varnel Generator.ini"
mkdir -p "$(dirname "$settings_file")"
printf '[General]\nFs=1\nBuffers=2\nBufferSize=2\nSoundQ=1\nWaveForm=0\nFlashscreenwhenfinished=0\nDisableScreensaver=0\nFreqSlider1=0\nPositiveOffset=0\n' \
    >"$settings_file"

xdotool mousemove 0 0
shot desktop
"$VARNELSIG" >"$work/generator.log" 2>&1 &
generator=$!
poll 400 changed_from desktop started || fail "no window came up"
await_settled started
read_rectangle "$(grey_area started)"
((w > 600 && h > 350)) || fail "the main window was not found on the screen ($w x $h at $x,$y)"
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
convert "$work/main-focused.png" -crop "${w}x$h+$x+$y" +repage "$work/slider.png"

# The end fields' frames: rows with two runs of at least 40 pixels of the frame's grey,
# one in each half of the window. Both fields are whole when such rows come as top and
# bottom edges, with white between them and the window's own background below the
# bottom edge before the window ends.
fields=$(convert "$work/slider.png" txt:- | awk -F'[ ,:]+' -v width="$w" -v height="$h" '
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
[[ "$(convert "$work/about.png" -crop "1x1+$click_x+$click_y" -format '%[hex:p{0,0}]' info:)" == \
    "$(convert "$work/slider-hidden-pointer.png" -crop "1x1+$click_x+$click_y" -format '%[hex:p{0,0}]' info:)" ]] ||
    fail "About covers the main window's corner at $click_x,$click_y"
xdotool click 1
sleep 1
await_settled clicked
differ about clicked && {
    [[ -n "${VARNEL_DESKTOP_SHOTS:-}" ]] && mkdir -p "$VARNEL_DESKTOP_SHOTS" &&
        cp "$work/about.png" "$VARNEL_DESKTOP_SHOTS/mutter-companions-before-click.png"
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
