#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that two builds of quillonvr-tool decode alike, byte for byte: the
# plot and waterfall PNGs of `decode` and `decode --track` (also on one
# thread at the widest capture) and the text of `decode --text --json` (also
# at another capture and tuning), at 3, 6 and 12 chars/min on four simulated
# recordings each (clean; noisy with an offset and drift; an aircraft pass
# with fade, flutter and a second path; loud enough to overload). Prints the
# files that differ and exits 1 if any does. About three minutes.
#
#   scripts/perf/compare_outputs.sh BEFORE_TOOL AFTER_TOOL
set -euo pipefail
before=${1:?usage: compare_outputs.sh BEFORE_TOOL AFTER_TOOL}
after=${2:?usage: compare_outputs.sh BEFORE_TOOL AFTER_TOOL}
dir=$(mktemp -d "${TMPDIR:-/tmp}/qvr-outputs.XXXXXX")
trap 'rm -rf "$dir"' EXIT

mkdir "$dir/in"
for speed in 3 6 12; do
  text=$(i=0; while [ $i -le $((speed / 3)) ]; do printf 'CQ CQ DE PERF TEST 0123456789 THE QUICK BROWN FOX '; i=$((i + 1)); done)
  "$before" encode --speed $speed --frequency 1000 "$text" -o "$dir/in/clean$speed.wav"
  "$before" simulate --snr -8 --offset 40 --drift 0.3 --seed 7 "$dir/in/clean$speed.wav" "$dir/in/noisy$speed.wav"
  "$before" simulate --snr -4 --pass 150:7.5 --fade 60:-20 --flutter 3:0.3 --path2-offset 5 --path2-gain -6 --seed 3 \
    "$dir/in/clean$speed.wav" "$dir/in/pass$speed.wav"
  "$before" simulate --noise -12 --snr 12 --reflection 200 --fade 47:-25 --seed 5 "$dir/in/clean$speed.wav" \
    "$dir/in/loud$speed.wav"
done

decode_all() {  # decode_all TOOL OUT_DIR
  mkdir "$2"
  for speed in 3 6 12; do
    for kind in clean noisy pass loud; do
      local in="$dir/in/$kind$speed.wav" out="$2/$kind$speed"
      "$1" decode -q --speed $speed "$in" --plot "$out-plot.png" --waterfall "$out-waterfall.png"
      "$1" decode -q --speed $speed --track "$in" --plot "$out-track-plot.png" --waterfall "$out-track-waterfall.png"
      "$1" decode -q --speed $speed --track --threads 1 --capture 1000 "$in" --plot "$out-wide-plot.png" \
        --waterfall "$out-wide-waterfall.png"
      "$1" decode -q --speed $speed --text --json "$in" >"$out-text.json"
      "$1" decode -q --speed $speed --text --capture 700 --tune 1050 "$in" >"$out-text-700.txt"
    done
  done
}
decode_all "$before" "$dir/before"
decode_all "$after" "$dir/after"

differ=0
for file in "$dir"/before/*; do
  name=$(basename "$file")
  if ! cmp -s "$file" "$dir/after/$name"; then
    echo "differs: $name"
    differ=1
  fi
done
echo "$(ls "$dir/before" | wc -l) files compared, $([ $differ -eq 0 ] && echo "all the same" || echo "some differ")"
exit $differ
