#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Checks the files the program installs for the desktop: the launcher entry,
# the AppStream metainfo, the icon and the two help pages.
#
# Usage: validate_desktop_files.sh [SOURCE_DIR]
#   SOURCE_DIR defaults to the checkout that holds this script.
# Needs desktop-file-validate (desktop-file-utils), appstreamcli (appstream)
# and xmllint (libxml2-utils). Exit status: 0 all good, 1 a check failed,
# 77 a required tool is missing (so a test runner can report a skip).

set -u

src_dir=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
data="$src_dir/data"
desktop="$data/quillonvr.desktop"
metainfo="$data/io.github.quillonvr.QuillonVR.metainfo.xml"
icon="$data/quillonvr.svg"
help_pages="$data/help/qvlnhelp.htm $data/help/qvlnhelp-nl-def-02.htm"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

for tool in desktop-file-validate appstreamcli; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool not found (install desktop-file-utils and appstream)" >&2
    exit 77
  fi
done

for f in "$desktop" "$metainfo" "$icon" $help_pages; do
  [ -f "$f" ] || fail "missing file $f"
done
[ "$failures" -eq 0 ] || exit 1

# --- Launcher entry --------------------------------------------------------
# desktop-file-validate exits non-zero on errors; its warnings are worth
# fixing too, so any output counts as a failure.
if ! out=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$out" ]; then
  fail "desktop-file-validate $desktop"
  printf '%s\n' "$out" >&2
fi
# Path= would pin the working directory, where KORVTONE.INI lives.
grep -q '^Path=' "$desktop" && fail "$desktop sets Path=; the program must start in the home directory"
grep -qx 'Icon=quillonvr' "$desktop" || fail "$desktop: Icon= does not name quillonvr (the installed icon)"

# --- AppStream metainfo ----------------------------------------------------
if ! appstreamcli validate --no-net "$metainfo"; then
  fail "appstreamcli validate $metainfo"
fi
grep -q '<launchable type="desktop-id">quillonvr.desktop</launchable>' "$metainfo" ||
  fail "$metainfo does not launch quillonvr.desktop"

# --- Icon and help pages (need xmllint) ------------------------------------
if command -v xmllint >/dev/null 2>&1; then
  xmllint --noout --nonet "$icon" || fail "$icon is not well-formed XML"
  grep -q 'viewBox="0 0 128 128"' "$icon" || fail "$icon has no 128x128 viewBox"
  # The icon must draw on its own: no links to files or the network.
  grep -Eq '(xlink:)?href="[^#]' "$icon" && fail "$icon refers to an outside resource"

  for page in $help_pages; do
    # xmllint --html reports problems on stderr but exits 0; its HTML 4 parser
    # does not know the HTML5 sectioning tags, so only those reports are let through.
    errors=$(xmllint --html --noout --nonet "$page" 2>&1 >/dev/null |
      grep 'error' |
      grep -Ev 'Tag (nav|header|footer|main|section|article|aside|figure|figcaption|mark|time) invalid')
    [ -z "$errors" ] || { fail "$page is not well-formed HTML"; printf '%s\n' "$errors" >&2; }

    grep -qi '<meta charset="utf-8">' "$page" || fail "$page does not declare UTF-8"
    iconv -f UTF-8 -t UTF-8 "$page" >/dev/null 2>&1 || fail "$page is not valid UTF-8"
    grep -qi '<script' "$page" && fail "$page contains a script"
    grep -Eqi '(src|href)="(https?:|//|file:)|<link |@import|url\(' "$page" &&
      fail "$page loads an outside resource"

    # Every in-page link must land on an id of the same page.
    for anchor in $(grep -o 'href="#[^"]*"' "$page" | sed 's/^href="#//; s/"$//' | sort -u); do
      grep -q "id=\"$anchor\"" "$page" || fail "$page links to #$anchor, which it does not define"
    done
  done
else
  echo "NOTE: xmllint not found (libxml2-utils); icon and help page checks skipped" >&2
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "desktop files OK"
exit 0
