#!/bin/sh
# SPDX-License-Identifier: MIT
# The manual pages the build writes: man reads each without a warning, and
# dovetta-cli's has a section for every command of its table, with each
# option that the command's --help lists.
#   check_man_pages.sh BUILD_DIR
set -u
build=$1
if ! command -v man >/dev/null 2>&1; then
  echo "skipped: man is not installed (Debian package man-db)"
  exit 77
fi
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
shown() { MANWIDTH=200 man -l "$1" 2>/dev/null | col -b; }

for program in dovetta dovetta-convert dovetta-cli; do
  page=$build/man/$program.1
  [ -s "$page" ] || { fail "no page $page"; continue; }
  warnings=$(LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$program.1: $warnings"
  text=$(shown "$page")
  for want in "NAME" "SYNOPSIS" "--help" "--version" "SEE ALSO"; do
    printf '%s\n' "$text" | grep -q -- "$want" || fail "$program.1 lacks $want"
  done
  [ "$(zcat "$page.gz")" = "$(cat "$page")" ] || fail "$program.1.gz is not $program.1"
done

cli=$build/dovetta-cli
text=$(shown "$build/man/dovetta-cli.1")
commands=$("$cli" --help | awk '/^Commands:$/ { on = 1; next } /^[^ ]/ || /^$/ { on = 0 } on { print $1 }')
[ -n "$commands" ] || fail "dovetta-cli --help lists no commands"
for c in $commands; do
  # The command's section runs from its heading to the next one.
  section=$(printf '%s\n' "$text" | awk -v c="$c" '$0 == "   " c { on = 1; next } /^   [a-z]/ { on = 0 } on')
  [ -n "$section" ] || { fail "dovetta-cli.1 has no section for $c"; continue; }
  printf '%s\n' "$section" | grep -q "dovetta-cli $c " || fail "the section of $c lacks its usage"
  for option in $("$cli" "$c" --help | grep -Eo -- '--[a-z][a-z-]*' | sort -u); do
    printf '%s\n' "$section" | grep -q -- "$option" || fail "the section of $c lacks $option"
  done
done

[ "$failures" = 0 ] || exit 1
echo ok
