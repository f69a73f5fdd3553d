#include "diagram/value_repair.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QTemporaryDir>

#include "diagram/bad_value_diagram.h"
#include "diagram/canvas.h"
#include "diagram/diagram_fakes.h"
#include "diagram/number_text.h"
#include "services/process_state.h"

namespace {

struct BadValueCase {
  size_t field;
  const char* text;
};

std::vector<BadValueCase> badValueCases() {
  std::vector<BadValueCase> cases;
  for (size_t i = 0; i < FigureValueFields().size(); ++i)
    if (FigureValueFields()[i].fallback)
      for (const char* text : {"sixty", ""}) cases.push_back({i, text});
  return cases;
}

// The value element of the field in the open document.
QDomElement valueElement(const IxmlGLShema& root, const FigureValueField& f) {
  const QString item = QLatin1String(f.item);
  const QString collection = item == QLatin1String("CurveBesje") ? QStringLiteral("CurvesBesje") : item + 's';
  QDomElement e = root.Element().firstChildElement(collection).firstChildElement(item);
  for (const QString& tag : QString::fromLatin1(f.path).split('/')) e = e.firstChildElement(tag);
  return e;
}

class BadValueOpenTest : public ::testing::TestWithParam<BadValueCase> {
 protected:
  void SetUp() override {
    ResetProcessState();
    Diagram().Reset();
    Diagram().GLCanvas = &canvas;
    Diagram().Views = &views;
  }
  void TearDown() override { Diagram().Reset(); }

  TglCanvas canvas;
  RecordingViews views;
};

}  // namespace

// Every numeric and Boolean value of every figure kind, as a word and empty: the open replaces it by
// the field's default, names the element and the line once, and the value reads afterwards.
TEST_P(BadValueOpenTest, AValueThatIsNoNumberGetsItsDefaultAndIsNamedWithItsLine) {
  const FigureValueField& field = FigureValueFields()[GetParam().field];
  int line = 0;
  const QByteArray bytes = FigureValueDiagram(int(GetParam().field), GetParam().text, &line);
  QTemporaryDir dir;
  const QString file = dir.filePath("bad.xml");
  ASSERT_TRUE(WriteDiagramFile(file, bytes));

  const QString message = OpenShema(file);
  const QString leaf = QString::fromLatin1(field.path).section('/', -1);
  EXPECT_EQ(message.count('\n'), 1) << message.toStdString();
  EXPECT_TRUE(message.contains(QLatin1String(field.item))) << message.toStdString();
  EXPECT_TRUE(message.contains(leaf)) << message.toStdString();
  EXPECT_TRUE(message.contains(QStringLiteral("line %1:").arg(line))) << message.toStdString();
  const QDomElement value = valueElement(Diagram().ShemaDoc, field);
  ASSERT_FALSE(value.isNull());
  EXPECT_EQ(value.text(), QLatin1String(field.fallback));
}

INSTANTIATE_TEST_SUITE_P(EveryFigureValue, BadValueOpenTest, ::testing::ValuesIn(badValueCases()),
                         [](const ::testing::TestParamInfo<BadValueCase>& info) {
                           const FigureValueField& f = FigureValueFields()[info.param.field];
                           std::string name =
                               std::string(f.item) + "_" + f.path + (*info.param.text ? "_word" : "_empty");
                           for (char& c : name)
                             if (c == '/') c = '_';
                           return name;
                         });

TEST(ValueRepair, AGoodDiagramIsLeftByteForByte) {
  const IxmlGLShema root = LoadGLShemaFromBytes(FigureValueDiagram());
  const QByteArray before = GLShemaBytes(root);
  EXPECT_TRUE(RepairDiagramValues(root).isEmpty());
  EXPECT_EQ(GLShemaBytes(root), before);
  EXPECT_TRUE(RepairedValuesMessage({}).isEmpty());
}

TEST(ValueRepair, PageValuesGetTheNewDiagramsValuesAndAllBadValuesShareOneMessage) {
  const IxmlGLShema root = LoadGLShemaFromBytes(
      "<GLShema>\n<Scale>big</Scale>\n<Grid><LineEvery></LineEvery></Grid>\n<CurPen><Width>x</Width></"
      "CurPen>\n"
      "</GLShema>");
  const QStringList repaired = RepairDiagramValues(root);
  ASSERT_EQ(repaired.size(), 3);
  EXPECT_TRUE(repaired[0].contains("Scale, line 2")) << repaired[0].toStdString();
  EXPECT_EQ(root.Get_Scale(), 1.0f);
  EXPECT_EQ(root.Get_Grid().Get_LineEvery(), 100u);
  EXPECT_EQ(root.Get_CurPen().Get_Width(), 2u);
  EXPECT_EQ(RepairedValuesMessage(repaired).count('\n'), 3);
}

