#pragma once
// Where the window position is kept between runs: Left and Top, signed
// 32-bit integers, in the group "StartUp" of the settings "Marnholt",
// "Dovetta". On Windows that is the registry key
// HKEY_CURRENT_USER\Software\Marnholt\Dovetta\StartUp; elsewhere the file
// $XDG_CONFIG_HOME/Marnholt/Dovetta.conf, section [StartUp].

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

#include <QString>

class QVariant;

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
};

struct StoredPosition {
  StoredValue left, top;
};

StoredPosition readPosition();

// Writes both values in one atomic write, so that copies closing at once
// never mix their values. Throws StoreError "Failed to set data for 'Left'"
// when they could not be stored.
void writePosition(int left, int top);

// A stored value as an integer, by the rules of where it is kept.
enum class ReadFault { none, invalidDataType, failedToGetData };
ReadFault integerFrom(const QVariant& stored, int& value);

// On Windows, from the value's registry type and the size of its data in
// bytes: only a REG_DWORD is an integer, and a value whose data needs more
// than 4 bytes cannot even be fetched into one.
enum class RegistryType { dword, qword, sz, expandSz, multiSz, binary, other };
ReadFault readIntegerFault(RegistryType type, std::size_t bytes);

// Elsewhere every value is text, parsed as a DWORD would hold it: optional
// blanks, an optional sign, decimal digits, optional blanks.
enum class ParsedInteger { ok, notAnInteger, tooWide };
ParsedInteger parseInteger(const QString& text, int& value);

}  // namespace dovetta
