// SPDX-License-Identifier: MIT
#include "typing/spionic_keys.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "convert/spionic.h"
#include "convert/unicode.h"
#include "font/font_map.h"

namespace dovetta::typing {
namespace {

using Marks = std::uint16_t;
using font::FontCode;
using font::Kind;

using font::kOverstrikes;
constexpr char16_t kNoBreakSpace = u'\u00A0';
const std::u16string kSeven(1, kNoBreakSpace);

// The groups: Backspace first, then each key's own character, then the
// rules over what it typed.
enum GroupIndex : std::size_t { kBackspace, kKeys, kFirstAfter };
// The first store: the characters that end a word after pending marks.
// The others hold capitals, and the forms they take with marks.
constexpr std::size_t kOthers = 0;

std::u16string utf16(std::string_view utf8) {
  std::u16string out;
  for (const char32_t c : unicode::decodeUtf8(utf8).value_or(std::u32string())) {
    if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

// What the converter gives for keys typed on their own, each mark where it
// was typed: reading old habits (a breathing for an apostrophe) is for text
// typed long ago; who types now has the keys for what they mean.
std::u16string converted(const std::string& keys) {
  return utf16(convert::fromSpionicBytes(keys, convert::Options{.asTyped = true}).text);
}

// A set of marks spelled in keys: for each mark, the first key that gives it
// alone.
std::string keysFor(Marks marks) {
  std::string keys;
  for (const font::MarkOrder& m : font::markOrder()) {
    if (!(marks & m.mark)) continue;
    for (const FontCode& f : font::kFontCodes)
      if (f.kind == Kind::mark && f.marks == m.mark) {
        keys += f.code;
        break;
      }
  }
  return keys;
}

// The mark of a set that Unicode writes last after its letter.
Marks lastMark(Marks marks) {
  Marks last = 0;
  for (const font::MarkOrder& m : font::markOrder())
    if (marks & m.mark) last = m.mark;
  return last;
}

class Rules {
 public:
  Rules() {
    std::set<Marks> sets;
    for (const FontCode& f : font::kFontCodes) {
      if (f.kind == Kind::mark) sets.insert(f.marks);
      else if (f.kind == Kind::letter && f.code >= 'a' && f.code <= 'z') small_.push_back(f.code);
      else if (f.kind == Kind::letter && f.code >= 'A' && f.code <= 'Z') capitals_.push_back(f.code);
    }
    markSets_.assign(sets.begin(), sets.end());
    after_.resize(kByMark + markSets_.size());
    // Every other key that types a character: what ends a word.
    for (char c = ' '; c < 0x7F; ++c) {
      const FontCode* f = font::fontCode(static_cast<unsigned char>(c));
      if (c != '7' && (!f || (f->kind != Kind::mark && !isCapital(c)))) others_ += own(c);
    }
    store(others_);
  }

  Keyboard make() {
    keys();
    smallLetters();
    capitals();
    standingAlone();
    Keyboard k;
    k.stores = std::move(stores_);
    k.groups = {
        {u"backspace", true, std::move(backspace_), useGroup(kKeys)},
        {u"keys", true, std::move(keys_), {}},
    };
    for (std::vector<Rule>& rules : after_) k.groups.push_back({u"after", false, std::move(rules), {}});
    return k;
  }

 private:
  bool isCapital(char c) const { return std::count(capitals_.begin(), capitals_.end(), c) > 0; }

  // What a key types on its own.
  std::u16string own(char key) const {
    const FontCode* f = font::fontCode(static_cast<unsigned char>(key));
    if (!f) return std::u16string(1, static_cast<char16_t>(key));
    return f->kind == Kind::mark ? alone(f->marks) : utf16(f->unicode);
  }
  // Marks that stand alone, as the converter writes them.
  std::u16string alone(Marks marks) const { return marks ? converted(keysFor(marks)) : std::u16string(); }
  // A letter with marks: after a small letter, or after a capital with no
  // capital next, they are all its own; before a capital, they are too.
  std::u16string letter(char key, Marks marks) const { return converted(std::string(1, key) + keysFor(marks)); }

  // The sets of marks reached from none by the mark keys (their `part`),
  // as long as `shown` stays within `longest` characters.
  template <class Shown>
  std::vector<Marks> reachable(Marks part, Shown shown, std::size_t longest) const {
    std::set<Marks> seen{0};
    std::vector<Marks> order{0};
    for (std::size_t i = 0; i < order.size(); ++i)
      for (const Marks m : markSets_) {
        const Marks next = order[i] | (m & part);
        if (seen.count(next) || shown(next).size() > longest) continue;
        seen.insert(next);
        order.push_back(next);
      }
    return order;
  }

  // Once: a rule over what a key typed, the first of a context standing.
  // The groups of rules over what a key typed, one for each kind of key,
  // so that a key is matched against the rules that can apply to it.
  enum Typed : std::size_t { kByCapital, kByOther, kBySeven, kByMark };
  std::size_t group(Typed typed, Marks marks = 0) const {
    return typed == kByMark ? kByMark + static_cast<std::size_t>(std::find(markSets_.begin(), markSets_.end(), marks) - markSets_.begin())
                          : typed;
  }
  Typed typedBy(char key) const {
    const FontCode* f = font::fontCode(static_cast<unsigned char>(key));
    if (key == '7') return kBySeven;
    if (f && f->kind == Kind::mark) return kByMark;
    return isCapital(key) ? kByCapital : kByOther;
  }
  void after(std::size_t g, const std::u16string& context, const std::u16string& output) {
    if (context != output && seen_.insert({g, context}).second) after_[g].push_back({context, 0, output});
  }
  void afterMark(Marks k, const std::u16string& context, const std::u16string& output) { after(group(kByMark, k), context, output); }
  void back(const std::u16string& context, const std::u16string& output) {
    if (seenBack_.insert(context).second) backspace_.push_back({context, u'\b', output});
  }

  std::size_t store(const std::u16string& characters) {
    const auto [at, added] = storeIndex_.emplace(characters, stores_.size());
    if (added) stores_.push_back(characters);
    return at->second;
  }

  // Any capital after `before` (`places` characters) takes the marks: as
  // one character where Unicode has one, else with them after it.
  void anyCapital(const std::u16string& before, std::size_t places, Marks marks, const std::u16string& prefix) {
    std::u16string plain, composed, bare;
    for (const char y : capitals_) {
      const std::u16string form = converted(keysFor(marks) + y);
      if (form.size() == 1) {
        plain += own(y);
        composed += form;
      } else {
        bare += own(y);
      }
    }
    if (!plain.empty()) after(kByCapital, before + anyOf(store(plain)), prefix + indexOf(store(composed), places + 1));
    if (bare.empty()) return;
    const std::u16string marksAfter = converted(std::string("B") + keysFor(marks)).substr(1);
    const std::size_t others = store(bare);
    after(kByCapital, before + anyOf(others), prefix + indexOf(others, places + 1) + marksAfter);
  }
  void anyOther(const std::u16string& before, std::size_t places, const std::u16string& prefix) {
    after(kByOther, before + anyOf(kOthers), prefix + indexOf(kOthers, places + 1));
  }

  // Each key types its own character, and the rules over it follow.
  void keys() {
    for (char c = ' '; c < 0x7F; ++c) {
      const FontCode* f = font::fontCode(static_cast<unsigned char>(c));
      const std::size_t g = group(typedBy(c), f ? f->marks : 0);
      keys_.push_back({u"", static_cast<char16_t>(c), own(c) + useGroup(kFirstAfter + g)});
    }
  }

  // A small letter takes every mark after it, at once.
  void smallLetters() {
    for (const char x : small_)
      for (const Marks m : reachable(0xFFFF, [&](Marks s) { return letter(x, s); }, 2)) {
        const std::u16string shown = letter(x, m);
        for (const Marks k : markSets_) afterMark(k, shown + alone(k), letter(x, m | k));
        if (m) back(shown, letter(x, m & ~lastMark(m)));
      }
  }

  // A capital takes its overstrikes at once; its breathings and accents
  // wait, in their spacing forms, for the next key: the next capital takes
  // them, over a 7 too; anything else leaves them on this one.
  void capitals() {
    const std::vector<Marks> waiting = reachable(static_cast<Marks>(~kOverstrikes), [&](Marks s) { return alone(s); }, 1);
    for (const char x : capitals_)
      for (const Marks m : reachable(0xFFFF, [&](Marks s) { return letter(x, s); }, 2)) {
        const std::u16string joined = letter(x, m);
        for (const Marks b : waiting) {
          // Breathings and accents wait on a capital that has none yet.
          if (b && (joined.size() > 1 || (m & ~kOverstrikes))) break;
          const std::u16string shown = joined + alone(b);
          for (const Marks k : markSets_)
            afterMark(k, shown + alone(k), letter(x, m | (k & kOverstrikes)) + alone(b | (k & ~kOverstrikes)));
          if (!b) continue;
          back(shown, joined + alone(b & ~lastMark(b)));
          anyCapital(shown, 2, b, joined);
          anyOther(shown, 2, letter(x, m | b));
          const std::u16string seven = shown + kSeven;
          anyCapital(seven, 3, b, joined + kSeven);
          anyOther(seven, 3, letter(x, m | b) + kSeven);
          after(kBySeven, seven + kSeven, letter(x, m | b) + kSeven + kSeven);
        }
      }
  }

  // Marks with no letter before them wait, in their spacing forms, for a
  // capital; a 7 typed to carry them is left out after a blank or at the
  // start, and elsewhere shows as the no-break space the reader saw, until
  // no capital comes: then the marks take its place.
  void standingAlone() {
    for (const Marks r : reachable(0xFFFF, [&](Marks s) { return alone(s); }, 2)) {
      if (!r) continue;
      const std::u16string shown = alone(r);
      const std::size_t places = shown.size();
      for (const Marks k : markSets_) {
        afterMark(k, shown + alone(k), alone(r | k));
        afterMark(k, kSeven + shown + alone(k), kSeven + alone(r | k));
        afterMark(k, u" " + shown + kSeven + alone(k), u" " + shown + alone(k));
        afterMark(k, atStart() + shown + kSeven + alone(k), shown + alone(k));
      }
      back(shown, alone(r & ~lastMark(r)));
      back(kSeven + shown, kSeven + alone(r & ~lastMark(r)));
      anyCapital(shown, places, r, u"");
      anyCapital(kSeven + shown, places + 1, r, kSeven);
      anyOther(kSeven + shown, places + 1, shown);
      after(kBySeven, kSeven + shown + kSeven, shown + kSeven);
      // A 7 after them, then the capital.
      for (const char y : capitals_) {
        const std::u16string capital = converted(keysFor(r) + y);
        after(kByCapital, u" " + shown + kSeven + own(y), u" " + capital);
        after(kByCapital, atStart() + shown + kSeven + own(y), capital);
      }
      anyCapital(shown + kSeven, places + 1, r, kSeven);
    }
    // A 7, then marks: after a blank or at the start it was there only for them.
    for (const Marks k : markSets_) {
      afterMark(k, u" " + kSeven + alone(k), u" " + alone(k));
      afterMark(k, atStart() + kSeven + alone(k), alone(k));
    }
  }

  std::vector<Marks> markSets_;
  std::vector<char> small_, capitals_;
  std::u16string others_;
  std::vector<std::u16string> stores_;
  std::map<std::u16string, std::size_t> storeIndex_;
  std::vector<Rule> keys_, backspace_;
  std::vector<std::vector<Rule>> after_;
  std::set<std::pair<std::size_t, std::u16string>> seen_;
  std::set<std::u16string> seenBack_;
};

}  // namespace

Keyboard spionicKeyboard() { return Rules().make(); }

}  // namespace dovetta::typing
