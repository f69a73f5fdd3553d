/*
 * Reads and writes the reaction records of SBMLReactionsEngine as the "listReactions" section.
 * WriteXml puts out each record's thirteen fixed fields, then three participant blocks
 * (substrates, products, modifiers); each block is a count element followed, when the count is
 * above 0, by a list of id/value entries. ReadXml takes the fixed fields by position from the "id"
 * element on. It then walks the three count elements in that same order, passing each entry to
 * SetStoichiometry or SetModifier, which decide where the entry lands. The block order in WriteXml
 * must stay the order in which ReadParticipants is called.
 */
#include "elements/sbml_reactions_engine.h"

#include <tinyxml.h>

#include "elements/xml_section.h"
#include "platform/numeric.h"

namespace {

const char* const kSection = "listReactions";

// The element names of one participant block: its count, the list wrapping the entries, and each
// entry.
struct Participants {
  const char* countElement;
  const char* listElement;
  const char* entryElement;
};
const Participants kSubstrates{"SubsSize", "listSubstrates", "substrate"};
const Participants kProducts{"ProdSize", "listProducts", "product"};
const Participants kModifiers{"ModSize", "listModifiers", "modifier"};

// n counts from 1 in the map's key order. For {"A": -1, "B": -2}, n = 2 gives "B" and -2, while n
// = 0 or 3 returns false and leaves species and value as they were.
bool NthEntry(const std::map<std::string, int>& map, int n, std::string& species, int& value) {
  if (n < 1 || n > static_cast<int>(map.size())) return false;
  auto it = map.begin();
  std::advance(it, n - 1);
  species = it->first;
  value = it->second;
  return true;
}

// The count is written even when it is 0, so that reading can step over it. The list is written
// only when there are entries, which matches ReadParticipants looking for a list only after a
// count above 0.
void WriteParticipants(SectionWriter& w, const Participants& kind, const std::map<std::string, int>& map) {
  w.Field(6, kind.countElement, IntToString(static_cast<int>(map.size())));
  if (map.empty()) return;
  w.OpenPlain(9, kind.listElement);
  for (const auto& [species, value] : map) {
    w.OpenPlain(12, kind.entryElement);
    w.Field(15, "id", species);
    // Written as an integer: values of a million or more would otherwise come out in exponent
    // form, which the integer check on reading refuses.
    w.Field(15, "value", IntToString(value));
    w.Close(12, kind.entryElement);
  }
  w.Close(9, kind.listElement);
}

// Reads a count element and, when it is above 0, the list after it; returns the element after
// what was read (the next count element).
const TiXmlElement* ReadParticipants(const TiXmlElement* countElement, SBMLReactions& reaction,
                                     bool modifiers) {
  // A missing count element makes this return null, so every later block is skipped too.
  if (countElement == nullptr) return nullptr;
  bool ok = false;
  const int count = StringToInt(NodeText(countElement), ok);
  // A count that is not a number, or is 0 or less, means no list follows, so the next sibling is
  // the next block's count.
  if (!ok || count <= 0) return countElement->NextSiblingElement();
  const TiXmlElement* list = countElement->NextSiblingElement();
  if (list == nullptr) return nullptr;
  int read = 0;
  // At most count entries are read even if the list holds more; a shorter list simply ends the
  // loop.
  for (const TiXmlElement* entry = list->FirstChildElement(); entry && read < count;
       entry = entry->NextSiblingElement(), ++read) {
    const std::string species = NodeText(entry->FirstChildElement("id"));
    const std::string value = NodeText(entry->FirstChildElement("value"));
    // Substrates and products both go through SetStoichiometry, which places an entry by the sign
    // of its value, not by the block it came from.
    if (modifiers)
      reaction.SetModifier(species, value);
    else
      reaction.SetStoichiometry(species, value);
  }
  return list->NextSiblingElement();
}

}  // namespace

void SBMLReactions::SetStoichiometry(const std::string& species, const std::string& value) {
  bool ok = false;
  const int v = StringToInt(value, ok);
  // The sign picks the map: "-2" is stored in substrates as -2 and "3" in products as 3, while "0"
  // or "x" store nothing. A species seen twice keeps its last value.
  if (!ok || v == 0) return;
  (v < 0 ? substrates : products)[species] = v;
}

