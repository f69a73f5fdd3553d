// The copies between the model and the main window's controls, without widgets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/form/form_controls.h"
#include "app/form/general_format.h"
#include "app/form/main_form.h"
#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/util/conversion.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/run_state.h"
#include "platform/dialogs.h"
#include "services/process_state.h"
#include "support/test_environment.h"

TEST(GeneralFormat, FourDigitsLikeTheControls) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {1, "1"},
      {0.0123456, "0.01235"},
      {1234, "1234"},
      {12345, "1.235E0004"},
      {100000, "1E0005"},
      {0.00001, "0.00001"},
      {0.0001, "0.0001"},
      {-2.5, "-2.5"},
      {0.000009999, "9.999E-0006"},
      {9999.6, "1E0004"},
      {0.1, "0.1"},
      {1e100, "1E0100"},
      {-0.000001, "-1E-0006"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatG4(c.value), c.text) << c.value;
  EXPECT_EQ(FormatFloat(0.1), "0.1");
  EXPECT_EQ(FormatFloat(1e20), "1E20");
  EXPECT_EQ(FormatFloat(123456.789), "123456.789");
  // Every shown text reads back as a number.
  for (const Case& c : cases) EXPECT_TRUE(TryStrToFloat(FormatG4(c.value)).has_value()) << c.text;
}

class MainFormTest : public ::testing::Test {
 protected:
  ScriptedDialogService dialogs;
  ScopedDialogService dialogScope{&dialogs};
  std::string folder = testenv::MakeTempDir("form");
  MemoryFormView view;

  void SetUp() override {
    ResetProcessState();
    ResetMainFormDefaults();
  }
  void TearDown() override {
    ModelOpen = 0;
    FreeModelStore();
  }
  void open(const std::string& relative) {
    const std::string name = relative.substr(relative.find_last_of('/') + 1);
    const std::string target = folder + "/" + name;
    testenv::WriteFile(target, testenv::ReadFile(testenv::ProgramHome() + "/" + relative));
    ModelFilePath = target;
    ASSERT_EQ(open_model(), 0) << relative;
  }
  std::string snapshot() {
    std::string out;
    for (const ControlSpec& c : MainFormControls()) {
      switch (c.kind) {
        case ControlKind::Edit:
        case ControlKind::EditCombo:
          out += std::string(c.name) + "=" + view.text(c.name) + "\n";
          break;
        case ControlKind::Check:
          out += std::string(c.name) + "=" + (view.checked(c.name) ? "1" : "0") + "\n";
          break;
        case ControlKind::Combo:
          out += std::string(c.name) + "=" + std::to_string(view.itemIndex(c.name)) + "\n";
          break;
        default:
          break;
      }
    }
    for (const char* g : {"StringGrid1", "StringGrid2"}) {
      FormGrid& grid = view.grid(g);
      for (int r = 0; r < grid.rowCount(); ++r)
        for (int col = 0; col < grid.columnCount(); ++col)
          if (!grid.cell(col, r).empty())
            out += std::string(g) + "(" + std::to_string(col) + "," + std::to_string(r) +
                   ")=" + grid.cell(col, r) + "\n";
    }
    return out;
  }
};

TEST_F(MainFormTest, EveryBindingNamesAControlOfTheTable) {
  for (const FormBinding& b : FormBindings()) EXPECT_NE(FindControl(b.control), nullptr) << b.control;
  for (const std::string& name : ModelControls())
    EXPECT_TRUE(name == "PageControl1" || FindControl(name)) << name;
}

TEST_F(MainFormTest, ExampleFillsEveryPage) {
  open("Examples/enzyme.vmr");
  ModelToForm(view);
  // Spot checks against the model file's values, one per page.
  EXPECT_EQ(view.text("Edit37777"), FormatG4(OdeSettings.TimeLimit));
  EXPECT_EQ(view.text("Edit27777"), FormatG4(OdeSettings.Tolerance));
  EXPECT_EQ(view.text("Edit757777"), std::to_string(Store().PATH->N1));
  EXPECT_EQ(view.text("Edit747777"), std::to_string(Store().PATH->N2));
  EXPECT_EQ(view.text("Edit56"), FormatG4(ContinuationSettings.SystemDimension));
  EXPECT_EQ(view.text("Edit62"), FormatG4(BifurcationPageSettings.SystemDimension));
  EXPECT_EQ(view.text("Edit33"), FormatG4(FitterSettings.Lambda));
  EXPECT_EQ(view.text("Edit18"), std::string(OdeSettings.OutputFileName));
  EXPECT_TRUE(view.isEnabled("PageControl1"));
  EXPECT_TRUE(view.isEnabled("Save1"));
  // The network grid shows the names.
  EXPECT_EQ(view.grid("StringGrid2").cell(1, 2), std::string(Store().PATH->ReactionNames[1]));
  EXPECT_EQ(view.grid("StringGrid2").cell(0, 1), "Reaction");
  EXPECT_EQ(view.grid("StringGrid1").cell(1, 0), "X#1");
  EXPECT_EQ(view.grid("StringGrid1").cell(312, 0), "Values #52");
}

