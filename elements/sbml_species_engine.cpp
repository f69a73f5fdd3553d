/*
 * Gives each species field a numeric code that is also the position of its element within an item.
 * Both writing and reading loop over codes 1 to kFieldCount through FieldText and SetFieldText, so
 * kElementNames, the Field enum and both switches must stay in the same order. Only commentdown
 * gets line-break encoding. ReadXml rebuilds the records whenever the section's size is not 0.
 */
#include "elements/sbml_species_engine.h"

#include <tinyxml.h>

#include "elements/xml_section.h"
#include "platform/numeric.h"

namespace {
const char* const kSection = "listSpecies";
// kElementNames[code - 1] names the element for a code; the sixteen entries run from kId to
// kCommentdown.
const char* const kElementNames[] = {"id",          "ECcode",        "Name",           "Alias",
                                     "Compartment", "Concentration", "SubstanceUnits", "SpatialSizeUnits",
                                     "ChargeS",     "Const",         "OnlySubUnits",   "BouCond",
                                     "Amount",      "rrule",         "comment",        "commentdown"};
}  // namespace

std::string SBMLSpecies::FieldText(int code) const {
  switch (code) {
    case kId:
      return id;
    case kECcode:
      return ECcode;
    case kName:
      return Name;
    case kAlias:
      return Alias;
    case kCompartment:
      return Compartment;
    case kConcentration:
      return DoubleToString(Concentration);
    case kSubstanceUnits:
      return SubstanceUnits;
    case kSpatialSizeUnits:
      return SpatialSizeUnits;
    case kChargeS:
      // A charge that was never set is written as an empty text, and reading that text leaves the
      // charge unset.
      return ChargeSet ? IntToString(ChargeS) : std::string();
    case kConst:
      return BoolToString(Const);
    case kOnlySubUnits:
      return BoolToString(OnlySubUnits);
    case kBouCond:
      return BoolToString(BouCond);
    case kAmount:
      return DoubleToString(Amount);
    case kRrule:
      return rrule;
    case kComment:
      return comment;
    case kCommentdown:
      return commentdown;
    default:
      return std::string();
  }
}

void SBMLSpecies::SetFieldText(int code, const std::string& text) {
  bool ok = false;
  switch (code) {
    case kId:
      id = text;
      break;
    case kECcode:
      ECcode = text;
      break;
    case kName:
      Name = text;
      break;
    case kAlias:
      Alias = text;
      break;
    case kCompartment:
      Compartment = text;
      break;
    case kConcentration: {
      const double v = StringToDouble(text, ok);
      if (ok) Concentration = v;
      break;
    }
    case kSubstanceUnits:
      SubstanceUnits = text;
      break;
    case kSpatialSizeUnits:
      SpatialSizeUnits = text;
      break;
    case kChargeS: {
      const double v = StringToDouble(text, ok);
      // "0" or empty text leaves ChargeS and ChargeSet as they are, while "2.0" sets ChargeS to 2
      // and ChargeSet to 1.
      if (ok && v != 0) {
        ChargeS = FloatToInt(v);
        ChargeSet = 1;
      }
      break;
    }
    case kConst:
      Const = StringToBool(text);
      break;
    case kOnlySubUnits:
      OnlySubUnits = StringToBool(text);
      break;
    case kBouCond:
      BouCond = StringToBool(text);
      break;
    case kAmount: {
      const double v = StringToDouble(text, ok);
      if (ok) Amount = v;
      break;
    }
    case kRrule:
      rrule = text;
      break;
    case kComment:
      comment = text;
      break;
    case kCommentdown:
      commentdown = text;
      break;
    default:
      break;
  }
}

void SBMLSpeciesEngine::CollectField(StringList& list, int code) const {
  // The list is cleared only when there are records, so an empty store leaves the caller's list as
  // it was.
  if (records_.empty()) return;
  list.clear();
  for (const auto& r : records_) list.push_back(r.FieldText(code));
}

bool SBMLSpeciesEngine::WriteXml(FILE* file) const {
  SectionWriter w(file);
  w.Open(0, kSection, Count());
  for (const auto& r : records_) {
    w.OpenPlain(3, "item");
    for (int code = 1; code <= SBMLSpecies::kFieldCount; ++code) {
      const std::string text = r.FieldText(code);
      // Only commentdown is encoded; comment is written as it stands.
      w.Field(6, kElementNames[code - 1], code == SBMLSpecies::kCommentdown ? EncodeLineBreaks(text) : text);
    }
    w.Close(3, "item");
  }
  w.Close(0, kSection);
  return w.ok();
}

bool SBMLSpeciesEngine::ReadXml(FILE* file) {
  XmlSection section = ReadXmlSection(file, kSection);
  if (section.status != SectionStatus::Read) return false;
  bool ok = false;
  const int size = StringToInt(AttributeText(section.root, "size"), ok);
  // A size of 0 returns true and keeps the current records; otherwise the store is rebuilt from
  // however many item elements there are.
  if (size == 0) return true;
  records_.clear();
  for (const TiXmlElement* item = section.root->FirstChildElement("item"); item;
       item = item->NextSiblingElement("item")) {
    std::vector<std::string> texts = PositionalTexts(item, "id", SBMLSpecies::kFieldCount, false);
    // Decoding happens before SetFieldText, to undo the encoding done on writing.
    texts[SBMLSpecies::kCommentdown - 1] = DecodeLineBreaks(texts[SBMLSpecies::kCommentdown - 1]);
    SBMLSpecies species;
    // Each code gets the text at its own position. A number field whose text does not convert
    // keeps its default, so Concentration and Amount stay 0.
    for (int code = 1; code <= SBMLSpecies::kFieldCount; ++code)
      species.SetFieldText(code, texts[static_cast<size_t>(code) - 1]);
    Add(species);
  }
  return true;
}
