#!/usr/bin/env bash
# Two monitors of different sizes side by side (xrandr monitors on one wide screen):
# LEFT 1280x1024 at 0,0, the primary one, and RIGHT 1600x1200 at 1280,0. The end-of-tone
# flash covers the whole primary monitor, as a fullscreen window, in a command-line run
# and from a main window on the other monitor; About and the script dialog open on the
# main window's monitor. Then RIGHT made primary: the flash covers it, at its own size.
source "$(dirname "$0")/desktop.sh"
command -v xrandr >/dev/null || skip "xrandr is not installed (scripts/install-deps --test)"

left="0,0 1280x1024"
right="1280,0 1600x1200"

# monitors PRIMARY: the two monitors, PRIMARY (LEFT or RIGHT) the primary one.
monitors() {
    local name
    for name in LEFT RIGHT; do
        xrandr --delmonitor "$name" >/dev/null 2>&1
    done
    local first=LEFT second=RIGHT
    if [[ "$1" == LEFT ]]; then first="*LEFT"; else second="*RIGHT"; fi
    xrandr --setmonitor "$first" 1280/340x1024/270+0+0 screen &&
        xrandr --setmonitor "$second" 1600/420x1200/320+1280+0 none ||
        fail "xrandr could not divide the screen into two monitors"
    xrandr --listmonitors | grep -q "^ *0: [+]*[*]$1 " ||
        fail "$1 is not the primary monitor: $(xrandr --listmonitors | tr '\n' ';')"
}

# The monitor that the middle of a window's frame is on.
monitor_of() {
    local x
    x=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Width:/ {w=$NF} END {print x + int(w / 2)}')
    if ((x < 1280)); then echo LEFT; else echo RIGHT; fi
}

# check_flash FILE RECTANGLE WHERE: the flash watched into FILE was seen fullscreen over
# exactly RECTANGLE, and never anywhere else.
check_flash() {
    [[ -s "$1" ]] || fail "no flash window was seen $3"
    grep -qx "fullscreen $2" "$1" ||
        fail "the flash was never fullscreen over $2 $3: $(sort -u "$1" | tr '\n' ',')"
    ! grep -v -e " $2\$" -e "^windowed " "$1" | grep -q . ||
        fail "the flash was fullscreen elsewhere than $2 $3: $(sort -u "$1" | tr '\n' ',')"
}

# command_line_flash RECTANGLE: a one-second script run from the command line (no main
# window) flashes over RECTANGLE.
command_line_flash() {
    "$VARNELSIG" "$script" >"$work/generator.log" 2>&1 &
    generator=$!
    started+=("$generator")
    watch_flash 20 >"$work/flash" || true
    await_generator_end || fail "the command-line run did not end"
    check_flash "$work/flash" "$1" "in a command-line run"
}

script="$work/one second.vns"
printf 'tone 440 1 0 50 100\r\nend\r\n' >"$script"
write_settings Flashscreenwhenfinished=1

monitors LEFT
command_line_flash "$left"

# The main window on RIGHT.
start_generator
xdotool windowmove "$main" 1500 150
poll $patience sh -c "[ \"\$(xwininfo -id $main | awk '/Absolute upper-left X/ {print \$NF}')\" -ge 1500 ]" ||
    fail "the window manager did not move the main window to the right monitor"

# Help > About.
about=$(open_about) || exit 1
[[ "$(monitor_of "$about")" == RIGHT ]] ||
    fail "About opened on the other monitor ($(window_rectangle "$about")), not on the main window's"
close_about "$about"

# File > Run Tone Script: the script dialog beside the main window, the flash on the
# primary monitor.
activate "$main"
xdotool key --clearmodifiers ctrl+r
dialog=$(await_other "$generator" "$main") || exit 1
activate "$dialog"
watch_flash 30 >"$work/flash" &
watcher=$!
started+=("$watcher")
xdotool type --delay 12 "$script"
xdotool key Return
frmScript=$(await_titled "$generator" "$script") || exit 1
[[ "$(monitor_of "$frmScript")" == RIGHT ]] ||
    fail "the script dialog opened on the other monitor ($(window_rectangle "$frmScript")), not on the main window's"
wait "$watcher" || true
check_flash "$work/flash" "$left" "from the main window on the other monitor"
activate "$main"
xdotool key --clearmodifiers ctrl+x
await_generator_end || fail "Ctrl+X did not end the generator"

# The larger monitor made primary.
monitors RIGHT
command_line_flash "$right"
echo "PASS"