// model -> form -> model is a fixed point after one pass; form -> model -> form reproduces every
// control.
TEST_F(MainFormTest, RoundTripsForEveryExample) {
  for (const char* example :
       {"Examples/enzyme.vmr", "Examples/decay_fit.vmr", "Examples/pathway.vmr", "bl.vmr"}) {
    SCOPED_TRACE(example);
    open(example);
    ModelToForm(view);
    ASSERT_EQ(FormToModel(view), 0);
    ModelToForm(view);
    const std::string first = snapshot();
    ASSERT_EQ(FormToModel(view), 0);
    ModelToForm(view);
    EXPECT_EQ(snapshot(), first);
    ModelOpen = 0;
    FreeModelStore();
  }
}

// Every bound control set by the user (numbers of at most four digits) comes back unchanged after
// form -> model -> form.
TEST_F(MainFormTest, FormToModelToFormReproducesEveryControl) {
  open("Examples/enzyme.vmr");
  ModelToForm(view);
  int n = 0;
  for (const FormBinding& b : FormBindings()) {
    const std::string name = b.control;
    // The experimental data file is read again, and the network grid follows the network's counts
    // and matrix flag: those have tests of their own.
    if (name == "ComboBox1" || name == "Edit747777" || name == "Edit757777" || name == "CheckBox47") continue;
    ++n;
    switch (b.show) {
      case ShowFormat::T:
        view.setText(name, "v" + std::to_string(n));
        break;
      case ShowFormat::C1:
      case ShowFormat::C0:
        view.setChecked(name, n % 2 == 0);
        break;
      case ShowFormat::X:
        view.setItemIndex(name, 1);
        break;
      case ShowFormat::F:
        view.setText(name, std::to_string(n) + ".25");
        break;
      default:
        view.setText(name, std::to_string(n % 7 + 2));
        break;
    }
  }
  // Settings the rules would change on their own: no automatic output name, no sweep, plotting on.
  view.setChecked("CheckBox52", false);
  view.setChecked("CheckBox55", false);
  view.setChecked("CheckBox16", true);
  view.setChecked("CheckBox54", true);
  view.setText("Edit18", "out.txt");
  view.setText("Edit107", view.text("Edit42"));
  const std::string before = snapshot();
  ASSERT_EQ(FormToModel(view), 0);
  ModelToForm(view);
  EXPECT_EQ(snapshot(), before);
}

// A field shows its number in its short form (four digits, or the fifteen of F) but keeps the value
// it was given until the user edits it: model -> form -> model changes no number, however many
// digits it has. What the user types is stored as typed, also when it is the text shown.
TEST_F(MainFormTest, AFieldKeepsTheValueItWasGivenUntilEdited) {
  open("Examples/enzyme.vmr");
  std::vector<std::pair<const FormBinding*, double>> given;
  for (const FormBinding& b : FormBindings()) {
    const std::string name = b.control;
    if (b.show != ShowFormat::G4 && b.show != ShowFormat::F && b.show != ShowFormat::I) continue;
    // The network counts follow the network (and its grid): tests of their own.
    if (name == "Edit747777" || name == "Edit757777") continue;
    const bool whole =
        b.read == ReadConversion::Trunc || b.read == ReadConversion::Int || b.read == ReadConversion::IntD;
    // Five digits for a count (four are shown), seventeen for a real number.
    const double value = whole ? (name == "Edit17777" ? 123 : 12345) : 0.012345678901234567;
    b.setNumber(value);
    given.emplace_back(&b, value);
  }
  ASSERT_GT(given.size(), 40u);
  ModelToForm(view);
  EXPECT_EQ(view.text("Edit27777"), "0.01235");
  EXPECT_EQ(view.text("Edit70"), "1.235E0004");
  EXPECT_EQ(view.text("Edit94"), "0.0123456789012346");
  ASSERT_EQ(FormToModel(view), 0);
  for (const auto& [b, value] : given) EXPECT_EQ(b->getNumber(), value) << b->control;

  // Typed texts are stored as they read: the shown text typed again, a new one, a copied one.
  OdeSettings.TimeLimit = 321.8122;
  ModelToForm(view);
  EXPECT_EQ(view.text("Edit37777"), "321.8");
  view.setText("Edit37777", "321.8");
  view.setText("Edit27777", "0.5");
  view.setText("Edit107", "77");  // copied into the implicit page's "Maximum Steps Number"
  ASSERT_EQ(FormToModel(view), 0);
  EXPECT_EQ(OdeSettings.TimeLimit, 321.8);
  EXPECT_EQ(OdeSettings.Tolerance, 0.5);
  EXPECT_EQ(ContinuationSettings.MaximumSteps, 77);
  EXPECT_EQ(FitterSettings.Lambda, 0.012345678901234567);
}

