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


const QString kDrawing = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");

// The theme's fonts (a:fontScheme): the major fonts for headings, the minor
// for body text, each for Latin, East Asian and complex-script text.
struct ThemeFonts {
  enum Script { latin, eastAsian, complex };
  QString major[3], minor[3];

  // The typeface a theme attribute names ("minorHAnsi", "majorBidi"); none
  // where the value is unknown or the theme names no typeface.
  std::optional<QString> font(QStringView value) const {
    const QString* set = value.startsWith(u"major") ? major : value.startsWith(u"minor") ? minor : nullptr;
    if (!set) return std::nullopt;
    const QStringView script = value.mid(5);
    const int i = script == u"Ascii" || script == u"HAnsi" ? latin : script == u"EastAsia" ? eastAsian : script == u"Bidi" ? complex : -1;
    if (i < 0 || set[i].isEmpty()) return std::nullopt;
    return set[i];
  }

  explicit ThemeFonts(const QString& xml = {}, const QString& part = {}) {
    XmlScanner s(xml, part);
    while (s.next() != Kind::done) {
      if (s.kind() != Kind::start || s.uri() != kDrawing || (s.local() != u"majorFont" && s.local() != u"minorFont")) continue;
      QString* set = s.local() == u"majorFont" ? major : minor;
      // Its own a:latin, a:ea and a:cs; a:font gives a script's font by language.
      for (Kind k = s.next(); k != Kind::end && k != Kind::done; k = s.next()) {
        if (k != Kind::start) continue;
        const QStringView name = s.local();
        const int i = s.uri() != kDrawing ? -1 : name == u"latin" ? latin : name == u"ea" ? eastAsian : name == u"cs" ? complex : -1;
        if (i >= 0) set[i] = s.attribute({}, u"typeface").value_or(QString()).trimmed();
        s.skipElement();
      }
    }
  }
};

// What one level of run properties (the document's defaults, a style, the
// run's own) says of the font Word draws a run's letters in. What a level
// leaves unset comes from the level below.
struct FontLevel {
  // The fonts of the slots that matter here: ASCII text, and complex-script
  // text (a run marked right-to-left or complex script).
  std::optional<QString> ascii, cs;
  std::optional<bool> rtl, complex;  // w:rtl, w:cs

  void under(const FontLevel& below) {
    if (!ascii) ascii = below.ascii;
    if (!cs) cs = below.cs;
    if (!rtl) rtl = below.rtl;
    if (!complex) complex = below.complex;
  }

  // A w:rFonts: a theme attribute outweighs the plain one of its slot.
  void readFonts(const XmlScanner& s, const ThemeFonts& theme) {
    auto slot = [&](std::optional<QString>& font, QStringView plain, QStringView themed) {
      if (const auto t = s.attribute(kW, themed)) {
        if (const auto f = theme.font(*t)) {
          font = f;
          return;
        }
        font = s.attribute(kW, plain).value_or(QString());  // a theme font this package does not name
        return;
      }
      if (const auto f = s.attribute(kW, plain)) font = f;
    };
    slot(ascii, u"ascii", u"asciiTheme");
    slot(cs, u"cs", u"cstheme");
  }

  // w:rtl and w:cs, on unless their w:val says off.
  void readSwitch(const XmlScanner& s) {
    const QString v = s.attribute(kW, u"val").value_or(QString());
    (s.local() == u"rtl" ? rtl : complex) = !(v == u"0" || v == u"false" || v == u"off");
  }
  bool usesComplex() const { return rtl.value_or(false) || complex.value_or(false); }
};

struct WordStyles {
  struct Style {
    QString parent;
    FontLevel fonts;
  };
  std::map<QString, Style> styles;
  FontLevel defaults;  // w:docDefaults
  QString defaultParagraph, defaultTable;

  // A style's fonts, its own over its parents'; a loop ends the chain.
  FontLevel of(QString id) const {
    FontLevel out;
    for (int depth = 0; depth < 32 && !id.isEmpty(); ++depth) {
      const auto it = styles.find(id);
      if (it == styles.end()) break;
      out.under(it->second.fonts);
      id = it->second.parent;
    }
    return out;
  }

