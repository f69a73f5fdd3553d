#include "diagram/value_repair.h"

#include <QHash>
#include <array>
#include <cmath>
#include <iterator>
#include <string>

#include "core/util/conversion.h"
#include "diagram/canvas.h"
#include "diagram/number_text.h"

namespace {

// Coordinate: a float that is finite (a position of NaN or infinity places nothing); Zoom: a finite
// float no smaller than the smallest zoom step (a zoom of 0 or less, or far below any the zoom
// commands reach, sizes nothing); Extent: a UInt32 of at least 1 (a canvas of no width has nothing
// to show or scroll).
enum class ValueKind { Float, Coordinate, Zoom, Int32, UInt32, Extent, UInt16, Bool };

struct Field {
  const char* tag;
  ValueKind kind;
  const char* fallback;  // the default's text, or null for the new diagram's value at the same place
};

// The page settings the new diagram writes, each read back from a new document.
const Field kPageFields[] = {
    {"WidthCanvas", ValueKind::Extent, nullptr}, {"HeightCanvas", ValueKind::Extent, nullptr},
    {"DisplaceX", ValueKind::Int32, nullptr},    {"DisplaceY", ValueKind::Int32, nullptr},
    {"Scale", ValueKind::Zoom, nullptr},         {"h0", ValueKind::Float, nullptr},
    {"h1", ValueKind::Float, nullptr},           {"r0", ValueKind::Float, nullptr},
    {"r1", ValueKind::Float, nullptr},           {"angle0", ValueKind::Float, nullptr},
    {"angle1", ValueKind::Float, nullptr},
};

// The style children, by the tag they have in a figure and in the page ("Pen" and "CurPen").
struct Style {
  const char* tag;
  const char* pageTag;
  std::initializer_list<Field> fields;
};
const Style kStyles[] = {
    {"Pen",
     "CurPen",
     {{"Color", ValueKind::UInt32, nullptr},
      {"Width", ValueKind::UInt32, nullptr},
      {"Stripple_Pattern", ValueKind::UInt16, nullptr},
      {"Stripple_Factor", ValueKind::Int32, nullptr},
      {"Visible", ValueKind::Bool, nullptr}}},
    {"Brush",
     "CurBrush",
     {{"Color", ValueKind::UInt32, nullptr}, {"KTransparent", ValueKind::UInt16, nullptr}}},
    {"Font",
     "CurFont",
     {{"Color", ValueKind::UInt32, nullptr},
      {"Size", ValueKind::UInt16, nullptr},
      {"Bold", ValueKind::Bool, nullptr},
      {"Italic", ValueKind::Bool, nullptr}}},
    {"Grid",
     "Grid",
     {{"LineEvery", ValueKind::UInt32, nullptr},
      {"Subdevision", ValueKind::UInt32, nullptr},
      {"Visible", ValueKind::Bool, nullptr}}},
};

const Field kPointFields[] = {{"x", ValueKind::Coordinate, "0"}, {"y", ValueKind::Coordinate, "0"}};

// The items' own values with the values a new figure of the kind starts with.
struct ItemKind {
  const char* collection;
  const char* item;
  std::initializer_list<Field> fields;
};
const ItemKind kItemKinds[] = {
    {"Points", "Point", {{"x", ValueKind::Coordinate, "0"}, {"y", ValueKind::Coordinate, "0"}}},
    {"Lines", "Line", {{"Orientation", ValueKind::UInt16, "0"}}},
    {"ProgressBars", "ProgressBar", {{"Orientation", ValueKind::UInt16, "0"}}},
    {"Circles", "Circle", {}},
    {"CurvesBesje", "CurveBesje", {}},
    {"Texts", "Text", {{"Angle", ValueKind::Int32, "0"}}},
    {"Arrows",
     "Arrow",
     {{"Height", ValueKind::Int32, "0"},
      {"IdText1", ValueKind::UInt32, "0"},
      {"IdText2", ValueKind::UInt32, "0"},
      {"HasHead", ValueKind::Bool, "True"},
      {"IsCombinePart", ValueKind::Bool, "False"}}},
    {"CombineArrows", "CombineArrow", {{"Height", ValueKind::Int32, "2"}}},
    {"Rectangles", "Rectangle", {{"IdText", ValueKind::UInt32, "0"}}},
    {"Ellipses", "Ellipse", {}},
    {"Bmps",
     "Bmp",
     {{"BmpH", ValueKind::Int32, "0"},
      {"BmpW", ValueKind::Int32, "0"},
      {"Orientation", ValueKind::Int32, "0"}}},
};

bool converts(ValueKind kind, const std::string& text) {
  try {
    switch (kind) {
      case ValueKind::Float:
        ParseDiagramFloat(text);
        break;
      case ValueKind::Coordinate:
        return std::isfinite(ParseDiagramFloat(text));
      case ValueKind::Zoom: {
        const float zoom = ParseDiagramFloat(text);
        return std::isfinite(zoom) && zoom >= ZoomTable.front();
      }
      case ValueKind::Int32:
        ParseDiagramInt32(text);
        break;
      case ValueKind::UInt32:
        ParseDiagramUInt32(text);
        break;
      case ValueKind::Extent:
        return ParseDiagramUInt32(text) >= 1;
      case ValueKind::UInt16:
        ParseDiagramUInt16(text);
        break;
      case ValueKind::Bool:
        ParseDiagramBool(text);
        break;
    }
  } catch (const ConversionError&) {
    return false;
  }
  return true;
}

// A value element reads only when it holds one text node (or nothing, which reads as empty).
bool holdsPlainText(const QDomElement& e) {
  const QDomNode first = e.firstChild();
  return first.isNull() || (first.isText() && first.nextSibling().isNull());
}

bool hasTag(const QDomNode& node, const char* tag) {
  return node.nodeName() == QLatin1String(tag);
}

// The first child element of each tag (null where there is none), found in one walk over the
// children: a large diagram has hundreds of thousands of values, and a search per value walked the
// children again for each (and made its tag a string each time).
constexpr std::size_t kMostFields = 12;
static_assert(std::size(kPageFields) <= kMostFields);
template <class Fields>
std::array<QDomElement, kMostFields> firstChildren(const QDomElement& parent, const Fields& fields) {
  std::array<QDomElement, kMostFields> found;
  std::size_t missing = std::size(fields);
  Q_ASSERT(missing <= kMostFields);
  for (QDomNode c = parent.firstChild(); missing > 0 && !c.isNull(); c = c.nextSibling()) {
    if (!c.isElement()) continue;
    const QString tag = c.nodeName();
    std::size_t i = 0;
    for (const auto& field : fields) {
      if (found[i].isNull() && tag == QLatin1String(field.tag)) {
        found[i] = c.toElement();
        --missing;
        break;
      }
      ++i;
    }
  }
  return found;
}

class Repairer {
 public:
  explicit Repairer(const IxmlGLShema& root) : root_(root), fresh_(NewGLShema()) {
    WriteNewDiagramContent(fresh_);
  }

