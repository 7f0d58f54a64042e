#!/bin/sh
# SPDX-License-Identifier: MIT
# dovetta-cli against the tools it is measured by, in one run on one machine:
#  1. convert on 100 MB of SPIonic prose, its words drawn at random so that
#     no line repeats, in lines of prose length, in lines of 10 MB and in
#     lines of one to three words, against iconv -f cp1252 -t utf-8 on the
#     same files (best of 3 each, output to /dev/null); the ratio is the
#     converter's time over iconv's;
#  2. 8 MB of a/ with no blank: one stretch cut after each letter's marks;
#  3. a 1,600-page .docx (14.5 MB of XML): time and peak memory, and the
#     memory over the XML's bytes;
#  4. convert -r on 2,000 small documents with --jobs 1, 2, 4, 8 and the
#     CPUs this process may run on: the speed-up over --jobs 1, and the CPU
#     time (user + system) over that of --jobs 1.
#  5. where LibreOffice is installed, convert -r on 20 .doc files with
#     --jobs 1 against one plain LibreOffice run (soffice --convert-to docx
#     on them all, one fresh profile) and then convert -r on the .docx it
#     made, and the peak resident memory of all LibreOffice's processes
#     together with --jobs 8.
#   bench/cli_bench.sh [DOVETTA_CLI]     (default: build/dovetta-cli)
# Needs iconv (libc-bin), zip (Debian package zip) and GNU time (time).
set -eu
cli=${1:-build/dovetta-cli}
command -v iconv >/dev/null || { echo "cli_bench: needs iconv" >&2; exit 1; }
command -v zip >/dev/null || { echo "cli_bench: needs zip (apt-get install zip)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "cli_bench: needs GNU time (apt-get install time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

calc() { awk "BEGIN { printf \"%.2f\", $1 }"; }

# Seconds a command takes, the best of three runs; its CPU seconds (user
# and system) in the file cpu.
best_of_3() {
  best=
  for _ in 1 2 3; do
    /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null 2>&1 || true
    read -r t user sys < "$work/time"
    if [ -z "$best" ] || [ "$(calc "$t < $best")" = 1.00 ]; then best=$t; calc "$user + $sys" > "$work/cpu"; fi
  done
  echo "$best"
}

# Words of six authors, drawn at random (the same seed every run).
words=')En a)rxh=| h)=n o( lo/goj, kai\ pro\j to\n qeo/n, qeo\j lo/goj. mh=nin a)/eide qea\ Phlhi+a/dew )Axilh=oj ou)lome/nhn, h(\ muri/ )Axaioi=j a)/lge e)/qhke, polla\j i)fqi/mouj yuxa\j proi/+ayen h(rw/wn, au)tou\j de\ e(lw/ria teu=xe ku/nessin kate/bhn xqe\j ei)j Peiraia= meta\ Glau/kwnoj tou= )Ari/stwnoj proseuco/meno/j te th=| qew=|; TW=| DHMW=| TW=N )AQHNAIWN E)DOCE TH=| BOULH=|: w{n ou)k e)/stin a)riqmo/j, o(/ti h(mei=j e)sme\n oi( lo/gou a)/cioi, w)= a)/ndrej )Aqhnai=oi. ou3twj ga\r h)ga/phsen o( ko/smon w(/ste ui(o\n monogenh= e)/dwken i(/na pa=j pisteu/wn mh\ a)po/lhtai a)ll e)/xh| zwh\n ai)w/nion.'
# prose: lines of 60 to 90 bytes; long: lines of 10 MB; short: 1 to 3 words.
generate() {
  WORDS=$words awk -v kind="$1" -v size=100000000 'BEGIN {
    srand(1); n = split(ENVIRON["WORDS"], w, " "); total = 0; line = 0; inLine = 0; want = 1 + int(rand() * 3)
    while (total < size) {
      word = w[1 + int(rand() * n)]
      if (line > 0) {
        end = kind == "prose" ? line > 60 + int(rand() * 30) : kind == "long" ? line >= 10000000 : inLine >= want
        if (end) { printf "\n"; total += line + 1; line = 0; inLine = 0; want = 1 + int(rand() * 3) }
        else { printf " "; line++ }
      }
      printf "%s", word; line += length(word); inLine++
    }
    printf "\n"
  }' > "$work/$1.txt"
}

echo "text: 100 MB of shuffled words, best of 3; the ratio is dovetta-cli's time over iconv's"
for kind in prose long short; do
  generate "$kind"
  mb=$(calc "$(stat -c %s "$work/$kind.txt") / 1000000")
  t_cli=$(best_of_3 "$cli" convert "$work/$kind.txt")
  t_iconv=$(best_of_3 iconv -f cp1252 -t utf-8 "$work/$kind.txt")
  echo "  $kind lines: dovetta-cli $(calc "$t_cli / 1") s ($(calc "$mb / $t_cli") MB/s), iconv $(calc "$t_iconv / 1") s, ratio $(calc "$t_cli / $t_iconv")"
  rm -f "$work/$kind.txt"
done

awk 'BEGIN { for (i = 0; i < 4194304; i++) printf "a/" }' > "$work/accents.txt"
echo "8 MB of a/ with no blank: $(calc "$(best_of_3 "$cli" convert "$work/accents.txt") / 1") s"
rm -f "$work/accents.txt"

# A 1,600-page .docx: five paragraphs a page, a run every 8 characters.
mkdir -p "$work/big/word" "$work/big/_rels"
cat > "$work/big/[Content_Types].xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>
EOF
cat > "$work/big/_rels/.rels" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>
EOF
awk -v pages=1600 'BEGIN {
  line = ")En a)rxh=| h)=n o( lo/goj, kai\\ o( lo/goj h)=n pro\\j to\\n qeo/n, kai\\ qeo\\j h)=n o( lo/goj. "
  printf "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
  for (pg = 0; pg < pages; pg++) for (p = 0; p < 5; p++) {
    printf "<w:p>"
    for (i = 1; i <= length(line); i += 8)
      printf "<w:r w:rsidR=\"00A1B2C3\"><w:rPr><w:rFonts w:ascii=\"SPIonic\" w:hAnsi=\"SPIonic\"/><w:sz w:val=\"24\"/></w:rPr><w:t xml:space=\"preserve\">%s</w:t></w:r>", substr(line, i, 8)
    printf "</w:p>"
  }
  printf "</w:body></w:document>"
}' > "$work/big/word/document.xml"
(cd "$work/big" && zip -q -r "$work/big.docx" "[Content_Types].xml" _rels word)
xml=$(stat -c %s "$work/big/word/document.xml")
/usr/bin/time -f "%e %M" -o "$work/time" "$cli" convert "$work/big.docx" -o "$work/big-out.docx" >/dev/null 2>&1
read -r t kib < "$work/time"
echo "1,600-page .docx, $(calc "$xml / 1000000") MB of XML: $t s, peak $(calc "$kib / 1024") MiB, $(calc "$kib * 1024 / $xml") bytes of memory a byte of XML"

