// SPDX-License-Identifier: MIT
// Documents that are legal but unusual, and hostile ones: every output
// parses and keeps its encoding, a part that would not parse stops the whole
// document, and bombs and deep nesting finish quickly in bounded memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include <QElapsedTimer>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <zlib.h>

#include "documents/archive.h"
#include "documents/xml_part.h"

#include "documents/documents.h"
#include "document_support.h"

namespace dovetta::documents {
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

namespace {

using namespace docs;

const QString kFont = QStringLiteral("Gentium");
const QByteArray kGreekRun = R"(<w:r><w:rPr><w:rFonts w:ascii="SPIonic" w:hAnsi="SPIonic"/></w:rPr><w:t>lo/goj</w:t></w:r>)";

QByteArray documentXmlOf(const DocumentOutcome& o) { return member(unzip(o.bytes), QStringLiteral("word/document.xml")); }

TEST(LegalXml, AnIsoLatin1PartStaysIsoLatin1) {
  const QByteArray part = R"(<?xml version="1.0" encoding="ISO-8859-1"?>)"
                          "\n<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p>"
                          "<w:r><w:t>caf\xE9 \xE0 la cr\xE8me</w:t></w:r>" + kGreekRun + "</w:p></w:body></w:document>";
  const DocumentOutcome o = convertDocumentBytes(wordPackage(part), kFont);
  ASSERT_EQ(o.error, QString());
  const QByteArray out = documentXmlOf(o);
  EXPECT_TRUE(out.startsWith(R"(<?xml version="1.0" encoding="ISO-8859-1"?>)"));
  EXPECT_TRUE(out.contains("<w:t>caf\xE9 \xE0 la cr\xE8me</w:t>")) << "the Latin bytes as they were";
  EXPECT_TRUE(out.contains("&#x3BB;")) << "Greek as references, which the encoding cannot hold";
  ASSERT_TRUE(wellFormed(out));
  EXPECT_EQ(wordParagraphs(out), QStringList{QString::fromUtf8("caf\u00E9 \u00E0 la cr\u00E8me") + greek(QStringLiteral("lo/goj"))});
}

TEST(LegalXml, AUtf16PartStaysUtf16) {
  const QString text = QString::fromUtf8(wordDocument("<w:p>" + kGreekRun + "</w:p>")).replace(QStringLiteral("UTF-8"), QStringLiteral("UTF-16"));
  QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
  const QByteArray part = encoder(text);
  const DocumentOutcome o = convertDocumentBytes(wordPackage(part), kFont);
  ASSERT_EQ(o.error, QString());
  const QByteArray out = documentXmlOf(o);
  EXPECT_TRUE(out.startsWith("\xFF\xFE<\0?\0x\0m\0l\0"));
  ASSERT_TRUE(wellFormed(out));
  EXPECT_EQ(wordParagraphs(out), QStringList{greek(QStringLiteral("lo/goj"))});
}

TEST(LegalXml, AnEncodingNotReadIsRefusedByName) {
  const QByteArray part = R"(<?xml version="1.0" encoding="Shift_JIS"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"/>)";
  const DocumentOutcome o = convertDocumentBytes(wordPackage(part), kFont);
  EXPECT_TRUE(o.error.contains(u"word/document.xml") && o.error.contains(u"Shift_JIS")) << o.error.toStdString();
  EXPECT_TRUE(o.bytes.isEmpty());
}

// The declared encoding is found however the declaration is spaced and
// quoted, and in any case.
TEST(LegalXml, TheDeclaredEncodingIsReadAsWritten) {
  const struct {
    const char* declaration;
    const char* refusedName;  // nullptr where it converts
  } kCases[] = {
      {R"(<?xml version="1.0" encoding = 'shift_jis' ?>)", "shift_jis"},
      {"<?xml version='1.0'\n  encoding=\"EUC-JP\"?>", "EUC-JP"},
      {R"(<?xml version="1.0" encoding='l1' standalone="yes"?>)", nullptr},
      {R"(<?xml version="1.0" encoding="utf8"?>)", nullptr},
      {R"(<?xml version="1.0" standalone="yes"?>)", nullptr},
  };
  for (const auto& c : kCases) {
    const QByteArray part = QByteArray(c.declaration) +
                            R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body/></w:document>)";
    const DocumentOutcome o = convertDocumentBytes(wordPackage(part), kFont);
    if (c.refusedName)
      EXPECT_TRUE(o.error.contains(QString::fromLatin1(c.refusedName)) && o.error.contains(u"does not read")) << o.error.toStdString();
    else
      EXPECT_EQ(o.error, QString()) << c.declaration;
  }
}

