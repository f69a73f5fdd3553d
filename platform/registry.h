#pragma once
// Settings keys in place of the desktop registry. A key path "SOFTWARE\Org\App\Group" is the group
// "Group" of the INI file "Org/App.ini" in the user's config folder ($XDG_CONFIG_HOME, else
// ~/.config), read at each call. Value names are kept as given. Settings files hold a password,
// so they are created readable and writable by the user only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

// A missing or mistyped integer value, or a key path that names no settings file.
class RegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The INI file and group a key path maps to. Throws RegistryError for a path with fewer than
// three parts after "SOFTWARE" (organisation, application, group).
struct RegistryLocation {
  std::string file;
  std::string group;
};
RegistryLocation LocateRegistryKey(const std::string& keyPath);

// A key opened for reading: a snapshot of its values taken at open.
class RegistryReader {
 public:
  // Nothing when the key does not exist (the file is missing or holds no value in the group);
  // the key is never created here. A malformed key path throws RegistryError.
  static std::optional<RegistryReader> Open(const std::string& keyPath);

  bool HasValue(const std::string& name) const;
  // Strict: a missing value, or one whose text is not a signed decimal 32-bit integer, throws
  // RegistryError naming the value.
  int32_t ReadInteger(const std::string& name) const;
  // A missing value reads as empty text.
  std::string ReadString(const std::string& name) const;
  std::vector<std::string> ValueNames() const;

 private:
  std::map<std::string, std::string> values_;
};

// A key opened for writing, created when needed. Writes are collected and stored together by
// Close, which reports whether they reached the file.
class RegistryWriter {
 public:
  // Nothing, with a message, when the key cannot be created or is read-only.
  static std::optional<RegistryWriter> Open(const std::string& keyPath, std::string* error = nullptr);

  void WriteInteger(const std::string& name, int32_t value);
  void WriteString(const std::string& name, const std::string& value);
  void DeleteValue(const std::string& name);
  // Stores the writes; false with a message when the file could not be written (nothing is then
  // changed in it).
  bool Close(std::string* error = nullptr);

 private:
  struct Deleted {};
  using Value = std::variant<int32_t, std::string, Deleted>;
  RegistryLocation location_;
  std::vector<std::pair<std::string, Value>> writes_;
};

// Makes a key's file read-only for its owner (or writable again). A read-only key still loads, and
// every writer refuses it, whatever the privileges of the process.
bool SetRegistryKeyReadOnly(const std::string& keyPath, bool readOnly);

// Removes a key's whole group (tests start clean with it).
void DeleteRegistryKey(const std::string& keyPath);
