#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whole-program resource figures for QuillonVR.

Starts the program under Xvfb (no window manager) with a private PulseAudio
server (tests/harness/pulse_harness.sh) in a temporary working directory that
holds a KORVTONE.INI ("PERF NONE NONE"), and for each run:

  * times the start: until the screen first shows anything but the black
    root where the window lies (the first paint);
  * receives a played, keyed 1000 Hz Hell signal at 3, 6 and 12 characters
    per minute (speed chosen by clicking the "Speed" radio buttons with
    xdotool), each for INTERVAL seconds after SETTLE seconds;
  * transmits a beacon text at 12 characters per minute (text typed into the
    beacon box, "Beacon ON" and "Tx ON" clicked) for INTERVAL seconds after
    SETTLE seconds;

and reports per phase: the program's CPU (utime+stime of all threads from
/proc/PID/stat) per second of wall time, the X server's CPU over the same
interval, context switches per second (voluntary + nonvoluntary summed over
/proc/PID/task/*/status), and the peak resident memory (VmHWM). Medians over
RUNS runs are printed and written as JSON.

usage: measure.py [--build DIR] [--runs N] [--settle S] [--interval S]
                  [--quick] [--json FILE]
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

def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15; fields[0] here is field 3.
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def status_value(path, key):
    with open(path) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def context_switches(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        path = f"/proc/{pid}/task/{task}/status"
        try:
            total += status_value(path, "voluntary_ctxt_switches")
            total += status_value(path, "nonvoluntary_ctxt_switches")
        except FileNotFoundError:
            pass  # a thread that just ended
    return total


def thread_count(pid):
    return len(os.listdir(f"/proc/{pid}/task"))


def measure_interval(pid, xpid, seconds):
    t0 = time.monotonic()
    c0, x0, s0 = cpu_seconds(pid), cpu_seconds(xpid), context_switches(pid)
    time.sleep(seconds)
    t1 = time.monotonic()
    c1, x1, s1 = cpu_seconds(pid), cpu_seconds(xpid), context_switches(pid)
    wall = t1 - t0
    return {
        "cpu_percent": 100.0 * (c1 - c0) / wall,
        "xserver_cpu_percent": 100.0 * (x1 - x0) / wall,
        "ctxsw_per_s": (s1 - s0) / wall,
        "vmhwm_mb": status_value(f"/proc/{pid}/status", "VmHWM") / 1024.0,
        "threads": thread_count(pid),
    }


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
    # No window manager: the window has no frame, and below the menu bar lies
    # the client area of fixed height.
    return wid, geo["X"], geo["Y"] + geo["HEIGHT"] - CLIENT_HEIGHT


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

def one_run(args, display, pixels, xpid, env, signals, run_number):
    work = tempfile.mkdtemp(prefix="qvr-perf-run.")
    with open(os.path.join(work, "KORVTONE.INI"), "w") as f:
        f.write("PERF NONE NONE\n")
    program = os.path.join(args.build, "src", "app", "quillonvr")
    player = Player(env)
    player.play(signals[3])
    result = {}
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
            log(f"run {run_number}: receiving at {cpm} chars/min")
            time.sleep(args.settle)
            phases[f"rx{cpm}"] = measure_interval(proc.pid, xpid, args.interval)
            log(f"  {phases[f'rx{cpm}']}")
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
        log(f"run {run_number}: transmitting the beacon")
        time.sleep(args.settle)
        phases["tx12"] = measure_interval(proc.pid, xpid, args.interval)
        log(f"  {phases['tx12']}")
        result["phases"] = phases
        result["vmhwm_mb"] = status_value(f"/proc/{proc.pid}/status", "VmHWM") / 1024.0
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


def free_display():
    for n in range(90, 200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return n
    raise RuntimeError("no free X display number")


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(REPO, "build"))
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--settle", type=float, default=10.0)
    p.add_argument("--interval", type=float, default=60.0)
    p.add_argument("--quick", action="store_true", help="one run, 3 s settle, 10 s intervals")
    p.add_argument("--json", help="also write the runs and medians here")
    args = p.parse_args()
    # Started in the background, a script inherits an ignored SIGINT; both
    # signals must end it through the clean-up below.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    if args.quick:
        args.runs, args.settle, args.interval = 1, 3.0, 10.0
    args.build = os.path.abspath(args.build)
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
    try:
        for line in subprocess.run([harness, "start", pulse_dir], check=True, capture_output=True,
                                   text=True).stdout.splitlines():
            if line.startswith("export "):
                k, v = line[len("export "):].split("=", 1)
                env[k] = v
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                break
            time.sleep(0.05)
        display = Display(env)
        signals, from_tool = make_signals(args.build, scratch, args.settle * 4 + args.interval * 3 + 30)
        log(f"signal from {'quillonvr-tool encode' if from_tool else 'make_signal.py'}")
        pixels = RootPixels(env["DISPLAY"])
        runs = [one_run(args, display, pixels, xvfb.pid, env, signals, i + 1) for i in range(args.runs)]
    finally:
        subprocess.run([harness, "stop", pulse_dir], capture_output=True)
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(scratch, ignore_errors=True)

    medians = {
        "start_first_paint_s": statistics.median(r["start_first_paint_s"] for r in runs),
        "vmhwm_mb": statistics.median(r["vmhwm_mb"] for r in runs),
        "phases": {},
    }
    for phase in runs[0]["phases"]:
        medians["phases"][phase] = {k: statistics.median(r["phases"][phase][k] for r in runs)
                                    for k in runs[0]["phases"][phase]}
    print(f"medians of {len(runs)} run(s), {args.interval:g} s intervals after {args.settle:g} s settle")
    print(f"  first paint after    {medians['start_first_paint_s']:.3f} s")
    print(f"  peak RSS (VmHWM)     {medians['vmhwm_mb']:.1f} MB")
    print(f"  {'phase':6} {'CPU %':>7} {'X CPU %':>8} {'ctxsw/s':>8} {'threads':>7}")
    for phase, m in medians["phases"].items():
        print(f"  {phase:6} {m['cpu_percent']:7.2f} {m['xserver_cpu_percent']:8.2f} {m['ctxsw_per_s']:8.0f}"
              f" {m['threads']:7.0f}")
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"runs": runs, "medians": medians, "settle_s": args.settle, "interval_s": args.interval},
                      f, indent=1)


if __name__ == "__main__":
    main()