# 2,000 small documents, one .docx zipped once and copied.
line=')En a)rxh=| h)=n o( lo/goj, kai\ o( lo/goj h)=n pro\j to\n qeo/n, kai\ qeo\j h)=n o( lo/goj. ou3twj ga\r h)ga/phsen'
mkdir -p "$work/doc/word" "$work/docs"
cp "$work/big/[Content_Types].xml" "$work/doc/"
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
all=$(nproc)
echo "documents: 2,000 small .docx, convert -r --output-dir, best of 3"
t1=
for j in 1 2 4 8 "$all"; do
  t=$(best_of_3 sh -c "rm -rf '$work/out'; '$cli' convert -r --jobs $j --output-dir '$work/out' '$work/docs'")
  cpu=$(cat "$work/cpu")
  [ -n "$t1" ] || { t1=$t; cpu1=$cpu; }
  echo "  --jobs $j: $(calc "$t / 1") s, speed-up $(calc "$t1 / $t"), CPU $(calc "$cpu / 1") s ($(calc "$cpu / $cpu1") of --jobs 1)"
done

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
t_plain=$(best_of_3 sh -c "rm -rf '$work/plain-profile' '$work/plain' '$work/plain-out'
  soffice '-env:UserInstallation=file://$work/plain-profile' --headless --convert-to docx --outdir '$work/plain' '$work'/older/*.doc &&
    '$cli' convert -r --jobs 1 --output-dir '$work/plain-out' '$work/plain'")
t_older=$(best_of_3 sh -c "rm -rf '$work/older-out'; '$cli' convert -r --jobs 1 --output-dir '$work/older-out' '$work/older'")
rm -rf "$work/older-out"
"$cli" convert -r --jobs 8 --output-dir "$work/older-out" "$work/older" >/dev/null 2>&1 &
mib=$(peak_below $!)
wait $! || true
echo "older formats: 20 .doc, convert -r --output-dir"
echo "  --jobs 1                                 $(calc "$t_older / 1") s"
echo "  soffice --convert-to docx, then -r       $(calc "$t_plain / 1") s"
echo "  ratio:                                   $(calc "$t_older / $t_plain")"
echo "  LibreOffice's peak memory, --jobs 8:     $mib MiB"
