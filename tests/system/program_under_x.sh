# shellcheck shell=bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the system tests: the real program on a virtual X display of the
# test's own, with a sound server of its own, in a work folder removed at the
# end; and the steps they share: key it by "Tx ON", end it as a case says.

# require_tools TOOL...: skips the test when one is missing.
require_tools() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
  done
}

# start_session PULSE_HARNESS DISPLAY_OFFSET: sets work (the folder), starts
# the sound server and Xvfb on display 200 + (PID + offset) % 300, so that two
# tests running at once take different displays. Processes whose ids are
# added to `pids` are ended with the session.
start_session() {
  session_harness=$1
  work=$(mktemp -d)
  session_pulse=$(mktemp -d)
  pids=()
  trap end_session EXIT
  eval "$(sh "$session_harness" start "$session_pulse")"
  # The program must show up on this script's own display.
  unset QT_QPA_PLATFORM
  local display=":$((200 + ($$ + $2) % 300))"
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=$display
  for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
}

end_session() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  sh "$session_harness" stop "$session_pulse" >/dev/null 2>&1 || true
  rm -rf "$work"
}

# program_window: the program's window, once it shows (at most 20 s).
program_window() {
  timeout 20 xdotool search --sync --name "QuillonVR for Aircraft Scatter" | head -n 1
}

# press_tx_on WINDOW CHECK...: clicks "Tx ON" until the command CHECK
# succeeds; fails when it never does. "Tx ON" is at client (528, 512) under
# a menu bar of about 20 pixels. A click that comes before the window takes
# input is lost, so it clicks again (a processed click keys within
# milliseconds).
press_tx_on() {
  local window=$1
  shift
  for _ in $(seq 10); do
    sleep 1
    xdotool mousemove --window "$window" 560 544 click 1
    for _ in $(seq 30); do "$@" && return 0; sleep 0.1; done
  done
  return 1
}

# end_program PID WINDOW HOW: ends the program by File -> Exit (HOW
# menu-exit) or by the signal HOW, and waits up to 10 s. Sets ended_status
# to its exit status; fails, after killing it, when it does not end.
end_program() {
  local pid=$1 window=$2 how=$3
  case $how in
    menu-exit)
      xdotool mousemove --window "$window" 15 9 click 1
      sleep 0.5
      xdotool mousemove --window "$window" 30 32 click 1 ;;
    *) kill "-$how" "$pid" ;;
  esac
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid"
    return 1
  fi
  ended_status=0
  # shellcheck disable=SC2034 # read by the caller
  wait "$pid" || ended_status=$?
}
