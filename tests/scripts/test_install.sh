#!/usr/bin/env bash
# What `cmake --install` puts under a prefix for a Linux desktop: the program
# in bin, a desktop entry that desktop-file-validate accepts and that offers
# the program for PDF files, the desktop database that file managers read
# for "Open with" listing that entry for PDFs, and the icon that the entry
# names.
# Needs desktop-file-utils (scripts/install-deps.sh).
set -euo pipefail

build_dir="${SANDREL_BUILD_DIR:?SANDREL_BUILD_DIR must name the build folder}"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

[[ -x "$prefix/bin/sandrel" ]] || fail "no program at bin/sandrel"
entry="$prefix/share/applications/sandrel.desktop"
[[ -f "$entry" ]] || fail "no desktop entry at share/applications/sandrel.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate refuses the entry"

# The value of a key in the [Desktop Entry] group.
value() {
  awk -F= -v key="$1" '
    /^\[/ { group = $0 }
    group == "[Desktop Entry]" && $1 == key { print substr($0, length(key) + 2) }' "$entry"
}
[[ "$(value Type)" == "Application" ]] || fail "Type: $(value Type)"
[[ "$(value Name)" == "Sandrel" ]] || fail "Name: $(value Name)"
[[ "$(value Exec)" == "sandrel %F" ]] || fail "Exec: $(value Exec)"
[[ "$(value MimeType)" == "application/pdf;" ]] || fail "MimeType: $(value MimeType)"
[[ ";$(value Categories);" == *";Office;"* ]] || fail "Categories: $(value Categories)"

# GIO-based file managers offer a program for a file type from the folder's
# mimeinfo.cache, which update-desktop-database makes.
cache="$prefix/share/applications/mimeinfo.cache"
[[ -f "$cache" ]] || fail "no mimeinfo.cache beside the entry: the desktop database was not updated"
grep -qx 'application/pdf=\(.*;\)\?sandrel\.desktop;.*' "$cache" ||
  fail "mimeinfo.cache does not offer sandrel.desktop for application/pdf: $(grep '^application/pdf=' "$cache")"

icon="$prefix/share/icons/hicolor/scalable/apps/$(value Icon).svg"
[[ -f "$icon" ]] || fail "the icon that the entry names is not at $icon"
/usr/bin/python3 - "$icon" <<'PY' || fail "the icon is not an SVG image"
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "{http://www.w3.org/2000/svg}svg", root.tag
PY
echo "install: program, desktop entry, desktop database and icon in place"
