#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the offline decoder on one hour of 12 chars/min Hell (11025 Hz mono,
# made by `quillonvr-tool encode` and cut to exactly 3600 s): wall and CPU
# seconds, and peak memory, from GNU time when it is installed.
#
#   scripts/perf/tool_decode.sh [BUILD_DIR]     (default: build)
set -eu
build=${1:-build}
tool=$build/src/tool/quillonvr-tool
[ -x "$tool" ] || { echo "no $tool: build the quillonvr-tool target first" >&2; exit 1; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/qvr-decode.XXXXXX")
trap 'rm -rf "$dir"' EXIT

# Glyphs are narrower than the nominal 5 s on average, so 1200 characters
# (ordinary text with its spaces) run past the hour; the rest is cut off.
text=$(i=0; while [ $i -lt 80 ]; do printf 'CQ CQ DE PERF K '; i=$((i + 1)); done)
"$tool" encode --speed 12 --frequency 1000 "$text" -o "$dir/long.wav"
python3 - "$dir/long.wav" "$dir/hour.wav" <<'PY'
import sys, wave
with wave.open(sys.argv[1]) as r:
    rate = r.getframerate()
    frames = r.readframes(3600 * rate)
    params = r.getparams()
if len(frames) < 3600 * rate * params.sampwidth * params.nchannels:
    sys.exit("the encoded text is shorter than an hour")
with wave.open(sys.argv[2], "wb") as w:
    w.setparams(params)
    w.writeframes(frames)
print(f"input: {len(frames) // (params.sampwidth * params.nchannels) / rate:.1f} s of audio at {rate} Hz")
PY

if [ -x /usr/bin/time ]; then
  /usr/bin/time -f "decode: %e s wall, %U s user, %S s system, peak RSS %M kB" \
    "$tool" decode -q --speed 12 --tune 1000 "$dir/hour.wav" --waterfall "$dir/w.png" --plot "$dir/p.png"
else
  start=$(date +%s.%N)
  "$tool" decode -q --speed 12 --tune 1000 "$dir/hour.wav" --waterfall "$dir/w.png" --plot "$dir/p.png"
  end=$(date +%s.%N)
  echo "decode: $(echo "$end - $start" | bc) s wall"
fi
