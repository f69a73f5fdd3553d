#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <utility>
#include <vector>

#include "diagram/bitmap_picture.h"

namespace {

// The file's pixels of a 3 x 2 picture, rows from the top: a b c / d e f.
BmpPicture threeByTwo() {
  return {3, 2, {0x000001, 0x000002, 0x000003, 0x000004, 0x000005, 0x000006}};
}

// The red bytes of a buffer, pixel by pixel (each test pixel differs in red only).
std::vector<int> reds(const OrientedPixels& p) {
  std::vector<int> r;
  for (size_t i = 0; i < p.rgba.size(); i += 4) r.push_back(p.rgba[i]);
  return r;
}

QByteArray bmpHeader(int32_t width, int32_t height, uint16_t bits, uint32_t compression) {
  QByteArray h(54, '\0');
  h[0] = 'B';
  h[1] = 'M';
  qToLittleEndian<uint32_t>(54, h.data() + 10);
  qToLittleEndian<uint32_t>(40, h.data() + 14);
  qToLittleEndian<int32_t>(width, h.data() + 18);
  qToLittleEndian<int32_t>(height, h.data() + 22);
  qToLittleEndian<uint16_t>(1, h.data() + 26);
  qToLittleEndian<uint16_t>(bits, h.data() + 28);
  qToLittleEndian<uint32_t>(compression, h.data() + 30);
  return h;
}

}  // namespace

TEST(BitmapPicture, TheFourOrientationsPlaceEachFilePixelAsTheTableSays) {
  const struct {
    int code, width, height;
    std::vector<int> red;
  } cases[] = {
      {1, 3, 2, {4, 5, 6, 1, 2, 3}},  // the file's bottom row first
      {2, 2, 3, {1, 4, 2, 5, 3, 6}},  // the left column from top to bottom first
      {3, 2, 3, {4, 1, 5, 2, 6, 3}},
      {4, 3, 2, {1, 2, 3, 4, 5, 6}},  // the top row first
  };
  for (const auto& c : cases) {
    const OrientedPixels p = OrientPicture(threeByTwo(), c.code);
    EXPECT_EQ(p.width, c.width) << c.code;
    EXPECT_EQ(p.height, c.height) << c.code;
    EXPECT_EQ(reds(p), c.red) << c.code;
    for (size_t i = 3; i < p.rgba.size(); i += 4) EXPECT_EQ(p.rgba[i], 255) << c.code;
  }
  // Red, green and blue are the low, middle and high byte of the colour value.
  const OrientedPixels one = OrientPicture({1, 1, {0x00A0B0C0}}, 1);
  EXPECT_EQ(one.rgba, (std::vector<uint8_t>{0xC0, 0xB0, 0xA0, 255}));
  // A code outside 1 to 4 gives a buffer of the file's size that shows nothing.
  const OrientedPixels odd = OrientPicture(threeByTwo(), 7);
  EXPECT_EQ(odd.width, 3);
  EXPECT_EQ(odd.rgba, std::vector<uint8_t>(24, 0));
}

TEST(BitmapPicture, StoredPathsNameAFileInTheCurrentFolderOnly) {
  const struct {
    const char* stored;
    const char* name;
    bool folder;
  } cases[] = {
      {"\\pathway.bmp", "pathway.bmp", false},
      {"pathway.bmp", "pathway.bmp", false},
      {"\\..\\..\\etc\\passwd", "passwd", true},
      {"/etc/passwd", "passwd", true},
      {"C:\\Pictures\\cell.bmp", "cell.bmp", true},
      {"", "", false},
      {"\\", "", false},
      {"\\..", "", false},
      {"sub/.", "", true},
  };
  for (const auto& c : cases) {
    bool folder = !c.folder;
    EXPECT_EQ(PictureFileName(c.stored, &folder), QString(c.name)) << c.stored;
    EXPECT_EQ(folder, c.folder) << c.stored;
  }
}

