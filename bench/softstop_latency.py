#!/usr/bin/env python3
"""How soon a soft stop is silent, from a recording of the sound server's monitor.

press KEY OUT
    Presses KEY with xdotool and writes to OUT the monotonic times (ns) just before and
    just after xdotool ran; the key's moment is taken as their midpoint.

analyse RATE RAW TIMES PRESS
    RAW and TIMES come from readout_agreement.py record (one channel of 16 bits at RATE
    samples/s, and the arrival time of each block). Prints the time from the key press
    to the last sample above 1 % of the tone's steady peak (the sound gone), and the
    time the fall took from 90 % to 10 % of that peak.

The recording's clock is the one readout_agreement.py documents: the earliest arrival
of a block relative to its sample count marks the capture times, a few ms late at
most, so the key-to-silence figure is an upper bound by that much. The envelope is the
peak over one period of the tone, centred on each sample.
"""
import struct
import subprocess
import sys
import time


def press(key, out_path):
    before = time.monotonic_ns()
    subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True)
    after = time.monotonic_ns()
    with open(out_path, "w") as out:
        out.write(f"{before} {after}\n")


def analyse(rate, raw_path, times_path, press_path):
    with open(raw_path, "rb") as raw:
        data = raw.read()
    samples = struct.unpack(f"<{len(data) // 2}h", data[: len(data) // 2 * 2])
    offset = min(int(ns) - int(count) * 1e9 / rate
                 for ns, count in (line.split() for line in open(times_path)))
    before, after = (int(v) for v in open(press_path).read().split())
    key_ns = (before + after) / 2
    key_at = int((key_ns - offset) * rate / 1e9)
    if not 0 < key_at < len(samples):
        sys.exit("the key press lies outside the recording")

    # The tone's period from its upward zero crossings in the half second before the key.
    start = max(0, key_at - rate // 2)
    ups = [i for i in range(start + 1, key_at) if samples[i - 1] < 0 <= samples[i]]
    if len(ups) < 3:
        sys.exit("no tone before the key press")
    period = max(2, round((ups[-1] - ups[0]) / (len(ups) - 1)))
    peak = sorted(abs(s) for s in samples[start:key_at])[int(0.999 * (key_at - start))]

    loud = [i for i in range(key_at, len(samples)) if abs(samples[i]) > 0.01 * peak]
    if not loud:
        gone = key_at
    else:
        gone = loud[-1] + 1
    if gone >= len(samples) - rate // 10:
        sys.exit("the sound did not end within the recording")

    def envelope(i):
        half = period // 2 + 1
        window = samples[max(0, i - half): i + half + 1]
        return max(abs(s) for s in window)

    # Scan back from the silence: the last point at 10 % and at 90 % of the peak.
    at10 = at90 = None
    for i in range(gone, key_at, -1):
        e = envelope(i)
        if at10 is None and e >= 0.1 * peak:
            at10 = i
        if e >= 0.9 * peak:
            at90 = i
            break
    print(f"tone: {rate / period:.0f} Hz, steady peak {peak}")
    print(f"key to silence (below 1 % of the peak): {(gone - key_at) * 1000 / rate:.1f} ms")
    if at10 is not None and at90 is not None:
        print(f"fall from 90 % to 10 %: {(at10 - at90) * 1000 / rate:.1f} ms")
        print(f"key to the fall's 90 % point: {(at90 - key_at) * 1000 / rate:.1f} ms")


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "press":
        press(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 6 and sys.argv[1] == "analyse":
        analyse(int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5])
    else:
        sys.exit(__doc__)
