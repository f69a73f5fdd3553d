#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "diagram/editor/diagram_export.h"
#include "diagram/editor/editor_window.h"
#include "diagram/editor/tool_windows.h"
#include "diagram/gl/arrow.h"
#include "diagram/gl/bitmap_figure.h"
#include "diagram/gl/gl_probes.h"
#include "diagram/gl/opengl_panel.h"
#include "diagram/gl/text_figure.h"
#include "platform/dialogs.h"
#include "services/process_state.h"
#include "support/gl_test.h"

namespace {

// The filled triangles of a vector file and the box around them.
struct VectorFills {
  int triangles = 0;
  double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
  void cover(double x1, double x2, double y1, double y2) {
    left = std::min(left, x1);
    right = std::max(right, x2);
    bottom = std::min(bottom, y1);
    top = std::max(top, y2);
  }
};

// PostScript: one "x1 y1 x2 y2 x3 y3 T" line per flat triangle. PDF: triangle meshes whose
// vertices are a flag, two coordinates and three colour components each.
VectorFills FillsOfVectorFile(const QByteArray& bytes, bool pdf) {
  VectorFills fills;
  const QString text = QString::fromLatin1(bytes);
  if (!pdf) {
    static const QRegularExpression triangle(QStringLiteral(R"(^(\S+) (\S+) (\S+) (\S+) (\S+) (\S+) S?T$)"),
                                             QRegularExpression::MultilineOption);
    for (auto m = triangle.globalMatch(text); m.hasNext();) {
      const auto t = m.next();
      ++fills.triangles;
      for (int k = 0; k < 3; ++k) {
        const double x = t.captured(1 + 2 * k).toDouble(), y = t.captured(2 + 2 * k).toDouble();
        fills.cover(x, x, y, y);
      }
    }
    return fills;
  }
  static const QRegularExpression mesh(QStringLiteral(
      R"(/ShadingType 4 .*?/BitsPerCoordinate (\d+) /BitsPerComponent (\d+) /BitsPerFlag (\d+) )"
      R"(/Decode \[(\S+) (\S+) (\S+) (\S+) .*?/Length (\d+))"));
  for (auto m = mesh.globalMatch(text); m.hasNext();) {
    const auto s = m.next();
    const int vertexBytes =
        (2 * s.captured(1).toInt() + 3 * s.captured(2).toInt() + s.captured(3).toInt()) / 8;
    fills.triangles += s.captured(8).toInt() / (3 * vertexBytes);
    fills.cover(s.captured(4).toDouble(), s.captured(5).toDouble(), s.captured(6).toDouble(),
                s.captured(7).toDouble());
  }
  return fills;
}

// One line of a vector file, either way round.
struct LineSegment {
  double x1, y1, x2, y2;
  bool operator==(const LineSegment& o) const {
    const auto same = [](double a, double b) { return std::abs(a - b) < 0.01; };
    return (same(x1, o.x1) && same(y1, o.y1) && same(x2, o.x2) && same(y2, o.y2)) ||
           (same(x1, o.x2) && same(y1, o.y2) && same(x2, o.x1) && same(y2, o.y1));
  }
};

// PostScript: lines as "x1 y1 x2 y2 L" or as polylines "x y LS", "x y L" ..., "x y LE".
QList<LineSegment> LinesOfPostScript(const QByteArray& bytes) {
  QList<LineSegment> lines;
  bool open = false;
  double x = 0, y = 0;
  for (const QString& line : QString::fromLatin1(bytes).split(QLatin1Char('\n'))) {
    const QStringList words = line.split(QLatin1Char(' '));
    const QString op = words.last();
    if (words.size() == 5 && op == "L") {
      lines.append({words[0].toDouble(), words[1].toDouble(), words[2].toDouble(), words[3].toDouble()});
    } else if (words.size() == 3 && (op == "LS" || op == "L" || op == "LE")) {
      const double nx = words[0].toDouble(), ny = words[1].toDouble();
      if (open && op != "LS") lines.append({x, y, nx, ny});
      open = op != "LE";
      x = nx;
      y = ny;
    }
  }
  return lines;
}

QString RunPoppler(const QString& program, const QString& file) {
  QProcess process;
  process.start(program, program == "pdftotext" ? QStringList{file, QStringLiteral("-")} : QStringList{file});
  if (!process.waitForFinished(20000) || process.exitCode() != 0)
    return QStringLiteral("<%1 failed>").arg(program);
  return QString::fromUtf8(process.readAllStandardOutput());
}

QByteArray ReadWholeFile(const QString& name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A vector file rendered to pixels at 72 dpi (one pixel per point), as a viewer or printer shows
// it: a PDF through poppler, PostScript through ghostscript on the page the file asks for, EPS on
// its bounding box. A null image when the renderer fails.
QImage RenderVectorFile(const QString& file, const QString& format) {
  const QString png = file + QStringLiteral(".png");
  QProcess process;
  if (format == QLatin1String("pdf")) {
    process.start("pdftoppm", {"-r", "72", "-png", "-singlefile", file, file});
  } else {
    QStringList arguments{
        "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r72", "-sOutputFile=" + png};
    if (format == QLatin1String("eps")) arguments << "-dEPSCrop";
    process.start("gs", arguments << file);
  }
  if (!process.waitForFinished(60000) || process.exitCode() != 0) return QImage();
  return QImage(png, "PNG");
}

// The editor window at 800 x 600 panel pixels (canvas point = panel pixel at scale 1) over a
// fixture diagram: a red rectangle, a green ellipse, a blue arrow and two texts.
class DiagramExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    if (!glAvailable()) GTEST_SKIP() << "no OpenGL";
    Diagram().Reset();
    window = OpenDiagramEditor(window);
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
    TOpenGLPanel* panel = window->glP;
    window->resize(window->width() + 800 - panel->width(), window->height() + 600 - panel->height());
    QTRY_COMPARE(panel->size(), QSize(800, 600));

    const IxmlGLShema& root = Diagram().ShemaDoc;
    root.Get_CurBrush().Set_Color(0x0000FF);
    add(7, 100, 100, 300, 200);
    root.Get_CurBrush().Set_Color(0x00FF00);
    add(8, 400, 300, 600, 450);
    auto* arrow = static_cast<TglArrow*>(canvas().AddFigure(6));
    arrow->BeginCreate(300, 400);
    arrow->Node.Get_Point1().Set_x(100);
    arrow->Node.Get_Point1().Set_y(400);
    arrow->DragCreate(300, 400);
    arrow->Node.Set_Height(10);
    arrow->Node.Get_Brush().Set_Color(0xFF0000);
    arrow->Changed = true;
    addText("Glucose", 120, 250);
    addText("Pyruvate (ext", 450, 480);
    // The view's display lists exist before any export, as they do for a user.
    panel->repaint();
  }
  void TearDown() override {
    if (window) {
      // What a test drew is dropped without the question a user gets.
      window->MarkDiagramSaved();
      window->close();
      QTRY_VERIFY(!window);
    }
    Diagram().Reset();
  }

