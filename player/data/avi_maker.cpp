#include "player/data/avi_maker.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/folders.h"
#include "platform/safe_save.h"

namespace {

constexpr long kAvihAt = 32;   // the main header's data
constexpr long kStrhAt = 108;  // the stream header's data
constexpr uint32_t kKeyFrame = 0x10;
constexpr uint32_t kHasIndex = 0x10;
constexpr const char* kNoStream = "Could not create Video Stream";

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutTag(std::vector<uint8_t>& b, const char* tag) {
  b.insert(b.end(), tag, tag + 4);
}

bool WriteAll(FILE* f, const std::vector<uint8_t>& b) {
  return std::fwrite(b.data(), 1, b.size(), f) == b.size();
}

bool Patch32(FILE* f, long at, uint32_t v) {
  std::vector<uint8_t> b;
  Put32(b, v);
  return std::fseek(f, at, SEEK_SET) == 0 && WriteAll(f, b);
}

}  // namespace

AviWriteError::AviWriteError(const char* text, std::string file, int error)
    : std::runtime_error(text), File(std::move(file)), Reason(std::strerror(error ? error : EIO)) {}

TAviMaker::TAviMaker() {
  // The work file has a fixed name: it lives in the program's private folder, never in a shared one
  // where a planted link could redirect the write. Without that folder the first write fails.
  try {
    WorkFileName = PrivateTempFolder() + "/Temp.avi";
  } catch (const std::exception&) {
    WorkFileName.clear();
  }
}

TAviMaker::~TAviMaker() {
  if (work_) {
    std::fclose(work_);
    std::error_code ec;
    std::filesystem::remove(WorkFileName, ec);
  }
}

std::string TAviMaker::TargetProblem(const std::string& path) {
  if (std::string problem = SaveTargetProblem(path); !problem.empty()) return problem;
  // Permissions alone do not tell (root writes past them, a read-only mount refuses everyone): a
  // file made and removed at once, under the name the save itself would use, does.
  const std::string probe = SaveTemporaryName(path);
  FILE* file = CreateFileForWriting(probe, "wb");
  if (!file) return "Unable to create a file in " + FolderOfPath(path) + ": " + std::strerror(errno) + ".";
  std::fclose(file);
  ::unlink(probe.c_str());
  return {};
}

int TAviMaker::AlignedRowBytes(int width, int bits) {
  return static_cast<int>(((int64_t{width} * bits + 31) & ~int64_t{31}) / 8);
}

int TAviMaker::BitsOfCode(uint8_t code) {
  if (code == 6) return 16;
  throw std::runtime_error("Invalid pixel foramt");
}

std::vector<uint8_t> TAviMaker::Encode(const AviFrame& frame) const {
  const int bits = BitsOfCode(PixelFormatCode);
  const int rowBytes = AlignedRowBytes(Width, bits);
  std::vector<uint8_t> out(size_t(rowBytes) * Height, 0);
  const bool usable = frame.Width > 0 && frame.Height > 0 &&
                      frame.Pixels.size() >= size_t(frame.Width) * size_t(frame.Height);
  const uint32_t background = usable ? frame.Pixels[0] : 0;
  for (int y = 0; y < Height; ++y) {
    uint8_t* row = out.data() + size_t(Height - 1 - y) * rowBytes;  // bottom-up
    for (int x = 0; x < Width; ++x) {
      uint32_t p = background;
      if (usable) {
        if (Stretch) {
          const int sx = static_cast<int>(int64_t{x} * frame.Width / Width);
          const int sy = static_cast<int>(int64_t{y} * frame.Height / Height);
          p = frame.Pixels[size_t(sy) * frame.Width + sx];
        } else if (x < frame.Width && y < frame.Height) {
          p = frame.Pixels[size_t(y) * frame.Width + x];
        }
      }
      const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      const uint16_t v = uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
      row[2 * x] = uint8_t(v);
      row[2 * x + 1] = uint8_t(v >> 8);
    }
  }
  return out;
}

void TAviMaker::WriteAvi(int mode) {
  if (Bitmaps.empty()) throw std::runtime_error("No bitmaps on the Bitmaps list");
  if (mode != 2) {
    WriteFrames(mode);
    return;
  }
  try {
    WriteFrames(mode);
  } catch (const AviWriteError&) {
    throw;
  } catch (...) {
    CloseWork();
    if (ShowSaveProgress) ShowSaveProgress(false);
    throw;
  }
  FinishWithProgress();
}

bool TAviMaker::SaveWrittenFrames() {
  if (!work_ || indexOffsets_.empty()) {
    CloseWork();
    return false;
  }
  cutShort_ = true;
  FinishWithProgress();
  return true;
}

