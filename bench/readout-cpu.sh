#!/usr/bin/env bash
# CPU use of the generator while its main window plays a looped 10 s logarithmic sweep
# (100 to 10000 Hz, 44100 samples/s, 4 buffers of 16384 bytes) for 20 s, with the
# status bar and its readout shown or hidden. Run it as
#
#     VARNEL_DISPLAYS="81 82" tests/audio/with-pulse-server.sh tests/desktop/with-desktop.sh \
#         bench/readout-cpu.sh build/bin/Varnelsig [ROUNDS]
#
# Each round plays once with the status bar shown and once hidden (StatusBar=1 or 0 in
# the stored settings) and prints the CPU time over the 20 s from the start of the
# sound, of the whole process and of its UI thread, where the readout runs (the
# scheduler's run time per thread, /proc/PID/task/TID/schedstat, in nanoseconds). At
# the end: the mean and the spread over the rounds, and the difference of the means.
set -uo pipefail
export VARNELSIG=$(realpath "${1:?usage: readout-cpu.sh path/to/Varnelsig [ROUNDS]}")
rounds=${2:-3}
bench=$(dirname "$(realpath "$0")")
source "$bench/../tests/desktop/desktop.sh"

preset=(Sweep 1000 100 10000 sweep 10 100 0 True True 0 50)
for slot in 1 2 3 4; do
    printf '%s\r\n' "${preset[@]}"
done >"$work/sweep.vnp"
# Run time in ns: of the UI thread (the process's first), and of all its threads.
ui_ns() { cut -d ' ' -f 1 "/proc/$1/task/$1/schedstat"; }
process_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { print sum }'; }
results=()

play_once() {
    write_settings Fs=2 Buffers=2 BufferSize=2 StatusBar="$1"
    start_generator "$work/sweep.vnp"
    local bar ui_before process_before ui_after process_after
    bar=$(menu_bar_height "$main")
    activate "$main"
    # Memory 1: 90 × 25 at (40, 27) of the client area.
    click "$main" 85 $((bar + 39))
    xdotool key --clearmodifiers F5
    poll 100 sound_playing || fail "the sweep does not play"
    ui_before=$(ui_ns "$generator")
    process_before=$(process_ns "$generator")
    sleep 20
    ui_after=$(ui_ns "$generator")
    process_after=$(process_ns "$generator")
    xdotool key --clearmodifiers F5
    close_request "$main"
    await_generator_end || fail "the generator did not end"
    # Percent of one core over the 20 s.
    local process ui
    process=$(awk -v ns="$((process_after - process_before))" 'BEGIN { printf "%.3f", ns / 2e8 }')
    ui=$(awk -v ns="$((ui_after - ui_before))" 'BEGIN { printf "%.3f", ns / 2e8 }')
    results+=("$1 $process $ui")
    printf 'status bar %s: process %s %%, UI thread %s %% of one core\n' \
        "$( (($1)) && echo "shown " || echo hidden)" "$process" "$ui"
}

for _ in $(seq "$rounds"); do
    play_once 1
    play_once 0
done

printf '%s\n' "${results[@]}" | awk '
    { n[$1]++; p[$1] += $2; pp[$1] += $2 * $2; u[$1] += $3; uu[$1] += $3 * $3 }
    function sd(sum, squares, count) { return count > 1 ? sqrt((squares - sum * sum / count) / (count - 1)) : 0 }
    END {
        for (shown = 1; shown >= 0; shown--)
            printf("%s, %d rounds: process %.2f %% (sd %.2f), UI thread %.2f %% (sd %.2f)\n",
                   shown ? "shown " : "hidden", n[shown], p[shown] / n[shown], sd(p[shown], pp[shown], n[shown]),
                   u[shown] / n[shown], sd(u[shown], uu[shown], n[shown]))
        printf("shown - hidden: process %+.2f points, UI thread %+.2f points of one core\n",
               p[1] / n[1] - p[0] / n[0], u[1] / n[1] - u[0] / n[0])
    }'
