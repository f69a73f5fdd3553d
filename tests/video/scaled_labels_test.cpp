// The labels of recorded frames drawn smaller than the canvas: velmora lays out pollu's network and a
// generated network of 552 reactions and saves both; vistor records pollu, then the large network,
// then pollu again, in one process, and every label in the videos' frames is as tall as the view
// draws it times the frame's scale, whatever was recorded before. The same runs again on X servers
// of other screen sizes, whose frames are scaled otherwise.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QScreen>

#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/synthetic_network.h"
#include "diagram/gl/font_cache.h"
#include "player/avi_file_walker.h"
#include "support/test_environment.h"
#include "video/video_fixture.h"

namespace {

using namespace avifile;

// Ink rows and columns of a caption as the view's font draws it, and how far the ink reaches above
// and below the baseline (pixels at zoom 1).
struct Ink {
  int height = 0, width = 0, above = 0, below = 0;
};

Ink ViewInk(const TglFont& fonts, int slot, const QString& caption) {
  constexpr int kSide = 400, kBaseline = 200;
  std::vector<uint32_t> pixels(size_t(kSide) * kSide, 0);
  GlyphPixels target;
  target.pixels = pixels.data();
  target.width = target.height = kSide;
  target.x = 10;
  target.y = kBaseline;
  target.colour = 0xFFFFFF;
  fonts.RenderInto(slot, caption, target);
  int top = kSide, bottom = -1, left = kSide, right = -1;  // rows counted from the top
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x)
      if (pixels[size_t(y) * kSide + size_t(x)]) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
  if (bottom < 0) return {};
  const int baselineRow = kSide - 1 - kBaseline;
  return {bottom - top + 1, right - left + 1, baselineRow - top + 1, std::max(0, bottom - baselineRow)};
}

// Pixel (x, y) of the frame whose chunk starts at `chunk`: RGB555, rows `stride` bytes apart, from
// the bottom.
uint16_t FramePixel(const std::string& avi, size_t chunk, size_t stride, int x, int y) {
  const size_t p = chunk + 8 + size_t(y) * stride + 2 * size_t(x);
  return uint16_t(uint8_t(avi[p]) | uint8_t(avi[p + 1]) << 8);
}

// Magenta (0x00BBGGRR), and its pixels in the video's RGB555.
constexpr uint32_t kLabelColour = 0xFF00FF;
bool LabelPixel(uint16_t p) {
  return p == 0x7C1F;
}

class ScaledLabelsTest : public VideoFixture<> {
 protected:
  // "Run visualizer" on the store's network, the diagram saved as stem.xml and data for animation
  // (every species and rate moving over 20 time points) written as stem.plt.
  void layOut(const std::string& stem) {
    auto* layout = w().findChild<QAbstractButton*>("btnViewOpenGLExample");
    ASSERT_TRUE(layout);
    layout->setEnabled(true);
    layout->click();
    ASSERT_TRUE(texts().empty()) << texts()[0];
    QPointer<TfrmGLMain> editor = w().Diagrams().Editor();
    ASSERT_TRUE(editor);
    ASSERT_NO_FATAL_FAILURE(saveScheme(*editor, folder + "/" + stem + ".xml"));
    const PathBlock& path = *Store().PATH;
    std::ofstream out(folder + "/" + stem + ".plt");
    out << path.N2 << "\n" << path.N1 << "\nX[0] ";
    for (int i = 1; i <= path.N2; ++i) out << path.CompoundNames[i] << " ";
    for (int j = 1; j <= path.N1; ++j) out << path.ReactionNames[j] << " ";
    out << "\n";
    for (int t = 0; t < 20; ++t) {
      out << t;
      for (int i = 1; i <= path.N2; ++i) out << " " << 1.5 + 0.5 * std::sin(i + 0.3 * t);
      for (int j = 1; j <= path.N1; ++j) out << " " << std::cos(j + 0.2 * t);
      out << "\n";
    }
    ASSERT_TRUE(out.good());
    editor->MarkDiagramSaved();
    editor->close();
    QTRY_VERIFY(!editor);
  }

