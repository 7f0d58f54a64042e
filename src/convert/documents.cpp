/*
 * Turns the SPIonic text inside .docx and .odt files into Unicode while leaving the rest of the
 * document as it was. convertDocument reads the whole zip archive into memory, passes it to
 * convertDocx or convertOdt, and writes it out again. Both work out each text's font from the
 * document's styles, convert neighbouring SPIonic texts together and collect Edits, which are
 * character ranges in the original XML put in place at the end by applied(). Changed XML goes into
 * a member's replaced field. DocumentOutcome gathers runs, warnings and the error, and a set error
 * means nothing is written.
 */
#include "convert/documents.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include "convert/unicode.h"

namespace dovetta::convert {
namespace {

const QString kSpionic = QStringLiteral("SPIonic");

// ODF may write a family in quotes, as in 'SPIonic', so one matching pair is taken off first. The
// empty name that stands for a theme font does not match.
bool isSpionic(const QString& family) {
  QString f = family.trimmed();
  if (f.size() >= 2 && (f.front() == u'\'' || f.front() == u'"') && f.back() == f.front()) f = f.mid(1, f.size() - 2);
  return f.compare(kSpionic, Qt::CaseInsensitive) == 0;
}

// Works character by character, so the & of an entity it has just written is not escaped again.
QString escapeText(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (QChar c : s) {
    if (c == u'&') out += QStringLiteral("&amp;");
    else if (c == u'<') out += QStringLiteral("&lt;");
    else if (c == u'>') out += QStringLiteral("&gt;");
    else out += c;
  }
  return out;
}

QString escapeAttribute(const QString& s) {
  // The quotes come last: escapeText would turn the & of &quot; into &amp;.
  return escapeText(s).replace(u'"', QStringLiteral("&quot;"));
}

// ---- The archive ---------------------------------------------------------

struct Member {
  QuaZipFileInfo64 info;
  QByteArray raw;  // as stored, compressed or not
  // How the raw bytes were packed, as QuaZip reported it; writeArchive needs both to store them
  // again unchanged.
  int method = 0, level = 0;
  std::optional<QByteArray> content;   // an XML part uncompressed, where its CRC holds
  std::optional<QByteArray> replaced;  // new content, uncompressed
};

// The members keep the order of the file. ODF wants its mimetype entry first and uncompressed, and
// copying in order as stored keeps it so.
struct Archive {
  std::vector<Member> members;
  QByteArray comment;

