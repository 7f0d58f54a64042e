// SPDX-License-Identifier: MIT
// Documents against text: a generated .docx of N pages with a run every 8
// characters (as an editing history leaves them), and the same keys as a
// plain text, converted in the same run. Pages of about 500 characters in
// runs of 8, so that 800 pages hold some 50,000 runs, as a real 800-page
// thesis did.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

#include <expat.h>
#include <zlib.h>

#include <QBuffer>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include "documents/documents.h"
#include "convert/spionic.h"

namespace dovetta {
namespace {

const QByteArray kLine = "0En a)rxh=| h)=n o( lo/goj, kai\\ o( lo/goj h)=n pro\\j to\\n qeo/n, kai\\ qeo\\j h)=n o( lo/goj. ";

struct Generated {
  QByteArray docx;
  std::string text;  // the keys alone
  std::string xml;   // word/document.xml
};

const Generated& generated(int pages) {
  static std::map<int, Generated> made;
  if (made.count(pages)) return made[pages];
  Generated g;
  QByteArray body;
  for (int page = 0; page < pages; ++page) {
    for (int paragraph = 0; paragraph < 5; ++paragraph) {
      body += "<w:p>";
      for (qsizetype at = 0; at < kLine.size(); at += 8) {
        const QByteArray piece = kLine.mid(at, 8);
        body += R"(<w:r w:rsidR="00A1B2C3"><w:rPr><w:rFonts w:ascii="SPIonic" w:hAnsi="SPIonic"/><w:sz w:val="24"/></w:rPr><w:t xml:space="preserve">)" +
                piece + "</w:t></w:r>";
      }
      body += "</w:p>";
      g.text += kLine.toStdString() + "\n";
    }
  }
  const QByteArray document = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)" +
                              body + "</w:body></w:document>";
  g.xml = document.toStdString();
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  {
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    for (const auto& [name, data] : std::vector<std::pair<QString, QByteArray>>{
             {QStringLiteral("[Content_Types].xml"), R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)"},
             {QStringLiteral("_rels/.rels"), R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)"},
             {QStringLiteral("word/document.xml"), document}}) {
      QuaZipFile f(&zip);
      f.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, Z_DEFLATED);
      f.write(data);
    }
    zip.close();
  }
  g.docx = buffer.data();
  return made[pages] = g;
}

void BM_ConvertDocument(benchmark::State& state) {
  const Generated& g = generated(static_cast<int>(state.range(0)));
  int runs = 0;
  for (auto _ : state) {
    const documents::DocumentOutcome o = documents::convertDocumentBytes(g.docx, QStringLiteral("Gentium"));
    runs = o.runs;
    benchmark::DoNotOptimize(o.bytes.data());
  }
  state.counters["runs"] = runs;
  state.counters["text_bytes"] = static_cast<double>(g.text.size());
}
BENCHMARK(BM_ConvertDocument)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond);

// The same keys as a plain text file.
void BM_ConvertDocumentText(benchmark::State& state) {
  const Generated& g = generated(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(convert::fromSpionicBytes(g.text));
}
BENCHMARK(BM_ConvertDocumentText)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond);

// The document's XML part itself, converted as if it were a plain text of
// the same size: what reading so many bytes costs at text mode's speed.
void BM_ConvertDocumentXmlAsText(benchmark::State& state) {
  const Generated& g = generated(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(convert::fromSpionicBytes(g.xml));
  state.counters["xml_bytes"] = static_cast<double>(g.xml.size());
}
BENCHMARK(BM_ConvertDocumentXmlAsText)->Arg(400)->Arg(800)->Unit(benchmark::kMillisecond);

// The document against what any converter of it must at least do: inflate
// its main part, parse it once with a streaming parser (Expat), and
// deflate a part of the same size. Each iteration times both, in turn, and
// the counters are the medians and quartiles of their ratios, with the
// peak resident memory over the XML's bytes.
void BM_DocumentAgainstUnzipParseDeflate(benchmark::State& state) {
  const Generated& g = generated(static_cast<int>(state.range(0)));
  const QByteArray deflated = [&] {
    QByteArray out(static_cast<qsizetype>(compressBound(static_cast<uLong>(g.xml.size()))), Qt::Uninitialized);
    uLongf size = static_cast<uLongf>(out.size());
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(g.xml.data()), static_cast<uLong>(g.xml.size()),
              Z_DEFAULT_COMPRESSION);
    out.truncate(static_cast<qsizetype>(size));
    return out;
  }();
  const auto floor = [&] {
    std::string xml(g.xml.size(), '\0');
    uLongf size = static_cast<uLongf>(xml.size());
    uncompress(reinterpret_cast<Bytef*>(xml.data()), &size, reinterpret_cast<const Bytef*>(deflated.constData()),
               static_cast<uLong>(deflated.size()));
    XML_Parser parser = XML_ParserCreateNS(nullptr, '\x01');
    XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1);
    XML_ParserFree(parser);
    std::vector<Bytef> out(compressBound(static_cast<uLong>(xml.size())));
    uLongf made = static_cast<uLongf>(out.size());
    compress2(out.data(), &made, reinterpret_cast<const Bytef*>(xml.data()), static_cast<uLong>(xml.size()), Z_DEFAULT_COMPRESSION);
    benchmark::DoNotOptimize(made);
  };
  using Clock = std::chrono::steady_clock;
  std::vector<double> ratios;
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const documents::DocumentOutcome o = documents::convertDocumentBytes(g.docx, QStringLiteral("Gentium"));
    benchmark::DoNotOptimize(o.bytes.data());
    const auto t1 = Clock::now();
    floor();
    const auto t2 = Clock::now();
    seconds = std::chrono::duration<double>(t1 - t0).count();
    ratios.push_back(seconds / std::chrono::duration<double>(t2 - t1).count());
  }
  std::sort(ratios.begin(), ratios.end());
  const auto at = [&](double q) { return ratios[static_cast<std::size_t>(q * static_cast<double>(ratios.size() - 1) + 0.5)]; };
  state.counters["over_floor"] = at(0.5);
  state.counters["over_floor_q1"] = at(0.25);
  state.counters["over_floor_q3"] = at(0.75);
  state.counters["xml_MB"] = static_cast<double>(g.xml.size()) / 1e6;
}
BENCHMARK(BM_DocumentAgainstUnzipParseDeflate)->Arg(1600)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dovetta
