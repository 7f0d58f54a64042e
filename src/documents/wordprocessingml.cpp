// SPDX-License-Identifier: MIT
#include "documents/wordprocessingml.h"

#include <QRegularExpression>

#include "documents/package.h"
#include "documents/xml_part.h"

namespace dovetta::documents {
namespace {

using Kind = XmlScanner::Kind;

const QString kW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kMath = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/math");
const QString kXml = QStringLiteral("http://www.w3.org/XML/1998/namespace");


// The font w:rFonts gives ASCII text: a theme font is none of SPIonic.
std::optional<QString> fontOfRFonts(const XmlScanner& s) {
  if (s.attribute(kW, u"asciiTheme")) return QString();
  return s.attribute(kW, u"ascii");
}

struct WordStyles {
  StyleChain chain;
  std::optional<QString> defaults;  // w:docDefaults
  QString defaultParagraph;

  explicit WordStyles(const QString& xml = {}, const QString& part = {}) {
    XmlScanner s(xml, part);
    QString id;
    bool inDefaults = false;
    int properties = 0;  // inside w:rPr
    while (s.next() != Kind::done) {
      if (s.kind() == Kind::end && s.uri() == kW) {
        if (s.local() == u"style") id.clear();
        if (s.local() == u"docDefaults") inDefaults = false;
        if (s.local() == u"rPr") --properties;
        continue;
      }
      if (s.kind() != Kind::start || s.uri() != kW) continue;
      const QStringView name = s.local();
      if (name == u"docDefaults") {
        inDefaults = true;
      } else if (name == u"style") {
        id = s.attribute(kW, u"styleId").value_or(QString());
        chain[id];
        const QString d = s.attribute(kW, u"default").value_or(QString());
        if ((d == u"1" || d == u"true") && s.attribute(kW, u"type") == u"paragraph") defaultParagraph = id;
      } else if (name == u"basedOn" && !id.isEmpty()) {
        chain[id].parent = s.attribute(kW, u"val").value_or(QString());
      } else if (name == u"rPrChange" || name == u"pPrChange") {
        s.skipElement();  // what the properties were before a tracked change
      } else if (name == u"rPr") {
        ++properties;
      } else if (name == u"rFonts" && properties > 0) {
        const auto font = fontOfRFonts(s);
        if (!font) continue;
        if (!id.isEmpty()) chain[id].font = font;
        else if (inDefaults) defaults = font;
      }
    }
  }
};

// One part, read once: each paragraph's SPIonic text and boundaries, the
// runs' fonts decided from their current properties, and the edits that
// put the converted text and the new font in place.
class WordPart {
 public:
  WordPart(const QString& xml, const QString& part, const WordStyles& styles, char32_t highest, Conversion& c)
      : xml_(xml), part_(part), styles_(styles), highest_(highest), c_(c), s_(xml, part),
        fontName_(escapeXmlAttribute(c.font, highest)) {}

  QString run() {
    while (s_.next() != Kind::done) {
      if (s_.kind() == Kind::start) start();
      else if (s_.kind() == Kind::end) end();
      else if (s_.kind() == Kind::text) text();
    }
    if (edits_.empty()) return xml_;
    return applyEdits(xml_, std::move(edits_));
  }

 private:
  struct Place {
    enum class What { text, sym, splitSym } what;
    qsizetype from, to;
    QString was;        // the text as it stood
    bool deleted;
    int unit;
    int element = -1;   // the w:t or w:delText it is in
    QString names;      // for a w:sym: the element prefix; then the run's properties
    QString properties;
  };
  struct TextElement {
    qsizetype tagEnd;
    bool preserved;
    std::vector<int> places;
  };
  struct Run {
    qsizetype startEnd = -1;  // after <w:r …>
    QString element;          // the prefix the run is written with, "w:" or ""
    XmlNames attributes;      // for w: attributes
    qsizetype propertiesFrom = -1, propertiesTo = -1, propertiesStart = -1, afterStyle = -1;
    bool propertiesEmpty = false, inProperties = false;
    qsizetype fontsFrom = -1, fontsTo = -1;
    struct FontAttribute {
      XmlScanner::Attribute a;
      bool w;  // in WordprocessingML's namespace
    };
    std::vector<FontAttribute> fonts;  // the attributes of its w:rFonts
    QString style;
    std::optional<QString> font;
    bool decided = false, spionic = false, deleted = false;
    bool letters = false, otherText = false;
    std::vector<int> syms;
  };
  struct Para {
    Paragraph main, deleted;
    int number;
    QString style;
    std::vector<Place> places;
    std::vector<TextElement> texts;
    std::optional<Run> run;
    int text = -1;  // the open w:t
  };