  // The pointer leads into the vector, so it holds only as long as no member is added or removed.
  Member* find(const QString& name) {
    for (Member& m : members)
      if (m.info.name == name) return &m;
    return nullptr;
  }
  // Gives nothing both for a member that is absent and for one that could not be unpacked; callers
  // ask find() first to tell the two apart.
  std::optional<QByteArray> contentOf(const QString& name) {
    const Member* m = find(name);
    return m ? m->content : std::nullopt;
  }
};

// Reads every member as it is stored, and the XML parts uncompressed too,
// in one pass. Fails on a damaged archive and on an encrypted member.
std::optional<QString> readArchive(const QString& path, Archive& archive) {
  QuaZip zip(path);
  if (!zip.open(QuaZip::mdUnzip)) return QStringLiteral("damaged or password-protected: it is no readable zip archive");
  archive.comment = zip.getComment().toUtf8();
  for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
    Member m;
    if (!zip.getCurrentFileInfo(&m.info)) return QStringLiteral("damaged: a member cannot be read");
    // Bit 0 of the flags marks an encrypted member in the zip format.
    if (m.info.flags & 1) return QStringLiteral("password-protected: save it without a password first");
    QuaZipFile file(&zip);
    // The last argument asks for raw data: the bytes come still compressed, and method and level
    // are filled in.
    if (!file.open(QIODevice::ReadOnly, &m.method, &m.level, true)) return QStringLiteral("damaged: a member cannot be read");
    m.raw = file.readAll();
    file.close();
    if (file.getZipError() != UNZ_OK) return QStringLiteral("damaged: a member cannot be read");
    if (m.info.name.endsWith(QStringLiteral(".xml"))) {
      // The same member is opened a second time to unpack it. A failure is no error yet: content
      // just stays empty, which matters only if a converter needs this part.
      QuaZipFile plain(&zip);
      if (plain.open(QIODevice::ReadOnly)) {
        QByteArray data = plain.readAll();
        plain.close();
        if (plain.getZipError() == UNZ_OK) m.content = std::move(data);  // a CRC error shows here
      }
    }
    archive.members.push_back(std::move(m));
  }
  // goToNextFile returns false at the end and on an error alike, so the error code has to tell
  // which it was.
  if (zip.getZipError() != UNZ_OK) return QStringLiteral("damaged: its directory cannot be read");
  return std::nullopt;
}

// Writes the members in their order: the unchanged ones byte for byte, as
// they were stored, the replaced ones deflated.
std::optional<QString> writeArchive(const QString& path, const Archive& archive) {
  // Into a file of its own beside the target, renamed over it when whole:
  // the archive is written with seeks back, which QSaveFile does not allow.
  const QFileInfo target(path);
  // In the target's own folder, so that the rename stays within one file system. On an early
  // return the temporary file removes itself and an existing target is untouched.
  QTemporaryFile out(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
  if (!out.open()) return QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
  {
    // The block makes sure the zip object is gone before the file under it is closed.
    QuaZip zip(&out);
    if (!zip.open(QuaZip::mdCreate)) return QStringLiteral("cannot write %1").arg(path);
    if (!archive.comment.isEmpty()) zip.setComment(QString::fromUtf8(archive.comment));
    for (const Member& m : archive.members) {
      QuaZipNewInfo info(m.info);
      QuaZipFile file(&zip);
      bool ok;
      if (m.replaced) {
        // New content is given uncompressed; QuaZip deflates it and works out the checksum.
        info.uncompressedSize = static_cast<quint64>(m.replaced->size());
        ok = file.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION) &&
             file.write(*m.replaced) == m.replaced->size();
      } else {
        // Raw data is not looked into when written, so the checksum, method and level of the
        // original are handed over with it.
        ok = file.open(QIODevice::WriteOnly, info, nullptr, m.info.crc, m.method, m.level, true) &&
             file.write(m.raw) == m.raw.size();
      }
      file.close();
      if (!ok || file.getZipError() != ZIP_OK) return QStringLiteral("cannot write %1").arg(path);
    }
    // Closing writes the archive's directory, so an error there shows only after it.
    zip.close();
    if (zip.getZipError() != ZIP_OK) return QStringLiteral("cannot write %1").arg(path);
  }
  out.close();
  std::error_code error;
  std::filesystem::rename(out.fileName().toStdString(), target.absoluteFilePath().toStdString(), error);
  if (error) return QStringLiteral("cannot write %1: %2").arg(path, QString::fromStdString(error.message()));
  // From here on the file is the finished output, so the clean-up of temporary files must not
  // touch it. An error in the rename returns earlier and leaves the clean-up on.
  out.setAutoRemove(false);
  return std::nullopt;
}

// ---- Edits of an XML text ------------------------------------------------

struct Edit {
  // The character at to is not included; from equal to to makes a pure insertion.
  qsizetype from, to;  // the range replaced, in the text's characters
  QString with;
};

QString applied(QString text, std::vector<Edit> edits) {
  // From the last edit to the first: a replacement changes the length of what follows it, so the
  // offsets of edits further to the front still hold. The ranges must not overlap.
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.from > b.from; });
  for (const Edit& e : edits) text.replace(e.from, e.to - e.from, e.with);
  return text;
}

// Where an end tag just read starts. (The reader's offset before a token
// may already hold the first character of the tag.)
qsizetype endTagStart(const QString& xml, const QXmlStreamReader& r, qsizetype after) {
  // The two characters of the opening, the name and the closing bracket: </w:t> is 3 + 3 = 6 long.
  // An empty <w:t/> has no end tag of its own, the check fails, and the text range stays empty.
  const qsizetype start = after - (r.qualifiedName().size() + 3);
  return xml.mid(start, 2) == u"</" ? start : after;
}

// Where text just read ends: the reader has looked at the '<' after it.
qsizetype textEnd(const QString& xml, qsizetype after) {
  // A bare < cannot occur in XML text, so one just before the offset belongs to the next tag.
  return after > 0 && xml[after - 1] == u'<' ? after - 1 : after;
}

// Where the token about to be read starts: after text, the reader's offset
// is already past the '<' of the tag that follows.
qsizetype tokenStart(const QString& xml, const QXmlStreamReader& r) {
  const qsizetype at = r.characterOffset();
  return r.isCharacters() ? textEnd(xml, at) : at;
}