// A zoom that is no finite number is replaced and named like one too large for the file's floats,
// and so is one of 0 or less or below the smallest zoom step; the zoom steps themselves stay.
TEST(ValueRepair, AScaleThatIsNoFiniteNumberOrBelowTheZoomStepsIsReplacedAndNamed) {
  for (const char* scale : {"0.0013", "0.5", "16"}) {
    const IxmlGLShema root =
        LoadGLShemaFromBytes(QStringLiteral("<GLShema>\n<Scale>%1</Scale>\n</GLShema>").arg(scale).toUtf8());
    EXPECT_EQ(RepairDiagramValues(root), QStringList()) << scale;
    EXPECT_EQ(root.Get_Scale(), std::stof(scale)) << scale;
  }
  for (const char* scale : {"NaN", "inf", "-INF", "1e308", "-1", "0", "-0", "1e-30", "0.001"}) {
    const IxmlGLShema root =
        LoadGLShemaFromBytes(QStringLiteral("<GLShema>\n<Scale>%1</Scale>\n</GLShema>").arg(scale).toUtf8());
    EXPECT_EQ(
        RepairDiagramValues(root),
        QStringList(QStringLiteral("GLShema Scale, line 2: \"%1\" is not a valid value, 1 used").arg(scale)));
    EXPECT_EQ(root.Get_Scale(), 1.0f) << scale;
  }
}

// A hand-written file with a canvas of no width or height, or a text placed at NaN or infinity,
// opens with the new diagram's size and the origin in their place, each named in the message.
TEST(ValueRepair, AnEmptyCanvasAndAPositionThatIsNoFiniteNumberAreReplacedAndNamed) {
  const IxmlGLShema root = LoadGLShemaFromBytes(
      "<GLShema>\n<WidthCanvas>0</WidthCanvas>\n<HeightCanvas>0</HeightCanvas>\n"
      "<Texts><Text><Id>1</Id>\n<Position><x>NaN</x><y>-inf</y></Position>\n</Text></Texts>\n</GLShema>");
  const QStringList repaired = RepairDiagramValues(root);
  EXPECT_EQ(repaired, QStringList({"GLShema WidthCanvas, line 2: \"0\" is not a valid value, 800 used",
                                   "GLShema HeightCanvas, line 3: \"0\" is not a valid value, 600 used",
                                   "Text (Id 1) Position x, line 5: \"NaN\" is not a valid value, 0 used",
                                   "Text (Id 1) Position y, line 5: \"-inf\" is not a valid value, 0 used"}));
  EXPECT_EQ(root.Get_WidthCanvas(), 800u);
  EXPECT_EQ(root.Get_HeightCanvas(), 600u);
  EXPECT_EQ(root.Get_Texts().Get_Item(0).Get_Position().Get_x(), 0.0f);
  EXPECT_EQ(RepairedValuesMessage(repaired).count('\n'), 4);
  // A canvas of one pixel and finite positions are kept.
  const IxmlGLShema small = LoadGLShemaFromBytes(
      "<GLShema><WidthCanvas>1</WidthCanvas><HeightCanvas>1</HeightCanvas>"
      "<Texts><Text><Id>1</Id><Position><x>-3.5</x><y>1E30</y></Position></Text></Texts></GLShema>");
  EXPECT_TRUE(RepairDiagramValues(small).isEmpty());
}

