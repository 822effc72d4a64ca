#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Turns the JSON of `measure.py --json` into Markdown tables for
docs/performance.md: every figure's median per build and the ratio of each
build to the first, then per phase the per-thread CPU and context switches.

usage: measure_table.py OUT.json
"""
import json
import statistics
import sys

PHASES = {"rx3": "receiving, 3 chars/min", "rx6": "receiving, 6 chars/min", "rx12": "receiving, 12 chars/min",
          "tx12": "transmitting the beacon, 12 chars/min"}
FIGURES = [("cpu_percent", "program CPU, % of one core", "{:.2f}"),
           ("xserver_cpu_percent", "X server CPU, %", "{:.2f}"),
           ("pulse_cpu_percent", "sound server CPU, %", "{:.2f}"),
           ("pulse_net_cpu_percent", "sound server CPU net of idle, %", "{:.2f}"),
           ("ctxsw_per_s", "context switches/s", "{:.0f}"),
           ("threads", "threads", "{:.0f}")]


def ratio(value, first):
    return f"{value / first:.2f}" if first else "–"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1]) as f:
        data = json.load(f)
    medians = data["medians"]
    labels = list(medians)
    first = labels[0]
    print("| Figure | " + " | ".join(labels) + " | " + " | ".join(f"{x} / {first}" for x in labels[1:]) + " |")
    print("|---" * (1 + 2 * len(labels) - 1) + "|")

    def row(name, values, fmt):
        print(f"| {name} | " + " | ".join(fmt.format(v) for v in values) + " | " +
              " | ".join(ratio(v, values[0]) for v in values[1:]) + " |")

    for phase, title in PHASES.items():
        if phase not in medians[first]["phases"]:
            continue
        for key, name, fmt in FIGURES:
            row(f"{title}: {name}", [medians[x]["phases"][phase][key] for x in labels], fmt)
    row("first paint, s", [medians[x]["start_first_paint_s"] for x in labels], "{:.3f}")
    row("peak RSS (VmHWM), MB", [medians[x]["vmhwm_mb"] for x in labels], "{:.1f}")
    idle = data["idle"]
    print()
    print(f"Idle baseline (signal playing, no program), median of {len(idle)}: sound server "
          f"{statistics.median(i['pulse_cpu_percent'] for i in idle):.2f} %, X server "
          f"{statistics.median(i['xserver_cpu_percent'] for i in idle):.2f} %")
    loads = [v for label in labels for r in data["runs"][label] for v in (r["load_start"][0], r["load_end"][0])]
    print(f"Load average (1 min) at the starts and ends of the runs: {min(loads):.2f} to {max(loads):.2f}")
    for phase, title in PHASES.items():
        if phase not in medians[first]["phases"]:
            continue
        print()
        print(f"Per thread, {title} (CPU %, context switches/s):")
        print()
        print("| Thread | " + " | ".join(labels) + " |")
        print("|---" * (1 + len(labels)) + "|")
        names = sorted({n for x in labels for n in medians[x]["phases"][phase]["per_thread"]})
        for n in names:
            cells = []
            for x in labels:
                t = medians[x]["phases"][phase]["per_thread"].get(n)
                cells.append("–" if t is None else f"{t['cpu_percent']:.2f} %, {t['ctxsw_per_s']:.0f}/s"
                             + (f" ({t['count']:g} threads)" if t["count"] > 1 else ""))
            print(f"| `{n}` | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
