#!/usr/bin/env bash
# CPU use of the generator while its main window plays a looped 10 s logarithmic sweep
# (100 to 10000 Hz, 44100 samples/s, 4 buffers of 16384 bytes) for 20 s, with the
# status bar and its readout shown or hidden. Run it as
#
#     VARNEL_DISPLAYS="81 82" tests/audio/with-pulse-server.sh tests/desktop/with-desktop.sh \
#         bench/readout-cpu.sh build/bin/Varnelsig [ROUNDS]
#
# Each round plays once with the status bar shown and once hidden (StatusBar=1 or 0 in
# the stored settings) and prints the process's CPU time (user + system, all threads,
# from /proc) over the 20 s from the start of the sound.
set -uo pipefail
export VARNELSIG=$(realpath "${1:?usage: readout-cpu.sh path/to/Varnelsig [ROUNDS]}")
rounds=${2:-3}
bench=$(dirname "$(realpath "$0")")
source "$bench/../tests/desktop/desktop.sh"

preset=(Sweep 1000 100 10000 sweep 10 100 0 True True 0 50)
for slot in 1 2 3 4; do
    printf '%s\r\n' "${preset[@]}"
done >"$work/sweep.vnp"
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

play_once() {
    write_settings Fs=2 Buffers=2 BufferSize=2 StatusBar="$1"
    start_generator "$work/sweep.vnp"
    local bar before after
    bar=$(menu_bar_height "$main")
    activate "$main"
    # Memory 1: 90 × 25 at (40, 27) of the client area.
    click "$main" 85 $((bar + 39))
    xdotool key --clearmodifiers F5
    poll 100 sound_playing || fail "the sweep does not play"
    before=$(cpu_ticks "$generator")
    sleep 20
    after=$(cpu_ticks "$generator")
    xdotool key --clearmodifiers F5
    close_request "$main"
    await_generator_end || fail "the generator did not end"
    awk -v t="$((after - before))" -v hz="$hz" -v shown="$1" \
        'BEGIN { printf "status bar %s: %.2f s CPU in 20 s = %.2f %% of one core\n",
                 shown ? "shown " : "hidden", t / hz, 100 * t / hz / 20 }'
}

for _ in $(seq "$rounds"); do
    play_once 1
    play_once 0
done
