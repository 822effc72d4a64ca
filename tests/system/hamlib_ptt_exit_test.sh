#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program keying hamlib's dummy rig behind its rig daemon (CAT, on a
# loopback port), ended by a signal or by its Exit menu item: the rig's PTT,
# read back from the daemon with hamlib's own client after the program
# ended, must be off, and a signal must end the program as that signal.
#
# usage: hamlib_ptt_exit_test.sh PROGRAM PULSE_HARNESS
set -euo pipefail
program=$1 harness=$2
. "$(dirname "$0")/program_under_x.sh"
require_tools Xvfb xdotool python3 rigctld rigctl
start_session "$harness" 150

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
rigctld -m 1 -T 127.0.0.1 -t "$port" -C ptt_type=RIG >/dev/null 2>&1 &
pids+=($!)
ptt() { rigctl -m 2 -r "127.0.0.1:$port" t 2>/dev/null; }
rig_keyed() { [ "$(ptt)" = 1 ]; }
for _ in $(seq 50); do [ "$(ptt)" = 0 ] && break; sleep 0.1; done

# The method lives in the program's own settings, under this test's folder.
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME/QuillonVR"
cat >"$XDG_CONFIG_HOME/QuillonVR/QuillonVR.conf" <<CONF
[ptt]
method=hamlib-cat
rigModel=2
rigPort=127.0.0.1:$port
CONF
printf 'PA3XYZ NONE NONE\n' >"$work/KORVTONE.INI"

signal_number() { kill -l "$1"; }

# run_case HOW: starts the program, keys it with "Tx ON", ends it as HOW says.
run_case() {
  local how=$1
  (cd "$work" && exec "$program") >"$work/$how.out" 2>&1 &
  local pid=$!
  local window
  window=$(program_window)
  if ! press_tx_on "$window" rig_keyed; then
    echo "FAIL $how: the program did not key the rig"; kill -9 "$pid"; cat "$work/$how.out"; return 1
  fi
  local started=$SECONDS
  if ! end_program "$pid" "$window" "$how"; then
    echo "FAIL $how: the program did not end"; return 1
  fi
  local status=$ended_status
  if [ "$(ptt)" != 0 ]; then
    echo "FAIL $how: the rig is still keyed after the program ended"; return 1
  fi
  if [ "$how" != menu-exit ] && [ "$status" -ne $((128 + $(signal_number "$how"))) ]; then
    echo "FAIL $how: exit status $status, not that of SIG$how"; return 1
  fi
  echo "ok $how (exit status $status, $((SECONDS - started)) s)"
}

failed=0
for how in INT TERM HUP menu-exit; do run_case "$how" || failed=1; done
exit $failed