// Texts that follow each other, converted as one, so that a mark at the
// start of one finds the letter that ended the one before (Word and
// LibreOffice split a word wherever its formatting or its editing history
// changes). Each piece of the output goes to the text whose character made it.
std::vector<QString> convertTogether(const std::vector<QString>& texts, const QString& part, DocumentOutcome& outcome) {
  // Counted in code points, not in QString's UTF-16 units, because starts is compared with the
  // source positions of the pieces.
  std::u32string joined;
  std::vector<std::size_t> starts;
  for (const QString& t : texts) {
    starts.push_back(joined.size());
    joined += t.toStdU32String();
  }
  Converted c = fromSpionic(joined, true);
  for (Warning& w : c.warnings) outcome.warnings.push_back({part, std::move(w)});
  // One entry for each text, empty where no piece falls to it, as callers match input and output
  // by index.
  std::vector<std::string> out(texts.size());
  std::size_t k = 0;
  // The sources are taken to rise, so k only moves forward. With texts of 2 and 4 characters,
  // starts is 0 and 2: a piece from source 1 goes to the first text, one from source 2 to the
  // second. The while loop also steps over empty texts.
  for (std::size_t i = 0; i < c.pieces.size(); ++i) {
    while (k + 1 < texts.size() && c.pieces[i].source >= starts[k + 1]) ++k;
    // A piece reaches to the start of the next one, the last to the end of the text. These offsets
    // are bytes of the UTF-8 result.
    const std::size_t end = i + 1 < c.pieces.size() ? c.pieces[i + 1].offset : c.text.size();
    out[k] += c.text.substr(c.pieces[i].offset, end - c.pieces[i].offset);
  }
  std::vector<QString> result;
  for (const std::string& t : out) result.push_back(QString::fromStdString(t));
  return result;
}

// ---- .docx ---------------------------------------------------------------

const QString kW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// A font that is not set means the style says nothing and its parent is asked; an empty font means
// a theme font, which is an answer.
struct WordStyle {
  QString type, basedOn;
  std::optional<QString> font;  // w:rFonts w:ascii; the text is ASCII
  bool isDefault = false;
};

struct WordStyles {
  std::map<QString, WordStyle> styles;
  std::optional<QString> defaults;  // w:docDefaults
  QString defaultParagraph;

  std::optional<QString> fontOf(QString id) const {
    // The limit of 32 steps ends the walk even if styles are based on each other in a circle. A
    // style that is not found ends it too, without a font.
    for (int depth = 0; depth < 32 && !id.isEmpty(); ++depth) {
      const auto it = styles.find(id);
      if (it == styles.end()) return std::nullopt;
      if (it->second.font) return it->second.font;
      id = it->second.basedOn;
    }
    return std::nullopt;
  }
};

// Goes through the styles once and notes for each its parent and font. Which style a font belongs
// to depends on the element still open: id while inside a style, else the document defaults.
WordStyles readWordStyles(const QByteArray& xml) {
  WordStyles s;
  QXmlStreamReader r(xml);
  QString id;
  bool inDefaults = false, inRunProperties = false;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isEndElement() && r.namespaceUri() == kW) {
      if (r.name() == u"style") id.clear();
      if (r.name() == u"docDefaults") inDefaults = false;
      if (r.name() == u"rPr") inRunProperties = false;
      continue;
    }
    if (!r.isStartElement() || r.namespaceUri() != kW) continue;
    const auto a = r.attributes();
    if (r.name() == u"docDefaults") {
      inDefaults = true;
    } else if (r.name() == u"style") {
      id = a.value(kW, QStringLiteral("styleId")).toString();
      WordStyle& st = s.styles[id];
      st.type = a.value(kW, QStringLiteral("type")).toString();
      const auto d = a.value(kW, QStringLiteral("default"));
      st.isDefault = d == u"1" || d == u"true";
      if (st.isDefault && st.type == u"paragraph") s.defaultParagraph = id;
    } else if (r.name() == u"basedOn" && !id.isEmpty()) {
      s.styles[id].basedOn = a.value(kW, QStringLiteral("val")).toString();
    } else if (r.name() == u"rPr") {
      // Only fonts within run properties count.
      inRunProperties = true;
    } else if (r.name() == u"rFonts" && inRunProperties) {
      std::optional<QString> font;
      if (a.hasAttribute(kW, QStringLiteral("ascii"))) font = a.value(kW, QStringLiteral("ascii")).toString();
      // Comes after the ascii test because a theme font wins over a name given beside it.
      if (a.hasAttribute(kW, QStringLiteral("asciiTheme"))) font = QString();  // a theme font, no SPIonic
      // An element that sets only other scripts' fonts leaves the ASCII font to be inherited.
      if (!font) continue;
      if (!id.isEmpty())
        s.styles[id].font = font;
      else if (inDefaults)
        s.defaults = font;
    }
  }
  return s;
}

