// SPDX-License-Identifier: MIT
#pragma once
// Where the window position is kept between runs: Left and Top, signed
// 32-bit integers. On Windows, the registry key
// HKEY_CURRENT_USER\Software\Marnholt\Dovetta\StartUp, through the Win32
// API (position_store_win.cpp); elsewhere the file
// $XDG_CONFIG_HOME/Marnholt/Dovetta.conf, section [StartUp], through
// QSettings (position_store.cpp, built where POSIX is). No Qt here: the
// Windows store is built and tested without it.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

namespace dovetta {

// Failures carry the texts the Windows registry gives for them.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One stored value: absent, a number, or the error reading it gave:
// "Invalid data type for '<name>'" or "Failed to get data for '<name>'".
struct StoredValue {
  std::optional<int> value;
  std::optional<std::string> error;
  // With an error: where the value is and what it holds, as
  // "/home/ann/.config/Marnholt/Dovetta.conf: Left=abc".
  std::optional<std::string> where = std::nullopt;
};

struct StoredPosition {
  StoredValue left, top;
};

StoredPosition readPosition();

#ifdef _WIN32
// The same under a key of the caller's, relative to HKEY_CURRENT_USER.
StoredPosition readPositionAt(const std::wstring& keyPath);
void writePositionAt(const std::wstring& keyPath, int left, int top);
#endif

// Writes both values in one atomic write, so that copies closing at once
// never mix their values. Throws StoreError "Failed to set data for 'Left'"
// when they could not be stored.
void writePosition(int left, int top);

#ifndef _WIN32
// For tests: runs at the end of a write, while the guard that orders
// writing copies of the program is held, with the guard's descriptor.
using GuardProbe = void (*)(int guardDescriptor);
void setGuardProbe(GuardProbe probe);
#endif

// On Windows, reading a value as an integer, by its registry type and the
// size of its data in bytes: only a REG_DWORD is an integer, and a value
// whose data needs more than 4 bytes cannot even be fetched into one.
enum class ReadFault { none, invalidDataType, failedToGetData };
enum class RegistryType { dword, qword, sz, expandSz, multiSz, binary, other };
constexpr ReadFault readIntegerFault(RegistryType type, std::size_t bytes) {
  if (bytes > 4) return ReadFault::failedToGetData;
  return type == RegistryType::dword ? ReadFault::none : ReadFault::invalidDataType;
}

}  // namespace dovetta
