// SPDX-License-Identifier: MIT
#include "batch/batch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <set>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "convert/greek_measure.h"
#include "io/file_name.h"

namespace dovetta::batch {
namespace {

using io::nameBytes;

bool statOf(const QString& path, struct stat& st) { return ::stat(nameBytes(path).constData(), &st) == 0; }

// Text by its first block: no NUL in it, unless it is UTF-16 by its mark.
bool looksLikeText(const QByteArray& head) {
  return head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF") || !head.contains('\0');
}

// Runs `work(i)` for each i below `count`, on up to `jobs` threads.
template <class Work>
void inParallel(std::size_t count, int jobs, const Work& work) {
  std::atomic<std::size_t> next{0};
  const auto run = [&] {
    for (std::size_t i = next++; i < count; i = next++) work(i);
  };
  std::vector<std::thread> threads;
  const std::size_t n = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), 1, std::max<std::size_t>(1, count));
  for (std::size_t t = 1; t < n; ++t) threads.emplace_back(run);
  run();
  for (std::thread& t : threads) t.join();
}

// The name of `input`'s output; with `whole`, its whole name is the stem.
QString outputPath(const Input& input, const QString& outputDir, bool whole) {
  const QFileInfo info(input.path);  // only to take the name apart
  const QString suffix = info.suffix();
  const QString extension = input.kind == DocumentKind::text ? suffix : input.extension;
  const QString stem = whole || suffix.isEmpty() ? info.fileName() : info.completeBaseName();
  if (outputDir.isEmpty()) {
    const QString name = stem + QStringLiteral("-unicode") + (extension.isEmpty() ? QString() : u'.' + extension);
    return info.path() == u"." && !input.path.startsWith(u"./") ? name : info.path() + u'/' + name;
  }
  const QString under = QDir(outputDir).filePath(input.relative);
  if (input.kind == DocumentKind::text || extension.isEmpty()) return under;
  const QFileInfo t(under);
  const QString name = stem + u'.' + extension;
  return t.path() == u"." && !under.startsWith(u"./") ? name : t.path() + u'/' + name;
}

// How well an input's own name fits its output: the output's extension in
// the same case, in another case, or another.
int fit(const Input& input) {
  if (input.kind == DocumentKind::text) return 0;
  const QString suffix = QFileInfo(input.path).suffix();
  if (suffix == input.extension) return 0;
  return suffix.compare(input.extension, Qt::CaseInsensitive) == 0 ? 1 : 2;
}

// One spelling for each place, so that "a/./x" and "a/x" meet.
QString placeOf(const QString& path) {
  if (path.startsWith(u'/')) return QDir::cleanPath(path);
  static const QString cwd = [] {
    char* here = ::getcwd(nullptr, 0);
    const QString name = here ? io::nameFromBytes(here) : QString();
    std::free(here);
    return name;
  }();
  return QDir::cleanPath(cwd + u'/' + path);
}

struct Entry {
  QString path;
  QString relative;
  io::FileId id;
};

struct Folder {
  QString path;
  QString relative;  // with its closing slash
  std::optional<io::FileId> id;  // as the folder above listed it; none for a root
};

