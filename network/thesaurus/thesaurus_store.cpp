/*
 * Loads an XML thesaurus file into the global MTStore and answers lookups between compound numbers
 * and names. MTLoad runs MTParseXML, whose Parser turns each "comp" element into an MTIdNode and
 * each "nam" or "err" text into an MTNameNode carrying its compound's number. MTBuildIdIndex then
 * maps numbers to compound positions. A running flag and an optional observer let a long parse
 * show progress and be stopped between compounds. Lookups answer only while MTLoaded is set, and
 * MTResetStatus and ResetThesaurusState empty the store for a fresh load.
 */
#include "network/thesaurus/thesaurus_store.h"

#include <QFile>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <new>

#include "core/util/messages.h"
#include "core/util/text_helpers.h"
#include "network/thesaurus/thesaurus_messages.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/read_file.h"

MTStoreData MTStore;
bool MTLoaded = false;
// Why the last parse stopped itself: 1 for STOP, -1 for memory, -2 for a compound number that is
// not positive, 0 otherwise.
int MTStopReason = 0;

namespace {

// When set, this path is used instead of looking up "thes.xml" among the data files.
std::string filePathOverride;
ThesaurusLoadObserver* observer = nullptr;
// Read between compounds; 0 makes the parse stop at the next compound with an id, so a load must
// call MTSetRunning(1) first.
int runningFlag = 0;

// The parse was stopped by one of its own steps (STOP, memory, a corrupted id).
constexpr unsigned kStoppedByLoader = 223;
// The file could not be opened at all.
constexpr unsigned kFileNotRead = 100;

// The lookup key of a name is normalized, cut to NameLength - 1 characters, and has only its ASCII
// letters lowered, so "Water" and "WATER" both give "water".
std::string nameKey(const std::string& name) {
  std::string key = NormalizeName(name.c_str());
  if (key.size() > NameLength - 1) key.resize(NameLength - 1);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

// The events of one parse. Each step returns 0 to go on; anything else stops the parse.
class Parser {
 public:
  // The id of the last compound read, cut to NameLength - 1, for the summary and error lines.
  std::string lastId;

  int startElement(QXmlStreamReader& reader) {
    current_ = reader.name().toString();
    if (current_ == u"comp") return startCompound(reader);
    if (current_ == u"nam") {
      const auto type = reader.attributes().value(QStringLiteral("type"));
      // An alias (type="alias") never becomes its compound's main name; a name with no type or
      // with another type does.
      mainName_ = !(reader.attributes().hasAttribute(QStringLiteral("type")) && type == u"alias");
    } else if (current_ == u"err") {
      mainName_ = false;
    }
    return 0;
  }

  void endElement() { current_.clear(); }

  // Text is taken only inside "nam" or "err"; endElement clears current_, so white space between
  // elements is never stored.
  int characters(const QStringView text) {
    if (current_ != u"nam" && current_ != u"err") return 0;
    try {
      MTNameNode node;
      node.Name = bytes(text);
      // Names outside any numbered compound get number 0, which MTIdOfName cannot tell apart from
      // "not found".
      node.Number = compound_ >= 0 ? MTStore.compounds[compound_].Number : 0;
      node.Key = nameKey(node.Name);
      MTStore.names.push_back(std::move(node));
    } catch (const std::bad_alloc&) {
      ErrorBox(kNameNodeText);
      MTStopReason = -1;
      return -1;
    }
    ++MTStore.NameCount;
    // When a compound has several main names, the last one read wins, since each overwrites
    // MainName.
    if (mainName_ && compound_ >= 0)
      MTStore.compounds[compound_].MainName = static_cast<int>(MTStore.names.size()) - 1;
    return 0;
  }

  // Names keep the bytes of the file: UTF-8 files give UTF-8, others their single bytes.
  bool latin1 = false;

 private:
  std::string bytes(QStringView text) const {
    const QByteArray data = latin1 ? text.toLatin1() : text.toUtf8();
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
  }

  // The node is added and counted before its number is checked, so a stop on a bad number leaves
  // that node in the store.
  int startCompound(QXmlStreamReader& reader) {
    if (!reader.attributes().hasAttribute(QStringLiteral("id"))) {
      // Its names belong to no compound, so no lookup finds them.
      ThesaurusPrintf("Compound without id skipped after %s", lastId.c_str());
      compound_ = -1;
      return 0;
    }
    const std::string value = bytes(reader.attributes().value(QStringLiteral("id")));
    lastId = value.substr(0, NameLength - 1);
    MTShowProgress(value.c_str());
    // Pending events run here so that a STOP can clear the running flag before this compound is
    // stored.
    if (observer) observer->processPendingMessages();
    if (!MTIsRunning()) {
      MTStopReason = 1;
      return 1;
    }
    try {
      MTStore.compounds.push_back(MTIdNode{});
    } catch (const std::bad_alloc&) {
      ErrorBox(kIdNodeText);
      MTStopReason = -1;
      return -1;
    }
    ++MTStore.CompoundCount;
    compound_ = static_cast<int>(MTStore.compounds.size()) - 1;
    int number = 0;
    try {
      // A code that throws, or that reads as 0 or less, stops the parse with -2.
      number = ParseCompoundCode(value.c_str());
    } catch (const std::exception&) {
      number = 0;
    }
    // A negative number has no place in the index: it is as corrupted as a missing one.
    if (number <= 0) {
      MTStopReason = -2;
      return -2;
    }
    MTStore.compounds[compound_].Number = number;
    if (number > MTStore.MaxId) MTStore.MaxId = number;
    return 0;
  }

  QString current_;
  bool mainName_ = false;
  // Stays on the last compound after its end tag, until the next "comp" element sets it.
  int compound_ = -1;
};

}  // namespace

std::string MTFilePath() {
  return filePathOverride.empty() ? ResolveDataFile("thes.xml") : filePathOverride;
}

void SetMTFilePath(const std::string& path) {
  filePathOverride = path;
}

void SetThesaurusLoadObserver(ThesaurusLoadObserver* installed) {
  observer = installed;
}

void MTSetRunning(int on) {
  runningFlag = on;
  if (observer) observer->runningChanged(on != 0);
}

int MTIsRunning() {
  return runningFlag;
}

void MTShowProgress(const char* text) {
  if (observer) observer->showProgress(text ? text : "");
}

// Returns 0 when the whole file parsed and 1 when it stopped for any reason; the store keeps what
// was read up to the stop.
int MTParseXML() {
  MTStopReason = 0;
  Parser parser;
  MTMessage("\nParsing MT XML file...");

  unsigned result = 0;
  QString errorText;
  QFile file(QString::fromStdString(MTFilePath()));
  // A pipe or a device is never opened: the load would block or never end.
  if (const std::string problem = ReadSourceProblem(MTFilePath()); !problem.empty()) {
    result = kFileNotRead;
    errorText = QString::fromStdString(problem + ": " + MTFilePath());
  } else if (!file.open(QIODevice::ReadOnly)) {
    result = kFileNotRead;
    errorText = file.errorString() + QStringLiteral(": ") + file.fileName();
  } else {
    const QByteArray data = file.readAll();
    // A file that is not valid UTF-8 anywhere is read again as Latin-1, byte for byte; bytes()
    // then turns names back with toLatin1, so a lone 0xE9 byte comes out as 0xE9 again.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(data);
    if (utf8.hasError()) {
      parser.latin1 = true;
      text = QString::fromLatin1(data);
    }
    QXmlStreamReader reader;
    // A text handed over decoded: the encoding the file declares is not applied a second time.
    reader.addData(text);
    while (!reader.atEnd() && result == 0) {
      int step = 0;
      switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
          step = parser.startElement(reader);
          break;
        case QXmlStreamReader::EndElement:
          parser.endElement();
          break;
        case QXmlStreamReader::Characters:
          step = parser.characters(reader.text());
          break;
        default:
          break;
      }
      if (step != 0) result = kStoppedByLoader;
    }
    if (result == 0 && reader.hasError()) {
      // A reader error is kept as its QXmlStreamReader::Error value, which is small and so never
      // equals 100 or 223.
      result = static_cast<unsigned>(reader.error());
      errorText = reader.errorString() +
                  QStringLiteral(" (line %1, column %2)").arg(reader.lineNumber()).arg(reader.columnNumber());
    }
  }
  // A stop by the loader shows its own reason below, so only unreadable files and reader errors
  // get this line.
  if (result != 0 && result != kStoppedByLoader)
    ThesaurusPrintf("%s\nError %u\n%s", parser.lastId.c_str(), result, errorText.toStdString().c_str());

