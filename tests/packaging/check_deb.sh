#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Makes the Debian package from the build tree with CPack, unpacks it into a
# scratch root, checks its control data and file layout, and starts the
# unpacked program with no display and no sound server.
#
# Usage: check_deb.sh BUILD_DIR INSTALL_PREFIX DATA_DIR_DEFINE VERSION EXPECT_TOOL(0|1)
#   DATA_DIR_DEFINE: the program's QVR_DATA_DIR="<folder>" compile definition.
set -u

build=$1 prefix=$2 data_dir_define=$3 version=$4 expect_tool=$5
script_dir=$(cd "$(dirname "$0")" && pwd)
. "$script_dir/layout_checks.sh"

for tool in dpkg-deb dpkg-shlibdeps cpack; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool not found (install dpkg-dev and cmake)" >&2
    exit 77
  fi
done
# The program looks for its help pages under the prefix it was built for,
# and the package installs under /usr.
if [ "$prefix" != /usr ]; then
  echo "SKIP: the build tree's install prefix is $prefix; configure with -DCMAKE_INSTALL_PREFIX=/usr" >&2
  exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A fresh package from the tree as it is now, never a stale one lying around.
if ! cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  echo "FAIL: cpack could not make the package" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
deb="$scratch/out/quillonvr_${version}_$arch.deb"
if [ ! -f "$deb" ]; then
  ls "$scratch/out" >&2
  echo "FAIL: no $(basename "$deb")" >&2
  exit 1
fi

# --- Control data ------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quillonvr ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = hamradio ] || fail "Section is '$(field Section)'"
field Maintainer | grep -Eq '^[^<]+ <[^>]+@[^>]+>$' || fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
[ -n "$(field Description | sed -n 2p)" ] || fail "Description has no long text"

depends=$(field Depends)
# libqt6widgets6 and libpulse0 come only from dpkg-shlibdeps: proof that it ran;
# libhamlib4 only from its scan of the hamlib module, which the program loads.
for wanted in 'libqt6widgets6 ' 'libqt6gui6' 'libpulse0 ' 'libhamlib4' 'libc6 ' \
              'fonts-liberation2 | fonts-dejavu-core'; do
  case ", $depends" in
    *", $wanted"*) ;;
    *) fail "Depends lacks '$wanted': $depends" ;;
  esac
done
case "$(field Recommends)" in
  *'pulseaudio | pipewire-pulse'*) ;;
  *) fail "Recommends lacks 'pulseaudio | pipewire-pulse': $(field Recommends)" ;;
esac
# Every dependency names a package this system knows; one of each group of
# alternatives is installed here, since the program runs here.
IFS=',' read -r -a groups <<<"$depends"
for group in "${groups[@]}"; do
  satisfied=0
  IFS='|' read -r -a alternatives <<<"$group"
  for alternative in "${alternatives[@]}"; do
    name=$(echo "$alternative" | sed 's/(.*)//; s/[[:space:]]//g')
    dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' && satisfied=1
  done
  [ "$satisfied" = 1 ] || fail "dependency '$group' is not installed on this system"
done

# --- Archive contents ----------------------------------------------------------
listing=$(dpkg-deb -c "$deb")
echo "$listing" | awk '$2 != "root/root" { bad = 1; print "not root/root: " $0 > "/dev/stderr" } END { exit bad }' ||
  fail "files not owned by root"
echo "$listing" | awk '{ print $NF }' | grep -Ev '^\./(usr(/.*)?)?$' | grep . &&
  fail "files outside /usr"

root="$scratch/root"
dpkg -x "$deb" "$root" || { echo "FAIL: dpkg -x" >&2; exit 1; }
# The program must search the folder the package puts the help pages in.
data_dir=$(define_value "$data_dir_define")
[ "$data_dir" = /usr/share/quillonvr ] ||
  fail "the packaged program searches $data_dir for help pages, not /usr/share/quillonvr"
check_layout "$root" /usr "$data_dir" "$expect_tool"

program="$root/usr/bin/quillonvr"
if ldd "$program" | grep -q 'not found'; then
  fail "the unpacked program misses libraries:"
  ldd "$program" | grep 'not found' >&2
fi

# --- The unpacked program starts -------------------------------------------
# With no sound server and no settings file it shows its window and the
# device warnings (modal, so it waits there); it must still be running when
# timeout ends it.
mkdir -p "$scratch/work" "$scratch/home" "$scratch/run"
chmod 700 "$scratch/run"
run_program() {  # run_program PLATFORM SECONDS
  (cd "$scratch/work" &&
   HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" PULSE_SERVER="unix:$scratch/no-server" \
   QT_QPA_PLATFORM=$1 timeout "$2" "$program")
}
run_program offscreen 3 >"$scratch/offscreen.log" 2>&1
status=$?
if [ "$status" -ne 124 ]; then
  cat "$scratch/offscreen.log" >&2
  fail "the unpacked program ended with status $status within 3 s (offscreen)"
fi

# On a virtual X server the main window must actually be mapped.
if command -v Xvfb >/dev/null 2>&1 && command -v xwininfo >/dev/null 2>&1; then
  exec 3<> "$scratch/displayfd"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do [ -s "$scratch/displayfd" ] && break; sleep 0.1; done
  display=":$(head -n 1 "$scratch/displayfd")"
  DISPLAY=$display run_program xcb 4 >"$scratch/xcb.log" 2>&1 &
  runner=$!
  sleep 2.5
  windows=$(DISPLAY=$display xwininfo -root -tree 2>/dev/null)
  wait "$runner"
  status=$?
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  exec 3>&-
  echo "$windows" | grep -q '"QuillonVR for Aircraft Scatter' ||
    fail "no QuillonVR window on the X server"
  if [ "$status" -ne 124 ]; then
    cat "$scratch/xcb.log" >&2
    fail "the unpacked program ended with status $status within 4 s (X11)"
  fi
else
  echo "NOTE: Xvfb or xwininfo missing; the window check on X11 is skipped" >&2
fi

finish_checks