io::FileId idOf(const struct stat& st) {
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

// The regular files beside one another in `folder`, and the folders.
// Hidden names, links, devices and FIFOs are passed over, and so is a folder
// already walked (`seen`): each file is an input once.
bool list(const Folder& folder, std::vector<Entry>& files, std::vector<Folder>& folders, std::vector<Problem>& problems,
          const std::optional<std::pair<dev_t, ino_t>>& skip, std::set<std::pair<unsigned long long, unsigned long long>>& seen) {
  const auto cannot = [&](int error) {
    problems.push_back({folder.path, QStringLiteral("cannot read the folder: %1").arg(io::systemReason(error))});
    return false;
  };
  // A folder below a root is never reached through a link put in its place.
  int fd;
  do fd = ::open(nameBytes(folder.path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (folder.id ? O_NOFOLLOW : 0));
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return cannot(errno == ELOOP && folder.id ? ENOTDIR : errno);
  struct stat self {};
  if (::fstat(fd, &self) != 0) {
    const int error = errno;
    ::close(fd);
    return cannot(error);
  }
  if (folder.id && idOf(self) != *folder.id) {
    ::close(fd);
    problems.push_back({folder.path, QStringLiteral("was replaced while its folder was read; not walked")});
    return false;
  }
  if (!seen.insert({self.st_dev, self.st_ino}).second) {
    ::close(fd);
    return true;
  }
  DIR* d = ::fdopendir(fd);
  if (!d) {
    const int error = errno;
    ::close(fd);
    return cannot(error);
  }
  const QString prefix = folder.path.endsWith(u'/') ? folder.path : folder.path + u'/';
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;  // hidden, and . and ..
    unsigned char type = e->d_type;
    struct stat st {};
    const bool statted = ::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (statted) type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_LNK;
    const QString name = io::nameFromBytes(QByteArray(e->d_name));
    if ((type == DT_DIR || type == DT_REG || type == DT_UNKNOWN) && !statted) {
      problems.push_back({prefix + name, QStringLiteral("cannot be read: %1").arg(io::systemReason(errno))});
    } else if (type == DT_DIR) {
      if (skip && st.st_dev == skip->first && st.st_ino == skip->second) continue;
      folders.push_back({prefix + name, folder.relative + name + u'/', idOf(st)});
    } else if (type == DT_REG) {
      files.push_back({prefix + name, folder.relative + name, idOf(st)});
    }
    errno = 0;
  }
  const int error = errno;
  ::closedir(d);
  if (error != 0) return cannot(error);
  return true;
}

// The files of one folder by every stem their outputs may be named after:
// "a.b.c" under "a", "a.b" and "a.b.c". A name holds few dots, so the
// index is as long as the folder, and each look-up finds only namesakes.
class EarlierOutputs {
 public:
  explicit EarlierOutputs(const std::vector<Input>& folder) {
    for (const Input& source : folder) {
      const QString sibling = QFileInfo(source.path).fileName();
      byStem_[sibling].push_back(&source);
      for (qsizetype dot = sibling.indexOf(u'.'); dot >= 0; dot = sibling.indexOf(u'.', dot + 1))
        byStem_[sibling.left(dot)].push_back(&source);
    }
  }

  // NAME-unicode.EXT beside one of the files named NAME or NAME.*, as that
  // file's output is named alone or beside a namesake.
  bool holds(const Input& file) const {
    QString name = QFileInfo(file.path).fileName();
    QString base = QFileInfo(name).completeBaseName();
    // An output kept beside an older one took a number: NAME-unicode-2.EXT.
    static const QRegularExpression numbered(QStringLiteral("-unicode-[0-9]+$"));
    if (const QRegularExpressionMatch m = numbered.match(base); m.hasMatch()) {
      const QString suffix = QFileInfo(name).suffix();
      base = base.left(m.capturedStart()) + QStringLiteral("-unicode");
      name = base + (suffix.isEmpty() ? QString() : u'.' + suffix);
    }
    if (!base.endsWith(QStringLiteral("-unicode"))) return false;
    const auto at = byStem_.find(base.chopped(8));
    if (at == byStem_.end()) return false;
    for (const Input* source : at->second) {
      if (QFileInfo(source->path).fileName() == name) continue;
      for (const bool whole : {false, true})
        if (QFileInfo(outputPath(*source, {}, whole)).fileName() == name) return true;
    }
    return false;
  }

 private:
  std::map<QString, std::vector<const Input*>> byStem_;
};

}  // namespace