  void Run() {
    QDomElement page = root_.Element();
    const auto where = [] { return QStringLiteral("GLShema"); };
    checkFields(
        page, where, kPageFields, [&] { return fresh_.Element(); }, true);
    for (const Style& style : kStyles) {
      QDomElement child = page.firstChildElement(QLatin1String(style.pageTag));
      // Every paint reads the page's styles: a missing one is the new diagram's, as a new
      // diagram would have written it (nothing the file held is replaced, so nothing is named).
      if (child.isNull()) {
        page.appendChild(root_.Document()->importNode(freshStyle(style), true));
        continue;
      }
      const auto styleWhere = [&] { return where() + QLatin1Char('/') + QLatin1String(style.pageTag); };
      checkFields(
          child, styleWhere, style.fields, [&] { return freshStyle(style); }, true);
    }
    for (const ItemKind& kind : kItemKinds) {
      const QDomElement collection = page.firstChildElement(QLatin1String(kind.collection));
      for (QDomElement item = collection.firstChildElement(QLatin1String(kind.item)); !item.isNull();
           item = item.nextSiblingElement(QLatin1String(kind.item)))
        checkItem(item, kind);
    }
  }

  QStringList repaired;

 private:
  QDomElement freshStyle(const Style& style) const {
    return fresh_.Element().firstChildElement(QLatin1String(style.pageTag));
  }

  // The places are named only when a value is repaired: a large diagram has hundreds of thousands of
  // values, nearly all of them sound.
  void checkItem(const QDomElement& item, const ItemKind& kind) {
    const auto where = [&] {
      return QStringLiteral("%1 (Id %2)")
          .arg(QLatin1String(kind.item), item.firstChildElement(QStringLiteral("Id")).text());
    };
    checkFields(item, where, kind.fields, noFreshParent);
    for (QDomElement child = item.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
      const QString tag = child.tagName();
      const auto childWhere = [&] { return where() + QLatin1Char(' ') + tag; };
      bool style = false;
      for (const Style& s : kStyles)
        if (tag == QLatin1String(s.tag)) {
          checkFields(child, childWhere, s.fields, [&] { return freshStyle(s); });
          style = true;
        }
      // Point-valued children ("Point1", "PointCenter", ...) hold coordinates.
      if (!style && holdsCoordinate(child)) checkFields(child, childWhere, kPointFields, noFreshParent);
    }
  }

  static bool holdsCoordinate(const QDomElement& e) {
    for (QDomNode c = e.firstChild(); !c.isNull(); c = c.nextSibling())
      if (c.isElement() && (hasTag(c, "x") || hasTag(c, "y"))) return true;
    return false;
  }

  static QDomElement noFreshParent() { return {}; }

