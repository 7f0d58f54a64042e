// SPDX-License-Identifier: MIT
// dovetta-cli run as a process, on real files: streamed text equals the
// conversion of the whole text; what each kind of output target and input
// holds afterwards; full disks; whole folders; memory on huge inputs.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTemporaryDir>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include "convert/spionic.h"
#include "file_support.h"
#include "font/font_map.h"

#ifndef DOVETTA_CLI
#error "the build gives the program's path"
#endif

namespace dovetta::cli {
namespace {

using test::modeOf;
using test::put;
using test::read;

// Holds what one finished child left: its exit code, its raw output bytes and its messages decoded
// as UTF-8. Both `cli` and `shell` fill it the same way, and -1 stands for a child that died of a
// signal, so a crash can never pass for the exit 1 that many tests expect.
struct Ran {
  int exit = -1;
  QByteArray out;
  QString err;
};

// Runs dovetta-cli in `dir` with `input` on standard input, where nothing
// of the user's session is there to keep Qt quiet: no XDG_RUNTIME_DIR, a
// HOME that cannot be written.
// With `user`, as that user.
struct User {
  uid_t uid;
  gid_t gid;
};

// Feeds the child, waits for it, and gathers its streams. Without `stdinFile` the child gets
// `input` through a pipe, and an empty `input` means an immediate end of file. With `stdinFile` it
// gets a descriptor on the file itself. With `stdoutFile`, `out` comes back empty, because the
// bytes went to that file.
Ran cli(const QStringList& arguments, const QString& dir, const QByteArray& input = {}, const QString& stdoutFile = {},
        const QString& stdinFile = {}, std::optional<User> user = std::nullopt, const QString& program = QStringLiteral(DOVETTA_CLI)) {
  QProcess p;
  if (user)
    p.setChildProcessModifier([user] {
      // This runs in the child between fork and exec, so it keeps to bare system calls and leaves
      // by `_exit`, without this process's exit handlers. The groups go first and the uid last:
      // once the uid is given up, the right to change groups is gone. The code 125 is one no test
      // expects, so a failed switch shows up as a failure instead of a run as root.
      if (::setgroups(0, nullptr) != 0 || ::setgid(user->gid) != 0 || ::setuid(user->uid) != 0) ::_exit(125);
    });
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  environment.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
  p.setProcessEnvironment(environment);
  p.setWorkingDirectory(dir);
  if (!stdoutFile.isEmpty()) p.setStandardOutputFile(stdoutFile);
  if (!stdinFile.isEmpty()) p.setStandardInputFile(stdinFile);
  p.start(program, arguments);
  p.waitForStarted();
  // Only a piped standard input has a channel to write to; with a file the child reads it by
  // itself.
  if (stdinFile.isEmpty()) {
    p.write(input);
    // The closed channel is the child's end of file. Left open, a program that reads standard
    // input to its end would wait until the time limit below.
    p.closeWriteChannel();
  }
  // While it waits, QProcess goes on writing the input and collecting both outputs. That is why a
  // test may send 20 MiB through the pipes without each side blocking on the other.
  p.waitForFinished(120000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
}

// A .docx whose one paragraph holds `text` in the font `font`.
void writeDocx(const QString& path, const QByteArray& text, const QByteArray& font = "SPIonic") {
  // `text` and `font` go into the XML as they are, unescaped, so a caller must not pass `<`, `&`
  // or, in the font, a double quote. The font is named for both `ascii` and `hAnsi`, which makes
  // the whole run one of that font.
  const QByteArray document =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:rPr><w:rFonts w:ascii=")" +
      font + R"(" w:hAnsi=")" + font + R"("/></w:rPr><w:t>)" + text + "</w:t></w:r></w:p></w:body></w:document>";
  const QByteArray types =
      R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)";
  QuaZip zip(path);
  // The ASSERT macros return from the function they stand in, which is why this helper returns
  // void. A failure here is recorded against the running test, but the caller carries on.
  ASSERT_TRUE(zip.open(QuaZip::mdCreate));
  for (const auto& [name, data] : {std::pair{QStringLiteral("[Content_Types].xml"), types}, {QStringLiteral("word/document.xml"), document}}) {
    QuaZipFile f(&zip);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, Z_DEFLATED));
    f.write(data);
    // A zip is written one member at a time, so each member is closed before the next one opens.
    f.close();
  }
  // Closing writes the archive's directory at the end of the file; until then the file cannot be
  // opened as a zip.
  zip.close();
}

// Returns the body part as raw UTF-8 markup, or empty bytes when the archive, the part or the read
// fails. Tests look in it for a word with `contains`, so a broken or absent document fails the
// check like a wrong one.
QByteArray documentXml(const QString& path) {
  QuaZip zip(path);
  if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(QStringLiteral("word/document.xml"))) return {};
  QuaZipFile f(&zip);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---- Streaming equals converting whole --------------------------------------

// The warning lines the program prints for `c`: the first 20, then a count.
// What converting `c` whole says: the first 20 warnings and the first 20
// notes, in the order of the text, then how many of each were not shown.
QString expectedWarnings(const QString& where, const convert::Converted& c) {
  QString lines;
  std::size_t warnings = 0, notes = 0;
  for (const convert::Warning& w : c.warnings) {
    // The conditional picks which of the two counters to raise, so each kind has a limit of 20 of
    // its own. Past it the loop continues instead of stopping: with 25 warnings followed by 3
    // notes, warnings 21 to 25 are dropped and the 3 notes still appear.
    if (++(w.note ? notes : warnings) > 20) continue;
    // The last `arg` takes two strings at once and fills both places in one pass. Filled one after
    // the other, a percent sign and digit inside the later text could be confused with a place
    // marker, and these messages come from random text.
    lines += QStringLiteral("%1:%2:%3: %4: %5\n")
                 .arg(where)
                 .arg(w.line)
                 .arg(w.column)
                 .arg(w.note ? "note" : "warning", QString::fromStdString(w.message));
  }
  // The counts come from `warningCount` and `noteCount`, not from the lines made above. A count of
  // 21 gives "1 more warning not shown", 25 gives "5 more warnings not shown", and 20 gives no
  // line.
  if (c.warningCount > 20) lines += QStringLiteral("%1: %2 more warning%3 not shown\n").arg(where).arg(c.warningCount - 20).arg(c.warningCount == 21 ? "" : "s");
  if (c.noteCount > 20) lines += QStringLiteral("%1: %2 more note%3 not shown\n").arg(where).arg(c.noteCount - 20).arg(c.noteCount == 21 ? "" : "s");
  return lines;
}

// The last line of a conversion that read marks as punctuation.
QString expectedNotesSummary(std::size_t notes) {
  // Without notes there is no summary line. Callers pass the count of all the notes, not of the 20
  // at most that were shown.
  if (notes == 0) return {};
  return QStringLiteral("dovetta-cli: %1 marks read as elisions or quotation marks (see the notes); --as-typed keeps every mark as typed\n").arg(notes);
}

// Collects the printable ASCII characters, 32 to 126, that `keep` accepts, in ascending order. The
// loop ends when `c` reaches 127, the largest value of a signed char, so it is never raised beyond
// that.
std::string characters(bool (*keep)(char)) {
  std::string out;
  for (char c = 32; c < 127; ++c)
    if (keep(c)) out += c;
  return out;
}
// The cast matters where char is signed: a byte above 127 would otherwise arrive as a negative
// number. A character for which `fontCode` returns null counts as no mark.
bool isMark(char c) {
  const font::FontCode* f = font::fontCode(static_cast<unsigned char>(c));
  return f && f->kind == font::Kind::mark;
}
bool isLetter(char c) {
  const font::FontCode* f = font::fontCode(static_cast<unsigned char>(c));
  return f && f->kind == font::Kind::letter;
}

// Random text over `alphabet`, `size` bytes, marks more often than chance
// so that runs of marks meet the places where the text is cut.
std::string randomText(const std::string& alphabet, std::size_t size, unsigned seed) {
  // The engine's sequence for a given seed is fixed by the C++ standard, and the remainders below
  // avoid the library's distributions, which may differ between implementations. One seed
  // therefore gives the same text everywhere, and a failure can be repeated.
  std::mt19937 rng(seed);
  const std::string marks = characters(isMark);
  std::string out;
  out.reserve(size);
  while (out.size() < size) {
    // One turn in three draws a mark, and the other turns may draw one too if the alphabet holds
    // marks. Each turn adds one byte, so the text comes out at exactly `size` bytes. Neither
    // string may be empty, as its length is the divisor.
    if (rng() % 3 == 0) {
      out += marks[rng() % marks.size()];
    } else {
      out += alphabet[rng() % alphabet.size()];
    }
  }
  return out;
}

// One row of the streaming test. The text is given as a function so that it is built while its own
// test runs, not for all the rows at start-up. The name becomes part of the test's name, where
// only letters, digits and underscores are allowed.
struct Stream {
  const char* name;
  std::function<std::string()> text;  // as the file holds it
  bool throughPipe;                   // on standard input rather than as a file
};

// GoogleTest finds this function by its argument's type and prints the name for a parameter;
// otherwise it would dump the bytes of the struct.
void PrintTo(const Stream& s, std::ostream* os) { *os << s.name; }

class Streaming : public testing::TestWithParam<Stream> {};

// The same bytes are converted twice: here in one call, and by the child from a file or a pipe.
// The child's output and its messages must both equal what is derived from the single call, so a
// cut that changes a letter, a position or a count is seen.
TEST_P(Streaming, EqualsTheWholeConversion) {
  QTemporaryDir dir;
  const std::string text = GetParam().text();
  const convert::Converted whole = convert::fromSpionicBytes(text);
  const QByteArray bytes = QByteArray::fromStdString(text);
  Ran r;
  if (GetParam().throughPipe) {
    r = cli({QStringLiteral("convert")}, dir.path(), bytes);
  } else {
    put(dir.filePath(QStringLiteral("in.txt")), bytes);
    r = cli({QStringLiteral("convert"), QStringLiteral("in.txt")}, dir.path());
  }
  EXPECT_EQ(r.exit, 0) << r.err.toStdString();
  // A bare comparison inside EXPECT_TRUE keeps a failure from printing hundreds of KiB of text.
  // The message gives the first differing offset instead. The search is bounded by both ends, so
  // when one text is the beginning of the other, the offset is the shorter length.
  EXPECT_TRUE(r.out.toStdString() == whole.text) << "differs at byte "
      << std::mismatch(whole.text.begin(), whole.text.end(), r.out.begin(), r.out.end()).first - whole.text.begin();
  // The messages are compared as one string, so their order counts: warnings and notes, then the
  // line on the encoding, then the summary of the notes. The input is named as the user gave it,
  // or `<stdin>` for the pipe.
  QString expected = expectedWarnings(GetParam().throughPipe ? QStringLiteral("<stdin>") : QStringLiteral("in.txt"), whole);
  if (whole.readAsWindows1252)
    expected += QStringLiteral("%1: not UTF-8; read as Windows-1252\n").arg(GetParam().throughPipe ? "<stdin>" : "in.txt");
  expected += expectedNotesSummary(whole.noteCount);
  EXPECT_EQ(r.err.toStdString(), expected.toStdString());
}