// The check of every rewritten part: well-formed XML with its namespaces
// bound, in the encoding it declares, without a document type declaration.
TEST(LegalXml, TheCheckOfARewrittenPartRefusesWhatIsNotWellFormed) {
  const QByteArray utf16 = QByteArray("\xFF\xFE") + QByteArray("<\0a\0/\0>\0", 8);
  const struct {
    QByteArray xml;
    bool wellFormed;
  } kCases[] = {
      {R"(<?xml version="1.0" encoding="UTF-8"?><w:a xmlns:w="urn:x"><w:b c="1">&amp;&#x3B1;</w:b></w:a>)", true},
      {R"(<?xml version="1.0" encoding="ISO-8859-1"?><a>)" + QByteArray("\xE9") + "</a>", true},
      {utf16, true},
      {"<a><b></a></b>", false},
      {"<w:a/>", false},                       // an unbound prefix
      {R"(<a b="1" b="2"/>)", false},          // an attribute twice
      {"<a>&nbsp;</a>", false},                // an entity XML does not know
      {"<!DOCTYPE a><a/>", false},
      {"<a>\xC3</a>", false},                  // no UTF-8
      {"<a/><b/>", false},
      {"", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(!xmlProblem(c.xml).has_value(), c.wellFormed) << c.xml.toStdString();
  EXPECT_EQ(xmlProblem("<!DOCTYPE a><a/>").value_or(QString()), QStringLiteral("it holds a document type declaration"));
  // Longer than one piece of the parse.
  EXPECT_FALSE(xmlProblem("<a>" + QByteArray(3 << 20, 'x') + "</a>").has_value());
  EXPECT_TRUE(xmlProblem("<a>" + QByteArray(3 << 20, 'x') + "</b>").has_value());
}

TEST(LegalXml, InsertedNamesUseThePrefixesTheDocumentBinds) {
  const QByteArray body = R"(<x:document xmlns:x="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><x:body><x:p><x:r><x:rPr><x:b/></x:rPr><x:t>a)</x:t></x:r><x:r><x:t>x</x:t></x:r></x:p></x:body></x:document>)";
  // The whole paragraph in SPIonic through the document defaults.
  Members m = unzip(wordPackage(body));
  for (auto& [name, data] : m)
    if (name == u"word/styles.xml") data.replace("Calibri", "SPIonic");
  const DocumentOutcome o = convertDocumentBytes(zipOf(m), kFont);
  ASSERT_EQ(o.error, QString());
  const QByteArray out = documentXmlOf(o);
  EXPECT_TRUE(out.contains(R"(<x:rPr><x:rFonts x:ascii="Gentium" x:hAnsi="Gentium"/><x:b/></x:rPr>)")) << out.toStdString();
  ASSERT_TRUE(wellFormed(out));

  // Unprefixed elements, and no prefix for the attributes in scope: one is declared.
  const QByteArray plain = R"(<document xmlns="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><body><p><pPr><pStyle xmlns:v="http://schemas.openxmlformats.org/wordprocessingml/2006/main" v:val="GreekBody"/></pPr><r><t>a)</t></r></p></body></document>)";
  const DocumentOutcome p = convertDocumentBytes(wordPackage(plain), kFont);
  ASSERT_EQ(p.error, QString());
  const QByteArray outPlain = documentXmlOf(p);
  ASSERT_TRUE(wellFormed(outPlain)) << outPlain.toStdString();
  EXPECT_TRUE(outPlain.contains(R"(<rPr><rFonts w:ascii="Gentium" w:hAnsi="Gentium" xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"/></rPr>)"))
      << outPlain.toStdString();
}

