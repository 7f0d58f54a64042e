// SPDX-License-Identifier: MIT
// The window position in the Windows registry, through the Win32 API, with
// the registry's own semantics: only a REG_DWORD is an integer, a failed
// write says so, and the key is closed on every path. No Qt here.
#include "app/position_store.h"

#include <windows.h>

#include <string>

namespace dovetta {
namespace {

// The key is closed however the function that opened it ends.
class Key {
 public:
  explicit Key(const std::wstring& path) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr) !=
        ERROR_SUCCESS)
      key_ = nullptr;
  }
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

std::string text(const char* what, const char* name) { return std::string(what) + " '" + name + "'"; }

RegistryType typeOf(DWORD type) {
  switch (type) {
    case REG_DWORD: return RegistryType::dword;
    case REG_QWORD: return RegistryType::qword;
    case REG_SZ: return RegistryType::sz;
    case REG_EXPAND_SZ: return RegistryType::expandSz;
    case REG_MULTI_SZ: return RegistryType::multiSz;
    case REG_BINARY: return RegistryType::binary;
    default: return RegistryType::other;
  }
}

StoredValue readValue(HKEY key, const wchar_t* wide, const char* name) {
  DWORD type = 0, size = sizeof(DWORD), data = 0;
  const LONG result = RegQueryValueExW(key, wide, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
  if (result == ERROR_FILE_NOT_FOUND) return {};
  // More than four bytes do not fit the buffer of an integer.
  if (result == ERROR_MORE_DATA || result != ERROR_SUCCESS)
    return {std::nullopt, text("Failed to get data for", name)};
  switch (readIntegerFault(typeOf(type), size)) {
    case ReadFault::none: return {static_cast<int>(data), std::nullopt};
    case ReadFault::invalidDataType: return {std::nullopt, text("Invalid data type for", name)};
    case ReadFault::failedToGetData: break;
  }
  return {std::nullopt, text("Failed to get data for", name)};
}

void writeValue(HKEY key, const wchar_t* wide, const char* name, int value) {
  const DWORD data = static_cast<DWORD>(value);  // two's complement, read back as the same number
  if (!key || RegSetValueExW(key, wide, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) != ERROR_SUCCESS)
    throw StoreError(text("Failed to set data for", name));
}

}  // namespace

const wchar_t* const kStartUpKey = L"Software\\Marnholt\\Dovetta\\StartUp";

// Opens the key, made at the first start without values; an unopenable
// key reads as two absent values.
StoredPosition readPositionAt(const std::wstring& keyPath) {
  const Key key(keyPath);
  if (!key.get()) return {};
  return {readValue(key.get(), L"Left", "Left"), readValue(key.get(), L"Top", "Top")};
}

// One RegSetValueExW each, Left first, as the platform does.
void writePositionAt(const std::wstring& keyPath, int left, int top) {
  const Key key(keyPath);
  writeValue(key.get(), L"Left", "Left", left);
  writeValue(key.get(), L"Top", "Top", top);
}

StoredPosition readPosition() { return readPositionAt(kStartUpKey); }

void writePosition(int left, int top) { writePositionAt(kStartUpKey, left, top); }

}  // namespace dovetta