void TAviMaker::FinishWithProgress() {
  try {
    if (ShowSaveProgress) ShowSaveProgress(true);
    Finish();
  } catch (...) {
    CloseWork();
    if (ShowSaveProgress) ShowSaveProgress(false);
    throw;
  }
  CloseWork();
  if (ShowSaveProgress) ShowSaveProgress(false);
}

void TAviMaker::CloseWork() {
  if (work_) std::fclose(work_);
  work_ = nullptr;
  std::error_code ec;
  std::filesystem::remove(WorkFileName, ec);
  indexOffsets_.clear();
}

void TAviMaker::WriteFrames(int mode) {
  const int bits = BitsOfCode(PixelFormatCode);
  if (Width <= 0 || Height <= 0 || int64_t{AlignedRowBytes(Width, bits)} * Height > 0x7FFFFFFF)
    throw std::runtime_error("Invalid bitmap");
  // A recording stopped before its first frame has no work file yet: it starts one.
  if (mode == 0 || !work_) {
    if (work_) CloseWork();
    FramePosition = 0;
    indexOffsets_.clear();
    work_ = std::fopen(WorkFileName.c_str(), "w+b");
    if (!work_) throw AviWriteError("Failed to create AVI video work file", WorkFileName, errno);
    // Unbuffered (a frame is one large write anyway): a write that fails leaves nothing pending, so
    // the part of a frame that did fit can be cut off and the frames before it finished.
    std::setvbuf(work_, nullptr, _IONBF, 0);
    frameBytes_ = uint32_t(AlignedRowBytes(Width, bits)) * uint32_t(Height);
    std::vector<uint8_t> h;
    PutTag(h, "RIFF");
    Put32(h, 0);  // patched at the end
    PutTag(h, "AVI ");
    PutTag(h, "LIST");
    Put32(h, 4 + 8 + 56 + 8 + 4 + 8 + 56 + 8 + 40);
    PutTag(h, "hdrl");
    PutTag(h, "avih");
    Put32(h, 56);
    Put32(h, uint32_t(int64_t{FrameScale} * 1000000 / 100));  // microseconds per frame
    Put32(h, 0);                                              // max bytes per second
    Put32(h, 0);                                              // padding granularity
    Put32(h, kHasIndex);
    Put32(h, 0);  // total frames, patched
    Put32(h, 0);  // initial frames
    Put32(h, 1);  // streams
    Put32(h, frameBytes_);
    Put32(h, uint32_t(Width));
    Put32(h, uint32_t(Height));
    for (int i = 0; i < 4; ++i) Put32(h, 0);
    PutTag(h, "LIST");
    Put32(h, 4 + 8 + 56 + 8 + 40);
    PutTag(h, "strl");
    PutTag(h, "strh");
    Put32(h, 56);
    PutTag(h, "vids");
    Put32(h, 0);  // handler
    Put32(h, 0);  // flags
    Put32(h, 0);  // priority, language
    Put32(h, 0);  // initial frames
    Put32(h, uint32_t(FrameScale));
    Put32(h, 100);  // rate
    Put32(h, 0);    // start
    Put32(h, 0);    // length, patched
    Put32(h, frameBytes_);
    Put32(h, 0xFFFFFFFF);  // quality
    Put32(h, 0);           // sample size
    Put16(h, 0);
    Put16(h, 0);
    Put16(h, uint32_t(Width));
    Put16(h, uint32_t(Height));
    PutTag(h, "strf");
    Put32(h, 40);
    Put32(h, 40);
    Put32(h, uint32_t(Width));
    Put32(h, uint32_t(Height));
    Put16(h, 1);
    Put16(h, uint32_t(bits));
    Put32(h, 0);  // BI_RGB
    Put32(h, frameBytes_);
    for (int i = 0; i < 4; ++i) Put32(h, 0);
    PutTag(h, "LIST");
    Put32(h, 0);  // patched
    moviStart_ = static_cast<long>(h.size());
    PutTag(h, "movi");
    if (!WriteAll(work_, h)) throw AviWriteError("Failed to set AVI stream format", WorkFileName, errno);
  }
  std::vector<AviFrame> frames;
  frames.swap(Bitmaps);
  for (const AviFrame& frame : frames) {
    std::vector<uint8_t> chunk;
    PutTag(chunk, "00db");
    Put32(chunk, frameBytes_);
    const std::vector<uint8_t> pixels = Encode(frame);
    chunk.insert(chunk.end(), pixels.begin(), pixels.end());
    constexpr const char* kNoFrame = "Failed to add frame to AVI.";
    if (std::fseek(work_, 0, SEEK_END) != 0) throw AviWriteError(kNoFrame, WorkFileName, errno);
    const long at = std::ftell(work_);
    if (at < 0) throw AviWriteError(kNoFrame, WorkFileName, errno);
    if (!WriteAll(work_, chunk)) {
      // The part of the frame that fitted goes, which also gives the index room again.
      const int reason = errno;
      std::clearerr(work_);
      if (::ftruncate(::fileno(work_), at) != 0 || std::fseek(work_, 0, SEEK_END) != 0) {
        std::fclose(work_);
        work_ = nullptr;
        indexOffsets_.clear();
      }
      throw AviWriteError(kNoFrame, WorkFileName, reason);
    }
    indexOffsets_.push_back(uint32_t(at - moviStart_));
    ++FramePosition;
  }
}