void SBMLReactions::SetModifier(const std::string& species, const std::string& value) {
  bool ok = false;
  // A text that does not convert and is not empty stores nothing, so an earlier value for that
  // species stays.
  const int v = StringToInt(value, ok);
  // An empty value passes as 0.
  if (ok || value.empty()) modifiers[species] = v;
}

void SBMLReactions::SetRiModelS(const std::string& text) {
  bool ok = false;
  const double v = StringToDouble(text, ok);
  // "0" or text that is not a number keeps the current RiModelS, and "-2.7" becomes -2.
  if (ok && v != 0) RiModelS = FloatToInt(v);
}

bool SBMLReactions::GetSubstrate(int n, std::string& species, int& value) const {
  return NthEntry(substrates, n, species, value);
}
bool SBMLReactions::GetProduct(int n, std::string& species, int& value) const {
  return NthEntry(products, n, species, value);
}
bool SBMLReactions::GetModifier(int n, std::string& species, int& value) const {
  return NthEntry(modifiers, n, species, value);
}

bool SBMLReactionsEngine::WriteXml(FILE* file) const {
  SectionWriter w(file);
  // The size attribute is the record count; a store with no records writes size 0, which ReadXml
  // reads as nothing to replace.
  w.Open(0, kSection, Count());
  for (const auto& r : records_) {
    w.OpenPlain(3, "item");
    w.Field(6, "id", r.id);
    w.Field(6, "eccode", r.eccode);
    w.Field(6, "name", r.name);
    w.Field(6, "zwf", r.zwf);
    // These four texts are encoded so their line breaks survive as field text; ReadXml decodes the
    // same four.
    w.Field(6, "RKPMet", EncodeLineBreaks(r.RKPMet));
    w.Field(6, "RFMet", EncodeLineBreaks(r.RFMet));
    w.Field(6, "RSMet", EncodeLineBreaks(r.RSMet));
    w.Field(6, "RZWFMet", EncodeLineBreaks(r.RZWFMet));
    w.Field(6, "KineticLaw", r.KineticLaw);
    w.Field(6, "Reversible", BoolToString(r.Reversible));
    w.Field(6, "RiModelS", IntToString(r.RiModelS));
    w.Field(6, "Compartment", r.Compartment);
    w.Field(6, "Fast", BoolToString(r.Fast));
    WriteParticipants(w, kSubstrates, r.substrates);
    WriteParticipants(w, kProducts, r.products);
    WriteParticipants(w, kModifiers, r.modifiers);
    w.Close(3, "item");
  }
  w.Close(0, kSection);
  return w.ok();
}

bool SBMLReactionsEngine::ReadXml(FILE* file) {
  XmlSection section = ReadXmlSection(file, kSection);
  if (section.status != SectionStatus::Read) return false;
  bool ok = false;
  const int size = StringToInt(AttributeText(section.root, "size"), ok);
  // A size of 0, or one that is not a number, returns true without Clear, so the current records
  // stay. Otherwise the number of records read comes from the item elements, not from size.
  if (!ok || size == 0) return true;
  Clear();
  for (const TiXmlElement* item = section.root->FirstChildElement("item"); item;
       item = item->NextSiblingElement("item")) {
    // The thirteen texts are in WriteXml's field order (id, eccode, name, zwf, ...), not in the
    // struct's member order.
    const std::vector<std::string> t = PositionalTexts(item, "id", 13, true);
    SBMLReactions r;
    r.id = t[0];
    r.eccode = t[1];
    r.name = t[2];
    r.zwf = t[3];
    r.RKPMet = DecodeLineBreaks(t[4]);
    r.RFMet = DecodeLineBreaks(t[5]);
    r.RSMet = DecodeLineBreaks(t[6]);
    r.RZWFMet = DecodeLineBreaks(t[7]);
    r.KineticLaw = t[8];
    r.SetReversible(t[9]);
    r.SetRiModelS(t[10]);
    r.Compartment = t[11];
    r.SetFast(t[12]);
    // This steps over the thirteen fixed fields to reach the substrates' count element.
    const TiXmlElement* next = ElementAfter(item->FirstChildElement("id"), 13);
    next = ReadParticipants(next, r, false);
    // This second block holds the products.
    next = ReadParticipants(next, r, false);
    ReadParticipants(next, r, true);
    Add(r);
  }
  return true;
}
