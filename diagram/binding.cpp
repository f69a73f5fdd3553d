#include "diagram/binding.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QPair>
#include <algorithm>
#include <climits>
#include <QXmlStreamReader>
#include <string>
#include <utility>
#include <vector>

#include "diagram/number_text.h"
#include "platform/safe_save.h"
#include "platform/read_file.h"

ListIndexError::ListIndexError(int index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")") {}

QDomElement TxmlNode::Child(QLatin1String tag) const {
  // Compared without making the tag a QString: every value read looks a child up.
  for (QDomNode n = element_.firstChild(); !n.isNull(); n = n.nextSibling())
    if (n.isElement() && n.nodeName() == tag) return n.toElement();
  QDomElement created = doc_->createElement(QString(tag));
  element_.appendChild(created);
  return created;
}

namespace {

// The one text node of a value element; an element without children gets an empty one first.
QDomText singleTextNode(const DiagramDocument& doc, QDomElement& element) {
  const QDomNode first = element.firstChild();
  if (first.isNull()) {
    QDomText text = doc->createTextNode(QString());
    element.appendChild(text);
    return text;
  }
  if (!first.nextSibling().isNull() || !first.isText())
    throw DiagramFileError("Element does not contain a single text node");
  return first.toText();
}

std::string utf8(const QString& text) {
  return DiagramValueText(text);
}

}  // namespace

std::string DiagramValueText(QStringView text) {
  std::string out(std::size_t(text.size()), '\0');
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c >= 0x80) return text.toString().toStdString();
    out[std::size_t(i)] = char(c);
  }
  return out;
}

QString TxmlNode::ReadText(const char* tag) const {
  QDomElement e = Child(QLatin1String(tag));
  return singleTextNode(doc_, e).data();
}

void TxmlNode::WriteText(const char* tag, const QString& value) const {
  QDomElement e = Child(QLatin1String(tag));
  singleTextNode(doc_, e).setData(value);
}

QString TxmlNode::ReadAttribute(const char* name) const {
  const QString key = QString::fromLatin1(name);
  if (!element_.hasAttribute(key)) element_.setAttribute(key, QString());
  return element_.attribute(key);
}

void TxmlNode::WriteAttribute(const char* name, const QString& value) const {
  element_.setAttribute(QString::fromLatin1(name), value);
}

bool TxmlNode::ReadBool(const char* tag) const {
  return ParseDiagramBool(utf8(ReadText(tag)));
}
uint16_t TxmlNode::ReadUInt16(const char* tag) const {
  return ParseDiagramUInt16(utf8(ReadText(tag)));
}
int32_t TxmlNode::ReadInt32(const char* tag) const {
  return ParseDiagramInt32(utf8(ReadText(tag)));
}
uint32_t TxmlNode::ReadUInt32(const char* tag) const {
  return ParseDiagramUInt32(utf8(ReadText(tag)));
}
float TxmlNode::ReadFloat(const char* tag) const {
  return ParseDiagramFloat(utf8(ReadText(tag)));
}

void TxmlNode::WriteBool(const char* tag, bool value) const {
  WriteText(tag, QString::fromStdString(FormatDiagramBool(value)));
}
void TxmlNode::WriteUInt16(const char* tag, uint16_t value) const {
  WriteText(tag, QString::number(value));
}
void TxmlNode::WriteInt32(const char* tag, int32_t value) const {
  WriteText(tag, QString::number(value));
}
void TxmlNode::WriteUInt32(const char* tag, uint32_t value) const {
  WriteText(tag, QString::number(value));
}
void TxmlNode::WriteFloat(const char* tag, float value) const {
  WriteText(tag, QString::fromStdString(FormatDiagramFloat(value)));
}

IxmlGLShema NewGLShema() {
  auto doc = std::make_shared<QDomDocument>();
  doc->appendChild(
      doc->createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version=\"1.0\"")));
  QDomElement root = doc->createElement(QStringLiteral("GLShema"));
  doc->appendChild(root);
  return IxmlGLShema(doc, root);
}

