/*
 * Tests for the model tasks, run against the shipped model files: opening and checking, reading a
 * fit example's data, the check's warnings, models made from templates, saving under a new name,
 * failed opens and building tasks without designers. The tasks read and set globals such as
 * ModelFilePath, ModelVariant, SaveAsPath and ModelOpen, so each test sets the globals it relies
 * on before it calls a task.
 */
#include <cmath>
#include <filesystem>

#include "core/store/experimental_data.h"
#include "engine/tasks/model_tasks.h"
#include "engine_fixture.h"
#include "platform/folders.h"

namespace {

const char* const kShippedModels[] = {
    "bl.vmr",
    "un.vmr",
    "rl.vmr",
    "pw.vmr",
    "gn.vmr",
    "Examples/enzyme.vmr",
    "Examples/receptor_ligand.vmr",
    "Examples/pathway.vmr",
    "Examples/gene_repressor.vmr",
    "Examples/robertson.vmr",
    "Examples/brusselator.vmr",
    "Examples/toggle_switch.vmr",
    "Examples/decay_fit.vmr",
};

class ModelTaskTest : public EngineTest {};

TEST_F(ModelTaskTest, EveryShippedModelOpensAndPassesTheCheck) {
  for (const char* model : kShippedModels) {
    SCOPED_TRACE(model);
    openShipped(model);
    EXPECT_EQ(ModelOpen, 1);
    EXPECT_EQ(LastModelReadVerdict(), ModelReadVerdict::Success);
    EXPECT_NE(log().find("VMR file has been read successfully\n"), std::string::npos);
    EmptyMessageLog();
    // The log is emptied after the read, so the check must pass without writing a single line or
    // raising a dialog.
    EXPECT_EQ(check_model(), 1) << log();
    EXPECT_EQ(log(), "");
    EXPECT_TRUE(dialogs.messages.empty());
  }
}

TEST_F(ModelTaskTest, TheFitExampleCarriesItsData) {
  // The data file sits beside the model and is named relative to it.
  const std::string data = testenv::ReadFile(testenv::ProgramHome() + "/Examples/decay_fit.dat");
  // The copy goes into the fixture's folder because the model opened next names its data file
  // relative to itself.
  testenv::WriteFile(folder + "/decay_fit.dat", data);
  openShipped("Examples/decay_fit.vmr");
  ASSERT_EQ(ReadExperimentalData(), 0);
  const ExperimentalDataBlock& d = *Store().ExperimentalData;
  EXPECT_EQ(d.ExperimentCount, 1);
  EXPECT_EQ(d.PointCount[1], 10);
  EXPECT_EQ(d.Type[1], 1);
  EXPECT_STREQ(d.Title[1], "A");
  EXPECT_NEAR(d.Y[PointIndex(1, 10)], std::exp(-0.3 * 5.0), 1e-6);
  EXPECT_STREQ(Store().text(kFitConditionsSlot), "k > 0;\n");
  EXPECT_STREQ(FitParameterTable.Names[1], "k");
}

TEST_F(ModelTaskTest, CheckReportsEveryOffendingCompound) {
  openShipped("Examples/enzyme.vmr");
  const std::string rhs = "V[1] = Vmax*S/(Km + S);\nF[1] = -V[1];\nF[2] = V[1];\n";
  // Each case replaces the enzyme model's initial-value and right-hand-side texts and gives the
  // check's result and exact log. A value restated in the right-hand sides passes at 1.005 against
  // 1 but fails at 1.02, and that warning prints both values. Negative variables and pools warn by
  // name. With S = sqrt(-1), S gets only the sign warning while P gets both. An initial text that
  // fails to compile returns 0 with an empty log.
  struct Case {
    const char* ini;
    const char* rhs;
    unsigned char ok;
    const char* log;
  } cases[] = {
      {"S = 1; P = 0; Vmax = 1; Km = 2;", "S = 1.005; F[1] = 0;", 1, ""},
      {"S = 1; P = 0; Vmax = 1; Km = 2;", "S = 1.02; F[1] = 0;", 0,
       "Warning: initial value for variable S bad defined! \n"
       "   in IV value = 1.000000e+00 in RHS value  = 1.020000e+00 \n\n"},
      {"S = -1; P = 0; Vmax = 1; Km = 2;", "F[1] = 0;", 0, "Warning: variable S <0\n"},
      {"S = 1; P = 0; Vmax = 1; Km = 2;", "S = sqrt(-1); P = -2; F[1] = 0;", 0,
       "Warning: variable S <0\n"
       "Warning: variable P <0\n"
       "Warning: initial value for variable P bad defined! \n"
       "   in IV value = 0.000000e+00 in RHS value  = -2.000000e+00 \n\n"},
      {"S = 1; P = 0; Vmax = 1; Km = 2; Pool[2] = -1;", "F[1] = 0;", 0, "Warning: Pool[2] <0\n"},
      {"S = 1; P = ;", rhs.c_str(), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini + std::string(" | ") + c.rhs);
    setTexts(c.ini, c.rhs);
    EmptyMessageLog();
    EXPECT_EQ(check_model(), c.ok);
    EXPECT_EQ(log(), c.log);
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ModelTaskTest, NewModelsAreCopiesOfTheirTemplates) {
  // Variants 4, 5 and 7 share bl.vmr with variant 0, and variant 10 shares pw.vmr with variant 3.
  struct Case {
    int variant;
    const char* file;
  } cases[] = {{0, "bl.vmr"}, {1, "un.vmr"}, {2, "rl.vmr"},  {3, "pw.vmr"}, {4, "bl.vmr"},
               {5, "bl.vmr"}, {6, "gn.vmr"}, {10, "pw.vmr"}, {7, "bl.vmr"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    EXPECT_STREQ(TemplateFileName(c.variant), c.file);
  }
  ModelVariant = 1;
  ModelFilePath = folder + "/new enzyme.vmr";
  // Variant 1 picks un.vmr. The copy must match the template byte for byte and must be opened. Its
  // path becomes the only caption, and a dialog announces it.
  ASSERT_TRUE(new_model_from_template());
  EXPECT_EQ(testenv::ReadFile(ModelFilePath), testenv::ReadFile(testenv::ProgramHome() + "/un.vmr"));
  EXPECT_EQ(ModelOpen, 1);
  EXPECT_EQ(captions(), std::vector<std::string>{ModelFilePath});
  EXPECT_EQ(dialogs.messages[0].request.text, "New file has been created");

  // A new model named like the template found in the work folder keeps the template whole.
  const std::string previousWork = WorkFolder();
  // With this work folder, the template is found at the very path the new model is to take. The
  // previous work folder is put back at the end.
  ASSERT_TRUE(SetWorkFolder(folder));
  const std::string shipped = testenv::ReadFile(testenv::ProgramHome() + "/gn.vmr");
  testenv::WriteFile(folder + "/gn.vmr", shipped);
  ModelVariant = 6;
  ModelFilePath = folder + "/gn.vmr";
  EXPECT_TRUE(new_model_from_template());
  EXPECT_EQ(testenv::ReadFile(ModelFilePath), shipped);
  EXPECT_EQ(ModelOpen, 1);
  SetWorkFolder(previousWork);
}

TEST_F(ModelTaskTest, ANewModelThatCannotBeWrittenOpensNothing) {
  openShipped("Examples/enzyme.vmr");
  ModelVariant = 0;
  ModelFilePath = folder + "/no such folder/new.vmr";
  // The target folder does not exist, so the task returns false, shows the caption and leaves no
  // file behind.
  EXPECT_FALSE(new_model_from_template());
  EXPECT_EQ(captions(), std::vector<std::string>{"Unable Open VMR File"});
  EXPECT_FALSE(std::filesystem::exists(ModelFilePath));
}

TEST_F(ModelTaskTest, SaveAsWritesAModelThatReadsBack) {
  openShipped("Examples/receptor_ligand.vmr");
  SaveAsPath.clear();
  // An empty SaveAsPath returns 1. A path in a missing folder returns -1 and keeps ModelFilePath.
  // A writable path returns 0 and becomes ModelFilePath.
  EXPECT_EQ(save_model_as(), 1);
  const std::string opened = ModelFilePath;
  SaveAsPath = folder + "/no such folder/copy.vmr";
  EXPECT_EQ(save_model_as(), -1);
  EXPECT_EQ(ModelFilePath, opened);
  SaveAsPath = folder + "/copy.vmr";
  EXPECT_EQ(save_model_as(), 0);
  EXPECT_EQ(ModelFilePath, SaveAsPath);
  // Reading the saved copy clears BackupFilePath, and it must come back with three compounds, the
  // third named C.
  BackupFilePath = folder + "/copy.bac";
  ASSERT_EQ(open_model(), 0);
  EXPECT_EQ(BackupFilePath, "");
  EXPECT_EQ(LastModelReadVerdict(), ModelReadVerdict::Success);
  EXPECT_EQ(Store().PATH->N2, 3);
  EXPECT_STREQ(Store().PATH->CompoundNames[3], "C");
}

TEST_F(ModelTaskTest, AFileThatCannotBeReadLeavesNoModelOpen) {
  openShipped("Examples/enzyme.vmr");
  ModelFilePath = folder + "/missing.vmr";
  // The failed read returns 1 and also closes the model opened before, freeing its store.
  EXPECT_EQ(open_model(), 1);
  EXPECT_EQ(ModelOpen, 0);
  EXPECT_FALSE(Store().allocated());
}

TEST_F(ModelTaskTest, BuildingTasksSayWhenTheDesignersAreMissing) {
  openShipped("Examples/pathway.vmr");
  SetNetworkDesigners(nullptr);
  const std::string ini = Store().text(IniSlot(1));
  // The two building tasks report the missing designers with different return codes, one dialog
  // each, and leave the first initial-value text as it was.
  EXPECT_EQ(create_network_model(), 0);
  EXPECT_EQ(create_flux_model(), 1);
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_NE(dialogs.messages[0].request.text.find("not available"), std::string::npos);
  EXPECT_EQ(Store().text(IniSlot(1)), ini);
}

}  // namespace