const std::string kPrintable = characters([](char) { return true; });
const std::string kNoBlank = characters([](char c) { return c != ' '; });
// The capitals are added by hand, without J. A character that stands in the string twice is just
// drawn twice as often.
const std::string kLettersAndMarks = characters([](char c) { return isLetter(c) || isMark(c) || c == '7'; }) + "ABCDEFGHIKLMNOPQRSTUVWXYZ";

// Adding four newlines to the 95 printable characters makes lines of about 37 bytes: two draws in
// three use the alphabet, and 4 in 99 of those are a newline. With a single newline the lines are
// about 144 bytes. Every random row has a seed of its own.
INSTANTIATE_TEST_SUITE_P(
    Cli, Streaming,
    testing::Values(
        Stream{"short_lines", [] { return randomText(kPrintable + "\n\n\n\n", 400 * 1024, 1); }, false},
        Stream{"short_lines_through_a_pipe", [] { return randomText(kPrintable + "\n\n\n\n", 400 * 1024, 2); }, true},
        Stream{"one_long_line", [] { return randomText(kPrintable, 300 * 1024, 3); }, false},
        Stream{"a_long_line_without_blanks", [] { return randomText(kNoBlank, 300 * 1024, 4); }, true},
        Stream{"a_long_line_of_letters_and_marks", [] { return randomText(kLettersAndMarks, 300 * 1024, 5); }, false},
        Stream{"crlf_lines", [] {
                 // The source text holds no carriage return, because the alphabet starts at 32, so
                 // each newline becomes one CR LF pair and no lone CR occurs. Both branches build
                 // a string because the conditional needs one common type.
                 std::string t = randomText(kPrintable + "\n", 200 * 1024, 6), out;
                 for (char c : t) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
                 return out;
               }, false},
        // ASCII in the first chunks, then a byte that is no UTF-8: the whole
        // file is Windows-1252, and "Ã©" in the first chunk must read so too.
        Stream{"windows_1252_found_late", [] {
                 // `\xE9` opens a three-byte sequence in UTF-8, but a `t` follows, so the text is
                 // invalid, and this shows only after more than 300 KiB. Until then the `\xC3\xA9`
                 // at the start is a valid UTF-8 letter, which a reader could already have taken
                 // as such.
                 return "caf\xC3\xA9 lo/goj\n" + randomText(kPrintable + "\n", 300 * 1024, 7) + "\n\xE9t\xE9\n";
               }, false},
        Stream{"windows_1252_found_late_through_a_pipe", [] {
                 // Everything before the first `\xE9` is ASCII, which reads the same in UTF-8 and
                 // in Windows-1252. The change of encoding is thus possible on a pipe without
                 // going back, unlike in `MixedEncodingsThroughAPipeFail`, where Greek came first.
                 return randomText(kPrintable + "\n", 300 * 1024, 8) + "\n\xE9t\xE9\n";
               }, true},
        // Letters with their accents and no blank, past 16 MiB: cut after
        // each letter's marks.
        Stream{"twenty_mib_of_accented_letters", [] {
                 // Two bytes a turn make exactly 20 MiB, or 10,485,760 letters each with its
                 // accent, on one line without a newline. It is longer than the 16 MiB at which
                 // the test after this table expects a failure, so passing depends on cuts between
                 // letters.
                 std::string t;
                 t.reserve(20 << 20);
                 while (t.size() < (20 << 20)) t += "a/";
                 return t;
               }, true},
        Stream{"utf8_with_greek", [] {
                 // Each line is 22 bytes and holds a Greek word of two-byte letters that starts at
                 // the odd offset 7. A read of any power-of-two size ends at an even offset in
                 // some line, so such ends can fall between the two bytes of a letter. The word is
                 // already Unicode and stands beside SPIonic text.
                 std::string t;
                 while (t.size() < 300 * 1024) t += "lo/goj \xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82 a)/\n";
                 return t;
               }, true}),
    [](const testing::TestParamInfo<Stream>& info) { return std::string(info.param.name); });

// A stretch with no place to cut, capitals whose marks reach forward to
// the next: past 16 MiB the program stops and says what it found.
TEST(Cli, AnUncuttableStretchFailsSayingSo) {
  QTemporaryDir dir;
  std::string text;
  while (text.size() <= (16 << 20)) text += "A)";
  const Ran r = cli({QStringLiteral("convert"), QStringLiteral("-o"), QStringLiteral("out.txt")}, dir.path(), QByteArray::fromStdString(text));
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("line 1: more than 16 MiB with no place where the text can be cut"))) << r.err.toStdString();
}

// UTF-16 in, by its mark, is the conversion of the same text in UTF-8.
TEST(Cli, Utf16ConvertsAsUtf8Does) {
  QTemporaryDir dir;
  // The tail adds a Greek letter and U+1D400, which lies beyond the 16-bit range. In UTF-16 it
  // becomes the pair D835 DC00, so the decoder has to join two units into one character.
  const std::string text = randomText(kPrintable + "\n", 200 * 1024, 9) + "\xCE\xBB \xF0\x9D\x90\x80\n";
  const QString u = QString::fromStdString(text);
  for (const bool big : {false, true}) {
    // The byte order mark comes first, and it is all that tells the program which order follows.
    // Neither mark contains a zero byte, so building it from a C string loses nothing.
    QByteArray bytes = big ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : u) {
      const char16_t v = c.unicode();
      const char high = static_cast<char>(v >> 8), low = static_cast<char>(v & 0xFF);
      // The units are written byte by byte, whatever the order of the machine that runs the test.
      // For U+03BB, big-endian gives 03 BB and little-endian gives BB 03.
      bytes.append(big ? high : low).append(big ? low : high);
    }
    const Ran r = cli({QStringLiteral("convert")}, dir.path(), bytes);
    EXPECT_EQ(r.exit, 0);
    EXPECT_TRUE(r.out.toStdString() == convert::fromSpionicBytes(text).text) << (big ? "BE" : "LE");
  }
}

// A pipe cannot be read twice: UTF-8 Greek, then a byte that is no UTF-8,
// would read otherwise whole, and the program says so and fails.
TEST(Cli, MixedEncodingsThroughAPipeFail) {
  QTemporaryDir dir;
  // Read as UTF-8 the first two bytes are one letter, lambda; read as Windows-1252 they are two
  // characters. The lone `\xE9` at the end, 200 KiB later, rules out UTF-8 when the lambda has
  // long gone by.
  const std::string text = "\xCE\xBB\n" + randomText(kPrintable + "\n", 200 * 1024, 10) + "\n\xE9\n";
  const Ran r = cli({QStringLiteral("convert"), QStringLiteral("-o"), QStringLiteral("out.txt")}, dir.path(), QByteArray::fromStdString(text));
  EXPECT_EQ(r.exit, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("not UTF-8 after UTF-8 text"))) << r.err.toStdString();
  // The failure comes after much of the input was read, and still no output file may remain under
  // the requested name.
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out.txt"))));
}

// ---- Outputs and inputs ---------------------------------------------------

struct Output {
  const char* name;
  // One row of the output test, filled by position in the table. A new field therefore belongs at
  // the end with a default value, or the existing rows shift. `make` runs when john.txt and
  // essay.docx are already in the folder, and before the program starts.
  std::function<void(const QString& dir)> make;  // besides john.txt and essay.docx
  QStringList arguments;                          // after "convert"
  int exit;
  // Matched as one complete line of standard error, so neither a prefix nor a longer line will do,
  // though other lines may stand beside it. With nullptr, standard error must be entirely empty.
  const char* message;                            // on standard error, or nullptr for nothing
  std::function<void(const QString& dir)> check;
  bool needsRoot = false;
  // A file of the folder on standard input: as a shell's < gives it (a
  // regular file), or through a pipe.
  const char* standardInput = nullptr;
  // Has a meaning only together with `standardInput`. The test then reads that file itself and
  // sends the bytes through a pipe, so the program cannot seek in its input.
  bool piped = false;
};

void PrintTo(const Output& o, std::ostream* os) { *os << o.name; }

class Outputs : public testing::TestWithParam<Output> {};

const QByteArray kJohn = "ou3twj ga\\r h)ga/phsen\n";
// The expected reading of `kJohn`. The marks follow their letter in the font's typing, so `u3`
// becomes ὕ and `a\` becomes ὰ, and `j` is the final sigma. The doubled backslash in the source is
// a single byte in the text.
const QByteArray kJohnGreek = "οὕτως γὰρ ἠγάπησεν\n";

// Each row sets up a folder, runs `convert` once and checks four things: exit code, messages, that
// john.txt and essay.docx kept their bytes, and the row's own `check`. The inputs are compared
// after refusals and successes alike.
TEST_P(Outputs, WriteOrRefuseAndKeepTheInputs) {
  const Output& o = GetParam();
  if (o.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "mknod needs root";
  QTemporaryDir dir;
  put(dir.filePath(QStringLiteral("john.txt")), kJohn);
  writeDocx(dir.filePath(QStringLiteral("essay.docx")), "lo/goj");
  // The archive's bytes are read back after writing, since they are not a constant that could be
  // written down here.
  const QByteArray essay = read(dir.filePath(QStringLiteral("essay.docx")));
  o.make(dir.path());

  // A FIFO among the targets is read by a child, as a shell's reader would.
  QProcess reader;
  // Opening a FIFO for writing blocks until someone opens it for reading, so the reader must be
  // started before the program. This applies only to the name "fifo". The rows with FIFOs of other
  // names expect a refusal and have no reader, so a program that opened one to write would hang.
  if (S_ISFIFO(modeOf(dir.filePath(QStringLiteral("fifo"))))) {
    reader.setWorkingDirectory(dir.path());
    reader.start(QStringLiteral("cat"), {QStringLiteral("fifo")});
    reader.waitForStarted();
  }
  // Stays empty when the row names no file, and `cli` then gives the child an empty pipe that is
  // already closed.
  const QString in = o.standardInput ? dir.filePath(QString::fromLatin1(o.standardInput)) : QString();
  const Ran r = o.piped ? cli(QStringList{QStringLiteral("convert")} + o.arguments, dir.path(), read(in))
                        : cli(QStringList{QStringLiteral("convert")} + o.arguments, dir.path(), {}, {}, in);
  // A reader that was never started is in the state NotRunning, so rows without a FIFO pass over
  // this. `cat` ends when the last writer closes the FIFO, and its output is then complete.
  if (reader.state() != QProcess::NotRunning) {
    reader.waitForFinished(10000);
    EXPECT_EQ(reader.readAllStandardOutput(), kJohnGreek) << "what the FIFO's reader got";
  }
  EXPECT_EQ(r.exit, o.exit) << r.err.toStdString();
  if (o.message) {
    EXPECT_TRUE(r.err.split(u'\n').contains(QString::fromUtf8(o.message))) << r.err.toStdString();
  } else {
    EXPECT_EQ(r.err, QString());
  }
  EXPECT_EQ(read(dir.filePath(QStringLiteral("john.txt"))), kJohn);
  EXPECT_EQ(read(dir.filePath(QStringLiteral("essay.docx"))), essay);
  o.check(dir.path());
}

const auto nothing = [](const QString&) {};
void makeFifo(const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0); }
// The arguments of the commonest row, john.txt converted into `target`. The name is relative to
// the test's folder, or absolute as with /dev/full.
const QStringList johnTo(const char* target) { return {QStringLiteral("john.txt"), QStringLiteral("-o"), QString::fromUtf8(target)}; }

