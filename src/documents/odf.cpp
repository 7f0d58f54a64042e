// SPDX-License-Identifier: MIT
#include "documents/odf.h"

#include <QXmlStreamReader>

#include "documents/package.h"
#include "documents/xml_part.h"

namespace dovetta::documents {
namespace {

using Kind = XmlScanner::Kind;

const QString kStyle = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString kText = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kFo = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");
const QString kSvg = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0");
const QString kOffice = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kDraw = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");
const QString kDr3d = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0");
const QString kDovettaStyle = QStringLiteral("Dovetta_20_Unicode");


QString key(const QString& family, const QString& name) { return family + u'\n' + name; }

// Styles by family and name, font faces, and the default styles, from the
// parts that hold them; each part read once, in a flat pass.
struct OdfStyles {
  StyleChain chain;
  std::map<QString, QString> faces;     // font-face name to family
  std::map<QString, QString> defaults;  // by family

  void read(const QString& xml, const QString& part) {
    XmlScanner s(xml, part);
    QString current, defaultFamily;
    bool inDefault = false;
    while (s.next() != Kind::done) {
      if (s.kind() == Kind::end && s.uri() == kStyle && (s.local() == u"style" || s.local() == u"default-style")) {
        current.clear();
        inDefault = false;
      }
      if (s.kind() != Kind::start || s.uri() != kStyle) continue;
      if (s.local() == u"font-face") {
        faces[s.attribute(kStyle, u"name").value_or(QString())] = s.attribute(kSvg, u"font-family").value_or(QString());
      } else if (s.local() == u"style") {
        const QString family = s.attribute(kStyle, u"family").value_or(QString());
        current = key(family, s.attribute(kStyle, u"name").value_or(QString()));
        const auto parent = s.attribute(kStyle, u"parent-style-name");
        chain[current].parent = parent ? key(family, *parent) : QString();
      } else if (s.local() == u"default-style") {
        inDefault = true;
        defaultFamily = s.attribute(kStyle, u"family").value_or(QString());
      } else if (s.local() == u"text-properties") {
        std::optional<QString> font = s.attribute(kFo, u"font-family");
        if (const auto face = s.attribute(kStyle, u"font-name")) font = faces.count(*face) ? faces[*face] : *face;
        if (!font) continue;
        if (!current.isEmpty()) chain[current].font = font;
        else if (inDefault) defaults[defaultFamily] = *font;
      }
    }
  }
  bool has(const QString& family, const QString& name) const { return chain.fontOf(key(family, name)).has_value(); }
};

class OdfPart {
 public:
  OdfPart(const QString& xml, const QString& part, const OdfStyles& styles, char32_t highest, Conversion& c)
      : xml_(xml), part_(part), styles_(styles), highest_(highest), c_(c), s_(xml, part) {}

  QString run() {
    const auto d = styles_.defaults.find(QStringLiteral("paragraph"));
    defaultFont_ = d == styles_.defaults.end() ? std::nullopt : std::optional<QString>(d->second);
    frames_.push_back({defaultFont_, false});
    while (s_.next() != Kind::done) {
      if (s_.kind() == Kind::start) start();
      else if (s_.kind() == Kind::end) end();
      else if (s_.kind() == Kind::text) text();
    }
    if (edits_.empty()) return xml_;
    insertStyle();
    return applyEdits(xml_, std::move(edits_));
  }

 private:
  struct Frame {
    std::optional<QString> font;  // in force inside the element
    bool collect;                 // its text is the paragraph's
  };
  struct Place {
    qsizetype from, to;
    QString was;
    int unit;
    XmlNames text;
  };
  struct Para {
    Paragraph model;
    int number;
    std::vector<Place> places;
  };

  void boundary(char32_t shows) {
    if (!paras_.empty() && frames_.back().collect) paras_.back().model.addBoundary(shows);
  }

