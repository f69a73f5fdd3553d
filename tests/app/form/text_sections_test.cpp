// The text windows' section engine and file export, without windows.
#include <gtest/gtest.h>

#include <string>

#include "app/form/text_export.h"
#include "app/form/text_sections.h"
#include "support/test_environment.h"

namespace {

// Five CRLF lines with one section: a begin marker and an end marker, each followed by the section
// name in its own <? ?> pair, around the body "k1 = 2;".
const std::string kFiveLines =
    "A\r\n<?NB?><?Kinetic parameters?>\r\nk1 = 2;\r\n<?NE?><?Kinetic parameters?>\r\nB\r\n";

TEST(TextSections, NoMarkersGiveOnlyTheWholeText) {
  TextSections s;
  s.SetWholeText("x = 1;\ny = 2;");
  // BuildTree is told whether the markers are unbalanced; text with no markers builds no nodes,
  // and section 0 stays the whole text.
  ASSERT_TRUE(s.BuildTree(TextSections::SectionsUnbalanced(s.WholeText())));
  EXPECT_TRUE(s.Nodes().empty());
  EXPECT_EQ(s.SectionText(0), "x = 1;\ny = 2;");
  ASSERT_TRUE(s.MergeSection(s.SectionText(0), false));
  EXPECT_EQ(s.WholeText(), "x = 1;\ny = 2;");
}

TEST(TextSections, ASectionIsShownEditedAndMergedBackWithEitherLineEnd) {
  for (const std::string& text : {kFiveLines, std::string("A\n<?NB?><?Kinetic parameters?>\nk1 = 2;\n"
                                                          "<?NE?><?Kinetic parameters?>\nB\n")}) {
    const bool crlf = text.find('\r') != std::string::npos;
    // The same case runs for CRLF and LF text, and the expected line end is taken from whether the
    // text holds a carriage return.
    const std::string eol = crlf ? "\r\n" : "\n";
    TextSections s;
    s.SetWholeText(text);
    ASSERT_TRUE(s.BuildTree(false));
    ASSERT_EQ(s.Nodes().size(), 1u);
    // Nodes are held 0-based, but Select and SectionText count sections from 1, with 0 the whole
    // text; parent 0 means the top level.
    EXPECT_EQ(s.Nodes()[0].parent, 0);
    EXPECT_EQ(s.Nodes()[0].name, "Kinetic parameters");
    ASSERT_TRUE(s.Select(1));
    EXPECT_EQ(s.SectionText(1), "k1 = 2;" + eol);
    // The edited body goes back in place; the root shows all five lines.
    ASSERT_TRUE(s.MergeSection("k1 = 3;" + eol, false));
    EXPECT_EQ(s.WholeText(), "A" + eol + "<?NB?><?Kinetic parameters?>" + eol + "k1 = 3;" + eol +
                                 "<?NE?><?Kinetic parameters?>" + eol + "B" + eol);
    EXPECT_EQ(s.SectionText(1), "k1 = 3;" + eol);
  }
}

TEST(TextSections, AnEditWithoutLineEndGetsOneBeforeTheClosingMarker) {
  TextSections s;
  s.SetWholeText(kFiveLines);
  ASSERT_TRUE(s.BuildTree(false));
  ASSERT_TRUE(s.Select(1));
  ASSERT_TRUE(s.MergeSection("k1 = 30;", false));
  // The body had no line end, so the merge adds "\n" before the end marker; the search shows a
  // bare "\n" is added even though the text uses CRLF.
  EXPECT_NE(s.WholeText().find("k1 = 30;\n<?NE?>"), std::string::npos) << s.WholeText();
}

TEST(TextSections, NestedSectionsAreNodesInTextOrder) {
  TextSections s;
  s.SetWholeText(
      "<?NB?><?outer?>\na\n<?NB?><?inner?>\nb\n<?NE?><?inner?>\n<?NE?><?outer?>\n"
      "<?NB?><?second?>\nc\n<?NE?>\n");
  // Nodes follow the order of their begin markers, so inner is section 2 with parent 1 (outer).
  // The unnamed last end marker still closes "second", and outer's text keeps inner's markers.
  ASSERT_TRUE(s.BuildTree(false));
  ASSERT_EQ(s.Nodes().size(), 3u);
  EXPECT_EQ(s.Nodes()[0].name, "outer");
  EXPECT_EQ(s.Nodes()[1].name, "inner");
  EXPECT_EQ(s.Nodes()[1].parent, 1);
  EXPECT_EQ(s.Nodes()[2].name, "second");
  EXPECT_EQ(s.Nodes()[2].parent, 0);
  EXPECT_EQ(s.SectionText(2), "b\n");
  EXPECT_EQ(s.SectionText(3), "c\n");
  EXPECT_EQ(s.SectionText(1), "a\n<?NB?><?inner?>\nb\n<?NE?><?inner?>\n");
}

TEST(TextSections, MarkerFaults) {
  EXPECT_TRUE(TextSections::SectionsUnbalanced("<?NB?><?a?>\nx\n"));
  // An end marker before a begin marker still counts as balanced here.
  EXPECT_FALSE(TextSections::SectionsUnbalanced("<?NE?>\n<?NB?><?a?>\n"));
  TextSections s;
  // Unbalanced: only the whole text is offered.
  s.SetWholeText("<?NB?><?a?>\nx\n<?NB?><?b?>\n<?NE?>\n");
  // When the text is flagged unbalanced, BuildTree succeeds but offers no sections, so Select(1)
  // fails.
  ASSERT_TRUE(s.BuildTree(true));
  EXPECT_TRUE(s.Nodes().empty());
  EXPECT_FALSE(s.Select(1));
  // A begin marker with no ">" after it.
  s.SetWholeText("x\n<?NB?><?name");
  // A begin marker whose name is never closed makes BuildTree fail and leaves no nodes.
  EXPECT_FALSE(s.BuildTree(false));
  EXPECT_TRUE(s.Nodes().empty());
  // Deep nesting stays within the text and the stack.
  std::string deep;
  for (int i = 0; i < 20000; ++i) deep += "<?NB?><?n?>\n";
  for (int i = 0; i < 20000; ++i) deep += "<?NE?>\n";
  s.SetWholeText(deep);
  ASSERT_TRUE(s.BuildTree(false));
  // All 20000 nested sections are counted, while Nodes holds only the first kMaxSections.
  EXPECT_EQ(s.SectionCount(), 20000);
  EXPECT_EQ(static_cast<int>(s.Nodes().size()), kMaxSections);
}

TEST(TextExport, FilterNames) {
  struct Case {
    std::string chosen;
    TextFileFilter filter;
    std::string path;
    bool rtf;
  };
  for (const Case& c : std::vector<Case>{
           {"/d/rhs.m.txt", TextFileFilter::Rtf, "/d/rhs.m.rtf", true},
           {"/d/rhs.m", TextFileFilter::Rtf, "/d/rhs.m.rtf", true},
           {"/d/a.rtf", TextFileFilter::Rtf, "/d/a.rtf.rtf", true},
           {"/d/a.RTF", TextFileFilter::Text, "/d/a.txt", false},
           {"/d/a", TextFileFilter::Text, "/d/a.txt", false},
           {"/d/a.RTF", TextFileFilter::All, "/d/a.RTF", true},
           {"/d/a.txt", TextFileFilter::All, "/d/a.txt", false},
       }) {
    // The Rtf filter replaces ".txt" and adds ".rtf" even when the path already ends in ".rtf".
    // The Text filter replaces any extension with ".txt". The All filter keeps the path and picks
    // RTF from the extension, whatever its case.
    const TextFileTarget t = SaveToFileTarget(c.chosen, c.filter);
    EXPECT_EQ(t.path, c.path) << c.chosen;
    EXPECT_EQ(t.rtf, c.rtf) << c.chosen;
  }
}

TEST(TextExport, RtfOfATwoLineTextMatchesTheFixture) {
  const std::string fixture = testenv::ReadFile(testenv::SourceDir() + "/tests/app/form/data/two_lines.rtf");
  // CRLF text through TextToRtf and LF text through WriteTextFile must give the same bytes. The
  // input holds braces and backslashes, which RTF escapes, and non-ASCII bytes.
  EXPECT_EQ(TextToRtf("x' = -k*{x};\r\ny' = k\\x; // \xC3\xA9"), fixture);
  const std::string path = testenv::MakeTempDir("rtf") + "/out.rtf";
  ASSERT_TRUE(WriteTextFile({path, true}, "x' = -k*{x};\ny' = k\\x; // \xC3\xA9"));
  EXPECT_EQ(testenv::ReadFile(path), fixture);
  // A file in a folder that does not exist makes WriteTextFile return false.
  EXPECT_FALSE(WriteTextFile({"/nonexistent-folder/x.txt", false}, "x"));
}

}  // namespace
