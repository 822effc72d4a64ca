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
. "$(dirname "$0")/program_under_x.sh"
require_tools Xvfb xdotool python3
start_session "$harness" 0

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
  window=$(program_window)
  if ! press_tx_on "$window" grep -qs "BIS 6" "$log"; then
    echo "FAIL $name: the program did not key the port"; kill -9 "$pid"; cat "$work/$name.out"; return 1
  fi
  if ! end_program "$pid" "$window" "$how"; then
    echo "FAIL $name: the program did not end"; return 1
  fi
  local last
  last=$(tail -n 1 "$log")
  if [ "$last" != "BIC 6" ]; then
    echo "FAIL $name: last modem-control call was '$last', not both lines off"; cat "$log"; return 1
  fi
  echo "ok $name (exit status $ended_status)"
}

failed=0
for how in INT TERM HUP menu-exit; do run_case "$how" "$how" || failed=1; done
exit $failed
