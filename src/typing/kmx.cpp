// SPDX-License-Identifier: MIT
#include "typing/kmx.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#define KMN_KBP
#include <keyman/kmx_file.h>

namespace dovetta::typing {
namespace {

using namespace km::kbp::kmx;

// Lays a Keyboard out as the bytes of a compiled file: space for the header first, then strings
// and records appended behind it, each found by its offset from the start. kmxFile works from the
// bottom up, because a record needs the offsets of what it points to: strings, then a group's
// keys, then the arrays of groups and stores, and last the header over its space. The codes that
// contexts and outputs carry are built by the small functions ahead of it, and counted again when
// rules are sorted.
std::u16string code(KMX_WORD what, std::initializer_list<std::size_t> parameters = {}) {
  std::u16string s{static_cast<char16_t>(UC_SENTINEL), static_cast<char16_t>(what)};
  for (const std::size_t p : parameters) s += static_cast<char16_t>(p);
  return s;
}

// How many characters and codes a context holds: its length to Keyman.
std::size_t items(const std::u16string& context) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < context.size(); ++n) {
    if (context[i] != UC_SENTINEL) {
      ++i;
      continue;
    }
    // A sentinel as the last unit reads as code 0 and still counts as one item; the step below
    // then passes the end and the loop stops.
    const char16_t what = i + 1 < context.size() ? context[i + 1] : 0;
    // Past the sentinel, the code and its parameters: anyOf gives three units but one item,
    // indexOf four units and one item. A code not named here counts as having no parameters.
    i += 2 + (what == CODE_ANY || what == CODE_USE || what == CODE_DEADKEY ? 1 : what == CODE_INDEX ? 2 : 0);
  }
  return n;
}

class Writer {
 public:
  // The header's space is taken at once, so no string or record starts at offset 0, and 0 is free
  // to mean "none".
  Writer() : bytes_(sizeof(COMP_KEYBOARD)) {}

  // A string, UTF-16LE with its closing NUL, and where it starts.
  KMX_DWORD string(const std::u16string& s) {
    const auto at = static_cast<KMX_DWORD>(bytes_.size());
    for (const char16_t c : s) {
      bytes_.push_back(static_cast<std::uint8_t>(c & 0xFF));
      bytes_.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    bytes_.insert(bytes_.end(), {0, 0});
    return at;
  }

  template <class T>
  KMX_DWORD records(const std::vector<T>& items) {
    // The records are copied as they lie in memory, so T must be a plain struct with the file's
    // own layout. They must go in with one call, since readers step through them as one array.
    const auto at = static_cast<KMX_DWORD>(bytes_.size());
    for (const T& item : items) {
      const auto* p = reinterpret_cast<const std::uint8_t*>(&item);
      bytes_.insert(bytes_.end(), p, p + sizeof item);
    }
    return at;
  }

  void header(const COMP_KEYBOARD& h) { std::memcpy(bytes_.data(), &h, sizeof h); }

  // Keyman's check of the file: CRC-32 over the whole with the field
  // itself zero, without the final inversion.
  std::vector<std::uint8_t> finish() {
    // The header must be in place by now, with its checksum field still zero. The bytes are moved
    // out, so a Writer finishes once.
    std::uint32_t crc = 0xFFFFFFFF;
    for (const std::uint8_t b : bytes_) {
      crc ^= b;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    std::memcpy(bytes_.data() + offsetof(COMP_KEYBOARD, dwCheckSum), &crc, sizeof crc);
    return std::move(bytes_);
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::u16string atStart() { return code(CODE_NUL); }
// The file counts stores and groups from 1, the callers from 0: anyOf(0) carries 1. The position
// in indexOf counts from 1 already.
std::u16string anyOf(std::size_t store) { return code(CODE_ANY, {store + 1}); }
std::u16string indexOf(std::size_t store, std::size_t position) { return code(CODE_INDEX, {store + 1, position}); }
std::u16string useGroup(std::size_t group) { return code(CODE_USE, {group + 1}); }

std::vector<std::uint8_t> kmxFile(const Keyboard& keyboard) {
  Writer w;
  // The user's stores first, so that anyOf and indexOf number them from 0.
  std::vector<COMP_STORE> stores;
  // An empty store is written too, or the numbers of those after it would shift.
  for (const std::u16string& s : keyboard.stores) stores.push_back({0, w.string(u""), w.string(s)});
  const auto store = [&](KMX_DWORD id, const std::u16string& value) {
    // An empty value leaves its store out; these come after the user's, so leaving one out moves
    // no number that a rule uses.
    if (!value.empty()) stores.push_back({id, w.string(u""), w.string(value)});
  };
  store(TSS_NAME, keyboard.name);
  store(TSS_KEYBOARDVERSION, keyboard.version);
  store(TSS_COPYRIGHT, keyboard.copyright);
  store(TSS_ETHNOLOGUECODE, keyboard.languages);
  store(TSS_MESSAGE, keyboard.message);
  store(TSS_VERSION, u"10.0");
  store(TSS_TARGETS, u"any");

  std::vector<COMP_GROUP> groups;
  KMX_DWORD line = 1;
  for (const Group& g : keyboard.groups) {
    // A copy, as the keyboard is const. The sort is stable, so of two rules with equally long
    // contexts the one given first still wins.
    std::vector<Rule> rules = g.rules;
    // The longest context first: the first rule that matches is taken.
    std::stable_sort(rules.begin(), rules.end(), [](const Rule& a, const Rule& b) { return items(a.context) > items(b.context); });
    std::vector<COMP_KEY> keys;
    keys.reserve(rules.size());
    for (const Rule& r : rules) {
      // Backspace gives no character: its rules name the key itself.
      const bool backspace = r.key == u'\b';
      keys.push_back({r.key, line++, backspace ? KMX_DWORD(ISVIRTUALKEY) : 0, w.string(r.output), w.string(r.context)});
    }
    const KMX_DWORD keyArray = w.records(keys);
    // Group records are only collected here, because strings and keys are still being appended and
    // would split their array.
    groups.push_back({w.string(g.name), keyArray, 0, g.noMatch.empty() ? 0 : w.string(g.noMatch),
                      static_cast<KMX_DWORD>(keys.size()), g.usingKeys ? TRUE : FALSE});
  }
  const KMX_DWORD groupArray = w.records(groups);
  const KMX_DWORD storeArray = w.records(stores);

  // Zeroed whole, which also gives the checksum field the zero that finish needs.
  COMP_KEYBOARD h{};
  h.dwIdentifier = FILEID_COMPILED;
  h.dwFileVersion = VERSION_100;
  h.IsRegistered = 1;
  h.cxStoreArray = static_cast<KMX_DWORD>(stores.size());
  h.cxGroupArray = static_cast<KMX_DWORD>(groups.size());
  h.dpStoreArray = storeArray;
  h.dpGroupArray = groupArray;
  h.StartGroup[BEGIN_ANSI] = 0xFFFFFFFF;
  // An index from 0, unlike the number in useGroup. The ANSI entry above it names no group.
  h.StartGroup[BEGIN_UNICODE] = 0;
  w.header(h);
  return w.finish();
}

}  // namespace dovetta::typing