INSTANTIATE_TEST_SUITE_P(
    Cli, Outputs,
    testing::Values(
        Output{"fifo", [](const QString& d) { makeFifo(d + "/fifo"); }, johnTo("fifo"), 0, nullptr,
               [](const QString& d) { EXPECT_TRUE(S_ISFIFO(modeOf(d + "/fifo"))); }},
        Output{"symlink_to_a_fifo",
               [](const QString& d) {
                 // The FIFO has to bear this name, because the test starts its reader by it. The
                 // link is only the name the program is given.
                 makeFifo(d + "/fifo");
                 QFile::link(d + "/fifo", d + "/link");
               },
               johnTo("link"), 0, nullptr, [](const QString& d) { EXPECT_TRUE(S_ISFIFO(modeOf(d + "/fifo"))); }},
        Output{"character_device",
               [](const QString& d) {
                 // Device 1, 3 is Linux's null device. The test makes its own node in the
                 // temporary folder, so a program that put a regular file in the target's place
                 // would spoil this node and not the system's. The check looks at the node's type
                 // afterwards.
                 ASSERT_EQ(::mknod(QFile::encodeName(d + "/null").constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
               },
               johnTo("null"), 0, nullptr, [](const QString& d) { EXPECT_TRUE(S_ISCHR(modeOf(d + "/null", false))); }, true},
        Output{"document_into_a_character_device",
               [](const QString& d) {
                 // Unlike text, which is converted without a word, a converted document is
                 // reported on standard error even when all went well. The row therefore expects
                 // exit 0 together with a message.
                 ASSERT_EQ(::mknod(QFile::encodeName(d + "/null").constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
               },
               {"essay.docx", "-o", "null"}, 0, "essay.docx: 1 run of SPIonic text converted into null",
               [](const QString& d) { EXPECT_TRUE(S_ISCHR(modeOf(d + "/null", false))); }, true},
        Output{"dev_full", nothing, johnTo("/dev/full"), 1, "dovetta-cli: /dev/full: No space left on device", nothing},
        Output{"directory", [](const QString& d) { QDir(d).mkdir("folder"); }, johnTo("folder"), 1,
               "dovetta-cli: folder: is a directory", [](const QString& d) { EXPECT_TRUE(S_ISDIR(modeOf(d + "/folder"))); }},
        Output{"symlink_to_a_directory",
               [](const QString& d) {
                 // The folder must still be empty at the end, so neither the output nor a
                 // temporary file may have been put in through the link.
                 QDir(d).mkdir("folder");
                 QFile::link(d + "/folder", d + "/link");
               },
               johnTo("link"), 1, "dovetta-cli: link: is a directory",
               [](const QString& d) { EXPECT_TRUE(QDir(d + "/folder").isEmpty()); }},
        // Not even with --force: a link another user planted would lead
        // anywhere, a file root alone may write among them.
        Output{"symlink_to_a_file_with_force_is_not_followed",
               [](const QString& d) {
                 // Two things are checked later: the link is still a link, and the file it points
                 // to still holds "old". Looking at one alone would miss a link replaced by a
                 // file, or a file written through the link.
                 put(d + "/real.txt", "old");
                 QFile::link(d + "/real.txt", d + "/link");
               },
               {"--force", "john.txt", "-o", "link"}, 1, "dovetta-cli: link: is a symbolic link; not followed",
               [](const QString& d) {
                 EXPECT_TRUE(S_ISLNK(modeOf(d + "/link", false)));
                 EXPECT_EQ(read(d + "/real.txt"), "old");
               }},
        Output{"symlink_to_a_file_beside_the_document",
               [](const QString& d) {
                 // No `-o` is given here. The output name is derived from the input, essay.docx to
                 // essay-unicode.docx, so the refusal has to cover names the program chooses
                 // itself.
                 put(d + "/real.docx", "old");
                 QFile::link(d + "/real.docx", d + "/essay-unicode.docx");
               },
               {"--force", "essay.docx"}, 1, "dovetta-cli: essay-unicode.docx: is a symbolic link; not followed",
               [](const QString& d) { EXPECT_EQ(read(d + "/real.docx"), "old"); }},
        Output{"fifo_beside_the_document",
               [](const QString& d) { makeFifo(d + "/essay-unicode.docx"); },
               {"--force", "essay.docx"}, 1, "dovetta-cli: essay-unicode.docx: is not a regular file",
               [](const QString& d) { EXPECT_TRUE(S_ISFIFO(modeOf(d + "/essay-unicode.docx"))); }},
        Output{"symlink_to_the_input", [](const QString& d) { QFile::link(d + "/john.txt", d + "/link"); },
               {"--force", "john.txt", "-o", "link"}, 1, "dovetta-cli: link: is an input of this command; not written", nothing},
        Output{"hard_link_to_the_input",
               [](const QString& d) { ASSERT_EQ(::link(QFile::encodeName(d + "/john.txt").constData(), QFile::encodeName(d + "/hard.txt").constData()), 0); },
               {"--force", "john.txt", "-o", "hard.txt"}, 1, "dovetta-cli: hard.txt: is an input of this command; not written", nothing},
        Output{"hard_link_to_a_document",
               [](const QString& d) { ASSERT_EQ(::link(QFile::encodeName(d + "/essay.docx").constData(), QFile::encodeName(d + "/copy.docx").constData()), 0); },
               {"--force", "essay.docx", "-o", "copy.docx"}, 1, "dovetta-cli: copy.docx: is an input of this command; not written", nothing},
        // The hand-edited output of one input is another input: it stays.
        Output{"the_output_of_one_input_is_another",
               [](const QString& d) { writeDocx(d + "/essay-unicode.docx", "a)/", "Times New Roman"); },
               {"--force", "essay.docx", "essay-unicode.docx"}, 1, "dovetta-cli: essay-unicode.docx: is an input of this command; not written",
               [](const QString& d) { EXPECT_TRUE(documentXml(d + "/essay-unicode.docx").contains("a)/")); }},
        Output{"one_document_twice", nothing, {"essay.docx", "essay.docx"}, 0, "essay.docx: given twice; converted once",
               [](const QString& d) { EXPECT_TRUE(documentXml(d + "/essay-unicode.docx").contains("λόγος")); }},
        Output{"document_output_exists", [](const QString& d) { put(d + "/essay-unicode.docx", "mine"); }, {"essay.docx"}, 1,
               "dovetta-cli: essay-unicode.docx: exists; --force writes over it",
               [](const QString& d) { EXPECT_EQ(read(d + "/essay-unicode.docx"), "mine"); }},
        Output{"document_output_exists_with_force", [](const QString& d) { put(d + "/essay-unicode.docx", "mine"); },
               {"--force", "essay.docx"}, 0, "essay.docx: 1 run of SPIonic text converted into essay-unicode.docx",
               [](const QString& d) {
                 EXPECT_TRUE(documentXml(d + "/essay-unicode.docx").contains("λόγος"));
                 // The mask leaves the nine permission bits and drops the file type. Writing over
                 // a file must leave rw-r--r-- as it was.
                 EXPECT_EQ(modeOf(d + "/essay-unicode.docx") & 0777, 0644u) << "it kept its mode";
               }},
        Output{"document_into_a_name_of_another_kind", nothing, {"essay.docx", "-o", "essay.odt"}, 1,
               "dovetta-cli: essay.odt: a converted docx document must end in .docx",
               [](const QString& d) { EXPECT_FALSE(QFile::exists(d + "/essay.odt")); }},
        Output{"document_without_spionic", [](const QString& d) { writeDocx(d + "/latin.docx", "plain", "Arial"); },
               {"latin.docx"}, 0, "latin.docx: no SPIonic text in it; nothing written",
               [](const QString& d) { EXPECT_FALSE(QFile::exists(d + "/latin-unicode.docx")); }},
        Output{"document_without_spionic_strict", [](const QString& d) { writeDocx(d + "/latin.docx", "plain", "Arial"); },
               {"--strict", "latin.docx"}, 1, "latin.docx: no SPIonic text in it; nothing written",
               [](const QString& d) { EXPECT_FALSE(QFile::exists(d + "/latin-unicode.docx")); }},
        Output{"a_folder_named_as_a_document", [](const QString& d) { QDir(d).mkdir("x.docx"); }, {"x.docx"}, 1,
               "dovetta-cli: x.docx: is a directory", nothing},
        Output{"a_fifo_named_as_a_document", [](const QString& d) { makeFifo(d + "/x.docx"); }, {"x.docx"}, 1,
               "dovetta-cli: x.docx: is not a regular file", nothing},
        Output{"a_missing_document", nothing, {"gone.docx"}, 1, "dovetta-cli: gone.docx: No such file or directory", nothing},
        Output{"a_zip_by_content", [](const QString& d) { writeDocx(d + "/essay", "lo/goj"); }, {"essay"}, 0,
               "essay: 1 run of SPIonic text converted into essay-unicode.docx",
               [](const QString& d) { EXPECT_TRUE(documentXml(d + "/essay-unicode.docx").contains("λόγος")); }},
        // Standard input is read by its content, as a file is.
        Output{"a_document_on_standard_input", nothing, {"-o", "out.docx"}, 0, "<stdin>: 1 run of SPIonic text converted into out.docx",
               [](const QString& d) { EXPECT_TRUE(documentXml(d + "/out.docx").contains("λόγος")); }, false, "essay.docx"},
        Output{"a_document_through_a_pipe", nothing, {"-o", "out.docx"}, 0, "<stdin>: 1 run of SPIonic text converted into out.docx",
               [](const QString& d) { EXPECT_TRUE(documentXml(d + "/out.docx").contains("λόγος")); }, false, "essay.docx", true},
        Output{"a_document_on_standard_input_into_a_text_name", nothing, {"-o", "out.txt"}, 1,
               "dovetta-cli: out.txt: a converted docx document must end in .docx",
               [](const QString& d) { EXPECT_FALSE(QFile::exists(d + "/out.txt")); }, false, "essay.docx"},
        Output{"a_document_on_standard_input_among_files", nothing, {"john.txt", "-"}, 1,
               "dovetta-cli: <stdin>: a document on standard input is converted alone", nothing, false, "essay.docx", true},
        Output{"text_on_standard_input_from_a_file", nothing, {"-o", "out.txt"}, 0, nullptr,
               [](const QString& d) { EXPECT_EQ(read(d + "/out.txt"), kJohnGreek); }, false, "john.txt"},
        Output{"text_through_a_pipe_into_a_file", nothing, {"-o", "out.txt"}, 0, nullptr,
               [](const QString& d) { EXPECT_EQ(read(d + "/out.txt"), kJohnGreek); }, false, "john.txt", true},
        Output{"text_into_a_document_name", nothing, {"john.txt", "-o", "notes.docx"}, 1,
               "dovetta-cli: notes.docx: converted text is plain text, not a .docx document; name its output otherwise",
               [](const QString& d) { EXPECT_FALSE(QFile::exists(d + "/notes.docx")); }},
        Output{"text_on_standard_input_into_a_document_name", nothing, {"-o", "notes.odt"}, 1,
               "dovetta-cli: notes.odt: converted text is plain text, not a .odt document; name its output otherwise",
               [](const QString& d) { EXPECT_FALSE(QFile::exists(d + "/notes.odt")); }, false, "john.txt", true}),
    [](const testing::TestParamInfo<Output>& info) { return std::string(info.param.name); });

// The chart into a FIFO is written into, as a shell redirection would; it
// stays a FIFO.
TEST(Cli, ChartIntoAFifo) {
  QTemporaryDir dir;
  makeFifo(dir.filePath(QStringLiteral("chart.png")));
  // The reader copies into a file: a pipe back to this process would fill
  // while the test waits for the command, and both would wait.
  QProcess reader;
  reader.setWorkingDirectory(dir.path());
  reader.setStandardOutputFile(dir.filePath(QStringLiteral("got.png")));
  reader.start(QStringLiteral("cat"), {QStringLiteral("chart.png")});
  ASSERT_TRUE(reader.waitForStarted());
  const Ran r = cli({QStringLiteral("chart"), QStringLiteral("chart.png")}, dir.path());
  // `cat` finishes only once the program has closed the FIFO, so after this wait got.png is
  // complete and can be looked at.
  ASSERT_TRUE(reader.waitForFinished(30000));
  EXPECT_EQ(r.exit, 0) << r.err.toStdString();
  EXPECT_EQ(r.err, QString());
  EXPECT_TRUE(read(dir.filePath(QStringLiteral("got.png"))).startsWith("\x89PNG"));
  EXPECT_TRUE(S_ISFIFO(modeOf(dir.filePath(QStringLiteral("chart.png")))));
}

// Standard output into /dev/full: the failed write is told, exit 1.
TEST(Cli, StandardOutputIntoAFullDevice) {
  QTemporaryDir dir;
  put(dir.filePath(QStringLiteral("john.txt")), kJohn);
  // On Linux /dev/full opens normally and fails every write with "No space left on device". The
  // converted text is short, so where output is buffered the error first appears at the last
  // flush, and that one has to be checked as well.
  const Ran r = cli({QStringLiteral("convert"), QStringLiteral("john.txt")}, dir.path(), {}, QStringLiteral("/dev/full"));
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.err, QStringLiteral("dovetta-cli: standard output: No space left on device\n"));
}

// ---- A keyboard for Keyman --------------------------------------------------

// The members of a zip, each with its bytes.
QMap<QString, QByteArray> membersOf(const QString& path) {
  // The map orders the members by name, so the tests can compare the list of names whatever their
  // order in the archive. An archive that does not open gives an empty map, and a member that
  // cannot be read keeps its name with empty bytes.
  QMap<QString, QByteArray> members;
  QuaZip zip(path);
  if (!zip.open(QuaZip::mdUnzip)) return members;
  for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
    QuaZipFile f(&zip);
    members[zip.getCurrentFileName()] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  return members;
}

// The package holds what Keyman's installers read: the keyboard, named by
// kmp.json, and a welcome page with the chart; the source goes beside it.
TEST(Cli, KeyboardPackageForKeyman) {
  QTemporaryDir dir;
  const Ran r = cli({"keyboard", "--source", "spionic.kmp"}, dir.path());
  ASSERT_EQ(r.exit, 0) << r.err.toStdString();
  EXPECT_EQ(r.err, QString());
  const auto members = membersOf(dir.filePath("spionic.kmp"));
  // The full list is compared, in the map's alphabetical order, so a member too many fails as a
  // missing one does.
  EXPECT_EQ(members.keys(), (QStringList{"chart.png", "kmp.json", "spionic_keys.kmx", "welcome.htm"}));
  EXPECT_TRUE(members.value("spionic_keys.kmx").startsWith("KXTS")) << "Keyman's compiled format";
  EXPECT_TRUE(members.value("chart.png").startsWith("\x89PNG"));
  EXPECT_TRUE(members.value("welcome.htm").contains("<img src=\"chart.png\""));
  QJsonParseError error{};
  // Invalid JSON yields an empty object and sets `error`, which is checked before anything is
  // taken out of `kmp`.
  const QJsonObject kmp = QJsonDocument::fromJson(members.value("kmp.json"), &error).object();
  ASSERT_EQ(error.error, QJsonParseError::NoError);
  const QJsonObject keyboard = kmp["keyboards"].toArray().first().toObject();
  EXPECT_EQ(keyboard["id"].toString(), "spionic_keys");
  EXPECT_EQ(keyboard["name"].toString(), "SPIonic keys, Unicode Greek");
  EXPECT_EQ(keyboard["languages"].toArray().first().toObject()["id"].toString(), "grc");
  QStringList files;
  for (const QJsonValue& f : kmp["files"].toArray()) files << f.toObject()["name"].toString();
  EXPECT_TRUE(files.contains("spionic_keys.kmx") && files.contains("welcome.htm")) << files.join(u' ').toStdString();
  // `--source` puts the source under the package's base name, so spionic.kmp gives spionic.kmn in
  // the same folder.
  const QByteArray source = read(dir.filePath("spionic.kmn"));
  EXPECT_TRUE(source.contains("store(&NAME) 'SPIonic keys, Unicode Greek'")) << source.left(300).toStdString();
  EXPECT_TRUE(source.contains("begin Unicode > use(")) << "Keyman Developer's source";

  // A name with another ending is refused before anything is made, as the check for the absent
  // file shows.
  const Ran wrong = cli({"keyboard", "spionic.zip"}, dir.path());
  EXPECT_EQ(wrong.exit, 1);
  EXPECT_EQ(wrong.err, "dovetta-cli: spionic.zip: a keyboard package is written as NAME.kmp\n");
  EXPECT_FALSE(QFile::exists(dir.filePath("spionic.zip")));
}

// ---- A full disk ------------------------------------------------------------

TEST(Cli, FullDiskEmptiesNothing) {
  QTemporaryDir mount;
  const QByteArray where = QFile::encodeName(mount.path());
  // The small file system gives the test a disk it can fill without touching the machine's own.
  // Mounting needs privileges, hence the skip. It is unmounted at the end of the test, before
  // `mount` goes out of scope and removes its folder.
  if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "); CI runs as root";
  QTemporaryDir dir;
  QByteArray big;
  while (big.size() < 200 * 1024) big += kJohn;
  put(dir.filePath(QStringLiteral("big.txt")), big);
  // The text is the same sentence again and again, so the compressed document is far smaller than
  // the text. The size of the output alone would not exhaust the disk here; the filler below does.
  writeDocx(dir.filePath(QStringLiteral("essay.docx")), big.left(150 * 1024).replace('\n', ' '));
  // With pages of 4 KiB, each of the four old files takes two, together about half of the 64 KiB.
  // The filler gets the rest.
  const QByteArray old(5000, 'o');
  for (const char* name : {"out.txt", "chart.svg", "essay.docx", "stdout.txt"}) put(mount.filePath(QString::fromLatin1(name)), old);

  struct Case {
    const char* name;
    QStringList arguments;
    // The target lies on the small disk and is absolute, while the inputs are relative names in
    // `dir`, on a disk with room. Only writing the output can thus run out of space.
    QString target;
    bool toStdout = false;
  } cases[] = {
      {"text -o", {"convert", "--force", "big.txt", "-o", mount.filePath("out.txt")}, mount.filePath("out.txt")},
      {"standard output", {"convert", "big.txt"}, mount.filePath("stdout.txt"), true},
      {"chart", {"chart", "--force", mount.filePath("chart.svg")}, mount.filePath("chart.svg")},
      {"document", {"convert", "--force", "essay.docx", "-o", mount.filePath("essay.docx")}, mount.filePath("essay.docx")},
  };
  for (const Case& c : cases) {
    // A full disk: everything but this case's target is filled.
    put(mount.filePath(QStringLiteral("filler")), {});
    {
      QFile filler(mount.filePath(QStringLiteral("filler")));
      filler.open(QIODevice::WriteOnly);
      // QFile buffers, so `write` reports 4096 bytes even when the disk is full; it is `flush`
      // that fails. Both are tested, and the loop ends with the first block that no longer fits.
      while (filler.write(QByteArray(4096, 'f')) == 4096 && filler.flush()) {}
    }
    const Ran r = c.toStdout ? [&] {
      // Removing the target frees its two pages, about 8 KiB. The converted text is more than 200
      // KiB, so it still cannot fit.
      QFile::remove(c.target);  // the shell truncates or makes the file; here it starts empty
      return cli(c.arguments, dir.path(), {}, c.target);
    }() : cli(c.arguments, dir.path());
    EXPECT_EQ(r.exit, 1) << c.name;
    EXPECT_TRUE(r.err.contains(QStringLiteral("No space left on device"))) << c.name << ": " << r.err.toStdString();
    // A named target must keep its old bytes, which means that it may not be emptied before the
    // new content is complete. For standard output the file was already gone before the program
    // started, so there is nothing to compare.
    if (!c.toStdout) {
      EXPECT_EQ(read(c.target), old) << c.name;
    }
    QFile::remove(mount.filePath(QStringLiteral("filler")));
    // Names that start with a dot are listed only with `QDir::Hidden`. A temporary file left by a
    // failed write would have such a name, and none may remain.
    QStringList left;
    for (const QString& name : QDir(mount.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
      if (name.startsWith(u'.')) left << name;
    EXPECT_EQ(left, QStringList()) << c.name << ": a temporary file left";
  }
  ::umount(where.constData());
}

// ---- Folders ----------------------------------------------------------------

QMap<QString, QByteArray> tree(const QString& root) {
  // Maps each file's path, relative to `root`, to its bytes, in order of the path. Hidden files
  // are included, and folders without files leave no trace. The iterator does not descend through
  // links to folders, so a tree with such a link lists its files once.
  QMap<QString, QByteArray> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString f = it.next();
    files[QDir(root).relativeFilePath(f)] = read(f);
  }
  return files;
}

TEST(Cli, FoldersConvertIntoTheSameTreeWithAnyNumberOfJobs) {
  QTemporaryDir dir;
  const QString in = dir.filePath(QStringLiteral("in"));
  QDir().mkpath(in + QStringLiteral("/a/b"));
  put(in + QStringLiteral("/john.txt"), kJohn);
  put(in + QStringLiteral("/a/loose.txt"), "1 a/\n");  // a lone mark: a warning, in a text that reads as Greek
  put(in + QStringLiteral("/a/b/blank.txt"), "  \n");  // nothing to convert
  put(in + QStringLiteral("/a/b/greek.txt"), "λόγος ἀληθής\n");  // already Unicode: skipped without a word
  // The length is given because the data holds zero bytes; taken as a C string it would end after
  // the eighth byte.
  put(in + QStringLiteral("/a/b/image.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11));
  writeDocx(in + QStringLiteral("/a/essay.docx"), "lo/goj");
  writeDocx(in + QStringLiteral("/a/b/latin.docx"), "plain", "Arial");
  writeDocx(in + QStringLiteral("/a/b/report"), "ga\\r");  // a document by its content
  // Each of the twenty files has a different number of letters, from none to nineteen, after the
  // same word. Outputs swapped between jobs would therefore differ from those of a single job.
  for (int i = 0; i < 20; ++i) put(in + QStringLiteral("/a/b/n%1.txt").arg(i), "lo/goj " + QByteArray(i, 'a') + "\n");

  const auto run = [&](const char* jobs, const char* out) {
    const Ran r = cli({"convert", "-r", "--jobs", jobs, "--output-dir", out, "in"}, dir.path());
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    // The tree holds 28 files. The 24 converted are john.txt, loose.txt, essay.docx, report and
    // the twenty numbered ones; the 4 skipped are blank.txt, greek.txt, image.png and latin.docx.
    // The one with a warning is loose.txt, which is counted among the converted too.
    EXPECT_TRUE(r.err.endsWith(QStringLiteral("dovetta-cli: 24 files converted, 4 skipped, 1 with warnings, 0 failed\n"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("greek.txt"))) << r.err.toStdString();
    return tree(dir.filePath(QString::fromLatin1(out)));
  };
  const auto one = run("1", "one");
  const auto four = run("4", "four");
  // The maps compare names and bytes, the documents' archives included. A time of day or a job
  // number inside an output would break this.
  EXPECT_TRUE(one == four) << "the same bytes with one job and with four";
  // The order is that of strings, so n10 comes before n2. The file `report` has no ending of its
  // own and gets .docx from its content; the others keep their names in an output folder.
  const QStringList names = QStringList{"a/b/n0.txt", "a/b/n1.txt", "a/b/n10.txt", "a/b/n11.txt", "a/b/n12.txt", "a/b/n13.txt",
                                     "a/b/n14.txt", "a/b/n15.txt", "a/b/n16.txt", "a/b/n17.txt", "a/b/n18.txt", "a/b/n19.txt",
                                     "a/b/n2.txt", "a/b/n3.txt", "a/b/n4.txt", "a/b/n5.txt", "a/b/n6.txt", "a/b/n7.txt", "a/b/n8.txt",
                                     "a/b/n9.txt", "a/b/report.docx", "a/essay.docx", "a/loose.txt", "john.txt"};
  EXPECT_EQ(one.keys().join(u' ').toStdString(), names.join(u' ').toStdString());
  EXPECT_EQ(one.value("john.txt"), kJohnGreek);
  EXPECT_TRUE(documentXml(dir.filePath("one/a/essay.docx")).contains("λόγος"));

  // Beside the inputs, twice: the second run takes the first's outputs for
  // outputs, not for inputs, and writes over nothing.
  const Ran first = cli({"convert", "-r", "in"}, dir.path());
  EXPECT_EQ(first.exit, 0) << first.err.toStdString();
  EXPECT_EQ(read(in + "/john-unicode.txt"), kJohnGreek);
  EXPECT_TRUE(QFile::exists(in + "/a/b/report-unicode.docx"));
  const auto before = tree(in);
  const Ran second = cli({"convert", "-r", "in"}, dir.path());
  EXPECT_EQ(second.exit, 0) << second.err.toStdString();
  EXPECT_TRUE(second.err.contains("john-unicode.txt: exists; --force writes over it")) << second.err.toStdString();
  // The 28 are the 24 inputs whose output is already there and the 4 that were skipped the first
  // time. Had the first run's outputs been taken for inputs, the number would be higher.
  EXPECT_TRUE(second.err.endsWith("dovetta-cli: 0 files converted, 28 skipped (24 whose output exists), 0 with warnings, 0 failed\n")) << second.err.toStdString();
  EXPECT_EQ(tree(in), before);
}

// An output folder that is an input root, or holds one, however it is
// spelt: refused with one line, before anything is written. One inside a
// root is passed over by the walk, and a second run finds nothing new, even
// for names that would be patterns somewhere else.
TEST(Cli, AnOutputFolderNeverHoldsAnInputRoot) {
  const struct {
    const char* what;
    QStringList arguments;  // after "convert -r"
    // A refused case must print this line and nothing else, exit 1 and leave the tree as it was. A
    // case with nullptr is run twice.
    const char* refused;    // the line, or nullptr where it runs
  } cases[] = {
      {"a root as the output folder", {"a", "b", "--output-dir", "b", "--force"}, "dovetta-cli: b: holds the input b; the outputs go to a folder outside the inputs"},
      {"a folder above the root", {"top/in", "--output-dir", "top"}, "dovetta-cli: top: holds the input top/in; the outputs go to a folder outside the inputs"},
      {"with a closing slash", {"top/in", "--output-dir", "top/in/"}, "dovetta-cli: top/in/: holds the input top/in; the outputs go to a folder outside the inputs"},
      {"through a link", {"link", "--output-dir", "top/./in"}, "dovetta-cli: top/./in: holds the input link; the outputs go to a folder outside the inputs"},
      {"inside the root, with a closing slash", {"top/in", "--output-dir", "top/in/unicode/"}, nullptr},
      {"inside the root, through a link", {"link", "--output-dir", "link/unicode"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh folder, so the outputs of one cannot be found by the next.
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("a"));
    QDir().mkpath(dir.filePath("b"));
    QDir().mkpath(dir.filePath("top/in"));
    put(dir.filePath("a/x.txt"), kJohn);
    // This text is what a run would destroy if `b` were at once a root and the output folder, as
    // `--force` is given in that case.
    put(dir.filePath("b/x.txt"), "original");
    put(dir.filePath("top/in/x.txt"), kJohn);
    // Brackets, stars and question marks are legal in file names but have a meaning in wildcard
    // patterns. A program that compared such names as patterns could fail to recognise its own
    // outputs on the second run.
    writeDocx(dir.filePath("top/in/chapter [1].docx"), "lo/goj");
    put(dir.filePath("top/in/notes*?.txt"), kJohn);
    ASSERT_TRUE(QFile::link(dir.filePath("top/in"), dir.filePath("link")));
    const auto before = tree(dir.path());
    const Ran r = cli(QStringList{"convert", "-r"} + c.arguments, dir.path());
    if (c.refused) {
      EXPECT_EQ(r.exit, 1);
      EXPECT_EQ(r.err, QString::fromUtf8(c.refused) + u'\n');
      EXPECT_EQ(tree(dir.path()), before);
      continue;
    }
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    // The three are x.txt, the chapter and the notes, reached directly or through the link. In the
    // second run the output folder lies inside the walked root, and the same three inputs must be
    // found, not six.
    EXPECT_TRUE(r.err.endsWith("dovetta-cli: 3 files converted, 0 skipped, 0 with warnings, 0 failed\n")) << r.err.toStdString();
    const Ran again = cli(QStringList{"convert", "-r"} + c.arguments, dir.path());
    EXPECT_EQ(again.exit, 0) << again.err.toStdString();
    EXPECT_TRUE(again.err.endsWith("dovetta-cli: 0 files converted, 3 skipped (3 whose output exists), 0 with warnings, 0 failed\n")) << again.err.toStdString();
    EXPECT_FALSE(again.err.contains("is an input")) << again.err.toStdString();
  }
  // Beside the inputs, twice, names with brackets and stars among them.
  QTemporaryDir dir;
  writeDocx(dir.filePath("chapter [1].docx"), "lo/goj");
  put(dir.filePath("notes*?.txt"), kJohn);
  EXPECT_EQ(cli({"convert", "-r", "."}, dir.path()).exit, 0);
  const Ran again = cli({"convert", "-r", "."}, dir.path());
  EXPECT_EQ(again.exit, 0) << again.err.toStdString();
  // Here the outputs stand beside the inputs, so the second walk meets four files. It must match
  // each output to its input by the literal name and count only the two inputs.
  EXPECT_TRUE(again.err.endsWith("dovetta-cli: 0 files converted, 2 skipped (2 whose output exists), 0 with warnings, 0 failed\n")) << again.err.toStdString();
}

// An unprivileged user, for what root could read anyway: made here where
// the tests run as root; otherwise the reason there is none.
std::optional<User> unprivilegedUser(std::string& why) {
  // Returns no user whenever `why` is set, so the caller can say why it skipped a case. The user
  // is looked up before it is made, so a second run on the same machine uses the existing one.
  if (::geteuid() != 0) {
    why = "making a user needs root";
    return std::nullopt;
  }
  const char* name = "dovetta-test";
  if (!::getpwnam(name)) {
    if (!QFile::exists(QStringLiteral("/usr/sbin/useradd"))) {
      why = "no useradd here";
      return std::nullopt;
    }
    QProcess::execute(QStringLiteral("/usr/sbin/useradd"),
                      {"--system", "--no-create-home", "--shell", "/usr/sbin/nologin", QString::fromLatin1(name)});
  }
  // The result of useradd is judged only by asking for the user again. The ids are copied out
  // below, because the record belongs to the C library and a later lookup may overwrite it.
  const passwd* pw = ::getpwnam(name);
  if (!pw) {
    why = "useradd made no user";
    return std::nullopt;
  }
  return User{pw->pw_uid, pw->pw_gid};
}

// What cannot be read is no silent gap: a line for each, counted as
// failed, and the run exits 1.
TEST(Cli, WhatCannotBeReadIsCountedAsFailed) {
  const struct {
    const char* what;
    // Modes do not stop root, so these cases say nothing unless the program runs as someone else.
    // The long path fails for every user and needs no switch.
    bool asUser;  // as an unprivileged user, whom the modes stop
    std::function<void(const QString& in)> make;
    const char* line;  // the error line's start, after "dovetta-cli: in/"
  } cases[] = {
      {"a folder", true, [](const QString& in) {
         // The folder is handed to root with mode 0700, so the unprivileged user cannot list it.
         // The file inside is never seen, and the folder itself counts as the one failure.
         QDir().mkpath(in + "/locked");
         put(in + "/locked/b.txt", kJohn);
         ::chown(QFile::encodeName(in + "/locked").constData(), 0, 0);
         ::chmod(QFile::encodeName(in + "/locked").constData(), 0700);
       }, "locked: cannot read the folder: Permission denied"},
      {"a file", true, [](const QString& in) {
         put(in + "/secret.txt", kJohn);
         ::chown(QFile::encodeName(in + "/secret.txt").constData(), 0, 0);
         ::chmod(QFile::encodeName(in + "/secret.txt").constData(), 0600);
       }, "secret.txt: Permission denied"},
      {"a path longer than PATH_MAX", false, [](const QString& in) {
         // The path is built step by step from open folders, because a call with the whole path
         // would fail with the very error the test is after. Each name of 200 bytes is legal, and
         // 25 of them with their slashes make 5025 bytes, more than Linux's 4096.
         int fd = ::open(QFile::encodeName(in).constData(), O_RDONLY | O_DIRECTORY);
         const QByteArray name(200, 'd');
         for (int i = 0; i < 25; ++i) {
           ASSERT_EQ(::mkdirat(fd, name.constData(), 0755), 0);
           // The next folder is opened relative to the present one, so the present one can be
           // closed only afterwards. One descriptor at a time is carried down.
           const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY);
           ::close(fd);
           fd = next;
         }
         const int file = ::openat(fd, "x.txt", O_WRONLY | O_CREAT, 0644);
         ASSERT_EQ(::write(file, kJohn.constData(), static_cast<std::size_t>(kJohn.size())), kJohn.size());
         ::close(file);
         ::close(fd);
       }, "dddd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<User> user;
    if (c.asUser) {
      std::string why;
      user = unprivilegedUser(why);
      if (!user) {
        // The case is passed over with a printed line, as GTEST_SKIP would end the test and with
        // it the cases that need no user.
        std::printf("skipped %s: %s\n", c.what, why.c_str());
        continue;
      }
    }
    QTemporaryDir dir;
    const QString in = dir.filePath("in");
    QDir().mkpath(in + "/open");
    // A readable file in every case shows that the run goes on past the failure: it must be
    // converted although the exit code is 1.
    put(in + "/open/a.txt", kJohn);
    c.make(in);
    // The user runs a copy beside the tree: the build may be in a folder
    // only root can enter, as a clone made under mktemp -d is.
    QString program = QStringLiteral(DOVETTA_CLI);
    // QTemporaryDir makes its folder for the owner alone, so it has to be opened for the other
    // user to enter. The two folders are given to that user, who writes the output there. What
    // `make` locked is left to root.
    if (user) {
      ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
      for (const QString& path : {in, in + "/open"}) ::chown(QFile::encodeName(path).constData(), user->uid, user->gid);
      program = dir.filePath("dovetta-cli");
      ASSERT_TRUE(QFile::copy(QStringLiteral(DOVETTA_CLI), program));
      ::chmod(QFile::encodeName(program).constData(), 0755);
    }
    const Ran r = cli({"convert", "-r", "in"}, dir.path(), {}, {}, {}, user, program);
    EXPECT_EQ(r.exit, 1) << r.err.toStdString();
    const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
    // Exactly two lines are expected, the error and the summary, so a failure told twice or a
    // stray message is noticed. For the long path only the beginning is compared.
    ASSERT_EQ(lines.size(), 2) << r.err.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("dovetta-cli: in/") + QString::fromUtf8(c.line))) << lines[0].left(200).toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("dovetta-cli: 1 file converted, 0 skipped, 0 with warnings, 1 failed"));
    EXPECT_EQ(read(in + "/open/a-unicode.txt"), kJohnGreek);
  }
}

// In a folder, English notes are not turned into Greek letters: they are
// skipped with a line that says how to convert them, and --text converts
// them as it does every text. A file named on the command line is always
// converted.
TEST(Cli, AFolderConvertsTheTextThatReadsAsGreekAndTextAllOfIt) {
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath(QStringLiteral("in")));
  const QByteArray notes = "Notes for Friday: ask about the exam, and bring the book!\n";
  put(dir.filePath(QStringLiteral("in/notes.txt")), notes);
  put(dir.filePath(QStringLiteral("in/john.txt")), kJohn);
  // What `--text` and a file named outright must produce, taken from the library in this process
  // rather than written out by hand.
  const QByteArray notesAsGreek = QByteArray::fromStdString(convert::fromSpionicBytes(notes.toStdString()).text);

  const Ran walked = cli({"convert", "-r", "in"}, dir.path());
  EXPECT_EQ(walked.exit, 0) << walked.err.toStdString();
  EXPECT_EQ(walked.err.toStdString(), "in/notes.txt: reads as plain text; name it, or use --text to convert it\n"
                                     "dovetta-cli: 1 file converted, 1 skipped, 0 with warnings, 0 failed\n");
  EXPECT_EQ(read(dir.filePath(QStringLiteral("in/john-unicode.txt"))), kJohnGreek);
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("in/notes-unicode.txt"))));

  const Ran every = cli({"convert", "-r", "--text", "--output-dir", "out", "in"}, dir.path());
  EXPECT_EQ(every.exit, 0) << every.err.toStdString();
  // The first run left john-unicode.txt in the folder, so three texts lie there now. It is
  // recognised as an output although this run writes elsewhere, and only two are counted.
  EXPECT_EQ(every.err.toStdString(), "dovetta-cli: 2 files converted, 0 skipped, 0 with warnings, 0 failed\n");
  EXPECT_EQ(read(dir.filePath(QStringLiteral("out/notes.txt"))), notesAsGreek);
  EXPECT_EQ(read(dir.filePath(QStringLiteral("out/john.txt"))), kJohnGreek);

  // Named, by itself and as a root of a walk.
  const Ran named = cli({"convert", "in/notes.txt"}, dir.path());
  EXPECT_EQ(named.exit, 0) << named.err.toStdString();
  // A single text without `-o` goes to standard output, so nothing is written beside it.
  EXPECT_EQ(named.out, notesAsGreek);
  const Ran root = cli({"convert", "-r", "--output-dir", "root", "in/notes.txt"}, dir.path());
  EXPECT_EQ(root.err.toStdString(), "dovetta-cli: 1 file converted, 0 skipped, 0 with warnings, 0 failed\n");
  EXPECT_EQ(read(dir.filePath(QStringLiteral("root/notes.txt"))), notesAsGreek);

  const Ran alone = cli({"convert", "--text", "in/notes.txt"}, dir.path());
  // Exit 2 marks a command that was put together wrongly, apart from the 1 of a conversion that
  // failed.
  EXPECT_EQ(alone.exit, 2) << "--text belongs to a walk";
  EXPECT_TRUE(alone.err.contains(QStringLiteral("--text go with -r"))) << alone.err.toStdString();
}

// ---- Inputs that share a name ----------------------------------------------

// The words of a converted document, from the part that holds its body,
// with its markup taken out.
QString wordsOf(const QString& path) {
  // Takes the document's text with the tags removed, so a word split over several runs is joined
  // again and can be found. The fallback texts in angle brackets contain no Greek, so a search for
  // a word fails and the fault is readable in a debugger.
  QuaZip zip(path);
  if (!zip.open(QuaZip::mdUnzip)) return QStringLiteral("<no document>");
  // The first name is the body of a .docx, the second that of an .odt. An archive without the one
  // is asked for the other.
  for (const char* part : {"word/document.xml", "content.xml"}) {
    if (!zip.setCurrentFile(QString::fromLatin1(part))) continue;
    QuaZipFile f(&zip);
    static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).remove(markup) : QString();
  }
  return QStringLiteral("<no body>");
}

