#pragma once
// The XML element sections of the model file: every store appends its section as indented lines,
// and reads it back by collecting the section's lines and parsing them.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;

// "&", "<" and ">" as entities; in attribute values the double quote too.
std::string XmlEscape(const std::string& value);
std::string XmlAttributeEscape(const std::string& value);

// Appends lines to an open model file; remembers whether any write failed.
class SectionWriter {
 public:
  explicit SectionWriter(FILE* file) : file_(file) {}
  // "<name size="count">" (plus further attributes already formatted, with a leading blank).
  void Open(int indent, const char* name, int size, const std::string& moreAttributes = std::string());
  void OpenPlain(int indent, const char* name);  // "<name>"
  void Close(int indent, const char* name);      // "</name>"
  // "<name>value</name>" with the value escaped.
  void Field(int indent, const char* name, const std::string& value);
  bool ok() const { return ok_; }

 private:
  void Line(int indent, const std::string& text);
  FILE* file_;
  bool ok_ = true;
};

enum class SectionStatus {
  Read,        // parsed, root element found
  Missing,     // no opening tag before the end of the file (the file is rewound)
  Unreadable,  // copied but not parseable, or no element of the section's name
  Refused,     // beyond the section limits below; not parsed
};

// Limits of one section, far above anything the program writes (three levels, three attributes
// on a tag): a deeper, wider or larger section is refused before it is parsed.
struct XmlSectionLimits {
  int depth = 64;
  int attributesPerTag = 64;
  long elements = 200000;
  long bytes = 64L << 20;
};
// The check behind ReadXmlSection: empty when the text (fed line by line) is within the limits,
// else the reason.
class XmlSectionCheck {
 public:
  explicit XmlSectionCheck(const XmlSectionLimits& limits = XmlSectionLimits()) : limits_(limits) {}
  void Feed(const std::string& text);
  const std::string& Problem() const { return problem_; }

 private:
  XmlSectionLimits limits_;
  std::string problem_;
  long bytes_ = 0, elements_ = 0;
  int depth_ = 0, attributes_ = 0;
  enum class State { Text, TagStart, OpenTag, CloseTag, Other } state_ = State::Text;
  char quote_ = 0;
  char last_ = 0;
};

// A section read from the model file: the parsed document and its root element.
struct XmlSection {
  SectionStatus status = SectionStatus::Missing;
  std::unique_ptr<TiXmlDocument> document;
  TiXmlElement* root = nullptr;  // the document's first element named like the section
  XmlSection();
  XmlSection(XmlSection&&) noexcept;
  ~XmlSection();
};

// Scans the model file from its position for the section's opening tag line and collects it up to
// its closing tag line, then parses it. A section that is
// not found leaves the file where it was, one beyond the limits is logged and refused, and one whose closing
// tag is missing leaves it after its opening line, so later sections can still be found.
XmlSection ReadXmlSection(FILE* file, const char* section);

// The text of a node's first child when that child is text, else empty.
std::string NodeText(const TiXmlNode* node);
// The first child element named `first` and the values of the `count` - 1 nodes (or elements, when
// elementsOnly) after it, by position: count texts, empty where the item ends early or when there
// is no such child. found tells whether the first child exists.
std::vector<std::string> PositionalTexts(const TiXmlElement* item, const char* first, int count,
                                         bool elementsOnly, bool* found = nullptr);
// The element `steps` elements after `from` (0 gives `from`); null when the parent ends first.
const TiXmlElement* ElementAfter(const TiXmlElement* from, int steps);
// The attribute as text; empty when absent.
std::string AttributeText(const TiXmlElement* element, const char* name);
