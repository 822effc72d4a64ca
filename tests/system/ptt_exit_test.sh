#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program, keyed on a pseudo-terminal, ended by a signal or by its
# Exit menu item: the keying lines must be dropped on the way out. The
# preloaded ioctl shim records the modem-control calls (pseudo-terminals
# refuse them), "BIS 6" for DTR and RTS on, "BIC 6" for both off.
#
# usage: ptt_exit_test.sh PROGRAM IOCTL_SHIM PULSE_HARNESS
set -euo pipefail
program=$1 shim=$2 harness=$3
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done

work=$(mktemp -d)
pulse=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  sh "$harness" stop "$pulse" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

eval "$(sh "$harness" start "$pulse")"
# The program must show up on this script's own display.
unset QT_QPA_PLATFORM
display=":$((200 + $$ % 300))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# A pseudo-terminal stands in for the serial port; its master stays open.
python3 -c '
import os, pty, sys, time
master, slave = pty.openpty()
print(os.ttyname(slave), flush=True)
os.close(slave)
time.sleep(600)' >"$work/pty" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/pty" ] && break; sleep 0.1; done
port=$(cat "$work/pty")
# The serial lines key only when the program's own settings choose no other
# PTT method: give it an empty settings folder.
export XDG_CONFIG_HOME=$work/config

# run_case NAME HOW: starts the program keyed, ends it as HOW says, checks
# that the last modem-control call dropped both lines.
run_case() {
  local name=$1 how=$2 log="$work/$1.log"
  rm -f "$log"
  printf 'PA3XYZ %s %s\n' "$port" "$port" >"$work/KORVTONE.INI"
  (cd "$work" && LD_PRELOAD="$shim" QVR_IOCTL_LOG="$log" exec "$program") >"$work/$name.out" 2>&1 &
  local pid=$!
  local window
  window=$(timeout 20 xdotool search --sync --name "QuillonVR for Aircraft Scatter" | head -n 1)
  # "Tx ON": client area (528, 512) under a menu bar of about 20 pixels. A
  # click that comes before the window takes input is lost: click again
  # until the port is keyed (a processed click keys it within milliseconds).
  for _ in $(seq 10); do
    sleep 1
    xdotool mousemove --window "$window" 560 544 click 1
    for _ in $(seq 30); do grep -q "BIS 6" "$log" 2>/dev/null && break 2; sleep 0.1; done
  done
  if ! grep -q "BIS 6" "$log" 2>/dev/null; then
    echo "FAIL $name: the program did not key the port"; kill -9 "$pid"; cat "$work/$name.out"; return 1
  fi
  case $how in
    menu-exit)
      xdotool mousemove --window "$window" 15 9 click 1
      sleep 0.5
      xdotool mousemove --window "$window" 30 32 click 1 ;;
    *) kill "-$how" "$pid" ;;
  esac
  local status=0
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL $name: the program did not end"; kill -9 "$pid"; return 1
  fi
  wait "$pid" || status=$?
  local last
  last=$(tail -n 1 "$log")
  if [ "$last" != "BIC 6" ]; then
    echo "FAIL $name: last modem-control call was '$last', not both lines off"; cat "$log"; return 1
  fi
  echo "ok $name (exit status $status)"
}

failed=0
for how in INT TERM HUP menu-exit; do run_case "$how" "$how" || failed=1; done
exit $failed
