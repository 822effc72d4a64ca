#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# clang-tidy over the core library (common, rx, tx, station, platform
# interfaces and the in-memory surface) with the checks of .clang-tidy.
#   scripts/lint/tidy.sh BUILD_DIR   (configured with CMAKE_EXPORT_COMPILE_COMMANDS=ON)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:?usage: tidy.sh BUILD_DIR}"
cd "$root"
mapfile -t files < <(git ls-files 'src/common/*.cpp' 'src/rx/*.cpp' 'src/tx/*.cpp' 'src/station/*.cpp' \
  'src/platform/memory/*.cpp')
# clang prints a count of the warnings it filtered out for every file; only
# findings matter.
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2>&1 |
  { grep -v ' warnings generated\.$' || true; }
exit "${PIPESTATUS[1]}"