namespace {

// Characters of XML 1.0 (the streaming reader lets some through in processing instructions).
bool allowedText(QStringView text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF) return false;
  }
  return true;
}

// A processing instruction's target must be an XML name (the streaming reader lets some others
// through that it refuses once written back).
bool isXmlName(QStringView name) {
  if (name.isEmpty()) return false;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar c = name[i];
    const bool start = c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char(':');
    const bool inner = start || c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.');
    if (i == 0 ? !start : !inner) return false;
  }
  return true;
}

// Refuses, with a message, a file the open must not take: larger than the limit, nested too deep,
// holding too many elements or attributes, declaring a document type (whose entities could expand
// without bound), or holding a character that XML does not allow. Each check is made on the token
// at hand, so one pass both checks a file and builds its document.
class LimitCheck {
 public:
  LimitCheck(const QByteArray& bytes, const DiagramFileLimits& limits) : limits_(limits) {
    if (bytes.size() > limits.maxBytes)
      throw DiagramFileError("The diagram file is larger than " + std::to_string(limits.maxBytes) + " bytes");
  }

  void Token(const QXmlStreamReader& reader) {
    switch (reader.tokenType()) {
      case QXmlStreamReader::DTD:
        throw DiagramFileError("The diagram file declares a document type, which a diagram file never holds");
      case QXmlStreamReader::StartElement:
        if (++depth_ > limits_.maxDepth)
          throw DiagramFileError("The diagram file nests elements deeper than " +
                                 std::to_string(limits_.maxDepth) + " levels");
        // Held for a text past the limit to be named; each level's room is reused.
        if (std::size_t(depth_) >= open_.size()) open_.resize(std::size_t(depth_) + 1);
        open_[std::size_t(depth_)].name.resize(0);
        open_[std::size_t(depth_)].name.append(reader.qualifiedName());
        open_[std::size_t(depth_)].text = 0;
        if (++elements_ > limits_.maxElements)
          throw DiagramFileError("The diagram file holds more than " + std::to_string(limits_.maxElements) +
                                 " elements");
        if (reader.attributes().size() > limits_.maxAttributes)
          throw DiagramFileError("An element of the diagram file has more than " +
                                 std::to_string(limits_.maxAttributes) + " attributes");
        break;
      case QXmlStreamReader::EndElement:
        --depth_;
        break;
      case QXmlStreamReader::Characters:
        // Text outside the root is refused by the parser itself.
        if (depth_ > 0) {
          Open& element = open_[std::size_t(depth_)];
          element.text += reader.text().size();
          if (element.text > limits_.maxTextLength)
            throw DiagramFileError(
                QStringLiteral(
                    "The element \"%1\" of the diagram file holds %2 characters of text (line %3); "
                    "the diagram reader holds at most %4")
                    .arg(element.name)
                    .arg(element.text)
                    .arg(reader.lineNumber())
                    .arg(limits_.maxTextLength)
                    .toStdString());
        }
        break;
      case QXmlStreamReader::ProcessingInstruction:
        if (!isXmlName(reader.processingInstructionTarget()) ||
            !allowedText(reader.processingInstructionData()))
          throw DiagramFileError("The diagram file holds a character that XML does not allow");
        break;
      case QXmlStreamReader::Comment:
        if (!allowedText(reader.text()))
          throw DiagramFileError("The diagram file holds a character that XML does not allow");
        break;
      default:
        break;
    }
  }

  static void ThrowIfError(const QXmlStreamReader& reader) {
    if (reader.hasError())
      throw DiagramFileError(QStringLiteral("%1 (line %2, column %3)")
                                 .arg(reader.errorString())
                                 .arg(reader.lineNumber())
                                 .arg(reader.columnNumber())
                                 .toStdString());
  }