// The runs of one part whose font is SPIonic: their text converted, their
// font set to `font`.
QString convertWordPart(const QString& xml, const QString& part, const WordStyles& styles, const QString& font,
                        DocumentOutcome& outcome) {
  // The reader only tells where things are; xml itself stays unchanged until applied() runs, so
  // all the offsets noted on the way refer to the same text.
  QXmlStreamReader r(xml);
  std::vector<Edit> edits;
  QString paragraphStyle;
  // What is known of the open run; -1 stands for a place not met. The decision has to wait for the
  // end tag, when the run's font and texts are complete.
  struct Run {
    qsizetype afterStart = -1;    // after <w:r>
    qsizetype afterProperties = -1;  // after <w:rPr>, or after its <w:rStyle>
    qsizetype fontsFrom = -1, fontsTo = -1;  // the <w:rFonts .../> tag
    QString style;
    std::optional<QString> font;
    struct Text {
      qsizetype from, to;
      QString text;
    };
    std::vector<Text> texts;
  };
  std::optional<Run> run;
  std::optional<Run::Text> text;
  // The texts of the SPIonic runs that follow each other in a paragraph,
  // converted together.
  std::vector<Run::Text> group;
  // Called when other text or the end of a paragraph breaks the sequence. The edits of the runs'
  // fonts may be in the list before those of their texts, which does no harm, as applied() sorts
  // them.
  auto convertGroup = [&] {
    if (group.empty()) return;
    std::vector<QString> texts;
    for (const Run::Text& t : group) texts.push_back(t.text);
    const std::vector<QString> out = convertTogether(texts, part, outcome);
    for (std::size_t k = 0; k < group.size(); ++k) edits.push_back({group[k].from, group[k].to, escapeText(out[k])});
    group.clear();
  };
  // Follows the prefix the document uses for this namespace, so that inserted tags belong to it.
  QString prefix = QStringLiteral("w");
  while (!r.atEnd()) {
    // Has to be taken before readNext(), which moves the offset on.
    const qsizetype before = tokenStart(xml, r);
    r.readNext();
    const qsizetype after = r.characterOffset();
    // One text may arrive in several tokens. The reader resolves entities, so the text collected
    // can be shorter than its range in xml, as with &lt; for <. That is why both are kept.
    if (r.isCharacters() && text) {
      text->text += r.text();
      continue;
    }
    if (r.namespaceUri() != kW) continue;
    if (r.isStartElement()) {
      prefix = r.prefix().toString();
      const auto a = r.attributes();
      // A paragraph without a pStyle must not inherit the style of the one before; empty stands
      // for the default paragraph style.
      if (r.name() == u"p") paragraphStyle.clear();
      else if (r.name() == u"pStyle") paragraphStyle = a.value(kW, QStringLiteral("val")).toString();
      else if (r.name() == u"r") run = Run{after, -1, -1, -1, {}, {}, {}};
      else if (run && r.name() == u"rPr") run->afterProperties = after;
      else if (run && r.name() == u"rStyle") {
        // The schema wants rStyle first among the run properties, so a new rFonts may only go
        // after it. The element is skipped to its end to get that offset.
        run->style = a.value(kW, QStringLiteral("val")).toString();
        r.skipCurrentElement();
        run->afterProperties = r.characterOffset();
      } else if (run && r.name() == u"rFonts") {
        run->fontsFrom = before;
        if (a.hasAttribute(kW, QStringLiteral("ascii"))) run->font = a.value(kW, QStringLiteral("ascii")).toString();
        if (a.hasAttribute(kW, QStringLiteral("asciiTheme"))) run->font = QString();
        // Moves past the end of the element, so the range covers the whole of it, whether written
        // as one empty tag or as a pair.
        r.skipCurrentElement();
        run->fontsTo = r.characterOffset();
      } else if (run && r.name() == u"t") {
        text = Run::Text{after, after, {}};
      }
    } else if (r.isEndElement()) {
      if (r.name() == u"t" && run && text) {
        text->to = endTagStart(xml, r, after);
        run->texts.push_back(*text);
        text.reset();
      } else if (r.name() == u"r" && run) {
        // From the nearest to the farthest: the run's own font, its character style, the
        // paragraph's style or the default one, and last the document defaults. An empty theme
        // font stops the search as well.
        std::optional<QString> effective = run->font;
        if (!effective && !run->style.isEmpty()) effective = styles.fontOf(run->style);
        if (!effective) effective = styles.fontOf(paragraphStyle.isEmpty() ? styles.defaultParagraph : paragraphStyle);
        if (!effective) effective = styles.defaults;
        // A run without text, such as one with only a tab, neither joins the group nor ends it,
        // and its font is left alone.
        if (effective && isSpionic(*effective) && !run->texts.empty()) {
          group.insert(group.end(), run->texts.begin(), run->texts.end());
          const QString name = escapeAttribute(font);
          // Empty where the namespace is the default one, as its elements then carry no prefix.
          const QString w = prefix.isEmpty() ? QString() : prefix + u':';
          if (run->fontsFrom >= 0) {
            // The run names its fonts: each SPIonic one becomes the new font,
            // and the two that Greek text is drawn in are set.
            QString tag = xml.mid(run->fontsFrom, run->fontsTo - run->fontsFrom);
            // Group 1 keeps the attribute, the equals sign and the opening quote, group 2 the
            // quote alone, so that the same one closes. In w:cs="SPIonic" only the name between
            // the quotes changes, and other fonts in the tag stay.
            static const QRegularExpression spionicValue(
                QStringLiteral("(\\b\\w*:?(?:ascii|hAnsi|cs|eastAsia)\\s*=\\s*([\"']))SPIonic\\2"),
                QRegularExpression::CaseInsensitiveOption);
            tag.replace(spionicValue, QStringLiteral("\\1") + name + QStringLiteral("\\2"));
            // An attribute may be missing because the SPIonic font came from a style: <w:rFonts
            // w:cs="Arial"/> gets both w:ascii and w:hAnsi added before its end.
            for (const char* attribute : {"ascii", "hAnsi"}) {
              const QString a = w + QString::fromLatin1(attribute);
              if (!QRegularExpression(QStringLiteral("\\s") + QRegularExpression::escape(a) + QStringLiteral("\\s*=")).match(tag).hasMatch()) {
                const qsizetype end = tag.endsWith(QStringLiteral("/>")) ? tag.size() - 2 : tag.indexOf(u'>');
                tag.insert(end, QStringLiteral(" %1=\"%2\"").arg(a, name));
              }
            }
            edits.push_back({run->fontsFrom, run->fontsTo, tag});
          } else {
            // A run that names no fonts inherited SPIonic and needs an rFonts of its own. It goes
            // into the properties the run has; where there are none, a new rPr is put right after
            // the run's start tag, before its text.
            const QString fonts = QStringLiteral("<%1rFonts %1ascii=\"%2\" %1hAnsi=\"%2\"/>").arg(w, name);
            if (run->afterProperties >= 0)
              edits.push_back({run->afterProperties, run->afterProperties, fonts});
            else
              edits.push_back({run->afterStart, run->afterStart, QStringLiteral("<%1rPr>%2</%1rPr>").arg(w, fonts)});
          }
          // convertDocx compares this count before and after a part to see whether anything
          // changed.
          ++outcome.runs;
        } else if (!run->texts.empty()) {
          convertGroup();  // other text between: marks do not reach over it
        }
        run.reset();
      } else if (r.name() == u"p") {
        // Marks do not reach into the next paragraph either.
        convertGroup();
      }
    }
  }
  convertGroup();
  // The edits collected so far are dropped, as offsets from a broken text are not to be relied on.
  if (r.hasError()) {
    outcome.error = QStringLiteral("damaged: %1 is no well-formed XML (%2)").arg(part, r.errorString());
    return xml;
  }
  return applied(xml, std::move(edits));
}