  Paragraph& model(Para& p) { return p.run && p.run->deleted ? p.deleted : p.main; }
  void boundary(char32_t shows) {
    Para& p = paras_.back();
    if (p.run) decide(*p.run);
    model(p).addBoundary(shows);
  }

  // The w:rFonts tag that sets the new font: the run's own with its
  // SPIonic and theme fonts replaced, or a new one.
  QString fontsTag(const Run& r) const {
    const QString& name = fontName_;
    QString tag = u'<' + r.element + QStringLiteral("rFonts");
    bool ascii = false, hAnsi = false;
    auto set = [&](QStringView prefix, QStringView local) {
      tag += u' ';
      tag += prefix;
      tag += local;
      tag += QStringLiteral("=\"");
      tag += name;
      tag += u'"';
    };
    for (const auto& [a, w] : r.fonts) {
        if (w && (a.local == u"asciiTheme" || a.local == u"hAnsiTheme")) continue;
        if (w && (a.local == u"ascii" || a.local == u"hAnsi" ||
                  ((a.local == u"cs" || a.local == u"eastAsia") && isSpionic(XmlScanner::valueOf(a))))) {
          set(xml_.mid(a.from, a.local.data() - xml_.constData() - a.from), a.local);
          ascii |= a.local == u"ascii";
          hAnsi |= a.local == u"hAnsi";
          continue;
        }
        tag += u' ';
        tag += QStringView(xml_).mid(a.from, a.to - a.from);
    }
    if (!ascii) set(r.attributes.prefix, u"ascii");
    if (!hAnsi) set(r.attributes.prefix, u"hAnsi");
    return tag + r.attributes.declaration + QStringLiteral("/>");
  }

  // The edit that sets the new font in a run's properties: its w:rFonts
  // replaced, or one added after w:rStyle (Word's order), or properties
  // made for a run that had none.
  Edit fontEdit(const Run& r) const {
    const QString fonts = fontsTag(r);
    const QString rPr = r.element + QStringLiteral("rPr");
    if (r.fontsFrom >= 0) return {r.fontsFrom, r.fontsTo, fonts};
    if (r.propertiesEmpty) return {r.propertiesFrom, r.propertiesTo, QStringLiteral("<%1>%2</%1>").arg(rPr, fonts)};
    if (r.propertiesFrom >= 0) {
      const qsizetype at = r.afterStyle >= 0 ? r.afterStyle : r.propertiesStart;
      return {at, at, fonts};
    }
    return {r.startEnd, r.startEnd, QStringLiteral("<%1>%2</%1>").arg(rPr, fonts)};
  }

  void decide(Run& r) {
    if (r.decided) return;
    r.decided = true;
    std::optional<QString> f = r.font;
    if (!f && !r.style.isEmpty()) f = styles_.chain.fontOf(r.style);
    if (!f) f = styles_.chain.fontOf(paras_.back().style.isEmpty() ? styles_.defaultParagraph : paras_.back().style);
    if (!f) f = styles_.defaults;
    r.spionic = f && isSpionic(*f);
  }

