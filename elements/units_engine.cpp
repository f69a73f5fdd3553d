/*
 * Keeps the units read from model files in three id-keyed lists (units with a kind, units without
 * one, and unit definitions) and writes chosen definitions back as the listUnits section. ReadXml
 * hands each part of a definition to AddUnit or AddKindlessUnit before storing it in the
 * definition, so a part renamed by AddUnit keeps its new id there. WriteXml later looks parts up
 * by that id and takes their values from units_.
 */
#include "elements/units_engine.h"

#include <tinyxml.h>

#include "elements/xml_section.h"

namespace {

const char* const kSection = "listUnits";

// Multiplier and offset: one digit, the point, six digits and a two-digit signed exponent.
std::string ExponentText(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%e", value);
  return buffer;
}

// Linear search: the first entry with the id, or null.
template <typename T>
const T* FindById(const std::vector<T>& list, const std::string& id) {
  for (const auto& entry : list)
    if (entry.id == id) return &entry;
  return nullptr;
}

}  // namespace

// Numbers are compared at six significant digits: multipliers 1.0 and 1.0000001 both give "1", so
// AddUnit treats such units as the same.
std::string SBMLUnit::TextForm() const {
  return kind + IntToString(exponent) + IntToString(scale) + DoubleToString(multiplier) +
         DoubleToString(offset);
}

CvlmUnitsEngine::~CvlmUnitsEngine() {
  // Deleting the holder closes the connection through CloseDbConnection.
  connection_.reset();
}

const SBMLUnit* CvlmUnitsEngine::FindUnit(const std::string& id) const {
  return FindById(units_, id);
}
const SBMLUnit* CvlmUnitsEngine::FindKindlessUnit(const std::string& id) const {
  return FindById(kindless_, id);
}
const SBMLUnitDefinition* CvlmUnitsEngine::FindDefinition(const std::string& id) const {
  return FindById(definitions_, id);
}

void CvlmUnitsEngine::AddUnit(SBMLUnit& unit) {
  // A unit whose id is already held by a kindless unit is not added at all.
  if (unit.id.empty() || FindKindlessUnit(unit.id)) return;
  if (const SBMLUnit* stored = FindUnit(unit.id)) {
    if (stored->TextForm() == unit.TextForm()) return;
    // A free name is sought in units_ only: with "unit1" taken, the clashing unit becomes "unit2".
    for (int n = 1;; ++n) {
      const std::string id = "unit" + IntToString(n);
      if (!FindUnit(id)) {
        unit.id = id;
        break;
      }
    }
  }
  units_.push_back(unit);
}

void CvlmUnitsEngine::AddKindlessUnit(const SBMLUnit& unit) {
  if (unit.id.empty() || FindKindlessUnit(unit.id)) return;
  kindless_.push_back(unit);
}

void CvlmUnitsEngine::AddDefinition(const SBMLUnitDefinition& definition) {
  if (definition.id.empty() || FindDefinition(definition.id)) return;
  definitions_.push_back(definition);
}

bool CvlmUnitsEngine::WriteXml(FILE* file, const StringList& unitNames) const {
  SectionWriter w(file);
  w.Open(0, kSection, static_cast<int>(unitNames.size()));
  for (const std::string& name : unitNames) {
    const SBMLUnitDefinition* definition = FindDefinition(name);
    if (definition == nullptr) continue;
    w.OpenPlain(3, "item");
    w.Field(6, "id", definition->id);
    w.Field(6, "name", definition->name);
    w.Open(6, "unitList", static_cast<int>(definition->units.size()));
    for (const SBMLUnit& part : definition->units) {
      w.OpenPlain(9, "item");
      w.Field(12, "id", part.id);
      // The data always come from the stored unit of that id.
      const SBMLUnit* unit = FindUnit(part.id);
      // A part whose id is found only among kindless units gets empty fields.
      w.Field(12, "kind", unit ? unit->kind : std::string());
      w.Field(12, "exponent", unit ? IntToString(unit->exponent) : std::string());
      w.Field(12, "scale", unit ? IntToString(unit->scale) : std::string());
      w.Field(12, "multiplier", unit ? ExponentText(unit->multiplier) : std::string());
      w.Field(12, "offset", unit ? ExponentText(unit->offset) : std::string());
      w.Close(9, "item");
    }
    w.Close(6, "unitList");
    w.Close(3, "item");
  }
  w.Close(0, kSection);
  return w.ok();
}

bool CvlmUnitsEngine::ReadXml(FILE* file) {
  XmlSection section = ReadXmlSection(file, kSection);
  if (section.status != SectionStatus::Read) return false;
  for (const TiXmlElement* item = section.root->FirstChildElement("item"); item;
       item = item->NextSiblingElement("item")) {
    const TiXmlElement* idElement = item->FirstChildElement("id");
    if (idElement == nullptr) continue;
    SBMLUnitDefinition definition;
    definition.id = NodeText(idElement);
    // The name and the unit list are taken by position, as the first and second elements after id,
    // whatever their tags.
    definition.name = NodeText(ElementAfter(idElement, 1));
    const TiXmlElement* unitList = ElementAfter(idElement, 2);
    for (const TiXmlElement* part = unitList ? unitList->FirstChildElement("item") : nullptr; part;
         part = part->NextSiblingElement("item")) {
      bool found = false;
      // The six texts are read by position as id, kind, exponent, scale, multiplier and offset.
      // Missing or non-numeric texts convert to 0, overriding the default exponent 1.
      const std::vector<std::string> t = PositionalTexts(part, "id", 6, true, &found);
      if (!found) continue;
      bool ok = false;
      SBMLUnit unit;
      unit.id = t[0];
      unit.kind = t[1];
      unit.exponent = StringToInt(t[2], ok);
      unit.scale = StringToInt(t[3], ok);
      unit.multiplier = StringToDouble(t[4], ok);
      unit.offset = StringToDouble(t[5], ok);
      if (!unit.kind.empty())
        AddUnit(unit);
      else
        AddKindlessUnit(unit);
      definition.units.push_back(unit);
    }
    // A definition whose id is already stored is dropped, but its units were added above.
    AddDefinition(definition);
  }
  return true;
}