  ThesaurusPrintf("Last processed element: %s\nMaximum ID encountered: %d", parser.lastId.c_str(),
                  MTStore.MaxId);
  if (result == 0) {
    ThesaurusPrintf("Finished OK:  %d compounds, %d names in total\n", MTStore.CompoundCount,
                    MTStore.NameCount);
    return 0;
  }
  if (result == kStoppedByLoader) {
    if (MTStopReason == -2) ErrorBox(kThesaurusIdCorruptedText);
    if (MTStopReason == -1) MTMessage("Memory allocation problem...");
    if (MTStopReason == 1) MTMessage("User interruption...");
  } else {
    ErrorBox(FormatText(kThesaurusParsingErrorFormat, result).c_str());
    MTMessage(FormatText("Parsing error %u: %s: %s\n", result, MTFilePath().c_str(),
                         errorText.toStdString().c_str())
                  .c_str());
  }
  MTMessage("Parsing terminated.\n");
  return 1;
}

// Maps each positive compound number to its position in compounds; for a repeated number the later
// compound wins. When memory runs out, the map is left empty and false is returned.
bool MTBuildIdIndex() {
  try {
    MTStore.sMTids.clear();
    for (std::size_t i = 0; i < MTStore.compounds.size(); ++i) {
      const int number = MTStore.compounds[i].Number;
      if (number > 0) MTStore.sMTids[number] = static_cast<int>(i);
    }
  } catch (const std::bad_alloc&) {
    MTStore.sMTids.clear();
    ErrorBox(kThesaurusIdsText);
    return false;
  }
  return true;
}

