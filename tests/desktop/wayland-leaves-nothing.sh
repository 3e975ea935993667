#!/usr/bin/env bash
# with-wayland.sh sway|mutter stops everything it started: once it has returned, no
# process that names its private folder (in its command line or its environment: the
# compositor, its session bus) is still running, and under mutter the Xvfb's display is
# free again.
#
# Usage: wayland-leaves-nothing.sh sway|mutter
set -u
source "$(dirname "$0")/../harness.sh"

compositor=${1:?sway or mutter}
log=$(mktemp "${TMPDIR:-/tmp}/varnel-wayland-leaves.XXXXXX") || exit 1
trap 'rm -f "$log"' EXIT

# The command tells where the desktop's folder is (its runtime folder lies in it) and
# which X display mutter's Xvfb has.
# shellcheck disable=SC2016 # expanded inside the desktop
"$(dirname "$0")/with-wayland.sh" "$compositor" \
    sh -c 'echo "$XDG_RUNTIME_DIR ${DISPLAY:-}"' >"$log" 2>&1
status=$?
((status == 77)) && {
    cat "$log"
    exit 77
}
((status == 0)) || {
    echo "FAIL: the desktop did not run the command (status $status): $(tail -n 3 "$log")"
    exit 1
}
read -r runtime display <"$log"
dir=${runtime%/client-run}
[[ "$dir" != "$runtime" && -n "$dir" ]] || {
    echo "FAIL: no runtime folder of the desktop's given: $(cat "$log")"
    exit 1
}

# The processes that name the folder in their command line or their environment (each
# one the desktop starts has its runtime folder there), as "PID COMMAND".
left() {
    local proc
    for proc in /proc/[0-9]*; do
        [[ "${proc#/proc/}" == "$$" || "${proc#/proc/}" == "$BASHPID" ]] && continue
        { tr '\0' '\n' <"$proc/cmdline" && tr '\0' '\n' <"$proc/environ"; } 2>/dev/null |
            grep -qF -- "$dir" || continue
        echo "${proc#/proc/} $(tr '\0' ' ' <"$proc/cmdline" 2>/dev/null)"
    done
}
none_left() {
    [[ -z "$(left)" ]]
}
# Stopped by PID one after another: give the last of them a moment to go.
if ! poll 100 none_left; then
    echo "FAIL: still running after the desktop ended:"
    left | sed 's/^/  /'
    exit 1
fi
if [[ -n "$display" ]]; then
    number=${display#:}
    poll 100 test ! -e "/tmp/.X$number-lock" || {
        echo "FAIL: the Xvfb of display $display still holds its lock"
        exit 1
    }
fi
echo "PASS"
