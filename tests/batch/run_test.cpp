// SPDX-License-Identifier: MIT
// A folder run used as a converter window uses it: no process, a listener
// that records what it is told.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>

#include <sched.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "../documents/document_support.h"
#include "batch/run.h"

namespace dovetta::batch {
namespace {

using documents::docs::member;
using documents::docs::unzip;
using documents::docs::wordDocument;
using documents::docs::wordPackage;

void put(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QByteArray docx(const QByteArray& text, const QByteArray& font = "SPIonic") {
  return wordPackage(wordDocument(R"(<w:p><w:r><w:rPr><w:rFonts w:ascii=")" + font + R"(" w:hAnsi=")" + font + R"("/></w:rPr><w:t>)" +
                                  text + "</w:t></w:r></w:p>"));
}

// Every file under `root`, hidden ones too, by its path from there.
std::set<QString> filesUnder(const QString& root) {
  std::set<QString> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files.insert(QDir(root).relativeFilePath(it.next()));
  return files;
}

// Records every call, and checks that the run makes them one at a time
// and finishes only what it started.
class Recorder : public Listener {
 public:
  explicit Recorder(std::size_t stopAfter = std::size_t(-1)) : stopAfter_(stopAfter) {}

  void started(const QString& input) override {
    enter();
    EXPECT_TRUE(underWay.insert(input).second) << input.toStdString() << " started twice";
    startedOrder.push_back(input);
    leave();
  }
  void finished(const FinishedJob& job) override {
    enter();
    EXPECT_EQ(underWay.erase(job.input), 1u) << job.input.toStdString() << " finished without a start";
    EXPECT_TRUE(jobs.emplace(job.input, job).second);
    leave();
  }
  bool cancelled() override {
    enter();
    ++asked;
    const bool stop = jobs.size() >= stopAfter_;
    leave();
    return stop;
  }
  bool dropped(const QString& input) override { return takenOff.count(input) > 0; }

  std::set<QString> takenOff;  // what the user took off the list

  std::vector<QString> startedOrder;
  std::set<QString> underWay;
  std::map<QString, FinishedJob> jobs;
  std::size_t asked = 0;

 private:
  void enter() { EXPECT_FALSE(inside_.exchange(true)) << "two calls of the listener at once"; }
  void leave() { inside_ = false; }

  std::size_t stopAfter_;
  std::atomic<bool> inside_{false};
};

struct Folder {
  QTemporaryDir dir;
  QString in = dir.filePath(QStringLiteral("in"));
  QString at(const char* name) const { return in + u'/' + QString::fromUtf8(name); }
};

// One file of each outcome; what each job must report, and leave.
struct Case {
  const char* input;
  QByteArray content;
  Result result;
  const char* output;          // beside the input; nullptr where the walk names none
  std::vector<Line> lines;     // with the input's folder for %1
  QByteArray written;          // the output's bytes afterwards, or a word of its document part; empty: no file
  std::size_t warnings = 0;
};

// The default job count is the CPUs the process may run on, as taskset
// sets them, not the machine's: on one allowed CPU, one job.
TEST(BatchRun, DefaultJobsFollowTheCpusAllowed) {
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(defaultJobs(), CPU_COUNT(&all));
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  for (const int allowed : {1, 2}) {
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int cpu = first, n = 0; cpu < CPU_SETSIZE && n < allowed; ++cpu)
      if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &some), ++n;
    ASSERT_EQ(::sched_setaffinity(0, sizeof some, &some), 0);
    EXPECT_EQ(defaultJobs(), std::min(allowed, CPU_COUNT(&all)));
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
}

TEST(BatchRun, EachJobReportsItsResultLinesAndOutputWithAnyNumberOfThreads) {
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    Folder f;
    const std::vector<Case> cases = {
        {"a.txt", "lo/goj\n", Result::converted, "a-unicode.txt", {}, "λόγος\n"},
        {"b/essay.docx", docx("lo/goj"), Result::converted, "b/essay-unicode.docx", {}, "λόγος"},
        // Damaged: of the kind its name says, and failed with its reason, no
        // text converted out of its bytes.
        {"broken.docx", "PK\3\4 not a zip at all", Result::failed, "broken-unicode.docx", {{QString(), true}}, {}},
        // Already Unicode, and Latin only: nothing to convert, nothing said.
        {"greek.txt", "λόγος\n", Result::skipped, "greek-unicode.txt", {}, {}},
        {"latin.docx", docx("plain", "Arial"), Result::skipped, "latin-unicode.docx", {}, {}},
        // An output there before is left alone, and its refusal is an error line.
        {"old.txt", "a)/\n", Result::skipped, "old-unicode.txt", {{"%1/old-unicode.txt: exists; --force writes over it", true}}, "mine"},
        {"warned.txt", "lo/goj λ\n", Result::converted, "warned-unicode.txt",
         {{"%1/warned.txt:1:8: warning: a character the font has no glyph for, passed on as it is", false}}, "λόγος λ\n", 1},
    };
    for (const Case& c : cases) put(f.at(c.input), c.content);
    put(f.at("old-unicode.txt"), "mine");
    put(f.at("picture.bin"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11));  // no kind to convert: skipped by the walk

    const Walk walk = batch::walk({f.in}, {}, QStringLiteral("docx"), false, threads);
    ASSERT_TRUE(walk.problems.empty());
    EXPECT_EQ(walk.skipped, 1u);
    Recorder recorder;
    const Counts counts = run(walk, {}, Settings{documents::kDefaultFont}, threads, recorder);
    EXPECT_EQ(counts.converted, 3u);
    EXPECT_EQ(counts.skipped, 4u);
    EXPECT_EQ(counts.withWarnings, 1u);
    EXPECT_EQ(counts.failed, 1u);
    EXPECT_TRUE(recorder.underWay.empty());
    ASSERT_EQ(recorder.jobs.size(), cases.size());

    for (const Case& c : cases) {
      SCOPED_TRACE(c.input);
      const QString input = f.at(c.input);
      ASSERT_EQ(recorder.jobs.count(input), 1u);
      const FinishedJob& job = recorder.jobs.at(input);
      EXPECT_EQ(job.result, c.result);
      EXPECT_EQ(job.output, f.at(c.output));
      EXPECT_EQ(job.warnings, c.warnings);
      ASSERT_EQ(job.lines.size(), c.lines.size());
      for (std::size_t i = 0; i < c.lines.size(); ++i) {
        EXPECT_EQ(job.lines[i].error, c.lines[i].error);
        if (c.lines[i].text.isEmpty())  // the reason is the documents layer's: only whose it is
          EXPECT_TRUE(job.lines[i].text.startsWith(input + QStringLiteral(": "))) << job.lines[i].text.toStdString();
        else
          EXPECT_EQ(job.lines[i].text, c.lines[i].text.arg(f.in));
        EXPECT_FALSE(job.lines[i].text.contains(QStringLiteral("dovetta-cli"))) << "the console names itself";
      }
      const QString output = f.at(c.output);
      if (c.written.isEmpty())
        EXPECT_FALSE(QFile::exists(output));
      else if (output.endsWith(QStringLiteral(".docx")))
        EXPECT_TRUE(member(unzip(read(output)), QStringLiteral("word/document.xml")).contains(c.written));
      else
        EXPECT_EQ(read(output), c.written);
    }
    EXPECT_EQ(filesUnder(f.in).size(), cases.size() + 2 + 3) << "the inputs, old-unicode.txt, picture.bin and three outputs";
  }
}

TEST(BatchRun, AnOutputFolderTakesTheTreeAndASecondRunFindsNothingNew) {
  Folder f;
  put(f.at("one.txt"), "lo/goj\n");
  put(f.at("deep/two.docx"), docx("lo/goj"));
  const QString out = f.dir.filePath(QStringLiteral("out"));
  Recorder first;
  const Counts c1 = run(walk({f.in}, out, QStringLiteral("docx"), false, 2), out, Settings{documents::kDefaultFont}, 2, first);
  EXPECT_EQ(c1.converted, 2u);
  EXPECT_EQ(filesUnder(out), (std::set<QString>{QStringLiteral("one.txt"), QStringLiteral("deep/two.docx")}));
  EXPECT_EQ(first.jobs.at(f.at("deep/two.docx")).output, out + QStringLiteral("/deep/two.docx"));

  // The outputs are there: each is refused, and stays as it was.
  put(out + QStringLiteral("/one.txt"), "mine");
  Recorder second;
  const Counts c2 = run(walk({f.in}, out, QStringLiteral("docx"), false, 2), out, Settings{documents::kDefaultFont}, 2, second);
  EXPECT_EQ(c2.converted, 0u);
  EXPECT_EQ(c2.skipped, 2u);
  EXPECT_EQ(c2.failed, 0u);
  EXPECT_EQ(read(out + QStringLiteral("/one.txt")), "mine");
  for (const auto& [input, job] : second.jobs) {
    ASSERT_EQ(job.lines.size(), 1u) << input.toStdString();
    EXPECT_EQ(job.lines[0], (Line{job.output + QStringLiteral(": exists; --force writes over it"), true}));
  }
}

// The walk reads a small document whole to name its output, and its job
// converts those bytes rather than reading it again; a document changed
// after the walk is read again, and its new text converted.
TEST(BatchRun, ADocumentIsReadOnceUnlessItChangedAfterTheWalk) {
  Folder f;
  put(f.at("same.docx"), docx("lo/goj"));
  put(f.at("changed.docx"), docx("lo/goj"));
  const QString out = f.dir.filePath(QStringLiteral("out"));
  const Walk w = walk({f.in}, out, QStringLiteral("docx"), false, 2);
  for (const Input& i : w.inputs) EXPECT_FALSE(i.read.bytes.isEmpty()) << i.path.toStdString();
  put(f.at("changed.docx"), docx("qeo/j"));
  Recorder r;
  EXPECT_EQ(run(w, out, Settings{documents::kDefaultFont}, 2, r).converted, 2u);
  const auto body = [&](const char* name) { return QString::fromUtf8(member(unzip(read(out + u'/' + QString::fromUtf8(name))), "word/document.xml")); };
  EXPECT_TRUE(body("same.docx").contains(QStringLiteral("λόγος")));
  EXPECT_TRUE(body("changed.docx").contains(QStringLiteral("θεός"))) << body("changed.docx").toStdString();
}

// A folder of notes beside the Greek: only the text that reads as SPIonic
// Greek is converted, and each other text says why it was not; with
// everyText, or given by itself, any text is.
TEST(BatchRun, AFolderConvertsOnlyTheTextThatReadsAsGreek) {
  Folder f;
  const QByteArray notes = "Notes for the seminar: bring the draft (all of it), and call Anna!\n";
  put(f.at("notes.txt"), notes);
  put(f.at("sub/brief.txt"), "Liebe Gr\xFC\xDF" "e aus M\xFCnchen, bis Freitag.\n");  // Windows-1252
  put(f.at("john.txt"), "ou3twj ga\\r h)ga/phsen o( qeo\\j to\\n ko/smon\n");
  put(f.at("sub/empty.txt"), "");

  Recorder recorder;
  const Counts counts = run(walk({f.in}, {}, QStringLiteral("docx"), false, 2), {}, Settings{documents::kDefaultFont}, 2, recorder);
  EXPECT_EQ(counts.converted, 1u);
  EXPECT_EQ(counts.skipped, 3u);
  EXPECT_EQ(read(f.at("john-unicode.txt")), "οὕτως γὰρ ἠγάπησεν ὁ θεὸς τὸν κόσμον\n");
  for (const char* plain : {"notes.txt", "sub/brief.txt"}) {
    const FinishedJob& job = recorder.jobs.at(f.at(plain));
    EXPECT_EQ(job.result, Result::skipped);
    EXPECT_EQ(job.lines, (std::vector<Line>{{f.at(plain) + QStringLiteral(": reads as plain text; name it, or use --text to convert it"), false}}));
  }
  EXPECT_TRUE(recorder.jobs.at(f.at("sub/empty.txt")).lines.empty()) << "an empty file holds nothing to convert, as before";
  EXPECT_EQ(filesUnder(f.in).size(), 5u) << "no output for the plain texts";

  // Every text, as --text asks.
  Settings every{documents::kDefaultFont};
  every.everyText = true;
  Recorder all;
  const QString out = f.dir.filePath(QStringLiteral("out"));
  EXPECT_EQ(run(walk({f.in}, out, QStringLiteral("docx"), false, 2), out, every, 2, all).converted, 3u);
  EXPECT_EQ(read(out + QStringLiteral("/notes.txt")), QByteArray(convert::fromSpionicBytes(notes.toStdString()).text.c_str()));

  // A file given itself is what its user asked for.
  Recorder named;
  const QString alone = f.dir.filePath(QStringLiteral("alone"));
  EXPECT_EQ(run(walk({f.at("notes.txt")}, alone, QStringLiteral("docx"), false, 1), alone, Settings{documents::kDefaultFont}, 1, named).converted, 1u);
  EXPECT_TRUE(QFile::exists(alone + QStringLiteral("/notes.txt")));
}

TEST(BatchRun, ACancelStopsBeforeTheNextFileAndLeavesNoTemporaryFile) {
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    Folder f;
    for (int i = 0; i < 6; ++i) put(f.in + QStringLiteral("/n%1.txt").arg(i), "lo/goj " + QByteArray(i, 'a') + "\n");
    put(f.at("n6.docx"), docx("lo/goj"));
    const Walk walk = batch::walk({f.in}, {}, QStringLiteral("docx"), false, threads);
    ASSERT_EQ(walk.inputs.size(), 7u);

    Recorder recorder(1);
    const Counts counts = run(walk, {}, Settings{documents::kDefaultFont}, threads, recorder);
    // Those under way when the first finished still finish, whole; with one
    // thread that is none.
    EXPECT_GE(recorder.jobs.size(), 1u);
    EXPECT_LE(recorder.jobs.size(), static_cast<std::size_t>(threads));
    if (threads == 1) {
      EXPECT_EQ(recorder.startedOrder, std::vector<QString>{f.at("n0.txt")});
    }
    EXPECT_TRUE(recorder.underWay.empty());
    EXPECT_EQ(counts.converted, recorder.jobs.size());
    EXPECT_EQ(counts.skipped + counts.failed, 0u);

    std::set<QString> expected;
    for (const Input& input : walk.inputs) {
      expected.insert(QDir(f.in).relativeFilePath(input.path));
      const QString output = QFileInfo(input.path).path() + u'/' + QFileInfo(input.path).completeBaseName() + QStringLiteral("-unicode.") +
                             QFileInfo(input.path).suffix();
      if (recorder.jobs.count(input.path)) {
        EXPECT_EQ(recorder.jobs.at(input.path).output, output);
        EXPECT_EQ(recorder.jobs.at(input.path).result, Result::converted);
        expected.insert(QDir(f.in).relativeFilePath(output));
      }
    }
    EXPECT_EQ(filesUnder(f.in), expected) << "the inputs, the outputs of the jobs finished, and nothing else";
    EXPECT_EQ(read(f.at("n0-unicode.txt")), "λόγος \n");
  }
}

