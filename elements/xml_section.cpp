#include "elements/xml_section.h"

#include "core/store/message_log.h"

#include <tinyxml.h>

#include "elements/string_helpers.h"

namespace {

const char* const kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

std::string Escape(const std::string& value, bool attribute) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        if (attribute) {
          out += "&quot;";
          break;
        }
        [[fallthrough]];
      default:
        out += c;
    }
  }
  return out;
}

// Tag lines are recognised by their start (after blanks), so a value that merely holds the
// section's name never ends the copy: values are escaped and cannot start with "<".
std::string TrimmedStart(const std::string& line) {
  size_t at = line.find_first_not_of(" \t");
  return at == std::string::npos ? std::string() : line.substr(at);
}

bool IsOpeningTag(const std::string& line, const std::string& section) {
  const std::string t = TrimmedStart(line);
  const std::string head = "<" + section;
  if (t.compare(0, head.size(), head) != 0 || t.size() == head.size()) return false;
  const char next = t[head.size()];
  return next == '>' || next == ' ' || next == '\t' || next == '/' || next == '\r' || next == '\n';
}

// A line as a file copy of it holds it: up to its first NUL, as a C string is written.
void appendAsFileLine(std::string& text, const std::string& line) {
  text.append(line.c_str());
}

// Every CR LF pair and every lone CR as one LF, as an XML reader sees the line ends of a file.
std::string normalizedLineEnds(const std::string& text) {
  if (text.find('\r') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
      continue;
    }
    out += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  return out;
}

bool HoldsClosingTag(const std::string& line, const std::string& section) {
  return line.find("</" + section + ">") != std::string::npos;
}

bool IsSelfClosing(const std::string& line) {
  const size_t end = line.find_last_not_of(" \t\r\n");
  return end != std::string::npos && end > 0 && line[end] == '>' && line[end - 1] == '/';
}

}  // namespace

std::string XmlEscape(const std::string& value) {
  return Escape(value, false);
}
std::string XmlAttributeEscape(const std::string& value) {
  return Escape(value, true);
}

void SectionWriter::Line(int indent, const std::string& text) {
  if (std::fprintf(file_, "%*s%s\n", indent, "", text.c_str()) < 0) ok_ = false;
}

void SectionWriter::Open(int indent, const char* name, int size, const std::string& moreAttributes) {
  Line(indent, std::string("<") + name + " size=\"" + IntToString(size) + "\"" + moreAttributes + ">");
}

void SectionWriter::OpenPlain(int indent, const char* name) {
  Line(indent, std::string("<") + name + ">");
}

void SectionWriter::Close(int indent, const char* name) {
  Line(indent, std::string("</") + name + ">");
}

void SectionWriter::Field(int indent, const char* name, const std::string& value) {
  Line(indent, std::string("<") + name + ">" + XmlEscape(value) + "</" + name + ">");
}

void XmlSectionCheck::Feed(const std::string& text) {
  if (!problem_.empty()) return;
  bytes_ += static_cast<long>(text.size());
  if (bytes_ > limits_.bytes) {
    problem_ = "larger than " + IntToString(static_cast<int>(limits_.bytes >> 20)) + " MB";
    return;
  }
  for (char c : text) {
    switch (state_) {
      case State::Text:
        if (c == '<') state_ = State::TagStart;
        break;
      case State::TagStart:
        if (c == '/') {
          state_ = State::CloseTag;
        } else if (c == '?' || c == '!') {
          state_ = State::Other;
        } else {
          state_ = State::OpenTag;
          attributes_ = 0;
          quote_ = 0;
          if (++elements_ > limits_.elements) {
            problem_ = "more than " + IntToString(static_cast<int>(limits_.elements)) + " elements";
            return;
          }
          if (++depth_ > limits_.depth) {
            problem_ = "nested deeper than " + IntToString(limits_.depth) + " levels";
            return;
          }
        }
        break;
      case State::OpenTag:
        if (quote_) {
          if (c == quote_) quote_ = 0;
        } else if (c == '"' || c == '\'') {
          quote_ = c;
        } else if (c == '=') {
          if (++attributes_ > limits_.attributesPerTag) {
            problem_ = "more than " + IntToString(limits_.attributesPerTag) + " attributes on one tag";
            return;
          }
        } else if (c == '>') {
          if (last_ == '/') --depth_;
          state_ = State::Text;
        }
        break;
      case State::CloseTag:
        if (c == '>') {
          if (depth_ > 0) --depth_;
          state_ = State::Text;
        }
        break;
      case State::Other:
        if (c == '>') state_ = State::Text;
        break;
    }
    last_ = c;
  }
}

