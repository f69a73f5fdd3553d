#include "diagram/element_splice.h"

#include <gtest/gtest.h>

// An encoding whose characters can hold the bytes of markup (a two-byte character ending in "]"
// or "<") cannot be written in place by the markup's bytes: the file is left, and the reason names
// the encoding. A single-byte one can, with what it lacks as character references.
TEST(ElementSplice, OnlyEncodingsWhoseMarkupBytesAreTheirOwnAreWrittenInPlace) {
  const QString element = QString::fromUtf8(
      "<Player><PBtext>\xD0\x92\xD1\x80\xD0\xB5\xD0\xBC\xD1\x8F \xE2\x88\x86</PBtext></Player>");
  for (const char* encoding : {"Shift_JIS", "GBK", "Big5", "UTF-16"}) {
    const QByteArray file = QByteArray("<?xml version=\"1.0\" encoding=\"") + encoding +
                            "\"?>\n<GLShema><Caption>x</Caption><Player/></GLShema>";
    QByteArray out;
    std::string problem;
    EXPECT_FALSE(ReplaceRootChildElement(file, "Player", element, out, problem)) << encoding;
    EXPECT_NE(problem.find(encoding), std::string::npos) << problem;
  }
  const QByteArray file =
      "<?xml version=\"1.0\" "
      "encoding=\"KOI8-R\"?>\n<GLShema><Caption>\xF0\xD5\xD4\xD8</Caption><Player/></GLShema>";
  QByteArray out;
  std::string problem;
  ASSERT_TRUE(ReplaceRootChildElement(file, "Player", element, out, problem)) << problem;
  EXPECT_EQ(out,
            "<?xml version=\"1.0\" encoding=\"KOI8-R\"?>\n<GLShema><Caption>\xF0\xD5\xD4\xD8</Caption>"
            "<Player><PBtext>\xF7\xD2\xC5\xCD\xD1 &#x2206;</PBtext></Player></GLShema>");
}
