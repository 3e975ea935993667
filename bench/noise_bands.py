#!/usr/bin/python3
"""The spectra, levels and clipping of the generator's noises, measured on renders.

noise_bands.py VARNEL_RENDER [SECONDS]

Renders each noise with VARNEL_RENDER (60 s by default, 16 bits, level 100, the
default seed) at the sample rates below into a temporary folder and prints, per
noise and rate:

- the slope in dB per octave of a least-squares line through the band levels over
  the band that the noise's promise covers (white 20 Hz to 0.9 x half the sample
  rate, pink 20 Hz to 10 kHz, brown 40 Hz to 10 kHz);
- the largest distance in dB of a band level from the ideal line (0, -3.01 or
  -6.02 dB per octave) placed at the bands' mean: the flatness of the spectrum
  once the ideal slope is taken out;
- the RMS in dB relative to a full-scale sine's RMS, the largest sample and the
  share of samples clipped at full scale.

Spectra: Welch's method, a Hann window over segments of 2^k samples (the power of
two nearest 0.68 s), half overlapping, periodograms averaged; then the power
density averaged over bands a third of an octave wide, their centres evenly spaced
(on a logarithmic scale, no more than a third of an octave apart) from the lowest to
the highest frequency of the promise, both included. The method
depends on nothing of the generator but its output file.
"""

import subprocess
import sys
import tempfile
import wave
from pathlib import Path

import numpy as np

# noise: (--wave, ideal slope in dB per octave, lowest band centre in Hz, highest)
NOISES = {
    "white": (0.0, 20.0, None),
    "pink": (-10 * np.log10(2), 20.0, 10000.0),
    "brown": (-20 * np.log10(2), 40.0, 10000.0),
}
BANDWIDTHS = {"white": ["11025", "22050", "24000", "48000"],
              "pink": ["22050", "24000", "48000"],
              "brown": ["22050", "24000", "48000"]}


def read_wav(path):
    with wave.open(str(path), "rb") as f:
        rate = f.getframerate()
        data = np.frombuffer(f.readframes(f.getnframes()), dtype="<i2")
    return rate, data.astype(np.float64)


def welch(x, rate):
    n = 1 << int(round(np.log2(rate * 0.68)))
    window = np.hanning(n)
    step = n // 2
    count = (len(x) - n) // step + 1
    total = np.zeros(n // 2 + 1)
    for i in range(count):
        segment = x[i * step:i * step + n]
        total += np.abs(np.fft.rfft(segment * window)) ** 2
    psd = total / count / (rate * np.sum(window ** 2))
    return np.fft.rfftfreq(n, 1.0 / rate), psd


def band_levels(freqs, psd, low, high):
    steps = int(np.ceil(3 * np.log2(high / low)))
    centres, levels = [], []
    for k in range(steps + 1):
        centre = low * (high / low) ** (k / steps)
        inside = (freqs >= centre * 2 ** (-1 / 6)) & (freqs < centre * 2 ** (1 / 6))
        if inside.any():
            centres.append(centre)
            levels.append(10 * np.log10(np.mean(psd[inside])))
    return np.array(centres), np.array(levels)


def measure(render, wave_name, bandwidth, seconds, folder):
    path = Path(folder) / f"{wave_name}-{bandwidth}.wav"
    subprocess.run([render, "-o", str(path), "--wave", wave_name, "--bandwidth", bandwidth,
                    "--duration", str(seconds)], check=True)
    rate, x = read_wav(path)
    ideal, low, high = NOISES[wave_name]
    if high is None:
        high = 0.9 * rate / 2
    freqs, psd = welch(x, rate)
    centres, levels = band_levels(freqs, psd, low, high)
    octaves = np.log2(centres)
    slope = np.polyfit(octaves, levels, 1)[0]
    residual = levels - ideal * octaves
    deviation = np.max(np.abs(residual - np.mean(residual)))
    rms_db = 20 * np.log10(np.sqrt(np.mean(x ** 2)) / (32767 / np.sqrt(2)))
    clipped = np.mean(np.abs(x) >= 32767) * 100
    return (rate, slope, ideal, centres[0], centres[-1], deviation, rms_db,
            int(np.max(np.abs(x))), clipped)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    render = sys.argv[1]
    seconds = int(sys.argv[2]) if len(sys.argv) == 3 else 60
    print(f"{'noise':6} {'rate':>6} {'slope dB/oct':>13} {'ideal':>6} {'band Hz':>15} "
          f"{'max dev dB':>10} {'RMS dB':>7} {'peak':>6} {'clipped %':>9}")
    with tempfile.TemporaryDirectory() as folder:
        for wave_name in NOISES:
            for bandwidth in BANDWIDTHS[wave_name]:
                (rate, slope, ideal, low, high, deviation, rms_db, peak,
                 clipped) = measure(render, wave_name, bandwidth, seconds, folder)
                print(f"{wave_name:6} {rate:6d} {slope:13.3f} {ideal:6.2f} "
                      f"{low:7.0f}-{high:<7.0f} {deviation:10.3f} {rms_db:7.2f} {peak:6d} "
                      f"{clipped:9.5f}")


if __name__ == "__main__":
    main()
