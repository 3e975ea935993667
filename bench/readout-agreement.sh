#!/usr/bin/env bash
# The status readout against the sound it describes: a 10 s logarithmic sweep from 100
# to 10000 Hz at 44100 samples/s played from the main window on a private desktop into
# the private sound server, whose monitor is recorded meanwhile. Run it as
#
#     VARNEL_DISPLAYS="81 82" tests/audio/with-pulse-server.sh tests/desktop/with-desktop.sh \
#         bench/readout-agreement.sh build/bin/Varnelsig [BUFFERS_ITEM BUFFER_SIZE_ITEM]
#
# The buffer items are the indexes of the Buffers and BufferSizeEdit lists (default 2 4:
# 4 buffers of 64536 bytes, a queue of 2.9 s, where a readout of the fill position would
# run 2.9 s ahead). The readout writes its debug lines (QT_LOGGING_RULES), the sweep is
# preset 1 of a tone settings file recalled with Memory 1 and started with F5, and
# bench/readout_agreement.py compares each readout with the recording.
set -uo pipefail
export VARNELSIG=$(realpath "${1:?usage: readout-agreement.sh path/to/Varnelsig [BUFFERS SIZE]}")
buffers=${2:-2}
size=${3:-4}
bench=$(dirname "$(realpath "$0")")
source "$bench/../tests/desktop/desktop.sh"

write_settings Fs=2 Buffers="$buffers" BufferSize="$size"
preset=(Sweep 1000 100 10000 sweep 10 100 0 False True 0 50)
for slot in 1 2 3 4; do
    printf '%s\r\n' "${preset[@]}"
done >"$work/sweep.vnp"

sound_stopped() {
    ! sound_playing
}

export QT_LOGGING_RULES="varnel.readout.debug=true"
start_generator "$work/sweep.vnp"
bar=$(menu_bar_height "$main")
activate "$main"
python3 "$bench/readout_agreement.py" record "$VARNEL_PULSE_MONITOR" 44100 \
    "$work/sweep.raw" "$work/times.txt" &
recorder=$!
started+=("$recorder")
sleep 1
# Memory 1: 90 × 25 at (40, 27) of the client area.
click "$main" 85 $((bar + 39))
xdotool key --clearmodifiers F5
poll 100 sound_playing || fail "the sweep does not play"
poll 400 sound_stopped || fail "the sweep does not end"
sleep 0.5
kill -TERM "$recorder"
wait "$recorder" || true
import -window root "$work/end.png" 2>/dev/null || true
python3 "$bench/readout_agreement.py" analyse 44100 "$work/sweep.raw" "$work/times.txt" \
    "$work/generator.log"
