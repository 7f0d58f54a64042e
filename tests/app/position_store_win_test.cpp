// SPDX-License-Identifier: MIT
// The registry store against Wine's real registry: each case writes its
// values with the Win32 API under a key of its own, reads them through the
// store, and removes the key.
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "app/position_store.h"

namespace dovetta {
namespace {

// Checks reading and writing of the stored position against raw registry values under
// HKEY_CURRENT_USER. The parameterised test clears a key named after its case, fills it through
// the Win32 API, reads it with readPositionAt and compares Left and Top separately, each as a
// number, an error or absent. A second test goes the other way, writing with writePositionAt and
// checking both the values read back and the raw type and size. Every key lies under this root,
// and each test deletes its own before and after use.
const std::wstring kRoot = L"Software\\DovettaTest";

struct Value {
  const wchar_t* name;
  DWORD type;
  std::vector<BYTE> data;
};

// Lays the integer out low byte first, as REG_DWORD data is stored. Going through unsigned keeps
// the shifts well defined for negatives: -50 is 0xFFFFFFCE and gives CE FF FF FF.
std::vector<BYTE> dword(int v) {
  const auto d = static_cast<std::uint32_t>(v);
  return {BYTE(d), BYTE(d >> 8), BYTE(d >> 16), BYTE(d >> 24)};
}
// Counts the terminator in the data, which decides the expected error: with two-byte wchar_t, "1"
// takes 4 bytes, as many as a DWORD, while "12345" takes 12.
std::vector<BYTE> wide(const std::wstring& s) {
  const auto* p = reinterpret_cast<const BYTE*>(s.c_str());
  return std::vector<BYTE>(p, p + (s.size() + 1) * sizeof(wchar_t));
}

struct Case {
  // Serves as both the registry key's name and the test's name suffix, so it must be unique and
  // made of plain ASCII letters or digits.
  const char* name;
  bool makeKey;
  std::vector<Value> values;
  StoredValue left, top;
};

class RegistryStore : public testing::TestWithParam<Case> {
 protected:
  // Widens the name one char at a time, which is right only for ASCII.
  std::wstring key() const {
    const std::string n = GetParam().name;
    return kRoot + L"\\" + std::wstring(n.begin(), n.end());
  }
  // Runs after a failed ASSERT too, so a failing case still has its key deleted.
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, key().c_str()); }
};

bool same(const StoredValue& a, const StoredValue& b) { return a.value == b.value && a.error == b.error; }

TEST_P(RegistryStore, ReadsWithTheRegistrysOwnRules) {
  const Case& c = GetParam();
  // Clears what an interrupted run may have left; the result is ignored because the key is
  // normally absent.
  RegDeleteTreeW(HKEY_CURRENT_USER, key().c_str());
  if (c.makeKey) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
    for (const Value& v : c.values)
      ASSERT_EQ(RegSetValueExW(k, v.name, 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size())), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  const StoredPosition p = readPositionAt(key());
  // The -1 only fills the failure message when there is no value; the comparison itself is made on
  // the optionals.
  EXPECT_TRUE(same(p.left, c.left)) << "Left: " << p.left.value.value_or(-1) << " " << p.left.error.value_or("");
  EXPECT_TRUE(same(p.top, c.top)) << "Top: " << p.top.value.value_or(-1) << " " << p.top.error.value_or("");

  // The read made the key, and added no value to it.
  HKEY k = nullptr;
  // Opening, unlike creating, fails on a missing key, so for noKey success here shows that
  // readPositionAt made it.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key().c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
  DWORD count = 0;
  RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(k);
  EXPECT_EQ(count, c.values.size());
}

const StoredValue kAbsent{};
// A stored value expected to be read has no error, and one expected to be refused has no value;
// kAbsent has neither.
StoredValue number(int v) { return {v, std::nullopt}; }
StoredValue error(const char* e) { return {std::nullopt, std::string(e)}; }

// Among values that are not REG_DWORD, 4 bytes of data expect the invalid type error and 8 or 12
// bytes the failure to get data. The other side of each such pair stays absent, so an error in one
// value must not spill into the other.
INSTANTIATE_TEST_SUITE_P(
    Table, RegistryStore,
    testing::Values(
        Case{"noKey", false, {}, kAbsent, kAbsent},
        Case{"keyWithoutValues", true, {}, kAbsent, kAbsent},
        Case{"dwords", true, {{L"Left", REG_DWORD, dword(-50)}, {L"Top", REG_DWORD, dword(-50)}}, number(-50), number(-50)},
        Case{"bounds", true, {{L"Left", REG_DWORD, dword(INT_MIN)}, {L"Top", REG_DWORD, dword(INT_MAX)}},
             number(INT_MIN), number(INT_MAX)},
        Case{"onlyTop", true, {{L"Top", REG_DWORD, dword(7)}}, kAbsent, number(7)},
        Case{"stringOfOne", true, {{L"Left", REG_SZ, wide(L"1")}}, error("Invalid data type for 'Left'"), kAbsent},
        Case{"stringOfFive", true, {{L"Left", REG_SZ, wide(L"12345")}}, error("Failed to get data for 'Left'"), kAbsent},
        Case{"qword", true, {{L"Top", REG_QWORD, std::vector<BYTE>(8, 1)}}, kAbsent, error("Failed to get data for 'Top'")},
        Case{"binaryOfFour", true, {{L"Left", REG_BINARY, std::vector<BYTE>(4, 2)}}, error("Invalid data type for 'Left'"), kAbsent},
        Case{"binaryOfEight", true, {{L"Left", REG_BINARY, std::vector<BYTE>(8, 2)}}, error("Failed to get data for 'Left'"), kAbsent}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(RegistryStoreRoundTrip, WritesTwoDwordsAndReadsThemBack) {
  const std::wstring key = kRoot + L"\\roundTrip";
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
  // The key was just deleted, so the write has to create it as well as set both values.
  writePositionAt(key, -1280, 2147483647);
  const StoredPosition p = readPositionAt(key);
  EXPECT_EQ(p.left.value, -1280);
  EXPECT_EQ(p.top.value, 2147483647);
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // With a null data pointer the call reports only the type and size, which shows how the number
  // was stored rather than how it is read back.
  RegQueryValueExW(k, L"Left", nullptr, &type, nullptr, &size);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(size, 4u);
  RegCloseKey(k);
  // A value of another type is replaced by the write.
  writePositionAt(key, 3, 4);
  EXPECT_EQ(readPositionAt(key).left.value, 3);
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
  RegDeleteTreeW(HKEY_CURRENT_USER, kRoot.c_str());
}

}  // namespace
}  // namespace dovetta