  void start() {
    if (!s_.uri().isEmpty() && s_.uri() == kMath && s_.local() == u"oMath") {
      if (!paras_.empty()) boundary(kObject);
      s_.skipElement();
      return;
    }
    if (s_.uri() != kW) return;
    const QStringView name = s_.local();
    if (name == u"del" || name == u"moveFrom") ++deletedDepth_;
    if (name == u"p") {
      paras_.push_back(Para{});
      paras_.back().number = ++paragraphs_;
      return;
    }
    if (paras_.empty()) return;
    Para& p = paras_.back();
    if (!p.run) {
      if (name == u"pStyle") p.style = s_.attribute(kW, u"val").value_or(QString());
      else if (name == u"pPrChange" || name == u"rPr") s_.skipElement();  // old properties; the paragraph mark's
      else if (name == u"r") {
        Run r;
        r.startEnd = s_.to();
        r.element = s_.prefix().isEmpty() ? QString() : s_.prefix().toString() + u':';
        if (namesGeneration_ != s_.generation() || !namesKnown_) {
          names_ = namesFor(s_, kW, QStringLiteral("w"));
          namesGeneration_ = s_.generation();
          namesKnown_ = true;
        }
        r.attributes = names_;
        r.deleted = deletedDepth_ > 0;
        p.run = std::move(r);
      }
      return;
    }
    Run& r = *p.run;
    if (r.inProperties) {
      if (name == u"rStyle") {
        r.style = s_.attribute(kW, u"val").value_or(QString());
        s_.skipElement();
        r.afterStyle = s_.to();
      } else if (name == u"rFonts") {
        r.fontsFrom = s_.from();
        r.font = fontOfRFonts(s_);
        for (const XmlScanner::Attribute& a : s_.attributes()) r.fonts.push_back({a, s_.uriOf(a) == kW});
        s_.skipElement();
        r.fontsTo = s_.to();
      } else if (name == u"rPrChange") {
        s_.skipElement();
      }
      return;
    }
    if (name == u"rPr") {
      r.propertiesFrom = s_.from();
      r.propertiesStart = s_.to();
      r.propertiesEmpty = s_.selfClosing();
      r.inProperties = true;
      return;
    }
    decide(r);
    if (name == u"t" || name == u"delText") {
      p.text = static_cast<int>(p.texts.size());
      p.texts.push_back({s_.tagEnd(), s_.attribute(kXml, u"space") == u"preserve", {}});
    } else if (name == u"br" || name == u"cr") {
      boundary(kLineEnd);
    } else if (name == u"tab" || name == u"ptab") {
      boundary(kTab);
    } else if (name == u"noBreakHyphen") {
      boundary(U'\u2011');
    } else if (name == u"softHyphen") {
      boundary(U'\u00AD');
    } else if (name == u"sym") {
      sym(p);
    } else if (name == u"footnoteReference" || name == u"endnoteReference" || name == u"commentReference" ||
               name == u"footnoteRef" || name == u"endnoteRef" || name == u"annotationRef" || name == u"separator" ||
               name == u"continuationSeparator" || name == u"drawing" || name == u"object" || name == u"pict" ||
               name == u"instrText" || name == u"delInstrText" || name == u"ruby" || name == u"pgNum" ||
               name == u"dayShort" || name == u"dayLong" || name == u"monthShort" || name == u"monthLong" ||
               name == u"yearShort" || name == u"yearLong") {
      boundary(kObject);
      r.otherText = true;
    }
  }

  // A character of a symbol font: of SPIonic, the code it stands for.
  void sym(Para& p) {
    Run& r = *p.run;
    const QString font = s_.attribute(kW, u"font").value_or(QString());
    bool ok = false;
    const uint code = s_.attribute(kW, u"char").value_or(QString()).toUInt(&ok, 16);
    const uint low = code & 0xFF;
    const qsizetype from = s_.from();
    if (!isSpionic(font) || !ok || ((code & 0xFF00) != 0xF000 && (code & 0xFF00) != 0) || low < 0x20 || low > 0x7E) {
      boundary(kObject);
      r.otherText = true;
      ++c_.symbolsLeft;
      return;
    }
    s_.skipElement();
    const int unit = model(p).add(QString(QChar(low)));
    r.syms.push_back(static_cast<int>(p.places.size()));
    p.places.push_back({Place::What::sym, from, s_.to(), QString(QChar(low)), r.deleted, unit, -1, r.element, {}});
  }