TEST_F(MainFormTest, ConversionErrorStopsAtTheField) {
  open("Examples/enzyme.vmr");
  ModelToForm(view);
  view.setText("Edit55", "7");
  view.setText("Edit33", "");   // Lambda: strict
  view.setText("Edit100", "");  // 3D quality: never refused
  view.setText("Edit2", "5");   // after Lambda: keeps its old value
  const double oldTime = FitterSettings.TimeToSteadyState;
  try {
    FormToModel(view);
    FAIL() << "no conversion error";
  } catch (const ConversionError& e) {
    EXPECT_STREQ(e.what(), "'' is not a valid floating point value");
  }
  EXPECT_EQ(RunOptions.NonlinearInequalities, 7);
  EXPECT_EQ(Plot3DSettings.OdeQuality, 0);
  EXPECT_EQ(FitterSettings.TimeToSteadyState, oldTime);
}

TEST_F(MainFormTest, DimensionsAboveTheMaximumAreLowered) {
  open("Examples/enzyme.vmr");
  ModelToForm(view);
  view.setText("Edit757777", "9999");
  FormToModel(view);
  EXPECT_EQ(Store().PATH->N1, StoreOptions.MaxNetworkDim);
  EXPECT_EQ(view.text("Edit757777"), std::to_string(StoreOptions.MaxNetworkDim));
  ASSERT_FALSE(dialogs.messages.empty());
  EXPECT_NE(dialogs.messages.back().request.text.find("PATH->N1 (9999) exceeded max dimension (500)"),
            std::string::npos);
}

TEST_F(MainFormTest, FamilyTextsAndTitleMirrors) {
  open("Examples/enzyme.vmr");
  ModelToForm(view);
  view.setText("Edit15", " -");
  view.setText("Edit12", "  k1  ");
  view.setText("Edit23", "S");  // the ODE X variable mirrors into its title
  EXPECT_EQ(view.text("Edit76"), "S");
  view.setText("Edit9", "p");  // continuation parameter -> X variable -> X title
  EXPECT_EQ(view.text("Edit47"), "p");
  EXPECT_EQ(view.text("Edit85"), "p");
  view.setText("Edit107", "77");
  EXPECT_EQ(view.text("Edit42"), "77");
  FormToModel(view);
  EXPECT_STREQ(FamilySettings.RuleText, " -");
  EXPECT_EQ(FamilySettings.Rule, '-');
  EXPECT_STREQ(FamilySettings.VariableName, "k1");
  EXPECT_EQ(ContinuationSettings.MaximumSteps, 77);
}