XmlSection::XmlSection() = default;
XmlSection::XmlSection(XmlSection&&) noexcept = default;
XmlSection::~XmlSection() = default;

XmlSection ReadXmlSection(FILE* file, const char* section) {
  XmlSection result;
  const std::string name = section;
  const long start = std::ftell(file);
  std::string line;
  bool found = false;
  for (;;) {
    ReadLine(file, line);
    if (line.empty()) break;
    if (IsOpeningTag(line, name)) {
      found = true;
      break;
    }
  }
  if (!found) {
    std::clearerr(file);
    if (start >= 0) std::fseek(file, start, SEEK_SET);
    result.status = SectionStatus::Missing;
    return result;
  }

  // The section is parsed from memory: a work file written only to be read back at once would cost
  // a file's creation, writing and removal per section of every model opened.
  XmlSectionCheck check;
  check.Feed(line);
  std::string text = kXmlDeclaration;
  appendAsFileLine(text, line);
  if (!HoldsClosingTag(line, name) && !IsSelfClosing(line)) {
    const long body = std::ftell(file);
    bool closed = false;
    for (;;) {
      ReadLine(file, line);
      if (line.empty()) break;
      // A refused section is still read to its end, so later sections can be found.
      check.Feed(line);
      if (check.Problem().empty()) appendAsFileLine(text, line);
      if (HoldsClosingTag(line, name)) {
        closed = true;
        break;
      }
    }
    // Without its closing tag the section does not parse; going back to its first body line lets
    // the later sections still be found.
    if (!closed && body >= 0) {
      std::clearerr(file);
      std::fseek(file, body, SEEK_SET);
    }
  }
  if (!check.Problem().empty()) {
    // The parser recurses per level and compares every attribute with the others: such a
    // section could exhaust the stack or take minutes.
    const std::string message = "WARNING: XML section <" + name + "> refused: " + check.Problem() + "\n";
    log_message(message.c_str());
    result.status = SectionStatus::Refused;
    return result;
  }

  // Values are bytes and may be Latin-1, which a UTF-8 parse misreads (a lone "\xe9" before "</"
  // swallows the end tag); the byte-wise parse passes UTF-8 and Latin-1 through unchanged.
  auto document = std::make_unique<TiXmlDocument>();
  document->Parse(normalizedLineEnds(text).c_str(), nullptr, TIXML_ENCODING_LEGACY);
  TiXmlElement* root = document->Error() ? nullptr : document->FirstChildElement(section);
  if (root == nullptr) {
    result.status = SectionStatus::Unreadable;
    return result;
  }
  result.status = SectionStatus::Read;
  result.root = root;
  result.document = std::move(document);
  return result;
}

std::string NodeText(const TiXmlNode* node) {
  if (node == nullptr) return std::string();
  const TiXmlNode* child = node->FirstChild();
  if (child == nullptr || child->ToText() == nullptr) return std::string();
  return child->Value();
}

std::vector<std::string> PositionalTexts(const TiXmlElement* item, const char* first, int count,
                                         bool elementsOnly, bool* found) {
  std::vector<std::string> texts(static_cast<size_t>(count));
  const TiXmlNode* node = item ? item->FirstChildElement(first) : nullptr;
  if (found) *found = node != nullptr;
  for (int k = 0; k < count && node != nullptr; ++k) {
    texts[static_cast<size_t>(k)] = NodeText(node);
    node = elementsOnly ? static_cast<const TiXmlNode*>(node->NextSiblingElement()) : node->NextSibling();
  }
  return texts;
}

const TiXmlElement* ElementAfter(const TiXmlElement* from, int steps) {
  while (from != nullptr && steps-- > 0) from = from->NextSiblingElement();
  return from;
}

std::string AttributeText(const TiXmlElement* element, const char* name) {
  const char* value = element ? element->Attribute(name) : nullptr;
  return value ? std::string(value) : std::string();
}