  TglCanvas& canvas() const { return *Diagram().GLCanvas; }
  void add(int8_t code, int x1, int y1, int x2, int y2) {
    TglFigure* figure = canvas().AddFigure(code);
    figure->BeginCreate(x1, y1);
    figure->DragCreate(x2, y2);
    figure->Changed = true;
  }
  void addText(const QString& caption, float x, float y) {
    auto* text = static_cast<TglText*>(canvas().AddFigure(5));
    text->Node.Set_Caption(caption);
    text->Node.Get_Position().Set_x(x);
    text->Node.Get_Position().Set_y(y);
    text->Node.Get_Font().Set_Size(12);
    text->SetupFont(false);
  }
  QString path(const QString& name) const { return dir.filePath(name); }

  // Rectangle 2, ellipse fan 60, the arrow's band 12 and its head 1; nothing for the page.
  static constexpr int kFixtureTriangles = 75;

  QPointer<TfrmGLMain> window;
  QTemporaryDir dir;
  ScriptedDialogService dialogs;
  ScopedDialogService installed{&dialogs};
};

}  // namespace

TEST_F(DiagramExportTest, VectorFilesHoldThePanelPageTheCaptionsAndTheFiguresButNoPageFill) {
  struct Case {
    const char* format;
    const char* header;
    const char* box;
  };
  for (const Case& c : {Case{"pdf", "%PDF-1.4", "/MediaBox [0 0 800 600]"},
                        Case{"ps", "%!PS-Adobe-3.0\n", "%%BoundingBox: 0 0 800 600"},
                        Case{"eps", "%!PS-Adobe-3.0 EPSF-3.0", "%%BoundingBox: 0 0 800 600"}}) {
    SCOPED_TRACE(c.format);
    const QString file = path(QStringLiteral("view.") + c.format);
    window->ExportVector(c.format, file);
    EXPECT_FALSE(window->Exporting);
    const QByteArray bytes = ReadWholeFile(file);
    EXPECT_TRUE(bytes.startsWith(c.header));
    EXPECT_EQ(bytes.count(c.header), 1);
    EXPECT_TRUE(bytes.contains(c.box));
    const bool pdf = c.format == std::string("pdf");
    if (pdf) {
      // Arial, the new texts' face, is written as the standard sans serif.
      EXPECT_EQ(bytes.count("/BaseFont /Helvetica"), 2);
      EXPECT_TRUE(bytes.contains("(Glucose) Tj"));
      EXPECT_TRUE(bytes.contains("(Pyruvate \\(ext) Tj"));
      const QString text = RunPoppler("pdftotext", file);
      EXPECT_TRUE(text.contains("Glucose")) << text.toStdString();
      EXPECT_TRUE(text.contains("Pyruvate (ext")) << text.toStdString();
    } else {
      // At the text's position, 2.5 units right, in the font's size at scale 1.
      EXPECT_TRUE(bytes.contains("(Glucose) 122.5 250 12 /Helvetica S"));
      EXPECT_TRUE(bytes.contains("(Pyruvate \\(ext) 452.5 480 12 /Helvetica S"));
    }
    // Every fill of every figure, replayed from no display list, and no page: the fills span
    // exactly the figures' boxes.
    const VectorFills fills = FillsOfVectorFile(bytes, pdf);
    EXPECT_EQ(fills.triangles, kFixtureTriangles);
    EXPECT_NEAR(fills.left, 100, 0.01);
    EXPECT_NEAR(fills.right, 600, 0.01);
    EXPECT_NEAR(fills.bottom, 100, 0.01);
    EXPECT_NEAR(fills.top, 450, 0.01);
  }
  // The view itself is painted as before: page, rectangle, ellipse.
  window->glP->repaint();
  EXPECT_EQ(ProbePixel(*window->glP, 50, 50), QColor(255, 255, 255));
  EXPECT_EQ(ProbePixel(*window->glP, 150, 150), QColor(255, 0, 0));
  EXPECT_EQ(ProbePixel(*window->glP, 500, 375), QColor(0, 255, 0));
}

