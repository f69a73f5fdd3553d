/*
 * Maps registry-style key paths onto INI files and reads and writes them through QSettings.
 * LocateRegistryKey turns a key path into a file and a group, and both the reader and the writer
 * go through it. RegistryReader::Open copies a group's values into a map once, decoding value
 * names and turning each stored value back into bytes. RegistryWriter only queues writes until
 * Close, which checks that the file may still be written, applies the queue in order, syncs, and
 * then narrows the file's mode to the owner. SetRegistryKeyReadOnly changes the owner write bit,
 * which isWritableKeyFile checks on both open and close.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace {

// Decodes the path bytes with the local file-name encoding, so that encodeName gives the same
// bytes back.
QString toQt(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}
QString groupKey(const std::string& name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// Value names may hold "/" or "\" ("Use old client/server routines"), which the settings file would
// take for subgroups: both are written percent-encoded (and "%" itself), and decoded on reading.
QString nameKey(const std::string& name) {
  // Example: the name "a/b%" becomes the key "a%2Fb%25".
  std::string encoded;
  for (char c : name) {
    if (c == '%')
      encoded += "%25";
    else if (c == '/')
      encoded += "%2F";
    else if (c == '\\')
      encoded += "%5C";
    else
      encoded += c;
  }
  return groupKey(encoded);
}

// Only the three codes nameKey writes are decoded; any other "%" sequence is kept as it is.
// Example: "a%252F" becomes "a%2F", because the decoded "%" is skipped past and is not read again.
std::string valueName(const QString& key) {
  const std::string text = key.toUtf8().toStdString();
  std::string name;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const std::string code = text.substr(i + 1, 2);
      if (code == "25" || code == "2F" || code == "5C") {
        name += code == "25" ? '%' : code == "2F" ? '/' : '\\';
        i += 2;
        continue;
      }
    }
    name += text[i];
  }
  return name;
}

// Only an absolute XDG_CONFIG_HOME is used; a relative or empty value falls back to the home
// folder's .config.
std::string configFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return config;
  return QFile::encodeName(QDir::homePath()).toStdString() + "/.config";
}

// "." or ".." as the organisation or application would put the INI file in the config folder
// itself or above it.
bool isSafePart(const std::string& part) {
  return part != "." && part != "..";
}

// Texts are bytes: valid UTF-8 is stored as text, anything else as a byte array, so every text
// reads back unchanged.
QVariant storedText(const std::string& text) {
  // Example: a lone byte 0xFF decodes to a replacement character, which does not encode back to
  // 0xFF, so the bytes are stored as a byte array.
  const QByteArray bytes = QByteArray::fromStdString(text);
  const QString decoded = QString::fromUtf8(bytes);
  if (decoded.toUtf8() == bytes) return decoded;
  return bytes;
}

std::string loadedText(const QVariant& value) {
  if (value.typeId() == QMetaType::QByteArray) return value.toByteArray().toStdString();
  // An unquoted comma in a hand-edited file makes a list; take the text back as written.
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(", ").toUtf8().toStdString();
  return value.toString().toUtf8().toStdString();
}

// Accepts an optional "-" followed by 1 to 10 digits, with no "+", spaces or empty text. The
// 10-digit cap keeps the int64 from overflowing. "2147483648" passes the length test but fails the
// range test; "-2147483648" is accepted.
bool parseInt32(const std::string& text, int32_t* result) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) i = 1;
  if (i == text.size() || text.size() - i > 10) return false;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  *result = static_cast<int32_t>(value);
  return true;
}

// Tests the mode's owner bit, not access, so the result is the same for a privileged process.
bool ownerMayWrite(const QString& file) {
  return QFile::permissions(file) & QFileDevice::WriteOwner;
}

// A read-only key refuses writers even when the process's privileges would let it through.
bool isWritableKeyFile(const QString& file, std::string* error) {
  const QFileInfo info(file);
  if (info.exists() && (!ownerMayWrite(file) || !info.isWritable())) {
    if (error) *error = "The settings file \"" + file.toStdString() + "\" is read-only";
    return false;
  }
  // The folder is checked even when the file is missing, since the settings library has to create
  // or rewrite the file there.
  if (!QFileInfo(info.absolutePath()).isWritable()) {
    if (error) *error = "The settings folder \"" + info.absolutePath().toStdString() + "\" is not writable";
    return false;
  }
  return true;
}

}  // namespace

// Both separators split the path and empty parts are dropped, so "Org\\App" and "Org/App" give the
// same parts. Example: "software\Org\App\G1\G2" maps to <config>/Org/App.ini with the group
// "G1/G2".
RegistryLocation LocateRegistryKey(const std::string& keyPath) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : keyPath + '\\') {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!parts.empty() && QString::fromStdString(parts[0]).compare("SOFTWARE", Qt::CaseInsensitive) == 0)
    parts.erase(parts.begin());
  // Only the organisation and application become path components, so only they are tested against
  // "." and "..".
  if (parts.size() < 3 || !isSafePart(parts[0]) || !isSafePart(parts[1]))
    throw RegistryError("The registry key \"" + keyPath + "\" names no organisation, application and group");
  RegistryLocation location;
  location.file = configFolder() + "/" + parts[0] + "/" + parts[1] + ".ini";
  for (size_t i = 2; i < parts.size(); ++i) location.group += (i > 2 ? "/" : "") + parts[i];
  return location;
}

std::optional<RegistryReader> RegistryReader::Open(const std::string& keyPath) {
  const RegistryLocation location = LocateRegistryKey(keyPath);
  const QString file = toQt(location.file);
  // isFile follows links and is false for a folder, so neither a missing name nor a folder is
  // handed to QSettings.
  if (!QFileInfo(file).isFile()) return std::nullopt;
  QSettings settings(file, QSettings::IniFormat);
  if (settings.status() != QSettings::NoError) return std::nullopt;
  settings.beginGroup(groupKey(location.group));
  RegistryReader reader;
  for (const QString& key : settings.childKeys())
    reader.values_[valueName(key)] = loadedText(settings.value(key));
  // A group whose values have all been deleted counts as a missing key.
  if (reader.values_.empty()) return std::nullopt;
  return reader;
}

bool RegistryReader::HasValue(const std::string& name) const {
  return values_.count(name) != 0;
}

// An integer stored by WriteInteger reads back as text here and goes through the same strict parse
// as any hand-written value.
int32_t RegistryReader::ReadInteger(const std::string& name) const {
  const auto found = values_.find(name);
  if (found == values_.end()) throw RegistryError("The registry value \"" + name + "\" is missing");
  int32_t value = 0;
  if (!parseInt32(found->second, &value))
    throw RegistryError("The registry value \"" + name + "\" is not an integer");
  return value;
}

std::string RegistryReader::ReadString(const std::string& name) const {
  const auto found = values_.find(name);
  return found == values_.end() ? std::string() : found->second;
}

std::vector<std::string> RegistryReader::ValueNames() const {
  std::vector<std::string> names;
  for (const auto& entry : values_) names.push_back(entry.first);
  return names;
}

std::optional<RegistryWriter> RegistryWriter::Open(const std::string& keyPath, std::string* error) {
  RegistryWriter writer;
  try {
    // Unlike RegistryReader::Open, a malformed path here is returned as a message, not thrown.
    writer.location_ = LocateRegistryKey(keyPath);
  } catch (const RegistryError& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
  const QString file = toQt(writer.location_.file);
  const QString folder = QFileInfo(file).absolutePath();
  if (!QDir().mkpath(folder)) {
    if (error) *error = "Cannot create the settings folder \"" + folder.toStdString() + "\"";
    return std::nullopt;
  }
  if (!QFileInfo::exists(file)) {
    // Created here with the owner's bits only; the settings library keeps them when it rewrites.
    const int fd =
        ::open(writer.location_.file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (error) *error = "Cannot create the settings file \"" + writer.location_.file + "\"";
      return std::nullopt;
    }
    ::close(fd);
  }
  // Checked here and again in Close, because SetRegistryKeyReadOnly can be called between the two.
  if (!isWritableKeyFile(file, error)) return std::nullopt;
  return writer;
}

void RegistryWriter::WriteInteger(const std::string& name, int32_t value) {
  writes_.emplace_back(name, value);
}

void RegistryWriter::WriteString(const std::string& name, const std::string& value) {
  writes_.emplace_back(name, value);
}

void RegistryWriter::DeleteValue(const std::string& name) {
  writes_.emplace_back(name, Deleted{});
}

bool RegistryWriter::Close(std::string* error) {
  const QString file = toQt(location_.file);
  if (!isWritableKeyFile(file, error)) {
    // The queue is dropped on refusal, so a later Close has nothing left to write.
    writes_.clear();
    return false;
  }
  QSettings settings(file, QSettings::IniFormat);
  settings.beginGroup(groupKey(location_.group));
  // Writes are applied in the order they were queued, so the last write or deletion of a name is
  // the one that stays.
  for (const auto& [name, value] : writes_) {
    if (const auto* number = std::get_if<int32_t>(&value))
      settings.setValue(nameKey(name), *number);
    else if (const auto* text = std::get_if<std::string>(&value))
      settings.setValue(nameKey(name), storedText(*text));
    else
      settings.remove(nameKey(name));
  }
  settings.endGroup();
  writes_.clear();
  settings.sync();
  // The status is only known after sync, which is when the file is actually written.
  if (settings.status() != QSettings::NoError) {
    if (error) *error = "Cannot write the settings file \"" + location_.file + "\"";
    return false;
  }
  // Keep the file private even if it was made by someone else with wider bits.
  const QFileDevice::Permissions ownerOnly =
      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
  const QFileDevice::Permissions current = QFile::permissions(file);
  // Example: a file with mode 0644 is changed to 0600; a file already at 0600 is left untouched.
  if (current & ~ownerOnly) QFile::setPermissions(file, current & ownerOnly);
  return true;
}

// Replaces the whole mode with 0400 or 0600, whatever it was before. Returns false for a missing
// file or a failed change.
bool SetRegistryKeyReadOnly(const std::string& keyPath, bool readOnly) {
  const QString file = toQt(LocateRegistryKey(keyPath).file);
  if (!QFileInfo::exists(file)) return false;
  QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::ReadUser;
  if (!readOnly) permissions |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
  return QFile::setPermissions(file, permissions);
}

// Only the group is removed and the file stays, even if it is left empty. A missing file, or a
// failure to write it, goes unreported.
void DeleteRegistryKey(const std::string& keyPath) {
  const RegistryLocation location = LocateRegistryKey(keyPath);
  const QString file = toQt(location.file);
  if (!QFileInfo::exists(file)) return;
  QSettings settings(file, QSettings::IniFormat);
  settings.remove(groupKey(location.group));
  settings.sync();
}
