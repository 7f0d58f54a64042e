// SPDX-License-Identifier: MIT
// A folder run used as a converter window uses it: no process, a listener
// that records what it is told.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>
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
        // Already Unicode: nothing to convert, nothing said; a document in
        // Latin only says why it is skipped.
        {"greek.txt", "λόγος\n", Result::skipped, "greek-unicode.txt", {}, {}},
        {"latin.docx", docx("plain", "Arial"), Result::skipped, "latin-unicode.docx",
         {{"%1/latin.docx: no SPIonic text in it; skipped", false}}, {}},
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

TEST(BatchRun, AnHtmlPageConvertsAsAPageWhateverItsName) {
  Folder f;
  const QByteArray page = "<html><body><p>lo/goj <font face=\"SPIonic\">lo/goj</font></p></body></html>";
  for (const char* name : {"page.html", "old/saved.HTM", "noname"}) put(f.at(name), page);
  put(f.at("latin.htm"), "<html><body><p>lo/goj</p></body></html>");
  const Walk w = walk({f.in}, {}, QStringLiteral("docx"), false, 2);
  ASSERT_EQ(w.inputs.size(), 4u);
  for (const Input& input : w.inputs) EXPECT_EQ(input.kind, DocumentKind::html) << input.path.toStdString();
  Recorder recorder;
  const Counts counts = run(w, {}, Settings{documents::kDefaultFont}, 2, recorder);
  EXPECT_EQ(counts.converted, 3u);
  EXPECT_EQ(counts.skipped, 1u);
  EXPECT_EQ(counts.failed, 0u);
  // Only the SPIonic text: the Latin letters of the same keys stay.
  const QByteArray converted = "<html><body><p>lo/goj <font face=\"Times New Roman\">&#x3BB;&#x3CC;&#x3B3;&#x3BF;&#x3C2;</font></p></body></html>";
  for (const char* output : {"page-unicode.html", "old/saved-unicode.htm", "noname-unicode"}) EXPECT_EQ(read(f.at(output)), converted) << output;
  EXPECT_FALSE(QFile::exists(f.at("latin-unicode.htm")));
  EXPECT_EQ(walk({f.in}, {}, QStringLiteral("docx"), false, 2).inputs.size(), 4u) << "a second walk passes over the outputs";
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

// A folder of the tree under the output folder that someone made a link to
// a folder elsewhere is not written through; the other files go on.
TEST(BatchRun, AFolderUnderTheOutputFolderThatIsALinkIsNotWrittenThrough) {
  Folder f;
  put(f.at("one.txt"), "lo/goj\n");
  put(f.at("deep/two.txt"), "lo/goj\n");
  const QString out = f.dir.filePath(QStringLiteral("out")), elsewhere = f.dir.filePath(QStringLiteral("elsewhere"));
  ASSERT_TRUE(QDir().mkpath(out) && QDir().mkpath(elsewhere));
  ASSERT_TRUE(QFile::link(elsewhere, out + QStringLiteral("/deep")));
  Recorder recorder;
  const Counts c = run(walk({f.in}, out, QStringLiteral("docx"), false, 2), out, Settings{documents::kDefaultFont}, 2, recorder);
  EXPECT_EQ(c.converted, 1u);
  EXPECT_EQ(c.failed, 1u);
  EXPECT_TRUE(QDir(elsewhere).isEmpty());
  const FinishedJob& job = recorder.jobs.at(f.at("deep/two.txt"));
  ASSERT_EQ(job.lines.size(), 1u);
  EXPECT_EQ(job.lines[0], (Line{f.at("deep/two.txt") + QStringLiteral(": cannot make the folder ") + out +
                                    QStringLiteral("/deep: ") + out + QStringLiteral("/deep is a symbolic link; outputs are not written through one"),
                                true}));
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


// Between the walk and the conversion another user swaps a file or a folder
// of the tree for a link to a file only root may read, or for another file:
// what the walk did not list is never read, and its output never written.
struct Swap {
  const char* name;
  const char* input;  // what the job is told about
  std::function<void(const Folder&, const QString& secret)> swap;
  const char* reason;
};

void PrintTo(const Swap& s, std::ostream* os) { *os << s.name; }

class Swaps : public testing::TestWithParam<Swap> {};

TEST_P(Swaps, WhatTheWalkDidNotListIsNotRead) {
  const Swap& s = GetParam();
  Folder f;
  const QString secret = f.dir.filePath(QStringLiteral("secret.txt"));
  put(secret, "lo/goj krufo/j\n");
  put(f.at("aaa.txt"), "lo/goj\n");
  put(f.at("zzz.txt"), "lo/goj\n");
  put(f.at("zzz.docx"), docx("lo/goj"));
  put(f.at("sub/yyy.txt"), "lo/goj\n");
  // Made before the walk, as the files a link leads to are: a file made
  // after it could take the number of one removed meanwhile.
  put(f.dir.filePath(QStringLiteral("elsewhere/yyy.txt")), "lo/goj krufo/j\n");
  const Walk w = walk({f.in}, {}, QStringLiteral("docx"), false, 1);
  ASSERT_EQ(w.inputs.size(), 4u);
  s.swap(f, secret);
  Recorder recorder;
  const Counts c = run(w, {}, Settings{documents::kDefaultFont}, 2, recorder);
  EXPECT_EQ(c.converted, 3u);
  EXPECT_EQ(c.failed, 1u);
  const FinishedJob& job = recorder.jobs.at(f.at(s.input));
  EXPECT_EQ(job.result, Result::failed);
  EXPECT_EQ(job.lines, (std::vector<Line>{{f.at(s.input) + QStringLiteral(": ") + QString::fromUtf8(s.reason), true}}));
  EXPECT_FALSE(QFile::exists(job.output)) << "a copy of what it led to";
  EXPECT_EQ(read(secret), "lo/goj krufo/j\n");
}

void swapForLink(const QString& path, const QString& to) {
  QFile::remove(path);
  ASSERT_TRUE(QFile::link(to, path));
}

INSTANTIATE_TEST_SUITE_P(
    BatchRun, Swaps,
    testing::Values(Swap{"a_text_for_a_link", "zzz.txt", [](const Folder& f, const QString& secret) { swapForLink(f.at("zzz.txt"), secret); },
                         "became a symbolic link after its folder was read; not followed"},
                    Swap{"a_document_for_a_link", "zzz.docx",
                         [](const Folder& f, const QString& secret) { swapForLink(f.at("zzz.docx"), secret); },
                         "became a symbolic link after its folder was read; not followed"},
                    Swap{"a_text_for_another_file", "zzz.txt",
                         [](const Folder& f, const QString& secret) {
                           ASSERT_TRUE(QFile::copy(secret, f.at("zzz.new")));
                           ASSERT_TRUE(QFile::rename(f.at("zzz.new"), f.at("zzz.txt")) || (QFile::remove(f.at("zzz.txt")) && QFile::rename(f.at("zzz.new"), f.at("zzz.txt"))));
                         },
                         "is another file than the one its folder listed; not read"},
                    Swap{"a_folder_for_a_link", "sub/yyy.txt",
                         [](const Folder& f, const QString&) {
                           QDir(f.at("sub")).removeRecursively();
                           ASSERT_TRUE(QFile::link(f.dir.filePath(QStringLiteral("elsewhere")), f.at("sub")));
                         },
                         "is another file than the one its folder listed; not read"}),
    [](const testing::TestParamInfo<Swap>& info) { return std::string(info.param.name); });

// An output name that another user takes with a link after the check that
// it is free, and before the output is put there: the link stays, and what
// it leads to is untouched.
TEST(BatchRun, AnOutputNameTakenAfterTheCheckIsLeftAlone) {
  Folder f;
  const QString secret = f.dir.filePath(QStringLiteral("secret.docx"));
  put(secret, "root's own");
  put(f.at("notes.docx"), docx("lo/goj"));
  static QString plantedSecret;
  plantedSecret = secret;
  io::setBeforeNamingHook([](const QByteArray& target) { ASSERT_EQ(::symlink(QFile::encodeName(plantedSecret).constData(), target.constData()), 0); });
  Recorder recorder;
  const Counts c = run(walk({f.in}, {}, QStringLiteral("docx"), false, 1), {}, Settings{documents::kDefaultFont}, 1, recorder);
  io::setBeforeNamingHook(nullptr);
  EXPECT_EQ(c.failed, 1u);
  EXPECT_EQ(read(secret), "root's own");
  EXPECT_EQ(QFileInfo(f.at("notes-unicode.docx")).symLinkTarget(), secret);
  EXPECT_EQ(filesUnder(f.in), (std::set<QString>{QStringLiteral("notes.docx"), QStringLiteral("notes-unicode.docx")})) << "a temporary left";
}

// Roots that overlap, or name one folder twice: each file is converted once.
TEST(BatchRun, OverlappingRootsConvertEachFileOnce) {
  Folder f;
  put(f.at("sub/one.txt"), "lo/goj\n");
  put(f.at("two.txt"), "lo/goj\n");
  // A file given as a link is read where it leads, and is still the one file.
  ASSERT_TRUE(QFile::link(f.at("two.txt"), f.dir.filePath(QStringLiteral("link.txt"))));
  for (const QStringList& roots : {QStringList{f.in, f.at("sub"), f.in}, QStringList{f.at("sub"), f.in},
                                   QStringList{f.at("two.txt"), f.in, f.in + "/"}, QStringList{f.dir.filePath(QStringLiteral("link.txt")), f.in}}) {
    for (const char* output : {"sub/one-unicode.txt", "two-unicode.txt"}) QFile::remove(f.at(output));
    QFile::remove(f.dir.filePath(QStringLiteral("link-unicode.txt")));
    Recorder recorder;
    const Counts c = run(walk(roots, {}, QStringLiteral("docx"), false, 2), {}, Settings{documents::kDefaultFont}, 2, recorder);
    EXPECT_EQ(c.converted, 2u) << roots.join(u' ').toStdString();
    EXPECT_EQ(c.failed, 0u);
  }
}

// A signal in the middle of a run of many jobs: the handler's sweep takes
// every temporary file, those being made at that moment too, and no job
// makes another after it.
TEST(BatchRun, ASignalLeavesNoTemporaryFileWithAnyNumberOfJobs) {
  for (const int jobs : {8, 200}) {
    SCOPED_TRACE(jobs);
    Folder f;
    for (int i = 0; i < 400; ++i) put(f.in + QStringLiteral("/n%1.txt").arg(i), "lo/goj " + QByteArray(i * 50, 'a') + "\n");
    const Walk w = walk({f.in}, {}, QStringLiteral("docx"), false, 4);
    ASSERT_EQ(w.inputs.size(), 400u);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGTERM, [](int) {
        io::removeUnfinishedOutputs();
        ::_exit(3);
      });
      // The signal comes when a good part of the outputs are under way.
      io::setBeforeNamingHook([](const QByteArray&) {
        static std::atomic<int> named{0};
        if (++named == 50) std::raise(SIGTERM);
      });
      Recorder recorder;
      run(w, {}, Settings{documents::kDefaultFont}, jobs, recorder);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << "the signal came before the run ended";
    std::set<QString> hidden;
    for (const QString& file : filesUnder(f.in))
      if (file.startsWith(u'.')) hidden.insert(file);
    EXPECT_TRUE(hidden.empty()) << hidden.size() << " temporary files left, such as " << hidden.begin()->toStdString();
  }
}

}  // namespace
}  // namespace dovetta::batch
