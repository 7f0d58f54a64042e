#!/bin/sh
# SPDX-License-Identifier: MIT
# dovetta-cli's bash completion, as bash runs it on Tab: the commands, each
# command's options from its --help, the values of --paper, --to and
# --from, and the files each command takes.
#   check_completion.sh COMPLETION DOVETTA_CLI
set -u
if ! command -v bash >/dev/null 2>&1; then
  echo "skipped: bash is not installed"
  exit 77
fi
completion=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
cli_dir=$(cd "$(dirname "$2")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/folder"
touch "$dir/essay.docx" "$dir/notes.txt" "$dir/photo.jpg" "$dir/chart.pdf" "$dir/spionic.kmp"
failures=0

# row NAME WANT -- WORDS...: the sorted completions of the last word.
row() {
  name=$1 want=$2
  shift 3
  got=$(cd "$dir" && PATH="$cli_dir:$PATH" bash -c '
    . "$0"
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _dovetta_cli
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | tr "\n" " "' "$completion" "$@")
  got=${got% }
  [ "$got" = "$want" ] || { echo "FAIL: $name: \"$got\", not \"$want\""; failures=$((failures + 1)); }
}

row "the commands"         "--help --version chart convert keyboard keys" -- dovetta-cli ""
row "a command begun"      "chart convert" -- dovetta-cli c
row "convert's options"    "--font --force --from" -- dovetta-cli convert --f
row "chart's options"      "--dpi" -- dovetta-cli chart --d
row "--paper"              "a4 letter" -- dovetta-cli chart --paper ""
row "--to"                 "docx odt spionic" -- dovetta-cli convert --to ""
row "--from"               "beta-code spionic" -- dovetta-cli convert --from ""
row "convert's files"      "essay.docx folder notes.txt" -- dovetta-cli convert ""
row "-r takes folders"     "folder" -- dovetta-cli convert -r ""
row "--output-dir"         "folder" -- dovetta-cli convert -r --output-dir ""
row "chart's files"        "chart.pdf folder" -- dovetta-cli chart ""
row "keyboard's files"     "folder spionic.kmp" -- dovetta-cli keyboard ""

[ "$failures" = 0 ] || exit 1
echo ok