// Converts each text part on its own, with the styles they share. The first error ends it, and the
// caller then writes no output.
void convertDocx(Archive& archive, const QString& font, DocumentOutcome& outcome) {
  if (!archive.find(QStringLiteral("word/document.xml"))) {
    outcome.error = QStringLiteral("damaged: it has no word/document.xml");
    return;
  }
  WordStyles styles;
  // A document may lack this part, and then only fonts named in the runs themselves count. One
  // that is there but unreadable is an error, since SPIonic set by a style would go unnoticed.
  if (archive.find(QStringLiteral("word/styles.xml"))) {
    const auto xml = archive.contentOf(QStringLiteral("word/styles.xml"));
    if (!xml) {
      outcome.error = QStringLiteral("damaged: word/styles.xml cannot be read");
      return;
    }
    styles = readWordStyles(*xml);
  }
  static const QRegularExpression textParts(
      QStringLiteral("^word/(document|header\\d*|footer\\d*|footnotes|endnotes|comments)\\.xml$"));
  for (Member& m : archive.members) {
    // The pattern is anchored at both ends: word/header2.xml matches, word/styles.xml does not.
    if (!textParts.match(m.info.name).hasMatch()) continue;
    const auto& data = m.content;
    if (!data) {
      outcome.error = QStringLiteral("damaged: %1 cannot be read").arg(m.info.name);
      return;
    }
    const int before = outcome.runs;
    const QString xml = QString::fromUtf8(*data);
    const QString out = convertWordPart(xml, m.info.name, styles, font, outcome);
    if (!outcome.error.isEmpty()) return;
    // A part without SPIonic keeps its stored bytes and is not packed anew.
    if (outcome.runs != before) m.replaced = out.toUtf8();
  }
}

// ---- .odt ----------------------------------------------------------------

const QString kStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
// Elements are recognised by these names of their namespaces, not by prefixes, which a document
// may choose freely.
const QString kText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kFo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString kSvg = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0");
const QString kOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
// The one text style convertOdfContent adds; each span it writes refers to it by this name.
const QString kDovettaStyle = QStringLiteral("Dovetta_20_Unicode");