void TAviMaker::Finish() {
  if (SaveProgress) SaveProgress(0);
  bool ok = false;
  int reason = 0;
  for (;;) {
    if (std::fseek(work_, 0, SEEK_END) != 0) throw std::runtime_error("Failed to add frame to AVI.");
    const long moviEnd = std::ftell(work_);
    std::vector<uint8_t> index;
    PutTag(index, "idx1");
    Put32(index, uint32_t(indexOffsets_.size() * 16));
    for (const uint32_t offset : indexOffsets_) {
      PutTag(index, "00db");
      Put32(index, kKeyFrame);
      Put32(index, offset);
      Put32(index, frameBytes_);
    }
    ok = WriteAll(work_, index);
    const long end = std::ftell(work_);
    const uint32_t frames = uint32_t(indexOffsets_.size());
    ok = ok && Patch32(work_, 4, uint32_t(end - 8)) &&
         Patch32(work_, moviStart_ - 4, uint32_t(moviEnd - moviStart_)) &&
         Patch32(work_, kAvihAt + 16, frames) && Patch32(work_, kStrhAt + 32, frames);
    ok = std::fflush(work_) == 0 && ok;
    reason = ok ? 0 : (errno ? errno : EIO);
    // A recording cut short by a full folder: the last frames give the index its room (the index
    // of a long recording needs more than the part of a frame that was cut off freed).
    if (ok || !cutShort_ || indexOffsets_.size() <= 1 || (reason != ENOSPC && reason != EDQUOT)) break;
    std::clearerr(work_);
    if (::ftruncate(::fileno(work_), moviStart_ + long(indexOffsets_.back())) != 0) break;
    indexOffsets_.pop_back();
    --FramePosition;
  }
  if (SaveProgress) SaveProgress(50);
  std::fclose(work_);
  work_ = nullptr;
  if (!ok)
    throw std::runtime_error(std::string(kNoStream) + ": the video could not be finished in " + WorkFileName +
                             ": " + std::strerror(reason) + ".");
  // The finished work file replaces the user's file in one step; a failed copy keeps the old one.
  std::string error;
  if (!FileName.empty() && !SafeSaveCopy(WorkFileName, FileName, &error)) {
    // Every frame of the play is in the work file, which goes with the program: it is kept where
    // the user can fetch it, and the message says where.
    std::string why;
    KeptFileName = KeepWorkFile(why);
    std::string text = std::string(kNoStream) + ": " + error;
    if (!KeptFileName.empty()) {
      text += " The recorded video is kept in \"" + KeptFileName + "\"";
      text += IsInPrivateTempFolder(KeptFileName) ? " until the program ends." : ".";
    } else {
      text += " The recorded frames could not be kept either: " + why;
    }
    throw std::runtime_error(text);
  }
  if (SaveProgress) SaveProgress(100);
}

std::string TAviMaker::KeepWorkFile(std::string& why) {
  std::string stem = std::filesystem::path(FileName).stem().string().substr(0, 100);
  if (stem.empty()) stem = "video";
  stem += "-";
  std::error_code ec;
  const std::string shared = std::filesystem::temp_directory_path(ec).string();
  std::string kept;
  if (FILE* file = ec ? nullptr : CreateUniqueFile(shared, stem.c_str(), ".avi", kept, "wb")) {
    std::fclose(file);
    if (SafeSaveCopy(WorkFileName, kept, &why)) return kept;
    ::unlink(kept.c_str());
  } else {
    why = "Unable to create a file in " + shared + ": " + std::strerror(ec ? ec.value() : errno) + ".";
  }
  // The private folder holds the work file already: a new name there keeps it from the next
  // recording, for as long as the program runs.
  kept = UniqueNameIn(FolderOfPath(WorkFileName), stem.c_str(), ".avi");
  if (std::rename(WorkFileName.c_str(), kept.c_str()) == 0) return kept;
  why += std::string(" ") + std::strerror(errno) + ".";
  return {};
}
