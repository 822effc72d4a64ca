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
for tool in Xvfb xdotool python3 rigctld rigctl; do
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
unset QT_QPA_PLATFORM
display=":$((200 + ($$ + 150) % 300))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
rigctld -m 1 -T 127.0.0.1 -t "$port" -C ptt_type=RIG >/dev/null 2>&1 &
pids+=($!)
ptt() { rigctl -m 2 -r "127.0.0.1:$port" t 2>/dev/null; }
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
  window=$(timeout 20 xdotool search --sync --name "QuillonVR for Aircraft Scatter" | head -n 1)
  # "Tx ON" as in ptt_exit_test.sh: click until the rig reports PTT on.
  for _ in $(seq 10); do
    sleep 1
    xdotool mousemove --window "$window" 560 544 click 1
    for _ in $(seq 20); do [ "$(ptt)" = 1 ] && break 2; sleep 0.1; done
  done
  if [ "$(ptt)" != 1 ]; then
    echo "FAIL $how: the program did not key the rig"; kill -9 "$pid"; cat "$work/$how.out"; return 1
  fi
  case $how in
    menu-exit)
      xdotool mousemove --window "$window" 15 9 click 1
      sleep 0.5
      xdotool mousemove --window "$window" 30 32 click 1 ;;
    *) kill "-$how" "$pid" ;;
  esac
  local started=$SECONDS
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL $how: the program did not end"; kill -9 "$pid"; return 1
  fi
  local status=0
  wait "$pid" || status=$?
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
