#pragma once
// What recording asks of playing: the part of the canvas that goes into the video (the capture
// rectangle, in panel pixels counted from the top-left corner) and which write of the AVI writer
// each recorded frame makes.

struct CaptureRectangle {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// The visible part of the canvas (document scale 1) on a panel of panelWidth x panelHeight pixels
// centred on the canvas point (displaceX, displaceY); the canvas is canvasWidth x canvasHeight.
CaptureRectangle ComputeCaptureRectangle(int panelWidth, int panelHeight, int displaceX, int displaceY,
                                         int canvasWidth, int canvasHeight);

// The writer's mode for the recorded frame (1 .. frameCount - 1): 0 starts the video with the first
// frame, 1 appends, 2 appends and saves (the last frame, or any frame while a stop is pending).
// A frame that is both the first and the last saves at once.
int AviModeOfFrame(int recordedFrame, int frameCount, bool stopRequested);

class TAviMaker;
// The writer set up for a play: the video takes the capture's size, 2.5 frames per second, frames
// pasted unscaled at 16 bits per pixel.
void PrepareAviMaker(TAviMaker& maker, const CaptureRectangle& capture);
