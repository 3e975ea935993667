#!/usr/bin/env python3
"""Compares the generator's status readout with the sound it describes.

record MONITOR RATE RAW TIMES
    Records one channel of MONITOR (16 bits, RATE samples/s) into RAW, and writes to
    TIMES, for every block read, the monotonic time (ns) at which it arrived and the
    number of samples recorded by then. Ends on SIGTERM or SIGINT.

analyse RATE RAW TIMES LOG
    Reads the readout's debug lines ("readout <monotonic ns> <frames heard> <Hz>") from
    LOG and, for each, finds the moment at which the recorded sweep had the frequency
    the readout showed. Prints both times and their difference in ms of the sweep, and
    a summary.

The recording's clock: a block arrives a little after its last sample was captured,
so the earliest arrival relative to its sample count (over the whole recording) marks
the capture times; the error is the monitor's smallest delivery delay, a few ms at a
10 ms source latency. A recording that lost samples on a busy machine shifts its clock
from there on; the sweep then no longer rises throughout, which the summary says. The recorded frequency: upward zero crossings, each placed by
linear interpolation; the frequency of a pair of neighbouring crossings belongs to
their midpoint, and the logarithm of the frequency is smoothed over 9 pairs.
"""
import bisect
import math
import os
import signal
import struct
import subprocess
import sys
import time


def record(monitor, rate, raw_path, times_path):
    parec = subprocess.Popen(
        ["parec", "--device=" + monitor, "--raw", "--format=s16le", "--channels=1",
         "--rate=" + str(rate), "--latency-msec=10"],
        stdout=subprocess.PIPE)
    running = True

    def stop(*_):
        nonlocal running
        running = False

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    total = 0
    with open(raw_path, "wb") as raw, open(times_path, "w") as times:
        fd = parec.stdout.fileno()
        while running:
            try:
                block = os.read(fd, 4096)
            except InterruptedError:
                continue
            now = time.monotonic_ns()
            if not block:
                break
            raw.write(block)
            total += len(block)
            times.write(f"{now} {total // 2}\n")
    parec.terminate()
    parec.wait()


def analyse(rate, raw_path, times_path, log_path):
    with open(raw_path, "rb") as raw:
        data = raw.read()
    samples = struct.unpack(f"<{len(data) // 2}h", data[: len(data) // 2 * 2])
    offset = min(int(ns) - int(count) * 1e9 / rate
                 for ns, count in (line.split() for line in open(times_path)))

    def capture_ns(position):
        return offset + position * 1e9 / rate

    threshold = 1000
    crossings = []
    for i in range(1, len(samples)):
        a, b = samples[i - 1], samples[i]
        if a < 0 <= b and max(abs(a), abs(b)) < 32768 and (b - a) > 0:
            crossings.append(i - 1 + (-a) / (b - a))
    # Only where the tone sounds: a crossing pair whose span holds a loud sample.
    points = []
    for z0, z1 in zip(crossings, crossings[1:]):
        span = samples[int(z0): int(z1) + 1]
        if span and max(abs(s) for s in span) > threshold:
            points.append(((z0 + z1) / 2, math.log(rate / (z1 - z0))))
    smoothed = []
    half = 4
    for k in range(half, len(points) - half):
        window = points[k - half: k + half + 1]
        smoothed.append((points[k][0], sum(p[1] for p in window) / len(window)))
    if not smoothed:
        sys.exit("no tone in the recording")
    # The sweep rises: the first position at which the smoothed frequency reaches f.
    logs = [p[1] for p in smoothed]
    rising = all(b >= a - 0.02 for a, b in zip(logs, logs[1:]))

    def position_of(frequency):
        target = math.log(frequency)
        for k in range(1, len(smoothed)):
            (p0, l0), (p1, l1) = smoothed[k - 1], smoothed[k]
            if l0 <= target <= l1 and l1 > l0:
                return p0 + (target - l0) / (l1 - l0) * (p1 - p0)
        return None

    low, high = math.exp(min(logs)), math.exp(max(logs))
    differences = []
    print("readout_ms_since_first  frequency_Hz  heard_at_ms  difference_ms")
    first = None
    for line in open(log_path):
        parts = line.split()
        if "readout" not in parts or len(parts) < parts.index("readout") + 4:
            continue
        k = parts.index("readout")
        ns, frequency = int(parts[k + 1]), float(parts[k + 3])
        # Leave out the ends, where the smoothing window runs out of sweep.
        if not (low * 1.02 < frequency < high / 1.02):
            continue
        position = position_of(frequency)
        if position is None:
            continue
        heard_ns = capture_ns(position)
        first = first if first is not None else ns
        difference = (ns - heard_ns) / 1e6
        differences.append(difference)
        print(f"{(ns - first) / 1e6:22.1f}  {frequency:12.2f}  {(heard_ns - first) / 1e6:11.1f}"
              f"  {difference:13.1f}")
    if not differences:
        sys.exit("no readout line within the recorded sweep")
    ordered = sorted(abs(d) for d in differences)
    print(f"|difference| median {ordered[len(ordered) // 2]:.1f} ms, "
          f"95th percentile {ordered[int(0.95 * (len(ordered) - 1))]:.1f} ms")
    mean = sum(differences) / len(differences)
    spread = math.sqrt(sum((d - mean) ** 2 for d in differences) / len(differences))
    print(f"readouts compared: {len(differences)}; sweep rising throughout: {rising}")
    print(f"readout minus sound, ms: mean {mean:.1f}, sd {spread:.1f}, "
          f"min {min(differences):.1f}, max {max(differences):.1f}, "
          f"largest |difference| {max(abs(d) for d in differences):.1f}")


if __name__ == "__main__":
    if len(sys.argv) == 6 and sys.argv[1] == "record":
        record(sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5])
    elif len(sys.argv) == 6 and sys.argv[1] == "analyse":
        analyse(int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5])
    else:
        sys.exit(__doc__)