namespace {

Classified classifyContent(const QString& path, const QString& to, bool extension, const std::optional<io::FileId>& id) {
  Classified c;
  const DocumentKind named = documents::documentKindByName(path);
  c.kind = named;
  if (path == u"-") {
    c.kind = DocumentKind::text;
    return c;
  }
  QString error;
  const int fd = io::openRegularToRead(path, error, id);
  if (fd < 0) return c;  // a FIFO, a device, a folder or no file: what it is told when it is converted
  // Enough for the measure of Greek, which tells a text by its words; a
  // document's kind, and text from binary, go by the first block alone.
  constexpr qsizetype kBlock = 4096;
  QByteArray head(static_cast<qsizetype>(convert::kGreekMeasureBytes), Qt::Uninitialized);
  qsizetype got = 0;
  while (got < head.size()) {
    const ssize_t n = ::read(fd, head.data() + got, static_cast<std::size_t>(head.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  head.truncate(got);
  const QByteArray block = head.left(kBlock);
  const documents::Format* format = head.isEmpty() ? nullptr : documents::formatOf(block, QFileInfo(path).suffix());
  if (!format) {
    ::close(fd);
    c.looksLikeText = looksLikeText(block);
    if (c.kind == DocumentKind::text && c.looksLikeText) {
      const convert::GreekMeasure m = convert::measureGreek(std::string_view(head.constData(), static_cast<std::size_t>(head.size())));
      c.plainText = m.words > 0 && !m.readsAsGreek();
    }
    return c;
  }
  c.kind = format->kind;
  if (extension && !format->outputKind) c.extension = documents::olderFormatTarget(to);
  // A package's kind is in its content types: read whole, from the same
  // descriptor.
  QByteArray rest;
  if (extension && format->outputKind && io::readAll(fd, rest).isEmpty()) {
    const QByteArray whole = head + rest;
    try {
      c.extension = format->outputKind(whole, {});
    } catch (const documents::DocumentError&) {
    }
    if (struct stat st {}; ::fstat(fd, &st) == 0)
      c.read = {whole, static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino), static_cast<qint64>(st.st_size),
                static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  }
  ::close(fd);
  return c;
}


}  // namespace

Classified classify(const QString& path, const QString& to, bool extension, const std::optional<io::FileId>& id) {
  Classified c = classifyContent(path, to, extension, id);
  // A document whose kind could not be read is named by its own extension.
  if (extension && c.kind != DocumentKind::text && c.extension.isEmpty()) c.extension = QFileInfo(path).suffix().toLower();
  return c;
}

DocumentKind kindOf(const QString& path) { return classify(path, {}, false).kind; }

namespace {

// What a walk keeps of the documents it read whole, so that their jobs
// read them no more: each small one, up to a total.
constexpr qint64 kKeptDocument = qint64(1) << 20;
constexpr qint64 kKeptInAll = qint64(64) << 20;

void classifyInto(Input& input, const QString& to, std::atomic<qint64>& kept) {
  Classified c = classify(input.path, to, true, input.id);
  input.kind = c.kind;
  input.extension = c.extension;
  input.looksLikeText = c.looksLikeText;
  input.plainText = c.plainText;
  const qint64 size = c.read.bytes.size();
  if (size > 0 && size <= kKeptDocument && kept.fetch_add(size) + size <= kKeptInAll) input.read = std::move(c.read);
}

}  // namespace

void classifyAll(std::vector<Input>& inputs, const QString& to, int jobs) {
  std::atomic<qint64> kept{0};
  inParallel(inputs.size(), jobs, [&](std::size_t i) { classifyInto(inputs[i], to, kept); });
}

Walk walk(const QStringList& roots, const QString& outputDir, const QString& to, bool office, int jobs) {
  Walk w;
  std::optional<std::pair<dev_t, ino_t>> skip;  // the output folder, where it is there
  struct stat out {};
  if (!outputDir.isEmpty() && statOf(outputDir, out) && S_ISDIR(out.st_mode)) skip = std::pair{out.st_dev, out.st_ino};

  // Each folder's files together, so that earlier outputs are told by
  // their neighbours.
  std::vector<std::vector<Input>> folders;
  std::vector<std::size_t> named;  // the folders[] that hold a file given as a root
  std::set<std::pair<unsigned long long, unsigned long long>> seenFolders;
  for (const QString& root : roots) {
    struct stat st {};
    if (!statOf(root, st)) {
      w.problems.push_back({root, io::systemReason(errno)});
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      named.push_back(folders.size());
      // A file given by name is held to the file found now; one given as
      // a link is read where the link leads, as its user asked.
      Input input{root, DocumentKind::text, {}, QFileInfo(root).fileName()};
      struct stat named {};
      if (::lstat(nameBytes(root).constData(), &named) == 0 && S_ISREG(named.st_mode)) input.id = idOf(named);
      folders.push_back({input});
      continue;
    }
    if (skip && st.st_dev == skip->first && st.st_ino == skip->second) continue;
    std::vector<Folder> pending{{root, QString(), std::nullopt}};
    while (!pending.empty()) {
      const Folder folder = pending.back();
      pending.pop_back();
      std::vector<Entry> here;
      if (!list(folder, here, pending, w.problems, skip, seenFolders)) continue;
      std::vector<Input>& files = folders.emplace_back();
      for (const Entry& e : here) {
        files.push_back({e.path, DocumentKind::text, {}, e.relative});
        files.back().id = e.id;
      }
    }
  }

  std::vector<Input*> all;
  for (std::vector<Input>& folder : folders)
    for (Input& file : folder) all.push_back(&file);
  std::atomic<qint64> kept{0};
  inParallel(all.size(), jobs, [&](std::size_t i) { classifyInto(*all[i], to, kept); });
  for (const std::size_t i : named) folders[i].front().plainText = false;

  std::set<std::pair<unsigned long long, unsigned long long>> seenFiles;
  for (const std::vector<Input>& folder : folders) {
    const EarlierOutputs earlier(folder);
    for (const Input& file : folder) {
      struct stat st {};
      const std::optional<io::FileId> id = file.id ? file.id : statOf(file.path, st) ? std::optional(idOf(st)) : std::nullopt;
      if (id && !seenFiles.insert({id->device, id->inode}).second) continue;
      if (earlier.holds(file)) continue;
      // Older formats go through LibreOffice, where it is there.
      if ((file.kind == DocumentKind::olderFormat && !office) || (file.kind == DocumentKind::text && !file.looksLikeText)) {
        ++w.skipped;
        if (file.kind == DocumentKind::olderFormat) w.needOffice.push_back(file.path);
        continue;
      }
      w.inputs.push_back(file);
    }
  }
  std::stable_sort(w.inputs.begin(), w.inputs.end(), [](const Input& a, const Input& b) { return a.path < b.path; });
  std::sort(w.needOffice.begin(), w.needOffice.end());
  return w;
}

namespace {

// The canonical path of what exists of `path`, and the rest cleaned.
QString canonicalOf(const QString& path) {
  QString existing = placeOf(path);
  QString rest;
  for (;;) {
    if (char* real = ::realpath(nameBytes(existing).constData(), nullptr)) {
      const QString found = io::nameFromBytes(real);
      std::free(real);
      return QDir::cleanPath(found + rest);
    }
    const qsizetype slash = existing.lastIndexOf(u'/');
    if (slash <= 0) return QDir::cleanPath(existing + rest);
    rest = existing.mid(slash) + rest;
    existing = existing.left(slash);
  }
}

}  // namespace

std::optional<QString> rootInOutputFolder(const QStringList& roots, const QString& outputDir) {
  if (outputDir.isEmpty()) return std::nullopt;
  const QString out = canonicalOf(outputDir);
  const QString under = out.endsWith(u'/') ? out : out + u'/';
  for (const QString& root : roots) {
    const QString r = canonicalOf(root);
    if (r == out || r.startsWith(under)) return root;
  }
  return std::nullopt;
}

namespace {

// Each output that is there already moves to the next name that is free
// on disk and in this run: NAME-2.EXT, NAME-3.EXT.
void keepWhatIsThere(std::vector<Output>& outputs) {
  std::set<QString> taken;
  for (const Output& o : outputs) taken.insert(placeOf(o.path));
  const auto there = [](const QString& path) {
    struct stat st {};
    return ::lstat(nameBytes(path).constData(), &st) == 0;
  };
  for (Output& o : outputs) {
    if (o.path.isEmpty() || !there(o.path)) continue;
    const QFileInfo info(o.path);
    const QString folder = info.path() == u"." && !o.path.startsWith(u"./") ? QString() : info.path() + u'/';
    const QString stem = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    const QString extension = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    for (int n = 2;; ++n) {
      const QString next = folder + stem + u'-' + QString::number(n) + extension;
      if (there(next) || taken.count(placeOf(next))) continue;
      taken.insert(placeOf(next));
      o.path = next;
      break;
    }
  }
}

}  // namespace

std::vector<Output> decideOutputs(const std::vector<Input>& inputs, const QString& outputDir, bool keepExisting) {
  std::vector<Output> outputs(inputs.size());
  std::vector<QString> places(inputs.size());
  // Who keeps each name: an input alone, or of those that share it the one
  // that fits it best, the first of them where several fit alike. Where
  // none has the output's extension (thesis.doc and thesis.rtf), none does,
  // so that the name never depends on which was given first.
  constexpr std::size_t kNobody = std::size_t(-1);
  std::map<QString, std::pair<std::size_t, int>> keeper;  // the keeper, and how many share the name
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    outputs[i].path = outputPath(inputs[i], outputDir, false);
    places[i] = placeOf(outputs[i].path);
    const auto [at, added] = keeper.emplace(places[i], std::pair{i, 1});
    if (added) continue;
    auto& [best, sharing] = at->second;
    ++sharing;
    if (fit(inputs[i]) < fit(inputs[best])) best = i;
  }
  std::map<QString, std::size_t> taken;
  for (auto& [place, k] : keeper) {
    auto& [best, sharing] = k;
    if (sharing > 1 && fit(inputs[best]) == 2) best = kNobody;
    else taken.emplace(place, best);
  }
  // The others take their whole names, where that tells them apart: an
  // input of the output's own extension has nothing more to tell.
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (keeper.at(places[i]).first == i) continue;
    const QString whole = outputPath(inputs[i], outputDir, true);
    const auto [at, added] = fit(inputs[i]) > 0 ? taken.emplace(placeOf(whole), i) : std::pair{taken.find(places[i]), false};
    if (added) {
      outputs[i].path = whole;
    } else {
      outputs[i].refusal = QStringLiteral("its output %1 would also be that of %2; not converted")
                               .arg(fit(inputs[i]) > 0 ? whole : outputs[i].path, inputs[at->second].path);
      outputs[i].path.clear();
    }
  }
  if (keepExisting) keepWhatIsThere(outputs);
  return outputs;
}

}  // namespace dovetta::batch
