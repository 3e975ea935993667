#!/usr/bin/env bash
# How soon Off is heard with Soft Start and Stop on: a looped tone played from the main
# window on a private desktop into the private sound server, whose monitor is recorded;
# after two seconds F5 (On/Off) is pressed, and the recording gives the time from the
# key press to silence and the fall's 90 % to 10 % time. Run it as
#
#     VARNEL_DISPLAYS="81 82" tests/audio/with-pulse-server.sh tests/desktop/with-desktop.sh \
#         bench/softstop-latency.sh build/bin/Varnelsig [BUFFERS_ITEM BUFFER_SIZE_ITEM [RAMP_MS]]
#
# The buffer items are the indexes of the Buffers and BufferSizeEdit lists (default 0 0:
# 2 buffers of 4096 bytes; 2 4 is 4 buffers of 64536 bytes); the ramp time is 50 ms
# unless given. The tone is the window's own at 44100 samples/s, 16 bits; SETTINGS adds
# settings of the generator's file, e.g. SETTINGS="Fs=0 SoundQ=0" for 11025 samples/s
# at 8 bits. STOP_KEY="alt+F4" stops by closing the window (openbox's close key)
# instead of F5.
set -uo pipefail
export VARNELSIG=$(realpath "${1:?usage: softstop-latency.sh path/to/Varnelsig [BUFFERS SIZE [RAMP_MS]]}")
buffers=${2:-0}
size=${3:-0}
ramp=${4:-50}
bench=$(dirname "$(realpath "$0")")
source "$bench/../tests/desktop/desktop.sh"

# shellcheck disable=SC2086 # SETTINGS is a list of words
write_settings Fs=2 Buffers="$buffers" BufferSize="$size" RampTime="$ramp" ${SETTINGS:-}

sound_stopped() {
    ! sound_playing
}

start_generator
activate "$main"
python3 "$bench/readout_agreement.py" record "$VARNEL_PULSE_MONITOR" 44100 \
    "$work/tone.raw" "$work/times.txt" &
recorder=$!
started+=("$recorder")
sleep 1
xdotool key --clearmodifiers F5
poll 100 sound_playing || fail "the tone does not play"
sleep 2
python3 "$bench/softstop_latency.py" press "${STOP_KEY:-F5}" "$work/press.txt"
poll 600 sound_stopped || fail "the tone does not stop"
sleep 0.5
kill -TERM "$recorder"
wait "$recorder" || true
echo "queue: buffers item $buffers, buffer size item $size; ramp $ramp ms; stop key ${STOP_KEY:-F5}; ${SETTINGS:-}"
python3 "$bench/softstop_latency.py" analyse 44100 "$work/tone.raw" "$work/times.txt" \
    "$work/press.txt"
