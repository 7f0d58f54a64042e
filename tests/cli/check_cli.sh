#!/bin/sh
# SPDX-License-Identifier: MIT
# dovetta-cli as a user runs it, one row per case: the command, its exit
# status, what it prints on standard output and on standard error, and
# what the files hold afterwards.
#   check_cli.sh DOVETTA_CLI
set -u
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dir=$(mktemp -d)
trap 'chmod -R u+w "$dir"; rm -rf "$dir"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

john='οὕτως γὰρ ἠγάπησεν'
printf 'ou3twj ga\\r h)ga/phsen\n' > "$dir/john.txt"
printf 'lo/goj\n' > "$dir/logos.txt"
printf '\357\273\277lo/goj\n' > "$dir/bom8.txt"
printf '\377\376l\000o\000/\000g\000o\000j\000\n\000' > "$dir/le.txt"
printf '\376\377\000l\000o\000/\000g\000o\000j\000\n' > "$dir/be.txt"
printf 'lo/goj \351\n' > "$dir/cp1252.txt"
printf '1 a\n' > "$dir/loose.txt"
touch "$dir/old.doc"
printf 'not a zip\n' > "$dir/text.docx"
printf '<html><body><p>lo/goj <font face="SPIonic">lo/goj</font></p></body></html>\n' > "$dir/page.html"
mkdir "$dir/folder" "$dir/home" "$dir/site"
cp "$dir/page.html" "$dir/site/index.htm"
chmod a-w "$dir/home"

# row NAME EXIT STDOUT STDERR -- COMMAND...
# STDOUT is compared whole; STDERR is a grep -E pattern, "" for nothing at all.
row() {
  name=$1 want_exit=$2 want_out=$3 want_err=$4
  shift 5
  out=$(cd "$dir" && "$@" 2>"$dir/err")
  got=$?
  [ "$got" = "$want_exit" ] || fail "$name: exit $got, not $want_exit; stderr: $(cat "$dir/err")"
  [ "$out" = "$want_out" ] || fail "$name: stdout \"$out\", not \"$want_out\""
  if [ -z "$want_err" ]; then
    [ -s "$dir/err" ] && fail "$name: stderr not empty: $(cat "$dir/err")"
  else
    grep -Eq -- "$want_err" "$dir/err" || fail "$name: stderr lacks /$want_err/: $(cat "$dir/err")"
  fi
}

row "a text file"          0 "$john"   ""  -- "$cli" convert john.txt
row "standard input"       0 "λόγος"   ""  -- sh -c "printf 'lo/goj' | '$cli' convert"
row "- is standard input"  0 "λόγος"   ""  -- sh -c "'$cli' convert - < logos.txt"
row "-o - is stdout"       0 "λόγος"   ""  -- "$cli" convert -o - logos.txt
[ -e "$dir/-" ] && fail "-o - made a file named -"
row "UTF-8 mark dropped"   0 "λόγος"   ""  -- "$cli" convert --strict bom8.txt
row "UTF-16 LE"            0 "λόγος"   ""  -- "$cli" convert --strict le.txt
row "UTF-16 BE"            0 "λόγος"   ""  -- "$cli" convert --strict be.txt
row "Windows-1252"         0 "λόγος é" "^cp1252.txt: not UTF-8; read as Windows-1252$" -- "$cli" convert cp1252.txt
mkfifo "$dir/fifo.txt"
row "a FIFO, read once"    0 "λόγος"   ""  -- sh -c "printf 'lo/goj' > fifo.txt & '$cli' convert fifo.txt"
row "two files in order"   0 "λόγος
$john" "" -- "$cli" convert logos.txt john.txt
row "no XDG_RUNTIME_DIR, HOME unwritable" 0 "$john" "" -- env -u XDG_RUNTIME_DIR HOME="$dir/home" "$cli" convert john.txt

