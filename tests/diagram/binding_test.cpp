/*
 * Exercises the diagram binding through its load, read, write and save functions and checks each
 * result against exact bytes, values or messages. Most tests start from `LoadGLShemaFromBytes`,
 * `NewGLShema` or `newDiagram`, then call the generated `Get_`/`Set_` accessors and list methods,
 * and compare what `GLShemaBytes`, `SaveGLShema` or the work functions produce. Getters on a
 * missing element are expected to append an empty one, so several tests check child order with
 * `childTags` after a read. File-system cases use `testenv` helpers for pipes, devices, links and
 * a small disk, and skip parts the machine cannot provide. Each test builds its own documents, so
 * the tests share no state.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <functional>

#include "diagram/binding.h"
#include "support/save_targets.h"
#include "support/test_environment.h"

namespace {

// Collects only element children, in document order, skipping text, comments and CDATA, so tests
// can see where a read or a set put an element.
QStringList childTags(const QDomElement& e) {
  QStringList tags;
  for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) tags << c.tagName();
  return tags;
}

// `NewGLShema` alone gives a bare root; `WriteNewDiagramContent` adds the default values that the
// first test pins byte for byte.
IxmlGLShema newDiagram() {
  IxmlGLShema root = NewGLShema();
  WriteNewDiagramContent(root);
  return root;
}

}  // namespace

TEST(DiagramBinding, NewDiagramHasItsExactBytesAndOrder) {
  // No whitespace stands between elements, so the writer is expected to write no indentation, and
  // the values must come in exactly this order.
  const QByteArray expected =
      "<?xml version=\"1.0\"?>\n"
      "<GLShema><WidthCanvas>800</WidthCanvas><HeightCanvas>600</HeightCanvas><DisplaceX>400</DisplaceX>"
      "<DisplaceY>300</DisplaceY><Scale>1</Scale><Caption>New Shema</Caption>"
      "<Grid><LineEvery>100</LineEvery><Subdevision>5</Subdevision><Visible>True</Visible></Grid>"
      "<CurPen><Color>0</Color><Width>2</Width><Stripple_Factor>1</Stripple_Factor>"
      "<Stripple_Pattern>65535</Stripple_Pattern><Visible>True</Visible></CurPen>"
      "<CurBrush><Color>12632256</Color><KTransparent>100</KTransparent></CurBrush>"
      "<CurFont><Color>0</Color><Name>Arial</Name><Size>9</Size><Bold>False</Bold><Italic>False</Italic></"
      "CurFont>"
      "<h0>2</h0><h1>40</h1><r0>3</r0><r1>15</r1><angle0>25</angle0><angle1>85</angle1>"
      "<Player><Vmax>1</Vmax><Vmin>0</Vmin><Cmax>1</Cmax><Cmin>0</Cmin><Tmax>10</Tmax><csec>15</csec><HV>30</"
      "HV>"
      "<RC>50</RC><E>0.5</E><screensize>800*600</screensize><PBtext>Progress Bar</PBtext><PBx>30</PBx>"
      "<PBy>10</PBy></Player></GLShema>";
  // Compared as `std::string` so that a failure prints both texts in readable form.
  EXPECT_EQ(GLShemaBytes(newDiagram()).toStdString(), expected.toStdString());
}

TEST(DiagramBinding, FloatValuesAreWrittenAsTheirFileText) {
  const IxmlGLShema root = NewGLShema();
  // 0.1f is not exactly 0.1, so its text shows 15 significant digits of the stored value;
  // 1125899906842624 is 2^50 and is written in exponent form with 15 digits; 6.103515625E-5 is
  // 2^-14, exact in a float.
  const std::pair<float, const char*> cases[] = {{0.1f, "0.100000001490116"},
                                                 {1125899906842624.0f, "1.12589990684262E15"},
                                                 {6.103515625E-5f, "6.103515625E-5"}};
  for (const auto& [value, text] : cases) {
    root.Set_Scale(value);
    EXPECT_EQ(root.Element().firstChildElement("Scale").text(), text);
    // Reloading the saved bytes must give the same float, so 15 digits of text must be enough to
    // recover every case.
    EXPECT_EQ(LoadGLShemaFromBytes(GLShemaBytes(root)).Get_Scale(), value);
  }
}

TEST(DiagramBinding, MissingOrEmptyValuesFailAndLeaveAnEmptyElement) {
  const IxmlGLShema root = LoadGLShemaFromBytes("<GLShema><Caption>x</Caption></GLShema>");
  try {
    root.Get_WidthCanvas();
    FAIL() << "no error";
  } catch (const ConversionError& e) {
    // The missing element reads as empty text, and the message quotes that empty text.
    EXPECT_STREQ(e.what(), "'' is not a valid integer value");
  }
  // The failed read still appended an empty `WidthCanvas` after the existing `Caption`.
  EXPECT_EQ(childTags(root.Element()), QStringList({"Caption", "WidthCanvas"}));
  // Neither `Scale` nor `Grid` exists in this file, so both reads fail the same way.
  EXPECT_THROW(root.Get_Scale(), ConversionError);
  EXPECT_THROW(root.Get_Grid().Get_Visible(), ConversionError);
  const IxmlGLShema other = LoadGLShemaFromBytes("<GLShema><Scale>2</Scale></GLShema>");
  // A missing text value reads as an empty string without an error, yet it too appends its element
  // (next line).
  EXPECT_EQ(other.Get_Caption(), QString());
  EXPECT_EQ(childTags(other.Element()), QStringList({"Scale", "Caption"}));
  // A set value keeps its first position.
  other.Set_Scale(3);
  // The second set reuses the element made by the first one, so no second `Scale` appears and the
  // last value wins.
  other.Set_Scale(4);
  EXPECT_EQ(childTags(other.Element()), QStringList({"Scale", "Caption"}));
  EXPECT_EQ(other.Get_Scale(), 4.0f);
  // An element holding more than one text node cannot be read or written.
  const IxmlGLShema mixed = LoadGLShemaFromBytes("<GLShema><Caption>a<b/>c</Caption></GLShema>");
  // Mixed content throws `DiagramFileError`, not `ConversionError`, for the getter and the setter
  // alike.
  EXPECT_THROW(mixed.Get_Caption(), DiagramFileError);
  EXPECT_THROW(mixed.Set_Caption("x"), DiagramFileError);
  // Another tool's Boolean spellings.
  const IxmlGLShema foreign = LoadGLShemaFromBytes(
      "<GLShema><Grid><Visible>true</Visible></Grid><CurPen><Visible>1</Visible></CurPen></GLShema>");
  // Both `true` and `1` are expected to read as true, besides the file's own `True`.
  EXPECT_TRUE(foreign.Get_Grid().Get_Visible());
  EXPECT_TRUE(foreign.Get_CurPen().Get_Visible());
}

TEST(DiagramBinding, ForeignNodesSurviveLoadAndSave) {
  const QByteArray file =
      "<?xml version=\"1.0\"?>\n<GLShema Extra=\"e\" Name=\"n\"><Unknown a=\"1\">keep "
      "<b>me</b></Unknown><!-- note --><![CDATA[<raw>]]>"
      "<Lines><Line><Id>3</Id></Line><Note>between</Note><Line><Id>4</Id></Line></Lines></GLShema>";
  // The file has attributes, an unknown element, a comment, CDATA and a `Note` between the two
  // lines; the save on the next lines must reproduce all of it byte for byte.
  const IxmlGLShema root = LoadGLShemaFromBytes(file);
  const IxmlLines lines = root.Get_Lines();
  // `GetCount` counts only `Line` children, so `Note` is not counted; index 1 is the second line,
  // whose Id is 4.
  EXPECT_EQ(lines.GetCount(), 2);
  EXPECT_EQ(lines.Get_Item(1).Get_Id(), 4u);
  // Only indexes 0 and 1 exist, so index 2 throws instead of returning a null item.
  EXPECT_THROW(lines.Get_Item(2), ListIndexError);
  EXPECT_EQ(GLShemaBytes(root).toStdString(), file.toStdString());
  lines.Clear();
  EXPECT_EQ(lines.GetCount(), 0);
  // `Clear` removes only the items; the foreign `Note` stays.
  EXPECT_EQ(childTags(lines.Element()), QStringList({"Note"}));
  // Insert at 0 goes first, Add last; Remove returns the item index.
  const IxmlLine last = lines.Add();
  last.Set_Id(9);
  lines.Insert(0).Set_Id(8);
  // `Add` appended after `Note` and `Insert(0)` went before it, giving Line, Note, Line.
  EXPECT_EQ(childTags(lines.Element()), QStringList({"Line", "Note", "Line"}));
  EXPECT_EQ(lines.Get_Item(0).Get_Id(), 8u);
  // After removal only the line with Id 8 remains, so inserting at 5, past the count of 1, throws.
  EXPECT_EQ(lines.Remove(last), 1);
  EXPECT_THROW(lines.Insert(5), ListIndexError);
  lines.Delete(0);
  EXPECT_EQ(lines.GetCount(), 0);
  // Whitespace between elements of an indented file is not kept.
  EXPECT_EQ(LoadGLShemaFromBytes("<GLShema>\n  <Scale>2</Scale>\n</GLShema>").Element().childNodes().count(),
            1);
}

TEST(DiagramBinding, RootOtherThanGLShemaGivesNullAndBadFilesFail) {
  // A wrong root gives a null object rather than an exception; an unclosed root or a missing file
  // throws.
  EXPECT_TRUE(LoadGLShemaFromBytes("<Other/>").IsNull());
  EXPECT_THROW(LoadGLShemaFromBytes("<GLShema>"), DiagramFileError);
  EXPECT_THROW(LoadGLShema("/nonexistent/file.xml"), DiagramFileError);
  // A pipe is refused without being opened, naming the file and the reason.
  const std::string pipe = testenv::MakeTempDir("diagram-pipe") + "/scheme.xml";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string refused;
  // Opening a FIFO for reading blocks until a writer appears, so a call that returns while no
  // writer exists shows that the file was refused without being opened.
  EXPECT_TRUE(testenv::ReturnsWithoutAWriter(pipe, [&] {
    try {
      LoadGLShema(QString::fromStdString(pipe));
    } catch (const DiagramFileError& error) {
      refused = error.what();
    }
  }));
  // The message quotes the full path and then gives the reason.
  EXPECT_EQ(refused, "Cannot open file \"" + pipe + "\". Not a regular file (a pipe, a device or a socket)");
}

// Every element kind: each value written through its setter, saved, loaded and read back.
TEST(DiagramBinding, EveryElementKindReadsAndWritesItsValues) {
  using Check = std::function<void(const IxmlGLShema&, bool write)>;
  // The value table keeps one line per check; the formatter cannot lay out macro sequences.
  // clang-format off
#define V(node, Name, value)                        \
  if (write) {                                      \
    (node).Set_##Name(value);                       \
  } else {                                          \
    EXPECT_EQ((node).Get_##Name(), value) << #Name; \
  }
// The pen values avoid every default: a negative `Stripple_Factor` checks the sign and 0xAAAA an
// alternating bit pattern.
#define PEN(p)           \
  V(p, Color, 0x123456u) \
  V(p, Width, 3u) V(p, Stripple_Pattern, uint16_t(0xAAAA)) V(p, Stripple_Factor, -2) V(p, Visible, false)
#define BRUSH(b) V(b, Color, 0xABCDEFu) V(b, KTransparent, uint16_t(50))
#define PT(p, X, Y) V(p, x, X) V(p, y, Y)
// The texts hold markup characters, an ampersand in a query and a non-ASCII letter, so escaping
// and UTF-8 must both round trip.
#define NOTES(n) V(n, Comment, QString("c <&> é")) V(n, Reference, QString("https://example.org/?a=1&b=2"))
  // Each entry's lambda sets its values when `write` is true and checks the same values otherwise,
  // so one list serves for both directions.
  const std::vector<std::pair<const char*, Check>> kinds = {
      {"GLShema",
       [](const IxmlGLShema& r, bool write) {
         // Values sit at type limits: the largest unsigned 32-bit value, the smallest int written
         // as -2147483647 - 1 so that the literal fits, and floats such as 1e20 and 1e-20 that
         // need exponent text.
         V(r, Name, QString("n"))
         V(r, Version, QString("7"))
         V(r, WidthCanvas, 4294967295u)
         V(r, HeightCanvas, 0u)
         V(r, DisplaceX, -2147483647 - 1)
         V(r, DisplaceY, 2147483647) V(r, Scale, 0.0833f) V(r, Caption, QString("Ω")) V(r, h0, 2.5f)
             V(r, h1, 1e20f) V(r, r0, -3.0f) V(r, r1, 1e-20f) V(r, angle0, 25.25f) V(r, angle1, 0.0f)
       }},
      {"Grid",
       [](const IxmlGLShema& r, bool write) {
         // All three grid values differ from the defaults of a new diagram.
         V(r.Get_Grid(), LineEvery, 7u) V(r.Get_Grid(), Subdevision, 3u) V(r.Get_Grid(), Visible, false)
       }},
      {"CurPen", [](const IxmlGLShema& r, bool write) { PEN(r.Get_CurPen()) }},
      {"CurBrush", [](const IxmlGLShema& r, bool write) { BRUSH(r.Get_CurBrush()) }},
      {"CurFont",
       [](const IxmlGLShema& r, bool write) {
         const IxmlFont f = r.Get_CurFont();
         // `Size` is set to 65535, the top of `uint16_t`.
         V(f, Color, 1u)
         V(f, Name, QString("Liberation Sans"))
         V(f, Size, uint16_t(65535)) V(f, Bold, true) V(f, Italic, true)
       }},
      {"Player",
       [](const IxmlGLShema& r, bool write) {
         const IxmlPlayer p = r.Get_Player();
         V(p, Vmax, 2.5f)
         V(p, Vmin, -1.0f)
         V(p, Cmax, 3.0f)
         V(p, Cmin, 0.25f)
         V(p, Tmax, 11u)
         V(p, HV, 31u) V(p, RC, 51u) V(p, csec, 16u) V(p, E, 0.1f) V(p, PBtext, QString("bar")) V(p, PBx, 1u)
             V(p, PBy, 2u) V(p, screensize, QString("1*1"))
       }},
      {"Figure",
       [](const IxmlGLShema& r, bool write) {
         // On the write pass a new figure is added; the read pass takes item 0, which must be that
         // same figure in an otherwise empty list.
         const IxmlFigure f = write ? r.Get_ListFigures().Add() : r.Get_ListFigures().Get_Item(0);
         V(f, Name, QString("Line 5")) V(f, Id, 5u) V(f, TypeFigure, 2u)
       }},
      {"Point",
       [](const IxmlGLShema& r, bool write) {
         const IxmlPoint p = write ? r.Get_Points().Add() : r.Get_Points().Get_Item(0);
         // The point's coordinates are fractional and negative, so float text with a sign must
         // round trip.
         V(p, Id, 1u) PEN(p.Get_Pen()) PT(p, 1.5f, -2.5f) NOTES(p)
       }},
      {"Line",
       [](const IxmlGLShema& r, bool write) {
         const IxmlLine l = write ? r.Get_Lines().Add() : r.Get_Lines().Get_Item(0);
         V(l, Id, 2u)
         PEN(l.Get_Pen())
         PT(l.Get_PointBegin(), 1.0f, 2.0f)
         PT(l.Get_PointEnd(), 3.0f, 4.0f) V(l, Orientation, uint16_t(1)) NOTES(l)
       }},
      {"ProgressBar",
       [](const IxmlGLShema& r, bool write) {
         const IxmlProgressBar b = write ? r.Get_ProgressBars().Add() : r.Get_ProgressBars().Get_Item(0);
         V(b, Id, 3u)
         PEN(b.Get_Pen())
         PT(b.Get_PointBegin(), 1.0f, 1.0f)
         PT(b.Get_PointProgress(), 8.0f, 1.0f)
         PT(b.Get_PointEnd(), 30.0f, 1.0f) V(b, Orientation, uint16_t(0)) NOTES(b)
       }},
      {"Circle",
       [](const IxmlGLShema& r, bool write) {
         const IxmlCircle c = write ? r.Get_Circles().Add() : r.Get_Circles().Get_Item(0);
         V(c, Id, 4u)
         PEN(c.Get_Pen())
         BRUSH(c.Get_Brush()) PT(c.Get_PointCenter(), 5.0f, 5.0f) PT(c.Get_PointRadius(), 9.0f, 8.0f) NOTES(c)
       }},
      {"CurveBesje",
       [](const IxmlGLShema& r, bool write) {
         const IxmlCurveBesje c = write ? r.Get_CurvesBesje().Add() : r.Get_CurvesBesje().Get_Item(0);
         V(c, Id, 6u)
         PEN(c.Get_Pen())
         PT(c.Get_Point1(), 0.0f, 0.0f)
         PT(c.Get_Point2(), 2.0f, 1.0f) PT(c.Get_Point3(), 2.0f, 1.0f) PT(c.Get_Point4(), 5.0f, 3.0f) NOTES(c)
       }},
      {"Text",
       [](const IxmlGLShema& r, bool write) {
         const IxmlText t = write ? r.Get_Texts().Add() : r.Get_Texts().Get_Item(0);
         // The caption holds a non-ASCII arrow and the angle is negative, covering signed values
         // for text items.
         V(t, Id, 7u)
         PT(t.Get_Position(), 10.0f, 20.0f)
         V(t, Caption, QString("ATP → ADP"))
         V(t.Get_Font(), Size, uint16_t(10))
         V(t.Get_Font(), Name, QString("Arial Narrow")) V(t, Angle, -90) NOTES(t)
       }},
      {"Arrow",
       [](const IxmlGLShema& r, bool write) {
         const IxmlArrow a = write ? r.Get_Arrows().Add() : r.Get_Arrows().Get_Item(0);
         V(a, Id, 8u)
         PEN(a.Get_Pen())
         BRUSH(a.Get_Brush())
         PT(a.Get_Point1(), 70.0f, 70.0f)
         PT(a.Get_Point2(), 0.0f, 0.0f)
         PT(a.Get_Point3(), 0.0f, 0.0f) PT(a.Get_Point4(), 100.0f, 100.0f) V(a, Height, 2) V(a, IdText1, 7u)
             V(a, IdText2, 0u) V(a, HasHead, true) V(a, IsCombinePart, true) NOTES(a)
       }},
      {"CombineArrow",
       [](const IxmlGLShema& r, bool write) {
         // A combine arrow also holds one begin arrow and one end arrow; each `OneArrow` carries
         // only an Id.
         const IxmlCombineArrow c = write ? r.Get_CombineArrows().Add() : r.Get_CombineArrows().Get_Item(0);
         V(c, Id, 9u)
         PEN(c.Get_Pen())
         BRUSH(c.Get_Brush())
         V(c, Height, 4)
         PT(c.Get_LinePoint1(), 75.0f, 50.0f)
         PT(c.Get_LinePoint2(), 125.0f, 50.0f) NOTES(c) const IxmlOneArrow b =
             write ? c.Get_BeginArrows().Add() : c.Get_BeginArrows().Get_Item(0);
         const IxmlOneArrow e = write ? c.Get_EndArrows().Add() : c.Get_EndArrows().Get_Item(0);
         V(b, Id, 8u) V(e, Id, 10u)
       }},
      {"Rectangle",
       [](const IxmlGLShema& r, bool write) {
         const IxmlRectangle x = write ? r.Get_Rectangles().Add() : r.Get_Rectangles().Get_Item(0);
         V(x, Id, 11u)
         PEN(x.Get_Pen())
         BRUSH(x.Get_Brush())
         PT(x.Get_Point1(), 1.0f, 2.0f) PT(x.Get_Point2(), -1.0f, -2.0f) NOTES(x) V(x, IdText, 7u)
       }},
      {"Ellipse",
       [](const IxmlGLShema& r, bool write) {
         const IxmlEllipse x = write ? r.Get_Ellipses().Add() : r.Get_Ellipses().Get_Item(0);
         V(x, Id, 12u)
         PEN(x.Get_Pen())
         BRUSH(x.Get_Brush()) PT(x.Get_Point1(), 1.0f, 2.0f) PT(x.Get_Point2(), 3.0f, 4.0f) NOTES(x)
       }},
      {"Bmp",
       [](const IxmlGLShema& r, bool write) {
         const IxmlBmp x = write ? r.Get_Bmps().Add() : r.Get_Bmps().Get_Item(0);
         // The path keeps its backslash as plain text; `BmpH`, `BmpW` and `Orientation` take plain
         // ints here.
         V(x, Id, 13u)
         PEN(x.Get_Pen())
         BRUSH(x.Get_Brush())
         PT(x.Get_Point(), 1.0f, 2.0f)
         NOTES(x) V(x, Path, QString("\\pic.bmp")) V(x, BmpH, 3) V(x, BmpW, 2) V(x, Orientation, 4)
       }},
  };
  // clang-format on
#undef V
#undef PEN
#undef BRUSH
#undef PT
#undef NOTES
  QTemporaryDir dir;
  for (const auto& [kind, check] : kinds) {
    SCOPED_TRACE(kind);
    // A fresh document for each kind keeps one kind's elements out of another kind's bytes.
    const IxmlGLShema written = NewGLShema();
    check(written, true);
    // Reading straight after writing checks the in-memory document before any save.
    check(written, false);
    const QString file = dir.filePath(QString(kind) + ".xml");
    SaveGLShema(written, file);
    const IxmlGLShema read = LoadGLShema(file);
    check(read, false);
    // A save of the loaded file must equal the save of the written document, so one load and save
    // changes nothing.
    EXPECT_EQ(GLShemaBytes(read), GLShemaBytes(written));
  }
}

// A file the program wrote, read with an independent streaming reader: the same elements in the
// same order and with the same texts as the document held.
TEST(DiagramBinding, WrittenFileReadsBackWithAStreamReader) {
  const IxmlGLShema root = newDiagram();
  const IxmlLine line = root.Get_Lines().Add();
  line.Set_Id(1);
  line.Get_PointBegin().Set_x(0.1f);
  line.Set_Comment("a < b & c");
  QStringList domOrder;
  // Records each tag, and for an element with no child element also its text marked with "=", to
  // match the reader's list below.
  std::function<void(const QDomElement&)> walk = [&](const QDomElement& e) {
    domOrder << e.tagName();
    if (e.firstChildElement().isNull()) domOrder << "=" + e.text();
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) walk(c);
  };
  walk(root.Element());

  QXmlStreamReader reader(GLShemaBytes(root));
  QStringList streamOrder;
  QString text;
  // `leaf` is set at each start tag and cleared at each end tag, so only an element with no child
  // elements gets an "=" entry; text is gathered across `Characters` tokens because one text can
  // arrive in several.
  bool leaf = false;
  while (!reader.atEnd()) {
    const auto token = reader.readNext();
    if (token == QXmlStreamReader::StartElement) {
      streamOrder << reader.name().toString();
      leaf = true;
      text.clear();
    } else if (token == QXmlStreamReader::Characters) {
      text += reader.text();
    } else if (token == QXmlStreamReader::EndElement) {
      if (leaf) streamOrder << "=" + text;
      leaf = false;
    }
  }
  ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  EXPECT_EQ(streamOrder, domOrder);
  // The escaped characters decode back to the text that was set.
  EXPECT_TRUE(streamOrder.contains("=a < b & c"));
  // 0.1f is written with its 15-digit text, as in `FloatValuesAreWrittenAsTheirFileText`.
  EXPECT_TRUE(streamOrder.contains("=0.100000001490116"));
}

TEST(DiagramBinding, SavingFillsPlayerDefaults) {
  const IxmlGLShema noPlayer = LoadGLShemaFromBytes("<GLShema/>");
  // A file with no `Player` gets one filled with defaults, such as `Tmax` 10 and `E` 0.5.
  FillPlayerDefaults(noPlayer);
  EXPECT_EQ(noPlayer.Get_Player().Get_Tmax(), 10u);
  EXPECT_EQ(noPlayer.Get_Player().Get_E(), 0.5f);
  const IxmlGLShema zeroed = newDiagram();
  zeroed.Get_Player().Set_Tmax(0);
  zeroed.Get_Player().Set_Vmin(0);
  zeroed.Get_Player().Set_PBtext("");
  FillPlayerDefaults(zeroed);
  // A zero `Tmax` and an empty `PBtext` are replaced by defaults, while `Vmin` set to zero is
  // expected to read back as zero.
  EXPECT_EQ(zeroed.Get_Player().Get_Tmax(), 10u);
  EXPECT_EQ(zeroed.Get_Player().Get_Vmin(), 0.0f);
  EXPECT_EQ(zeroed.Get_Player().Get_PBtext(), "Progress Bar");
}

TEST(DiagramBinding, HostileFilesAreRefusedWithAMessage) {
  // Returns the refusal message, or an empty string when the bytes load.
  const auto refusal = [](const QByteArray& bytes, const DiagramFileLimits& limits = {}) -> std::string {
    try {
      LoadGLShemaFromBytes(bytes, limits);
    } catch (const DiagramFileError& e) {
      return e.what();
    }
    return "";
  };
  // 100000 nested `a` elements go far past the depth limit of 64.
  EXPECT_EQ(refusal("<GLShema>" + QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000) +
                    "</GLShema>"),
            "The diagram file nests elements deeper than 64 levels");
  QByteArray million = "<GLShema><ListFigures>";
  million += QByteArray("<Figure/>").repeated(1000000);
  million += "</ListFigures></GLShema>";
  // The million figures plus `GLShema` and `ListFigures` make 1000002 elements, two past the
  // limit.
  EXPECT_EQ(refusal(million), "The diagram file holds more than 1000000 elements");
  QByteArray attributes = "<GLShema";
  for (int i = 0; i < 65; ++i) attributes += " a" + QByteArray::number(i) + "=\"\"";
  // Attributes a0 to a64 make 65, one past the limit.
  EXPECT_EQ(refusal(attributes + "/>"), "An element of the diagram file has more than 64 attributes");
  // A document type is refused outright, so the entity `b` is never expanded.
  EXPECT_EQ(refusal("<!DOCTYPE x [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]><GLShema>&b;</GLShema>"),
            "The diagram file declares a document type, which a diagram file never holds");
  // The length 30 is given so the embedded NUL byte is kept: 8 bytes of declaration with the NUL,
  // a newline and 21 bytes of root.
  EXPECT_EQ(refusal(QByteArray("<?xm\0P?>\n<GLShema>1></GLShema>", 30)),
            "The diagram file holds a character that XML does not allow");
  EXPECT_EQ(refusal("<?xm$P?>\n<GLShema/>"), "The diagram file holds a character that XML does not allow");
  DiagramFileLimits small;
  small.maxBytes = 10;
  // `<GLShema></GLShema>` is 19 bytes, past a limit of 10.
  EXPECT_EQ(refusal("<GLShema></GLShema>", small), "The diagram file is larger than 10 bytes");

  // One element's text: refused past the limit with the element, its size and the limit, also
  // when it comes in pieces (character data, a reference, text around a child); at the limit it
  // reads. A long comment is no element's text.
  const QByteArray limit(65536, 'x');
  EXPECT_EQ(refusal("<GLShema><Texts><Text>\n<Caption>" + limit + "y</Caption></Text></Texts></GLShema>"),
            "The element \"Caption\" of the diagram file holds 65537 characters of text (line 2); the "
            "diagram reader holds at most 65536");
  // The text comes in pieces: 40000 plain, 20000 in CDATA, 1 from `&amp;` and 5536 after the child
  // `b`, 65537 in all.
  EXPECT_EQ(refusal("<GLShema><Comment>" + limit.left(40000) + "<![CDATA[" + limit.left(20000) + "]]>&amp;" +
                    "<b/>" + limit.left(5536) + "</Comment></GLShema>"),
            "The element \"Comment\" of the diagram file holds 65537 characters of text (line 1); the "
            "diagram reader holds at most 65536");
  // Each caption holds exactly 65536 characters and the comment 1 MiB; the limit applies per
  // element, not to the file, so the file loads.
  EXPECT_EQ(refusal("<GLShema><Caption>" + limit + "</Caption><Caption>" + limit + "</Caption><!--" +
                    QByteArray(1 << 20, 'c') + "--></GLShema>"),
            "");
  // A 50 MB caption is refused without the document being built.
  const QByteArray huge = "<GLShema><Caption>" + QByteArray(50 << 20, 'x') + "</Caption></GLShema>";
  // 50 << 20 is 52428800; `rfind` at position 0 checks that the message starts with this text.
  EXPECT_EQ(refusal(huge).rfind("The element \"Caption\" of the diagram file holds 52428800 characters", 0),
            0u);
}

// An element created empty by a read is written as the parser gives it back, so a saved file
// reads back to the same bytes.
TEST(DiagramBinding, EmptyElementsSaveAsTheyLoad) {
  const IxmlGLShema root = LoadGLShemaFromBytes("<GLShema><Caption/><Lines><Line/></Lines></GLShema>");
  // Reading the missing `Comment` appends an empty one to the line, and the failed `Scale` read
  // appends `<Scale/>` to the root.
  root.Get_Lines().Get_Item(0).Get_Comment();
  EXPECT_THROW(root.Get_Scale(), ConversionError);
  const QByteArray bytes = GLShemaBytes(root);
  // Empty elements are written in self-closing form, and no declaration is added because the input
  // had none.
  EXPECT_EQ(bytes.toStdString(),
            "<GLShema><Caption/><Lines><Line><Comment/></Line></Lines><Scale/></GLShema>");
  EXPECT_EQ(GLShemaBytes(LoadGLShemaFromBytes(bytes)), bytes);
}

// The writer writes UTF-8, so a file declared in another encoding is saved declaring UTF-8, and a
// save that cannot write leaves no file behind.
TEST(DiagramBinding, SavedFilesAreUtf8AndWrittenWhole) {
  const IxmlGLShema latin = LoadGLShemaFromBytes(
      "<?xml version='1.0' encoding='ISO-8859-1'?><GLShema><Caption>caf\xe9</Caption></GLShema>");
  // The Latin-1 byte 0xE9 decodes to é.
  EXPECT_EQ(latin.Get_Caption(), QString::fromUtf8("café"));
  EXPECT_EQ(GLShemaBytes(latin).toStdString(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GLShema><Caption>caf\xc3\xa9</Caption></GLShema>");
  EXPECT_EQ(LoadGLShemaFromBytes(GLShemaBytes(latin)).Get_Caption(), QString::fromUtf8("café"));
  QTemporaryDir dir;
  // The folder `missing` does not exist, so the save throws and must leave no file.
  EXPECT_THROW(SaveGLShema(latin, dir.filePath("missing/d.xml")), DiagramFileError);
  EXPECT_FALSE(QFile::exists(dir.filePath("missing/d.xml")));
}

// The save refuses what the open would refuse, with the open's message, and writes nothing: a
// diagram of exactly the largest element count saves and opens again, one element more does not.
TEST(DiagramBinding, TheSaveRefusesWhatTheOpenWouldRefuse) {
  QByteArray most = "<GLShema>";
  // 999999 figures plus the root make exactly 1000000 elements, the largest count the open
  // accepts.
  most += QByteArray("<Figure/>").repeated(999999);
  most += "</GLShema>";
  const IxmlGLShema root = LoadGLShemaFromBytes(most);
  QTemporaryDir dir;
  const QString file = dir.filePath("d.xml");
  SaveGLShema(root, file);
  EXPECT_NO_THROW(LoadGLShema(file));
  QDomElement element = root.Element();
  // The extra element is added through the DOM directly, making 1000001.
  element.appendChild(root.Document()->createElement(QStringLiteral("Figure")));
  const QString more = dir.filePath("more.xml");
  try {
    SaveGLShema(root, more);
    ADD_FAILURE() << "saved";
  } catch (const DiagramFileError& e) {
    EXPECT_STREQ(e.what(), "The diagram file holds more than 1000000 elements");
  }
  EXPECT_FALSE(QFile::exists(more));
}

// A diagram is saved only over a regular file: a pipe fails at once and stays, as does a device
// (root only); a link is replaced by the diagram and the file it named keeps its bytes; on a full
// disk the save fails and the older diagram keeps every byte.
TEST(DiagramBinding, SavesKeepWhatIsAtTheName) {
  const IxmlGLShema diagram = newDiagram();
  const std::string folder = testenv::MakeTempDir("diagram-targets");
  const std::string fifo = folder + "/pipe.xml", device = folder + "/full.xml";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The save fails and the pipe is still a pipe afterward.
  EXPECT_THROW(SaveGLShema(diagram, QString::fromStdString(fifo)), DiagramFileError);
  EXPECT_TRUE(testenv::IsFifo(fifo));
  // `MakeFullDevice` can fail without root rights, so this part runs only where it succeeded.
  if (testenv::MakeFullDevice(device)) {
    EXPECT_THROW(SaveGLShema(diagram, QString::fromStdString(device)), DiagramFileError);
    EXPECT_TRUE(testenv::IsCharDevice(device));
  }
  const std::string named = folder + "/named.xml", link = folder + "/link.xml";
  testenv::WriteFile(named, "named\n");
  ASSERT_EQ(::symlink(named.c_str(), link.c_str()), 0);
  SaveGLShema(diagram, QString::fromStdString(link));
  EXPECT_EQ(QByteArray::fromStdString(testenv::ReadFile(link)), GLShemaBytes(diagram));
  // After the save the link's path holds the diagram while `named` keeps its old bytes, so the
  // link was replaced, not followed.
  EXPECT_EQ(testenv::ReadFile(named), "named\n");
  // No temporary file from the save is left in the folder.
  EXPECT_EQ(testenv::LeftTemporaryFiles(folder), 0);

  testenv::SmallDisk disk(folder);
  if (!disk.mounted()) GTEST_SKIP() << "a small disk cannot be mounted here";
  const std::string old = disk.folder() + "/old.xml";
  const std::string oldBytes = GLShemaBytes(diagram).toStdString();
  testenv::WriteFile(old, oldBytes);
  disk.fill();
  // A 20000-character caption makes the new file larger than the old one, so it cannot fit on the
  // filled disk.
  diagram.Set_Caption(QString(20000, QLatin1Char('c')));
  EXPECT_THROW(SaveGLShema(diagram, QString::fromStdString(old)), DiagramFileError);
  EXPECT_EQ(testenv::ReadFile(old), oldBytes);
  EXPECT_EQ(testenv::LeftTemporaryFiles(disk.folder()), 0);
}

// Files as users keep them: unknown elements and attributes, comments, processing instructions,
// character data, entities, namespaces, odd whitespace and quoting, no Player element, an empty
// value. A file the program wrote saves back byte for byte; any other saves as the reader gives it.
TEST(DiagramBinding, FilesRoundTripThroughOpenAndSave) {
  // This is the form the program writes: no indentation, double quotes, escapes only where needed,
  // so it saves back unchanged.
  const QByteArray written =
      "<?xml version=\"1.0\"?>\n<GLShema><Scale>1</Scale><Caption/><DisplaceX/><Unknown "
      "kind=\"x\"><Deep>t</Deep></Unknown>"
      "<!-- note --><?app some data?><Lines a=\"1\" b=\"&amp;&lt;&quot;&#xa;\"><Line><Id>3</Id><Comment>a "
      "&amp; "
      "b &lt; c\n\"d\"</Comment></Line><Note/></Lines><![CDATA[raw <x>]]></GLShema>";
  const struct {
    const char* name;
    QByteArray file;
    QByteArray saved;  // empty: the file's own bytes
  } cases[] = {
      {"written by the program", written, {}},
      {"odd whitespace and quoting",
       "<?xml version='1.0' encoding='ISO-8859-1' standalone='yes'?>\r\n<!--  before  -->\n<GLShema   "
       "Version = '2'\n Name=\"n\" >\n\t<Scale>  2 </Scale>\n  <Caption>   </Caption>\r\n  "
       "<Comment>line1\r\nline2"
       "</Comment>\n  <Empty></Empty>\n</GLShema>\n<!--after-->\n",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<!--  before  --><GLShema Name=\"n\" "
       "Version=\"2\"><Scale>  2 "
       "</Scale><Caption/><Comment>line1\nline2</Comment><Empty/></GLShema><!--after-->"},
      {"entities and namespaces",
       "<GLShema xmlns:p=\"urn:x\"><p:Foo p:a='1' b='x &#x41; y'/><Caption>&#65;&#x42;&amp;&#32;</Caption>"
       "<Comment>&#32;</Comment><Mixed>a<![CDATA[b]]>c<!--d--></Mixed></GLShema>",
       "<GLShema xmlns:p=\"urn:x\"><p:Foo b=\"x A y\" p:a=\"1\"/><Caption>AB&amp; </Caption><Comment/>"
       "<Mixed>a<![CDATA[b]]>c<!--d--></Mixed></GLShema>"},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = dir.filePath("in.xml"), saved = dir.filePath("out.xml");
    testenv::WriteFile(file.toStdString(), c.file.toStdString());
    const IxmlGLShema root = LoadGLShema(file);
    ASSERT_FALSE(root.IsNull());
    SaveGLShema(root, saved);
    const QByteArray bytes = QByteArray::fromStdString(testenv::ReadFile(saved.toStdString()));
    // An empty `saved` means the output must equal the input file.
    EXPECT_EQ(bytes.toStdString(), (c.saved.isEmpty() ? c.file : c.saved).toStdString());
    // A second open and save changes nothing more.
    SaveGLShema(LoadGLShema(saved), saved);
    EXPECT_EQ(QByteArray::fromStdString(testenv::ReadFile(saved.toStdString())), bytes);
  }
  const IxmlGLShema root = LoadGLShemaFromBytes(written);
  // This file has no `Player`, so reading `Tmax` fails, and the empty `DisplaceX` fails too.
  EXPECT_THROW(root.Get_Player().Get_Tmax(), ConversionError);
  EXPECT_THROW(root.Get_DisplaceX(), ConversionError);
  // The empty `Caption` reads as an empty string, not as an error.
  EXPECT_EQ(root.Get_Caption(), QString());
}

// A file that is not well-formed names the parser's complaint and where it stopped.
TEST(DiagramBinding, MalformedFilesNameTheLineAndColumn) {
  const struct {
    QByteArray file;
    std::string message;
  } cases[] = {
      {"<GLShema>\n  <Scale>1</Scal>\n</GLShema>", "Opening and ending tag mismatch. (line 2, column 17)"},
      {"<GLShema>\n<Caption a='1' a='2'/></GLShema>", "Attribute 'a' redefined. (line 2, column 22)"},
      {"<GLShema><Caption>&nbsp;</Caption></GLShema>", "Entity 'nbsp' not declared. (line 1, column 24)"},
      {"<GLShema/>\n<GLShema/>", "Extra content at end of document. (line 2, column 10)"},
      {"<GLShema><p:Foo/></GLShema>", "Namespace prefix 'p' not declared (line 1, column 17)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    try {
      LoadGLShemaFromBytes(c.file);
      ADD_FAILURE() << "read";
    } catch (const DiagramFileError& e) {
      // Each message is the parser's text followed by the line and column where it stopped.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// The work of a diagram leaves out the view (the page's scroll position and zoom) and elements that
// hold nothing, which reads append; anything else the user or the file put there counts.
TEST(DiagramBinding, WorkBytesTellWhatTheUserMade) {
  const QByteArray base =
      "<GLShema><Caption>c</Caption><Lines><Line><Id>1</Id><Scale>2</Scale></Line></Lines></GLShema>";
  const struct {
    const char* other;
    bool same;
  } cases[] = {
      {"<GLShema><Scale>3</Scale><DisplaceX>1</DisplaceX><Caption>c</Caption><DisplaceY>2</DisplaceY>"
       "<Lines><Line><Id>1</Id><Scale>2</Scale></Line></Lines></GLShema>",
       true},
      {"<GLShema><Caption>c</Caption><Grid><Visible/></Grid><Lines><Line><Id>1</Id><Scale>2</Scale>"
       "<Comment/></Line><Note/></Lines><Player/></GLShema>",
       true},
      {"<GLShema><Caption>c</Caption><Lines><Line><Id>1</Id><Scale>3</Scale></Line></Lines></GLShema>",
       false},
      {"<GLShema><Caption>c</Caption><Lines><Line><Id>1</Id><Scale>2</Scale></Line><Note a=''/></Lines>"
       "</GLShema>",
       false},
      {"<GLShema><Caption>c</Caption><Lines><Line><Id>1</Id><Scale>2</Scale></Line><!----></Lines></GLShema>",
       false},
      {"<GLShema><Caption>c</Caption><Lines><Line><Id>1</Id></Line><Scale>2</Scale></Lines></GLShema>",
       false},
  };
  const QByteArray work = GLShemaWorkBytes(LoadGLShemaFromBytes(base));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.other);
    EXPECT_EQ(GLShemaWorkBytes(LoadGLShemaFromBytes(c.other)) == work, c.same);
  }
  // A value set empty is work; elements appended by reaching them are not.
  const IxmlGLShema read = LoadGLShemaFromBytes(base), set = LoadGLShemaFromBytes(base);
  read.Get_Player();
  // These getters append empty `Player`, `PointBegin` and `Pen` elements, which must not change
  // the work.
  read.Get_Lines().Get_Item(0).Get_PointBegin().Get_Pen();
  EXPECT_EQ(GLShemaWorkBytes(read), work);
  set.Get_Player().Set_PBtext(QString());
  // `PBtext` set to empty must differ, although its element holds no text just as the empties in
  // case 2 do.
  EXPECT_NE(GLShemaWorkBytes(set), work);
}

// Whether the work changed is told by a digest taken while the work is written piece by piece; it is
// the digest of the whole work in UTF-8, wherever a piece ends: in large diagrams, after an element
// that is dropped, between the halves of a character written by two texts.
TEST(DiagramBinding, WorkDigestIsTheDigestOfTheWholeWork) {
  const auto digestOf = [](const QByteArray& bytes) {
    // The reference digest is BLAKE2b-256 of the complete work bytes.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_256);
  };
  QByteArray points = "<GLShema><Caption>c</Caption><Points>";
  for (int i = 1; i <= 2000; ++i)
    points += "<Point><Id>" + QByteArray::number(i) + "</Id><Note/><x>" + QByteArray::number(i * 1.5) +
              "</x><y>\xc3\xa9</y><Empty><Empty/></Empty></Point>";
  points += "</Points><Scale>2</Scale></GLShema>";
  // A long text that ends in the first half of a character whose second half opens the next text.
  const IxmlGLShema split = LoadGLShemaFromBytes("<GLShema><Caption>c</Caption></GLShema>");
  QDomElement caption = split.Element().firstChildElement(QStringLiteral("Caption"));
  // The first text ends in the high half of a surrogate pair and the second starts with the low
  // half; only together do they form one character.
  caption.appendChild(split.Document()->createTextNode(QString(100000, QLatin1Char('a')) + QChar(0xD83D)));
  caption.appendChild(split.Document()->createTextNode(QString(QChar(0xDE00)) + QStringLiteral("b")));
  // The cases include a default-constructed null root and a bare `<GLShema/>`.
  const IxmlGLShema cases[] = {
      {},
      LoadGLShemaFromBytes("<GLShema/>"),
      LoadGLShemaFromBytes("<GLShema><Scale>3</Scale><Lines><Line><Id>1</Id></Line></Lines></GLShema>"),
      LoadGLShemaFromBytes(points),
      split,
  };
  for (const IxmlGLShema& root : cases) {
    SCOPED_TRACE(GLShemaWorkBytes(root).left(60).toStdString());
    EXPECT_EQ(GLShemaWorkDigest(root), digestOf(GLShemaWorkBytes(root)));
  }
  EXPECT_TRUE(
      GLShemaWorkBytes(split).contains("a\xf0\x9f\x98\x80"
                                       "b"));
  EXPECT_NE(GLShemaWorkDigest(LoadGLShemaFromBytes(points)),
            GLShemaWorkDigest(LoadGLShemaFromBytes(QByteArray(points).replace("<x>3</x>", "<x>4</x>"))));
}
