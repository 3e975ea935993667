# Helpers of the tests on GNOME's compositor nested in an Xvfb (with-wayland.sh mutter),
# sourced by each of them: they take screenshots of the Xvfb, compare them and find the
# windows in them, and stop the program started (its PID in `generator`). Every wait is
# a bounded poll; a failure prints the reason, leaves a screenshot in
# VARNEL_DESKTOP_SHOTS (when set) and exits 1.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"

[[ "${VARNEL_COMPOSITOR:-}" == mutter ]] || {
    echo "FAIL: run under with-wayland.sh mutter"
    exit 1
}
for tool in import convert compare xdotool; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps --test)"
done
work=$(mktemp -d "${TMPDIR:-/tmp}/varnel-mutter-test.XXXXXX") || exit 1
generator=

cleanup() {
    stop "$generator"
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
        import -window root "$VARNEL_DESKTOP_SHOTS/$(basename "$0" .sh).png" 2>/dev/null &&
            echo "screenshot: $VARNEL_DESKTOP_SHOTS/$(basename "$0" .sh).png" >&2
    fi
    exit 1
}

patience=200 # 10 s

shot() {
    import -window root "$work/$1.ppm"
}

# differ A B [PIXELS]: screenshots A and B differ in more than PIXELS pixels (0). A
# focused field's blinking text cursor changes some 200; the desktop's dithered
# background changes by a step or two of a colour wherever it is drawn again.
differ() {
    local count
    count=$(compare -metric AE -fuzz 2% "$work/$1.ppm" "$work/$2.ppm" null: 2>&1)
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
        mv "$work/$1-next.ppm" "$work/$1.ppm"
        return 1
    }
}
await_settled() {
    shot "$1"
    poll $patience settled "$1" || fail "the screen never stopped changing"
}

# The rectangle (WxH+X+Y) where screenshots A and B differ.
difference() {
    convert "$work/$1.ppm" "$work/$2.ppm" -compose difference -composite -threshold 2% \
        -format '%@' info:
}

# The rectangle around what is grey in screenshot NAME: the windows, on the blue desktop
# that mutter draws behind them. The pointer, which mutter draws too, is kept in the
# top-left corner and left out.
grey_area() {
    convert "$work/$1.ppm" -colorspace HSL -channel G -separate +channel -threshold 25% \
        -negate -fill black -draw 'rectangle 0,0 40,40' -format '%@' info:
}

# x y of a rectangle WxH+X+Y, and its width and height.
read_rectangle() {
    local rectangle=$1
    IFS='x+' read -r w h x y <<<"$rectangle"
}

# await_window WIDTH HEIGHT: waits for the windows on the screen to take at least that
# much room together (the program's window after its splash, say) and to stop changing;
# sets w h x y to the rectangle around them, as screenshot "started" shows them.
await_window() {
    poll 400 window_at_least "$@" || fail "no window of ${1}x$2 or more came up (${w}x$h+$x+$y)"
    await_settled started
    read_rectangle "$(grey_area started)"
}
window_at_least() {
    shot started && read_rectangle "$(grey_area started)" && ((w >= $1 && h >= $2))
}

