// The model file against golden files written from the format's tables.

#include <cstring>

#include "core/store/model_helpers.h"
#include "store_fixture.h"

namespace {

// Replaces only the first occurrence of from; when from is absent the text comes back unchanged.
// The tests use it to rewrite the version mark in a golden header and to patch single settings
// values.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

using GoldenTest = StoreTest;

// Reads small_v10.vmr and samples values from each part of the store. Arrays are indexed from 1
// (n[1][1] is the first reaction's first compound), except the regulator arrays of a user law,
// which are checked at index 0.
TEST_F(GoldenTest, SmallModelLoadsIntoTheStore) {
  ASSERT_EQ(readModelText(golden("small_v10.vmr")), 1);
  EXPECT_EQ(LastModelReadVerdict(), ModelReadVerdict::Success);
  EXPECT_TRUE(std::string(MessageLogText()).find("VMR file has been read successfully\n") !=
              std::string::npos);
  ModelStore& s = Store();
  const PathBlock& path = *s.PATH;
  EXPECT_EQ(path.N1, 2);
  EXPECT_EQ(path.N2, 3);
  EXPECT_EQ(ModelOptions.OdeDimension, 3);
  EXPECT_EQ(OdeSettings.TimeLimit, 100.0);
  EXPECT_EQ(OdeSettings.Tolerance, 1e-5);
  EXPECT_STREQ(OdeSettings.OutputFileName, "small.out");
  EXPECT_EQ(RunFlags.VelmoraStep, 101);
  short** n = s.NetworkMatrices->Stoichiometric;
  EXPECT_EQ(n[1][1], -1);
  EXPECT_EQ(n[2][3], 2);
  // A cell the file does not list stays zero after the read.
  EXPECT_EQ(n[1][3], 0);
  EXPECT_EQ(s.NetworkMatrices->ClelandIndexes[2][3], -1);
  EXPECT_EQ(s.DesignerTables->DesignerRateConstants[2], 0.25);
  EXPECT_EQ(FitParameterTable.Count, 2);
  EXPECT_STREQ(FitParameterTable.Names[2], "k2");
  EXPECT_EQ(FitParameterTable.Upper[1], 10.0);
  EXPECT_STREQ(ModelOptions.FileOutputVariables[2], "X[2]");
  EXPECT_STREQ(ModelOptions.FileOutputVariables[3], "tmp");
  // Each stored text keeps the line end of every line, the last one included.
  EXPECT_STREQ(s.text(RhsSlot(1)), "F[1]=-k1*X[1];\nF[2]=k1*X[1]-k2*X[2];\nF[3]=2*k2*X[2];\n");
  EXPECT_STREQ(s.text(IniSlot(1)), "X[1]=1;\nX[2]=0;\nX[3]=0.5;\nk1=1;\nk2=0.25;\n");
  EXPECT_STREQ(s.text(RhsSlot(5)), "V[1]=k1*X[1];\nV[2]=k2*X[2];\n");
  EXPECT_STREQ(s.text(PoolsSlot(1)), "Pool[1]=X[1]+X[2]+0.5*X[3];\n");
  // In a version 10 file a '#' inside a comment is part of the text.
  EXPECT_STREQ(s.text(CommentsSlot(1)), "A small chain # with a hash in the comment\n");
  EXPECT_STREQ(s.text(CommentsSlot(5)), "Flux model\n");
  EXPECT_STREQ(path.ReactionNames[2], "R2 B->2C");
  EXPECT_STREQ(path.CompoundNames[3], "C");
  EXPECT_STREQ(path.EColiIDs[1], "b0001");
  EXPECT_FLOAT_EQ(path.ElementaryConstants[2][1], 1.0f);
  EXPECT_FLOAT_EQ(path.KineticConstants[1][53], 3.0f);
  EXPECT_STREQ(FamilySettings.VariableName, "k1");
  EXPECT_STREQ(FamilySettings.RuleText, "+");
  EXPECT_EQ(ContinuationSettings.InitialStep, 0.01);
  EXPECT_EQ(ContinuationSettings.ExplicitIndex, 3);
  EXPECT_EQ(BifurcationPageSettings.StepsNumber, 500);
  EXPECT_STREQ(PlotSettings[kPlotFit].YTitle, "FIT values");
  EXPECT_STREQ(PlotSettings[kPlotOde].ZTitle, "Z");
  EXPECT_EQ(path.UseUserLaw[2], 1);
  const UserLaw& law = path.UserLaws[2];
  EXPECT_STREQ(law.Formula, "Vm*B/(Km+B)");
  EXPECT_STREQ(law.RegulatorName[0], "Inhibitor C");
  EXPECT_EQ(law.RegulatorStoichiometry[0], -1);
  EXPECT_STREQ(law.ParameterName[2], "Km");
  EXPECT_FLOAT_EQ(law.ParameterValue[1][2], 0.125f);
  EXPECT_STREQ(law.ExpDataFile[1][1], "fit.dat");
  const FbaDataBlock& fba = *s.FbaData;
  EXPECT_EQ(fba.Internal[1].UseUpper, 1);
  EXPECT_EQ(fba.Internal[1].Upper, 10.0);
  EXPECT_EQ(fba.Compound[1].ExchangeDirection, -1);
  EXPECT_EQ(fba.Compound[3].External, 1);
  EXPECT_EQ(fba.InternalObjective[1], 1.0);
  EXPECT_EQ(s.PON->N1, 1);
  EXPECT_EQ(s.PON->N2, 2);
  EXPECT_STREQ(s.PON->EntityNames[2], "g2");
  EXPECT_EQ(s.PON->StructureMatrix[1][2], 1);
  EXPECT_EQ(Plot3DSettings.OdeQuality, 1000);
  EXPECT_STREQ(Plot3DSettings.ImplicitVariable, "k1");
  EXPECT_EQ(ModelOptions.DesignerVariableCount, 3);
}

// Loading a golden file and saving it again gives the same bytes.
TEST_F(GoldenTest, SavingALoadedModelReproducesTheFile) {
  // Both a populated model and an empty one must come back byte for byte. Any difference in number
  // formatting, blank handling or section order between writer and reader shows up here.
  for (const char* name : {"small_v10.vmr", "empty_v10.vmr"}) {
    SCOPED_TRACE(name);
    const std::string bytes = golden(name);
    ASSERT_EQ(readModelText(bytes), 1);
    EXPECT_EQ(LastModelReadVerdict(), ModelReadVerdict::Success);
    EXPECT_EQ(writeModelText(), bytes);
  }
}

// Inserting '\r' before every '\n' turns the golden file into CRLF text. The reader must drop each
// '\r', because the save afterwards is compared with the original LF bytes.
TEST_F(GoldenTest, WindowsLineEndsReadLikeUnixOnes) {
  std::string bytes = golden("small_v10.vmr");
  std::string crlf;
  for (char c : bytes) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  ASSERT_EQ(readModelText(crlf), 1);
  EXPECT_EQ(LastModelReadVerdict(), ModelReadVerdict::Success);
  EXPECT_EQ(writeModelText(), bytes);
}

// The version mark alone decides how comment lines are cut. The same bytes read as version 8 keep
// every '#', but read as version 7 they stop at the first one.
TEST_F(GoldenTest, Version8CommentsKeepTheirHashMarks) {
  ASSERT_EQ(readModelText(golden("small_v8.vmr")), 1);
  EXPECT_EQ(LastModelReadVerdict(), ModelReadVerdict::Success);
  EXPECT_STREQ(Store().text(CommentsSlot(1)), "Version 8 comment #1 keeps its # marks\nsecond line\n");
  EXPECT_STREQ(Store().text(CommentsSlot(3)), "#tag at the start\n");
  // No "Model data" block, 3D settings or sections before version 9 and 10.
  EXPECT_EQ(Plot3DSettings.OdeQuality, 1000);

  // The same file marked as version 7 ends its comments at the first '#'.
  ASSERT_EQ(readModelText(replaced(golden("small_v8.vmr"), "VMR8.00*", "VMR7.00*")), 1);
  // "keeps" follows "#1" in the first comment line, so its absence shows the line was cut at that
  // '#'.
  EXPECT_EQ(std::string(Store().text(CommentsSlot(1))).find("keeps"), std::string::npos);
}

// Turns the version 10 golden into a version 9 file in three steps. The mark is rewritten, the
// four 3D ODE settings are patched so the read can be told apart from the defaults, and everything
// from "<listModelData>" on is cut off. The golden holds that tag, so find does not return npos
// there.
TEST_F(GoldenTest, Version9HasTheBlockAndTheSettingsButNoSections) {
  std::string bytes = replaced(golden("small_v10.vmr"), "VMR10.00*", "VMR9.00*");
  bytes = replaced(bytes, "1000\n15\nk1\n1.000000\n", "500\n12\nk9\n2.500000\n");
  bytes = bytes.substr(0, bytes.find("<listModelData>"));
  ASSERT_EQ(readModelText(bytes), 1);
  EXPECT_EQ(LastModelReadVerdict(), ModelReadVerdict::Success);
  // The patched lines map in order to quality 500, divisions 12, variable k9 and maximum 2.5.
  // ImplicitQuality was not patched and keeps its 1000.
  EXPECT_EQ(Plot3DSettings.OdeQuality, 500);
  EXPECT_EQ(Plot3DSettings.OdeDivisions, 12);
  EXPECT_STREQ(Plot3DSettings.OdeVariable, "k9");
  EXPECT_EQ(Plot3DSettings.OdeMaximum, 2.5);
  EXPECT_EQ(Plot3DSettings.ImplicitQuality, 1000);
  // The block read is written back as it came; the sections are those of an empty model.
  const std::string written = writeModelText();
  // This string is the model data block as read from the file; it must reappear in the output
  // unchanged.
  EXPECT_NE(written.find("1\nR1\nR1 A->B\n0 1\n1\nC\n"), std::string::npos);
  EXPECT_NE(written.find("<listSpecies size=\"0\">"), std::string::npos);
}

// A file with no version mark is read as the oldest format. The reader warns through a dialog,
// reads full matrices, and fills the settings that file lacks from values in its header.
TEST_F(GoldenTest, OldUnmarkedFileDerivesItsSettings) {
  ASSERT_EQ(readModelText(golden("old_unmarked.vmr")), 1);
  ASSERT_FALSE(dialogs.messages.empty());
  EXPECT_EQ(dialogs.messages[0].request.text, "Warning:Check your data");
  EXPECT_EQ(dialogs.messages[0].request.caption, "Velmora7.47 : Obsolete Version");
  ModelStore& s = Store();
  // Full matrices instead of triples.
  EXPECT_EQ(s.NetworkMatrices->Stoichiometric[1][1], -1);
  EXPECT_EQ(s.NetworkMatrices->Stoichiometric[2][3], 2);
  EXPECT_EQ(s.NetworkMatrices->ClelandIndexes[2][3], -1);
  // No family steps before version 6: the defaults stay.
  EXPECT_EQ(s.DesignerTables->CompoundRateClass[2], 1.0);
  EXPECT_EQ(s.DesignerTables->InitialStiffness[3], 4.0);
  // Old right-hand sides have no ';' at their line ends, and none is added on reading.
  EXPECT_STREQ(s.text(RhsSlot(1)), "F[1]=-k1*X[1]\nF[2]=k1*X[1]-k2*X[2]\n");
  EXPECT_STREQ(s.text(CommentsSlot(1)), "Old comment\n");
  EXPECT_STREQ(s.PATH->TigrSequenceIDs[2], "T2");
  EXPECT_EQ(FamilySettings.Count, 4);
  EXPECT_STREQ(FamilySettings.RuleText, "*");
  // Settings the old file lacks come from its header.
  EXPECT_EQ(ContinuationSettings.SystemDimension, 4);
  EXPECT_EQ(ContinuationSettings.Maximum, 50.0);
  EXPECT_EQ(ContinuationSettings.ExplicitMinimum, 1.0);
  EXPECT_EQ(ContinuationSettings.ExplicitIndex, 2);
  EXPECT_EQ(BifurcationPageSettings.StepsNumber, 300);
  EXPECT_EQ(BifurcationPageSettings.Tolerance, 1e-4);
  EXPECT_STREQ(PlotSettings[kPlotBif].Variable2, "X[2]");
  EXPECT_EQ(PlotSettings[kPlotAlg].Minimum2, -1.0);
  EXPECT_STREQ(PlotSettings[kPlotOde].YTitle, "c");
  // Names the old file does not hold are built from an index, such as P[1] and X[7].
  EXPECT_STREQ(FitParameterTable.Names[1], "P[1]");
  EXPECT_STREQ(ModelOptions.ImplicitVariableNames[7], "X[7]");
  EXPECT_EQ(LastModelReadVerdict(), ModelReadVerdict::Success);
}

}  // namespace
