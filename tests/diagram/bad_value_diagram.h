#pragma once
// A diagram with one figure of every kind, every value on a line of its own, and the table of its
// numeric and Boolean values: a case replaces one value by a text that is no number and expects the
// field's default after the open.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

struct FigureValueField {
  const char* item;      // the item's tag
  const char* path;      // the value's tag, under one child tag at most ("Pen/Width")
  const char* value;     // the value the diagram holds
  const char* fallback;  // the default that replaces a bad value; null for a text field
};

// In the order of the file; the fields of one item and of one child stand together.
inline const std::vector<FigureValueField>& FigureValueFields() {
  static const std::vector<FigureValueField> fields = [] {
    std::vector<FigureValueField> f;
    const auto pen = [&f](const char* item) {
      f.push_back({item, "Pen/Color", "255", "0"});
      f.push_back({item, "Pen/Width", "3", "2"});
      f.push_back({item, "Pen/Stripple_Pattern", "255", "65535"});
      f.push_back({item, "Pen/Stripple_Factor", "2", "1"});
      f.push_back({item, "Pen/Visible", "False", "True"});
    };
    const auto brush = [&f](const char* item) {
      f.push_back({item, "Brush/Color", "255", "12632256"});
      f.push_back({item, "Brush/KTransparent", "50", "100"});
    };
    const auto point = [&f](const char* item, const char* child, const char* x, const char* y) {
      static std::deque<std::string> paths;  // the table keeps pointers into it
      paths.push_back(std::string(child) + "/x");
      f.push_back({item, paths.back().c_str(), x, "0"});
      paths.push_back(std::string(child) + "/y");
      f.push_back({item, paths.back().c_str(), y, "0"});
    };
    pen("Point");
    f.push_back({"Point", "x", "60", "0"});
    f.push_back({"Point", "y", "70", "0"});
    pen("Line");
    point("Line", "PointBegin", "100", "100");
    point("Line", "PointEnd", "300", "140");
    f.push_back({"Line", "Orientation", "1", "0"});
    pen("ProgressBar");
    point("ProgressBar", "PointBegin", "100", "400");
    point("ProgressBar", "PointProgress", "150", "420");
    point("ProgressBar", "PointEnd", "300", "420");
    f.push_back({"ProgressBar", "Orientation", "1", "0"});
    pen("Circle");
    brush("Circle");
    point("Circle", "PointCenter", "500", "300");
    point("Circle", "PointRadius", "530", "300");
    pen("CurveBesje");
    point("CurveBesje", "Point1", "100", "200");
    point("CurveBesje", "Point2", "150", "250");
    point("CurveBesje", "Point3", "200", "250");
    point("CurveBesje", "Point4", "250", "200");
    f.push_back({"Text", "Caption", "A", nullptr});
    point("Text", "Position", "600", "500");
    f.push_back({"Text", "Font/Color", "255", "0"});
    f.push_back({"Text", "Font/Name", "Arial", nullptr});
    f.push_back({"Text", "Font/Size", "12", "9"});
    f.push_back({"Text", "Font/Bold", "True", "False"});
    f.push_back({"Text", "Font/Italic", "True", "False"});
    f.push_back({"Text", "Angle", "10", "0"});
    pen("Arrow");
    brush("Arrow");
    point("Arrow", "Point1", "100", "50");
    point("Arrow", "Point2", "30", "10");
    point("Arrow", "Point3", "60", "-10");
    point("Arrow", "Point4", "200", "50");
    f.push_back({"Arrow", "Height", "4", "0"});
    f.push_back({"Arrow", "IdText1", "6", "0"});
    f.push_back({"Arrow", "IdText2", "6", "0"});
    f.push_back({"Arrow", "HasHead", "False", "True"});
    f.push_back({"Arrow", "IsCombinePart", "False", "False"});
    pen("CombineArrow");
    brush("CombineArrow");
    f.push_back({"CombineArrow", "Height", "5", "2"});
    point("CombineArrow", "LinePoint1", "400", "100");
    point("CombineArrow", "LinePoint2", "450", "100");
    pen("Rectangle");
    brush("Rectangle");
    point("Rectangle", "Point1", "650", "100");
    point("Rectangle", "Point2", "700", "150");
    f.push_back({"Rectangle", "IdText", "6", "0"});
    pen("Ellipse");
    brush("Ellipse");
    point("Ellipse", "Point1", "650", "200");
    point("Ellipse", "Point2", "700", "250");
    pen("Bmp");
    brush("Bmp");
    point("Bmp", "Point", "10", "10");
    f.push_back({"Bmp", "Path", "", nullptr});
    f.push_back({"Bmp", "BmpH", "8", "0"});
    f.push_back({"Bmp", "BmpW", "8", "0"});
    f.push_back({"Bmp", "Orientation", "1", "0"});
    return f;
  }();
  return fields;
}

