// SPDX-License-Identifier: MIT
#include "documents/odf.h"

#include <string_view>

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

// Fields, which hold text only. Those that show text of the document or
// typed for it convert where they stand; those whose text the word
// processor works out (numbers, dates, names of files) keep it, as a
// boundary: LibreOffice writes them anew.
enum class Field { none, converted, kept };
Field fieldKind(QStringView name, const XmlScanner& s) {
  static constexpr std::u16string_view converted[] = {
      u"bookmark-ref", u"reference-ref", u"author-name", u"author-initials", u"creator",
      u"initial-creator", u"title", u"subject", u"description", u"keywords", u"user-defined",
      u"variable-get", u"variable-set", u"variable-input", u"user-field-get", u"user-field-input",
      u"text-input", u"placeholder", u"hidden-text", u"conditional-text", u"database-display",
      u"printed-by", u"bibliography-mark"};
  static constexpr std::u16string_view kept[] = {
      u"sequence", u"sequence-ref", u"note-ref", u"page-number", u"page-continuation", u"page-count",
      u"page-variable-get", u"date", u"time", u"creation-date", u"creation-time", u"modification-date",
      u"modification-time", u"print-date", u"print-time", u"editing-cycles", u"editing-duration",
      u"paragraph-count", u"word-count", u"character-count", u"table-count", u"image-count",
      u"object-count", u"chapter", u"expression", u"table-formula", u"file-name", u"template-name",
      u"sheet-name", u"database-name", u"database-row-number", u"database-next", u"database-row-select"};
  auto in = [&](const auto& names) { return std::find(std::begin(names), std::end(names), name) != std::end(names); };
  if (name.startsWith(u"sender-") || in(converted)) {
    // A reference shows its target's text, or else its page, number or chapter.
    const auto format = s.attribute(kText, u"reference-format");
    return !format || *format == u"text" || !name.endsWith(u"-ref") ? Field::converted : Field::kept;
  }
  return in(kept) ? Field::kept : Field::none;
}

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
    if (!scan()) return xml_;
    return applyEdits(xml_, std::move(edits_));
  }

  // The part with its edits written into `w`, never held as a QString.
  void run(XmlWriter& w) {
    if (scan()) w.write(edits_);
  }

 private:
  // Reads the part and makes its edits; false where there are none.
  bool scan() {
    const auto d = styles_.defaults.find(QStringLiteral("paragraph"));
    defaultFont_ = d == styles_.defaults.end() ? std::nullopt : std::optional<QString>(d->second);
    frames_.push_back({defaultFont_, false});
    while (s_.next() != Kind::done) {
      if (s_.kind() == Kind::start) start();
      else if (s_.kind() == Kind::end) end();
      else if (s_.kind() == Kind::text) text();
    }
    // Deleted text that no paragraph in view refers to converts alone.
    for (auto& [id, region] : regions_) {
      if (region.kind != Change::deleted || region.used || region.items.empty()) continue;
      paras_.push_back({{}, ++paragraphs_, {}, false, {}, {}});
      replay(region, Change::none, id);
      finishParagraph();
    }
    if (edits_.empty()) return false;
    if (!newRegions_.isEmpty()) edits_.push_back({changesEnd_, changesEnd_, newRegions_});
    insertStyle();
    return true;
  }

  struct Frame {
    std::optional<QString> font;  // in force inside the element
    bool collect;                 // its text is the paragraph's
    int field = -1;               // the field it is in, which holds text only
  };
  // A field whose text converts: the converted text goes in place, and the
  // field into a span of the new font.
  struct FieldAt {
    qsizetype from, to = -1;  // the element as written
    XmlNames text;
  };
  struct Place {
    qsizetype from, to;
    QString was;
    int unit;
    XmlNames text;
    QString change;  // the tracked change it is in, by id
    int field = -1;
  };
  // A deleted paragraph's text as the changed region holds it: SPIonic
  // text, or a boundary.
  struct Item {
    char32_t shows;  // for a boundary
    Place place;
  };
  struct Para {
    Paragraph model;
    int number;
    std::vector<Place> places;
    bool region = false;  // in a changed region: its items wait for the paragraph that refers to it
    std::vector<Item> items;
    QString style;  // as written
  };
  // A tracked change: what it did, who made it and when (office:change-info
  // as written), and for a deletion stored apart, the text it took away.
  struct Region {
    Change kind = Change::none;
    QString info;
    std::vector<Item> items;
    bool used = false;
  };

  // What the changes open in the body make of text: a deletion written in
  // place wins over an insertion.
  Change change() const {
    Change c = Change::none;
    for (const auto& [id, kind] : open_)
      if (kind == Change::deleted) return kind;
      else c = kind;
    return c;
  }
  QString changeId() const { return open_.empty() ? QString() : open_.back().first; }

  void boundary(char32_t shows) {
    if (paras_.empty() || !frames_.back().collect) return;
    Para& p = paras_.back();
    if (p.region) p.items.push_back({shows, {}});
    else p.model.addBoundary(shows, change());
  }

  // A deletion's text, where the paragraph refers to it.
  void replay(Region& region, Change as, const QString& id) {
    Para& p = paras_.back();
    region.used = true;
    for (Item item : region.items) {
      if (item.place.to < 0) {
        p.model.addBoundary(item.shows, as);
        continue;
      }
      item.place.unit = p.model.add(item.place.was, as);
      item.place.change = id;
      p.places.push_back(std::move(item.place));
    }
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
      const bool region = deletionDepth_ >= 0 && s_.depth() == deletionDepth_ + 1;
      paras_.push_back({{}, region ? 0 : ++paragraphs_, {}, region, {}, s_.attribute(kText, u"style-name").value_or(QString())});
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
    } else if (const Field field = uri == kText && parent.collect && !paras_.empty() ? fieldKind(name, s_) : Field::none;
               field != Field::none) {
      if (field == Field::kept) {
        boundary(kObject);
        frame.collect = false;
      } else {
        frame.field = static_cast<int>(fields_.size());
        fields_.push_back({s_.from(), -1, namesFor(s_, kText, QStringLiteral("text"))});
      }
    } else if (uri == kText && name == u"changed-region") {
      region_ = s_.attribute(kText, u"id").value_or(QString());
    } else if (uri == kText && !region_.isEmpty() && (name == u"insertion" || name == u"deletion") && s_.depth() > 0) {
      regions_[region_].kind = name == u"insertion" ? Change::inserted : Change::deleted;
      if (name == u"deletion") deletionDepth_ = s_.depth();
    } else if (uri == kOffice && name == u"change-info" && !region_.isEmpty()) {
      info_ = {s_.from(), s_.to()};
    } else if (uri == kText && name == u"change-start") {
      const QString id = s_.attribute(kText, u"change-id").value_or(QString());
      const auto r = regions_.find(id);
      if (r != regions_.end() && r->second.kind != Change::none) open_.push_back({id, r->second.kind});
    } else if (uri == kText && name == u"change-end") {
      const QString id = s_.attribute(kText, u"change-id").value_or(QString());
      std::erase_if(open_, [&](const auto& o) { return o.first == id; });
    } else if (uri == kText && name == u"change") {
      const QString id = s_.attribute(kText, u"change-id").value_or(QString());
      const auto r = regions_.find(id);
      if (r != regions_.end() && r->second.kind == Change::deleted && !r->second.used && !paras_.empty() &&
          !paras_.back().region && parent.collect)
        replay(r->second, Change::deleted, id);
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
    const int field = frames_.back().field;
    frames_.pop_back();
    if (field >= 0 && frames_.back().field != field) fields_[static_cast<std::size_t>(field)].to = s_.to();
    if (s_.uri() == kText) {
      if (s_.local() == u"changed-region") region_.clear();
      else if (s_.local() == u"deletion" && s_.depth() + 1 == deletionDepth_) deletionDepth_ = -1;
      else if (s_.local() == u"tracked-changes") {
        changesEnd_ = s_.from();
        changesText_ = namesFor(s_, kText, QStringLiteral("text"));
      }
    }
    if (s_.uri() == kOffice && s_.local() == u"change-info" && !region_.isEmpty())
      regions_[region_].info = xml_.mid(info_.first, std::max(info_.second, s_.to()) - info_.first);
    if (s_.uri() == kOffice) {
      if (s_.local() == u"font-face-decls" && fontFaces_.open) fontFaces_ = {s_.from(), s_.from(), false};
      if (s_.local() == u"automatic-styles" && automatic_.open) automatic_ = {s_.from(), s_.from(), false};
    }
    if (s_.uri() == kText && (s_.local() == u"p" || s_.local() == u"h")) {
      if (!paras_.back().region) {
        finishParagraph();
        return;
      }
      // A deleted paragraph: its text goes to its change, the paragraphs
      // of one deletion a line apart.
      std::vector<Item>& items = regions_[region_].items;
      if (!items.empty()) items.push_back({kLineEnd, {-1, -1, {}, -1, {}, {}}});
      for (Item& item : paras_.back().items) items.push_back(std::move(item));
      paras_.pop_back();
    }
  }

  void text() {
    if (paras_.empty() || !frames_.back().collect) return;
    const QString& t = s_.text();
    if (t.isEmpty()) return;
    Para& p = paras_.back();
    const auto& f = frames_.back().font;
    if (!f || !isSpionic(*f)) {
      boundary(hasLetters(t) ? kObject : kSpace);
      return;
    }
    Place place{s_.from(), s_.to(), t, -1, namesFor(s_, kText, QStringLiteral("text")), {}};
    if (p.region) {
      p.items.push_back({0, std::move(place)});
      return;
    }
    place.unit = p.model.add(t, change());
    place.change = changeId();
    place.field = frames_.back().field;
    p.places.push_back(std::move(place));
  }

  void finishParagraph() {
    Para& p = paras_.back();
    const Paragraph::Result r = p.model.convert(c_.options);
    c_.add(part_, p.number, r);
    auto split = r.splits.begin();
    for (const Place& place : p.places) {
      while (split != r.splits.end() && split->unit < place.unit) ++split;
      const QString& out = r.units[place.unit];
      QString with;
      if (place.field >= 0) {
        if (out == place.was) continue;
        wrapField(place.field);
        with = escapeXmlText(out, highest_);
      } else if (split != r.splits.end() && split->unit == place.unit) {
        with = splitText(p, place, *split);
      } else if (out != place.was) {
        with = span(place.text, out);
      } else {
        continue;
      }
      edits_.push_back({place.from, place.to, with});
      ++c_.runs;
    }
    paras_.pop_back();
  }

  void wrapField(int index) {
    FieldAt& f = fields_[static_cast<std::size_t>(index)];
    if (f.to < 0) return;
    const QString& t = f.text.prefix;
    edits_.push_back({f.from, f.from, QStringLiteral("<%1span%2 %1style-name=\"%3\">").arg(t, f.text.declaration, kDovettaStyle)});
    edits_.push_back({f.to, f.to, QStringLiteral("</%1span>").arg(t)});
    f.to = -1;  // once
  }

  QString span(const XmlNames& t, const QString& text) const {
    if (text.isEmpty()) return {};
    return QStringLiteral("<%1span%2 %1style-name=\"%3\">%4</%1span>")
        .arg(t.prefix, t.declaration, kDovettaStyle, escapeXmlText(text, highest_));
  }

  // An unchanged text whose letter next to a change reads differently in
  // the two readings: that letter as each reads it, in a deletion and an
  // insertion of its own, made by the same hand as the change beside it.
  QString splitText(const Para& p, const Place& place, const Paragraph::Split& split) {
    const auto partner = std::find_if(p.places.begin(), p.places.end(), [&](const Place& x) { return x.unit == split.with; });
    const auto region = partner == p.places.end() ? regions_.end() : regions_.find(partner->change);
    const XmlNames& t = place.text;
    if (region == regions_.end() || region->second.info.isEmpty() || changesEnd_ < 0)
      return span(t, split.before + split.added + split.after);  // nowhere to keep the old reading
    auto newId = [&] {
      QString id;
      do id = QStringLiteral("ctdovetta%1").arg(++lastId_);
      while (regions_.count(id));
      regions_[id];
      return id;
    };
    const QString& info = region->second.info;
    const XmlNames& at = changesText_;
    auto changed = [&](const QString& id, const char* kind, const QString& inner) {
      newRegions_ += QStringLiteral("<%1changed-region%2 xml:id=\"%3\" %1id=\"%3\"><%1%4>%5%6</%1%4></%1changed-region>")
                         .arg(at.prefix, at.declaration, id, QLatin1String(kind), info, inner);
    };
    QString out = span(t, split.before);
    if (!split.removed.isEmpty()) {
      const QString id = newId();
      const QString style = p.style.isEmpty() ? QString() : QStringLiteral(" %1style-name=\"%2\"").arg(at.prefix, escapeXmlAttribute(p.style, highest_));
      changed(id, "deletion", QStringLiteral("<%1p%2>%3</%1p>").arg(at.prefix, style, span(at, split.removed)));
      out += QStringLiteral("<%1change%2 %1change-id=\"%3\"/>").arg(t.prefix, t.declaration, id);
    }
    if (!split.added.isEmpty()) {
      const QString id = newId();
      changed(id, "insertion", {});
      out += QStringLiteral("<%1change-start%2 %1change-id=\"%3\"/>%4<%1change-end%2 %1change-id=\"%3\"/>")
                 .arg(t.prefix, t.declaration, id, span(t, split.added));
    }
    return out + span(t, split.after);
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
    if (faces) put({fontFaces_.from, fontFaces_.to, {}, 0, {}, {}}, "font-face-decls", face);
    if (styles_.has(QStringLiteral("text"), kDovettaStyle)) return;  // converted before: its style is there
    if (automatic_.from >= 0) put({automatic_.from, automatic_.to, {}, 0, {}, {}}, "automatic-styles", style);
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
  // Tracked changes: every changed region by id, the one being read and
  // the depth of its deletion, where its change-info starts; the changes
  // open in the body; where new regions go, and them.
  std::map<QString, Region> regions_;
  QString region_;
  int deletionDepth_ = -1;
  std::pair<qsizetype, qsizetype> info_{0, 0};
  std::vector<std::pair<QString, Change>> open_;
  std::vector<FieldAt> fields_;
  qsizetype changesEnd_ = -1;
  XmlNames changesText_;
  QString newRegions_;
  int lastId_ = 0;
};