// Collects the fonts of styles.xml and content.xml in one object. Family is part of the key
// because a paragraph style and a text style may have the same name.
struct OdfStyles {
  struct Style {
    QString parent;
    std::optional<QString> font;
  };
  std::map<std::pair<QString, QString>, Style> styles;  // by family and name
  std::map<QString, QString> faces;                     // font-face name to family
  std::map<QString, QString> defaults;                  // by family

  // Can be called for several parts in turn: what a later one defines is added, or replaces an
  // entry of the same key. Faces are looked up at once, so they must be read before the styles
  // that use them; in ODF they stand first.
  void read(const QByteArray& xml) {
    QXmlStreamReader r(xml);
    std::pair<QString, QString> current;
    bool inDefault = false;
    QString defaultFamily;
    while (!r.atEnd()) {
      r.readNext();
      if (r.isEndElement() && r.namespaceUri() == kStyle && (r.name() == u"style" || r.name() == u"default-style")) {
        // Without this, properties outside a style would be put down to the last one.
        current = {};
        inDefault = false;
      }
      if (!r.isStartElement()) continue;
      const auto a = r.attributes();
      if (r.namespaceUri() == kStyle && r.name() == u"font-face") {
        faces[a.value(kStyle, QStringLiteral("name")).toString()] = a.value(kSvg, QStringLiteral("font-family")).toString();
      } else if (r.namespaceUri() == kStyle && r.name() == u"style") {
        current = {a.value(kStyle, QStringLiteral("family")).toString(), a.value(kStyle, QStringLiteral("name")).toString()};
        styles[current].parent = a.value(kStyle, QStringLiteral("parent-style-name")).toString();
      } else if (r.namespaceUri() == kStyle && r.name() == u"default-style") {
        inDefault = true;
        defaultFamily = a.value(kStyle, QStringLiteral("family")).toString();
      } else if (r.namespaceUri() == kStyle && r.name() == u"text-properties") {
        std::optional<QString> font;
        if (a.hasAttribute(kFo, QStringLiteral("font-family"))) font = a.value(kFo, QStringLiteral("font-family")).toString();
        // The face name is tested second and so wins over fo:font-family. It is looked up among
        // the declared faces; an undeclared one is taken as the family itself.
        if (a.hasAttribute(kStyle, QStringLiteral("font-name"))) {
          const QString face = a.value(kStyle, QStringLiteral("font-name")).toString();
          font = faces.count(face) ? faces[face] : face;
        }
        if (!font) continue;
        if (!current.second.isEmpty()) styles[current].font = font;
        else if (inDefault) defaults[defaultFamily] = *font;
      }
    }
  }

  // Walks up the parents within one family, with the same limit against circles as the Word
  // styles.
  std::optional<QString> fontOf(const QString& family, QString name) const {
    for (int depth = 0; depth < 32 && !name.isEmpty(); ++depth) {
      const auto it = styles.find({family, name});
      if (it == styles.end()) return std::nullopt;
      if (it->second.font) return it->second.font;
      name = it->second.parent;
    }
    return std::nullopt;
  }
};

