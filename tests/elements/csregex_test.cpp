/*
 * Checks CSRegEx through its public calls only. Compile takes a pattern and returns success; on
 * failure ErrorCode, ErrorText and ErrorPosition describe the problem. On success they read 0,
 * "OK." and -1. Search then runs over a text, and MatchStart, MatchEnd and GroupStart/GroupEnd
 * report on the latest successful search. The tables pin down the matching rules: leftmost match,
 * first alternative rather than longest, end offsets exclusive, and the search depth limit.
 */
#include "elements/csregex.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// One search expectation; start and end are the half-open match offsets, read only when found is
// true.
struct SearchCase {
  const char* pattern;
  const char* text;
  bool found;
  int start;
  int end;
};

TEST(CSRegExTest, SearchFindsTheFirstBacktrackingMatch) {
  // Offsets count from the start of the text; for example "(x){3}" in "axxxx" first succeeds at
  // offset 1 and stops after three x, giving 1..4, while "b*" in "a" succeeds with an empty match
  // at 0.
  const SearchCase cases[] = {
      {"[ ]*[-+]?([0-9]*)[ ]*", " 12 ", true, 0, 4},
      {"[ ]*[-+]?([0-9]*)[ ]*", "12a", true, 0, 2},
      {"a|b", "b", true, 0, 1},
      {"a|ab", "ab", true, 0, 1},    // first alternative wins, not the longest
      {"x{3}", "x{3}", true, 0, 4},  // "{" after an ordinary character is ordinary
      {"x{3}", "xxx", false, 0, 0},
      {"(x){3}", "axxxx", true, 1, 4},
      {"(x){2,}", "xxxxx", true, 0, 5},
      {"(ab){1,2}?c", "ababc", true, 0, 5},  // the lazy form adds repetitions until the rest matches
      {"\\x41B", "zAB", true, 1, 3},
      {"a\\tb", "a\tb", true, 0, 3},
      {"^b", "ab", false, 0, 0},
      {"b$", "bab", true, 2, 3},
      {"a\\$", "a$", true, 0, 2},
      {"a$b", "a$b", true, 0, 3},
      {"[^0-9]+", "12ab3", true, 2, 4},
      {"[]a]+", "x]a]", true, 1, 4},
      {"[a-]+", "-a-", true, 0, 3},
      {"a.c", "a\nc", true, 0, 3},
      {"a*?b", "aab", true, 0, 3},
      {".*?", "abc", true, 0, 0},
      {"(a)\\1", "xaa", true, 1, 3},
      {"(?:ab)+", "ababx", true, 0, 4},
      {"a*", "", false, 0, 0},  // an empty text is never searched
      {"b*", "a", true, 0, 0},
      {"A", "a", false, 0, 0},   // no case folding
      {"*a", "*a", true, 0, 2},  // a repetition that follows no item is ordinary
  };
  for (const auto& c : cases) {
    // A fresh object per case, so nothing from an earlier compile or search leaks into the next
    // one.
    CSRegEx re;
    ASSERT_TRUE(re.Compile(c.pattern)) << c.pattern << ": " << re.ErrorText();
    EXPECT_EQ(re.Search(c.text), c.found) << c.pattern << " in " << c.text;
    // For a failed search only the result is checked, since no positions are expected then.
    if (c.found) {
      EXPECT_EQ(re.MatchStart(), c.start) << c.pattern << " in " << c.text;
      EXPECT_EQ(re.MatchEnd(), c.end) << c.pattern << " in " << c.text;
    }
  }
}