  WordStyles(const QString& xml, const QString& part, const ThemeFonts& theme) {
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
        styles[id];
        const QString d = s.attribute(kW, u"default").value_or(QString());
        if (d == u"1" || d == u"true") {
          const auto type = s.attribute(kW, u"type");
          if (type == u"paragraph") defaultParagraph = id;
          else if (type == u"table") defaultTable = id;
        }
      } else if (name == u"basedOn" && !id.isEmpty()) {
        styles[id].parent = s.attribute(kW, u"val").value_or(QString());
      } else if (name == u"rPrChange" || name == u"pPrChange" || name == u"tblStylePr") {
        // What the properties were before a tracked change; a table style's
        // formatting of its first row, last column and so on.
        s.skipElement();
      } else if (name == u"rPr") {
        ++properties;
      } else if (properties > 0 && (!id.isEmpty() || inDefaults)) {
        FontLevel& level = id.isEmpty() ? defaults : styles[id].fonts;
        if (name == u"rFonts") level.readFonts(s, theme);
        else if (name == u"rtl" || name == u"cs") level.readSwitch(s);
      }
    }
  }
};

// One part, read once: each paragraph's SPIonic text and boundaries, the
// runs' fonts decided from their current properties, and the edits that
// put the converted text and the new font in place.
class WordPart {
 public:
  // `lastId` is the highest w:id the document uses; the changes this part
  // writes take the ones after it.
  WordPart(const QString& xml, const QString& part, const WordStyles& styles, const ThemeFonts& theme, char32_t highest, Conversion& c,
           int& lastId)
      : xml_(xml), part_(part), styles_(styles), theme_(theme), highest_(highest), c_(c), s_(xml, part),
        fontName_(escapeXmlAttribute(c.font, highest)), lastId_(lastId) {}

  QString run() {
    scan();
    if (edits_.empty()) return xml_;
    return applyEdits(xml_, std::move(edits_));
  }

  // The part written into `w` as it is read: the edits of each paragraph
  // outside all others go once it ends, since every edit after them stands
  // after its end.
  void run(XmlWriter& w) {
    writer_ = &w;
    scan();
    w.write(edits_);
  }

 private:
  void scan() {
    while (s_.next() != Kind::done) {
      if (s_.kind() == Kind::start) start();
      else if (s_.kind() == Kind::end) end();
      else if (s_.kind() == Kind::text) text();
    }
  }

  struct Place {
    enum class What { text, sym, splitSym } what;
    qsizetype from, to;
    QString was;        // the text as it stood
    int change;         // the tracked change it is in, or -1
    int unit;
    int element = -1;   // the w:t or w:delText it is in
    QString names;      // for a w:sym: the element prefix; then the run's properties
    QString properties;
    int run = -1;       // its run's copy
  };
  struct TextElement {
    qsizetype tagEnd;
    bool preserved;
    std::vector<int> places;
    QString name;  // as written, such as "w:t"
  };
  // A tracked change (w:ins, w:del, w:moveFrom, w:moveTo) as far as new
  // changes beside it copy it: who made it and when, escaped.
  struct ChangeInfo {
    Change kind;
    QString author, date;
  };
  // What a new run cut from a run copies: its properties, with the new font
  // where the run converts, and fresh ids for the formatting changes in them.
  struct RunCopy {
    QString element;
    XmlNames attributes;
    qsizetype from = -1, to = -1;  // its w:rPr as written
    Edit font;
    std::vector<std::pair<qsizetype, qsizetype>> ids;  // the w:id values of its w:rPrChange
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
    FontLevel own;  // its direct formatting
    bool decided = false, spionic = false;
    Change kind = Change::none;  // what the tracked changes around it made of it
    int change = -1;             // the innermost of them
    std::vector<std::pair<qsizetype, qsizetype>> changeIds;  // where the w:id values of its w:rPrChange stand, and their size
    bool complex = false;  // drawn in the complex-script font
    bool letters = false, otherText = false;
    std::vector<int> syms;
    int copy = -1;  // its properties' copy in the paragraph, once a text needs one
  };
  struct Para {
    Paragraph main;
    int number;
    QString style, tableStyle;
    std::optional<FontLevel> below;  // what its runs' styles and own formatting stand on
    std::vector<Place> places;
    std::vector<TextElement> texts;
    std::vector<RunCopy> copies;  // of its SPIonic runs
    std::optional<Run> run;
    int text = -1;  // the open w:t
  };