TEST_F(MainFormTest, ControlRules) {
  open("Examples/enzyme.vmr");
  ModelFilePath = folder + "/model1.VMR";
  CopyToField(OdeSettings.OutputFileName, "  ");
  FamilySettings.Enabled = 1;
  FamilySettings.Count = 40;
  MainFormState.StartSeriesNumber = 2;
  RunFlags.Plotting = 1;
  ModelToForm(view);
  EXPECT_STREQ(OdeSettings.OutputFileName, "model1.out");
  EXPECT_TRUE(view.checked("CheckBox52"));
  EXPECT_FALSE(view.isEnabled("Edit18"));
  EXPECT_EQ(RunFlags.Plotting, 0);
  EXPECT_FALSE(view.checked("CheckBox54"));
  ASSERT_FALSE(dialogs.messages.empty());
  EXPECT_EQ(dialogs.messages.back().request.text,
            "For now plotting is disabled when sweeping, or when family is larger than 53");
  // 39 members leave plotting on.
  dialogs.messages.clear();
  FamilySettings.Count = 39;
  RunFlags.Plotting = 1;
  ModelToForm(view);
  EXPECT_EQ(RunFlags.Plotting, 1);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MainFormTest, ExperimentalGridReadRules) {
  open("Examples/decay_fit.vmr");
  ModelToForm(view);
  FormGrid& g = view.grid("StringGrid1");
  // Experiment 2: lower-case method is unknown and dropped; experiment 3 has a gap at row 6.
  g.setCell(7, 1, "ode");
  g.setCell(7, 4, "1");
  g.setCell(13, 1, "ODE");
  g.setCell(13, 2, "1");
  g.setCell(13, 3, "S");
  g.setCell(14, 3, "title");
  g.setCell(13, 4, "0");
  g.setCell(14, 4, "1");
  g.setCell(13, 5, "1");
  g.setCell(13, 7, "3");
  g.setCell(14, 7, "0.5");
  FormToModel(view);
  const ExperimentalDataBlock& data = *Store().ExperimentalData;
  EXPECT_EQ(data.PointCount[2], 0);
  EXPECT_EQ(g.cell(7, 1), "Unknown");
  EXPECT_EQ(data.PointCount[3], 3);
  EXPECT_EQ(data.X[PointIndex(3, 3)], 3);
  EXPECT_EQ(data.Y[PointIndex(3, 3)], 0.5);
  EXPECT_EQ(data.Weight[PointIndex(3, 2)], 0);
  EXPECT_STREQ(data.Title[3], "title");
}

// The experimental-data grid shows its numbers in four digits and gives back the points it was
// filled with (the example's data have seven); a cell the user writes gives what was written.
TEST_F(MainFormTest, ExperimentalGridKeepsThePointsItShowsUntilACellIsWritten) {
  testenv::WriteFile(folder + "/decay_fit.dat",
                     testenv::ReadFile(testenv::ProgramHome() + "/Examples/decay_fit.dat"));
  open("Examples/decay_fit.vmr");
  ModelToForm(view);  // reads the data file
  const ExperimentalDataBlock& data = *Store().ExperimentalData;
  ASSERT_GT(data.PointCount[1], 3);
  const std::vector<double> y(&data.Y[PointIndex(1, 1)], &data.Y[PointIndex(1, data.PointCount[1])] + 1);
  const double x1 = data.X[PointIndex(1, 1)];
  FormGrid& g = view.grid("StringGrid1");
  EXPECT_EQ(g.cell(2, 4), FormatG4(y[0]));
  ASSERT_NE(std::stod(g.cell(2, 4)), y[0]);
  ASSERT_EQ(FormToModel(view), 0);
  EXPECT_EQ(std::vector<double>(&data.Y[PointIndex(1, 1)], &data.Y[PointIndex(1, data.PointCount[1])] + 1),
            y);
  EXPECT_EQ(data.X[PointIndex(1, 1)], x1);
  g.setCell(2, 5, "0.25");
  ASSERT_EQ(FormToModel(view), 0);
  EXPECT_EQ(data.Y[PointIndex(1, 1)], y[0]);
  EXPECT_EQ(data.Y[PointIndex(1, 2)], 0.25);
  EXPECT_EQ(data.Y[PointIndex(1, 3)], y[2]);
}

TEST_F(MainFormTest, NetworkGridWithoutTheMatrixKeepsTheMatrix) {
  open("Examples/pathway.vmr");
  MainFormState.ShowStructureMatrix = 0;
  ModelToForm(view);
  EXPECT_FALSE(view.grid("StringGrid2").isEnabled());
  const short before = Store().NetworkMatrices->Stoichiometric[1][1];
  view.grid("StringGrid2").setCell(1, 2, "renamed");
  FormToModel(view);
  EXPECT_STREQ(Store().PATH->ReactionNames[1], "renamed");
  EXPECT_EQ(Store().NetworkMatrices->Stoichiometric[1][1], before);
}

TEST_F(MainFormTest, NoModelKeepsTheModelControlsDisabled) {
  DisableModelControls(view);
  ModelToForm(view);
  EXPECT_FALSE(view.isEnabled("PageControl1"));
  EXPECT_FALSE(view.isEnabled("Save1"));
  EXPECT_TRUE(view.isEnabled("Open1"));
}