row "a warning"            0 "῎ α"    "^loose.txt:1:1: warning" -- "$cli" convert loose.txt
row "--strict, a warning"  1 "῎ α"    "warning" -- "$cli" convert --strict loose.txt
row "typing habits"        0 "ἀλλ’ ἐγώ
ἔφη “καλῶς”" "^<stdin>:1:5: note: read as elision$" -- sh -c "printf '%s\\n' 'a)ll) e)gw/' 'e)/fh \"kalw=j\"' | '$cli' convert --strict"
row "Beta Code"            0 "Ἐν ἀρχῇ ἦν ὁ λόγος" "" -- sh -c "printf '*)en a)rxh=| h)=n o( lo/gos' | '$cli' convert --from beta-code"
row "to SPIonic and back"  0 "ᾧ Ἄ" "" -- sh -c "printf 'ᾧ Ἄ' | '$cli' convert --to spionic | '$cli' convert"
row "to SPIonic, no key"   0 "a)ll' ж" "^<stdin>:1:6: warning: a character the font cannot give" -- sh -c "printf 'ἀλλ’ ж' | '$cli' convert --to spionic"
row "which keys"           0 "ᾧ  w(~|  w: omega; (: rough breathing, wide; ~: circumflex, wide; |: iota subscript" "" -- "$cli" keys ᾧ
row "which keys, none"     1 "" "^dovetta-cli: ж: the font has no keys that give it$" -- "$cli" keys ж
row "Beta Code, no folders" 2 "" "--from beta-code converts text files one by one" -- "$cli" convert -r --from beta-code folder
row "habits, as typed"     0 "ἀλλ̓ ἐγώ" "" -- sh -c "printf '%s\\n' 'a)ll) e)gw/' | '$cli' convert --as-typed"
row "a missing file"       1 ""       "^dovetta-cli: nosuch.txt: No such file or directory$" -- "$cli" convert nosuch.txt
row "a folder as input"    1 ""       "^dovetta-cli: folder: is a directory$" -- "$cli" convert folder
row "an older format"      1 ""       "^dovetta-cli: old.doc: .*save it as .docx" -- "$cli" convert old.doc
row "text named .docx"     1 ""       "^dovetta-cli: text.docx: " -- "$cli" convert text.docx
row "--to neither kind"    2 ""       "--to is docx, odt or spionic, not pdf" -- "$cli" convert --to pdf john.txt
if command -v soffice >/dev/null 2>&1; then
  printf '{\\rtf1\\ansi{\\fonttbl{\\f0 SPIonic;}}\\f0 lo/goj\\par}' > "$dir/old.rtf"
  row "--to odt"           0 ""       "into old-unicode.odt" -- "$cli" convert --to odt old.rtf
  [ "$(head -c 2 "$dir/old-unicode.odt")" = PK ] || fail "--to odt wrote no OpenDocument"
else
  echo "skipped: --to odt, as LibreOffice (soffice) is not installed"
fi
[ -e "$dir/text-unicode.docx" ] && fail "a text named .docx was written as a document"

page='<html><body><p>lo/goj <font face="Times New Roman">&#x3BB;&#x3CC;&#x3B3;&#x3BF;&#x3C2;</font></p></body></html>'
row "an HTML page"         0 ""       "^page.html: 1 run of SPIonic text converted into page-unicode.html$" -- "$cli" convert page.html
[ "$(cat "$dir/page-unicode.html")" = "$page" ] || fail "the page: $(cat "$dir/page-unicode.html")"
row "a folder with a page" 0 ""       "1 file converted, 0 skipped" -- "$cli" convert -r site
[ "$(cat "$dir/site/index-unicode.htm")" = "$page" ] || fail "the page in a folder: $(cat "$dir/site/index-unicode.htm")"
# A folder of notes: only the Greek converts, and the rest says why.
mkdir "$dir/notes"
printf 'Notes for chapter one: read the Iliad again.\n' > "$dir/notes/english.txt"
printf '<html><body><p>The syllabus, in English.</p></body></html>\n' > "$dir/notes/syllabus.html"
printf 'a)ll) e)gw/ ou)k e)/fhn tou=to to\\ e)/rgon.\n' > "$dir/notes/greek.txt"
row "a folder of notes"    0 ""       "^notes/english.txt: reads as plain text; name it, or use --text to convert it$" -- "$cli" convert -r notes
grep -q "^notes/syllabus.html: no SPIonic text in it; skipped$" "$dir/err" || fail "a folder of notes: the page says nothing: $(cat "$dir/err")"
grep -q "1 file converted, 2 skipped" "$dir/err" || fail "a folder of notes: $(cat "$dir/err")"
[ "$(cat "$dir/notes/greek-unicode.txt")" = "ἀλλ’ ἐγώ οὐκ ἔφην τοῦτο τὸ ἔργον." ] || fail "a folder of notes: the Greek: $(cat "$dir/notes/greek-unicode.txt")"
[ -e "$dir/notes/english-unicode.txt" ] || [ -e "$dir/notes/syllabus-unicode.html" ] && fail "a folder of notes: the English was written"

row "-o a new file"        0 ""       "" -- "$cli" convert -o out.txt john.txt
[ "$(cat "$dir/out.txt")" = "$john" ] || fail "-o wrote something else"
row "-o exists"            1 ""       "^dovetta-cli: out.txt: exists; --force writes over it$" -- "$cli" convert -o out.txt logos.txt
[ "$(cat "$dir/out.txt")" = "$john" ] || fail "-o without --force changed the file"
row "-o exists, --force"   0 ""       "" -- "$cli" convert --force -o out.txt logos.txt
[ "$(cat "$dir/out.txt")" = "λόγος" ] || fail "--force did not write over the file"
row "-o over the input"    1 ""       "john.txt: is an input of this command" -- "$cli" convert --force -o john.txt john.txt
[ "$(cat "$dir/john.txt")" = 'ou3twj ga\r h)ga/phsen' ] || fail "the input changed"
row "umask 022"            0 "644"    "" -- sh -c "umask 022 && '$cli' convert -o u022.txt logos.txt && stat -c %a u022.txt"
row "umask 077"            0 "600"    "" -- sh -c "umask 077 && '$cli' convert -o u077.txt logos.txt && stat -c %a u077.txt"

