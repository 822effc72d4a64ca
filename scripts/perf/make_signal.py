#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes an on/off keyed tone as a Hell receiver sees it: 11025 Hz, 16-bit
mono WAV, every Hell pixel lasting half the analysis length of the chosen
speed (2048, 1024 or 512 samples at 3, 6 or 12 characters per minute), with
5 ms raised-cosine edges. The pixel pattern is a fixed pseudo-random one, so
the receiver has as much ink to paint as ordinary text gives it.

usage: make_signal.py SPEED FREQUENCY SECONDS OUT.wav     (SPEED: 3, 6 or 12)
"""
import math
import random
import struct
import sys
import wave

RATE = 11025
PIXEL_SAMPLES = {3: 2048, 6: 1024, 12: 512}
AMPLITUDE = 10000.0
EDGE = int(RATE * 0.005)


def keyed_tone(speed, frequency, seconds):
    pixel = PIXEL_SAMPLES[speed]
    total = int(seconds * RATE)
    rng = random.Random(12)
    step = 2.0 * math.pi * frequency / RATE
    out = bytearray()
    n = 0
    while n < total:
        # One 14-pixel column; about 40 % of the pixels carry the tone.
        for on in [rng.random() < 0.4 for _ in range(14)]:
            for k in range(pixel):
                if not on:
                    v = 0.0
                else:
                    ramp = min(1.0, (k + 1) / EDGE, (pixel - k) / EDGE)
                    shape = 0.5 - 0.5 * math.cos(math.pi * ramp)
                    v = AMPLITUDE * shape * math.sin(step * n)
                out += struct.pack("<h", int(v))
                n += 1
    return bytes(out[: 2 * total])


def main():
    if len(sys.argv) != 5 or int(sys.argv[1]) not in PIXEL_SAMPLES:
        sys.exit(__doc__)
    speed, frequency, seconds, path = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(keyed_tone(speed, frequency, seconds))


if __name__ == "__main__":
    main()
