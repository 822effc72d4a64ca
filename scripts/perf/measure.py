#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whole-program resource figures for QuillonVR, for one build or several
side by side.

Starts Xvfb (no window manager) and a private PulseAudio server
(tests/harness/pulse_harness.sh) once, then runs each build in turn, round
after round (before, after, before, after, ...), so that a change in the
machine's load falls on all builds alike. Each run starts the program in a
fresh temporary working directory that holds a KORVTONE.INI
("PERF NONE NONE") and with XDG_CONFIG_HOME pointing at a fresh empty folder
(no stored choice such as the tracking receiver or archiving carries over;
--setting stores chosen ones there first), and:

  * times the start: until the screen first shows anything but the black
    root where the window lies (the first paint);
  * receives a played, keyed 1000 Hz Hell signal at 3, 6 and 12 characters
    per minute (speed chosen by clicking the "Speed" radio buttons with
    xdotool), each for INTERVAL seconds after SETTLE seconds;
  * transmits a beacon text at 12 characters per minute (text typed into the
    beacon box, "Beacon ON" and "Tx ON" clicked) for INTERVAL seconds after
    SETTLE seconds.

Per phase it reports: the program's CPU (utime+stime of all threads from
/proc/PID/stat) per second of wall time, the X server's CPU and the sound
server daemon's CPU over the same interval, context switches per second
(voluntary + nonvoluntary, over /proc/PID/task/*/status) in total and per
thread name (/proc/PID/task/TID/comm, with each thread's CPU), and the load
average at the start and end. The sound server's figure is also given net of
an idle baseline: at the start of every round, with the same signal playing
into the sink but no program running, the daemon's (and the X server's) CPU
is measured for INTERVAL seconds. Per run: first paint and the peak resident
memory (VmHWM). Medians over the runs per build are printed, with the ratio of
every build to the first, and written as JSON.

usage: measure.py [--build [LABEL=]DIR]... [--runs N] [--settle S]
                  [--interval S] [--quick] [--json FILE]
                  [--setting GROUP/KEY=VALUE]...
"""
import argparse
import json
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TITLE = "QuillonVR for Aircraft Scatter by KORVA V1.2"
CLIENT_HEIGHT = 545  # the client area below the menu bar
CLK_TCK = os.sysconf("SC_CLK_TCK")
SPEEDS = [(0, 3), (1, 6), (2, 12)]  # (radio item, characters per minute)


def log(*args):
    print(*args, file=sys.stderr, flush=True)


# ---------------------------------------------------------------- /proc

def cpu_seconds(pid, task=None):
    path = f"/proc/{pid}/task/{task}/stat" if task else f"/proc/{pid}/stat"
    with open(path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15; fields[0] here is field 3.
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def status_value(path, key):
    with open(path) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def load_average():
    with open("/proc/loadavg") as f:
        return [float(v) for v in f.read().split()[:3]]


def tasks(pid):
    """Per thread: (name, CPU seconds, context switches), by thread id."""
    out = {}
    for task in os.listdir(f"/proc/{pid}/task"):
        base = f"/proc/{pid}/task/{task}"
        try:
            with open(base + "/comm") as f:
                name = f.read().strip()
            switches = (status_value(base + "/status", "voluntary_ctxt_switches") +
                        status_value(base + "/status", "nonvoluntary_ctxt_switches"))
            out[task] = (name, cpu_seconds(pid, task), switches)
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that just ended
    return out


def per_thread(t0, t1, wall):
    """CPU % and context switches/s per thread name over an interval; threads
    of one name are summed (a thread started during the interval counts from
    zero, one that ended is lost)."""
    names = {}
    for task, (name, cpu, switches) in t1.items():
        _, cpu0, switches0 = t0.get(task, (name, 0.0, 0))
        entry = names.setdefault(name, {"count": 0, "cpu_percent": 0.0, "ctxsw_per_s": 0.0})
        entry["count"] += 1
        entry["cpu_percent"] += 100.0 * (cpu - cpu0) / wall
        entry["ctxsw_per_s"] += (switches - switches0) / wall
    return names


def measure_interval(pid, xpid, pulse_pid, seconds, idle):
    """The program's figures over `seconds`; `idle` holds the sound server's
    CPU % without the program, subtracted for its net figure."""
    load0 = load_average()
    t0 = time.monotonic()
    c0, x0, p0, k0 = cpu_seconds(pid), cpu_seconds(xpid), cpu_seconds(pulse_pid), tasks(pid)
    time.sleep(seconds)
    t1 = time.monotonic()
    c1, x1, p1, k1 = cpu_seconds(pid), cpu_seconds(xpid), cpu_seconds(pulse_pid), tasks(pid)
    wall = t1 - t0
    threads = per_thread(k0, k1, wall)
    pulse = 100.0 * (p1 - p0) / wall
    return {
        "cpu_percent": 100.0 * (c1 - c0) / wall,
        "xserver_cpu_percent": 100.0 * (x1 - x0) / wall,
        "pulse_cpu_percent": pulse,
        "pulse_net_cpu_percent": pulse - idle["pulse_cpu_percent"],
        "ctxsw_per_s": sum(t["ctxsw_per_s"] for t in threads.values()),
        "vmhwm_mb": status_value(f"/proc/{pid}/status", "VmHWM") / 1024.0,
        "threads": len(k1),
        "per_thread": threads,
        "load_start": load0,
        "load_end": load_average(),
    }


def measure_idle(xpid, pulse_pid, seconds):
    """The sound server's and the X server's CPU with no program running."""
    load0 = load_average()
    t0 = time.monotonic()
    x0, p0 = cpu_seconds(xpid), cpu_seconds(pulse_pid)
    time.sleep(seconds)
    wall = time.monotonic() - t0
    return {"pulse_cpu_percent": 100.0 * (cpu_seconds(pulse_pid) - p0) / wall,
            "xserver_cpu_percent": 100.0 * (cpu_seconds(xpid) - x0) / wall,
            "load_start": load0, "load_end": load_average()}


# ---------------------------------------------------------------- X

class Display:
    def __init__(self, env):
        self.env = env

    def run(self, *args):
        return subprocess.run(list(args), env=self.env, check=True, capture_output=True, text=True).stdout

    def screenshot(self):
        """The root window as (width, height, pixel(x, y) -> (r, g, b)), from xwd."""
        data = subprocess.run(["xwd", "-root", "-silent"], env=self.env, check=True, capture_output=True).stdout
        h = struct.unpack(">25I", data[:100])
        header_size, width, height = h[0], h[4], h[5]
        byte_order, bpp, bytes_per_line = h[7], h[11], h[12]
        masks = h[14:17]
        ncolors = h[19]
        pixels = data[header_size + 12 * ncolors:]
        step = bpp // 8
        endian = "little" if byte_order == 0 else "big"

        def pixel(x, y):
            off = y * bytes_per_line + x * step
            v = int.from_bytes(pixels[off:off + step], endian)
            out = []
            for m in masks:
                shift = (m & -m).bit_length() - 1
                out.append((v & m) >> shift)
            return tuple(out)

        return pixels, pixel

    def click(self, x, y):
        self.run("xdotool", "mousemove", str(x), str(y), "click", "1")
        time.sleep(0.3)


class RootPixels:
    """Reads a strip of the root window straight from the X server through
    libX11, cheaply enough to poll every few milliseconds without slowing the
    program's start (an xwd grab of the whole screen takes tens of ms)."""

    def __init__(self, display_name):
        import ctypes
        import ctypes.util
        self.ct = ctypes
        x = ctypes.CDLL(ctypes.util.find_library("X11"))
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XGetImage.restype = ctypes.c_void_p
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x = x
        self.dpy = x.XOpenDisplay(display_name.encode())
        if not self.dpy:
            raise RuntimeError("cannot open the X display")
        self.root = x.XDefaultRootWindow(self.dpy)

    def any_lit(self, left, top, width, height):
        ct = self.ct
        ZPIXMAP, ALL_PLANES = 2, 0xFFFFFFFF
        image = self.x.XGetImage(self.dpy, self.root, left, top, width, height, ALL_PLANES, ZPIXMAP)
        if not image:
            return False
        # struct XImage: int width, height, xoffset, format; char *data; ...;
        # int bytes_per_line at 44; funcs at 88: create_image, destroy_image.
        data = ct.c_void_p.from_address(image + 16).value
        bytes_per_line = ct.c_int.from_address(image + 44).value
        raw = ct.string_at(data, bytes_per_line * height)
        destroy = ct.CFUNCTYPE(ct.c_int, ct.c_void_p)(ct.c_void_p.from_address(image + 96).value)
        destroy(image)
        return raw.count(0) != len(raw)


def wait_first_paint(pixels, proc, started, timeout=20.0):
    """Seconds from the program's start until the screen first shows anything
    but the black root where the window lies (Xvfb runs with -br and no
    window manager draws frames, so the first lit pixel is the program's own
    first paint). Polls every 5 ms a horizontal strip across the window."""
    deadline = started + timeout
    while time.monotonic() < deadline and proc.poll() is None:
        now = time.monotonic()
        if pixels.any_lit(119, 110 + 200, 792, 1):
            return now - started
        time.sleep(0.005)
    return None


def client_origin(display):
    wid = display.run("xdotool", "search", "--onlyvisible", "--name", TITLE).split()[0]
    geo = {}
    for line in display.run("xdotool", "getwindowgeometry", "--shell", wid).split():
        k, v = line.split("=")
        geo[k] = int(v)
    # No window manager: the window has no frame. The client area of fixed
    # height lies below the menu bar and, in newer builds, above a status
    # bar, so the window's height alone does not place it. The menu bar ends
    # in a one-pixel line of its own shade: found at the right end of the bar
    # (past the menu titles), the client area starts on the next row.
    _, pixel = display.screenshot()
    x, top, room = geo["X"] + geo["WIDTH"] - 8, geo["Y"], geo["HEIGHT"] - CLIENT_HEIGHT
    bar = pixel(x, top)
    for y in range(top + 1, top + room):
        if pixel(x, y) != bar:
            return wid, geo["X"], y + 1
    raise RuntimeError(f"no menu bar line found in the window's top {room} rows")


# ---------------------------------------------------------------- signal

def make_signals(build, workdir, seconds):
    tool = os.path.join(build, "src", "tool", "quillonvr-tool")
    files = {}
    for _, cpm in SPEEDS:
        path = os.path.join(workdir, f"hell{cpm}.wav")
        if os.access(tool, os.X_OK):
            # Enough characters for `seconds` (a character lasts 60 / cpm s
            # nominally; narrow glyphs are shorter, hence the margin); the
            # player loops the file anyway.
            words = "CQ CQ DE PERF PERF "
            text = words * (1 + int(seconds * cpm / 60 * 1.5) // len(words))
            subprocess.run([tool, "encode", "--speed", str(cpm), "--frequency", "1000", text, "-o", path],
                           check=True)
        else:
            subprocess.run([sys.executable, os.path.join(REPO, "scripts", "perf", "make_signal.py"), str(cpm),
                            "1000", str(seconds), path], check=True)
        files[cpm] = path
    return files, os.access(tool, os.X_OK)


class Player:
    """Plays one file into the harness sink in a loop."""

    def __init__(self, env):
        self.env = env
        self.proc = None

    def play(self, path):
        self.stop()
        self.proc = subprocess.Popen(["sh", "-c", 'while :; do paplay "$0" || exit 1; done', path], env=self.env,
                                     start_new_session=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        if self.proc and self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            self.proc.wait()
        self.proc = None


# ---------------------------------------------------------------- one run

def write_settings(folder, settings):
    # The program's own settings file (QSettings' INI form), e.g.
    # "receiver/tracking=true" for a run with the tracking receiver.
    groups = {}
    for item in settings:
        key, value = item.split("=", 1)
        group, name = key.split("/", 1) if "/" in key else ("General", key)
        groups.setdefault(group, []).append((name, value))
    os.makedirs(folder)
    with open(os.path.join(folder, "QuillonVR.conf"), "w") as f:
        for group, pairs in groups.items():
            f.write(f"[{group}]\n")
            for name, value in pairs:
                f.write(f"{name}={value}\n")
            f.write("\n")


def one_run(args, build, display, pixels, xpid, pulse_pid, idle, env, signals, label):
    work = tempfile.mkdtemp(prefix="qvr-perf-run.")
    with open(os.path.join(work, "KORVTONE.INI"), "w") as f:
        f.write("PERF NONE NONE\n")
    config = os.path.join(work, "config")
    os.mkdir(config)
    if args.setting:
        write_settings(os.path.join(config, "QuillonVR"), args.setting)
    env = dict(env, XDG_CONFIG_HOME=config)
    program = os.path.join(build, "src", "app", "quillonvr")
    player = Player(env)
    player.play(signals[3])
    result = {"load_start": load_average()}
    started = time.monotonic()
    proc = subprocess.Popen([program], cwd=work, env=env, stdout=subprocess.DEVNULL,
                            stderr=open(os.path.join(work, "stderr.log"), "w"))
    try:
        painted = wait_first_paint(pixels, proc, started)
        result["start_first_paint_s"] = painted
        if painted is None:
            raise RuntimeError("the window never appeared")
        time.sleep(1.0)
        wid, cx, cy = client_origin(display)
        phases = {}
        for item, cpm in SPEEDS:
            player.play(signals[cpm])
            # The Speed group at client (528,120): items 14 px apart from y=15.
            _, before = display.screenshot()
            display.click(cx + 528 + 14, cy + 120 + 15 + 14 * item + 7)
            _, after = display.screenshot()
            # The click must move the radio mark (item 0 is checked at start).
            marks = [(x, y) for x in range(cx + 528, cx + 528 + 30) for y in range(cy + 130, cy + 185)]
            if item and all(before(x, y) == after(x, y) for x, y in marks):
                raise RuntimeError(f"the click did not select {cpm} chars/min")
            log(f"{label}: receiving at {cpm} chars/min")
            time.sleep(args.settle)
            phases[f"rx{cpm}"] = measure_interval(proc.pid, xpid, pulse_pid, args.interval, idle)
            log_phase(phases[f"rx{cpm}"])
        # Transmit: beacon text, "Beacon ON", "Tx ON" (still at 12 chars/min).
        display.click(cx + 528 + 100, cy + 312 + 16)
        display.run("xdotool", "type", "--delay", "20", "CQ CQ DE PERF PERF K ")
        display.click(cx + 600 + 48, cy + 200 + 12)
        display.click(cx + 528 + 37, cy + 512 + 12)
        _, pixel = display.screenshot()
        tx_panel = pixel(cx + 664 + 24, cy + 128 + 50)
        beacon_panel = pixel(cx + 720 + 32, cy + 128 + 50)
        if not (tx_panel[0] > 200 and tx_panel[1] < 80) or not (beacon_panel[1] > 200 and beacon_panel[0] < 80):
            raise RuntimeError(f"transmit did not start (TX panel {tx_panel}, beacon panel {beacon_panel})")
        log(f"{label}: transmitting the beacon")
        time.sleep(args.settle)
        phases["tx12"] = measure_interval(proc.pid, xpid, pulse_pid, args.interval, idle)
        log_phase(phases["tx12"])
        result["phases"] = phases
        result["vmhwm_mb"] = status_value(f"/proc/{proc.pid}/status", "VmHWM") / 1024.0
        result["load_end"] = load_average()
        if proc.poll() is not None:
            raise RuntimeError("the program ended during the run")
    finally:
        player.stop()
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        shutil.rmtree(work, ignore_errors=True)
    return result


def log_phase(m):
    log(f"  CPU {m['cpu_percent']:.2f} %, X {m['xserver_cpu_percent']:.2f} %, sound server "
        f"{m['pulse_cpu_percent']:.2f} % (net {m['pulse_net_cpu_percent']:.2f} %), {m['ctxsw_per_s']:.0f} ctxsw/s, "
        f"load {m['load_start'][0]:.2f} -> {m['load_end'][0]:.2f}")
    for name, t in sorted(m["per_thread"].items(), key=lambda kv: -kv[1]["ctxsw_per_s"]):
        log(f"    {name:<16} x{t['count']} {t['cpu_percent']:6.2f} % {t['ctxsw_per_s']:7.1f}/s")


def free_display():
    for n in range(90, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    raise RuntimeError("no free X display number")


def parse_builds(values, parser):
    builds = []
    for value in values or [os.path.join(REPO, "build")]:
        label, sep, folder = value.partition("=")
        if not sep:
            label, folder = os.path.basename(os.path.normpath(value)), value
        folder = os.path.abspath(folder)
        if not os.access(os.path.join(folder, "src", "app", "quillonvr"), os.X_OK):
            parser.error(f"no src/app/quillonvr in {folder}")
        if any(label == b[0] for b in builds):
            parser.error(f"two builds labelled {label!r}")
        builds.append((label, folder))
    return builds


SCALARS = ["cpu_percent", "xserver_cpu_percent", "pulse_cpu_percent", "pulse_net_cpu_percent", "ctxsw_per_s",
           "vmhwm_mb", "threads"]


def medians_of(runs):
    phases = {}
    for phase in runs[0]["phases"]:
        ms = [r["phases"][phase] for r in runs]
        m = {k: statistics.median(x[k] for x in ms) for k in SCALARS}
        names = sorted({n for x in ms for n in x["per_thread"]})
        m["per_thread"] = {n: {k: statistics.median(x["per_thread"].get(n, {k: 0})[k] for x in ms)
                               for k in ("count", "cpu_percent", "ctxsw_per_s")} for n in names}
        m["load_start"] = [x["load_start"][0] for x in ms]
        m["load_end"] = [x["load_end"][0] for x in ms]
        phases[phase] = m
    return {
        "start_first_paint_s": statistics.median(r["start_first_paint_s"] for r in runs),
        "vmhwm_mb": statistics.median(r["vmhwm_mb"] for r in runs),
        "phases": phases,
    }


def report(builds, medians, idle, args):
    labels = [label for label, _ in builds]
    first = labels[0]
    print(f"medians of {args.runs} interleaved run(s) per build, {args.interval:g} s intervals after"
          f" {args.settle:g} s settle")
    print(f"sound server idle baseline (signal playing, no program), median of {len(idle)}:"
          f" {statistics.median(i['pulse_cpu_percent'] for i in idle):.2f} %; X server"
          f" {statistics.median(i['xserver_cpu_percent'] for i in idle):.2f} %")
    head = "".join(f" {label:>10}" for label in labels)
    ratios = "".join(f" {label + '/' + first:>14}" for label in labels[1:])
    print(f"  {'figure':<34}{head}{ratios}")

    def row(name, values, fmt):
        cells = "".join(f" {format(v, fmt):>10}" for v in values)
        rs = "".join(f" {(v / values[0] if values[0] else float('nan')):14.2f}" for v in values[1:])
        print(f"  {name:<34}{cells}{rs}")

    row("first paint (s)", [medians[x]["start_first_paint_s"] for x in labels], ".3f")
    row("peak RSS, VmHWM (MB)", [medians[x]["vmhwm_mb"] for x in labels], ".1f")
    for phase in medians[first]["phases"]:
        for key, name, fmt in (("cpu_percent", "CPU %", ".2f"), ("xserver_cpu_percent", "X server CPU %", ".2f"),
                               ("pulse_cpu_percent", "sound server CPU %", ".2f"),
                               ("pulse_net_cpu_percent", "sound server net of idle %", ".2f"),
                               ("ctxsw_per_s", "context switches/s", ".0f"), ("threads", "threads", ".0f")):
            row(f"{phase} {name}", [medians[x]["phases"][phase][key] for x in labels], fmt)
        for label in labels:
            m = medians[label]["phases"][phase]
            threads = ", ".join(f"{n} x{t['count']:g} {t['cpu_percent']:.2f} % {t['ctxsw_per_s']:.0f}/s"
                                for n, t in sorted(m["per_thread"].items(), key=lambda kv: -kv[1]["ctxsw_per_s"]))
            print(f"    {label}: {threads}")
            print(f"    {label}: load average at start {m['load_start']}, at end {m['load_end']}")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", action="append",
                   help="a build folder, optionally labelled (LABEL=DIR); repeat to compare (default: build)")
    p.add_argument("--runs", type=int, default=3, help="rounds; every build runs once per round")
    p.add_argument("--settle", type=float, default=10.0)
    p.add_argument("--interval", type=float, default=60.0)
    p.add_argument("--quick", action="store_true", help="one run, 3 s settle, 10 s intervals")
    p.add_argument("--json", help="also write the runs and medians here")
    p.add_argument("--setting", action="append", default=[],
                   help="GROUP/KEY=VALUE stored in every run's settings before it starts, e.g. receiver/tracking=true")
    args = p.parse_args()
    # Started in the background, a script inherits an ignored SIGINT; both
    # signals must end it through the clean-up below.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    if args.quick:
        args.runs, args.settle, args.interval = 1, 3.0, 10.0
    builds = parse_builds(args.build, p)
    for tool in ("Xvfb", "xdotool", "xwd", "paplay", "pulseaudio"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing; run scripts/install-deps.sh")

    scratch = tempfile.mkdtemp(prefix="qvr-perf.")
    n = free_display()
    xvfb = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1024x768x24", "-br", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    harness = os.path.join(REPO, "tests", "harness", "pulse_harness.sh")
    pulse_dir = os.path.join(scratch, "pulse")
    env = dict(os.environ, DISPLAY=f":{n}")
    env.pop("WAYLAND_DISPLAY", None)
    env["QT_QPA_PLATFORM"] = "xcb"
    runs = {label: [] for label, _ in builds}
    idle = []
    try:
        for line in subprocess.run([harness, "start", pulse_dir], check=True, capture_output=True,
                                   text=True).stdout.splitlines():
            if line.startswith("export "):
                k, v = line[len("export "):].split("=", 1)
                env[k] = v
        with open(os.path.join(pulse_dir, "pulse.pid")) as f:
            pulse_pid = int(f.read())
        with open(f"/proc/{pulse_pid}/comm") as f:
            if f.read().strip() != "pulseaudio":
                sys.exit("the harness's pid file does not name the sound server")
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                break
            time.sleep(0.05)
        display = Display(env)
        # One signal for every build, made by the first build's tool.
        signals, from_tool = make_signals(builds[0][1], scratch, args.settle * 4 + args.interval * 3 + 30)
        log(f"signal from {'quillonvr-tool encode' if from_tool else 'make_signal.py'}")
        pixels = RootPixels(env["DISPLAY"])
        for i in range(args.runs):
            player = Player(env)
            player.play(signals[12])
            time.sleep(2.0)
            try:
                idle.append(measure_idle(xvfb.pid, pulse_pid, args.interval))
            finally:
                player.stop()
            log(f"round {i + 1}: idle sound server {idle[-1]['pulse_cpu_percent']:.2f} %,"
                f" X server {idle[-1]['xserver_cpu_percent']:.2f} %")
            for label, folder in builds:
                runs[label].append(one_run(args, folder, display, pixels, xvfb.pid, pulse_pid, idle[-1], env, signals,
                                           f"round {i + 1}, {label}"))
    finally:
        subprocess.run([harness, "stop", pulse_dir], capture_output=True)
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(scratch, ignore_errors=True)

    medians = {label: medians_of(runs[label]) for label, _ in builds}
    report(builds, medians, idle, args)
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"builds": dict(builds), "runs": runs, "idle": idle, "medians": medians,
                       "settle_s": args.settle, "interval_s": args.interval}, f, indent=1)


if __name__ == "__main__":
    main()