TEST_F(DiagramExportTest, ATinyFirstBufferIsRetriedUntilThePageFitsWhole) {
  window->ExportBufferSize = 16;
  for (const char* format : {"pdf", "ps"}) {
    SCOPED_TRACE(format);
    const QString file = path(QStringLiteral("tiny.") + format);
    window->ExportVector(format, file);
    const QByteArray bytes = ReadWholeFile(file);
    // One page: nothing of the overflowing passes is left in the file.
    EXPECT_EQ(bytes.count(format == std::string("pdf") ? "%PDF-" : "%!PS-Adobe"), 1);
    EXPECT_EQ(FillsOfVectorFile(bytes, format == std::string("pdf")).triangles, kFixtureTriangles);
    if (format == std::string("pdf")) {
      EXPECT_TRUE(RunPoppler("pdfinfo", file).contains(QRegularExpression("Pages: +1\n")));
      const QString text = RunPoppler("pdftotext", file);
      EXPECT_TRUE(text.contains("Glucose") && text.contains("Pyruvate (ext")) << text.toStdString();
    } else {
      EXPECT_TRUE(bytes.contains("(Glucose) 122.5 250 12 /Helvetica S"));
      EXPECT_TRUE(bytes.contains("(Pyruvate \\(ext) 452.5 480 12 /Helvetica S"));
    }
  }
}