  // What the changes open make of text: a deletion inside an insertion
  // wins; and what they make of the run.
  Change changeNow() const {
    Change c = Change::none;
    for (int k : open_)
      if (changes_[static_cast<std::size_t>(k)].kind == Change::deleted) return Change::deleted;
      else c = Change::inserted;
    return c;
  }
  Change changeOf(const Para& p) const { return p.run ? p.run->kind : changeNow(); }

  void boundary(char32_t shows) {
    Para& p = paras_.back();
    if (p.run) decide(*p.run);
    p.main.addBoundary(shows, changeOf(p));
  }

  // The w:rFonts tag that sets the new font: the run's own with its
  // SPIonic and theme fonts replaced, or a new one.
  QString fontsTag(const Run& r) const {
    const QString& name = fontName_;
    QString tag = u'<' + r.element + QStringLiteral("rFonts");
    bool ascii = false, hAnsi = false, cs = false;
    auto set = [&](QStringView prefix, QStringView local) {
      tag += u' ';
      tag += prefix;
      tag += local;
      tag += QStringLiteral("=\"");
      tag += name;
      tag += u'"';
    };
    for (const auto& [a, w] : r.fonts) {
        if (w && (a.local == u"asciiTheme" || a.local == u"hAnsiTheme" || (r.complex && a.local == u"cstheme"))) continue;
        if (w && (a.local == u"ascii" || a.local == u"hAnsi" || (a.local == u"cs" && r.complex) ||
                  ((a.local == u"cs" || a.local == u"eastAsia") && isSpionic(XmlScanner::valueOf(a))))) {
          set(xml_.mid(a.from, a.local.data() - xml_.constData() - a.from), a.local);
          ascii |= a.local == u"ascii";
          hAnsi |= a.local == u"hAnsi";
          cs |= a.local == u"cs";
          continue;
        }
        tag += u' ';
        tag += QStringView(xml_).mid(a.from, a.to - a.from);
    }
    if (!ascii) set(r.attributes.prefix, u"ascii");
    if (!hAnsi) set(r.attributes.prefix, u"hAnsi");
    if (!cs && r.complex) set(r.attributes.prefix, u"cs");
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
    // Word's order: the document's defaults, the table's style, the
    // paragraph's, the run's character style, the run's own formatting.
    Para& p = paras_.back();
    if (!p.below) {
      FontLevel below = styles_.of(p.style.isEmpty() ? styles_.defaultParagraph : p.style);
      if (!p.tableStyle.isEmpty()) below.under(styles_.of(p.tableStyle));
      below.under(styles_.defaults);
      p.below = below;
    }
    FontLevel f = r.own;
    if (!r.style.isEmpty()) f.under(styles_.of(r.style));
    f.under(*p.below);
    // SPIonic's codes are ASCII: drawn in the ASCII font, or in the
    // complex-script font in a run marked right-to-left or complex script.
    r.complex = f.usesComplex();
    const std::optional<QString>& font = r.complex ? f.cs : f.ascii;
    r.spionic = font && isSpionic(*font);
  }