  void start() {
    const Frame parent = frames_.back();
    Frame frame = parent;
    const QString& uri = s_.uri();
    const QStringView name = s_.local();
    if (s_.depth() == 1) {
      style_ = namesFor(s_, kStyle, QStringLiteral("style"));
      fo_ = namesFor(s_, kFo, QStringLiteral("fo"));
      svg_ = namesFor(s_, kSvg, QStringLiteral("svg"));
      office_ = namesFor(s_, kOffice, QStringLiteral("office"));
    }
    if (uri == kText && (name == u"p" || name == u"h")) {
      paras_.push_back({{}, ++paragraphs_, {}});
      const auto f = styles_.chain.fontOf(key(QStringLiteral("paragraph"), s_.attribute(kText, u"style-name").value_or(QString())));
      frame = {f ? f : defaultFont_, true};
    } else if (uri == kText && name == u"span") {
      if (const auto f = styles_.chain.fontOf(key(QStringLiteral("text"), s_.attribute(kText, u"style-name").value_or(QString()))))
        frame.font = f;
    } else if (uri == kText && name == u"line-break") {
      boundary(kLineEnd);
    } else if (uri == kText && name == u"tab") {
      boundary(kTab);
    } else if (uri == kText && name == u"s") {
      boundary(kSpace);
    } else if ((uri == kText && (name == u"note" || name == u"ruby-text")) || (uri == kOffice && name == u"annotation") ||
               uri == kDraw || uri == kDr3d) {
      // Something else than the paragraph's letters: a note, a comment, a
      // frame; its own paragraphs are paragraphs of their own.
      boundary(kObject);
      frame.collect = false;
    } else if (uri == kOffice) {
      const bool empty = s_.selfClosing();
      if (name == u"font-face-decls") fontFaces_ = {empty ? s_.from() : -1, empty ? s_.to() : -1, !empty};
      else if (name == u"automatic-styles") automatic_ = {empty ? s_.from() : -1, empty ? s_.to() : -1, !empty};
      else if ((name == u"body" || name == u"master-styles") && before_ < 0) before_ = s_.from();
    }
    frames_.push_back(frame);
  }

  void end() {
    frames_.pop_back();
    if (s_.uri() == kOffice) {
      if (s_.local() == u"font-face-decls" && fontFaces_.open) fontFaces_ = {s_.from(), s_.from(), false};
      if (s_.local() == u"automatic-styles" && automatic_.open) automatic_ = {s_.from(), s_.from(), false};
    }
    if (s_.uri() == kText && (s_.local() == u"p" || s_.local() == u"h")) finishParagraph();
  }

  void text() {
    if (paras_.empty() || !frames_.back().collect) return;
    const QString& t = s_.text();
    if (t.isEmpty()) return;
    Para& p = paras_.back();
    const auto& f = frames_.back().font;
    if (!f || !isSpionic(*f)) {
      p.model.addBoundary(hasLetters(t) ? kObject : kSpace);
      return;
    }
    const int unit = p.model.add(t);
    p.places.push_back({s_.from(), s_.to(), t, unit, namesFor(s_, kText, QStringLiteral("text"))});
  }

  void finishParagraph() {
    Para& p = paras_.back();
    const Paragraph::Result r = p.model.convert(c_.options);
    c_.add(part_, p.number, r);
    for (const Place& place : p.places) {
      const QString& out = r.units[place.unit];
      if (out == place.was) continue;
      const QString& t = place.text.prefix;
      edits_.push_back({place.from, place.to,
                        QStringLiteral("<%1span%2 %1style-name=\"%3\">%4</%1span>")
                            .arg(t, place.text.declaration, kDovettaStyle, escapeXmlText(out, highest_))});
      ++c_.runs;
    }
    paras_.pop_back();
  }

  // The text style the converted text is set in, and its font's face where
  // the part declares faces, under the part's own prefixes.
  void insertStyle() {
    const QString name = escapeXmlAttribute(c_.font, highest_);
    const QString& st = style_.prefix;
    const QString face = QStringLiteral("<%1font-face%2%3 %1name=\"%4\" %5font-family=\"&apos;%4&apos;\"/>")
                             .arg(st, style_.declaration, svg_.declaration, name, svg_.prefix);
    const bool faces = fontFaces_.from >= 0;
    const QString style = QStringLiteral("<%1style%2%3 %1name=\"%4\" %1family=\"text\"><%1text-properties %5"
                                         "%6font-family=\"&apos;%7&apos;\"/></%1style>")
                              .arg(st, style_.declaration, fo_.declaration, kDovettaStyle,
                                   faces ? QStringLiteral("%1font-name=\"%2\" %1font-name-complex=\"%2\" ").arg(st, name) : QString(),
                                   fo_.prefix, name);
    auto wrapped = [&](const char* element, const QString& inner) {
      return QStringLiteral("<%1%2%3>%4</%1%2>").arg(office_.prefix, QString::fromLatin1(element), office_.declaration, inner);
    };
    auto put = [&](const Place& at, const char* element, const QString& inner) {
      edits_.push_back({at.from, at.to, at.from == at.to ? inner : wrapped(element, inner)});
    };
    if (faces) put({fontFaces_.from, fontFaces_.to, {}, 0, {}}, "font-face-decls", face);
    if (styles_.has(QStringLiteral("text"), kDovettaStyle)) return;  // converted before: its style is there
    if (automatic_.from >= 0) put({automatic_.from, automatic_.to, {}, 0, {}}, "automatic-styles", style);
    else if (before_ >= 0) edits_.push_back({before_, before_, wrapped("automatic-styles", style)});
  }