 private:
  const DiagramFileLimits& limits_;
  int depth_ = 0;
  qint64 elements_ = 0;
  // Per level of nesting, the element open there and the characters of its text so far.
  struct Open {
    QString name;
    qint64 text = 0;
  };
  std::vector<Open> open_;
};

void checkLimits(const QByteArray& bytes, const DiagramFileLimits& limits) {
  LimitCheck check(bytes, limits);
  QXmlStreamReader reader(bytes);
  while (!reader.atEnd()) {
    reader.readNext();
    check.Token(reader);
  }
  LimitCheck::ThrowIfError(reader);
}

// The node's identity, which the DOM shows to derived classes only.
class NodeIdentity : public QDomNode {
 public:
  explicit NodeIdentity(const QDomNode& node) : QDomNode(node) {}
  const void* Key() const { return impl; }
};

// Owns a document read from a file, with the line on which each of its elements started: the DOM
// records lines only for a document it parsed itself.
struct ReadDocument {
  // In the order read; sorted by node when a line is first asked for (only a damaged file's
  // messages name lines, and sorting them cost a large diagram's open a tenth of a second).
  std::vector<std::pair<const void*, int>> lines;
  bool sorted = false;
  void operator()(QDomDocument* doc) const { delete doc; }
};

// Builds the document in the one pass of a streaming reader, as the DOM's own parser would build it
// (whitespace-only text dropped, the declaration kept as a processing instruction), with nothing
// copied twice. A diagram repeats a few tag names and short number texts over and over; each is held
// once and shared by every node that has it, which keeps a large diagram's document much smaller.
class DocumentBuilder {
 public:
  DocumentBuilder(const QByteArray& bytes, const DiagramFileLimits& limits)
      : bytes_(bytes), check_(bytes, limits), maxElements_(limits.maxElements) {}

  DiagramDocument Build() {
    DiagramDocument doc(new QDomDocument, ReadDocument{});
    ReadDocument& read = *std::get_deleter<ReadDocument>(doc);
    // Through a device the reader decodes the file a block at a time; given the bytes it would hold
    // the whole file decoded at once, twice the size of the file.
    QBuffer device;
    device.setData(bytes_);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader reader(&device);
    // Room for the line of every element up front (each element starts with a "<", and a file of
    // more elements is refused): growing the table would copy it over and over for a large file.
    read.lines.reserve(std::size_t(std::min<qint64>(bytes_.count('<'), maxElements_)));
    std::vector<QDomElement> open;
    const auto append = [&](const QDomNode& node) {
      if (open.empty()) {
        doc->appendChild(node);
      } else {
        open.back().appendChild(node);
      }
    };
    while (!reader.atEnd()) {
      reader.readNext();
      check_.Token(reader);
      switch (reader.tokenType()) {
        case QXmlStreamReader::StartDocument:
          if (!reader.documentVersion().isEmpty())
            append(doc->createProcessingInstruction(QStringLiteral("xml"), declaration(reader)));
          break;
        case QXmlStreamReader::StartElement: {
          QDomElement element = doc->createElement(names_.Get(reader.qualifiedName()));
          // The namespace declarations are attributes as the file wrote them.
          for (const QXmlStreamNamespaceDeclaration& n : reader.namespaceDeclarations())
            element.setAttribute(n.prefix().isEmpty() ? QStringLiteral("xmlns")
                                                      : QLatin1String("xmlns:") + n.prefix().toString(),
                                 n.namespaceUri().toString());
          const QXmlStreamAttributes attributes = reader.attributes();
          for (const QXmlStreamAttribute& a : attributes)
            element.setAttribute(a.qualifiedName().toString(), a.value().toString());
          append(element);
          read.lines.emplace_back(NodeIdentity(element).Key(), int(reader.lineNumber()));
          open.push_back(element);
          break;
        }
        case QXmlStreamReader::EndElement:
          open.pop_back();
          break;
        case QXmlStreamReader::Characters:
          if (reader.isCDATA()) {
            append(doc->createCDATASection(reader.text().toString()));
          } else if (!blank(reader.text())) {
            append(doc->createTextNode(reader.text().size() <= kSharedTextLength ? texts_.Get(reader.text())
                                                                                 : reader.text().toString()));
          }
          break;
        case QXmlStreamReader::Comment:
          append(doc->createComment(reader.text().toString()));
          break;
        case QXmlStreamReader::ProcessingInstruction:
          append(doc->createProcessingInstruction(reader.processingInstructionTarget().toString(),
                                                  reader.processingInstructionData().toString()));
          break;
        default:
          break;
      }
    }
    LimitCheck::ThrowIfError(reader);
    return doc;
  }