TEST(CanvasWindowSize, SumsInSixtyFourBitsAndRefusesWhatNoWindowCanBe) {
  struct Case {
    uint32_t w, h;
    std::optional<QSize> size;
  };
  const Case cases[] = {{800, 600, QSize(850, 650)},      {16777165, 10, QSize(16777215, 60)},
                        {16777166, 10, std::nullopt},     {10, 2147483647u, std::nullopt},
                        {4000000000u, 600, std::nullopt}, {4294967295u, 4294967295u, std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(CanvasWindowSize(c.w, c.h), c.size) << c.w << " x " << c.h;
    if (!c.size) EXPECT_TRUE(CanvasTooLargeMessage(c.w, c.h).contains(QString::number(c.w)));
  }
}

// A file that leaves page values or styles out opened, and then failed at the first paint that read
// them (found by the diagram fuzz target).
TEST(ValueRepair, MissingPageValuesAndStylesGetTheNewDiagramsValuesWithoutAMessage) {
  const IxmlGLShema root = LoadGLShemaFromBytes(
      "<GLShema Name=\"seed\"><Scale>2</Scale><CurPen><Color>255</Color></CurPen></GLShema>");
  EXPECT_TRUE(RepairDiagramValues(root).isEmpty());
  const IxmlGLShema fresh = NewGLShema();
  WriteNewDiagramContent(fresh);
  EXPECT_EQ(root.Get_Scale(), 2.0f);
  EXPECT_EQ(root.Get_CurPen().Get_Color(), 255u);
  EXPECT_EQ(root.Get_DisplaceX(), fresh.Get_DisplaceX());
  EXPECT_EQ(root.Get_DisplaceY(), fresh.Get_DisplaceY());
  EXPECT_EQ(root.Get_WidthCanvas(), fresh.Get_WidthCanvas());
  EXPECT_EQ(root.Get_HeightCanvas(), fresh.Get_HeightCanvas());
  EXPECT_EQ(root.Get_angle1(), fresh.Get_angle1());
  EXPECT_EQ(root.Get_CurPen().Get_Width(), fresh.Get_CurPen().Get_Width());
  EXPECT_EQ(root.Get_CurBrush().Get_KTransparent(), fresh.Get_CurBrush().Get_KTransparent());
  EXPECT_EQ(root.Get_CurFont().Get_Size(), fresh.Get_CurFont().Get_Size());
  EXPECT_EQ(root.Get_Grid().Get_LineEvery(), fresh.Get_Grid().Get_LineEvery());
  EXPECT_EQ(root.Get_Grid().Get_Visible(), fresh.Get_Grid().Get_Visible());
}

// A damaged file is repaired and refused in the order it is checked, whatever the order of its
// values: the fields in their order, each at the first element of its tag, then the children in
// the file's order; a repeated value after the first is left as it is.
TEST(ValueRepair, ValuesAreCheckedInTheirOrderEachAtItsFirstElement) {
  const IxmlGLShema root = LoadGLShemaFromBytes(
      "<GLShema>\n<Points><Point><Id>1</Id>\n"
      "<y>b</y>\n<x>a</x>\n<x>c</x>\n<Pen><Width>w</Width>\n<Width>v</Width><Color>k</Color></Pen>\n"
      "<Point1><y>q</y><y>r</y></Point1>\n</Point></Points>\n</GLShema>");
  EXPECT_EQ(RepairDiagramValues(root),
            QStringList({"Point (Id 1) x, line 4: \"a\" is not a valid value, 0 used",
                         "Point (Id 1) y, line 3: \"b\" is not a valid value, 0 used",
                         "Point (Id 1) Pen Color, line 7: \"k\" is not a valid value, 0 used",
                         "Point (Id 1) Pen Width, line 6: \"w\" is not a valid value, 2 used",
                         "Point (Id 1) Point1 y, line 8: \"q\" is not a valid value, 0 used"}));
  EXPECT_TRUE(GLShemaBytes(root).contains("<x>c</x>"));
  EXPECT_TRUE(GLShemaBytes(root).contains("<Width>v</Width>"));
  EXPECT_TRUE(GLShemaBytes(root).contains("<y>r</y>"));

  const struct {
    const char* file;
    const char* place;
  } refused[] = {
      {"<GLShema>\n<Arrows><Arrow><EndArrows><OneArrow><Id>e</Id></OneArrow></EndArrows>\n"
       "<BeginArrows><OneArrow><Id>b</Id></OneArrow></BeginArrows>\n<Id>1</Id><Id>x</Id></Arrow></Arrows>"
       "</GLShema>",
       "Arrow BeginArrows OneArrow Id, line 3: \"b\""},
      {"<GLShema>\n<ListFigures><Figure><TypeFigure>t</TypeFigure>\n<Id>i</Id></Figure></ListFigures>\n"
       "</GLShema>",
       "Figure Id, line 3: \"i\""},
      {"<GLShema>\n<Points><Point><Id>1</Id></Point>\n<Point>\n<x>1</x></Point></Points>\n</GLShema>",
       "Point Id, line 3: \"\""},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.file);
    EXPECT_TRUE(FigureIdProblem(LoadGLShemaFromBytes(c.file)).contains(QLatin1String(c.place)))
        << FigureIdProblem(LoadGLShemaFromBytes(c.file)).toStdString();
  }
}