TEST_F(DiagramExportTest, UnknownFormatsLeaveAnEmptyFileAndUnwritableNamesNone) {
  const QString svg = path("view.svg");
  window->ExportVector("svg", svg);
  EXPECT_TRUE(QFile::exists(svg));
  EXPECT_EQ(QFileInfo(svg).size(), 0);
  EXPECT_FALSE(window->Exporting);
  const QString nowhere = path("missing/view.pdf");
  window->ExportVector("pdf", nowhere);
  EXPECT_FALSE(QFile::exists(nowhere));
  EXPECT_FALSE(window->Exporting);
  // A vector export after both still works.
  window->ExportVector("pdf", path("after.pdf"));
  EXPECT_TRUE(RunPoppler("pdftotext", path("after.pdf")).contains("Glucose"));
}

TEST_F(DiagramExportTest, SaveModelButtonsAskForTheFileAndWriteIt) {
  ASSERT_TRUE(window->Options());
  const auto button = [this](const char* name) { return window->Options()->findChild<QPushButton*>(name); };
  const char* names[] = {"btnSaveBMP", "btnSavePDF", "btnSavePS", "btnSaveEPS"};
  const char* captions[] = {"to bmp", "to pdf", "to ps", "to eps"};
  // Top to bottom: bmp, pdf, ps, eps.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(button(names[i])) << names[i];
    EXPECT_EQ(button(names[i])->text(), captions[i]);
    auto* box = qobject_cast<QGroupBox*>(button(names[i])->parentWidget());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->objectName(), "GroupBox3");
    EXPECT_EQ(box->title(), "Save Model");
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    ASSERT_TRUE(grid);
    int row = -1, column = -1, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(button(names[i])), &row, &column, &rows, &columns);
    EXPECT_EQ(row, i);
  }

  // Cancelled: nothing is written.
  button("btnSaveEPS")->click();
  ASSERT_EQ(dialogs.fileRequests.size(), 1u);
  EXPECT_EQ(dialogs.fileRequests[0].filter, "eps files|*.eps|All files|*.*");
  EXPECT_EQ(dialogs.fileRequests[0].caption, "Save file sheme");
  EXPECT_TRUE(dialogs.fileRequests[0].save);
  EXPECT_TRUE(QDir(dir.path()).isEmpty());

  // A name is used as typed, whatever its extension; with a drawing tool active the export adds
  // no figure to the diagram.
  window->UserToolBar()->findChild<QAction*>("aDrawPoint")->trigger();
  const int figureCount = Diagram().GLCanvas->Figures().Count();
  dialogs.fileAnswers.push_back(path("diagram").toStdString());
  button("btnSaveEPS")->click();
  EXPECT_TRUE(ReadWholeFile(path("diagram")).startsWith("%!PS-Adobe-3.0 EPSF-3.0"));
  EXPECT_FALSE(QFile::exists(path("diagram.xml")));
  dialogs.fileAnswers.push_back(path("view.pdf").toStdString());
  button("btnSavePDF")->click();
  EXPECT_EQ(dialogs.fileRequests.back().filter, "pdf files|*.pdf|All files|*.*");
  EXPECT_TRUE(RunPoppler("pdftotext", path("view.pdf")).contains("Glucose"));
  dialogs.fileAnswers.push_back(path("view.ps").toStdString());
  button("btnSavePS")->click();
  EXPECT_TRUE(ReadWholeFile(path("view.ps")).contains("(Glucose) 122.5 250 12 /Helvetica S"));
  EXPECT_EQ(Diagram().GLCanvas->Figures().Count(), figureCount);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(DiagramExportTest, BmpHoldsThePanelsImageAndAWriteErrorIsReported) {
  // A page smaller than the panel, without grid: grey beside it, the border at its edge.
  const IxmlGLShema& root = Diagram().ShemaDoc;
  root.Set_WidthCanvas(700);
  root.Set_HeightCanvas(500);
  root.Get_Grid().Set_Visible(false);
  QPushButton* save = window->Options()->findChild<QPushButton*>("btnSaveBMP");
  dialogs.fileAnswers.push_back(path("shot").toStdString());
  save->click();
  ASSERT_EQ(dialogs.fileRequests.size(), 1u);
  EXPECT_EQ(dialogs.fileRequests[0].caption, "Save to *.bmp file");
  EXPECT_EQ(dialogs.fileRequests[0].filter, "BMP files|*.bmp|All files|*.*");
  ASSERT_TRUE(ReadWholeFile(path("shot.bmp")).startsWith("BM"));
  const QImage image(path("shot.bmp"), "BMP");
  ASSERT_EQ(image.size(), QSize(800, 600));
  // Image rows count from the top: canvas (x, y) is pixel (x, 599 - y).
  const auto at = [&](int x, int y) { return image.pixelColor(x, 599 - y); };
  EXPECT_EQ(at(50, 50), QColor(255, 255, 255));
  EXPECT_EQ(at(750, 50), QColor(128, 128, 128));
  EXPECT_EQ(at(50, 550), QColor(128, 128, 128));
  EXPECT_TRUE(at(699, 250) == QColor(0, 0, 0) || at(700, 250) == QColor(0, 0, 0));
  EXPECT_TRUE(at(350, 499) == QColor(0, 0, 0) || at(350, 500) == QColor(0, 0, 0));
  EXPECT_EQ(at(200, 150), QColor(255, 0, 0));
  EXPECT_EQ(at(500, 375), QColor(0, 255, 0));
  EXPECT_EQ(at(200, 400), QColor(0, 0, 255));
  EXPECT_TRUE(dialogs.messages.empty());

  // A folder that does not exist: an error message, no file, the window goes on.
  dialogs.fileAnswers.push_back(path("missing/shot.bmp").toStdString());
  save->click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].request.text.find("missing/shot.bmp"), std::string::npos);
  EXPECT_EQ(dialogs.messages[0].request.icon, MsgIcon::Error);
  EXPECT_FALSE(QFile::exists(path("missing/shot.bmp")));
  // Cancelled: nothing.
  save->click();
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(window->isVisible());
}

