#!/usr/bin/env bash
# Noise selected in the window and heard through the private sound server: the
# recording of the server's monitor has the noise's slope. Pink comes from the
# remembered settings; brown from a tone settings file named on the command line,
# recalled with the Memory 1 button.
source "$(dirname "$0")/desktop.sh"

python=/usr/bin/python3
"$python" -c 'import numpy' 2>/dev/null || skip "python3-numpy is not installed (scripts/install-deps --test)"

# The slope in dB per octave of the recording RAW (mono 16-bit at 44100 samples/s)
# between LOW and HIGH Hz, and the largest distance in dB of a third-octave band from
# the line of the IDEAL slope; fails when the recording holds less than 2 s of sound.
slope_of() {
    "$python" - "$@" <<'PY'
import sys
import numpy as np
raw, low, high, ideal = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
x = np.fromfile(raw, dtype="<i2").astype(float)
loud = np.flatnonzero(np.abs(x) > 64)
if len(loud) == 0:
    sys.exit("the recording is silent")
# Leave out the first and the last quarter second: the start and the stop.
x = x[loud[0] + 11025:loud[-1] - 11025]
if len(x) < 2 * 44100:
    sys.exit(f"only {len(x) / 44100:.2f} s of sound recorded")
n = 8192
window = np.hanning(n)
segments = [x[i:i + n] * window for i in range(0, len(x) - n, n // 2)]
power = np.mean([np.abs(np.fft.rfft(s)) ** 2 for s in segments], axis=0)
freqs = np.fft.rfftfreq(n, 1 / 44100)
steps = int(np.ceil(3 * np.log2(high / low)))
centres = low * (high / low) ** (np.arange(steps + 1) / steps)
levels = np.array([10 * np.log10(np.mean(power[(freqs >= c * 2 ** (-1 / 6)) &
                                                (freqs < c * 2 ** (1 / 6))]))
                   for c in centres])
octaves = np.log2(centres)
slope = np.polyfit(octaves, levels, 1)[0]
residual = levels - ideal * octaves
print(f"{slope:.3f} {np.max(np.abs(residual - residual.mean())):.3f}")
PY
}

# record_play RAW: records the monitor while F5 starts the window's signal and, 5 s
# later, stops it.
record_play() {
    parec --device="$VARNEL_PULSE_MONITOR" --raw --format=s16le --rate=44100 --channels=1 \
        >"$1" 2>"$work/parec.log" &
    local recorder=$!
    started+=("$recorder")
    sleep 0.3
    activate "$main"
    xdotool key --clearmodifiers F5
    poll $patience sound_playing || fail "the noise did not start"
    sleep 5
    xdotool key --clearmodifiers F5
    poll $patience sound_stopped || fail "the noise did not stop"
    sleep 0.3
    stop "$recorder"
}

sound_stopped() {
    ! sound_playing
}

# check_slope NAME RAW LOW HIGH IDEAL: the recording's slope is IDEAL within 0.3 dB per
# octave, and no band lies more than 1.5 dB from its line. The bands scatter by a few
# tenths of a dB in a few seconds of a noise (more the narrower they are, so the lowest
# is at 200 Hz); a white noise (0 dB per octave) or the other noise misses by far.
check_slope() {
    local measured slope deviation
    measured=$(slope_of "$2" "$3" "$4" "$5") || fail "$1: $measured"
    read -r slope deviation <<<"$measured"
    echo "$1: slope $slope dB per octave, largest deviation $deviation dB"
    "$python" -c "import sys; sys.exit(not (abs($slope - ($5)) < 0.3 and $deviation < 1.5))" ||
        fail "$1 recorded with a slope of $slope dB per octave (deviation $deviation dB), not $5"
}

# Pink noise, remembered from the last run, at 44100 samples/s (bandwidth 22050).
write_settings Fs=2 WaveForm=4
start_generator
record_play "$work/pink.raw"
check_slope "pink noise" "$work/pink.raw" 200 10000 -3.0103

# A tone settings file whose first preset is brown noise, recalled with its button
# while the window has sine selected.
close_request "$main"
await_generator_end || fail "the generator did not close"
write_settings Fs=2 WaveForm=0
{
    for slot in 1 2 3 4; do
        wave=0
        ((slot == 1)) && wave=5
        printf '%s\r\n' "Brown $slot" 1000 100 10000 constant 3 100 "$wave" True True 0 50
    done
} >"$work/brown.vnp"
start_generator "$work/brown.vnp"
bar=$(menu_bar_height "$main")
activate "$main"
# Mem1: 90 × 25 at (24, 19) of the Presets group, which lies at (16, 8).
click "$main" 85 $((bar + 39))
record_play "$work/brown.raw"
check_slope "brown noise" "$work/brown.raw" 200 10000 -6.0206
echo "PASS"
