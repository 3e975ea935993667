#!/usr/bin/env bash
# The two programs' windows as a desktop sees them, on a private Xvfb: the class each
# window reports (WM_CLASS) is the StartupWMClass of its menu entry, by which a desktop
# ties the window to the entry and its icon, and the window carries an icon of its own
# (_NET_WM_ICON) with the 48 x 48 picture that is installed.
#
# Usage: with-desktop.sh check_windows.sh DESKTOP_SOURCE_DIR ICON_DIR GENERATOR EDITOR
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../harness.sh"
ulimit -c 0
desktop_dir=$1
icon_dir=$2
generator=$3
editor=$4

for tool in xprop xdotool convert; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps --test)"
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/varnel-windows.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null
    done
    rm -rf "$tmp"
}
trap cleanup EXIT

display=${DISPLAY:?run under with-desktop.sh}

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

mkdir -p "$tmp/home" "$tmp/runtime"
chmod 700 "$tmp/runtime"
# program | its menu entry, which also names its installed icon
for entry in "$generator|com.kellwick.VarnelGenerator" "$editor|com.kellwick.VarnelScriptEditor"; do
    IFS='|' read -r program id <<<"$entry"
    name=$(basename "$program")
    expected=$(sed -n 's/^StartupWMClass=//p' "$desktop_dir/$id.desktop")
    env -u WAYLAND_DISPLAY DISPLAY="$display" QT_QPA_PLATFORM=xcb HOME="$tmp/home" \
        XDG_CONFIG_HOME="$tmp/home/.config" XDG_RUNTIME_DIR="$tmp/runtime" \
        "$program" >"$tmp/$name.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    window=$(DISPLAY=$display timeout 30 xdotool search --sync --onlyvisible --pid "$pid" \
        2>/dev/null | head -n1)
    if [[ -z $window ]]; then
        fail "$name showed no window: $(head -c 500 "$tmp/$name.log")"
        continue
    fi
    class=$(DISPLAY=$display xprop -id "$window" WM_CLASS)
    [[ $class == "WM_CLASS(STRING) = \"$name\", \"$expected\"" ]] ||
        fail "$name: $class, the menu entry says StartupWMClass=$expected"

    # The 48 x 48 picture among the window's icons, as RGBA text, against the file.
    DISPLAY=$display xprop -id "$window" -notype 32c _NET_WM_ICON >"$tmp/$name.icon"
    picture=$(tr -d ' ' <"$tmp/$name.icon" | tr ',' '\n' | sed '1s/.*=//' |
        awk 'BEGIN { found = 0 }
             { values[NR] = $1 }
             END { i = 1
                   while (i + 1 <= NR) {
                       w = values[i]; h = values[i + 1]
                       if (w == 48 && h == 48) {
                           for (k = 0; k < w * h; ++k) {
                               v = values[i + 2 + k]
                               printf "%d,%d,%d,%d\n", int(v / 65536) % 256,
                                      int(v / 256) % 256, v % 256, int(v / 16777216) % 256
                           }
                           found = 1; break
                       }
                       i += 2 + w * h
                   }
                   if (!found) exit 1 }')
    if [[ $? -ne 0 || -z $picture ]]; then
        fail "$name: no 48 x 48 icon on the window"
        continue
    fi
    file=$(convert "$icon_dir/48x48/apps/$id.png" -depth 8 txt:- |
        sed -n 's/^[0-9]*,[0-9]*: (\([0-9]*\),\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1,\2,\3,\4/p')
    # A fully transparent pixel carries no colour; every other one must be the same.
    mismatches=$(paste -d' ' <(echo "$picture") <(echo "$file") | awk '
        { split($1, a, ","); split($2, b, ",")
          if (!(a[4] == 0 && b[4] == 0) && $1 != $2) ++n }
        END { print n + 0 }')
    [[ $(wc -l <<<"$file") -eq 2304 && $mismatches -eq 0 ]] ||
        fail "$name: the window's 48 x 48 icon differs from $id.png in $mismatches pixels"
done

if [[ $failures -ne 0 ]]; then
    echo "$failures window checks failed"
    exit 1
fi
echo "both windows report their menu entry's class and the installed icon"
