/*
 * Keeps the model's compartments as records in the order they were added and moves them to and
 * from the model file's section. Each field has a code from 1, and FieldText and SetFieldText
 * convert it to and from text; WriteXml writes every field of each record in code order, and
 * ReadXml reads them back by position, so the order of kElementNames must follow the codes.
 */
#include "elements/sbml_compartment_engine.h"

#include <tinyxml.h>

#include "elements/xml_section.h"

namespace {
const char* const kSection = "listComp";
// Indexed by code minus 1: the n-th name is the element of field code n.
const char* const kElementNames[] = {"name",  "comment", "unit",  "outside", "spdim",
                                     "sizes", "const",   "rrule", "cdown"};
}  // namespace

std::string SBMLCompartment::FieldText(int code) const {
  switch (code) {
    case kName:
      return name;
    case kComment:
      return comment;
    case kUnit:
      return unit;
    case kOutside:
      return outside;
    case kSpdim:
      return IntToString(spdim);
    case kSizes:
      // A size of 0 is written as 1, so reading the file back gives 1.
      return DoubleToString(sizes == 0 ? 1.0 : sizes);
    case kConst:
      return IntToString(const_);
    case kRrule:
      return rrule;
    case kCdown:
      return cdown;
    default:
      return std::string();
  }
}

void SBMLCompartment::SetFieldText(int code, const std::string& text) {
  bool ok = false;
  switch (code) {
    case kName:
      name = text;
      break;
    case kComment:
      comment = text;
      break;
    case kUnit:
      unit = text;
      break;
    case kOutside:
      outside = text;
      break;
    case kSpdim: {
      // Text that does not parse leaves the field as it was.
      const int v = StringToInt(text, ok);
      if (ok) spdim = v;
      break;
    }
    case kSizes: {
      const double v = StringToDouble(text, ok);
      if (ok) sizes = v;
      break;
    }
    case kConst:
      const_ = StringToBool(text);
      break;
    case kRrule:
      rrule = text;
      break;
    case kCdown:
      cdown = text;
      break;
    default:
      break;
  }
}

void SBMLCompartmentEngine::Clear(bool addDefault) {
  records_.clear();
  if (addDefault) AddDefaultCompartment();
}

void SBMLCompartmentEngine::AddDefaultCompartment() {
  SBMLCompartment c;
  // Unlike a default-built record, whose const_ is 1, this one has const_ 0.
  c.const_ = 0;
  records_.push_back(c);
}

void SBMLCompartmentEngine::CollectField(StringList& list, int code) const {
  // An empty store leaves the list as it was rather than clearing it.
  if (records_.empty()) return;
  list.clear();
  for (const auto& r : records_) list.push_back(r.FieldText(code));
}

bool SBMLCompartmentEngine::WriteXml(FILE* file) const {
  SectionWriter w(file);
  w.Open(0, kSection, Count());
  for (const auto& r : records_) {
    w.OpenPlain(3, "item");
    for (int code = 1; code <= SBMLCompartment::kFieldCount; ++code) {
      const std::string text = r.FieldText(code);
      // The cdown text has its line breaks encoded so it stays one element; ReadXml decodes it.
      w.Field(6, kElementNames[code - 1], code == SBMLCompartment::kCdown ? EncodeLineBreaks(text) : text);
    }
    w.Close(3, "item");
  }
  w.Close(0, kSection);
  return w.ok();
}

bool SBMLCompartmentEngine::ReadXml(FILE* file) {
  XmlSection section = ReadXmlSection(file, kSection);
  if (section.status != SectionStatus::Read) return false;
  bool ok = false;
  // A single compartment is the default one the store already holds.
  if (StringToInt(AttributeText(section.root, "size"), ok) <= 1) return true;
  // Drops every record, the default included, so the file's items alone make the store.
  Clear(false);
  for (const TiXmlElement* item = section.root->FirstChildElement("item"); item;
       item = item->NextSiblingElement("item")) {
    std::vector<std::string> texts = PositionalTexts(item, "name", SBMLCompartment::kFieldCount, false);
    texts[SBMLCompartment::kCdown - 1] = DecodeLineBreaks(texts[SBMLCompartment::kCdown - 1]);
    SBMLCompartment compartment;
    for (int code = 1; code <= SBMLCompartment::kFieldCount; ++code)
      compartment.SetFieldText(code, texts[static_cast<size_t>(code) - 1]);
    Add(compartment);
  }
  return true;
}
