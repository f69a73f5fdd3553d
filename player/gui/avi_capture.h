#pragma once
// Frames of a recording taken from the diagram window: the whole canvas drawn offscreen as this
// tick left it (nothing on the desktop covers it, and the view's scroll position does not cut it),
// mapped onto a frame that fits the screen when the canvas is larger, then handed to the AVI writer.

#include <QSize>
#include <QString>

#include "player/data/avi_maker.h"
#include "player/data/avi_recording.h"

class TfrmGLMain;

// The capture rectangle of the window's panel over the open document.
CaptureRectangle DiagramCaptureRectangle(const TfrmGLMain& window);

// The size of a recorded frame: the canvas's, or within the window's screen with the canvas's
// shape kept when the canvas is larger.
QSize RecordedFrameSize(const TfrmGLMain& window);

// The whole canvas as it stands, drawn at the given size (RecordedFrameSize when empty). A frame
// that could not be drawn has no pixels, and the reason is in failure.
AviFrame CaptureDiagramFrame(TfrmGLMain& window, QSize size = {}, QString* failure = nullptr);

// One recorded frame of playing: the canvas's picture, at the writer's size (the size its header
// states, set when play started), appended to the writer and written with the frame's mode.
// Returns true when the recording ended: that write saved the video, or the frame could not be
// drawn or written to the work file; then the frames written before it are saved as a stop saves
// them, and failure holds the message for the user. The writer's other errors reach the caller.
bool RecordAviFrame(TAviMaker& maker, TfrmGLMain& window, int recordedFrame, int frameCount,
                    bool stopRequested, QString* failure = nullptr);