 private:
  static constexpr qsizetype kSharedTextLength = 12;

  // The writer always writes UTF-8, so a declaration naming another encoding is made to say so (it
  // would otherwise misname the bytes that follow); double quotes, as the writer writes them.
  static QString declaration(const QXmlStreamReader& reader) {
    QString data = QStringLiteral("version=\"%1\"").arg(reader.documentVersion());
    if (!reader.documentEncoding().isEmpty()) data += QLatin1String(" encoding=\"UTF-8\"");
    if (reader.isStandaloneDocument()) data += QLatin1String(" standalone=\"yes\"");
    return data;
  }

  // Text of white space only (by content, so also from character references) is not kept; character
  // data always is.
  static bool blank(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
  }

  // The last text held in each of a fixed number of slots, picked by the text's hash: a text that
  // repeats is held once, one seen once costs a slot and no growing table (which, for a large file,
  // cost more in lookups than the copies it saved).
  template <std::size_t Slots>
  class SharedTexts {
   public:
    QString Get(QStringView text) {
      QString& slot = slots_[qHash(text) & (Slots - 1)];
      if (slot.isNull() || slot != text) slot = text.toString();
      return slot;
    }

   private:
    std::vector<QString> slots_ = std::vector<QString>(Slots);
  };

  const QByteArray& bytes_;
  LimitCheck check_;
  qint64 maxElements_;
  SharedTexts<256> names_;
  SharedTexts<4096> texts_;
};

}  // namespace

int ReadLineNumber(const DiagramDocument& doc, const QDomNode& node) {
  ReadDocument* read = std::get_deleter<ReadDocument>(doc);
  if (!read) return node.lineNumber();
  if (!read->sorted) {
    std::sort(read->lines.begin(), read->lines.end());
    read->sorted = true;
  }
  const std::pair<const void*, int> key{NodeIdentity(node).Key(), INT_MIN};
  const auto it = std::lower_bound(read->lines.begin(), read->lines.end(), key);
  return it != read->lines.end() && it->first == key.first ? it->second : -1;
}

IxmlGLShema LoadGLShemaFromBytes(const QByteArray& bytes, const DiagramFileLimits& limits) {
  const DiagramDocument doc = DocumentBuilder(bytes, limits).Build();
  QDomElement root = doc->documentElement();
  if (root.isNull() || root.nodeName() != QLatin1String("GLShema")) return {};
  return IxmlGLShema(doc, root);
}

IxmlGLShema LoadGLShema(const QString& fileName, const DiagramFileLimits& limits) {
  // A pipe or a device is never opened: the read would block or never end.
  if (const std::string problem = ReadSourceProblem(fileName.toStdString()); !problem.empty())
    throw DiagramFileError(QStringLiteral("Cannot open file \"%1\". %2")
                               .arg(fileName, QString::fromStdString(problem))
                               .toStdString());
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw DiagramFileError(
        QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()).toStdString());
  if (file.size() > limits.maxBytes)
    throw DiagramFileError("The diagram file is larger than " + std::to_string(limits.maxBytes) + " bytes");
  return LoadGLShemaFromBytes(file.readAll(), limits);
}

