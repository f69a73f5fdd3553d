/*
 * Writes the content records as a "listcontent" XML section with one "item" element per record
 * holding five text fields, and reads such a section back after emptying the store. Reading
 * returns false when the section is not read; writing returns the writer's status.
 */
#include "elements/content_engine.h"

#include <tinyxml.h>

#include "elements/xml_section.h"

namespace {
const char* const kSection = "listcontent";
}

bool contentEngine::WriteXml(FILE* file) const {
  SectionWriter w(file);
  w.Open(0, kSection, Count());
  for (const auto& r : records_) {
    w.OpenPlain(3, "item");
    w.Field(6, "id", r.id);
    w.Field(6, "author", r.author);
    w.Field(6, "title", r.title);
    w.Field(6, "year", r.year);
    w.Field(6, "additional", r.additional);
    w.Close(3, "item");
  }
  w.Close(0, kSection);
  return w.ok();
}

bool contentEngine::ReadXml(FILE* file) {
  Clear();
  XmlSection section = ReadXmlSection(file, kSection);
  if (section.status != SectionStatus::Read) return false;
  for (const TiXmlElement* item = section.root->FirstChildElement("item"); item;
       item = item->NextSiblingElement("item")) {
    // t holds five texts, which fill the record fields in the same order WriteXml writes them.
    const std::vector<std::string> t = PositionalTexts(item, "id", 5, false);
    content record;
    record.id = t[0];
    record.author = t[1];
    record.title = t[2];
    record.year = t[3];
    record.additional = t[4];
    Add(record);
  }
  return true;
}
