#!/usr/bin/env bash
# CPU use of the generator while a script's 10 s tone plays through a real sound server.
# Run it inside the tests' private PulseAudio server:
#
#     tests/audio/with-pulse-server.sh bench/script-tone-cpu.sh build/bin/Varnelsig
#
# The generator plays "tone 1000 10 0 50 100" in command-line mode on the offscreen
# platform. The CPU time of its process (user + system, all threads) is read from
# /proc over 8 s in the middle of the tone, from 1 s after the tone appeared on the
# server; /usr/bin/time gives the whole run, start-up and splash included.
set -euo pipefail
generator=$(realpath "${1:?usage: script-tone-cpu.sh path/to/Varnelsig}")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'tone 1000 10 0 50 100\r\nend\r\n' >"$dir/tone.vns"

cpu_ticks() { awk '{ print $14 + $15 }' "$1"; }

QT_QPA_PLATFORM=offscreen /usr/bin/time -f "whole run: %e s wall, %U s user, %S s system" \
    "$generator" "$dir/tone.vns" </dev/null 2>"$dir/time.txt" &
sleep 0.2
pid=$(pgrep -P $! -x Varnelsig || echo $!)

for _ in $(seq 200); do
    [[ -n $(pactl list short sink-inputs 2>/dev/null) ]] && break
    sleep 0.05
done
[[ -n $(pactl list short sink-inputs 2>/dev/null) ]] || { echo "the tone never started" >&2; exit 1; }
sleep 1
before=$(cpu_ticks "/proc/$pid/stat")
ui_before=$(cpu_ticks "/proc/$pid/task/$pid/stat")
sleep 8
after=$(cpu_ticks "/proc/$pid/stat")
ui_after=$(cpu_ticks "/proc/$pid/task/$pid/stat")
wait
hz=$(getconf CLK_TCK)
report() {
    awk -v t="$2" -v hz="$hz" -v what="$1" \
        'BEGIN { printf "%s: %.2f s CPU in 8 s = %.2f %% of one core\n", what, t / hz, 100 * t / hz / 8 }'
}
report "while the tone plays, whole process" "$((after - before))"
report "of it the UI thread (fills, runner)" "$((ui_after - ui_before))"
cat "$dir/time.txt"
