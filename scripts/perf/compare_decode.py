#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times several builds or settings of `quillonvr-tool decode` side by side.

Makes one hour of 12 chars/min Hell at 11025 Hz mono (as
scripts/perf/tool_decode.sh does: `quillonvr-tool encode` of ordinary text,
cut to exactly 3600 s), then decodes it with every variant in turn, round
after round, so that a change in the machine's load falls on all variants
alike. Per run: wall seconds, user and system CPU seconds (from wait4),
peak resident memory, and the load average just before. Prints every run,
then per variant the medians and the median of its per-round ratio to the
first variant, and how many times faster than real time it decodes.

usage: compare_decode.py [--rounds N] [--speed 3|6|12] VARIANT...

A VARIANT is "LABEL=TOOL [DECODE OPTION]...", e.g.
  'before=build-before/src/tool/quillonvr-tool'
  'after-1=build/src/tool/quillonvr-tool --threads 1'
"""
import argparse
import os
import shlex
import statistics
import subprocess
import sys
import tempfile
import time
import wave

HOUR = 3600.0


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


def make_hour(tool, speed, folder):
    # Glyphs are narrower than the nominal 5 s at 12 chars/min on average, so
    # this runs past the hour at every speed; the rest is cut off.
    text = "CQ CQ DE PERF K " * (80 * speed // 12)
    long_path = os.path.join(folder, "long.wav")
    hour_path = os.path.join(folder, "hour.wav")
    subprocess.run([tool, "encode", "--speed", str(speed), "--frequency", "1000", text, "-o", long_path], check=True)
    # Copied in pieces: a child starts with its parent's peak memory as its
    # own, so this script stays small to leave the decoder's peak readable.
    with wave.open(long_path) as r, wave.open(hour_path, "wb") as w:
        w.setparams(r.getparams())
        left = int(HOUR * r.getframerate())
        if r.getnframes() < left:
            sys.exit("the encoded text is shorter than an hour")
        while left > 0:
            piece = min(left, 1 << 16)
            w.writeframes(r.readframes(piece))
            left -= piece
    os.remove(long_path)
    return hour_path


def run(command):
    load = load_average()
    start = time.monotonic()
    process = subprocess.Popen(command)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    if status != 0:
        sys.exit(f"failed ({status}): {shlex.join(command)}")
    return {"wall": wall, "user": usage.ru_utime, "sys": usage.ru_stime, "cpu": usage.ru_utime + usage.ru_stime,
            "rss_mb": usage.ru_maxrss / 1024.0, "load": load}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--speed", type=int, choices=[3, 6, 12], default=12)
    parser.add_argument("variants", nargs="+")
    args = parser.parse_args()

    variants = []
    for v in args.variants:
        label, _, command = v.partition("=")
        words = shlex.split(command)
        if not label or not words:
            parser.error(f"not LABEL=TOOL [OPTION]...: {v!r}")
        variants.append((label, words))

    with tempfile.TemporaryDirectory(prefix="qvr-compare-") as folder:
        hour = make_hour(variants[0][1][0], args.speed, folder)
        results = {label: [] for label, _ in variants}
        print(f"{'round':>5} {'variant':<16} {'wall s':>7} {'user s':>7} {'sys s':>6} {'RSS MB':>7} {'load':>5}")
        for r in range(args.rounds):
            for label, words in variants:
                out = [os.path.join(folder, "w.png"), os.path.join(folder, "p.png")]
                command = [words[0], "decode", "-q", "--speed", str(args.speed), "--tune", "1000", *words[1:], hour,
                           "--waterfall", out[0], "--plot", out[1]]
                m = run(command)
                results[label].append(m)
                print(f"{r + 1:>5} {label:<16} {m['wall']:7.2f} {m['user']:7.2f} {m['sys']:6.2f} {m['rss_mb']:7.1f}"
                      f" {m['load']:5.2f}", flush=True)

    first = variants[0][0]
    print()
    print(f"medians over {args.rounds} rounds ({args.speed} chars/min, one hour of sound)")
    print(f"{'variant':<16} {'wall s':>7} {'CPU s':>7} {'x real time (CPU)':>18} {'x real time (wall)':>19}"
          f" {'CPU vs ' + first:>14} {'wall vs ' + first:>15}")
    for label, _ in variants:
        runs = results[label]
        wall = statistics.median(m["wall"] for m in runs)
        cpu = statistics.median(m["cpu"] for m in runs)
        cpu_ratio = statistics.median(m["cpu"] / b["cpu"] for m, b in zip(runs, results[first]))
        wall_ratio = statistics.median(m["wall"] / b["wall"] for m, b in zip(runs, results[first]))
        print(f"{label:<16} {wall:7.2f} {cpu:7.2f} {HOUR / cpu:18.0f} {HOUR / wall:19.0f} {cpu_ratio:14.3f}"
              f" {wall_ratio:15.3f}")


if __name__ == "__main__":
    main()