// Leaves the document's own styles alone: each converted text is wrapped in a span of a new style,
// which is added once at the end.
QString convertOdfContent(const QString& xml, const OdfStyles& styles, const QString& font, DocumentOutcome& outcome) {
  const QString part = QStringLiteral("content.xml");
  QXmlStreamReader r(xml);
  std::vector<Edit> edits;
  // The fonts of the open paragraphs and spans, innermost last; nothing
  // where one sets none.
  std::vector<std::optional<QString>> fonts;
  // Every start tag adds an entry here, every end tag takes one off, so fonts is popped only for
  // elements that pushed.
  std::vector<bool> opened;  // whether each open element pushed onto fonts
  // Where the font faces and the automatic styles end, or the whole of such
  // an element where it is empty (<office:automatic-styles/>), and where
  // the body starts.
  qsizetype fontFacesEnd = -1, automaticEnd = -1, bodyStart = -1;
  std::optional<std::pair<qsizetype, qsizetype>> emptyFontFaces, emptyAutomatic;
  // The latest start tag. For an empty element the end follows at once, so this is then its own
  // start.
  qsizetype elementStart = -1;
  QString textPrefix = QStringLiteral("text"), stylePrefix = QStringLiteral("style"), officePrefix = QStringLiteral("office");
  struct Pending {
    qsizetype from, to;
    QString text;
  };
  std::optional<Pending> pending;
  // The innermost element that sets a font decides; if none does, the default for paragraphs
  // applies.
  auto effective = [&]() -> std::optional<QString> {
    for (auto it = fonts.rbegin(); it != fonts.rend(); ++it)
      if (*it) return *it;
    const auto d = styles.defaults.find(QStringLiteral("paragraph"));
    return d == styles.defaults.end() ? std::nullopt : std::optional<QString>(d->second);
  };
  // The SPIonic texts that follow each other in a paragraph, converted
  // together.
  std::vector<Pending> group;
  auto convertGroup = [&] {
    if (group.empty()) return;
    std::vector<QString> texts;
    for (const Pending& t : group) texts.push_back(t.text);
    const std::vector<QString> out = convertTogether(texts, part, outcome);
    for (std::size_t k = 0; k < group.size(); ++k) {
      // The original range held only text, so a whole span can take its place, nested in whatever
      // surrounds it.
      edits.push_back({group[k].from, group[k].to,
                       QStringLiteral("<%1:span %1:style-name=\"%2\">%3</%1:span>")
                           .arg(textPrefix, kDovettaStyle, escapeText(out[k]))});
      ++outcome.runs;
    }
    group.clear();
  };
  // Decides what becomes of the text just read. Blank text neither joins the group nor ends it,
  // and stays as it is in the document.
  auto finishText = [&] {
    if (!pending) return;
    const auto f = effective();
    if (f && isSpionic(*f)) {
      if (!pending->text.trimmed().isEmpty()) group.push_back(*pending);
    } else if (!pending->text.trimmed().isEmpty()) {
      convertGroup();  // other text between: marks do not reach over it
    }
    pending.reset();
  };
  while (!r.atEnd()) {
    const qsizetype before = tokenStart(xml, r);
    r.readNext();
    const qsizetype after = r.characterOffset();
    if (r.isCharacters()) {
      // Text outside paragraphs, headings and spans is mostly white space between tags and is
      // passed over.
      if (!fonts.empty()) {
        if (!pending) pending = Pending{before, after, {}};
        // Several tokens in a row extend one text: from stays at the first, to moves on.
        pending->to = textEnd(xml, after);
        pending->text += r.text();
      }
      continue;
    }
    if (r.isEntityReference()) continue;
    // Must come before the tag changes fonts, because the text belongs to the elements that were
    // open when it was read.
    finishText();
    if (r.isStartElement()) {
      bool pushed = false;
      if (r.namespaceUri() == kText && (r.name() == u"p" || r.name() == u"h" || r.name() == u"span")) {
        textPrefix = r.prefix().toString();
        const QString family = r.name() == u"span" ? QStringLiteral("text") : QStringLiteral("paragraph");
        // A style without a font pushes an empty entry, which lets the font of the element around
        // it show through.
        fonts.push_back(styles.fontOf(family, r.attributes().value(kText, QStringLiteral("style-name")).toString()));
        pushed = true;
      } else if (r.namespaceUri() == kOffice && r.name() == u"body" && bodyStart < 0) {
        bodyStart = before;
        officePrefix = r.prefix().toString();
      }
      elementStart = before;
      opened.push_back(pushed);
    } else if (r.isEndElement()) {
      // The reader reports the end of an empty element without moving on, so both offsets are the
      // same.
      const bool empty = after == before;  // the end of <element/>
      if (r.namespaceUri() == kOffice && r.name() == u"font-face-decls") {
        if (empty) emptyFontFaces = std::pair(elementStart, after);
        else fontFacesEnd = before;
      }
      if (r.namespaceUri() == kOffice && r.name() == u"automatic-styles") {
        if (empty) emptyAutomatic = std::pair(elementStart, after);
        else automaticEnd = before;
      }
      // The end of a span does not end the group: a word may be split over several spans.
      if (r.namespaceUri() == kText && (r.name() == u"p" || r.name() == u"h")) convertGroup();
      if (!opened.empty()) {
        if (opened.back()) fonts.pop_back();
        opened.pop_back();
      }
    }
  }
  convertGroup();
  if (r.hasError()) {
    outcome.error = QStringLiteral("damaged: content.xml is no well-formed XML (%1)").arg(r.errorString());
    return xml;
  }
  // Nothing was converted, so the style and the font face are not added either.
  if (edits.empty()) return xml;
  // The text style the converted text is set in, and its font's face where
  // the document declares faces.
  const QString name = escapeAttribute(font);
  const QString face = QStringLiteral("<%1:font-face %1:name=\"%2\" svg:font-family=\"&apos;%2&apos;\"/>").arg(stylePrefix, name);
  // The style may name a face only if one is declared, so without declarations it gives just the
  // font family.
  const bool faces = fontFacesEnd >= 0 || emptyFontFaces;
  const QString style = QStringLiteral("<%1:style %1:name=\"%2\" %1:family=\"text\"><%1:text-properties %3"
                                       "fo:font-family=\"&apos;%4&apos;\"/></%1:style>")
                            .arg(stylePrefix, kDovettaStyle,
                                 faces ? QStringLiteral("%1:font-name=\"%2\" %1:font-name-complex=\"%2\" ").arg(stylePrefix, name)
                                       : QString(),
                                 name);
  // An empty element has no inside to insert into, so the whole of it is replaced by a pair of
  // tags around the new content.
  auto wrapped = [&](const char* element, const QString& inner) {
    return QStringLiteral("<%1:%2>%3</%1:%2>").arg(officePrefix, QString::fromLatin1(element), inner);
  };
  if (fontFacesEnd >= 0) edits.push_back({fontFacesEnd, fontFacesEnd, face});
  if (emptyFontFaces) edits.push_back({emptyFontFaces->first, emptyFontFaces->second, wrapped("font-face-decls", face)});
  // One of three places: before the end tag of the automatic styles, instead of an empty element,
  // or, where the document has none, in a new element just before the body, where the schema
  // expects it.
  if (automaticEnd >= 0)
    edits.push_back({automaticEnd, automaticEnd, style});
  else if (emptyAutomatic)
    edits.push_back({emptyAutomatic->first, emptyAutomatic->second, wrapped("automatic-styles", style)});
  else if (bodyStart >= 0)
    edits.push_back({bodyStart, bodyStart, wrapped("automatic-styles", style)});
  return applied(xml, std::move(edits));
}

