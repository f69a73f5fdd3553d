#pragma once
// The AVI writer: captured frames are collected in Bitmaps and written as uncompressed
// device-independent bitmaps (BI_RGB, rows bottom-up) into a RIFF AVI work file; the last call moves
// the finished file to FileName. One recording is mode 0 once, mode 1 any number of times, mode 2
// once. Errors are std::runtime_error with fixed texts; a save that fails also names the file, the
// system's reason and where the finished video was kept instead.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// A captured frame: top-down rows of 0x00RRGGBB pixels.
struct AviFrame {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;
};

// A write into the work file that failed (the file could not be made, or its folder is full): the
// text is the writer's fixed one, File and Reason say where and why. The frames written before it
// stay in the work file for SaveWrittenFrames.
class AviWriteError : public std::runtime_error {
 public:
  AviWriteError(const char* text, std::string file, int error);
  std::string File;
  std::string Reason;  // the system's text
};

class TAviMaker {
 public:
  TAviMaker();
  ~TAviMaker();
  TAviMaker(const TAviMaker&) = delete;
  TAviMaker& operator=(const TAviMaker&) = delete;

  // 0: a new work file with the collected frames; 1: append them; 2: append them and save the
  // result to FileName (the work file is removed in every case, once a video that could not be
  // saved there is kept in KeptFileName, but for an AviWriteError, which leaves the frames written
  // before it to SaveWrittenFrames).
  void WriteAvi(int mode);
  // A recording cut short: saves the frames already written to FileName as mode 2 saves them and
  // returns true; without any, removes the work file and returns false. Errors as mode 2's. When
  // the work file's folder is full, the last frames make room for the index (FramePosition then
  // counts the frames saved).
  bool SaveWrittenFrames();

  // Why a video cannot be saved as path, or empty: the name is not one a save may replace, or no
  // file can be made in its folder (the system's reason). Makes and removes one file there, as the
  // save makes its own beside the target.
  static std::string TargetProblem(const std::string& path);

  // Row bytes of a bitmap row: (width x bits + 31) with its low five bits cleared, divided by 8.
  static int AlignedRowBytes(int width, int bits);
  // Bits per pixel of a pixel-format code: 6 gives 16; the others are refused.
  static int BitsOfCode(uint8_t code);

  std::string WorkFileName;  // "Temp.avi" in the private temporary folder
  std::string FileName;
  std::vector<AviFrame> Bitmaps;
  int Height = 0;
  int Width = 0;
  int FrameScale = 100;  // a frame lasts FrameScale / 100 s
  bool Stretch = true;
  uint8_t PixelFormatCode = 6;
  int FramePosition = 0;  // frames written so far
  // Where the finished video went when it could not be saved as FileName (a new file in the
  // system's temporary folder, else in the private one); empty otherwise.
  std::string KeptFileName;
  // The save's percentage (the progress window); called with 0 .. 100.
  std::function<void(int percent)> SaveProgress;
  // Shows the progress window (true) before the save of mode 2 and hides it (false) after it, also
  // after a failure.
  std::function<void(bool visible)> ShowSaveProgress;

 private:
  void WriteFrames(int mode);
  void Finish();
  // Finish with the save progress shown, the work file closed whatever happens.
  void FinishWithProgress();
  void CloseWork();
  // Keeps the finished work file where the user can fetch it; its name, or empty (why says why).
  std::string KeepWorkFile(std::string& why);
  std::vector<uint8_t> Encode(const AviFrame& frame) const;

  FILE* work_ = nullptr;
  long moviStart_ = 0;  // offset of the "movi" list's type
  std::vector<uint32_t> indexOffsets_;
  uint32_t frameBytes_ = 0;
  bool cutShort_ = false;  // saved by SaveWrittenFrames
};