  void text() {
    if (paras_.empty()) return;
    Para& p = paras_.back();
    if (!p.run || p.text < 0) return;
    Run& r = *p.run;
    decide(r);
    const QString& t = s_.text();
    if (t.isEmpty()) return;
    if (!r.spionic) {
      model(p).addBoundary(hasLetters(t) ? kObject : kSpace);
      r.otherText = true;
      return;
    }
    const int unit = model(p).add(t);
    p.texts[p.text].places.push_back(static_cast<int>(p.places.size()));
    p.places.push_back({Place::What::text, s_.from(), s_.to(), t, r.deleted, unit, p.text, {}, {}});
    r.letters |= hasLetters(t);
  }

  void end() {
    if (s_.uri() != kW) return;
    const QStringView name = s_.local();
    if (name == u"del" || name == u"moveFrom") --deletedDepth_;
    if (paras_.empty()) return;
    Para& p = paras_.back();
    if (p.run && p.run->inProperties && name == u"rPr") {
      p.run->inProperties = false;
      p.run->propertiesTo = s_.to();
      return;
    }
    if (name == u"t" || name == u"delText") p.text = -1;
    else if (name == u"r" && p.run) finishRun(p);
    else if (name == u"p") finishParagraph();
  }

  void finishRun(Para& p) {
    Run& r = *p.run;
    decide(r);
    const bool converted = (r.spionic && r.letters) || (!r.syms.empty() && (r.spionic || !r.otherText));
    if (converted) {
      ++c_.runs;
      edits_.push_back(fontEdit(r));
    } else if (!r.syms.empty()) {
      // SPIonic symbols in a run of another font: each in a run of its own
      // with the run's properties but the new font, the run's own text
      // keeping its font.
      ++c_.runs;
      QString properties, symbol;
      const Edit font = fontEdit(r);
      if (r.propertiesFrom >= 0) {
        properties = xml_.mid(r.propertiesFrom, r.propertiesTo - r.propertiesFrom);
        symbol = xml_.mid(r.propertiesFrom, font.from - r.propertiesFrom) + font.with + xml_.mid(font.to, r.propertiesTo - font.to);
      } else {
        symbol = font.with;
      }
      for (int k : r.syms) {
        p.places[k].what = Place::What::splitSym;
        p.places[k].properties = symbol + u'\x1F' + properties;
      }
    }
    p.run.reset();
  }

  void finishParagraph() {
    Para& p = paras_.back();
    const Paragraph::Result main = p.main.convert(convert::kKeptWarnings), deleted = p.deleted.convert(convert::kKeptWarnings);
    c_.add(part_, p.number, main);
    c_.add(part_, p.number, deleted);
    std::vector<bool> changed(p.texts.size());
    for (const Place& place : p.places) {
      const QString& out = (place.deleted ? deleted : main).units[place.unit];
      const QString text = escapeXmlText(out, highest_);
      const QString& w = place.names;
      if (place.what == Place::What::text) {
        if (out == place.was) continue;
        edits_.push_back({place.from, place.to, text});
        changed[place.element] = true;
      } else if (place.what == Place::What::sym) {
        edits_.push_back({place.from, place.to, QStringLiteral("<%1t xml:space=\"preserve\">%2</%1t>").arg(w, text)});
      } else {
        const qsizetype cut = place.properties.indexOf(u'\x1F');
        edits_.push_back({place.from, place.to,
                          QStringLiteral("</%1r><%1r>%2<%1t xml:space=\"preserve\">%3</%1t></%1r><%1r>%4")
                              .arg(w, place.properties.left(cut), text, place.properties.mid(cut + 1))});
      }
    }
    // A w:t whose new text starts or ends with a blank keeps it.
    for (std::size_t e = 0; e < p.texts.size(); ++e) {
      if (!changed[e] || p.texts[e].preserved) continue;
      QString all;
      for (int k : p.texts[e].places) all += (p.places[k].deleted ? deleted : main).units[p.places[k].unit];
      if (!all.isEmpty() && (isBlank(all.front()) || isBlank(all.back())))
        edits_.push_back({p.texts[e].tagEnd, p.texts[e].tagEnd, QStringLiteral(" xml:space=\"preserve\"")});
    }
    paras_.pop_back();
  }