// A chapter saved four ways in one folder, each with words of its own:
// x.docx ἀλήθεια, x.odt ἦν (saved by LibreOffice), x.doc πάλιν (saved by
// LibreOffice as Word 97), x.rtf κύριος.
void makeChapters(const QString& in) {
  QDir().mkpath(in);
  writeDocx(in + "/x.docx", "a)lh/qeia");
  const QString saved = QStringLiteral(DOVETTA_FIXTURES "/saved/");
  ASSERT_TRUE(QFile::copy(saved + "spaces.odt", in + "/x.odt"));
  ASSERT_TRUE(QFile::copy(saved + "breaks.doc", in + "/x.doc"));
  // The RTF names two fonts, and only the inner group is in `f1`, the SPIonic one. `ku/rioj`
  // becomes κύριος, while "Latin" stays in the other font.
  put(in + "/x.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 SPIonic;}}\\pard Latin {\\f1 ku/rioj}\\par}\n");
}

struct Collision {
  const char* name;
  std::function<void(const QString& dir)> make;  // besides in/x.*
  QStringList arguments;                          // after "convert"
  int exit;
  const char* line;                               // on standard error: the summary, or the one line that matters
  // Checked in both directions: the new files must be exactly these keys, and each must contain
  // the word of its own input. Two outputs exchanged would have the right names and still fail.
  QMap<QString, QString> outputs;                 // every file written, and a word of the input it came from
};

