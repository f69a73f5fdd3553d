/*
 * Tests text encoding: detection picks UTF-8 or Latin-1 for a byte string, decoding both spellings
 * gives the same QString, and encoding back with the detected encoding restores the original
 * bytes. They also cover strict UTF-8 validation and byte-length truncation that keeps multi-byte
 * sequences whole.
 */
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

TEST(TextEncoding, ChoosesUtf8OrLatin1PerTextAndStoresEditsBackTheSameWay) {
  const std::string utf8 = "Gr\xC3\xBC\xC3\x9F";  // "Grüß" in UTF-8
  const std::string latin1 = "Gr\xFC\xDF";        // the same in Latin-1
  EXPECT_EQ(DetectTextEncoding(utf8), TextEncoding::Utf8);
  EXPECT_EQ(DetectTextEncoding(latin1), TextEncoding::Latin1);
  EXPECT_EQ(DecodeText(utf8), DecodeText(latin1));
  EXPECT_EQ(EncodeText(DecodeText(latin1), TextEncoding::Latin1), latin1);
  EXPECT_EQ(EncodeText(DecodeText(utf8), TextEncoding::Utf8), utf8);
  // A character with no Latin-1 form makes encoding return an empty optional.
  EXPECT_FALSE(
      EncodeText(QString::fromUtf8("\xE2\x82\xAC"), TextEncoding::Latin1).has_value());  // the euro sign
}

TEST(TextEncoding, RejectsMalformedUtf8) {
  for (const char* bad :
       {"\xC0\xAF", "\xE0\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xC3", "\x80", "a\xE2\x82"})
    EXPECT_FALSE(IsValidUtf8(bad)) << bad;
  EXPECT_TRUE(IsValidUtf8("\xF0\x9F\x98\x80 ok"));
}

TEST(TextEncoding, TruncationNeverSplitsASequence) {
  const std::string text = "ab\xC3\xBC\xE2\x82\xAC";  // a b ü €
  const struct {
    size_t capacity, length;
  } cases[] = {{10, 7}, {7, 7}, {6, 4}, {5, 4}, {4, 4}, {3, 2}, {2, 2}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(TruncatedLength(text, c.capacity), c.length) << c.capacity;
  // Text that is not UTF-8 is cut at the capacity itself.
  EXPECT_EQ(TruncatedLength("ab\xFC\xFC", 3), 3u);  // Latin-1 text: any byte boundary
}
