#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
#
# A private PulseAudio server for the real-sound tests.
#
#   pulse_harness.sh start [DIR]   start the server in DIR (a new temp dir when
#                                  omitted) and print the environment to use
#   pulse_harness.sh env   DIR     print that environment again
#   pulse_harness.sh stop  DIR     stop the server and remove DIR
#
# DIR may also come from QVR_PULSE_DIR. The environment lines are
# `export PULSE_SERVER=...` and `export XDG_RUNTIME_DIR=...`, ready for eval.
#
# The server has one null sink `qvr_sink` at 11025 Hz, mono, s16le, so samples
# pass through unchanged, and one source `qvr_mic` remapped from the sink's
# monitor (programs list no monitors as inputs). Both are the defaults. A
# silent stream from /dev/zero keeps the sink running: an idle null sink starts
# recording late and erratically. The sink never rewinds (norewinds=1): a
# rewind re-renders audio its monitor has already recorded, so what is recorded
# would no longer equal what was played. pacmd works too (module-cli-protocol-unix),
# for what pactl cannot do, such as killing a stream.
set -eu

RATE=11025
SINK=qvr_sink
SOURCE=qvr_mic

usage() {
  echo "usage: $0 start [DIR] | env DIR | stop DIR" >&2
  exit 2
}

print_env() {
  echo "export PULSE_SERVER=unix:$1/native"
  echo "export XDG_RUNTIME_DIR=$1/run"
}

start() {
  dir=$1
  if [ -z "$dir" ]; then
    dir=$(mktemp -d "${TMPDIR:-/tmp}/qvr-pulse.XXXXXX")
  fi
  mkdir -p "$dir/run" "$dir/home"
  chmod 700 "$dir" "$dir/run"
  cat > "$dir/server.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/native
load-module module-cli-protocol-unix
load-module module-null-sink sink_name=$SINK rate=$RATE channels=1 format=s16le norewinds=1 sink_properties=device.description=QvrTestSink
load-module module-remap-source source_name=$SOURCE master=$SINK.monitor rate=$RATE channels=1 format=s16le source_properties=device.description=QvrTestMic
set-default-sink $SINK
set-default-source $SOURCE
PA
  export XDG_RUNTIME_DIR="$dir/run"
  export PULSE_SERVER="unix:$dir/native"
  # The daemon warns about running as root (CI does); that is harmless here.
  HOME="$dir/home" pulseaudio -n -F "$dir/server.pa" --daemonize=no --system=false \
    --exit-idle-time=-1 --disallow-exit=yes \
    --high-priority=no --realtime=no --log-target="file:$dir/pulse.log" \
    </dev/null >/dev/null 2>&1 &
  echo $! > "$dir/pulse.pid"

  tries=0
  until pactl info >/dev/null 2>&1; do
    tries=$((tries + 1))
    if [ $tries -gt 100 ] || ! kill -0 "$(cat "$dir/pulse.pid")" 2>/dev/null; then
      echo "pulse_harness: server did not come up, see $dir/pulse.log" >&2
      stop "$dir"
      exit 1
    fi
    sleep 0.05
  done

  pacat --playback --raw --format=s16le --rate=$RATE --channels=1 \
    --device=$SINK --client-name=qvr-keep-running --latency-msec=50 \
    /dev/zero </dev/null >/dev/null 2>&1 &
  echo $! > "$dir/keeper.pid"

  # Right after the server starts, the remapped source may deliver only a
  # trickle for a while. Wait until half a second of recording brings at
  # least 0.3 s of samples (6615 bytes).
  tries=0
  while [ $tries -lt 12 ]; do
    got=$(timeout 0.5 parec --raw --format=s16le --rate=$RATE --channels=1 \
      --device=$SOURCE --latency-msec=20 2>/dev/null | wc -c)
    [ "$got" -ge 6615 ] && break
    tries=$((tries + 1))
  done
  print_env "$dir"
}

stop() {
  dir=$1
  for name in keeper pulse; do
    if [ -f "$dir/$name.pid" ]; then
      pid=$(cat "$dir/$name.pid")
      kill "$pid" 2>/dev/null || true
      n=0
      while kill -0 "$pid" 2>/dev/null && [ $n -lt 40 ]; do
        sleep 0.05
        n=$((n + 1))
      done
      kill -9 "$pid" 2>/dev/null || true
      rm -f "$dir/$name.pid"
    fi
  done
  case "$dir" in
    */qvr-pulse.*) rm -rf "$dir" ;;
  esac
}

cmd=${1:-}
arg=${2:-${QVR_PULSE_DIR:-}}
case "$cmd" in
  start) start "$arg" ;;
  env) [ -n "$arg" ] || usage; print_env "$arg" ;;
  stop) [ -n "$arg" ] || usage; stop "$arg" ;;
  *) usage ;;
esac
