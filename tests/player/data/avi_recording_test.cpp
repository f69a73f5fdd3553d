// Recording's arithmetic: the capture rectangle (the canvas's visible part in panel pixels) and the
// writer's mode per recorded frame.
#include "player/data/avi_recording.h"

#include <gtest/gtest.h>

namespace {

TEST(AviRecordingCapture, IsTheVisiblePartOfTheCanvas) {
  struct Case {
    int panelW, panelH, displaceX, displaceY;
    CaptureRectangle expected;
  };
  // A canvas of 640 x 400.
  const Case cases[] = {
      {690, 450, 320, 200, {25, 25, 640, 400}},  // panel larger: the whole canvas, inset
      {400, 300, 320, 200, {0, 0, 400, 300}},    // panel smaller: the panel
      {400, 300, 500, 200, {0, 0, 340, 300}},    // scrolled past the right edge
      {400, 300, 320, 350, {0, 100, 400, 200}},  // scrolled past the top: cut at the top
      {400, 300, 120, 100, {80, 0, 320, 250}},   // scrolled past the left and bottom edges
      {601, 451, 300, 200, {0, 25, 600, 400}},   // odd sizes: halves truncated toward zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.panelW << "x" << c.panelH << " at " << c.displaceX << ","
                                    << c.displaceY);
    const CaptureRectangle r =
        ComputeCaptureRectangle(c.panelW, c.panelH, c.displaceX, c.displaceY, 640, 400);
    EXPECT_EQ(r.Left, c.expected.Left);
    EXPECT_EQ(r.Top, c.expected.Top);
    EXPECT_EQ(r.Width, c.expected.Width);
    EXPECT_EQ(r.Height, c.expected.Height);
  }
}

TEST(AviRecordingModes, FirstAppendSave) {
  struct Case {
    int frame, frameCount;
    bool stop;
    int mode;
  };
  const Case cases[] = {{1, 150, false, 0},
                        {2, 150, false, 1},
                        {148, 150, false, 1},
                        {149, 150, false, 2},
                        {37, 150, true, 2},
                        {1, 150, true, 2},
                        // a one-frame recording saves its only frame at once
                        {1, 2, false, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(AviModeOfFrame(c.frame, c.frameCount, c.stop), c.mode)
        << c.frame << " of " << c.frameCount << (c.stop ? " stopping" : "");
}

}  // namespace