void MTFree() {
  MTStore = MTStoreData();
}

// Loads only once; while MTLoaded is set, later calls do nothing. The parse result is not checked
// here, so a stopped parse leaves its partial store loaded once the index builds.
void MTLoad() {
  if (MTLoaded) return;
  MTFree();
  MTParseXML();
  if (MTBuildIdIndex())
    MTLoaded = true;
  else
    MTFree();
}

void MTResetStatus() {
  if (!MTLoaded) return;
  MTFree();
  MTLoaded = false;
}

const char* MTNameOfId(int number) {
  // Numbers outside 1..MaxId are refused before the map is searched; a compound without a main
  // name gives nullptr.
  if (!MTLoaded || number < 1 || number > MTStore.MaxId) return nullptr;
  const auto found = MTStore.sMTids.find(number);
  if (found == MTStore.sMTids.end()) return nullptr;
  const int name = MTStore.compounds[found->second].MainName;
  return name >= 0 ? MTStore.names[name].Name.c_str() : nullptr;
}

int MTIdOfName(const char* text) {
  if (!MTLoaded) return 0;
  const std::string key = nameKey(text ? text : "");
  // A linear scan: the first name whose key matches gives its compound number.
  for (const MTNameNode& node : MTStore.names)
    if (node.Key == key) return node.Number;
  return 0;
}

void ResetThesaurusState() {
  MTResetStatus();
  MTStore = MTStoreData{};
  MTStopReason = 0;
  // Cleared directly, so unlike MTSetRunning the observer is not told.
  runningFlag = 0;
  filePathOverride.clear();
}