void convertOdt(Archive& archive, const QString& font, DocumentOutcome& outcome) {
  Member* content = archive.find(QStringLiteral("content.xml"));
  if (!content) {
    outcome.error = QStringLiteral("damaged: it has no content.xml");
    return;
  }
  // ODF encryption does not show in the zip flags that readArchive tests; it is recorded in the
  // manifest, whose text is searched for it.
  if (archive.find(QStringLiteral("META-INF/manifest.xml"))) {
    const auto manifest = archive.contentOf(QStringLiteral("META-INF/manifest.xml"));
    if (manifest && manifest->contains("encryption-data")) {
      outcome.error = QStringLiteral("password-protected: save it without a password first");
      return;
    }
  }
  OdfStyles styles;
  const auto contentXml = archive.contentOf(QStringLiteral("content.xml"));
  if (!contentXml) {
    outcome.error = QStringLiteral("damaged: content.xml cannot be read");
    return;
  }
  if (archive.find(QStringLiteral("styles.xml"))) {
    if (const auto xml = archive.contentOf(QStringLiteral("styles.xml"))) styles.read(*xml);
  }
  // Read after styles.xml, so where both define the same style the one in content.xml counts.
  styles.read(*contentXml);  // its automatic styles and font faces
  const QString out = convertOdfContent(QString::fromUtf8(*contentXml), styles, font, outcome);
  // Without a converted run the member is written back as it was stored.
  if (outcome.error.isEmpty() && outcome.runs > 0) content->replaced = out.toUtf8();
}

}  // namespace

// Goes by the suffix alone, in either case, and does not open the file; anything unknown counts as
// plain text.
DocumentKind documentKind(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == u"docx") return DocumentKind::docx;
  if (suffix == u"odt") return DocumentKind::odt;
  if (suffix == u"doc" || suffix == u"rtf") return DocumentKind::olderFormat;
  return DocumentKind::text;
}

QString convertedDocumentPath(const QString& path) {
  const QFileInfo info(path);
  const QString name = info.completeBaseName() + QStringLiteral("-unicode.") + info.suffix();
  // notes/a.b.docx gives notes/a.b-unicode.docx. QFileInfo reports the folder of a bare name as a
  // dot, so a.odt gives a-unicode.odt without a ./ the user did not type.
  return info.path() == u"." && !path.startsWith(u"./") ? name : info.path() + u'/' + name;
}

// Everything that is not .odt is treated as .docx, so callers have to sort out other kinds with
// documentKind() first.
DocumentOutcome convertDocument(const QString& in, const QString& out, const QString& font) {
  DocumentOutcome outcome;
  const QFileInfo source(in), target(out);
  if (!source.isFile()) {
    outcome.error = QStringLiteral("cannot read it: no such file");
    return outcome;
  }
  // Canonical paths resolve links, so the same file is recognised under another name. They are
  // empty for a file that does not exist, hence the test before.
  if (target.exists() && target.canonicalFilePath() == source.canonicalFilePath()) {
    outcome.error = QStringLiteral("the output would overwrite the input");
    return outcome;
  }
  Archive archive;
  if (const auto error = readArchive(in, archive)) {
    outcome.error = *error;
    return outcome;
  }
  if (documentKind(in) == DocumentKind::odt)
    convertOdt(archive, font, outcome);
  else
    convertDocx(archive, font, outcome);
  if (!outcome.error.isEmpty()) return outcome;
  // Also reached when no run was converted: the output is then a copy with every member as it was
  // stored.
  if (const auto error = writeArchive(out, archive)) outcome.error = *error;
  return outcome;
}

}  // namespace dovetta::convert
