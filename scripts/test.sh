#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the dependencies, builds QuillonVR with warnings as errors and runs
# every test: the core, the window (offscreen), the real sound server tests
# (a private PulseAudio the tests start themselves), and the core's
# thread-hand-over tests again under ThreadSanitizer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
"$root/scripts/install-deps.sh"

stage_times=()
stage() {  # stage NAME COMMAND...
  local name="$1"; shift
  local start=$SECONDS
  echo "=== $name"
  "$@"
  stage_times+=("$name: $((SECONDS - start)) s")
}

build_main() {
  cmake -S "$root" -B "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVR_WERROR=ON >/dev/null
  cmake --build "$root/build-test" -j"$jobs"
}
run_main() {
  export QT_QPA_PLATFORM=offscreen
  ctest --test-dir "$root/build-test" --output-on-failure -j"$jobs" --timeout 300
}
build_tsan() {
  cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVR_WERROR=ON \
    -DQVR_SANITIZE=thread -DQVR_BUILD_GUI=OFF -DQVR_BUILD_BENCH=OFF >/dev/null
  cmake --build "$root/build-tsan" -j"$jobs" --target core_tests
}
run_tsan() {
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    "$root/build-tsan/tests/core_tests" --gtest_filter='Capture*:Playback*'
}

stage "build" build_main
stage "tests" run_main
stage "threadsanitizer build" build_tsan
stage "threadsanitizer tests" run_tsan

echo "=== stage times"
printf '%s\n' "${stage_times[@]}"
