#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package quillonvr_<version>_<arch>.deb.
#
# Usage: packaging/package.sh [BUILD_DIR]     (default: build-deb)
# The build tree is configured with prefix /usr, the path the package
# installs to and the program looks for its help pages in. Tests and
# benchmarks are left out: the package target builds everything configured.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-deb}"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DQVR_BUILD_TESTS=OFF -DQVR_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target package
ls -1 "$build"/quillonvr_*.deb