  const QString& xml_;
  const QString& part_;
  const WordStyles& styles_;
  char32_t highest_;
  Conversion& c_;
  XmlScanner s_;
  const QString fontName_;   // escaped for an attribute
  std::vector<Para> paras_;  // the open paragraphs: a text box's inside another's
  std::vector<Edit> edits_;
  int paragraphs_ = 0, deletedDepth_ = 0;
  XmlNames names_;  // for w: attributes, while no namespace binding changes
  unsigned namesGeneration_ = 0;
  bool namesKnown_ = false;
};

const QString kRelationshipTypes = QStringLiteral("/relationships/");

bool typeIs(const Relationship& r, QStringView kind) {
  return r.type.endsWith(u'/' + kind.toString()) && r.type.contains(kRelationshipTypes);
}

QString mainPart(const Archive& archive, const DocumentLimits& limits) {
  for (const Relationship& r : relationshipsOf(archive, {}, limits))
    if (typeIs(r, u"officeDocument")) return r.target;
  return archive.find(QStringLiteral("word/document.xml")) ? QStringLiteral("word/document.xml") : QString();
}

}  // namespace

QString wordPackageKind(const Archive& archive, const DocumentLimits& limits) {
  const QString main = mainPart(archive, limits);
  if (main.isEmpty() || !archive.find(main))
    throw DocumentError(QStringLiteral("a zip archive, but no word-processor document; only .docx and .odt kinds are converted"));
  const QString type = contentTypeOf(archive, main, limits);
  if (type.contains(u"wordprocessingml.document.main")) return QStringLiteral("docx");
  if (type.contains(u"wordprocessingml.template.main")) return QStringLiteral("dotx");
  if (type.contains(u"ms-word.document.macroEnabled.main")) return QStringLiteral("docm");
  if (type.contains(u"ms-word.template.macroEnabledTemplate.main")) return QStringLiteral("dotm");
  if (type.isEmpty() || type == u"application/xml") return QStringLiteral("docx");  // a package that names no type
  throw DocumentError(QStringLiteral("a zip archive of another kind (%1); only word-processor documents are converted").arg(type));
}

void convertWordPackage(Archive& archive, Conversion& conversion, const DocumentLimits& limits) {
  const QString main = mainPart(archive, limits);
  QStringList parts{main};
  QString stylesPart;
  const auto relationships = relationshipsOf(archive, main, limits);
  for (const Relationship& r : relationships) {
    if (typeIs(r, u"styles")) stylesPart = r.target;
    for (const char* kind : {"header", "footer", "footnotes", "endnotes", "comments", "glossaryDocument"})
      if (typeIs(r, QString::fromLatin1(kind)) && archive.find(r.target) && !parts.contains(r.target)) parts << r.target;
  }
  if (relationships.empty()) {
    // A package without relationships: its parts by Word's names.
    const QRegularExpression named(QStringLiteral("^word/(header\\d*|footer\\d*|footnotes|endnotes|comments)\\.xml$"));
    for (const ArchiveMember& m : archive.members)
      if (named.match(m.info.name).hasMatch()) parts << m.info.name;
    if (archive.find(QStringLiteral("word/styles.xml"))) stylesPart = QStringLiteral("word/styles.xml");
  }
  const WordStyles styles(stylesPart.isEmpty() || !archive.find(stylesPart) ? QString() : readXmlPart(archive, stylesPart, limits).text,
                          stylesPart);
  for (const QString& part : parts) {
    const XmlText x = readXmlPart(archive, part, limits);
    const int runs = conversion.runs;
    const QString out = WordPart(x.text, part, styles, x.highest, conversion).run();
    if (conversion.runs == runs && out == x.text) continue;
    storeXmlPart(archive, part, x, out);
    conversion.parts << part;
  }
}

}  // namespace dovetta::documents
