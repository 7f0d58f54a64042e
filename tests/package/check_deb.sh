#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian package from a build folder into a temporary folder and
# checks what a user installs: its Depends names the Qt libraries, the
# program is stripped, and the desktop entry, icon and metainfo are there.
#   check_deb.sh BUILD_DIR
set -eu
build=$1
for tool in dpkg-deb dpkg-shlibdeps file; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (Debian packages dpkg-dev and file; ./dev test installs them)"
    exit 77
  fi
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; fail "cpack failed"; }
deb=$(ls "$out"/*.deb)

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
echo "$depends" | grep -q 'libqt6widgets6' || fail "Depends does not name libqt6widgets6"
echo "$depends" | grep -q 'fonts-dejavu-core' || fail "Depends does not name fonts-dejavu-core"

contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/dovetta ./usr/bin/dovetta-cli ./usr/bin/dovetta-convert \
         ./usr/share/applications/com.marnholt.Dovetta.Converter.desktop \
         ./usr/share/applications/com.marnholt.Dovetta.desktop \
         ./usr/share/icons/hicolor/scalable/apps/com.marnholt.Dovetta.svg \
         ./usr/share/icons/hicolor/scalable/apps/com.marnholt.Dovetta.Converter.svg \
         ./usr/share/metainfo/com.marnholt.Dovetta.metainfo.xml \
         ./usr/share/dovetta/spionic.kmp ./usr/share/dovetta/spionic.kmn; do
  echo "$contents" | grep -q " $f\$" || fail "the package lacks $f"
done

dpkg-deb -x "$deb" "$out/root"
file "$out/root/usr/bin/dovetta" | grep -q ', stripped' || fail "usr/bin/dovetta is not stripped"
grep -qx 'Exec=/usr/bin/dovetta' "$out/root/usr/share/applications/com.marnholt.Dovetta.desktop" ||
  fail "the desktop entry does not start /usr/bin/dovetta"
echo "ok: $(basename "$deb")"
