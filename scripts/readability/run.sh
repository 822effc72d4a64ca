#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds and runs the readability bench (simulated aircraft-scatter channels,
# both receivers, characters read out of 10). Not part of the tests.
#   scripts/readability/run.sh [BUILD_DIR] [-- bench options: --seeds N --threads N --speeds 3,12
#                                      --snrs -5,-10,... --channels 0,4
#                                      --stack 1,2,4,8,4+1 ...]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-"$root/build"}
[ $# -gt 0 ] && shift
[ "${1:-}" = "--" ] && shift
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVR_BUILD_GUI=OFF
fi
cmake --build "$build" --target quillon_readability -j2
cat /proc/loadavg
exec "$build/bench/quillon_readability" "$@"
