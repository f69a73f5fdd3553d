/*
 * Keeps rules as the "listRules" section. Each item holds seven fields written in a fixed order,
 * with the type saved as its name and read back by position, and SetType turns that name back into
 * a 1-based index.
 */
#include "elements/sbml_rules_engine.h"

#include <tinyxml.h>

#include "elements/xml_section.h"

namespace {
const char* const kSection = "listRules";
}

void SBMLRules::Reset() {
  id.clear();
  comment.clear();
  commentup.clear();
  formula.clear();
  type = 1;
}

void SBMLRules::SetType(const std::string& name) {
  // A linear search over the names: "Rate" sets 2. An unknown name sets 5, past the four names, so
  // TypeName then writes an empty text, and reading that text back sets 5 again.
  for (size_t k = 0; k < typeNames.size(); ++k) {
    if (typeNames[k] == name) {
      type = static_cast<int>(k) + 1;
      return;
    }
  }
  type = static_cast<int>(typeNames.size()) + 1;
}

std::string SBMLRules::TypeName() const {
  if (type > static_cast<int>(typeNames.size())) return std::string();
  std::string name;
  ItemAt(name, type, typeNames);
  return name;
}

bool SBMLRulesEngine::WriteXml(FILE* file) const {
  SectionWriter w(file);
  w.Open(0, kSection, Count());
  for (const auto& r : records_) {
    w.OpenPlain(3, "item");
    w.Field(6, "id", r.id);
    w.Field(6, "comment", EncodeLineBreaks(r.comment));
    w.Field(6, "commentup", EncodeLineBreaks(r.commentup));
    w.Field(6, "formula", EncodeLineBreaks(r.formula));
    w.Field(6, "types", r.TypeName());
    w.Field(6, "eccode", r.eccode);
    w.Field(6, "zwf", r.zwf);
    w.Close(3, "item");
  }
  w.Close(0, kSection);
  return w.ok();
}

bool SBMLRulesEngine::ReadXml(FILE* file) {
  // The store is emptied before the section is checked, so a missing section leaves it empty. The
  // species and reaction stores keep their records in that case.
  Clear();
  XmlSection section = ReadXmlSection(file, kSection);
  if (section.status != SectionStatus::Read) return false;
  for (const TiXmlElement* item = section.root->FirstChildElement("item"); item;
       item = item->NextSiblingElement("item")) {
    const std::vector<std::string> t = PositionalTexts(item, "id", 7, false);
    SBMLRules rule;
    rule.Reset();
    rule.id = t[0];
    rule.comment = DecodeLineBreaks(t[1]);
    rule.commentup = DecodeLineBreaks(t[2]);
    rule.formula = DecodeLineBreaks(t[3]);
    rule.SetType(t[4]);
    rule.eccode = t[5];
    rule.zwf = t[6];
    Add(rule);
  }
  return true;
}