namespace {

// Appended in place: the writer walks every node of a large document, and a copy per text or tag
// would cost more than the walk.
void appendEscaped(QString& out, QStringView text, bool attribute) {
  const auto special = [attribute](QChar c) {
    switch (c.unicode()) {
      case '&':
      case '<':
      case '>':
      case '\r':
        return true;
      case '"':
      case '\n':
      case '\t':
        return attribute;
      default:
        return false;
    }
  };
  if (std::none_of(text.begin(), text.end(), special)) {
    out += text;
    return;
  }
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '&':
        out += QLatin1String("&amp;");
        break;
      case '<':
        out += QLatin1String("&lt;");
        break;
      case '>':
        out += QLatin1String("&gt;");
        break;
      case '"':
        out += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
        break;
      case '\n':
        out += attribute ? QLatin1String("&#xa;") : QLatin1String("\n");
        break;
      case '\r':
        out += QLatin1String("&#xd;");
        break;
      case '\t':
        out += attribute ? QLatin1String("&#x9;") : QLatin1String("\t");
        break;
      default:
        out += c;
    }
  }
}

// The DOM keeps attributes unordered, so they are written sorted by name: the same document always
// gives the same bytes (the program's own files carry no attributes at all).
void writeStartTag(const QDomElement& e, QString& out) {
  out += QLatin1Char('<');
  out += e.tagName();
  if (!e.hasAttributes()) return;
  const QDomNamedNodeMap attributes = e.attributes();
  QList<QPair<QString, QString>> sorted;
  for (int i = 0; i < attributes.count(); ++i) {
    const QDomAttr a = attributes.item(i).toAttr();
    sorted.append({a.name(), a.value()});
  }
  std::sort(sorted.begin(), sorted.end());
  for (const auto& [name, value] : sorted) {
    out += QLatin1Char(' ');
    out += name;
    out += QLatin1String("=\"");
    appendEscaped(out, value, true);
    out += QLatin1Char('"');
  }
}

void writeEndTag(const QDomElement& e, QString& out) {
  out += QLatin1String("</");
  out += e.tagName();
  out += QLatin1Char('>');
}

void writeNode(const QDomNode& node, QString& out) {
  switch (node.nodeType()) {
    case QDomNode::ElementNode: {
      const QDomElement e = node.toElement();
      writeStartTag(e, out);
      // An element with nothing to write (no children, or one empty text) is written empty, as
      // the parser gives it back.
      out += QLatin1Char('>');
      const qsizetype start = out.size();
      for (QDomNode c = e.firstChild(); !c.isNull(); c = c.nextSibling()) writeNode(c, out);
      if (out.size() == start) {
        out.insert(start - 1, QLatin1Char('/'));
        return;
      }
      writeEndTag(e, out);
      return;
    }
    case QDomNode::CDATASectionNode:
      out += QLatin1String("<![CDATA[");
      out += node.toCDATASection().data();
      out += QLatin1String("]]>");
      return;
    case QDomNode::TextNode:
      appendEscaped(out, node.toText().data(), false);
      return;
    case QDomNode::CommentNode:
      out += QLatin1String("<!--");
      out += node.toComment().data();
      out += QLatin1String("-->");
      return;
    case QDomNode::ProcessingInstructionNode: {
      const QDomProcessingInstruction pi = node.toProcessingInstruction();
      out += QLatin1String("<?");
      out += pi.target();
      if (!pi.data().isEmpty()) {
        out += QLatin1Char(' ');
        out += pi.data();
      }
      out += QLatin1String("?>");
      if (pi.target() == QLatin1String("xml")) out += QLatin1Char('\n');
      return;
    }
    default:
      return;
  }
}

}  // namespace

