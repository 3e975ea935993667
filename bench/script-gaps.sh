#!/usr/bin/env bash
# What a script run sounds like through a real sound server: the generator plays SCRIPT
# in command-line mode into the private server, whose monitor is recorded, and each run
# of sound (1 ms windows above 1 % of full scale, pauses under 5 ms bridged) is printed
# with its length and the silence before it: the heard lengths to set beside
# `Varnel_Render --timeline`, and the output's restarts between lines. A held last
# sample counts as sound only where it is not near 0 (end a tone on a peak: 440.25 Hz
# for whole seconds). Run it as
#
#     VARNELSIG=build/bin/Varnelsig tests/audio/with-pulse-server.sh bench/script-gaps.sh SCRIPT
#     VARNELSIG=build/bin/Varnelsig tests/audio/with-pipewire-server.sh A build/pipewire-alsa \
#         bench/script-gaps.sh SCRIPT
set -u
script=$(realpath "${1:?usage: script-gaps.sh SCRIPT.vns}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
parec --device="$VARNEL_PULSE_MONITOR" --format=s16le --rate=44100 --channels=1 \
    --channel-map=front-left --latency-msec=20 >"$work/rec.raw" &
recorder=$!
sleep 0.5
QT_QPA_PLATFORM=offscreen "${VARNELSIG:?set VARNELSIG to the generator}" "$script" </dev/null
echo "generator exit status $?"
sleep 0.5
kill "$recorder"
wait "$recorder" 2>/dev/null
python3 - "$work/rec.raw" <<'PY'
import struct
import sys

data = open(sys.argv[1], "rb").read()
samples = struct.unpack(f"<{len(data) // 2}h", data[: len(data) // 2 * 2])
window = 44  # 1 ms at 44100 samples/s
loud = [max(abs(x) for x in samples[i:i + window]) > 327
        for i in range(0, len(samples) - window, window)]
runs = []
start = None
for i, sounding in enumerate(loud):
    if sounding and start is None:
        start = i
    if not sounding and start is not None:
        runs.append((start, i))
        start = None
merged = []
for run in runs:
    if merged and run[0] - merged[-1][1] < 5:
        merged[-1] = (merged[-1][0], run[1])
    else:
        merged.append(run)
for i, (a, b) in enumerate(merged):
    gap = "" if i == 0 else f", {(a - merged[i - 1][1]) / 1000:.3f} s after the one before"
    print(f"sound for {(b - a) / 1000:.3f} s from {a / 1000:.3f} s{gap}")
PY
