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
