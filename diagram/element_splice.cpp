#include "diagram/element_splice.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>

#include <cstring>

#include "diagram/binding.h"

namespace {

// The markup characters the scan below looks for: the scan reads bytes, so each must be its own
// byte in the file's encoding and never part of another character.
constexpr char kMarkup[] = "<>&\"'[]-?!/= \t\r\n";

bool isUtf8(const QString& name) {
  return name.isEmpty() || name.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0 ||
         name.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0;
}

// An encoding the byte scan can read: ASCII bytes are themselves, one at a time, and no other
// byte joins the markup byte after it into one character (single-byte encodings such as the
// ISO-8859 and Windows code pages; UTF-8 is known to be so).
bool scannable(const QString& name) {
  if (isUtf8(name)) return true;
  const QByteArray codec = name.toLatin1();
  QStringDecoder probe(codec.constData(), QStringDecoder::Flag::Stateless);
  if (!probe.isValid()) return false;
  for (int b = 0; b < 0x80; ++b) {
    QStringDecoder d(codec.constData(), QStringDecoder::Flag::Stateless);
    const QString c = d.decode(QByteArray(1, char(b)));
    if (d.hasError() || c.size() != 1 || c[0].unicode() != b) return false;
  }
  for (int b = 0x80; b < 0x100; ++b) {
    for (const char* m = kMarkup; *m; ++m) {
      QStringDecoder d(codec.constData(), QStringDecoder::Flag::Stateless);
      const QString c = d.decode(QByteArray(1, char(b)) + *m);
      if (c.isEmpty() || c.back() != QLatin1Char(*m) || c.size() > 2) return false;
    }
  }
  return true;
}

// The element's text in the file's encoding; a character the encoding cannot hold becomes a
// character reference (the writer puts such characters only in text and attribute values).
QByteArray encode(const QString& text, const QString& name) {
  if (isUtf8(name)) return text.toUtf8();
  const QByteArray codec = name.toLatin1();
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size();) {
    const char32_t c = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()
                           ? QChar::surrogateToUcs4(text[i], text[i + 1])
                           : text[i].unicode();
    const qsizetype length = c > 0xFFFF ? 2 : 1;
    if (c < 0x80) {
      out += char(c);
    } else {
      const QStringView one = QStringView(text).mid(i, length);
      QStringEncoder e(codec.constData(), QStringEncoder::Flag::Stateless);
      const QByteArray bytes = e.encode(one);
      QStringDecoder d(codec.constData(), QStringDecoder::Flag::Stateless);
      const QString back = d.decode(bytes);
      if (!e.hasError() && !d.hasError() && back == one)
        out += bytes;
      else
        out += "&#x" + QByteArray::number(uint(c), 16) + ';';
    }
    i += length;
  }
  return out;
}

// Where the element lies: [from, to) of the root's first child named tag, or from == to at the
// root's end tag when it has none. Reads the markup of a document the reader has taken (comments,
// character data, processing instructions and quoted attribute values may hold anything).
struct Place {
  qsizetype from = -1, to = -1;
};

bool locate(const QByteArray& file, qsizetype start, const QByteArray& tag, Place& place,
            std::string& problem) {
  const char* b = file.constData();
  const qsizetype n = file.size();
  const auto startsWith = [&](qsizetype i, const char* s) {
    const std::size_t k = std::strlen(s);
    return i + qsizetype(k) <= n && std::memcmp(b + i, s, k) == 0;
  };
  const auto skipPast = [&](qsizetype i, const char* end) {
    const qsizetype j = file.indexOf(end, i);
    return j < 0 ? n + 1 : j + qsizetype(std::strlen(end));
  };
  const auto nameEnd = [&](qsizetype i) {
    while (i < n && !std::strchr("/> \t\r\n", b[i])) ++i;
    return i;
  };
  int depth = 0;
  qsizetype i = start;
  while (i < n) {
    if (b[i] != '<') {
      const void* next = std::memchr(b + i, '<', std::size_t(n - i));
      if (!next) break;
      i = static_cast<const char*>(next) - b;
      continue;
    }
    if (startsWith(i, "<?")) {
      i = skipPast(i + 2, "?>");
    } else if (startsWith(i, "<!--")) {
      i = skipPast(i + 4, "-->");
    } else if (startsWith(i, "<![CDATA[")) {
      i = skipPast(i + 9, "]]>");
    } else if (startsWith(i, "<!")) {
      // The open refuses a document type, so a file that holds one has changed since it opened.
      problem = "it declares a document type";
      return false;
    } else if (startsWith(i, "</")) {
      const qsizetype end = skipPast(i + 2, ">");
      if (--depth == 0) {
        // The root's end: the element is appended as its last child.
        place.from = place.to = i;
        return true;
      }
      if (depth == 1 && place.from >= 0) {
        place.to = end;
        return true;
      }
      i = end;
    } else {
      const qsizetype name = i + 1;
      qsizetype j = nameEnd(name);
      const bool wanted = depth == 1 && place.from < 0 && QByteArrayView(b + name, j - name) == tag;
      // Attribute values may hold ">" and "/".
      while (j < n && b[j] != '>') {
        if (b[j] == '"' || b[j] == '\'') {
          const void* close = std::memchr(b + j + 1, b[j], std::size_t(n - j - 1));
          j = close ? static_cast<const char*>(close) - b + 1 : n;
        } else {
          ++j;
        }
      }
      if (j >= n) break;
      const bool empty = b[j - 1] == '/';
      if (wanted) place.from = i;
      if (wanted && empty) {
        place.to = j + 1;
        return true;
      }
      if (!empty) ++depth;
      i = j + 1;
    }
  }
  problem = "its markup ends before the root element does";
  return false;
}

QString firstChildText(const IxmlGLShema& root, const QByteArray& tag) {
  const QDomElement e = root.Element().firstChildElement(QString::fromLatin1(tag));
  return e.isNull() ? QString() : QString::fromUtf8(GLShemaNodeBytes(TxmlNode(root.Document(), e)));
}

}  // namespace

bool ReplaceRootChildElement(const QByteArray& file, const QByteArray& tag, const QString& element,
                             QByteArray& out, std::string& problem) {
  // The encoding as the reader takes it: a byte-order mark, else the declaration, else UTF-8.
  qsizetype start = 0;
  QString encoding;
  if (file.startsWith("\xEF\xBB\xBF")) {
    start = 3;
  } else if (file.size() >= 2 && (file[0] == '\0' || file[1] == '\0' || file.startsWith("\xFE\xFF") ||
                                  file.startsWith("\xFF\xFE"))) {
    problem = "it is written in UTF-16 or UTF-32";
    return false;
  } else {
    QXmlStreamReader reader(file);
    if (reader.readNext() == QXmlStreamReader::StartDocument) encoding = reader.documentEncoding().toString();
  }
  if (!scannable(encoding)) {
    problem = "its encoding \"" + encoding.toStdString() + "\" cannot be written in place";
    return false;
  }
  Place place;
  if (!locate(file, start, tag, place, problem)) return false;
  out = file;
  out.replace(place.from, place.to - place.from, encode(element, encoding));

  // What the reader reads back must be the file with that element: anything else leaves the file.
  IxmlGLShema reread;
  try {
    reread = LoadGLShemaFromBytes(out);
  } catch (const std::exception& e) {
    problem = std::string("written back it would not read (") + e.what() + ")";
    return false;
  }
  if (!reread || firstChildText(reread, tag) != element) {
    problem = "written back it would not read as stored";
    return false;
  }
  return true;
}