namespace {

bool isViewTag(const QString& tag) {
  return tag == QLatin1String("DisplaceX") || tag == QLatin1String("DisplaceY") ||
         tag == QLatin1String("Scale");
}

constexpr QCryptographicHash::Algorithm kWorkDigest = QCryptographicHash::Blake2b_256;

// The work text as it is written. A digest is taken of it piece by piece, so that telling whether a
// large diagram changed never holds its whole text (tens of megabytes, fresh pages on every open).
class WorkText {
 public:
  explicit WorkText(QCryptographicHash* digest = nullptr) : digest_(digest) {}

  QString out;

  // Called where everything written so far is final: what follows neither removes it nor inserts
  // into it. A surrogate pair is never split between pieces, so the digest is that of the whole
  // text in UTF-8.
  void Settle() {
    if (!digest_ || out.size() < kPiece) return;
    const qsizetype whole = out.back().isHighSurrogate() ? out.size() - 1 : out.size();
    const QByteArray piece = QStringView(out).first(whole).toUtf8();
    digest_->addData(piece);
    out.remove(0, whole);
  }

  QByteArray Finish() {
    if (!digest_) return out.toUtf8();
    digest_->addData(out.toUtf8());
    out.clear();
    return digest_->result();
  }

 private:
  static constexpr qsizetype kPiece = qsizetype{1} << 16;
  QCryptographicHash* digest_;
};

// Writes the element less what is not work, in one walk and without a copy of the document; whether
// anything of it was kept. A kept element is always written with its end tag, so that one holding
// an empty text differs from one that is dropped. An element is dropped only while nothing of its
// content was written; once something is, it and every element around it are kept.
bool writeWork(const QDomElement& e, WorkText& text, bool page) {
  QString& out = text.out;
  const qsizetype start = out.size();
  writeStartTag(e, out);
  out += QLatin1Char('>');
  bool kept = e.hasAttributes();
  for (QDomNode c = e.firstChild(); !c.isNull(); c = c.nextSibling()) {
    if (!c.isElement()) {
      writeNode(c, out);
      kept = true;
      text.Settle();
    } else if (const QDomElement child = c.toElement(); !(page && isViewTag(child.tagName()))) {
      if (writeWork(child, text, false)) {
        kept = true;
        text.Settle();
      }
    }
  }
  if (!kept && !page) {
    out.truncate(start);
    return false;
  }
  writeEndTag(e, out);
  return true;
}

}  // namespace

QByteArray GLShemaWorkBytes(const IxmlGLShema& root) {
  if (!root) return {};
  WorkText text;
  writeWork(root.Element(), text, true);
  return text.Finish();
}

QByteArray GLShemaWorkDigest(const IxmlGLShema& root) {
  QCryptographicHash digest(kWorkDigest);
  WorkText text(&digest);
  if (root) writeWork(root.Element(), text, true);
  return text.Finish();
}

QByteArray GLShemaNodeBytes(const TxmlNode& node) {
  QString out;
  writeNode(node.Element(), out);
  return out.toUtf8();
}

QByteArray GLShemaBytes(const IxmlGLShema& root) {
  QString out;
  for (QDomNode n = root.Document()->firstChild(); !n.isNull(); n = n.nextSibling()) writeNode(n, out);
  return out.toUtf8();
}

void SaveGLShema(const IxmlGLShema& root, const QString& fileName) {
  // What the open would refuse is not written (with the open's message), so that every saved
  // diagram opens again; the file is left as it was.
  const QByteArray bytes = GLShemaBytes(root);
  checkLimits(bytes, DiagramFileLimits{});
  SafeSave file(fileName.toStdString());
  if (!file.open())
    throw DiagramFileError(QStringLiteral("Cannot create file \"%1\". %2")
                               .arg(fileName, QString::fromStdString(file.error()))
                               .toStdString());
  if (!file.write(std::string_view(bytes.constData(), std::size_t(bytes.size()))) || !file.commit())
    throw DiagramFileError(QStringLiteral("Cannot write file \"%1\". %2")
                               .arg(fileName, QString::fromStdString(file.error()))
                               .toStdString());
}