TEST(LegalXml, TheOdfStyleUsesTheDocumentsPrefixesAndDeclaresTheMissing) {
  const QByteArray content = R"(<?xml version="1.0" encoding="UTF-8"?><o:document-content xmlns:o="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:s="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:t="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"><o:font-face-decls/><o:automatic-styles><s:style s:name="T1" s:family="text"><s:text-properties s:font-name="SPIonic"/></s:style></o:automatic-styles><o:body><o:text><t:p><t:span t:style-name="T1">lo/goj</t:span></t:p></o:text></o:body></o:document-content>)";
  const DocumentOutcome o = convertDocumentBytes(odfPackage(content), kFont);
  ASSERT_EQ(o.error, QString());
  const QByteArray out = member(unzip(o.bytes), QStringLiteral("content.xml"));
  ASSERT_TRUE(wellFormed(out)) << out.toStdString();
  EXPECT_TRUE(out.contains(R"(<t:span t:style-name="Dovetta_20_Unicode">)")) << out.toStdString();
  EXPECT_TRUE(out.contains(R"(<s:style xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" s:name="Dovetta_20_Unicode")")) << out.toStdString();
  EXPECT_TRUE(out.contains(R"(<o:font-face-decls><s:font-face s:name="Gentium")")) << out.toStdString();
}

TEST(LegalXml, APartThatWouldNotParseStopsTheDocumentAndNothingIsWritten) {
  QTemporaryDir dir;
  const QString in = dir.filePath(QStringLiteral("in.docx")), out = dir.filePath(QStringLiteral("in-unicode.docx"));
  QFile f(in);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(wordPackage(wordDocument("<w:p>" + kGreekRun + "</w:p>")));
  f.close();
  // A font name no XML can hold.
  const DocumentOutcome o = convertFile(in, out, QStringLiteral("Bad\x01" "Font"));
  EXPECT_TRUE(o.error.contains(u"word/document.xml") && o.error.contains(u"nothing written")) << o.error.toStdString();
  EXPECT_FALSE(QFile::exists(out));
}

TEST(LegalXml, AMalformedPartIsDamagedAndNamed) {
  const DocumentOutcome o = convertDocumentBytes(wordPackage("<w:document><w:body><w:p>"), kFont);
  EXPECT_TRUE(o.error.startsWith(u"damaged: word/document.xml")) << o.error.toStdString();
  const DocumentOutcome dtd = convertDocumentBytes(
      wordPackage(R"(<!DOCTYPE d [<!ENTITY a "aaaaaaaaaa">]><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">&a;</w:document>)"), kFont);
  EXPECT_TRUE(dtd.error.contains(u"document type declaration")) << dtd.error.toStdString();
}

// ---- Bounded resources ---------------------------------------------------

// A zip archive of `size` zero bytes deflated as one member, beside a
// small package; `truthful` says whether its header tells the size.
struct Deflated {
  QByteArray data;
  quint32 crc;
};

// `size` zero bytes, deflated once for all cases.
const Deflated& zerosDeflated(qint64 size) {
  static std::map<qint64, Deflated> made;
  if (made.count(size)) return made[size];
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  const QByteArray zeros(1 << 20, '\0');
  QByteArray deflated;
  char out[1 << 16];
  uLong crc = crc32(0, nullptr, 0);
  for (qint64 done = 0; done < size; done += zeros.size()) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(zeros.constData()), static_cast<uInt>(zeros.size()));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
    z.avail_in = static_cast<uInt>(zeros.size());
    const int flush = done + zeros.size() >= size ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = reinterpret_cast<Bytef*>(out);
      z.avail_out = sizeof out;
      deflate(&z, flush);
      deflated.append(out, static_cast<qsizetype>(sizeof out - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return made[size] = {deflated, static_cast<quint32>(crc)};
}

// A package with one member replaced by `size` zero bytes, deflated;
// `truthful` says whether its header tells the size.
QByteArray bombIn(const QByteArray& package, const QString& name, qint64 size, bool truthful) {
  const Deflated& bomb = zerosDeflated(size);
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  {
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    for (const auto& [n, data] : unzip(package)) {
      if (n == name) continue;
      QuaZipFile f(&zip);
      f.open(QIODevice::WriteOnly, QuaZipNewInfo(n), nullptr, 0, Z_DEFLATED);
      f.write(data);
    }
    QuaZipNewInfo info(name);
    info.uncompressedSize = truthful ? static_cast<quint64>(size) : 1000;
    QuaZipFile f(&zip);
    f.open(QIODevice::WriteOnly, info, nullptr, bomb.crc, Z_DEFLATED, 9, true);
    f.write(bomb.data);
    f.close();
    zip.close();
  }
  return buffer.data();
}

struct ChildRun {
  int exit;
  QString err;
  long peakKiB;
  qint64 ms;
};

// dovetta-cli convert on a file, with the child's peak memory.
ChildRun convertInChild(const QString& path) {
  QProcess p;
  QElapsedTimer t;
  t.start();
  p.start(QStringLiteral(DOVETTA_CLI), {QStringLiteral("convert"), path});
  p.waitForFinished(120000);
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardError()), usage.ru_maxrss, t.elapsed()};
}

TEST(BoundedResources, ZipBombsNeverInflateMoreThanTheLimits) {
  QTemporaryDir dir;
  const QByteArray package = wordPackage(wordDocument("<w:p>" + kGreekRun + "</w:p>"));
  const qint64 gigabyte = qint64(1) << 30;
  const struct {
    const char* what;
    const char* member;
    bool truthful;
    int exit;
  } cases[] = {
      {"a gigabyte in a part nobody converts", "customXml/item1.xml", false, 0},
      {"a gigabyte as the main part, said", "word/document.xml", true, 1},
      {"a gigabyte as the main part, hidden", "word/document.xml", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray bomb = bombIn(package, QString::fromLatin1(c.member), gigabyte, c.truthful);
    ASSERT_LT(bomb.size(), 3 << 20);
    const QString path = dir.filePath(QStringLiteral("bomb.docx"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bomb);
    f.close();
    const ChildRun r = convertInChild(path);
    EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
    // The sanitizers' own bookkeeping and quarantine are no measure of ours.
    if (!kSanitized) {
      EXPECT_LT(r.peakKiB, 200 * 1024) << "peak memory of the child";
    }
    std::printf("%s: exit %d, peak %ld KiB, %lld ms\n", c.what, r.exit, r.peakKiB, static_cast<long long>(r.ms));
    if (c.exit) {
      EXPECT_TRUE(r.err.contains(c.truthful ? QStringLiteral("refused: word/document.xml") : QStringLiteral("word/document.xml is larger than the archive says")))
          << r.err.toStdString();
    } else {
      // The bomb is copied as it was stored, never inflated.
      QFile converted(dir.filePath(QStringLiteral("bomb-unicode.docx")));
      ASSERT_TRUE(converted.open(QIODevice::ReadOnly));
      EXPECT_LT(converted.size(), 3 << 20);
    }
    QFile::remove(dir.filePath(QStringLiteral("bomb-unicode.docx")));
  }
}

// Many parts, each within its own limits, that would inflate past what one
// document may hold in all; and a part past its ratio: each refusal names
// its own rule, and the pool the document drew on has all of it back.
TEST(BoundedResources, ADocumentHasOneBudgetForAllItsParts) {
  const QByteArray header = wordDocument("<w:p><w:r><w:t>" + QByteArray(1 << 20, 'a') + "</w:t></w:r></w:p>", "w:hdr");
  std::vector<Related> headers;
  for (int i = 0; i < 40; ++i) headers.push_back({QStringLiteral("word/header%1.xml").arg(i), QStringLiteral("header"), header});
  const QByteArray manyHeaders = wordPackage(wordDocument("<w:p>" + kGreekRun + "</w:p>"), headers);
  const QByteArray ratioBomb = bombIn(wordPackage(wordDocument("<w:p>" + kGreekRun + "</w:p>")), QStringLiteral("word/document.xml"),
                                      qint64(17) << 20, true);
  InflationPool pool(qint64(64) << 20);
  const struct {
    const char* what;
    const QByteArray& document;
    DocumentLimits limits;
    const char* error;
  } cases[] = {
      {"headers past the whole budget", manyHeaders, {.total = qint64(8) << 20, .pool = &pool},
       "refused: its parts would inflate to more than 8 MiB in all (more than any real document holds)"},
      {"headers within it", manyHeaders, {.total = qint64(64) << 20, .pool = &pool}, nullptr},
      {"a part past its ratio", ratioBomb, {.pool = &pool},
       "refused: word/document.xml would inflate to more than 200 times its compressed size, and past 16 MiB "
       "(more than any real document holds)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DocumentOutcome o = convertDocumentBytes(c.document, kFont, c.limits);
    EXPECT_EQ(o.error, c.error ? QString::fromUtf8(c.error) : QString());
    EXPECT_EQ(o.bytes.isEmpty(), c.error != nullptr);
    EXPECT_EQ(pool.inUse(), 0);
  }
}

// A share of the pool is what the document's members say they hold, at
// most its budget; it is given back with the last copy of the archive.
TEST(BoundedResources, ADocumentTakesItsShareOfThePoolAndGivesItBack) {
  InflationPool pool(qint64(64) << 20);
  const QByteArray package = wordPackage(wordDocument("<w:p>" + kGreekRun + "</w:p>"));
  const Archive read = Archive::read(package);
  const QString types = QStringLiteral("[Content_Types].xml");
  qint64 declared = 0;
  for (const ArchiveMember& m : read.members) declared += static_cast<qint64>(m.info.uncompressedSize);
  // A budget that holds the first part read and no more, and one that holds all.
  for (const qint64 total : {static_cast<qint64>(read.find(types)->info.uncompressedSize), qint64(64) << 20}) {
    const DocumentLimits limits{.total = total, .pool = &pool};
    {
      const Archive archive = Archive::read(package);
      archive.inflate(types, limits);
      EXPECT_EQ(pool.inUse(), std::min(declared, total)) << total;
      const Archive copy = archive;
      EXPECT_EQ(pool.inUse(), std::min(declared, total)) << "a copy shares it";
    }
    EXPECT_EQ(pool.inUse(), 0);
  }
}

TEST(BoundedResources, DeeplyNestedSpansTakeLinearTime) {
  auto nested = [](int depth) {
    QByteArray body = "<text:p>";
    for (int i = 0; i < depth; ++i) body += R"(<text:span text:style-name="T1">)";
    body += "lo/goj";
    for (int i = 0; i < depth; ++i) body += "</text:span>";
    return odfPackage(odfContent(body + "</text:p>"));
  };
  auto timed = [&](int depth) {
    const QByteArray odt = nested(depth);
    QElapsedTimer t;
    t.start();
    const DocumentOutcome o = convertDocumentBytes(odt, kFont);
    const qint64 ms = t.elapsed();
    EXPECT_EQ(o.error, QString());
    EXPECT_EQ(o.runs, 1);
    EXPECT_TRUE(member(unzip(o.bytes), QStringLiteral("content.xml")).contains(greek(QStringLiteral("lo/goj")).toUtf8()));
    return ms;
  };
  // Eight times as deep costs about eight times as much, not sixty-four.
  // The shallow run is timed twice and the slower kept, so that a quick
  // first run on a loaded machine does not make the bound too tight.
  const qint64 shallow = std::max(timed(40000), timed(40000)), deep = timed(320000);
  EXPECT_LT(deep, 24 * shallow + 1000) << shallow << " ms for 40,000 spans, " << deep << " ms for 320,000";
  EXPECT_LT(deep, 60000);
}

TEST(Warnings, LocatedAndAtMostTwentyAFile) {
  QByteArray loose = "lo/goj", run = kGreekRun;
  for (int i = 0; i < 30; ++i) loose += " /";
  const DocumentOutcome o = convertDocumentBytes(
      wordPackage(wordDocument("<w:p>" + kGreekRun + "</w:p><w:p>" + run.replace("lo/goj", loose) + "</w:p>")), kFont);
  ASSERT_EQ(o.error, QString());
  EXPECT_EQ(o.warningCount, 30);
  ASSERT_EQ(o.warnings.size(), 20u);
  const QString line = o.warnings[0].line(QStringLiteral("x.docx"));
  EXPECT_TRUE(line.startsWith(u"x.docx: part word/document.xml, paragraph 2: warning: ")) << line.toStdString();
  EXPECT_TRUE(line.contains(QStringLiteral(", near \"") + greek(QStringLiteral("lo/goj")))) << line.toStdString();
  EXPECT_EQ(o.warnings[0].snippet.size(), o.warnings[0].snippet.trimmed().size());
  EXPECT_EQ(o.restLines(QStringLiteral("x.docx")), QStringList{QStringLiteral("x.docx: 10 more warnings not shown")});
}

}  // namespace
}  // namespace dovetta::documents
