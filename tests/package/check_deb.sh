#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian package from a build folder into a temporary folder and
# checks what a user installs: its Depends names the Qt libraries, the
# program is stripped, the desktop entry, icon, metainfo, manual pages,
# completion, copyright and changelog are there, and lintian finds no error.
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
[ "$(dpkg-deb -f "$deb" Suggests)" = "qt6-wayland, libreoffice-writer-nogui, keyman" ] ||
  fail "Suggests: $(dpkg-deb -f "$deb" Suggests)"
[ -z "$(dpkg-deb -f "$deb" Recommends)" ] || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"

contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/dovetta ./usr/bin/dovetta-cli ./usr/bin/dovetta-convert \
         ./usr/share/applications/com.marnholt.Dovetta.Converter.desktop \
         ./usr/share/applications/com.marnholt.Dovetta.desktop \
         ./usr/share/icons/hicolor/scalable/apps/com.marnholt.Dovetta.svg \
         ./usr/share/icons/hicolor/scalable/apps/com.marnholt.Dovetta.Converter.svg \
         ./usr/share/metainfo/com.marnholt.Dovetta.metainfo.xml \
         ./usr/share/dovetta/spionic.kmp ./usr/share/dovetta/spionic.kmn \
         ./usr/share/man/man1/dovetta.1.gz ./usr/share/man/man1/dovetta-cli.1.gz \
         ./usr/share/man/man1/dovetta-convert.1.gz ./usr/share/bash-completion/completions/dovetta-cli \
         ./usr/share/doc/dovetta/copyright ./usr/share/doc/dovetta/changelog.gz; do
  echo "$contents" | grep -q " $f\$" || fail "the package lacks $f"
done

dpkg-deb -x "$deb" "$out/root"
file "$out/root/usr/bin/dovetta" | grep -q ', stripped' || fail "usr/bin/dovetta is not stripped"
grep -qx 'Exec=/usr/bin/dovetta' "$out/root/usr/share/applications/com.marnholt.Dovetta.desktop" ||
  fail "the desktop entry does not start /usr/bin/dovetta"

# Debian's own checks of a package. Errors fail; warnings are shown.
if command -v lintian >/dev/null 2>&1; then
  lintian --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1 || true
  grep -v 'running with root privileges' "$out/lintian.log" || true
  grep -q '^E: ' "$out/lintian.log" && fail "lintian finds errors in the package"
else
  echo "skipped: lintian, as it is not installed (./dev test installs it)"
fi
echo "ok: $(basename "$deb")"