// Group 0 is the whole match; a group that took no part reports 0..0, and a repeated group reports
// only its final repetition.
TEST(CSRegExTest, GroupPositionsAreTheLastCaptureOnTheWinningPath) {
  CSRegEx re;
  ASSERT_TRUE(re.Compile("(a)|b"));
  ASSERT_TRUE(re.Search("b"));
  EXPECT_EQ(re.GroupStart(1), 0);
  EXPECT_EQ(re.GroupEnd(1), 0);

  // Recompiling the same object replaces the earlier pattern.
  ASSERT_TRUE(re.Compile("([a-z])+([0-9]*)"));
  ASSERT_TRUE(re.Search("--abc42"));
  EXPECT_EQ(re.GroupStart(0), 2);
  EXPECT_EQ(re.GroupEnd(0), 7);
  // "([a-z])+" matches a, b, c at 2, 3, 4, so the last capture is "c" at 4..5.
  EXPECT_EQ(re.GroupStart(1), 4);  // the last letter
  EXPECT_EQ(re.GroupEnd(1), 5);
  EXPECT_EQ(re.GroupStart(2), 5);
  EXPECT_EQ(re.GroupEnd(2), 7);
}

struct ErrorCase {
  std::string pattern;
  int code;
  // Positions are offsets into the pattern, such as 1 for the "c" opening the bad range "[c-a]".
  int position;  // -1: not checked
};

TEST(CSRegExTest, CompileErrorsGiveCodePositionAndText) {
  const ErrorCase cases[] = {
      {"[a-c", 5, -1},
      {"[c-a]", 10, 1},
      {"[a-a]", 10, 1},
      {"[aa]", 3, 2},
      {"[a-cb]", 3, 4},
      {"(ab", 2, 0},
      {"x(a(b)", 2, 1},
      {"a)", 9, 1},
      {"a\\", 9, 1},
      {"\\0", 11, 0},
      {"(a){2,1}", 8, 3},
      {"(a){0}", 8, 3},
      {"(a){70000}", 8, 3},
      {"(a){2", 7, 5},
      {"(a){x}", 7, 4},
      {"(a){2,x}", 7, 6},
      {"\\x4", 4, 0},
      {"\\xg1", 6, 0},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", 1, 27},
      {std::string(70000, 'a'), 12, -1},
  };
  for (const auto& c : cases) {
    CSRegEx re;
    // Messages show only the first 40 characters so the 70000-character pattern stays readable.
    EXPECT_FALSE(re.Compile(c.pattern.c_str())) << c.pattern.substr(0, 40);
    EXPECT_EQ(re.ErrorCode(), c.code) << c.pattern.substr(0, 40);
    if (c.position >= 0) EXPECT_EQ(re.ErrorPosition(), c.position) << c.pattern.substr(0, 40);
  }
  // A successful compile after a failed one clears the error code, text and position.
  CSRegEx re;
  re.Compile("[c-a]");
  EXPECT_STREQ(re.ErrorText(), "Invalid range.");
  EXPECT_TRUE(re.Compile("[ab]"));
  EXPECT_EQ(re.ErrorCode(), 0);
  EXPECT_STREQ(re.ErrorText(), "OK.");
  EXPECT_EQ(re.ErrorPosition(), -1);
  EXPECT_TRUE(re.Compile("(?:a)(b)(c)(d)(e)(f)(g)(h)(i)(j)"));  // non-capturing groups do not count
}

TEST(CSRegExTest, LongTextsAndDeepRepetitionsNeitherCrashNorHang) {
  CSRegEx re;
  ASSERT_TRUE(re.Compile("[ ]*[-+]?([0-9]*.)?[0-9]+([eE][-+]?[0-9]+)?[ ]*"));
  // The 200000 digits are all taken by the greedy "[0-9]+", so the match ends at the text's end.
  const std::string digits(200000, '7');
  ASSERT_TRUE(re.Search(digits.c_str()));
  EXPECT_EQ(re.MatchEnd(), 200000);
  // A repeated group recurses per repetition; past the nesting limit the search fails cleanly.
  ASSERT_TRUE(re.Compile("^(a)*$"));
  const std::string many(100000, 'a');
  // The search returns false instead of overflowing, and the object still searches short texts
  // afterwards.
  EXPECT_FALSE(re.Search(many.c_str()));
  EXPECT_TRUE(re.Search("aaaa"));
}

}  // namespace