// A part converted, as its new bytes; none where nothing changed. In an
// encoding that holds every character the bytes are written straight from
// the edits; in another the new text is read back from them.
std::optional<QByteArray> convertPart(const XmlText& x, const QString& part, const OdfStyles& styles, Conversion& c) {
  OdfPart odf(x.text, part, styles, x.highest, c);
  if (x.highest < 0x10FFFF) {
    const QString out = odf.run();
    if (out == x.text) return std::nullopt;
    return checkedXml(part, x, out);
  }
  XmlWriter writer(x.text, x);
  odf.run(writer);
  if (writer.unchanged()) return std::nullopt;
  return checkedXmlBytes(part, x, writer.finish());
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
  if (auto out = convertPart(content, contentName, body, conversion)) {
    archive.find(contentName)->replaced = std::move(out);
    conversion.parts << contentName;
  }
  if (stylesXml) {
    if (auto out = convertPart(*stylesXml, stylesName, common, conversion)) {
      archive.find(stylesName)->replaced = std::move(out);
      conversion.parts << stylesName;
    }
  }
}

QByteArray convertFlatOdf(const QByteArray& bytes, Conversion& conversion) {
  const QString name = QStringLiteral("the document");
  const XmlText x = decodeXml(bytes, name);
  OdfStyles styles;
  styles.read(x.text, name);
  std::optional<QByteArray> written = convertPart(x, name, styles, conversion);
  if (!written) return bytes;
  conversion.parts << name;
  return *std::move(written);
}

}  // namespace dovetta::documents