TEST_F(DiagramExportTest, ABitmapWhosePictureIsMissingIsExportedAsItsCrossedFrame) {
  // No picture chosen, then a stored size and a file that is not there, as a diagram whose picture
  // was lost opens.
  auto* bmp = static_cast<TglBmp*>(canvas().AddFigure(14));
  ASSERT_TRUE(bmp);
  bmp->BeginCreate(650, 100);
  bmp->Node.Set_BmpW(40);
  bmp->Node.Set_BmpH(30);
  bmp->Node.Set_Path("\\gone.bmp");
  bmp->ApplyOrientation(1);
  ASSERT_TRUE(bmp->NoPicture);
  bmp->Changed = true;
  // The view compiles the figure's list, then the figure changes: the export draws it straight and
  // leaves the list for the view to rebuild.
  window->glP->repaint();
  bmp->Changed = true;
  const QString file = path("lost.ps");
  window->ExportVector("ps", file);
  const QList<LineSegment> lines = LinesOfPostScript(ReadWholeFile(file));
  // The frame's four sides and its two diagonals, each drawn once.
  for (const LineSegment& side :
       {LineSegment{650, 100, 690, 100}, LineSegment{690, 100, 690, 130}, LineSegment{690, 130, 650, 130},
        LineSegment{650, 130, 650, 100}, LineSegment{650, 100, 690, 130}, LineSegment{650, 130, 690, 100}})
    EXPECT_EQ(lines.count(side), 1) << side.x1 << ' ' << side.y1 << ' ' << side.x2 << ' ' << side.y2;
  EXPECT_TRUE(bmp->Changed);
  window->glP->repaint();
  EXPECT_FALSE(bmp->Changed);
  EXPECT_EQ(ProbePixel(*window->glP, 670, 104), QColor(255, 255, 255));
}

