/*
 * Parameter records turn their fields to and from text by field number, and a store writes its
 * records as a nested "listParameters" element. The repository owns each store in stores_, while
 * lists_ keeps, in the same order, a pointer to it with the list's name and comment. Writing nests
 * each store inside its list's item under "listRepository", which carries the default name.
 * Reading replaces every list and store, each taking the repository's work path.
 */
#include "elements/param_rep_engine.h"

#include <set>

#include <tinyxml.h>

#include "elements/xml_section.h"

namespace {
const char* const kSection = "listRepository";
const char* const kParametersElement = "listParameters";
// Indexed by field number minus one, so its order must follow the Field enum.
const char* const kElementNames[] = {"name", "comment", "sizes", "unit", "consts", "var", "rrule", "cdown"};
constexpr int kReadFields = 6;  // rrule and cdown are not read
}  // namespace

std::string SBMLParameters::FieldText(int code) const {
  switch (code) {
    case kName:
      return name;
    case kComment:
      return comment;
    case kSizes:
      return DoubleToString(sizes);
    case kUnit:
      return unit;
    case kConsts:
      return IntToString(consts);
    case kVar:
      return var;
    case kRrule:
      return rrule;
    case kCdown:
      return cdown;
    default:
      return std::string();
  }
}

void SBMLParameters::SetFieldText(int code, const std::string& text) {
  bool ok = false;
  switch (code) {
    case kName:
      name = text;
      break;
    case kComment:
      comment = text;
      break;
    case kSizes: {
      const double v = StringToDouble(text, ok);
      if (ok) sizes = v;
      break;
    }
    case kUnit:
      unit = text;
      break;
    case kConsts:
      consts = StringToBool(text);
      break;
    case kVar:
      var = text;
      break;
    default:
      break;
  }
}

void SBMLParametersEngine::CollectField(StringList& list, int code) const {
  if (records_.empty()) return;
  list.clear();
  // A code outside 1 to 8 still clears the list, leaving it empty.
  if (code < 1 || code > SBMLParameters::kFieldCount) return;
  for (const auto& r : records_) list.push_back(r.FieldText(code));
}

bool SBMLParametersEngine::WriteXml(FILE* file) const {
  SectionWriter w(file);
  w.Open(6, kParametersElement, Count());
  for (const auto& r : records_) {
    w.OpenPlain(9, "item");
    for (int code = 1; code <= SBMLParameters::kFieldCount; ++code) {
      const std::string text = r.FieldText(code);
      w.Field(12, kElementNames[code - 1], code == SBMLParameters::kCdown ? EncodeLineBreaks(text) : text);
    }
    w.Close(9, "item");
  }
  w.Close(6, kParametersElement);
  return w.ok();
}

ParamRepEngine::ParamRepEngine(std::unique_ptr<SBMLParametersEngine> first) {
  if (!first) first = std::make_unique<SBMLParametersEngine>();
  const std::string name = NewListName();
  AddList(name, std::string(), std::move(first));
  defaultName_ = name;
}

ParamRepEngine::~ParamRepEngine() {
  // lists_ is cleared before stores_, so no entry holds a pointer to a freed store; member
  // destruction alone would free stores_ first.
  defaultName_.clear();
  lists_.clear();
  stores_.clear();
}

std::string ParamRepEngine::NewListName() const {
  std::set<long long> used;
  // Only names where the first "List" is followed by nothing but digits count. With List1, MyList3
  // and List2x the used numbers are {1, 3}, giving List2. A bare "List" counts as 0, which never
  // blocks 1.
  for (const auto& list : lists_) {
    const size_t at = list.name.find("List");
    if (at == std::string::npos) continue;
    const std::string digits = list.name.substr(at + 4);
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    // Numbers too long to matter for the smallest free one are passed over.
    if (digits.size() > 15) continue;
    used.insert(digits.empty() ? 0 : std::stoll(digits));
  }
  long long n = 1;
  while (used.count(n)) ++n;
  return "List" + std::to_string(n);
}

void ParamRepEngine::AddList(const std::string& name, const std::string& comment,
                             std::unique_ptr<SBMLParametersEngine> store) {
  if (!store) store = std::make_unique<SBMLParametersEngine>();
  store->SetWorkPath(workPath_);
  // The pointer stays valid after the unique_ptr moves into stores_, since the store itself does
  // not move; repeated names are not checked.
  lists_.push_back(Paramrepdata{store.get(), comment, name});
  stores_.push_back(std::move(store));
}

void ParamRepEngine::CollectUnits(StringList& list) const {
  StringList work;
  for (const auto& item : lists_) {
    // Cleared for each list because CollectField leaves the list unchanged for an empty store,
    // which would append the previous list's units again.
    work.clear();
    item.store->CollectField(work, SBMLParameters::kUnit);
    AppendStringList(list, work);
  }
}

void ParamRepEngine::SetWorkPath(const std::string& path) {
  workPath_ = path;
  for (auto& store : stores_) store->SetWorkPath(path);
}

bool ParamRepEngine::WriteXml(FILE* file) const {
  SectionWriter w(file);
  const std::string defaultAttribute =
      lists_.empty() ? std::string() : " default=\"" + XmlAttributeEscape(defaultName_) + "\"";
  w.Open(0, kSection, Count(), defaultAttribute);
  bool ok = w.ok();
  for (const auto& item : lists_) {
    w.OpenPlain(3, "item");
    w.Field(6, "name", item.name);
    w.Field(6, "comment", item.comment);
    // The store is written before ok is tested, so one failure does not keep the remaining lists
    // from being written.
    ok = item.store->WriteXml(file) && ok;
    w.Close(3, "item");
  }
  w.Close(0, kSection);
  return ok && w.ok();
}

bool ParamRepEngine::ReadXml(FILE* file) {
  XmlSection section = ReadXmlSection(file, kSection);
  if (section.status != SectionStatus::Read) return false;
  // Cleared only after the section was read, so a section without items leaves the repository with
  // no list.
  lists_.clear();
  stores_.clear();
  defaultName_ = AttributeText(section.root, "default");
  for (const TiXmlElement* item = section.root->FirstChildElement("item"); item;
       item = item->NextSiblingElement("item")) {
    const TiXmlElement* name = item->FirstChildElement("name");
    const TiXmlElement* comment = ElementAfter(name, 1);
    const TiXmlElement* parameters = ElementAfter(name, 2);
    auto store = std::make_unique<SBMLParametersEngine>();
    for (const TiXmlElement* p = parameters ? parameters->FirstChildElement("item") : nullptr; p;
         p = p->NextSiblingElement("item")) {
      // Only the first six fields are read, by position from the name element. Each record starts
      // from the defaults, so a size that does not parse keeps 0, and rrule and cdown stay empty.
      const std::vector<std::string> t = PositionalTexts(p, "name", kReadFields, true);
      SBMLParameters parameter;
      for (int code = 1; code <= kReadFields; ++code)
        parameter.SetFieldText(code, t[static_cast<size_t>(code) - 1]);
      store->Add(parameter);
    }
    AddList(NodeText(name), NodeText(comment), std::move(store));
  }
  return true;
}
