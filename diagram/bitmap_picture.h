#pragma once
// The pixels of a bitmap figure: a picture as read from its file, turned into the figure's pixel
// buffer in one of four orientations, and where the picture file of a figure lives (a file name in
// the diagram window's current folder, never a path out of it).

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

using TColor = uint32_t;  // 0x00BBGGRR

// A picture of width x height pixels, rows from the top, each pixel a colour value.
struct BmpPicture {
  int width = 0;
  int height = 0;
  std::vector<TColor> pixels;
  TColor At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The figure's pixel buffer: width x height pixels of red, green, blue and alpha bytes, rows from
// the bottom row upward.
struct OrientedPixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

// Orientation codes: 1 as in the file, 2 a quarter turn counter-clockwise, 3 the file's top edge on
// the right and its left edge at the bottom, 4 upside down. Codes 2 and 3 swap width and height.
// Another code gives a buffer of the file's size with every byte 0.
OrientedPixels OrientPicture(const BmpPicture& picture, int code);

// The largest picture a bitmap figure takes, per side and in all.
constexpr int kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = int64_t(1) << 25;
bool PictureSizeAccepted(int64_t width, int64_t height);

// The file name a stored "Path" names: the part after its last "\" or "/". Empty for a path with
// no usable name ("", "\", "..", "."). hasFolder tells whether a folder part was dropped.
QString PictureFileName(const QString& storedPath, bool* hasFolder = nullptr);

// The name a picture file takes when it is copied into folder: its own name when no file there has
// it, the file there is the picture itself or holds the same bytes; else the first "stem_1.ext",
// "stem_2.ext", ... that is free or holds the same bytes. A different file of the folder is never
// chosen, so a copy under the returned name replaces nothing the folder's diagrams use.
QString PictureNameInFolder(const QString& source, const QString& folder, const QString& name);

// What makes a BMP file unfit before its pixels are read, from its first bytes (at least 54 when
// the file has them) and its size: not a BMP, a size out of bounds, pixel data that the file is
// too short to hold. Empty when nothing is wrong.
QString BmpFileProblem(const QByteArray& head, int64_t fileSize);