// A file taken off the list before its turn is not converted and in no
// count; with outputs kept, those there already stay and the new ones take
// the next free names.
TEST(BatchRun, FilesTakenOffAreLeftAndKeptOutputsGetNewNames) {
  Folder f;
  put(f.at("a.txt"), "lo/goj\n");
  put(f.at("b.txt"), "qeo/j\n");
  put(f.at("c.txt"), "ga\\r\n");
  put(f.at("a-unicode.txt"), "mine");
  put(f.at("a-unicode-2.txt"), "mine too");
  const Walk walk = batch::walk({f.in}, {}, QStringLiteral("docx"), false, 2);
  ASSERT_EQ(walk.inputs.size(), 3u) << "the earlier output is no input";

  Recorder recorder;
  recorder.takenOff.insert(f.at("b.txt"));
  Settings settings{documents::kDefaultFont};
  settings.keepExisting = true;
  const Counts counts = run(walk, {}, settings, 2, recorder);
  EXPECT_EQ(counts.converted, 2u);
  EXPECT_EQ(counts.skipped + counts.failed, 0u);
  EXPECT_EQ(recorder.jobs.count(f.at("b.txt")), 0u);
  EXPECT_EQ(recorder.jobs.at(f.at("a.txt")).output, f.at("a-unicode-3.txt"));
  EXPECT_EQ(read(f.at("a-unicode.txt")), "mine");
  EXPECT_EQ(read(f.at("a-unicode-2.txt")), "mine too");
  EXPECT_EQ(read(f.at("a-unicode-3.txt")), "λόγος\n");
  EXPECT_EQ(read(f.at("c-unicode.txt")), "γὰρ\n") << "an output not there keeps its name";
  EXPECT_FALSE(QFile::exists(f.at("b-unicode.txt")));
}

}  // namespace
}  // namespace dovetta::batch