TEST_F(DiagramExportTest, VectorFilesShowWidthsDashesPointsAndPicturesWhereTheBmpDoes) {
  // A wide dashed red line across the page, a big blue point and a two-coloured picture near the
  // right edge, beyond the width of a sheet of A4.
  const IxmlGLShema& root = Diagram().ShemaDoc;
  root.Get_Grid().Set_Visible(false);
  root.Get_CurPen().Set_Color(0x0000FF);
  root.Get_CurPen().Set_Width(8);
  root.Get_CurPen().Set_Stripple_Factor(4);
  root.Get_CurPen().Set_Stripple_Pattern(0x00FF);
  add(2, 60, 540, 780, 540);
  root.Get_CurPen().Set_Color(0xFF0000);
  root.Get_CurPen().Set_Width(10);
  add(1, 740, 480, 740, 480);
  QImage picture(60, 40, QImage::Format_RGB32);
  picture.fill(QColor(0, 160, 0));
  for (int y = 0; y < 40; ++y)
    for (int x = 30; x < 60; ++x) picture.setPixelColor(x, y, QColor(200, 0, 200));
  window->CurrentDir = dir.path();
  ASSERT_TRUE(picture.save(path("picture.bmp"), "BMP"));
  dialogs.fileAnswers.push_back(path("picture.bmp").toStdString());
  auto* bmp = static_cast<TglBmp*>(canvas().AddFigure(14));
  ASSERT_TRUE(bmp && !bmp->NoPicture);
  bmp->BeginCreate(660, 40);
  bmp->Changed = true;
  window->glP->repaint();
  window->glP->SaveOpenGLPanelToFile(path("view.bmp"));
  const QImage shot(path("view.bmp"), "BMP");
  ASSERT_EQ(shot.size(), QSize(800, 600));

  struct Probe {
    int x, y;
    bool inked;  // drawn on in the BMP
    const char* what;
  };
  // The dashes are 32 units on, 32 off from x = 60; the line is 8 units wide, the point 12.
  const Probe probes[] = {{76, 540, true, "dash"},
                          {76, 537, true, "dash, above its axis"},
                          {76, 542, true, "dash, below its axis"},
                          {108, 540, false, "gap"},
                          {716, 540, true, "dash beyond A4"},
                          {748, 540, false, "gap beyond A4"},
                          {740, 480, true, "point"},
                          {744, 480, true, "point, off its centre"},
                          {736, 483, true, "point, off its centre"},
                          {670, 60, true, "picture, left half"},
                          {705, 60, true, "picture, right half"},
                          {740, 440, false, "white page"}};
  const auto differs = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) > 60 || std::abs(a.green() - b.green()) > 60 ||
           std::abs(a.blue() - b.blue()) > 60;
  };
  // Image rows count from the top: canvas (x, y) is pixel (x, 599 - y).
  for (const Probe& p : probes)
    EXPECT_EQ(differs(shot.pixelColor(p.x, 599 - p.y), Qt::white), p.inked) << p.what << " in the BMP";
  for (const char* format : {"pdf", "ps", "eps"}) {
    SCOPED_TRACE(format);
    const QString file = path(QStringLiteral("view.") + format);
    window->ExportVector(format, file);
    const QImage page = RenderVectorFile(file, format);
    ASSERT_FALSE(page.isNull());
    // The page is the view, whole.
    EXPECT_EQ(page.size(), QSize(800, 600));
    for (const Probe& p : probes) {
      if (p.x >= page.width() || 599 - p.y >= page.height()) {
        ADD_FAILURE() << p.what << " is cut off the page";
        continue;
      }
      const QColor want = shot.pixelColor(p.x, 599 - p.y), got = page.pixelColor(p.x, 599 - p.y);
      EXPECT_FALSE(differs(want, got))
          << p.what << " at " << p.x << ", " << p.y << ": BMP " << want.name().toStdString() << ", " << format
          << ' ' << got.name().toStdString();
    }
  }
}

