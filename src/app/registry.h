#pragma once
// A small registry-like store in front of QSettings: open a key, test for a
// value, read and write 32-bit integers, and close. Failures raise
// RegistryError with the texts a Windows registry would give.
//
// "Software\Marnholt\Dovetta\StartUp" maps to QSettings("Marnholt", "Dovetta"),
// group "StartUp": the registry key of that name on Windows, and
// $XDG_CONFIG_HOME/Marnholt/Dovetta.conf, section [StartUp], elsewhere.

#include <cstddef>
#include <memory>
#include <stdexcept>

#include <QSettings>
#include <QString>
#include <QStringList>

namespace dovetta {

class RegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Registry {
 public:
  Registry();
  ~Registry();  // closes the key; pending writes are not stored then
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Opens "Software\<organisation>\<application>[\<group>...]". QSettings
  // creates files lazily, so canCreate changes nothing here.
  bool OpenKey(const QString& key, bool canCreate);
  bool ValueExists(const QString& name) const;

  // The stored value as a signed 32-bit integer. Raises "Invalid data type
  // for '<name>'" when it is no integer, and "Failed to get data for
  // '<name>'" when it is one that needs more than 32 bits.
  int ReadInteger(const QString& name);

  // Stages the value. Raises "Failed to set data for '<name>'" when no key is open.
  void WriteInteger(const QString& name, int value);

  // Stores all staged values in one atomic write, so that concurrent copies
  // never mix their values, and closes the key. When the write fails it
  // raises "Failed to set data for '<name>'" for the first staged value.
  void CloseKey();

 private:
  std::unique_ptr<QSettings> settings_;
  QStringList staged_;
};

// What reading a stored value as an integer gives on Windows, from the
// value's registry type and the size of its data in bytes: only a REG_DWORD
// is an integer, and a value whose data needs more than 4 bytes cannot even
// be fetched into one.
enum class RegistryType { dword, qword, sz, expandSz, multiSz, binary, other };
enum class ReadFault { none, invalidDataType, failedToGetData };
ReadFault readIntegerFault(RegistryType type, std::size_t bytes);

// Parses a stored text as a registry DWORD would hold it: optional blanks,
// an optional sign, decimal digits, optional blanks.
enum class ParsedInteger { ok, notAnInteger, tooWide };
ParsedInteger parseInteger(const QString& text, int& value);

}  // namespace dovetta
