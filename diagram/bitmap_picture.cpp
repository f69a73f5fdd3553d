/*
 * Reads BMP headers, places picture pixels in a figure's buffer and chooses the file name a
 * picture takes in a diagram's folder. BmpFileProblem checks a file's first bytes and its size
 * before any pixels are read, using PictureSizeAccepted for the bounds. OrientPicture then turns
 * the decoded top-down picture into a bottom-up RGBA buffer in one of four orientations.
 * PictureFileName reduces a stored path to a bare name, and PictureNameInFolder picks a name in
 * the folder that can be copied to without overwriting a different file.
 */
#include "diagram/bitmap_picture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

OrientedPixels OrientPicture(const BmpPicture& picture, int code) {
  OrientedPixels out;
  // The source picture's rows run from the top and the buffer's rows run from the bottom. Code 1
  // therefore reverses the rows, and code 4 copies rows straight across, which turns the picture
  // upside down.
  const int w = picture.width, h = picture.height;
  const bool swapped = code == 2 || code == 3;
  out.width = swapped ? h : w;
  out.height = swapped ? w : h;
  // The buffer is sized and zeroed before the code is checked, so an unknown code still returns a
  // full-size, all-zero buffer.
  out.rgba.assign(size_t(w) * size_t(h) * 4, 0);
  if (code < 1 || code > 4) return out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      size_t k = 0;
      switch (code) {
        case 1:
          k = size_t(h - 1 - y) * size_t(w) + size_t(x);
          break;
        case 2:
          // With codes 2 and 3 the buffer is h wide and w tall, so source column x becomes buffer
          // row x. Example with w=4 and h=3 under code 2: pixel (1,2) goes to k = 1*3+2 = 5, which
          // is buffer row 1, column 2.
          k = size_t(x) * size_t(h) + size_t(y);
          break;
        case 3:
          k = size_t(x) * size_t(h) + size_t(h - 1 - y);
          break;
        default:
          k = size_t(y) * size_t(w) + size_t(x);
      }
      const TColor c = picture.At(x, y);
      uint8_t* p = &out.rgba[4 * k];
      // TColor holds red in its low byte, green in the next and blue in the third. The alpha byte
      // is always set to 255.
      p[0] = uint8_t(c & 0xFF);
      p[1] = uint8_t((c >> 8) & 0xFF);
      p[2] = uint8_t((c >> 16) & 0xFF);
      p[3] = 255;
    }
  }
  return out;
}

// Each factor is at most 16384, so the 64-bit product cannot overflow. 16384 x 2048 is exactly
// 2^25 and is accepted, while 16384 x 2049 is refused.
bool PictureSizeAccepted(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

// With no separator, cut is -1 and the whole string is the name. "a\b.bmp" gives "b.bmp" with
// hasFolder true. "\b.bmp" gives hasFolder false, because a separator at index 0 is the plain
// stored form.
QString PictureFileName(const QString& storedPath, bool* hasFolder) {
  const qsizetype cut =
      std::max(storedPath.lastIndexOf(QLatin1Char('\\')), storedPath.lastIndexOf(QLatin1Char('/')));
  const QString name = storedPath.mid(cut + 1);
  // The stored form is "\" and the name; anything before that is a folder part.
  if (hasFolder) *hasFolder = cut > 0;
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return {};
  return name;
}

namespace {

// Whether two files hold the same bytes (read in pieces: a picture may be large).
bool sameBytes(const QString& a, const QString& b) {
  QFile fa(a), fb(b);
  // Comparing sizes first avoids reading files that cannot match. An empty piece before the end
  // means the read failed, and this counts as different.
  if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size()) return false;
  while (!fa.atEnd()) {
    const QByteArray pa = fa.read(1 << 16), pb = fb.read(1 << 16);
    if (pa.isEmpty() || pa != pb) return false;
  }
  return true;
}

}  // namespace

QString PictureNameInFolder(const QString& source, const QString& folder, const QString& name) {
  const QDir dir(folder);
  const QString sourceCanonical = QFileInfo(source).canonicalFilePath();
  // A name is usable when nothing is at it (a dangling symlink counts as something), when it
  // resolves to the source file itself, or when it is a regular file with identical bytes. Copying
  // to such a name loses nothing.
  const auto takes = [&](const QString& candidate) {
    const QFileInfo target(dir.filePath(candidate));
    if (!target.exists() && !target.isSymLink()) return true;
    if (!sourceCanonical.isEmpty() && target.canonicalFilePath() == sourceCanonical) return true;
    return target.isFile() && sameBytes(source, target.filePath());
  };
  if (takes(name)) return name;
  const QFileInfo info(name);
  // completeBaseName keeps every dot but the last. "a.b.bmp" tries "a.b_1.bmp", "a.b_2.bmp" and so
  // on, and "pic" with no suffix tries "pic_1".
  const QString stem = info.completeBaseName();
  const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  // The loop has no upper bound and ends at the first usable candidate.
  for (int n = 1;; ++n) {
    const QString candidate = QStringLiteral("%1_%2%3").arg(stem).arg(n).arg(suffix);
    if (takes(candidate)) return candidate;
  }
}

namespace {

// Little-endian reads with no bounds check, so callers must first make sure head holds at+4 (or
// at+2) bytes.
uint32_t le32(const QByteArray& b, int at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}

uint16_t le16(const QByteArray& b, int at) {
  return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

}  // namespace

QString BmpFileProblem(const QByteArray& head, int64_t fileSize) {
  // 26 bytes cover the 12-byte core header, whose last field, the bit count, sits at offsets 24
  // and 25.
  if (head.size() < 26 || head[0] != 'B' || head[1] != 'M') return QStringLiteral("not a BMP file");
  const uint32_t offset = le32(head, 10);
  const uint32_t infoSize = le32(head, 14);
  int64_t width = 0, height = 0;
  uint32_t bits = 0, compression = 0;
  if (infoSize == 12) {
    width = int16_t(le16(head, 18));
    height = int16_t(le16(head, 20));
    bits = le16(head, 24);
  } else if (infoSize >= 40 && head.size() >= 34) {
    width = int32_t(le32(head, 18));
    height = int32_t(le32(head, 22));
    bits = le16(head, 28);
    compression = le32(head, 30);
  } else {
    return QStringLiteral("not a BMP file");
  }
  // A negative height marks top-down rows and has the same size. A negative width is not flipped,
  // so the size check refuses it.
  if (height < 0) height = -height;
  if (!PictureSizeAccepted(width, height))
    return QStringLiteral("a picture of %1 x %2 pixels is not accepted").arg(width).arg(height);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return QStringLiteral("%1 bits per pixel are not a BMP format").arg(bits);
  // Run-length coded pixels (1, 2) have no fixed size; the others are rows of whole 32-bit words.
  if (compression == 1 || compression == 2) return {};
  if (compression != 0 && compression != 3 && compression != 6)
    return QStringLiteral("the BMP compression %1 is not supported").arg(compression);
  // Rows are padded to whole 32-bit words. Example: width 3 at 24 bits gives (72+31)/32*4 = 12
  // bytes per row, so a 3 x 2 picture needs offset + 24 bytes.
  const int64_t stride = (width * bits + 31) / 32 * 4;
  if (int64_t(offset) + stride * height > fileSize) return QStringLiteral("the BMP file is truncated");
  return {};
}
