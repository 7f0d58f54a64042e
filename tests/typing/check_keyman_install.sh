#!/bin/sh
# SPDX-License-Identifier: MIT
# Keyman for Linux's installer takes the package that `dovetta-cli keyboard`
# writes: installed for a user of its own, it is listed with its name.
# Usage: check_keyman_install.sh DOVETTA-CLI
set -u
cli=$1
if ! command -v km-package-install >/dev/null 2>&1; then
  echo "km-package-install is not installed (./dev test installs keyman)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/.cache" "$work/home/.local/share" "$work/bin"
# The installer restarts IBus after installing; a test starts none.
for tool in ibus ibus-daemon; do
  printf '#!/bin/sh\nexit 0\n' >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
fail() { echo "FAIL: $*"; exit 1; }

"$cli" keyboard "$work/spionic.kmp" || fail "dovetta-cli keyboard failed"
# KEYMAN_NOSENTRY: the installer reports no error over the network.
as_user() { env HOME="$work/home" USER=dovetta-test KEYMAN_NOSENTRY=1 PATH="$work/bin:$PATH" "$@"; }
as_user dbus-run-session -- km-package-install -f "$work/spionic.kmp" >"$work/log" 2>&1 ||
  fail "km-package-install refused the package: $(cat "$work/log")"
as_user km-package-list-installed >"$work/list" 2>&1
grep -q "SPIonic keys, Unicode Greek, version: " "$work/list" || fail "not listed as installed: $(cat "$work/list")"
[ -f "$work/home/.local/share/keyman/spionic/spionic_keys.kmx" ] || fail "the keyboard's file is not installed"
echo ok
