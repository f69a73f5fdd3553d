#pragma once
// Frames of a recording taken from the diagram window: the panel drawn as it is now (this tick's
// changes included) and cut to the capture rectangle, then handed to the AVI writer.

#include "player/data/avi_maker.h"
#include "player/data/avi_recording.h"

class TfrmGLMain;

// The capture rectangle of the window's panel over the open document.
CaptureRectangle DiagramCaptureRectangle(const TfrmGLMain& window);

// The panel's picture inside the rectangle (pixels outside the panel are black).
AviFrame CaptureDiagramFrame(TfrmGLMain& window, const CaptureRectangle& capture);

// One recorded frame of playing: the window brought to the front, its picture appended to the
// writer and written with the frame's mode. Returns true when that write saved the video, which
// ends the recording. The writer's errors reach the caller.
bool RecordAviFrame(TAviMaker& maker, TfrmGLMain& window, const CaptureRectangle& capture, int recordedFrame,
                    int frameCount, bool stopRequested);
