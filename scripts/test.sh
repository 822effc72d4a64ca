#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the dependencies, builds QuillonVR with warnings as errors and runs
# every test: the core, the window (offscreen), the real sound server tests
# (a private PulseAudio the tests start themselves); then the whole suite
# again under AddressSanitizer and UndefinedBehaviorSanitizer, the core's
# thread-hand-over tests under ThreadSanitizer, and each libFuzzer target for
# a bounded time from its seed corpus.
#
# QVR_FUZZ_SECONDS (default 40) sets each fuzz target's run time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
fuzz_seconds="${QVR_FUZZ_SECONDS:-40}"
"$root/scripts/install-deps.sh"

# Every stage runs even when an earlier one failed, so that one run reports
# every failure and every stage's time; the script fails at the end. Inside
# a stage `set -e` does not hold (the stage's status is tested), so each
# stage chains its steps with && and returns the status of the whole.
stage_times=()
failed=()
stage() {  # stage NAME COMMAND...
  local name="$1"; shift
  local start=$SECONDS status=0
  echo "=== $name"
  ( "$@" ) || status=$?  # a subshell: a stage's exports stay its own
  stage_times+=("$name: $((SECONDS - start)) s$([ $status -eq 0 ] || echo "  FAILED ($status)")")
  [ $status -eq 0 ] || failed+=("$name")
}

# Every test program the build must produce. A part left out of the build
# (a missing library, a switched-off option) fails the run here instead of
# silently running fewer tests.
expected_test_programs=(
  tests/core_tests tests/tool/tool_tests tests/platform/posix_tests tests/platform/sound_tests
  tests/gui/gui_tests tests/over_the_air/over_the_air_tests tests/faults/fault_tests tests/platform/hamlib_tests
)
check_test_programs() {  # check_test_programs BUILD_DIR
  local program missing=0
  for program in "${expected_test_programs[@]}"; do
    if [ ! -x "$1/$program" ]; then
      echo "missing test program: $1/$program" >&2
      missing=1
    fi
  done
  return $missing
}

build_main() {
  # Prefix /usr, as the package uses, so that the package test runs too.
  cmake -S "$root" -B "$root/build-test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVR_WERROR=ON \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null &&
    cmake --build "$root/build-test" -j"$jobs" &&
    check_test_programs "$root/build-test"
}
# The system tests drive the real program with mouse clicks under a virtual
# X display of their own: they run alone after the rest (beside other tests
# on a loaded machine their clicks can come before the window is ready), and
# without the offscreen platform the other tests use, or the program would
# never show on that display.
run_ctest() {  # run_ctest BUILD_DIR TIMEOUT [LABELS_TO_LEAVE_OUT]
  local dir="$1" timeout="$2" leave_out="${3:-}"
  local status=0
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout "$timeout" \
    --label-exclude "system${leave_out:+|$leave_out}" || status=$?
  env -u QT_QPA_PLATFORM ctest --test-dir "$dir" --output-on-failure --timeout "$timeout" --label-regex system \
    ${leave_out:+--label-exclude "$leave_out"} || status=$?
  return $status
}
run_main() {
  export QT_QPA_PLATFORM=offscreen
  run_ctest "$root/build-test" 300
}

# AddressSanitizer + UndefinedBehaviorSanitizer over every test program. Any
# UB report ends the program (no recovery). Leak reports are suppressed only
# for what a system library keeps for the whole process and that cannot hide
# a leak of ours (tests/sanitizers/lsan.supp). The settings also apply while
# building, since test discovery runs the test programs.
sanitizer_env() {
  # verify_asan_link_order=0: two tests preload an ioctl shim into a program
  # (posix_tests' signal helper, the system test's whole program), which puts
  # the shim ahead of ASan's runtime in the library list. The shim only
  # forwards ioctl, so the order does no harm; the check would refuse to start.
  export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1:verify_asan_link_order=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
  export QT_QPA_PLATFORM=offscreen
}
# Formatting and clang-tidy's checks of real faults over the core library
# (the layering check runs with the tests).
run_lint() {
  "$root/scripts/lint/check_format.sh" && "$root/scripts/lint/tidy.sh" "$root/build-test"
}

build_asan() {
  sanitizer_env
  # Benchmarks stay out: they test speed, which a sanitizer build does not have.
  cmake -S "$root" -B "$root/build-ci-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVR_WERROR=ON \
    -DQVR_SANITIZE=address,undefined -DCMAKE_CXX_FLAGS=-fno-sanitize-recover=undefined \
    -DQVR_BUILD_BENCH=OFF >/dev/null &&
    cmake --build "$root/build-ci-asan" -j"$jobs" &&
    check_test_programs "$root/build-ci-asan"
}
run_asan() {
  sanitizer_env
  # The packaging checks test files and the package, not code.
  run_ctest "$root/build-ci-asan" 600 packaging
}

build_tsan() {
  cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVR_WERROR=ON \
    -DQVR_SANITIZE=thread -DQVR_BUILD_BENCH=OFF >/dev/null &&
    cmake --build "$root/build-tsan" -j"$jobs" --target core_tests sound_tests
}
run_tsan() {
  # Every test of the capture hand-over and of playback, whose flags the
  # sound thread sets while the window thread refills, and the sound adapters.
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    "$root/build-tsan/tests/core_tests" --gtest_filter='Capture*:Playback*' &&
    # The PulseAudio adapters' own loop threads against a private server.
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$root/build-tsan/tests/platform/sound_tests"
}

build_fuzz() {
  CXX=clang++ cmake -S "$root/fuzz" -B "$root/build-ci-fuzz" >/dev/null &&
    cmake --build "$root/build-ci-fuzz" -j"$jobs"
}
run_fuzz() {
  # New inputs go to a scratch folder; the seed corpus in fuzz/corpus stays
  # as committed. A crash leaves its input in build-ci-fuzz/artifacts.
  local target status=0
  mkdir -p "$root/build-ci-fuzz/artifacts"
  for target in station_config text_feed cw_id wav_decoder; do
    mkdir -p "$root/build-ci-fuzz/found/$target"
    echo "--- fuzz_$target (${fuzz_seconds} s)"
    "$root/build-ci-fuzz/fuzz_$target" "$root/build-ci-fuzz/found/$target" "$root/fuzz/corpus/$target" \
      -max_total_time="$fuzz_seconds" -timeout=30 -rss_limit_mb=2560 -print_final_stats=1 \
      -artifact_prefix="$root/build-ci-fuzz/artifacts/$target-" 2>&1 | grep -v '^#[0-9]' || status=1
  done
  return $status
}

stage "build" build_main
stage "tests" run_main
stage "lint" run_lint
stage "asan+ubsan build" build_asan
stage "asan+ubsan tests" run_asan
stage "threadsanitizer build" build_tsan
stage "threadsanitizer tests" run_tsan
stage "fuzz build" build_fuzz
stage "fuzz runs" run_fuzz

echo "=== stage times"
printf '%s\n' "${stage_times[@]}"
echo "total: $SECONDS s"
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