  void start() {
    if (!s_.uri().isEmpty() && s_.uri() == kMath && s_.local() == u"oMath") {
      if (!paras_.empty()) boundary(kObject);
      s_.skipElement();
      return;
    }
    if (s_.uri() != kW) return;
    const QStringView name = s_.local();
    if (name == u"ins" || name == u"del" || name == u"moveTo" || name == u"moveFrom") {
      auto value = [&](QStringView local) { return escapeXmlAttribute(s_.attribute(kW, local).value_or(QString()), highest_); };
      open_.push_back(static_cast<int>(changes_.size()));
      changes_.push_back({name == u"ins" || name == u"moveTo" ? Change::inserted : Change::deleted,
                          s_.attribute(kW, u"author") ? value(u"author") : QString(),
                          s_.attribute(kW, u"date") ? value(u"date") : QString()});
      return;
    }
    if (name == u"tbl") {
      tables_.push_back({styles_.defaultTable, paras_.size()});
      return;
    }
    if (name == u"tblStyle" && !tables_.empty()) {
      tables_.back().style = s_.attribute(kW, u"val").value_or(QString());
      return;
    }
    if (name == u"tblPrChange") {
      s_.skipElement();  // the table's properties before a tracked change
      return;
    }
    if (name == u"p") {
      Para p;
      p.number = ++paragraphs_;
      // A table's style reaches the paragraphs of its cells, not those of
      // a text box in them.
      if (!tables_.empty() && tables_.back().paragraphs == paras_.size()) p.tableStyle = tables_.back().style;
      paras_.push_back(std::move(p));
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
        r.kind = changeNow();
        r.change = open_.empty() ? -1 : open_.back();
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
        r.own.readFonts(s_, theme_);
        for (const XmlScanner::Attribute& a : s_.attributes()) r.fonts.push_back({a, s_.uriOf(a) == kW});
        s_.skipElement();
        r.fontsTo = s_.to();
      } else if (name == u"rtl" || name == u"cs") {
        r.own.readSwitch(s_);
      } else if (name == u"rPrChange") {
        for (const XmlScanner::Attribute& a : s_.attributes())
          if (a.local == u"id" && s_.uriOf(a) == kW) r.changeIds.push_back({a.value.data() - xml_.constData(), a.value.size()});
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
      p.texts.push_back({s_.tagEnd(), s_.attribute(kXml, u"space") == u"preserve", {},
                         s_.prefix().isEmpty() ? name.toString() : s_.prefix().toString() + u':' + name.toString()});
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
    const int unit = p.main.add(QString(QChar(low)), r.kind);
    r.syms.push_back(static_cast<int>(p.places.size()));
    p.places.push_back({Place::What::sym, from, s_.to(), QString(QChar(low)), r.change, unit, -1, r.element, {}, copyOf(p)});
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
      p.main.addBoundary(hasLetters(t) ? kObject : kSpace, r.kind);
      r.otherText = true;
      return;
    }
    const int unit = p.main.add(t, r.kind);
    p.texts[p.text].places.push_back(static_cast<int>(p.places.size()));
    p.places.push_back({Place::What::text, s_.from(), s_.to(), t, r.change, unit, p.text, {}, {}, copyOf(p)});
    r.letters |= hasLetters(t);
  }