// The figure list's kind code of an item tag.
inline int FigureValueKindCode(const std::string& item) {
  static const std::vector<std::pair<std::string, int>> codes = {
      {"Point", 1},     {"Line", 2},    {"Circle", 3},       {"CurveBesje", 4},   {"Text", 5}, {"Arrow", 6},
      {"Rectangle", 7}, {"Ellipse", 8}, {"CombineArrow", 9}, {"ProgressBar", 10}, {"Bmp", 14}};
  for (const auto& [tag, code] : codes)
    if (tag == item) return code;
  return 0;
}

// The diagram with the value of field `bad` (an index into FigureValueFields) replaced by `badText`;
// `line` receives that value's line. The figure of the i-th item has Id i + 1; only the figure kinds
// in `kinds` are written (all when empty).
inline QByteArray FigureValueDiagram(int bad = -1, const char* badText = "", int* line = nullptr,
                                     const std::vector<std::string>& kinds = {}) {
  const std::vector<FigureValueField>& fields = FigureValueFields();
  const auto wanted = [&kinds](const std::string& item) {
    return kinds.empty() || std::find(kinds.begin(), kinds.end(), item) != kinds.end();
  };
  std::string out =
      "<?xml version=\"1.0\"?>\n<GLShema>\n<WidthCanvas>800</WidthCanvas>\n<HeightCanvas>600</HeightCanvas>\n"
      "<DisplaceX>400</DisplaceX>\n<DisplaceY>300</DisplaceY>\n<Scale>1</Scale>\n<Caption>Bad "
      "values</Caption>\n"
      "<Grid><LineEvery>100</LineEvery><Subdevision>5</Subdevision><Visible>True</Visible></Grid>\n"
      "<CurPen><Color>0</Color><Width>2</Width><Stripple_Factor>1</Stripple_Factor>"
      "<Stripple_Pattern>65535</Stripple_Pattern><Visible>True</Visible></CurPen>\n"
      "<CurBrush><Color>12632256</Color><KTransparent>100</KTransparent></CurBrush>\n"
      "<CurFont><Color>0</Color><Name>Arial</Name><Size>9</Size><Bold>False</Bold><Italic>False</Italic></"
      "CurFont>\n"
      "<h0>2</h0>\n<h1>40</h1>\n<r0>3</r0>\n<r1>15</r1>\n<angle0>25</angle0>\n<angle1>85</angle1>\n"
      "<Player><Vmax>1</Vmax><Vmin>0</Vmin><Cmax>1</Cmax><Cmin>0</Cmin><Tmax>10</Tmax><csec>15</csec>"
      "<HV>30</HV><RC>50</RC><E>0.5</E><screensize>800*600</screensize><PBtext>Time</PBtext><PBx>30</PBx>"
      "<PBy>20</PBy></Player>\n<ListFigures>\n";
  std::vector<std::string> items;
  for (const FigureValueField& f : fields)
    if (wanted(f.item) && (items.empty() || items.back() != f.item)) items.push_back(f.item);
  for (size_t i = 0; i < items.size(); ++i)
    out += "<Figure><Id>" + std::to_string(i + 1) + "</Id><TypeFigure>" +
           std::to_string(FigureValueKindCode(items[i])) + "</TypeFigure></Figure>\n";
  out += "</ListFigures>\n";
  int lineNumber = 1;
  for (char c : out) lineNumber += c == '\n';
  const auto put = [&out, &lineNumber](const std::string& text) {
    out += text + "\n";
    ++lineNumber;
  };
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string collection = items[i] == "CurveBesje" ? "CurvesBesje" : items[i] + "s";
    put("<" + collection + ">");
    put("<" + items[i] + ">");
    put("<Id>" + std::to_string(i + 1) + "</Id>");
    std::string child;
    for (size_t k = 0; k < fields.size(); ++k) {
      const FigureValueField& f = fields[k];
      if (f.item != items[i]) continue;
      const std::string path = f.path;
      const size_t slash = path.find('/');
      const std::string fieldChild = slash == std::string::npos ? "" : path.substr(0, slash);
      const std::string tag = slash == std::string::npos ? path : path.substr(slash + 1);
      if (fieldChild != child) {
        if (!child.empty()) put("</" + child + ">");
        if (!fieldChild.empty()) put("<" + fieldChild + ">");
        child = fieldChild;
      }
      if (int(k) == bad && line) *line = lineNumber;
      put("<" + tag + ">" + (int(k) == bad ? std::string(badText) : std::string(f.value)) + "</" + tag + ">");
    }
    if (!child.empty()) put("</" + child + ">");
    put("</" + items[i] + ">");
    put("</" + collection + ">");
  }
  out += "</GLShema>\n";
  return QByteArray::fromStdString(out);
}