  // fillMissing: the page's values, which every paint reads before any figure; a figure that
  // misses a value is left out of the paint instead (TglCanvas::DrawFigures). The fields are
  // checked in their order, each at the first child of its tag. freshParent gives the new diagram's
  // element at the same place, asked for only when a value falls back to it.
  template <class Fields, class Where, class FreshParent>
  void checkFields(const QDomElement& parent, const Where& where, const Fields& fields,
                   const FreshParent& freshParent, bool fillMissing = false) {
    const std::array<QDomElement, kMostFields> values = firstChildren(parent, fields);
    std::size_t i = 0;
    for (const Field& field : fields) {
      QDomElement value = values[i++];
      // A missing value would be made empty by its first read and fail there, in a paint; it
      // gets the default a new diagram writes (nothing the file held is replaced or named).
      if (value.isNull() && !fillMissing) continue;
      if (!value.isNull() && holdsPlainText(value) &&
          converts(field.kind, DiagramValueText(value.firstChild().toText().data())))
        continue;
      const QString fallback = field.fallback
                                   ? QLatin1String(field.fallback)
                                   : freshParent().firstChildElement(QLatin1String(field.tag)).text();
      if (value.isNull()) {
        QDomElement added = root_.Document()->createElement(QLatin1String(field.tag));
        added.appendChild(root_.Document()->createTextNode(fallback));
        QDomElement(parent).appendChild(added);
        continue;
      }
      repaired << QStringLiteral("%1 %2, line %3: \"%4\" is not a valid value, %5 used")
                      .arg(where(), QLatin1String(field.tag))
                      .arg(ReadLineNumber(root_.Document(), value))
                      .arg(value.text(), fallback);
      while (!value.firstChild().isNull()) value.removeChild(value.firstChild());
      value.appendChild(root_.Document()->createTextNode(fallback));
    }
  }

  const IxmlGLShema& root_;
  IxmlGLShema fresh_;
};

}  // namespace

QStringList RepairDiagramValues(const IxmlGLShema& root) {
  Repairer repairer(root);
  repairer.Run();
  return repairer.repaired;
}

QString FigureIdProblem(const IxmlGLShema& root) {
  // The place is named only for a value that fails: a large diagram has as many Ids as figures.
  const auto check = [&root](const QDomElement& owner, const QDomElement& value, const char* tag,
                             const auto& where) -> QString {
    // A missing Id reads as empty and fails the same way.
    if (!value.isNull() && holdsPlainText(value) &&
        converts(ValueKind::UInt32, DiagramValueText(value.firstChild().toText().data())))
      return {};
    const int line = ReadLineNumber(root.Document(), value.isNull() ? owner : value);
    return QStringLiteral(
               "The diagram cannot be opened: %1 %2, line %3: \"%4\" is not a valid value (figure Ids "
               "link the figures and have no default)")
        .arg(where(), QLatin1String(tag))
        .arg(line)
        .arg(value.text());
  };
  // What is checked of each, in its order: the first child of each tag.
  struct Tag {
    const char* tag;
  };
  const Tag entryFields[] = {{"Id"}, {"TypeFigure"}};
  const Tag itemFields[] = {{"Id"}, {"BeginArrows"}, {"EndArrows"}};
  const QDomElement page = root.Element();
  const QDomElement list = page.firstChildElement(QStringLiteral("ListFigures"));
  for (QDomElement e = list.firstChildElement(QStringLiteral("Figure")); !e.isNull();
       e = e.nextSiblingElement(QStringLiteral("Figure"))) {
    const std::array<QDomElement, kMostFields> values = firstChildren(e, entryFields);
    for (std::size_t i = 0; i < std::size(entryFields); ++i)
      if (QString problem = check(e, values[i], entryFields[i].tag, [] { return QStringLiteral("Figure"); });
          !problem.isEmpty())
        return problem;
  }
  for (const ItemKind& kind : kItemKinds) {
    const QDomElement collection = page.firstChildElement(QLatin1String(kind.collection));
    for (QDomElement item = collection.firstChildElement(QLatin1String(kind.item)); !item.isNull();
         item = item.nextSiblingElement(QLatin1String(kind.item))) {
      const std::array<QDomElement, kMostFields> parts = firstChildren(item, itemFields);
      const auto itemWhere = [&] { return QString(QLatin1String(kind.item)); };
      if (QString problem = check(item, parts[0], "Id", itemWhere); !problem.isEmpty()) return problem;
      for (std::size_t side = 1; side <= 2; ++side) {
        for (QDomElement one = parts[side].firstChildElement(QStringLiteral("OneArrow")); !one.isNull();
             one = one.nextSiblingElement(QStringLiteral("OneArrow"))) {
          const auto memberWhere = [&] {
            return QStringLiteral("%1 %2 OneArrow")
                .arg(QLatin1String(kind.item), QLatin1String(itemFields[side].tag));
          };
          const std::array<QDomElement, kMostFields> id =
              firstChildren(one, std::initializer_list<Tag>{itemFields[0]});
          if (QString problem = check(one, id[0], "Id", memberWhere); !problem.isEmpty()) return problem;
        }
      }
    }
  }
  return {};
}

QString RepairedValuesMessage(const QStringList& repaired) {
  if (repaired.isEmpty()) return QString();
  return QStringLiteral("Values of the diagram that cannot be used were replaced by defaults:\n") +
         repaired.join(QLatin1Char('\n'));
}