TEST(BitmapPicture, FilesThatCannotHoldTheirPixelsAreRefusedBeforeReading) {
  // 2 x 2 at 24 bits: rows of 8 bytes.
  EXPECT_EQ(BmpFileProblem(bmpHeader(2, 2, 24, 0), 54 + 16), QString());
  EXPECT_EQ(BmpFileProblem(bmpHeader(2, -2, 24, 0), 54 + 16), QString());  // rows from the top
  EXPECT_EQ(BmpFileProblem(bmpHeader(2, 2, 24, 0), 54 + 15), "the BMP file is truncated");
  EXPECT_EQ(BmpFileProblem(bmpHeader(2, 2, 8, 1), 60), QString());  // run-length coded
  EXPECT_EQ(BmpFileProblem(bmpHeader(100000, 100000, 24, 0), int64_t(1) << 40),
            "a picture of 100000 x 100000 pixels is not accepted");
  EXPECT_EQ(BmpFileProblem(bmpHeader(8000, 8000, 24, 0), int64_t(1) << 40),
            "a picture of 8000 x 8000 pixels is not accepted");
  EXPECT_EQ(BmpFileProblem(bmpHeader(0, 2, 24, 0), 100), "a picture of 0 x 2 pixels is not accepted");
  EXPECT_EQ(BmpFileProblem(bmpHeader(2, INT32_MIN, 24, 0), 100),
            "a picture of 2 x 2147483648 pixels is not accepted");
  EXPECT_EQ(BmpFileProblem(bmpHeader(2, 2, 7, 0), 100), "7 bits per pixel are not a BMP format");
  EXPECT_EQ(BmpFileProblem(bmpHeader(2, 2, 24, 4), 100), "the BMP compression 4 is not supported");
  QByteArray png = bmpHeader(2, 2, 24, 0);
  png[0] = '\x89';
  EXPECT_EQ(BmpFileProblem(png, 100), "not a BMP file");
  EXPECT_EQ(BmpFileProblem(QByteArray("BM"), 2), "not a BMP file");
}

// The name a copied picture takes in a folder: a different file of that name is never chosen.
TEST(BitmapPicture, ACopiedPictureTakesItsOwnNameOnlyWhereThatReplacesNothingDifferent) {
  QTemporaryDir from, to;
  ASSERT_TRUE(from.isValid() && to.isValid());
  const auto put = [](const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  const QByteArray mine("BM mine"), theirs("BM theirs"), longer("BM mine and more");
  put(from.filePath("pic.bmp"), mine);
  const QString source = from.filePath("pic.bmp");
  const struct {
    const char* name;
    std::vector<std::pair<const char*, QByteArray>> folder;  // the target folder's files
    QString expected;
  } cases[] = {
      {"a free name", {}, "pic.bmp"},
      {"the same bytes under the name", {{"pic.bmp", mine}}, "pic.bmp"},
      {"a different file", {{"pic.bmp", theirs}}, "pic_1.bmp"},
      {"a longer file that starts alike", {{"pic.bmp", longer}}, "pic_1.bmp"},
      {"the first free name taken too", {{"pic.bmp", theirs}, {"pic_1.bmp", longer}}, "pic_2.bmp"},
      {"the same bytes under a free name", {{"pic.bmp", theirs}, {"pic_1.bmp", mine}}, "pic_1.bmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const QString& f : QDir(to.path()).entryList(QDir::Files))
      ASSERT_TRUE(QFile::remove(to.filePath(f)));
    for (const auto& [file, bytes] : c.folder) put(to.filePath(file), bytes);
    EXPECT_EQ(PictureNameInFolder(source, to.path(), "pic.bmp"), c.expected);
  }
  // The picture itself, and a folder name without a suffix.
  EXPECT_EQ(PictureNameInFolder(source, from.path(), "pic.bmp"), "pic.bmp");
  put(to.filePath("pic"), theirs);
  EXPECT_EQ(PictureNameInFolder(source, to.path(), "pic"), "pic_1");
}