// The index of an item's field in FigureValueFields, or -1.
inline int FigureValueFieldIndex(const std::string& item, const std::string& path) {
  const std::vector<FigureValueField>& fields = FigureValueFields();
  for (size_t i = 0; i < fields.size(); ++i)
    if (item == fields[i].item && path == fields[i].path) return int(i);
  return -1;
}

// A diagram file a program must open, or refuse with a message, without failing later.
struct BadDiagramFile {
  std::string name;
  QByteArray bytes;
};

// Every numeric and Boolean value of every figure, once a word and once empty; and the same for the
// Ids that link the figure list to the items and a combine arrow to its arrows.
inline std::vector<BadDiagramFile> BadDiagramFiles() {
  std::vector<BadDiagramFile> cases;
  const std::vector<FigureValueField>& fields = FigureValueFields();
  for (const char* text : {"x1", ""}) {
    const std::string quoted = std::string(" '") + text + "'";
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i].fallback)
        cases.push_back(
            {std::string(fields[i].item) + "/" + fields[i].path + quoted, FigureValueDiagram(int(i), text)});
    const QByteArray good = FigureValueDiagram();
    const QByteArray t(text);
    const auto replaced = [&good](const char* from, const QByteArray& to) {
      return QByteArray(good).replace(from, to);
    };
    cases.push_back(
        {"figure list Id" + quoted, replaced("<Figure><Id>2</Id>", "<Figure><Id>" + t + "</Id>")});
    cases.push_back(
        {"figure list TypeFigure" + quoted,
         replaced("<Id>2</Id><TypeFigure>2</TypeFigure>", "<Id>2</Id><TypeFigure>" + t + "</TypeFigure>")});
    cases.push_back({"Line/Id" + quoted, replaced("<Line>\n<Id>2</Id>", "<Line>\n<Id>" + t + "</Id>")});
    cases.push_back({"CombineArrow/BeginArrows/OneArrow/Id" + quoted,
                     replaced("</CombineArrow>", "<BeginArrows><OneArrow><Id>" + t +
                                                     "</Id></OneArrow></BeginArrows>\n</CombineArrow>")});
  }
  return cases;
}

// The diagram with its one point figure on a canvas of this width.
inline QByteArray WideCanvasDiagram(const char* width) {
  return FigureValueDiagram(-1, "", nullptr, {"Point"})
      .replace("<WidthCanvas>800</WidthCanvas>", QByteArray("<WidthCanvas>") + width + "</WidthCanvas>");
}

// False when the file cannot be written whole.
inline bool WriteDiagramFile(const QString& path, const QByteArray& bytes) {
  QFile out(path);
  return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
}