  void end() {
    if (s_.uri() != kW) return;
    const QStringView name = s_.local();
    if ((name == u"ins" || name == u"del" || name == u"moveTo" || name == u"moveFrom") && !open_.empty()) {
      open_.pop_back();
      return;
    }
    if (name == u"tbl" && !tables_.empty()) tables_.pop_back();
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
    const Edit font = converted || !r.syms.empty() || r.copy >= 0 ? fontEdit(r) : Edit{};
    if (r.copy >= 0) p.copies[static_cast<std::size_t>(r.copy)] = {r.element, r.attributes, r.propertiesFrom, r.propertiesTo, font, r.changeIds};
    if (converted) {
      ++c_.runs;
      edits_.push_back(font);
    } else if (!r.syms.empty()) {
      // SPIonic symbols in a run of another font: each in a run of its own
      // with the run's properties but the new font, the run's own text
      // keeping its font.
      ++c_.runs;
      QString properties, symbol;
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

  int copyOf(Para& p) {
    Run& r = *p.run;
    if (r.copy < 0) {
      r.copy = static_cast<int>(p.copies.size());
      p.copies.emplace_back();
    }
    return r.copy;
  }

  // A run's properties for a run cut from it, in the new font.
  QString propertiesOf(const RunCopy& c) {
    if (c.from < 0) return c.font.with;
    std::vector<Edit> edits{{c.font.from - c.from, c.font.to - c.from, c.font.with}};
    for (const auto& [at, size] : c.ids) edits.push_back({at - c.from, at - c.from + size, QString::number(++lastId_)});
    return applyEdits(xml_.mid(c.from, c.to - c.from), std::move(edits));
  }

  // An unchanged text whose letter next to a change reads differently with
  // the changes accepted and rejected: the letter as each reads it, in a
  // deletion and an insertion of its own, made by the same hand as the
  // change beside it, each in a run of the text's properties. `cut` ends
  // the run the text is in and `resume` opens it again, given the
  // properties of a run cut from it.
  template <class Resume>
  QString splitText(const Para& p, const Place& place, const Paragraph::Split& split, const QString& cut, Resume resume) {
    const auto partner = std::find_if(p.places.begin(), p.places.end(), [&](const Place& x) { return x.unit == split.with; });
    if (partner == p.places.end() || partner->change < 0)
      return escapeXmlText(split.before + split.added + split.after, highest_);  // nowhere to keep the old reading
    const ChangeInfo& info = changes_[static_cast<std::size_t>(partner->change)];
    const RunCopy& copy = p.copies[static_cast<std::size_t>(place.run)];
    const QString& e = copy.element;
    const QString& a = copy.attributes.prefix;
    auto change = [&](const char* kind, const char* text, const QString& inner) {
      QString tag = QStringLiteral("<%1%2 %3id=\"%4\"").arg(e, QLatin1String(kind), a).arg(++lastId_);
      if (!info.author.isNull()) tag += QStringLiteral(" %1author=\"%2\"").arg(a, info.author);
      if (!info.date.isNull()) tag += QStringLiteral(" %1date=\"%2\"").arg(a, info.date);
      return tag + copy.attributes.declaration +
             QStringLiteral("><%1r>%2<%1%3 xml:space=\"preserve\">%4</%1%3></%1r></%1%5>")
                 .arg(e, propertiesOf(copy), QLatin1String(text), escapeXmlText(inner, highest_), QLatin1String(kind));
    };
    QString out = escapeXmlText(split.before, highest_) + cut;
    if (!split.removed.isEmpty()) out += change("del", "delText", split.removed);
    if (!split.added.isEmpty()) out += change("ins", "t", split.added);
    return out + resume(propertiesOf(copy)) + escapeXmlText(split.after, highest_);
  }

  void finishParagraph() {
    Para& p = paras_.back();
    const Paragraph::Result r = p.main.convert(c_.options);
    c_.add(part_, p.number, r);
    std::vector<bool> changed(p.texts.size()), cut(p.texts.size());
    auto split = r.splits.begin();
    for (const Place& place : p.places) {
      while (split != r.splits.end() && split->unit < place.unit) ++split;
      const bool splits = split != r.splits.end() && split->unit == place.unit;
      const QString& out = r.units[place.unit];
      const QString& w = place.names;
      if (place.what == Place::What::text) {
        if (!splits && out == place.was) continue;
        const TextElement& t = p.texts[place.element];
        const QString& e = p.copies[static_cast<std::size_t>(place.run)].element;
        edits_.push_back({place.from, place.to,
                          splits ? splitText(p, place, *split, QStringLiteral("</%1></%2r>").arg(t.name, e),
                                             [&](const QString& rpr) { return u'<' + e + u'r' + u'>' + rpr + u'<' + t.name + QStringLiteral(" xml:space=\"preserve\">"); })
                                 : escapeXmlText(out, highest_)});
        changed[place.element] = true;
        cut[place.element] = cut[place.element] || splits;
      } else if (place.what == Place::What::sym) {
        const QString t = QStringLiteral("<%1t xml:space=\"preserve\">").arg(w);
        edits_.push_back({place.from, place.to,
                          t + (splits ? splitText(p, place, *split, QStringLiteral("</%1t></%1r>").arg(w),
                                                  [&](const QString& rpr) { return u'<' + w + u'r' + u'>' + rpr + t; })
                                      : escapeXmlText(out, highest_)) +
                              QStringLiteral("</%1t>").arg(w)});
      } else {
        const qsizetype at = place.properties.indexOf(u'\x1F');
        const QString symbol = place.properties.left(at);
        const QString t = QStringLiteral("<%1r>%2<%1t xml:space=\"preserve\">").arg(w, symbol);
        const QString text = splits ? splitText(p, place, *split, QStringLiteral("</%1t></%1r>").arg(w), [&](const QString&) { return t; })
                                    : escapeXmlText(out, highest_);
        edits_.push_back({place.from, place.to,
                          QStringLiteral("</%1r>%2%3</%1t></%1r><%1r>%4").arg(w, t, text, place.properties.mid(at + 1))});
      }
    }
    // A w:t whose new text starts or ends with a blank keeps it; so does
    // one cut for a change of its letter.
    for (std::size_t e = 0; e < p.texts.size(); ++e) {
      if (!changed[e] || p.texts[e].preserved) continue;
      QString all;
      for (int k : p.texts[e].places) all += r.units[p.places[k].unit];
      if (cut[e] || (!all.isEmpty() && (isBlank(all.front()) || isBlank(all.back()))))
        edits_.push_back({p.texts[e].tagEnd, p.texts[e].tagEnd, QStringLiteral(" xml:space=\"preserve\"")});
    }
    paras_.pop_back();
    if (writer_ && paras_.empty()) writer_->write(edits_);
  }

  const QString& xml_;
  const QString& part_;
  const WordStyles& styles_;
  const ThemeFonts& theme_;
  char32_t highest_;
  Conversion& c_;
  XmlScanner s_;
  const QString fontName_;   // escaped for an attribute
  std::vector<Para> paras_;  // the open paragraphs: a text box's inside another's
  struct Table {
    QString style;
    std::size_t paragraphs;  // the paragraphs open around it
  };
  std::vector<Table> tables_;  // the open tables, a nested one last
  std::vector<Edit> edits_;
  XmlWriter* writer_ = nullptr;  // where the edits go as the paragraphs end, if anywhere
  int paragraphs_ = 0;
  // The tracked changes met, and those open, innermost last.
  std::vector<ChangeInfo> changes_;
  std::vector<int> open_;
  int& lastId_;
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

// The highest number any id="…" attribute of a part holds, whatever its
// prefix: w:id of changes, comments, bookmarks and notes alike.
int highestId(const QString& xml) {
  int highest = 0;
  for (qsizetype at = xml.indexOf(u"id=\""); at >= 0; at = xml.indexOf(u"id=\"", at + 4)) {
    if (at > 0 && xml[at - 1] != u':' && !isBlank(xml[at - 1])) continue;  // paraId, textId and the like
    qsizetype end = at + 4;
    qint64 value = 0;
    while (end < xml.size() && xml[end] >= u'0' && xml[end] <= u'9') value = std::min<qint64>(value * 10 + (xml[end++].unicode() - u'0'), 1 << 30);
    if (end > at + 4 && end < xml.size() && xml[end] == u'"') highest = std::max(highest, static_cast<int>(value));
  }
  return highest;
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
  QString stylesPart, themePart;
  const auto relationships = relationshipsOf(archive, main, limits);
  for (const Relationship& r : relationships) {
    if (typeIs(r, u"styles")) stylesPart = r.target;
    if (typeIs(r, u"theme")) themePart = r.target;
    for (const char* kind : {"header", "footer", "footnotes", "endnotes", "comments", "glossaryDocument"})
      if (typeIs(r, QString::fromLatin1(kind)) && archive.find(r.target) && !parts.contains(r.target)) parts << r.target;
  }
  if (relationships.empty()) {
    // A package without relationships: its parts by Word's names.
    static thread_local const QRegularExpression named(QStringLiteral("^word/(header\\d*|footer\\d*|footnotes|endnotes|comments)\\.xml$"));
    for (const ArchiveMember& m : archive.members)
      if (named.match(m.info.name).hasMatch()) parts << m.info.name;
    if (archive.find(QStringLiteral("word/styles.xml"))) stylesPart = QStringLiteral("word/styles.xml");
    if (archive.find(QStringLiteral("word/theme/theme1.xml"))) themePart = QStringLiteral("word/theme/theme1.xml");
  }
  auto text = [&](const QString& part) { return part.isEmpty() || !archive.find(part) ? QString() : readXmlPart(archive, part, limits).text; };
  const ThemeFonts theme(text(themePart), themePart);
  const WordStyles styles(text(stylesPart), stylesPart, theme);
  // The changes written for marks take w:id values after every one the
  // parts use.
  std::vector<XmlText> texts;
  int lastId = 0;
  for (const QString& part : parts) {
    texts.push_back(readXmlPart(archive, part, limits));
    lastId = std::max(lastId, highestId(texts.back().text));
  }
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& part = parts[i];
    const XmlText x = std::move(texts[static_cast<std::size_t>(i)]);
    const int runs = conversion.runs;
    WordPart word(x.text, part, styles, theme, x.highest, conversion, lastId);
    if (x.highest < 0x10FFFF) {
      // An encoding that may not hold every character: the text is read
      // back from the bytes, which needs the whole new text.
      const QString out = word.run();
      if (conversion.runs == runs && out == x.text) continue;
      storeXmlPart(archive, part, x, out);
    } else {
      XmlWriter writer(x.text, x);
      word.run(writer);
      if (conversion.runs == runs && writer.unchanged()) continue;
      archive.find(part)->replaced = checkedXmlBytes(part, x, writer.finish());
    }
    conversion.parts << part;
  }
}

}  // namespace dovetta::documents