# 10 MB of NULs: every byte passes through, 20 warnings and one count.
row "a flood of NULs"      0 "10000000 21" "" -- sh -c "head -c 10000000 /dev/zero | '$cli' convert 2>'$dir/flood' | wc -c | tr -d ' \\n'; printf ' '; wc -l < '$dir/flood'"
grep -q "^<stdin>: 9999980 more warnings not shown$" "$dir/flood" || fail "the flood's count: $(tail -1 "$dir/flood")"

row "no command"           2 ""       "^Usage: dovetta-cli COMMAND" -- "$cli"
row "an unknown command"   2 ""       "^dovetta-cli: unknown command 'frobnicate'$" -- "$cli" frobnicate
row "an unknown option"    2 ""       "^dovetta-cli: unknown option '--bogus'$" -- "$cli" convert --bogus
row "an unknown short one" 2 ""       "^dovetta-cli: unknown option '-Z'$" -- "$cli" chart -Z c.pdf
row "a missing value"      2 ""       "^dovetta-cli: missing value after '--font'$" -- "$cli" convert --font
row "-r without folders"   2 ""       "-r needs the folders" -- "$cli" convert -r
row "--jobs not a number"  2 ""       "--jobs is a number" -- "$cli" convert -r --jobs x folder
# A usage error is one line, and one that says where the help is.
row "the command's usage"  2 ""       "^Try 'dovetta-cli convert --help'\.$" -- "$cli" convert -r --jobs x folder
[ "$(wc -l < "$dir/err")" = 2 ] || fail "a usage error says more than two lines: $(cat "$dir/err")"
row "chart's usage"        2 ""       "^Try 'dovetta-cli chart --help'\.$" -- "$cli" chart
[ "$(wc -l < "$dir/err")" = 2 ] || fail "chart's usage error says more than two lines: $(cat "$dir/err")"
row "--quiet or --verbose" 2 ""       "^dovetta-cli: --quiet and --verbose" -- "$cli" convert -q -v john.txt

# --quiet keeps warnings and errors; --verbose names each file first.
row "--quiet"              0 "λόγος é
῎ α" "^loose.txt:1:1: warning" -- "$cli" convert -q cp1252.txt loose.txt
grep -q "read as Windows-1252" "$dir/err" && fail "--quiet said the encoding: $(cat "$dir/err")"
row "--quiet, an error"    1 ""       "^dovetta-cli: nosuch.txt: No such file" -- "$cli" convert --quiet nosuch.txt
row "--verbose"            0 "λόγος
$john" "^john.txt: converting$" -- "$cli" convert -v logos.txt john.txt
[ "$(head -n 1 "$dir/err")" = "logos.txt: converting" ] || fail "--verbose did not name logos.txt first: $(cat "$dir/err")"

# In a folder, an output that is there already is skipped, and counted so.
mkdir "$dir/again"
printf 'lo/goj e)gw/ ou)k oi)=da\n' > "$dir/again/a.txt"
row "-r, a first time"     0 ""       "^dovetta-cli: 1 file converted, 0 skipped, 0 with warnings, 0 failed$" -- "$cli" convert -r again
row "-r, outputs exist"    0 ""       "^dovetta-cli: 0 files converted, 1 skipped \(1 whose output exists\), 0 with warnings, 0 failed$" -- "$cli" convert -r again
grep -q "^dovetta-cli: again/a-unicode.txt: exists; --force writes over it$" "$dir/err" || fail "-r did not name the output there: $(cat "$dir/err")"
row "-r --strict, exists"  1 ""       "1 whose output exists" -- "$cli" convert -r --strict again