  // The saved diagram's labels in magenta, a colour nothing else of a frame has, and its canvas
  // grown to the size given (0: as laid out).
  void retouch(const std::string& stem, int canvasWidth, int canvasHeight) {
    QFile file(QString::fromStdString(folder + "/" + stem + ".xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    ASSERT_TRUE(document.setContent(&file));
    file.close();
    const auto setText = [](QDomElement e, const QString& text) {
      ASSERT_FALSE(e.isNull());
      while (!e.firstChild().isNull()) e.removeChild(e.firstChild());
      e.appendChild(e.ownerDocument().createTextNode(text));
    };
    QDomElement root = document.documentElement();
    if (canvasWidth > 0) {
      setText(root.firstChildElement("WidthCanvas"), QString::number(canvasWidth));
      setText(root.firstChildElement("HeightCanvas"), QString::number(canvasHeight));
    }
    const QDomNodeList items = root.firstChildElement("Texts").elementsByTagName("Text");
    for (int i = 0; i < items.count(); ++i)
      setText(items.at(i).toElement().firstChildElement("Font").firstChildElement("Color"),
              QString::number(kLabelColour));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(document.toByteArray());
  }

  // "Open scheme", "Open data", "Create AVI file" and a play of two frames recorded; the labels of
  // its first frame measured against the view's. The frame fits the screen.
  void recordAndMeasure(const std::string& stem) {
    SCOPED_TRACE(stem);
    clickPlayer("BitBtn4", folder + "/" + stem + ".xml");
    clickPlayer("BitBtn1", folder + "/" + stem + ".plt");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().request.text;
    const std::string video = folder + "/" + stem + ".avi";
    clickPlayer("BitBtn3", video);
    playerEdit(10)->setText("1");  // Tavi 1 s at 3 frames a second: frames 1 and 2
    playerEdit(14)->setText("3");
    clickPlayer("BitBtn2");
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().request.text;
    auto& timer = static_cast<SteppedPlayerTimer&>(*player->Timer1);
    for (int tick = 0; tick < 10 && timer.Fire(); ++tick) {
    }
    ASSERT_FALSE(player->Recording);
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().request.text;

    const IxmlGLShema& root = Diagram().ShemaDoc;
    const std::string avi = testenv::ReadFile(video);
    const AviLayout file = WalkAvi(avi);
    ASSERT_EQ(file.bits, 16u);
    ASSERT_FALSE(file.frameChunks.empty());
    const int width = int(file.width), height = int(file.height);
    const double scale = double(width) / root.Get_WidthCanvas();
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const double fits = std::min({1.0, double(screen.width()) / root.Get_WidthCanvas(),
                                  double(screen.height()) / root.Get_HeightCanvas()});
    EXPECT_NEAR(scale, fits, 0.002) << screen.width() << " x " << screen.height();
    const size_t stride = (size_t(width) * 2 + 3) / 4 * 4;
    const auto label = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < width && y < height &&
             LabelPixel(FramePixel(avi, file.frameChunks[0], stride, x, y));
    };

    // Each label's box in the frame as it should be: ink from its mapped baseline start, the view's
    // ink scaled. A label is measured in a window three times that tall where no other label's box
    // reaches, so that a label drawn far too large fills the window.
    const auto* fonts = dynamic_cast<const TglFont*>(Diagram().Fonts);
    ASSERT_TRUE(fonts);
    struct Box {
      const TglText* text;
      int x0, y0, w, above, below;
      double expected;
    };
    std::vector<Box> boxes;
    const TglListFigures& figures = Diagram().GLCanvas->Figures();
    for (int i = 0; i < figures.Count(); ++i) {
      const auto* text = dynamic_cast<const TglText*>(figures.GetItem(i));
      if (!text || text->Node.Get_Caption().isEmpty()) continue;
      const Ink ink = ViewInk(*fonts, text->FontSlot, text->Node.Get_Caption());
      if (ink.height == 0) continue;
      boxes.push_back({text, int(std::floor(text->Node.Get_Position().Get_x() * scale)),
                       int(std::floor(text->Node.Get_Position().Get_y() * scale)),
                       int(std::ceil(ink.width * scale)) + 1, int(std::ceil(ink.above * scale)),
                       int(std::ceil(ink.below * scale)), ink.height * scale});
    }
    ASSERT_GT(boxes.size(), 10u);
    int measured = 0, within = 0;
    std::vector<std::string> off;
    for (const Box& b : boxes) {
      const int left = b.x0, right = b.x0 + b.w;
      const int low = b.y0 - b.below - 2, high = b.y0 + 3 * std::max(2, b.above) + 2;
      if (left < 2 || low < 2 || right >= width - 2 || high >= height - 2) continue;
      const bool crowded = std::any_of(boxes.begin(), boxes.end(), [&](const Box& o) {
        return &o != &b && o.x0 - 1 <= right && o.x0 + o.w + 1 >= left && o.y0 - o.below - 1 <= high &&
               o.y0 + o.above + 1 >= low;
      });
      if (crowded) continue;
      int top = -1, bottom = -1;
      for (int y = low; y <= high; ++y)
        for (int x = left; x <= right; ++x)
          if (label(x, y)) {
            if (bottom < 0) bottom = y;
            top = y;
            break;
          }
      const int seen = bottom < 0 ? 0 : top - bottom + 1;
      ++measured;
      // Both inks are whole pixels: the frame's within a pixel, and the view's own rounding (up to
      // half a pixel) carried into the expectation at the frame's scale.
      if (std::abs(seen - b.expected) <= 1.0 + 0.5 * scale) {
        ++within;
      } else if (off.size() < 5) {
        off.push_back(b.text->Node.Get_Caption().toStdString() + " " + std::to_string(seen) + " px, " +
                      std::to_string(b.expected) + " expected");
      }
    }
    // Enough labels stand clear of the others to tell.
    EXPECT_GE(measured, 20) << boxes.size() << " labels";
    EXPECT_GE(within, measured * 9 / 10) << within << " of " << measured << " labels at the frame's scale of "
                                         << scale << "; " << testing::PrintToString(off);
  }
};

TEST_F(ScaledLabelsTest, LabelsOfFramesSmallerThanTheCanvasTakeTheFramesScaleAfterAnyEarlierRecording) {
  start();
  openFile(copyExample("pollu.vmr"));
  ASSERT_NO_FATAL_FAILURE(layOut("pollu"));
  dialogs.messageAnswers.push_back(MsgNo);  // pollu's model stays as shipped
  openFile(copyExample("pathway.vmr"));
  dialogs.messages.clear();
  ASSERT_TRUE(FillSyntheticNetwork(552));
  ASSERT_NO_FATAL_FAILURE(layOut("network"));
  leaveVelmora();
  ASSERT_NO_FATAL_FAILURE(retouch("pollu", 2280, 1710));
  ASSERT_NO_FATAL_FAILURE(retouch("network", 0, 0));

  PlayerTimerFactory() = [] { return std::make_unique<SteppedPlayerTimer>(); };
  QDir::setCurrent(QString::fromStdString(folder));
  vistor.Install();
  diagramWindow = OpenDiagramEditor(diagramWindow);
  ASSERT_TRUE(diagramWindow);
  player = vistor.Player();
  ASSERT_TRUE(player);
  // The frames fit the screen: on the test server's 1280 x 1024 pollu on a canvas of 2280 x 1710 at
  // 0.561, the large network's 4698 x 3526 at 0.272.
  ASSERT_NO_FATAL_FAILURE(recordAndMeasure("pollu"));
  ASSERT_NO_FATAL_FAILURE(recordAndMeasure("network"));
  ASSERT_NO_FATAL_FAILURE(recordAndMeasure("pollu"));
}

// The test above on screens of 1600 x 1000 (pollu at 0.585, the large network at 0.283) and
// 1024 x 768 (0.449 and 0.218): each run in a process of its own on an X server of that size.
// The X server and the run end with this process however it ends (a test runner's TERM, a kill):
// the kernel signals them when it goes. A parent gone before the child asked is seen at once.
void EndWithParent(QProcess& process) {
  const pid_t parent = getpid();
  process.setChildProcessModifier([parent] {
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(127);
  });
}

TEST(ScaledLabelsScreens, LabelsOfScaledFramesTakeTheFramesScaleOnOtherScreens) {
  for (const char* size : {"1600x1000x24", "1024x768x24"}) {
    SCOPED_TRACE(size);
    QProcess server;
    EndWithParent(server);
    // The server chooses a free display and writes its number to its output.
    server.start("Xvfb", {"-displayfd", "1", "-screen", "0", size, "-nolisten", "tcp", "-noreset"});
    ASSERT_TRUE(server.waitForStarted(10000)) << server.errorString().toStdString();
    QByteArray display;
    while (!display.contains('\n') && server.waitForReadyRead(10000))
      display += server.readAllStandardOutput();
    bool number = false;
    display.trimmed().toInt(&number);
    ASSERT_TRUE(number) << display.toStdString();
    QProcess run;
    EndWithParent(run);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", ":" + QString::fromLatin1(display.trimmed()));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=ScaledLabelsTest."
               "LabelsOfFramesSmallerThanTheCanvasTakeTheFramesScaleAfterAnyEarlierRecording"});
    const bool finished = run.waitForFinished(600000);
    const QByteArray output = run.readAll();
    server.terminate();
    server.waitForFinished(10000);
    ASSERT_TRUE(finished) << output.toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
  }
}

}  // namespace