void PrintTo(const Collision& c, std::ostream* os) { *os << c.name; }

class Collisions : public testing::TestWithParam<Collision> {};

TEST_P(Collisions, EveryInputGetsAnOutputOfItsOwn) {
  if (!QFile::exists(QStringLiteral("/usr/bin/soffice"))) GTEST_SKIP() << "the older formats need LibreOffice";
  const Collision& c = GetParam();
  QTemporaryDir dir;
  makeChapters(dir.filePath(QStringLiteral("in")));
  c.make(dir.path());
  // The picture before the run, taken after `make`, so earlier outputs that a row puts there count
  // as files that must not change.
  const auto inputs = tree(dir.path());
  const Ran r = cli(QStringList{QStringLiteral("convert")} + c.arguments, dir.path());
  EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
  EXPECT_TRUE(r.err.split(u'\n').contains(QString::fromUtf8(c.line))) << r.err.toStdString();

  QMap<QString, QString> written;
  for (const auto& [name, bytes] : tree(dir.path()).asKeyValueRange()) {
    // A name that was not there before is an output of this run. The others must have kept their
    // bytes, which is also how a run with `--force` is shown not to have written over another
    // input.
    if (!inputs.contains(name)) written[name] = QString();
    else EXPECT_EQ(bytes, inputs.value(name)) << name.toStdString() << " changed";
  }
  EXPECT_EQ(written.keys(), c.outputs.keys());
  for (const auto& [name, word] : c.outputs.asKeyValueRange())
    EXPECT_TRUE(wordsOf(dir.filePath(name)).contains(word)) << name.toStdString() << " should hold " << word.toStdString();

  // Run again, each output is taken for one, not for an input.
  if (c.exit == 0 && c.arguments.contains(QStringLiteral("-r")) && !c.arguments.contains(QStringLiteral("--output-dir")) &&
      !c.arguments.contains(QStringLiteral("--force"))) {
    // Only rows that walk a folder, write beside the inputs, succeed and do not force are
    // repeated. The walk then meets inputs and outputs together, and the skipped ones must equal
    // the number of outputs, which the format puts in both places.
    const Ran again = cli(QStringList{QStringLiteral("convert")} + c.arguments, dir.path());
    EXPECT_TRUE(again.err.endsWith(QStringLiteral("dovetta-cli: 0 files converted, %1 skipped (%1 whose output exists), 0 with warnings, 0 failed\n").arg(c.outputs.size())))
        << again.err.toStdString();
  }
}

