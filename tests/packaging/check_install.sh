#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Installs the build tree into a scratch DESTDIR and checks that every file
# lands where the desktop and the program look for it.
#
# Usage: check_install.sh BUILD_DIR INSTALL_PREFIX DATA_DIR_DEFINE EXPECT_TOOL(0|1)
#   DATA_DIR_DEFINE: the program's QVR_DATA_DIR="<folder>" compile definition.
set -u

build=$1 prefix=$2 data_dir_define=$3 expect_tool=$4
script_dir=$(cd "$(dirname "$0")" && pwd)
. "$script_dir/layout_checks.sh"

data_dir=$(define_value "$data_dir_define")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if ! DESTDIR="$scratch" cmake --install "$build" >"$scratch.log" 2>&1; then
  cat "$scratch.log" >&2
  rm -f "$scratch.log"
  echo "FAIL: cmake --install" >&2
  exit 1
fi
rm -f "$scratch.log"

check_layout "$scratch" "$prefix" "$data_dir" "$expect_tool"
finish_checks