  struct Slot {
    qsizetype from = -1, to = -1;  // where to insert, or the empty element to replace
    bool open = false;
  };

  const QString& xml_;
  const QString& part_;
  const OdfStyles& styles_;
  char32_t highest_;
  Conversion& c_;
  XmlScanner s_;
  std::optional<QString> defaultFont_;
  std::vector<Frame> frames_;
  std::vector<Para> paras_;
  std::vector<Edit> edits_;
  int paragraphs_ = 0;
  Slot fontFaces_, automatic_;
  qsizetype before_ = -1;
  XmlNames style_, fo_, svg_, office_;
};

QString convertPart(const XmlText& x, const QString& part, const OdfStyles& styles, Conversion& c) {
  return OdfPart(x.text, part, styles, x.highest, c).run();
}

}  // namespace

QString odfPackageKind(const Archive& archive, const DocumentLimits& limits) {
  if (!archive.find(QStringLiteral("mimetype"))) throw DocumentError(QStringLiteral("damaged: an OpenDocument file without its mimetype"));
  const QString type = QString::fromLatin1(archive.inflate(QStringLiteral("mimetype"), limits)).trimmed();
  if (type == u"application/vnd.oasis.opendocument.text") return QStringLiteral("odt");
  if (type == u"application/vnd.oasis.opendocument.text-template") return QStringLiteral("ott");
  if (type == u"application/vnd.sun.xml.writer") return QStringLiteral("sxw");
  throw DocumentError(QStringLiteral("an OpenDocument file of another kind (%1); only text documents are converted").arg(type));
}

bool isFlatOdfText(const QByteArray& head) {
  QXmlStreamReader r(head);
  while (!r.atEnd()) {
    if (r.readNext() == QXmlStreamReader::StartElement)
      return r.namespaceUri() == kOffice && r.name() == u"document" &&
             r.attributes().value(kOffice, QStringLiteral("mimetype")).startsWith(u"application/vnd.oasis.opendocument.text");
  }
  return false;
}

void convertOdfPackage(Archive& archive, Conversion& conversion, const DocumentLimits& limits) {
  if (!archive.find(QStringLiteral("content.xml"))) throw DocumentError(QStringLiteral("damaged: it has no content.xml"));
  if (archive.find(QStringLiteral("META-INF/manifest.xml")) &&
      archive.inflate(QStringLiteral("META-INF/manifest.xml"), limits).contains("encryption-data"))
    throw DocumentError(QStringLiteral("password-protected: save it without a password first"));
  const QString stylesName = QStringLiteral("styles.xml"), contentName = QStringLiteral("content.xml");
  std::optional<XmlText> stylesXml;
  if (archive.find(stylesName)) stylesXml = readXmlPart(archive, stylesName, limits);
  const XmlText content = readXmlPart(archive, contentName, limits);
  // Headers and footers see the styles of styles.xml; the body those and
  // its own automatic ones.
  OdfStyles common;
  if (stylesXml) common.read(stylesXml->text, stylesName);
  OdfStyles body = common;
  body.read(content.text, contentName);
  const QString out = convertPart(content, contentName, body, conversion);
  if (out != content.text) {
    storeXmlPart(archive, contentName, content, out);
    conversion.parts << contentName;
  }
  if (stylesXml) {
    const QString outStyles = convertPart(*stylesXml, stylesName, common, conversion);
    if (outStyles != stylesXml->text) {
      storeXmlPart(archive, stylesName, *stylesXml, outStyles);
      conversion.parts << stylesName;
    }
  }
}

QByteArray convertFlatOdf(const QByteArray& bytes, Conversion& conversion) {
  const QString name = QStringLiteral("the document");
  const XmlText x = decodeXml(bytes, name);
  OdfStyles styles;
  styles.read(x.text, name);
  const QString out = convertPart(x, name, styles, conversion);
  if (out == x.text) return bytes;
  const QByteArray written = checkedXml(name, x, out);
  conversion.parts << name;
  return written;
}

}  // namespace dovetta::documents