const QMap<QString, QString> kBeside = {{"in/x-unicode.docx", "ἀλήθεια"}, {"in/x-unicode.odt", "ἦν"},
                                        {"in/x.doc-unicode.docx", "πάλιν"}, {"in/x.rtf-unicode.docx", "κύριος"}};
const auto noMore = [](const QString&) {};

INSTANTIATE_TEST_SUITE_P(
    Cli, Collisions,
    testing::Values(
        Collision{"a_folder", noMore, {"-r", "in"}, 0, "dovetta-cli: 4 files converted, 0 skipped, 0 with warnings, 0 failed", kBeside},
        Collision{"a_folder_one_job_at_a_time", noMore, {"-r", "-j", "1", "in"}, 0,
                  "dovetta-cli: 4 files converted, 0 skipped, 0 with warnings, 0 failed", kBeside},
        Collision{"a_folder_with_force", noMore, {"-r", "--force", "in"}, 0,
                  "dovetta-cli: 4 files converted, 0 skipped, 0 with warnings, 0 failed", kBeside},
        Collision{"an_output_folder", noMore, {"-r", "--output-dir", "out", "in"}, 0,
                  "dovetta-cli: 4 files converted, 0 skipped, 0 with warnings, 0 failed",
                  {{"out/x.docx", "ἀλήθεια"}, {"out/x.odt", "ἦν"}, {"out/x.doc.docx", "πάλιν"}, {"out/x.rtf.docx", "κύριος"}}},
        Collision{"older_formats_as_odt", noMore, {"-r", "--to", "odt", "in"}, 0,
                  "dovetta-cli: 4 files converted, 0 skipped, 0 with warnings, 0 failed",
                  {{"in/x-unicode.docx", "ἀλήθεια"}, {"in/x-unicode.odt", "ἦν"}, {"in/x.doc-unicode.odt", "πάλιν"},
                   {"in/x.rtf-unicode.odt", "κύριος"}}},
        Collision{"files_with_force", noMore, {"--force", "in/x.doc", "in/x.docx"}, 0,
                  "in/x.doc: 2 runs of SPIonic text converted into in/x.doc-unicode.docx",
                  {{"in/x-unicode.docx", "ἀλήθεια"}, {"in/x.doc-unicode.docx", "πάλιν"}}},
        // Neither keeps the name: which one would is no rule a user could guess.
        Collision{"files_of_which_neither_fits", noMore, {"in/x.rtf", "in/x.doc"}, 0,
                  "in/x.rtf: 1 run of SPIonic text converted into in/x.rtf-unicode.docx",
                  {{"in/x.doc-unicode.docx", "πάλιν"}, {"in/x.rtf-unicode.docx", "κύριος"}}},
        // Two folders' files of one name under one output folder: the second
        // has no other name to take, and is refused.
        Collision{"two_folders_into_one",
                  [](const QString& d) {
                    // Both inputs are called x.docx, so their relative names under the output
                    // folder are equal. The longer form that helps a .doc cannot tell them apart,
                    // which is why the second is refused and the exit code is 1, while the first
                    // is converted.
                    QDir().mkpath(d + "/other");
                    writeDocx(d + "/other/x.docx", "qeo/j");
                  },
                  {"-r", "--output-dir", "out", "in/x.docx", "other/x.docx"}, 1,
                  "dovetta-cli: other/x.docx: its output out/x.docx would also be that of in/x.docx; not converted",
                  {{"out/x.docx", "ἀλήθεια"}}},
        // The output of one chapter that is already there is not another's
        // to take: the .doc keeps its own name and is converted.
        Collision{"an_earlier_output_is_kept",
                  [](const QString& d) { put(d + "/in/x-unicode.docx", "mine"); },
                  {"in/x.doc", "in/x.docx"}, 1, "dovetta-cli: in/x-unicode.docx: exists; --force writes over it",
                  {{"in/x.doc-unicode.docx", "πάλιν"}}}),
    [](const testing::TestParamInfo<Collision>& info) { return std::string(info.param.name); });