# The bar, on a terminal (script gives one, of no size: COLUMNS says it):
# where TERM=dumb no escape sequence, no line wider than COLUMNS, and the
# escape in a file's name shown as \x1B.
if command -v script >/dev/null 2>&1; then
  mkdir "$dir/bar"
  printf 'lo/goj e)gw/ ou)k oi)=da\n' > "$dir/bar/$(printf 'red\033[31m')-a-long-name-to-cut.txt"
  bar() { (cd "$dir" && script -qec "env TERM=$1 COLUMNS=$2 '$cli' convert -r --force bar" /dev/null) | tr '\r' '\n'; }
  dumb=$(bar dumb 80)
  printf '%s' "$dumb" | grep -q "$(printf '\033')" && fail "the bar wrote escapes where TERM=dumb: $(printf '%s' "$dumb" | od -c | head)"
  printf '%s\n' "$dumb" | grep -qF '] 0/1 bar/red\x1B[31m-a-long-name-to-cut.txt' || fail "the bar did not show the name escaped: $dumb"
  narrow=$(bar dumb 40)
  printf '%s\n' "$narrow" | grep -q 'to-cut.txt$' || fail "the bar at COLUMNS=40 lost the end of the name: $narrow"
  printf '%s\n' "$narrow" | awk '/^\[/ && length($0) > 39 { bad = 1 } END { exit !bad }' && fail "the bar ran past COLUMNS=40: $narrow"
  bar xterm 60 | grep -q "$(printf '\033\\[K')" || fail "the bar did not clear its line on a terminal"
else
  echo "skipped: the bar's rows, as script is not installed"
fi
"$cli" convert --help | tr -s '\n ' '  ' | grep -q "an output that exists was skipped" || fail "--help does not say what --strict does of outputs there"
row "--version"            0 "dovetta-cli 1.1.0.0" "" -- "$cli" --version
bin=$(dirname "$cli")
row "dovetta --version, no display"  0 "dovetta 1.1.0.0" "" -- env -u DISPLAY -u WAYLAND_DISPLAY "$bin/dovetta" --version
row "dovetta --help, no display"     0 "Usage: dovetta [options]" "" -- sh -c "env -u DISPLAY -u WAYLAND_DISPLAY '$bin/dovetta' --help | head -n 1"
row "dovetta-convert --version"      0 "dovetta-convert 1.1.0.0" "" -- env -u DISPLAY -u WAYLAND_DISPLAY "$bin/dovetta-convert" --version
row "dovetta-convert --help"         0 "Usage: dovetta-convert [options] [FILE...]" "" -- sh -c "env -u DISPLAY -u WAYLAND_DISPLAY '$bin/dovetta-convert' -h | head -n 1"
"$cli" --help | grep -q "convert   Convert SPIonic" || fail "--help lists the commands"
"$cli" convert --help | grep -q -- "--strict" || fail "convert --help"

row "chart"                0 ""       "" -- "$cli" chart chart.pdf
head -c 5 "$dir/chart.pdf" | grep -q "%PDF-" || fail "chart.pdf is no PDF"
row "chart.doc"            1 ""       "^dovetta-cli: chart.doc: the chart is written as" -- "$cli" chart chart.doc
row "chart exists"         1 ""       "^dovetta-cli: chart.pdf: exists; --force writes over it$" -- "$cli" chart chart.pdf
row "chart exists, --force" 0 ""      "" -- "$cli" chart --force chart.pdf
row "chart to stdout"      0 "%PDF-"  "" -- sh -c "'$cli' chart - | head -c 5"
# The paper as libpaper finds it: PAPERSIZE, the PAPERCONF file (else
# /etc/papersize), then LC_PAPER; --paper over all.
printf '# the paper\nletter\n' > "$dir/papersize"
: > "$dir/nopaper"
a4='MediaBox [0 0 595.000000 842.000000]' letter='MediaBox [0 0 612.000000 792.000000]'
paper() { sh -c "cd '$dir' && env -u LC_ALL $* '$cli' chart - | grep -a -o 'MediaBox [^]]*]'"; }
row "PAPERSIZE"            0 "$letter" "" -- paper PAPERSIZE=letter PAPERCONF=nopaper
row "PAPERSIZE over the file" 0 "$a4" "" -- paper PAPERSIZE=A4 PAPERCONF=papersize
row "PAPERCONF"            0 "$letter" "" -- paper -u PAPERSIZE PAPERCONF=papersize LC_PAPER=de_DE.UTF-8
row "LC_PAPER"             0 "$letter" "" -- paper -u PAPERSIZE PAPERCONF=nopaper LC_PAPER=en_US.UTF-8
row "LC_PAPER, A4"         0 "$a4" "" -- paper -u PAPERSIZE PAPERCONF=nopaper LC_PAPER=de_DE.UTF-8
row "--paper over all"     0 "$a4" "" -- sh -c "PAPERSIZE=letter '$cli' chart --paper a4 - | grep -a -o 'MediaBox [^]]*]'"
row "chart --paper a5"     2 ""       "--paper is a4 or letter" -- "$cli" chart --paper a5 c.pdf
[ -e "$dir/c.pdf" ] && fail "a refused chart left a file"
[ -e "$dir/chart.doc" ] && fail "a chart of an unknown kind left a file"
row "chart into no folder"  1 ""       "^dovetta-cli: no/such/folder/chart.pdf: No such file or directory$" -- "$cli" chart no/such/folder/chart.pdf

[ "$failures" = 0 ] || exit 1
echo ok