namespace {

void writePlayerDefaults(const TxmlPlayer& p) {
  p.Set_Vmax(1);
  p.Set_Vmin(0);
  p.Set_Cmax(1);
  p.Set_Cmin(0);
  p.Set_Tmax(10);
  p.Set_csec(15);
  p.Set_HV(30);
  p.Set_RC(50);
  p.Set_E(0.5f);
  p.Set_screensize(QStringLiteral("800*600"));
  p.Set_PBtext(QStringLiteral("Progress Bar"));
  p.Set_PBx(30);
  p.Set_PBy(10);
}

}  // namespace

void WriteNewDiagramContent(const IxmlGLShema& root) {
  root.Set_WidthCanvas(800);
  root.Set_HeightCanvas(600);
  root.Set_DisplaceX(400);
  root.Set_DisplaceY(300);
  root.Set_Scale(1);
  root.Set_Caption(QStringLiteral("New Shema"));
  root.Get_Grid().Set_LineEvery(100);
  root.Get_Grid().Set_Subdevision(5);
  root.Get_CurPen().Set_Color(0);
  root.Get_CurPen().Set_Width(2);
  root.Get_CurBrush().Set_Color(12632256);
  root.Get_CurBrush().Set_KTransparent(100);
  root.Get_CurPen().Set_Stripple_Factor(1);
  root.Get_CurPen().Set_Stripple_Pattern(0xFFFF);
  root.Get_CurPen().Set_Visible(true);
  const TxmlFont font = root.Get_CurFont();
  font.Set_Color(0);
  font.Set_Name(QStringLiteral("Arial"));
  font.Set_Size(9);
  font.Set_Bold(false);
  font.Set_Italic(false);
  root.Get_Grid().Set_Visible(true);
  root.Set_h0(2);
  root.Set_h1(40);
  root.Set_r0(3);
  root.Set_r1(15);
  root.Set_angle0(25);
  root.Set_angle1(85);
  writePlayerDefaults(root.Get_Player());
}

void FillMissingPlayerValues(const IxmlGLShema& root) {
  const IxmlGLShema defaults = NewGLShema();
  writePlayerDefaults(defaults.Get_Player());
  QDomElement player = root.Get_Player().Element();
  const DiagramDocument& doc = root.Document();
  for (QDomElement d = defaults.Get_Player().Element().firstChildElement(); !d.isNull();
       d = d.nextSiblingElement()) {
    QDomElement value = player.firstChildElement(d.tagName());
    if (!value.isNull() && value.hasChildNodes()) continue;
    if (value.isNull()) value = player.appendChild(doc->createElement(d.tagName())).toElement();
    value.appendChild(doc->createTextNode(d.text()));
  }
}

void FillPlayerDefaults(const IxmlGLShema& root) {
  if (root.Element().firstChildElement(QStringLiteral("Player")).isNull()) {
    writePlayerDefaults(root.Get_Player());
    return;
  }
  const TxmlPlayer p = root.Get_Player();
  if (p.Get_Vmax() == 0) p.Set_Vmax(1);
  p.Get_Vmin();
  if (p.Get_Cmax() == 0) p.Set_Cmax(1);
  p.Get_Cmin();
  if (p.Get_Tmax() == 0) p.Set_Tmax(10);
  if (p.Get_HV() == 0) p.Set_HV(30);
  if (p.Get_RC() == 0) p.Set_RC(50);
  if (p.Get_csec() == 0) p.Set_csec(15);
  if (p.Get_E() == 0) p.Set_E(0.5f);
  if (p.Get_PBtext().isEmpty()) p.Set_PBtext(QStringLiteral("Progress Bar"));
  if (p.Get_PBx() == 0) p.Set_PBx(30);
  if (p.Get_PBy() == 0) p.Set_PBy(10);
  if (p.Get_screensize().isEmpty()) p.Set_screensize(QStringLiteral("800*600"));
}
