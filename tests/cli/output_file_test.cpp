// SPDX-License-Identifier: MIT
// Outputs written where a user names them: what each kind of target holds
// afterwards, what a failure says, and that a full disk leaves the old
// bytes in place.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "file_support.h"
#include "io/output_file.h"

namespace dovetta::io {
namespace {

using test::modeOf;
using test::put;
using test::read;

// Names in the folder besides the expected ones: a temporary file left over.
QStringList entries(const QString& folder) {
  // Hidden brings in dot names, and System brings in FIFOs, devices and links that lead nowhere,
  // so nothing in the folder escapes the comparison. Sorting by name lets callers compare against
  // a fixed list.
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// One row of the table: `make` sets the scene in an empty folder, the test writes kNew to dir/out,
// and `check` looks at the result. `needsRoot` comes last so that most rows can omit it.
struct Target {
  const char* name;
  std::function<void(const QString& dir)> make;  // makes dir/out
  const char* error;                              // the reason after "PATH: ", or nullptr for success
  std::function<void(const QString& dir)> check;  // what dir holds afterwards
  bool needsRoot = false;
};

// googletest finds this overload by argument-dependent lookup and prints the row's name in failure
// messages; without it the struct would be dumped as raw bytes.
void PrintTo(const Target& t, std::ostream* os) { *os << t.name; }

class Targets : public testing::TestWithParam<Target> {};

const QByteArray kNew = "νέα\n";

TEST_P(Targets, WriteIntoWhatIsThereOrRefuse) {
  const Target& t = GetParam();
  if (t.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "mknod needs root";
  QTemporaryDir dir;
  const QString out = dir.path() + QStringLiteral("/out");
  t.make(dir.path());
  // Taken after `make`, so it already holds the target and anything the target links to. Only a
  // row whose `make` does nothing leaves it empty.
  const QStringList before = entries(dir.path());

  // A FIFO waits for its reader, as a shell redirection does.
  QByteArray fromFifo;
  std::thread reader;
  // Opening a FIFO for writing blocks until someone opens it for reading, so the reader has to be
  // running before the write starts. modeOf follows links here, so a link to a FIFO gets a reader
  // too.
  if (S_ISFIFO(modeOf(out))) reader = std::thread([&] { fromFifo = read(out); });
  // The umask belongs to the whole process. It is fixed for the write so that the modes expected
  // below don't depend on the caller's setting, and put back straight after.
  const mode_t umask = ::umask(022);
  const QString error = writeOutputFile(out, kNew);
  ::umask(umask);
  // The reader sees end of file once the writer closes its end. Until the join returns, the other
  // thread may still be filling fromFifo.
  if (reader.joinable()) reader.join();

  if (t.error) {
    EXPECT_EQ(error, out + QStringLiteral(": ") + QString::fromUtf8(t.error));
  } else {
    EXPECT_EQ(error, QString());
  }
  // A successful write into an empty folder adds exactly `out`. In every other case, success or
  // refusal, the names must be the same as before the write.
  EXPECT_EQ(entries(dir.path()), before.isEmpty() && !t.error ? QStringList{QStringLiteral("out")} : before)
      << "a temporary file left, or something replaced";
  if (S_ISFIFO(modeOf(out))) {
    EXPECT_EQ(fromFifo, kNew);
  }
  t.check(dir.path());
}

const auto nothing = [](const QString&) {};

INSTANTIATE_TEST_SUITE_P(
    OutputFile, Targets,
    testing::Values(
        Target{"new_name", nothing, nullptr,
               [](const QString& d) {
                 EXPECT_EQ(read(d + "/out"), kNew);
                 EXPECT_EQ(modeOf(d + "/out") & 0777, 0644u) << "0666 less the umask 022";
               }},
        Target{"existing_file_keeps_its_mode",
               [](const QString& d) {
                 put(d + "/out", "old");
                 ::chmod(QFile::encodeName(d + "/out").constData(), 0640);
               },
               nullptr,
               [](const QString& d) {
                 EXPECT_EQ(read(d + "/out"), kNew);
                 // 0640 differs from the 0644 that the umask of 022 would give a new file, so a
                 // replacement that did not carry the old mode over would show here.
                 EXPECT_EQ(modeOf(d + "/out") & 0777, 0640u);
               }},
        Target{"symlink_to_a_file_is_not_followed",
               [](const QString& d) {
                 QDir(d).mkdir("real");
                 put(d + "/real/file", "old");
                 QFile::link(d + "/real/file", d + "/out");
               },
               "is a symbolic link; not followed",
               [](const QString& d) {
                 // With `follow` false modeOf uses lstat and so sees the link itself; following it
                 // would report the regular file behind it.
                 EXPECT_TRUE(S_ISLNK(modeOf(d + "/out", false)));
                 EXPECT_EQ(read(d + "/real/file"), "old");
                 // The listing in the test body does not descend into folders, so a temporary file
                 // made beside the link's target would only be seen here.
                 EXPECT_EQ(entries(d + "/real"), QStringList{"file"});
               }},
        Target{"fifo_is_written_into",
               [](const QString& d) { ASSERT_EQ(::mkfifo(QFile::encodeName(d + "/out").constData(), 0644), 0); },
               nullptr, [](const QString& d) { EXPECT_TRUE(S_ISFIFO(modeOf(d + "/out"))); }},
        Target{"symlink_to_a_fifo_is_written_into",
               [](const QString& d) {
                 ASSERT_EQ(::mkfifo(QFile::encodeName(d + "/fifo").constData(), 0644), 0);
                 // Unlike a link to a regular file, which is refused, a link to a FIFO is written
                 // through, and both the link and the FIFO must still be there afterwards.
                 QFile::link(d + "/fifo", d + "/out");
               },
               nullptr,
               [](const QString& d) {
                 EXPECT_TRUE(S_ISLNK(modeOf(d + "/out", false)));
                 EXPECT_TRUE(S_ISFIFO(modeOf(d + "/fifo")));
               }},
        Target{"character_device_stays_one",
               [](const QString& d) {
                 // A failed ASSERT in this lambda returns from the lambda only; the test body
                 // carries on and reports its own failures as well.
                 ASSERT_EQ(::mknod(QFile::encodeName(d + "/out").constData(), S_IFCHR | 0666, makedev(1, 3)), 0)
                     << std::strerror(errno);
               },
               nullptr, [](const QString& d) { EXPECT_TRUE(S_ISCHR(modeOf(d + "/out"))); }, true},
        Target{"full_device_says_why",
               [](const QString& d) { QFile::link("/dev/full", d + "/out"); }, "No space left on device",
               [](const QString& d) { EXPECT_TRUE(S_ISLNK(modeOf(d + "/out", false))); }},
        Target{"block_device_is_refused",
               [](const QString& d) {
                 ASSERT_EQ(::mknod(QFile::encodeName(d + "/out").constData(), S_IFBLK | 0600, makedev(7, 0)), 0)
                     << std::strerror(errno);
               },
               "is not a regular file", [](const QString& d) { EXPECT_TRUE(S_ISBLK(modeOf(d + "/out"))); }, true},
        Target{"directory_is_refused", [](const QString& d) { QDir(d).mkdir("out"); }, "is a directory",
               [](const QString& d) { EXPECT_TRUE(S_ISDIR(modeOf(d + "/out"))); }},
        Target{"symlink_to_a_directory_is_refused",
               [](const QString& d) {
                 QDir(d).mkdir("folder");
                 // The reason describes what the link leads to, not the link. The folder must stay
                 // empty, which shows that nothing was created inside it.
                 QFile::link(d + "/folder", d + "/out");
               },
               "is a directory", [](const QString& d) { EXPECT_TRUE(entries(d + "/folder").isEmpty()); }},
        Target{"dangling_symlink_is_refused", [](const QString& d) { QFile::link(d + "/nowhere", d + "/out"); },
               "is a symbolic link to nothing", [](const QString& d) { EXPECT_FALSE(QFile::exists(d + "/nowhere")); }}),
    [](const testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

// Another user plants something at the target after the look at it and
// before the output takes the name: it is never followed, and without
// `replace` never replaced.
struct Planted {
  const char* name;
  bool existed;  // a regular file was there at the look
  bool replace;
  bool link;     // planted: a link to the secret, or else a file of its own
  // The reason after "PATH: ", or nullptr where the write must succeed.
  const char* error;
  QByteArray after;  // what `out` reads as afterwards (through a link, the secret)
};

void PrintTo(const Planted& p, std::ostream* os) { *os << p.name; }

class Plants : public testing::TestWithParam<Planted> {};

// The hook captures nothing and reads these two variables instead, so the test sets both before it
// starts the write.
QString plantedAt;  // the folder the hook plants into
bool plantLink = false;

TEST_P(Plants, NeitherFollowedNorReplaced) {
  const Planted& p = GetParam();
  QTemporaryDir dir;
  plantedAt = dir.path();
  plantLink = p.link;
  const QString out = dir.filePath(QStringLiteral("out"));
  put(dir.filePath(QStringLiteral("secret")), "secret");
  if (p.existed) put(out, "old");
  // The hook gets the target's name as bytes. It unlinks first because symlink fails on a name
  // that is taken, and because `put` would otherwise write into the old file rather than plant a
  // new one. Where the name is free, the unlink fails and changes nothing.
  setBeforeNamingHook([](const QByteArray& target) {
    ::unlink(target.constData());
    if (plantLink) ASSERT_EQ(::symlink(QFile::encodeName(plantedAt + "/secret").constData(), target.constData()), 0);
    else put(QFile::decodeName(target), "planted");
  });
  const QString error = writeOutputFile(out, kNew, {.replace = p.replace, .streams = false});
  // Cleared as soon as the write returns, so that later tests' outputs have nothing planted at
  // them.
  setBeforeNamingHook(nullptr);
  EXPECT_EQ(error, p.error ? out + QStringLiteral(": ") + QString::fromUtf8(p.error) : QString());
  EXPECT_EQ(read(dir.filePath(QStringLiteral("secret"))), "secret") << "the link was followed";
  // Reading goes through links: with a planted link left in place this gives "secret", while kNew
  // together with an untouched secret means that the link itself was replaced.
  EXPECT_EQ(read(out), p.after);
  EXPECT_EQ(entries(dir.path()), (QStringList{"out", "secret"})) << "a temporary file left";
}

// For example, link_at_a_free_name starts with no `out`; the hook links it to the secret, the
// write fails with "File exists", and `out` still reads as "secret". With `replace` set, whatever
// was planted gives way and `out` holds kNew.
INSTANTIATE_TEST_SUITE_P(OutputFile, Plants,
                         testing::Values(Planted{"link_at_a_free_name", false, false, true, "File exists", "secret"},
                                         Planted{"file_at_a_free_name", false, false, false, "File exists", "planted"},
                                         Planted{"link_at_a_free_name_with_replace", false, true, true, nullptr, kNew},
                                         Planted{"link_for_a_file_replaced", true, true, true, nullptr, kNew},
                                         Planted{"file_for_a_file_replaced", true, true, false, nullptr, kNew}),
                         [](const testing::TestParamInfo<Planted>& info) { return std::string(info.param.name); });

TEST(OutputFile, AFileThereIsKeptWithoutReplace) {
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("out"));
  put(out, "old");
  // Allowing streams makes no difference to a regular file: without `replace` it is still refused.
  EXPECT_EQ(writeOutputFile(out, kNew, {.replace = false, .streams = true}), out + QStringLiteral(": File exists"));
  EXPECT_EQ(read(out), "old");
}

// The temporary file beside the target takes a name that fits where the
// target's own does, however long.
TEST(OutputFile, ALongNameFitsItsTemporaryFile) {
  QTemporaryDir dir;
  // Common Linux file systems allow 255 bytes in a name, and each 'n' is one byte. A temporary
  // name made by adding a suffix to the target's would be too long at 255, and with a longer
  // suffix at 250 or 240 too.
  for (const int length : {240, 250, 255}) {
    const QString out = dir.filePath(QString(length, u'n'));
    EXPECT_EQ(writeOutputFile(out, kNew), QString()) << length;
    EXPECT_EQ(read(out), kNew) << length;
    // Each output is removed in turn, so whatever the last check finds in the folder would be a
    // leftover temporary file.
    QFile::remove(out);
  }
  EXPECT_TRUE(entries(dir.path()).isEmpty());
}

TEST(OutputFile, MissingFolderNamesThePath) {
  QTemporaryDir dir;
  const QString out = dir.path() + QStringLiteral("/no/such");
  EXPECT_EQ(writeOutputFile(out, kNew), out + QStringLiteral(": No such file or directory"));
}

TEST(OutputFile, NewFilesTakeTheUmask) {
  QTemporaryDir dir;
  // Each mode is 0666 with the mask's bits cleared: 077 leaves 0600, and 002 leaves 0664.
  for (const auto& [mask, mode] : {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}, {002, 0664}}) {
    const mode_t old = ::umask(mask);
    // The file is named after the mask in octal, "22", "77" and "2", so each write makes a new
    // file instead of meeting an earlier one and its mode.
    const QString out = dir.path() + QStringLiteral("/%1").arg(mask, 0, 8);
    EXPECT_EQ(writeOutputFile(out, kNew), QString());
    ::umask(old);
    EXPECT_EQ(modeOf(out) & 0777, mode) << "umask " << std::oct << mask;
  }
}

TEST(OutputFile, UnfinishedStreamLeavesTheOldFile) {
  QTemporaryDir dir;
  const QString out = dir.path() + QStringLiteral("/out");
  put(out, "old");
  {
    // finish() is not called: `f` is destroyed at the end of the block with "half" written, which
    // must discard the output and its temporary file.
    OutputFile f;
    ASSERT_EQ(f.open(out), QString());
    ASSERT_EQ(f.write("half"), QString());
  }
  EXPECT_EQ(read(out), "old");
  EXPECT_EQ(entries(dir.path()), QStringList{"out"});
}

TEST(OutputFile, SameFileByDeviceAndInode) {
  QTemporaryDir dir;
  const QString a = dir.path() + QStringLiteral("/a");
  put(a, "x");
  // The same content as `a` but a different inode, so comparing bytes would wrongly match the two.
  put(dir.path() + QStringLiteral("/b"), "x");
  ASSERT_TRUE(QFile::link(a, dir.path() + QStringLiteral("/soft")));
  ASSERT_EQ(::link(QFile::encodeName(a).constData(), QFile::encodeName(dir.path() + QStringLiteral("/hard")).constData()), 0);
  EXPECT_TRUE(sameFile(a, dir.path() + QStringLiteral("/soft")));
  EXPECT_TRUE(sameFile(a, dir.path() + QStringLiteral("/hard")));
  // The path climbs out of the folder and back in, so the two spellings differ while the file is
  // the same.
  EXPECT_TRUE(sameFile(a, dir.path() + QStringLiteral("/../") + QDir(dir.path()).dirName() + QStringLiteral("/a")));
  EXPECT_FALSE(sameFile(a, dir.path() + QStringLiteral("/b")));
  EXPECT_FALSE(sameFile(a, dir.path() + QStringLiteral("/missing")));
  EXPECT_FALSE(sameFile(QStringLiteral("/dev/null"), QStringLiteral("/dev/null"))) << "only regular files clash";
}

// A full disk: the write fails with the system's reason, the old bytes stay,
// and no temporary file is left to fill the disk further.
TEST(OutputFile, FullDiskKeepsTheOldFile) {
  QTemporaryDir mount;
  const QByteArray where = QFile::encodeName(mount.path());
  // The small file system is mounted over the temporary folder. With 4096-byte pages, 16k is four
  // pages; the 5000 old bytes take two of them, so 64 KiB of new data cannot fit beside them.
  if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=16k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "); CI runs as root";
  const QString out = mount.path() + QStringLiteral("/out.txt");
  put(out, QByteArray(5000, 'o'));
  const QByteArray big(64 * 1024, 'n');

  EXPECT_EQ(writeOutputFile(out, big), out + QStringLiteral(": No space left on device"));
  EXPECT_EQ(read(out), QByteArray(5000, 'o'));
  EXPECT_EQ(entries(mount.path()), QStringList{"out.txt"});

  OutputFile stream;
  ASSERT_EQ(stream.open(out), QString());
  QString error;
  // Eight pieces of 8192 bytes make the same 64 KiB. The loop stops at the first error, and
  // finish() is asked only if no write failed, since a full disk may be reported at either point.
  for (int i = 0; i < 8 && error.isEmpty(); ++i) error = stream.write(big.left(8192));
  if (error.isEmpty()) error = stream.finish();
  EXPECT_EQ(error, out + QStringLiteral(": No space left on device"));
  EXPECT_EQ(read(out), QByteArray(5000, 'o'));
  // `stream` is still alive here, so the temporary file has to be gone once the failure is
  // reported, not only when the object is destroyed.
  EXPECT_EQ(entries(mount.path()), QStringList{"out.txt"});
  ::umount(where.constData());
}

}  // namespace
}  // namespace dovetta::io
