#include "typing/kmx.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#define KMN_KBP
#include <keyman/kmx_file.h>

namespace dovetta::typing {
namespace {

using namespace km::kbp::kmx;

constexpr char16_t kSentinel = UC_SENTINEL;

class Writer {
 public:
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

std::vector<std::uint8_t> kmxFile(const KeyboardInfo& info, std::vector<Rule> rules) {
  // The longest context first: the first rule that matches is taken.
  std::stable_sort(rules.begin(), rules.end(), [](const Rule& a, const Rule& b) {
    return a.context.size() + a.atStart > b.context.size() + b.atStart;
  });
  Writer w;
  std::vector<COMP_STORE> stores;
  const auto store = [&](KMX_DWORD id, const std::u16string& value) {
    if (!value.empty()) stores.push_back({id, w.string(u""), w.string(value)});
  };
  store(TSS_NAME, info.name);
  store(TSS_KEYBOARDVERSION, info.version);
  store(TSS_COPYRIGHT, info.copyright);
  store(TSS_ETHNOLOGUECODE, info.languages);
  store(TSS_MESSAGE, info.message);
  store(TSS_VERSION, u"10.0");
  store(TSS_TARGETS, u"any");

  std::vector<COMP_KEY> keys;
  keys.reserve(rules.size());
  KMX_DWORD line = 1;
  for (const Rule& r : rules) {
    std::u16string context = r.context;
    if (r.atStart) context.insert(0, {kSentinel, CODE_NUL});
    // Backspace gives no character: its rules name the key itself.
    const bool backspace = r.key == u'\b';
    keys.push_back({r.key, line++, backspace ? KMX_DWORD(ISVIRTUALKEY) : 0, w.string(r.output), w.string(context)});
  }
  const KMX_DWORD keyArray = w.records(keys);
  const std::vector<COMP_GROUP> groups{{w.string(u"main"), keyArray, 0, 0, static_cast<KMX_DWORD>(keys.size()), TRUE}};
  const KMX_DWORD groupArray = w.records(groups);
  const KMX_DWORD storeArray = w.records(stores);

  COMP_KEYBOARD h{};
  h.dwIdentifier = FILEID_COMPILED;
  h.dwFileVersion = VERSION_100;
  h.IsRegistered = 1;
  h.cxStoreArray = static_cast<KMX_DWORD>(stores.size());
  h.cxGroupArray = static_cast<KMX_DWORD>(groups.size());
  h.dpStoreArray = storeArray;
  h.dpGroupArray = groupArray;
  h.StartGroup[BEGIN_ANSI] = 0xFFFFFFFF;
  h.StartGroup[BEGIN_UNICODE] = 0;
  w.header(h);
  return w.finish();
}

}  // namespace dovetta::typing
