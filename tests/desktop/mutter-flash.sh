#!/usr/bin/env bash
# Tools > "Flash screen when finished" on GNOME's compositor (with-wayland.sh mutter), at
# the end of a one-second tone of a command-line run: the screen turns black and white
# in turn, everywhere (watched at its centre and three corners; mutter draws its pointer
# in the fourth), in phases of about 0.2 s, and shows the desktop again afterwards; the
# run prints nothing on stderr.
source "$(dirname "$0")/mutter.sh"
: "${VARNELSIG:?the path of the generator}"
: "${SCREENCOLOUR:?the path of the pixel watcher}"

write_settings Flashscreenwhenfinished=1
printf 'tone 440 1 0 50 100\r\nend\r\n' >"$work/one second.vns"

# The pixel watchers read the Xvfb that mutter draws into.
xdotool mousemove 0 0
read -r width height < <(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
points=("$((width / 2)) $((height / 2))" "$((width - 3)) 2" "2 $((height - 3))" "$((width - 3)) $((height - 3))")
watchers=()
for point in "${points[@]}"; do
    read -r x y <<<"$point"
    env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$SCREENCOLOUR" "$x" "$y" 20 >"$work/colours-$x-$y" 2>&1 &
    watchers+=($!)
done
sleep 0.5

"$VARNELSIG" "$work/one second.vns" >"$work/generator.log" 2>"$work/generator.err" &
generator=$!
poll 400 exited "$generator" || fail "the run did not end"
wait "$generator" || fail "the run ended with status $?"
[[ -s "$work/generator.err" ]] && fail "the run printed: $(head -c 500 "$work/generator.err")"
generator=
# The desktop is back when every watcher has seen it again: stop them then.
sleep 1
for pid in "${watchers[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
done

# Each point: the desktop, then black and white in turn, no phase of one colour much
# longer than 0.2 s, and then the desktop again. mutter fades a new window in, and on a
# loaded machine that has hidden all but the last two phases (the flash's phases count
# from when the window is mapped, not from when its first frame is on the screen).
for point in "${points[@]}"; do
    read -r x y <<<"$point"
    file="$work/colours-$x-$y"
    verdict=$(awk '
        # Colours as text: "000000" would compare as the number 0.
        { colour = "#" $2 }
        $2 == "end" { next }
        # A compositor that has just started shows black until it first draws the desktop.
        desktop == "" && (colour == "#000000" || colour == "#ffffff") { next }
        desktop == "" { desktop = colour }
        colour == "#000000" || colour == "#ffffff" {
            if (last != "" && colour != last && $1 - since > longest) longest = $1 - since
            if (colour != last) since = $1
            last = colour; seen[colour] = 1; flashing = 1; next }
        flashing && colour == desktop { back = 1 }
        END {
            if (!seen["#000000"] || !seen["#ffffff"]) print "never black and white"
            else if (longest > 350) print "a phase of " longest " ms"
            else if (!back) print "the desktop did not come back"
            else print "ok" }' "$file")
    [[ "$verdict" == ok ]] || fail "at $x,$y: $verdict ($(tr '\n' ' ' <"$file"))"
    echo "at $x,$y: $(tr '\n' ' ' <"$file")"
done