// ---- One LibreOffice for a run -------------------------------------------------

// Runs dovetta-cli as cli() does, with `bin` first on the PATH.
QProcessEnvironment withBinFirst(const QString& bin) {
  // Builds only the environment; the caller hands it to its own QProcess. A program of the same
  // name in `bin` is found before the installed one.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  environment.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
  environment.insert(QStringLiteral("PATH"), bin + u':' + environment.value(QStringLiteral("PATH")));
  return environment;
}

void writeScript(const QString& path, const QString& body) {
  put(path, "#!/bin/sh\n" + body.toUtf8());
  // The owner's execute permission is needed for the script to be found on the PATH and started.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A wrapper on the PATH logs each start and runs the real LibreOffice: a
// folder of several Word 97 files, with any number of jobs, starts it once.
TEST(Cli, AFolderOfOlderFormatsStartsLibreOfficeOnce) {
  // Looked up with the unchanged PATH and kept as an absolute path. Called by its bare name from
  // the wrapper, the wrapper would find itself.
  const QString real = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (real.isEmpty()) GTEST_SKIP() << "the older formats need LibreOffice";
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("bin")));
    // Each start appends a line, so two starts leave two lines. `exec` turns the wrapper into
    // LibreOffice under the same process id, so signals and waiting work as without it, and `"$@"`
    // passes the arguments on unchanged.
    writeScript(dir.filePath(QStringLiteral("bin/soffice")), QStringLiteral("echo start >> '%1/starts'\nexec '%2' \"$@\"\n").arg(dir.path(), real));
    QDir().mkpath(dir.filePath(QStringLiteral("in/sub")));
    const QString saved = QStringLiteral(DOVETTA_FIXTURES "/saved/breaks.doc");
    for (const char* name : {"in/a.doc", "in/b.doc", "in/sub/c.doc", "in/sub/d.doc", "in/sub/e.doc"}) ASSERT_TRUE(QFile::copy(saved, dir.filePath(QString::fromLatin1(name))));
    // A .docx among the five .doc files makes six conversions, with both kinds handled in one run.
    writeDocx(dir.filePath(QStringLiteral("in/f.docx")), "lo/goj");
    QDir().mkpath(dir.filePath(QStringLiteral("tmp")));
    QProcessEnvironment environment = withBinFirst(dir.filePath(QStringLiteral("bin")));
    // A temporary folder of its own makes anything left behind visible, since nothing else writes
    // there.
    environment.insert(QStringLiteral("TMPDIR"), dir.filePath(QStringLiteral("tmp")));
    QProcess p;
    p.setProcessEnvironment(environment);
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(DOVETTA_CLI), {QStringLiteral("convert"), QStringLiteral("-r"), QStringLiteral("--jobs"), QString::fromLatin1(jobs), QStringLiteral("in")});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.endsWith(QStringLiteral("dovetta-cli: 6 files converted, 0 skipped, 0 with warnings, 0 failed\n"))) << err.toStdString();
    EXPECT_EQ(read(dir.filePath(QStringLiteral("starts"))), "start\n");
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("tmp"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList())
        << "LibreOffice's folder, profile and all, is gone";
    for (const char* name : {"in/a-unicode.docx", "in/b-unicode.docx", "in/sub/c-unicode.docx", "in/sub/d-unicode.docx", "in/sub/e-unicode.docx"})
      EXPECT_TRUE(wordsOf(dir.filePath(QString::fromLatin1(name))).contains(QStringLiteral("πάλιν"))) << name;
  }
}

// Stopped by a signal while LibreOffice hangs with a child of its own, the
// command kills them both and leaves no folder of LibreOffice's.
TEST(Cli, ASignalStopsLibreOfficeAndRemovesItsFolder) {
  QTemporaryDir dir;
  const QString d = dir.path();
  QDir().mkpath(d + QStringLiteral("/bin"));
  writeScript(d + QStringLiteral("/bin/soffice"), QStringLiteral(R"(for a; do
  case $a in -env:UserInstallation=file://*) echo "${a#-env:UserInstallation=file://}" > '%1/profile' ;; esac
done
sleep 1000 &
echo $! > '%1/grandchild'
echo $$ > '%1/child'
exec sleep 1000
)").arg(d));
  QDir().mkpath(d + QStringLiteral("/in"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(DOVETTA_FIXTURES "/saved/breaks.doc"), d + QStringLiteral("/in/a.doc")));
  QProcess p;
  p.setProcessEnvironment(withBinFirst(d + QStringLiteral("/bin")));
  p.setWorkingDirectory(d);
  p.start(QStringLiteral(DOVETTA_CLI), {QStringLiteral("convert"), QStringLiteral("-r"), QStringLiteral("in")});
  ASSERT_TRUE(p.waitForStarted());
  // Waits at most 200 times 25 ms, or 5 seconds, for the script to get that far. The shell creates
  // the file before the number is written to it, so a short pause follows.
  for (int i = 0; i < 200 && !QFile::exists(d + QStringLiteral("/child")); ++i) QThread::msleep(25);
  QThread::msleep(100);
  const QString profile = QString::fromUtf8(read(d + QStringLiteral("/profile")).trimmed());
  ASSERT_FALSE(profile.isEmpty());
  // The profile lies inside the folder made for LibreOffice, and it is that folder which must be
  // gone later. It is checked to exist first, or its absence at the end would prove nothing.
  const QString folder = QFileInfo(profile).path();
  EXPECT_TRUE(QFileInfo::exists(folder));
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(10000));
  // QProcess reports CrashExit for a process ended by a signal. A normal exit with some code would
  // fail here.
  EXPECT_EQ(p.exitStatus(), QProcess::CrashExit) << "it dies of the signal";
  QThread::msleep(200);
  for (const char* name : {"/child", "/grandchild"}) {
    const QByteArray pid = read(d + QString::fromLatin1(name)).trimmed();
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
    QByteArray line;
    if (!pid.isEmpty() && stat.open(QIODevice::ReadOnly)) line = stat.readAll();
    // In /proc the state letter follows the program's name in parentheses. The name may itself
    // contain a parenthesis, so the last one is sought and two characters are skipped: "4711
    // (sleep) Z 1" gives "Z". A process without an entry has ended.
    const bool running = !line.isEmpty() && line.mid(line.lastIndexOf(')') + 2, 1) != "Z";  // a zombie is dead
    EXPECT_FALSE(running) << name << " " << pid.toStdString() << " runs on";
  }
  EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
}

