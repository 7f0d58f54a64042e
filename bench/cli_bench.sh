#!/bin/sh
# SPDX-License-Identifier: MIT
# dovetta-cli against the tools it is measured by, in one run on one machine:
#  1. convert on a generated 100 MB SPIonic text file against
#     iconv -f cp1252 -t utf-8 on the same file (best of 3 each, output
#     to /dev/null), and the ratio of their speeds;
#  2. convert -r on 2,000 small documents with --jobs 8 against --jobs 1;
#  3. where LibreOffice is installed, convert -r on 20 .doc files with
#     --jobs 1 against one plain LibreOffice run (soffice --convert-to docx
#     on them all, one fresh profile) and then convert -r on the .docx it
#     made, and the peak resident memory of all LibreOffice's processes
#     together with --jobs 8.
#   bench/cli_bench.sh [DOVETTA_CLI]     (default: build/dovetta-cli)
# Needs iconv (libc-bin) and zip (Debian package zip) to make the documents.
set -eu
cli=${1:-build/dovetta-cli}
command -v iconv >/dev/null || { echo "cli_bench: needs iconv" >&2; exit 1; }
command -v zip >/dev/null || { echo "cli_bench: needs zip (apt-get install zip)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

calc() { awk "BEGIN { printf \"%.2f\", $1 }"; }

# Seconds a command takes, the best of three runs.
best_of_3() {
  best=
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    t=$(calc "$end - $start")
    if [ -z "$best" ] || [ "$(calc "$t < $best")" = 1.00 ]; then best=$t; fi
  done
  echo "$best"
}

# 100 MB of SPIonic text: a verse with breathings, accents, iota subscripts
# and capitals, over and over, one line each.
line=')En a)rxh=| h)=n o( lo/goj, kai\ o( lo/goj h)=n pro\j to\n qeo/n, kai\ qeo\j h)=n o( lo/goj. ou3twj ga\r h)ga/phsen'
printf '%s\n' "$line" > "$work/seed.txt"
while [ "$(stat -c %s "$work/seed.txt")" -lt 1048576 ]; do cat "$work/seed.txt" "$work/seed.txt" > "$work/x" && mv "$work/x" "$work/seed.txt"; done
: > "$work/big.txt"
while [ "$(stat -c %s "$work/big.txt")" -lt 100000000 ]; do cat "$work/seed.txt" >> "$work/big.txt"; done
truncate -s 100000000 "$work/big.txt"
mb=$(calc "$(stat -c %s "$work/big.txt") / 1000000")

t_cli=$(best_of_3 "$cli" convert "$work/big.txt")
t_iconv=$(best_of_3 iconv -f cp1252 -t utf-8 "$work/big.txt")
echo "text: $mb MB"
echo "  dovetta-cli convert          $(calc "$t_cli / 1") s  $(calc "$mb / $t_cli") MB/s"
echo "  iconv -f cp1252 -t utf-8     $(calc "$t_iconv / 1") s  $(calc "$mb / $t_iconv") MB/s"
echo "  converter's speed / iconv's: $(calc "$t_iconv / $t_cli")"

# 2,000 small documents, one .docx zipped once and copied.
mkdir -p "$work/doc/word" "$work/docs"
cat > "$work/doc/[Content_Types].xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>
EOF
{
  printf '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>'
  for _ in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
    printf '<w:p><w:r><w:rPr><w:rFonts w:ascii="SPIonic" w:hAnsi="SPIonic"/></w:rPr><w:t>%s</w:t></w:r></w:p>' "$line"
  done
  printf '</w:body></w:document>\n'
} > "$work/doc/word/document.xml"
(cd "$work/doc" && zip -q -r "$work/one.docx" "[Content_Types].xml" word)
i=0
while [ $i -lt 2000 ]; do
  d="$work/docs/$((i / 100))"
  mkdir -p "$d"
  cp "$work/one.docx" "$d/doc$i.docx"
  i=$((i + 1))
done
jobs_run() { rm -rf "$work/out"; "$cli" convert -r --jobs "$1" --output-dir "$work/out" "$work/docs"; }
t1=$(best_of_3 jobs_run 1)
t8=$(best_of_3 jobs_run 8)
echo "documents: 2000 small .docx, convert -r --output-dir"
echo "  --jobs 1   $(calc "$t1 / 1") s"
echo "  --jobs 8   $(calc "$t8 / 1") s"
echo "  speed-up:  $(calc "$t1 / $t8")"

# ---- Older formats through LibreOffice ------------------------------------------
command -v soffice >/dev/null || { echo "older formats: skipped, LibreOffice (soffice) is not installed"; exit 0; }

# The peak resident memory, in MiB, of all the processes below PID together,
# sampled every 50 ms until PID ends.
peak_below() {
  root=$1 peak=0
  while ps -o stat= -p "$root" | grep -qv Z; do  # until it has ended, though not yet waited for
    kb=$(ps -eo pid=,ppid=,rss= | awk -v root="$root" '
      { parent[$1] = $2; rss[$1] = $3 }
      END { s = 0; for (p in parent) { q = p; while (q in parent && q != root && q > 1) q = parent[q]; if (q == root && p != root) s += rss[p] }; print s }')
    [ "$kb" -gt "$peak" ] && peak=$kb
    sleep 0.05
  done
  echo $((peak / 1024))
}

# 20 .doc files: 20 paragraphs of the verse in SPIonic, written as flat
# OpenDocument and saved once by LibreOffice as Word 97.
mkdir -p "$work/older"
{
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
  printf ' xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
  printf ' xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.3"'
  printf ' office:mimetype="application/vnd.oasis.opendocument.text">'
  printf '<office:font-face-decls><style:font-face style:name="SPIonic" svg:font-family="SPIonic"/></office:font-face-decls>'
  printf '<office:automatic-styles><style:style style:name="P1" style:family="paragraph"><style:text-properties style:font-name="SPIonic"/></style:style></office:automatic-styles>'
  printf '<office:body><office:text>'
  for _ in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do printf '<text:p text:style-name="P1">%s</text:p>' "$line"; done
  printf '</office:text></office:body></office:document>\n'
} > "$work/one.fodt"
soffice "-env:UserInstallation=file://$work/setup-profile" --headless --convert-to doc --outdir "$work" "$work/one.fodt" >/dev/null 2>&1
[ -s "$work/one.doc" ] || { echo "older formats: LibreOffice did not save a .doc" >&2; exit 1; }
i=0
while [ $i -lt 20 ]; do cp "$work/one.doc" "$work/older/doc$i.doc"; i=$((i + 1)); done
plain_run() {
  rm -rf "$work/plain-profile" "$work/plain" "$work/plain-out"
  soffice "-env:UserInstallation=file://$work/plain-profile" --headless --convert-to docx --outdir "$work/plain" "$work"/older/*.doc &&
    "$cli" convert -r --jobs 1 --output-dir "$work/plain-out" "$work/plain"
}
older_run() { rm -rf "$work/older-out"; "$cli" convert -r --jobs "$1" --output-dir "$work/older-out" "$work/older"; }
t_plain=$(best_of_3 plain_run)
t_older=$(best_of_3 older_run 1)
rm -rf "$work/older-out"
"$cli" convert -r --jobs 8 --output-dir "$work/older-out" "$work/older" >/dev/null 2>&1 &
mib=$(peak_below $!)
wait $! || true
echo "older formats: 20 .doc, convert -r --output-dir"
echo "  --jobs 1                                 $(calc "$t_older / 1") s"
echo "  soffice --convert-to docx, then -r       $(calc "$t_plain / 1") s"
echo "  ratio:                                   $(calc "$t_older / $t_plain")"
echo "  LibreOffice's peak memory, --jobs 8:     $mib MiB"
