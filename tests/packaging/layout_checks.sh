# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by check_install.sh and check_deb.sh (sourced, not run): checks an
# installed tree against what the launcher, the AppStream data and the
# program itself expect to find.

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
finish_checks() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "OK"
  exit 0
}

source_data=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../data" && pwd)

# The folder in a QVR_DATA_DIR="<folder>" compile definition.
define_value() {  # define_value DEFINITION
  local value=${1#QVR_DATA_DIR=}
  echo "${value//\"/}"
}

# Value of KEY in the [Desktop Entry] group (first match; no localised keys).
desktop_key() {  # desktop_key FILE KEY
  sed -n "s/^$2=//p" "$1" | head -n 1
}

is_elf_executable() {  # is_elf_executable FILE
  [ -f "$1" ] && [ -x "$1" ] && [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = '177ELF' ]
}

# check_layout ROOT PREFIX DATA_DIR EXPECT_TOOL
#   ROOT: the scratch root the tree was installed or unpacked into;
#   PREFIX: the install prefix inside it; DATA_DIR: the help page folder
#   the program was compiled to search (its QVR_DATA_DIR); EXPECT_TOOL: 1 when quillonvr-tool ships.
check_layout() {
  local root=$1 prefix=$2 data_dir=$3 expect_tool=$4
  local usr="$root$prefix"
  local program="$usr/bin/quillonvr"

  is_elf_executable "$program" || fail "$program is not an executable program"

  # Help pages: in the folder compiled into the program, unchanged.
  local page
  for page in qvlnhelp.htm qvlnhelp-nl-def-02.htm; do
    if [ -f "$root$data_dir/$page" ]; then
      cmp -s "$root$data_dir/$page" "$source_data/help/$page" ||
        fail "$root$data_dir/$page differs from data/help/$page"
    else
      fail "help page $page not installed in $data_dir"
    fi
  done

  # Launcher: Exec and Icon are bare names, found on the standard paths.
  local desktop="$usr/share/applications/quillonvr.desktop"
  if [ -f "$desktop" ]; then
    local exec icon
    exec=$(desktop_key "$desktop" Exec)
    exec=${exec%% *}
    icon=$(desktop_key "$desktop" Icon)
    case $exec in
      */* | '') fail "$desktop: Exec=$exec is not a bare program name" ;;
      *) is_elf_executable "$usr/bin/$exec" || fail "$desktop: Exec=$exec is not in $prefix/bin" ;;
    esac
    case $icon in
      */* | '') fail "$desktop: Icon=$icon is not a bare icon name" ;;
      *) [ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
           fail "$desktop: Icon=$icon has no scalable icon in hicolor" ;;
    esac
    grep -q '^Path=' "$desktop" && fail "$desktop pins the working directory (Path=)"
  else
    fail "launcher $desktop not installed"
  fi

  # Bitmap icons are optional; when present they must be the size they claim.
  local size png
  for size in 48 128; do
    png="$usr/share/icons/hicolor/${size}x$size/apps/quillonvr.png"
    if [ -f "$png" ] && command -v file >/dev/null 2>&1; then
      file -b "$png" | grep -q "PNG image data, $size x $size" || fail "$png is not a ${size}x$size PNG"
    fi
  done

  # AppStream: the component points at the installed launcher and program.
  local metainfo="$usr/share/metainfo/io.github.quillonvr.QuillonVR.metainfo.xml"
  if [ -f "$metainfo" ]; then
    local launchable binary
    launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
    binary=$(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$metainfo")
    [ -n "$launchable" ] && [ -f "$usr/share/applications/$launchable" ] ||
      fail "$metainfo launches '$launchable', which is not installed"
    [ -n "$binary" ] && [ -x "$usr/bin/$binary" ] ||
      fail "$metainfo provides '$binary', which is not installed"
    grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" ||
      fail "$metainfo does not state GPL-3.0-or-later"
  else
    fail "metainfo $metainfo not installed"
  fi

  [ -f "$usr/share/man/man1/quillonvr.1" ] || fail "manual page quillonvr.1 not installed"

  local copyright="$usr/share/doc/quillonvr/copyright"
  if [ -f "$copyright" ]; then
    grep -q '^License: GPL-3+$' "$copyright" || fail "$copyright does not license the program GPL-3+"
    grep -q '/usr/share/common-licenses/GPL-3' "$copyright" || fail "$copyright does not point at the GPL text"
  else
    fail "copyright file $copyright not installed"
  fi

  # The hamlib module: where the program looks for it (its folder's
  # ../lib/quillonvr), linking libhamlib, which the program itself does not.
  local module="$usr/lib/quillonvr/quillonvr-hamlib.so"
  if [ -f "$module" ]; then
    if command -v readelf >/dev/null 2>&1; then
      local module_needs module_symbols program_needs
      module_needs=$(readelf -d "$module")
      module_symbols=$(readelf --dyn-syms -W "$module")
      program_needs=$(readelf -d "$program")
      grep -q 'NEEDED.*\[libhamlib\.so' <<<"$module_needs" || fail "$module does not link libhamlib"
      grep -q ' quillonvr_hamlib_module$' <<<"$module_symbols" ||
        fail "$module does not export quillonvr_hamlib_module"
      if grep -q 'NEEDED.*\[libhamlib' <<<"$program_needs"; then fail "$program links libhamlib itself"; fi
    fi
  else
    fail "hamlib module $module not installed"
  fi

  if [ "$expect_tool" = 1 ]; then
    is_elf_executable "$usr/bin/quillonvr-tool" || fail "quillonvr-tool not installed in $prefix/bin"
    ls "$usr/share/man/man1/quillonvr-tool.1"* >/dev/null 2>&1 ||
      fail "manual page quillonvr-tool.1 not installed"
  fi
}