// ---- Names that are not UTF-8 -----------------------------------------------

// Runs `script` in the shell, where "$CLI" is dovetta-cli, so that its
// arguments can be bytes that are no UTF-8, made by printf.
Ran shell(const QString& script, const QString& dir) {
  // Goes through a shell because Qt takes arguments as Unicode strings, which cannot carry a lone
  // byte such as E9 faithfully. The script builds the name inside the shell, and the result is
  // gathered as in `cli`.
  QProcess p;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
  environment.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
  environment.insert(QStringLiteral("CLI"), QStringLiteral(DOVETTA_CLI));
  p.setProcessEnvironment(environment);
  p.setWorkingDirectory(dir);
  p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
  p.closeWriteChannel();
  p.waitForFinished(120000);
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
}

// Files by the bytes of their names, as the system keeps them.
void putBytes(const QByteArray& path, const QByteArray& bytes) {
  // The system call takes the name as bytes, with no conversion on the way. The descriptor and the
  // number of bytes written are both asserted.
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path.toStdString();
  ASSERT_EQ(::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())), bytes.size());
  ::close(fd);
}
QByteArray readBytes(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_RDONLY);
  if (fd < 0) return "<missing>";
  // One read of up to 64 KiB is enough for the small files of this test, and most checks look at
  // the whole content or its first bytes. A missing file gives a text that no test expects.
  QByteArray bytes(1 << 16, '\0');
  const ssize_t n = ::read(fd, bytes.data(), static_cast<std::size_t>(bytes.size()));
  ::close(fd);
  return bytes.left(n);
}

// Latin-1 names, as old Windows archives carry them: on the command line
// and in folders they are found, converted and named in messages, and
// their outputs take the same bytes.
TEST(Cli, NamesThatAreNotUtf8) {
  QTemporaryDir dir;
  const QByteArray d = QFile::encodeName(dir.path()) + '/';
  // The literal is split because `f` is a hexadecimal digit: written together, `\xE9f` would be
  // taken as one escape.
  putBytes(d + "Pr\xE9" "face.txt", kJohn);
  // `writeDocx` takes a Unicode path, so the document is written under an ASCII name first and
  // then renamed by its bytes.
  writeDocx(dir.filePath(QStringLiteral("these.docx")), "lo/goj");
  ASSERT_EQ(::rename((d + "these.docx").constData(), (d + "Th\xE8se.docx").constData()), 0);
  ASSERT_EQ(::mkdir((d + "Entw\xFC" "rfe").constData(), 0755), 0);
  putBytes(d + "Entw\xFC" "rfe/b.txt", "ga\\r\n");

  // In the shell's printf the octal 351 is the byte E9, and 350 further down is E8.
  const Ran text = shell(QStringLiteral(R"sh("$CLI" convert "$(printf 'Pr\351face.txt')")sh"), dir.path());
  EXPECT_EQ(text.exit, 0) << text.err.toStdString();
  EXPECT_EQ(text.out, kJohnGreek);
  const Ran missing = shell(QStringLiteral(R"sh("$CLI" convert "$(printf 'Pr\351cis.txt')")sh"), dir.path());
  EXPECT_EQ(missing.exit, 1);
  // The byte appears as the four characters `\xE9` in messages, so standard error remains valid
  // UTF-8 whatever the name holds.
  EXPECT_EQ(missing.err, QStringLiteral("dovetta-cli: Pr\\xE9cis.txt: No such file or directory\n"));
  const Ran document = shell(QStringLiteral(R"sh("$CLI" convert "$(printf 'Th\350se.docx')")sh"), dir.path());
  EXPECT_EQ(document.exit, 0) << document.err.toStdString();
  EXPECT_EQ(document.err, QStringLiteral("Th\\xE8se.docx: 1 run of SPIonic text converted into Th\\xE8se-unicode.docx\n"));
  EXPECT_TRUE(readBytes(d + "Th\xE8se-unicode.docx").startsWith("PK"));
  // Removed so that the later walk beside the inputs can write this output again and reports three
  // files converted and none skipped.
  ASSERT_EQ(::unlink((d + "Th\xE8se-unicode.docx").constData()), 0);

  const Ran under = shell(QStringLiteral(R"("$CLI" convert -r --output-dir out .)"), dir.path());
  EXPECT_EQ(under.exit, 0) << under.err.toStdString();
  EXPECT_EQ(under.err, QStringLiteral("dovetta-cli: 3 files converted, 0 skipped, 0 with warnings, 0 failed\n"));
  EXPECT_EQ(readBytes(d + "out/Pr\xE9" "face.txt"), kJohnGreek);
  EXPECT_EQ(readBytes(d + "out/Entw\xFC" "rfe/b.txt"), "γὰρ\n");
  EXPECT_TRUE(readBytes(d + "out/Th\xE8se.docx").startsWith("PK"));

  // The outputs in `out` would otherwise be walked as part of the current folder, and the counts
  // below would no longer be those of the three inputs.
  shell(QStringLiteral("rm -r out"), dir.path());
  const Ran beside = shell(QStringLiteral(R"("$CLI" convert -r .)"), dir.path());
  EXPECT_EQ(beside.exit, 0) << beside.err.toStdString();
  EXPECT_EQ(beside.err, QStringLiteral("dovetta-cli: 3 files converted, 0 skipped, 0 with warnings, 0 failed\n"));
  EXPECT_EQ(readBytes(d + "Pr\xE9" "face-unicode.txt"), kJohnGreek);
  EXPECT_EQ(readBytes(d + "Entw\xFC" "rfe/b-unicode.txt"), "γὰρ\n");
  EXPECT_TRUE(readBytes(d + "Th\xE8se-unicode.docx").startsWith("PK"));
  EXPECT_EQ(readBytes(d + "Pr\xE9" "face.txt"), kJohn) << "the input as it was";
  shell(QStringLiteral("rm -r -- *"), dir.path());  // names that QTemporaryDir could not remove
}

// ---- Memory -----------------------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
// Builds with AddressSanitizer keep much memory of their own for each allocation, so the two tests
// that measure memory are skipped there.
constexpr bool kSanitized = false;
#endif

// Reads the highest resident size the process has had so far from Linux's /proc. From a line like
// "VmHWM:     1234 kB" the label is cut off, the blanks are trimmed and the number in front is
// taken. The result is -1 when the process or the line is not there, so it must be called while
// the child is alive.
long peakKiB(pid_t pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLong();
  return -1;
}

// 300 MB of text, with a line of 100 MB among short ones, in a temporary
// folder: the child's peak memory stays under 64 MiB.
TEST(Cli, HugeInputsInBoundedMemory) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' own memory is no measure";
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("huge.txt"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One MiB of each kind is made once and written a hundred times, so the test itself stays
    // small. The block for the long line has no newline, and a hundred in a row make a single line
    // of 100 MiB between the two stretches of short ones.
    const QByteArray lines = QByteArray::fromStdString(randomText(kPrintable + "\n", 1 << 20, 11));
    const QByteArray longLine = QByteArray::fromStdString(randomText(kPrintable, 1 << 20, 12));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(f.write(lines), lines.size());
    for (int i = 0; i < 100; ++i) ASSERT_EQ(f.write(longLine), longLine.size());
    for (int i = 0; i < 100; ++i) ASSERT_EQ(f.write(lines), lines.size());
  }
  QProcess p;
  // The output goes to the null device, since QProcess would otherwise collect all the converted
  // text in this process.
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  p.start(QStringLiteral(DOVETTA_CLI), {QStringLiteral("convert"), path});
  ASSERT_TRUE(p.waitForStarted());
  ASSERT_TRUE(p.waitForFinished(600000));
  EXPECT_EQ(p.exitCode(), 0);
  // Filled from children that have been waited for, hence after `waitForFinished`. The figure is
  // the largest peak among them, in KiB on Linux, so when tests share a process the children of
  // earlier ones count as well.
  struct rusage usage {};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "peak KiB of the child";
}

// /dev/zero never ends: the program runs in the same memory until stopped,
// and then leaves no file behind.
TEST(Cli, EndlessInputRunsInConstantMemoryUntilStopped) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' own memory is no measure";
  QTemporaryDir dir;
  QProcess p;
  p.setWorkingDirectory(dir.path());
  p.setStandardErrorFile(QProcess::nullDevice());
  p.start(QStringLiteral(DOVETTA_CLI), {QStringLiteral("convert"), QStringLiteral("/dev/zero"), QStringLiteral("-o"), QStringLiteral("out.txt")});
  ASSERT_TRUE(p.waitForStarted());
  QThread::msleep(1500);
  // Two measurements 1.5 seconds apart: one alone shows the size, the two together show whether it
  // grows with the amount read.
  const long early = peakKiB(static_cast<pid_t>(p.processId()));
  QThread::msleep(1500);
  const long late = peakKiB(static_cast<pid_t>(p.processId()));
  // Checks that the program was still at work when measured, so an early end with an error cannot
  // pass for steady memory.
  EXPECT_EQ(p.state(), QProcess::Running);
  ::kill(static_cast<pid_t>(p.processId()), SIGINT);
  EXPECT_TRUE(p.waitForFinished(5000)) << "an interrupt stops it";
  // A failed measurement is -1, which would satisfy the upper limit below; a positive value rules
  // that out for the first reading. The limits are in KiB, 64 MiB in all and 4 MiB of growth.
  EXPECT_GT(early, 0);
  EXPECT_LT(late, 64 * 1024);
  EXPECT_LT(late - early, 4 * 1024) << "grew from " << early << " to " << late << " KiB";
  // The folder was empty at the start and must be empty again, so neither out.txt nor a hidden
  // temporary file may survive the interrupt.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

}  // namespace
}  // namespace dovetta::cli