// The standard PostScript font nearest to a face and style.
TEST(VectorExportFonts, EachFaceAndStyleMapsToTheNearestStandardFont) {
  const struct {
    const char* family;
    bool bold, italic;
    const char* font;
  } cases[] = {
      {"Arial", false, false, "Helvetica"},
      {"Arial Narrow", true, false, "Helvetica-Bold"},
      {"Liberation Sans", false, true, "Helvetica-Oblique"},
      {"DejaVu Sans", true, true, "Helvetica-BoldOblique"},
      {"MS Sans Serif", false, false, "Helvetica"},
      {"Times New Roman", false, false, "Times-Roman"},
      {"DejaVu Serif", false, true, "Times-Italic"},
      {"Georgia", true, false, "Times-Bold"},
      {"Liberation Serif", true, true, "Times-BoldItalic"},
      {"Courier New", false, false, "Courier"},
      {"DejaVu Sans Mono", true, false, "Courier-Bold"},
      {"Liberation Mono", false, true, "Courier-Oblique"},
      {"Symbol", true, false, "Symbol"},
      {"", false, false, "Helvetica"},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(PostScriptFontName(c.family, c.bold, c.italic), c.font)
        << c.family << ' ' << c.bold << c.italic;
}

// The grid and every text come out of a vector file in their own colours, as the BMP shows them,
// whatever was drawn before them (a selection frame, a red text), and each text in its own font.
TEST_F(DiagramExportTest, TheGridAndEveryTextKeepTheirOwnColoursAndFonts) {
  const auto setFont = [this](int index, TColor colour, const char* face, bool bold, bool italic) {
    auto* text = dynamic_cast<TglText*>(canvas().Figures().GetItem(index));
    ASSERT_TRUE(text);
    const TxmlFont font = text->Node.Get_Font();
    font.Set_Color(colour);
    font.Set_Name(face);
    font.Set_Bold(bold);
    font.Set_Italic(italic);
    text->SetupFont(false);
    text->Changed = true;
  };
  // Figure order: rectangle, ellipse, arrow, "Glucose", "Pyruvate (ext".
  setFont(3, 0x0000FF, "Arial", true, false);         // red, bold
  setFont(4, 0xFF0000, "DejaVu Serif", false, true);  // blue, italic
  canvas().Figures().GetItem(0)->SetSelected(true);   // the rectangle's green frame
  window->glP->repaint();
  window->glP->SaveOpenGLPanelToFile(path("view.bmp"));
  const QImage shot(path("view.bmp"), "BMP");
  ASSERT_EQ(shot.size(), QSize(800, 600));

  // The mean colour of the clearly inked pixels of a canvas box (image rows from the top).
  const auto ink = [](const QImage& image, QRect canvasBox) {
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int x = canvasBox.left(); x <= canvasBox.right(); ++x)
      for (int y = canvasBox.top(); y <= canvasBox.bottom(); ++y) {
        const QColor c = image.pixelColor(x, 599 - y);
        if (c.red() + c.green() + c.blue() > 3 * 160) continue;
        r += c.red();
        g += c.green();
        b += c.blue();
        ++n;
      }
    return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor(Qt::white);
  };
  // The same hue: a light anti-aliased edge of black is still no colour, of red still red.
  const auto near = [](QColor a, QColor b) {
    const int ga = std::min({a.red(), a.green(), a.blue()}), gb = std::min({b.red(), b.green(), b.blue()});
    return std::abs((a.red() - ga) - (b.red() - gb)) < 100 &&
           std::abs((a.green() - ga) - (b.green() - gb)) < 100 &&
           std::abs((a.blue() - ga) - (b.blue() - gb)) < 100;
  };
  struct Probe {
    QRect box;  // canvas units, y up
    QColor colour;
    const char* what;
  };
  const Probe probes[] = {{QRect(698, 520, 4, 60), QColor(0, 0, 0), "grid line at x = 700"},
                          {QRect(740, 498, 50, 4), QColor(0, 0, 0), "grid line at y = 500"},
                          {QRect(118, 247, 60, 16), QColor(255, 0, 0), "red text"},
                          {QRect(448, 477, 80, 16), QColor(0, 0, 255), "blue text"}};
  for (const Probe& p : probes)
    EXPECT_TRUE(near(ink(shot, p.box), p.colour))
        << p.what << " in the BMP: " << ink(shot, p.box).name().toStdString();
  for (const char* format : {"pdf", "ps", "eps"}) {
    SCOPED_TRACE(format);
    const QString file = path(QStringLiteral("colours.") + format);
    window->ExportVector(format, file);
    const QByteArray bytes = ReadWholeFile(file);
    if (format == std::string("pdf")) {
      EXPECT_TRUE(bytes.contains("/BaseFont /Helvetica-Bold")) << "bold Arial";
      EXPECT_TRUE(bytes.contains("/BaseFont /Times-Italic")) << "italic DejaVu Serif";
      EXPECT_FALSE(bytes.contains("/BaseFont /Times-Roman"));
    } else {
      EXPECT_TRUE(bytes.contains("(Glucose) 122.5 250 12 /Helvetica-Bold S"));
      EXPECT_TRUE(bytes.contains("(Pyruvate \\(ext) 452.5 480 12 /Times-Italic S"));
    }
    const QImage page = RenderVectorFile(file, format);
    ASSERT_EQ(page.size(), QSize(800, 600));
    for (const Probe& p : probes) {
      const QColor want = ink(shot, p.box), got = ink(page, p.box);
      EXPECT_TRUE(near(want, got)) << p.what << ": BMP " << want.name().toStdString() << ", " << format << ' '
                                   << got.name().toStdString();
    }
  }
}
