#!/bin/sh
# dovetta-cli as a user runs it: text from a file and from standard input,
# the exit status with and without --strict, and the line for older formats.
#   check_cli.sh DOVETTA_CLI
set -u
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

printf 'ou3twj ga\\r h)ga/phsen\n' > "$dir/john.txt"
[ "$("$cli" convert "$dir/john.txt")" = "οὕτως γὰρ ἠγάπησεν" ] || fail "a text file"
[ "$(printf 'lo/goj' | "$cli" convert)" = "λόγος" ] || fail "standard input"

"$cli" convert -o "$dir/out.txt" "$dir/john.txt" || fail "-o"
[ "$(cat "$dir/out.txt")" = "οὕτως γὰρ ἠγάπησεν" ] || fail "-o wrote something else"
"$cli" convert -o "$dir/john.txt" "$dir/john.txt" 2>/dev/null && fail "-o over the input"

printf '1 a\n' > "$dir/loose.txt"
"$cli" convert "$dir/loose.txt" >/dev/null 2>"$dir/err" || fail "warnings alone fail"
grep -q "loose.txt:1:1: warning" "$dir/err" || fail "the warning names line and column: $(cat "$dir/err")"
"$cli" convert --strict "$dir/loose.txt" >/dev/null 2>&1 && fail "--strict with a warning exits 0"

touch "$dir/old.doc"
"$cli" convert "$dir/old.doc" 2>"$dir/err" && fail ".doc exits 0"
grep -q "save it as .docx" "$dir/err" || fail ".doc: $(cat "$dir/err")"

"$cli" chart "$dir/chart.pdf" || fail "chart"
head -c 5 "$dir/chart.pdf" | grep -q "%PDF-" || fail "chart.pdf is no PDF"
"$cli" chart "$dir/chart.doc" 2>/dev/null && fail "chart.doc exits 0"
"$cli" chart --paper a5 "$dir/c.pdf" 2>/dev/null && fail "--paper a5 exits 0"
[ -e "$dir/c.pdf" ] && fail "a refused chart left a file"

"$cli" --version | grep -q "dovetta-cli 1.1" || fail "--version"
"$cli" convert --help | grep -q -- "--strict" || fail "convert --help"
"$cli" frobnicate 2>/dev/null && fail "an unknown command exits 0"
echo ok
