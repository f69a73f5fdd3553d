// Write -> read -> write is a fixed point for a store filled with random values within capacity.

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace {

// Produces random values in the shapes the model file can store. Every draw comes from one seeded
// mt19937, so a seed always gives the same store, provided the calls happen in the same order.
class Filler {
 public:
  explicit Filler(unsigned seed) : random_(seed) {}

  // Both bounds are inclusive, and lo must not exceed hi.
  int integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
  // Draws a uniform value in [-1e6, 1e6); half of the time it is scaled by 1e-9. For example,
  // 523000.0 becomes 5.23e-4, so both large magnitudes and small exponents reach the writer.
  double real() {
    return std::uniform_real_distribution<double>(-1e6, 1e6)(random_) * (integer(0, 1) ? 1 : 1e-9);
  }
  // Floats that survive seven significant digits exactly, zeros of both signs among them.
  float single() {
    // pick 0 gives +0 and pick 1 gives -0, one time in eight together. Any other pick divides an
    // integer by 16; for example, -4095 gives -255.9375, which has seven significant digits and is
    // exact in binary.
    const int pick = integer(0, 15);
    if (pick < 2) return pick == 0 ? 0.0f : -0.0f;
    return static_cast<float>(integer(-4096, 4096)) / 16.0f;
  }

  // Each character is drawn uniformly from alphabet. The alphabet must not be empty, because
  // integer(0, -1) would break the distribution's lo <= hi precondition.
  std::string chars(std::size_t length, const char* alphabet) {
    std::string s;
    std::size_t n = std::strlen(alphabet);
    for (std::size_t i = 0; i < length; ++i) s += alphabet[integer(0, static_cast<int>(n) - 1)];
    return s;
  }
  // A line value: anything but line ends ('#' included).
  void name(char* field, std::size_t capacity) {
    // One draw in four fills the field to capacity - 1, the most it holds with its terminator; the
    // others take 0 to 12 characters. capacity must be at least 1.
    std::size_t length = integer(0, 3) == 0 ? capacity - 1 : integer(0, 12);
    CopyToField(field, capacity, chars(length, "abcXYZ019 _+-*/()[]#.,;:").c_str());
  }
  // Array overload: the array's size N serves as the capacity.
  template <std::size_t N>
  void name(char (&field)[N]) {
    name(field, N);
  }
  template <std::size_t N>
  void word(char (&field)[N], bool mayBeEmpty) {
    // The length lies between 1 (or 0 when empty is allowed) and N - 1. Unlike name, the alphabet
    // here has no blank, sign or bracket-free punctuation beyond '[]#.'.
    std::size_t length = integer(mayBeEmpty ? 0 : 1, N - 1);
    CopyToField(field, chars(length, "abcXYZ019_[]#.").c_str());
  }
  // A text as the reader gives it back: non-empty lines, each ending with a line end.
  std::string text(std::size_t lines, const char* alphabet) {
    std::string s;
    for (std::size_t i = 0; i < lines; ++i) {
      // Lines as long as the reader's pieces, and longer, must keep their line ends.
      std::size_t length = i == 0 ? 1023 : i == 1 ? 2046 : integer(1, 80);
      s += chars(length, alphabet) + "\n";
    }
    return s;
  }

 private:
  std::mt19937 random_;
};

// Fills processes 1 through processes. Each process uses its law one time in three (integer(0, 2)
// == 0). Regulators run from index 0 through kUserLawRegulators inclusive; parameters run from 1
// through kUserLawParameters, and only row 1 of the per-row tables is filled.
void fillUserLaws(Filler& f, int processes, int32_t* use, UserLaw* laws) {
  for (int r = 1; r <= processes; ++r) {
    use[r] = f.integer(0, 2) == 0;
    UserLaw& law = laws[r];
    // Formulas are 0 to 259 characters long.
    CopyToField(law.Formula, f.chars(f.integer(0, 259), "abk12*/+-() ").c_str());
    for (int j = 0; j <= kUserLawRegulators; ++j) {
      law.RegulatorID[j] = f.integer(-5, 1000);
      law.RegulatorType[j] = static_cast<int16_t>(f.integer(-3, 3));
      f.name(law.RegulatorName[j]);
      f.name(law.RegulatorVariableName[j]);
      law.RegulatorStoichiometry[j] = f.integer(-4, 4);
      law.RegulatorConcentration[j] = f.single();
    }
    for (int p = 1; p <= kUserLawParameters; ++p) {
      law.ParameterID[p] = static_cast<int16_t>(f.integer(0, 30000));
      f.name(law.ParameterName[p]);
      law.ParameterValue[1][p] = f.single();
      law.QualityOfFit[1][p] = f.single();
      f.name(law.ExpDataFile[1][p]);
    }
  }
}

// Fills rows 1..rows and columns 1..columns. Three cells in four stay zero (integer(0, 3) is
// nonzero); the rest take a value in [lo, hi]. The callers pass the full range of short or signed
// char, so every cell value can be written.
template <typename T>
void fillMatrix(Filler& f, T** m, int rows, int columns, int lo, int hi) {
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= columns; ++c) m[r][c] = static_cast<T>(f.integer(0, 3) ? 0 : f.integer(lo, hi));
}

// Draws n1 reactions and n2 compounds, each from 1 to 40. It sets them in PATH and in locals, so
// every later per-reaction and per-compound loop stays within the model's size.
void fillStore(Filler& f) {
  ModelStore& s = Store();
  PathBlock& path = *s.PATH;
  const int n1 = path.N1 = f.integer(1, 40);
  const int n2 = path.N2 = f.integer(1, 40);
  ModelOptions.OdeDimension = f.integer(0, 500);
  // Every double setting in this list gets a value from real().
  for (double* d : {&OdeSettings.TimeLimit,
                    &OdeSettings.InitialStep,
                    &OdeSettings.Tolerance,
                    &ContinuationSettings.Minimum,
                    &ContinuationSettings.Maximum,
                    &ContinuationSettings.Tolerance,
                    &ContinuationSettings.ExplicitMinimum,
                    &ContinuationSettings.ExplicitMaximum,
                    &BifurcationPageSettings.Minimum,
                    &BifurcationPageSettings.Maximum,
                    &BifurcationPageSettings.Tolerance,
                    &ModelOptions.PlotMaximum1,
                    &ModelOptions.PlotMinimum1,
                    &ModelOptions.PlotMaximum2,
                    &ModelOptions.PlotMinimum2,
                    &ModelOptions.PlotPointDistance,
                    &ModelOptions.NumericalDerivationStep,
                    &FamilySettings.Step,
                    &FamilySettings.Start,
                    &FitParameterTable.MinimumDesired,
                    &FitParameterTable.MinimumStep,
                    &Plot3DSettings.OdeMaximum,
                    &Plot3DSettings.OdeMinimum,
                    &Plot3DSettings.ImplicitValue})
    *d = f.real();
  // These three steps are multiples of 0.001 within ±9.999; for example, 1234 gives 1.234. They
  // never get real()'s small values, which need an exponent.
  ContinuationSettings.InitialStep = f.integer(-9999, 9999) / 1000.0;
  ContinuationSettings.ExplicitStep = f.integer(-9999, 9999) / 1000.0;
  BifurcationPageSettings.InitialStep = f.integer(-9999, 9999) / 1000.0;
  // Every int setting in this list takes a value from -100 to 100000, negatives included.
  for (int* i : {&ContinuationSettings.SelectedIndex,
                 &ContinuationSettings.MaximumSteps,
                 &ContinuationSettings.SystemDimension,
                 &ContinuationSettings.ExplicitIndex,
                 &BifurcationPageSettings.SystemDimension,
                 &BifurcationPageSettings.SelectedIndex,
                 &BifurcationPageSettings.StepsNumber,
                 &RunFlags.VelmoraStep,
                 &RunFlags.FileOutput,
                 &RunFlags.Logging,
                 &RunFlags.Plotting,
                 &RunFlags.TransferLastPoint,
                 &ModelOptions.ElementaryConstant,
                 &ModelOptions.TemporaryPrintOption,
                 &ModelOptions.RedrawPlotWindow,
                 &FitterSettings.AbsoluteFitting,
                 &FitterSettings.LeastSquares,
                 &FitterSettings.UseImplicitSolver,
                 &FitterSettings.UseExperimentalData,
                 &FitterSettings.UseOdeSolver,
                 &FitterSettings.UseSensitivity,
                 &FitterSettings.UseLinlbfSolver,
                 &FamilySettings.Enabled,
                 &FamilySettings.Count,
                 &FitParameterTable.ActiveCount,
                 &Plot3DSettings.OdeQuality,
                 &Plot3DSettings.OdeDivisions,
                 &Plot3DSettings.ImplicitDivisions,
                 &Plot3DSettings.ImplicitQuality,
                 &s.BifurcationData->IKR})
    *i = f.integer(-100, 100000);
  for (int i = 1; i <= 4; ++i) ModelOptions.UseUsersPools[i] = f.integer(0, 1);
  f.name(ModelOptions.PlotVariable1);
  f.name(ModelOptions.PlotVariable2);
  f.name(ModelOptions.XAxisTitle);
  f.name(ModelOptions.YAxisTitle);
  f.name(ModelOptions.ExperimentalDataFileName);
  f.name(OdeSettings.OutputFileName);
  f.name(FamilySettings.VariableName);
  f.name(FamilySettings.RuleText);
  // Passing false makes both 3D variable names non-empty. Output variables may be empty (true).
  f.word(Plot3DSettings.OdeVariable, false);
  f.word(Plot3DSettings.ImplicitVariable, false);
  for (int i = 1; i <= kFileOutputVariables; ++i) f.word(ModelOptions.FileOutputVariables[i], true);
  for (PlotSet& set : PlotSettings) {
    f.name(set.Variable1);
    f.name(set.Variable2);
    f.name(set.XTitle);
    f.name(set.YTitle);
    f.name(set.ZTitle);
    set.Maximum1 = f.real();
    set.Minimum1 = f.real();
    set.Maximum2 = f.real();
    set.Minimum2 = f.real();
  }
  // Only entries 1..Count are filled, and each one also fills the five name tables at the same
  // index. Count may be 0, and then no entry is filled.
  const int fit = FitParameterTable.Count = f.integer(0, kFitParameterCapacity);
  for (int i = 1; i <= fit; ++i) {
    FitParameterTable.IndexMap[i] = f.integer(1, 552);
    FitParameterTable.Lower[i] = f.real();
    FitParameterTable.Upper[i] = f.real();
    FitParameterTable.Steps[i] = f.real();
    FitParameterTable.NetworkID[i] = static_cast<int16_t>(f.integer(-5, 5));
    FitParameterTable.ProcessID[i] = static_cast<int16_t>(f.integer(0, 552));
    FitParameterTable.RateLawID[i] = static_cast<int16_t>(f.integer(0, 80));
    FitParameterTable.ParameterID[i] = static_cast<int16_t>(f.integer(0, 9));
    f.name(FitParameterTable.Names[i]);
    f.name(ModelOptions.BifurcationParameterNames[i]);
    f.name(ModelOptions.ImplicitVariableNames[i]);
    f.name(ModelOptions.ExplicitVariableNames[i]);
    f.name(ModelOptions.SensitivityParameterNames[i]);
  }
  DesignerTablesBlock& d = *s.DesignerTables;
  // The designer table holds n1 + 2 rate constants, two more than the reaction count.
  for (int i = 1; i <= n1 + 2; ++i) d.DesignerRateConstants[i] = f.real();
  for (int i = 1; i <= n2; ++i) {
    d.DesignerInitialConcentrations[i] = f.real();
    d.InitialStiffness[i] = f.real();
    d.CompoundRateClass[i] = f.real();
    path.CompoundIndex[i] = f.real();
    path.CompoundLocation[i] = f.real();
    path.CompoundConcentration[i] = f.real();
    path.XConcentration[i] = f.real();
    path.Type[i] = f.integer(-2, 9);
    path.EIndexMetabolic[i] = f.integer(0, 552);
    f.name(path.CompoundNames[i]);
    f.name(path.VarnelCompoundNames[i]);
    f.name(path.VarnelLocations[i]);
    f.name(path.UserLaws[i].Formula);
  }
  for (int r = 1; r <= n1; ++r) {
    path.ECCodeIndex[r] = f.real();
    path.EnzymeLocation[r] = f.real();
    path.EnzymeConcentration[r] = f.real();
    path.MechanismIndex[r] = f.integer(0, 79);
    path.OrganismIndex[r] = f.integer(0, 99);
    path.SimilarityCommentIDs[r] = f.integer(0, 99);
    path.MechanismRateLaw[r] = f.integer(0, 1);
    path.MechanismRateFast[r] = f.integer(0, 1);
    // 0 or the number of a reaction in this model.
    path.ReverseReactionID[r] = f.integer(0, n1);
    path.ExternalFluxID[r] = f.integer(0, 9);
    path.PIndexMetabolic[r] = f.integer(0, 552);
    for (int k = 1; k <= kConstantsPerReaction; ++k) {
      path.ElementaryConstants[r][k] = f.single();
      path.KineticConstants[r][k] = f.single();
    }
    f.name(path.ReactionNames[r]);
    f.name(path.TigrSequenceIDs[r]);
    f.name(path.EColiIDs[r]);
    f.name(path.VarnelReactionNames[r]);
  }
  fillUserLaws(f, n1, path.UseUserLaw, path.UserLaws);
  // Both network matrices are n1 by n2, the stoichiometric one over short's full range and the
  // Cleland one over signed char's.
  fillMatrix(f, s.NetworkMatrices->Stoichiometric, n1, n2, -32768, 32767);
  fillMatrix(f, s.NetworkMatrices->ClelandIndexes, n1, n2, -128, 127);

  // Each of the three name blocks gets 0 to 12 processes and entities, so empty blocks are covered
  // too.
  for (NameBlock* block : {s.MRN.get(), s.PGN.get(), s.RIN.get()}) {
    block->N1 = f.integer(0, 12);
    block->N2 = f.integer(0, 12);
    for (int i = 1; i <= block->N1; ++i) f.name(block->ProcessNames[i]);
    for (int i = 1; i <= block->N2; ++i) f.name(block->EntityNames[i]);
  }
  // Gene network blocks add per-index values, a structure matrix and user laws sized by their own
  // N1.
  for (GeneNetworkBlock* block : {s.PON.get(), s.PIN.get()}) {
    block->N1 = f.integer(0, 12);
    block->N2 = f.integer(0, 12);
    for (int i = 1; i <= block->N1; ++i) {
      f.name(block->ProcessNames[i]);
      block->PIndex[i] = f.integer(0, 552);
    }
    for (int i = 1; i <= block->N2; ++i) {
      f.name(block->EntityNames[i]);
      block->Type[i] = f.integer(0, 3);
      block->EIndex[i] = f.integer(0, 552);
    }
    fillMatrix(f, block->StructureMatrix, block->N1, block->N2, -128, 127);
    fillUserLaws(f, block->N1, block->UseUserLaw, block->UserLaws);
  }
  TcnBlock& tcn = *s.TCN;
  tcn.N1 = f.integer(0, 12);
  tcn.N2 = f.integer(0, 12);
  for (int i = 1; i <= tcn.N1; ++i) {
    f.name(tcn.ProcessNames[i]);
    tcn.PIndexTotal[i] = f.integer(0, 552);
  }
  for (int i = 1; i <= tcn.N2; ++i) {
    f.name(tcn.EntityNames[i]);
    tcn.LinkToMetabolic[i] = f.integer(0, 552);
    tcn.LinkToGenetic[i] = f.integer(0, 552);
    tcn.LinkToProtein[i] = f.integer(0, 552);
    tcn.EIndexTotal[i] = f.integer(0, 552);
  }
  fillMatrix(f, tcn.StructureMatrix, tcn.N1, tcn.N2, -128, 127);
  fillUserLaws(f, tcn.N1, tcn.UseUserLaw, tcn.UserLaws);

  // The bifurcation block holds exactly two active parameters, indexed 1 and 2.
  BifurcationDataBlock& bif = *s.BifurcationData;
  for (int i = 1; i <= 2; ++i) {
    bif.ActiveParameters[i] = f.integer(0, 552);
    bif.ParameterMinimum[i] = f.real();
    bif.ParameterMaximum[i] = f.real();
    bif.ParameterInitialStep[i] = f.real();
  }
  FbaDataBlock& fba = *s.FbaData;
  // Fields are given in the order UseEqual, Equal, UseLower, Lower, UseUpper, Upper, with each use
  // flag 0 or 1.
  auto constraint = [&f](FluxConstraint& k) {
    k = FluxConstraint{f.integer(0, 1), f.real(), f.integer(0, 1), f.real(), f.integer(0, 1), f.real()};
  };
  for (int r = 1; r <= n1; ++r) {
    constraint(fba.Internal[r]);
    fba.InternalObjective[r] = f.real();
  }
  for (int i = 1; i <= n2; ++i) {
    FbaCompoundRecord& c = fba.Compound[i];
    c.External = f.integer(0, 1);
    c.ExchangeDirection = f.integer(-1, 1);
    constraint(c.Exchange);
    c.BiomassComposition = f.real();
    c.MaintenanceComposition = f.real();
    fba.ExchangeObjective[i] = f.real();
  }
  fba.UseBiomassFlux = f.integer(0, 1);
  fba.UseMaintenanceFlux = f.integer(0, 1);
  constraint(fba.Biomass);
  constraint(fba.Maintenance);
  fba.BiomassObjective = f.real();
  fba.MaintenanceObjective = f.real();
  fba.Maximize = f.integer(0, 1);

  // Code texts may hold tabs, '<' and '>'.
  const char* code = "abcxyzXF[]0123456789=+-*/;(). <>\t";
  for (int k = 0; k < kModelContextCount; ++k) {
    // For each context, three texts in four get 0 to 30 lines from text(); the rest are empty.
    // Comments get 0 to 5 lines whose alphabet includes '#'.
    for (int slot : {RhsSlot(k), IniSlot(k), PoolsSlot(k)})
      CopyToField(s.text(slot), kTextSlotSize, f.integer(0, 3) ? f.text(f.integer(0, 30), code).c_str() : "");
    CopyToField(s.text(CommentsSlot(k)), kTextSlotSize, f.text(f.integer(0, 5), "comment #words l").c_str());
  }
}

// A store made anew and filled at random from the seed, every value one the writer can write.
void fillFreshStore(unsigned seed) {
  // Freeing and resetting first means no value from a previous seed or test survives into this
  // fill.
  FreeModelStore();
  ResetModelSettings();
  ASSERT_EQ(AllocateModelStore(), 1);
  Filler filler(seed);
  fillStore(filler);
  // A failed ASSERT here returns only from this helper. The callers wrap it in
  // ASSERT_NO_FATAL_FAILURE so the test stops as well.
  ASSERT_EQ(FindUnwritableValue(), "");
}

using RoundTripTest = StoreTest;

// Seeds 1 to 3 each give a different random store. The first write must read back with no
// adjustments reported, and the second write must equal the first byte for byte.
TEST_F(RoundTripTest, WriteReadWriteIsAFixedPoint) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    ASSERT_NO_FATAL_FAILURE(fillFreshStore(seed));
    const std::string first = writeModelText("first.vmr");
    ASSERT_EQ(readModelText(first), 1);
    EXPECT_EQ(LastModelReadVerdict(), ModelReadVerdict::Success);
    EXPECT_EQ(LastModelReadAdjustments(), 0);
    EXPECT_EQ(writeModelText("second.vmr"), first);
  }
}

// An open reads into a store made just before, and then leaves untouched the texts and laws the file
// leaves empty. That must give the same model and model text files as the read that empties every
// text first, also when the store comes back recycled from a model whose texts were all filled.
TEST_F(RoundTripTest, AJustMadeStoreReadsAsOneEmptiedFirst) {
  // Joins, for every context and each of the four passes, the temp file's name, ":\n" and its
  // contents. A mismatch then shows which file differs.
  const auto textFiles = [] {
    std::string all;
    for (int k = 0; k < kModelContextCount; ++k)
      for (int pass = 0; pass < 4; ++pass)
        all += ModelTextTempFileName(k, pass) + ":\n" + testenv::ReadFile(ModelTextTempFileName(k, pass));
    return all;
  };
  // Points ModelFilePath at the file and reads it with the chosen StoreContents; both the read and
  // its verdict must succeed.
  const auto readInto = [this](const std::string& path, StoreContents contents) {
    ModelFilePath = path;
    EXPECT_EQ(ReadModelFile(contents), 1);
    EXPECT_EQ(LastModelReadVerdict(), ModelReadVerdict::Success);
  };
  std::vector<std::string> files;
  for (unsigned seed : {4u, 5u, 6u}) {
    ASSERT_NO_FATAL_FAILURE(fillFreshStore(seed));
    files.push_back(folder + "/filled" + std::to_string(seed) + ".vmr");
    testenv::WriteFile(files.back(), writeModelText("filled.vmr"));
  }
  // A file whose texts, laws and comments are all empty follows each filled one.
  files.push_back(copyGolden("empty_v10.vmr"));
  // before is the next file, wrapping around. With four files, the empty golden (i = 3) is read
  // after files[0], a filled model, and each filled model is read after another file.
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& before = files[(i + 1) % files.size()];
    SCOPED_TRACE(files[i] + " after " + before);
    FreeModelStore();
    ASSERT_EQ(AllocateModelStore(), 1);
    // The reference read into a just-made store with StoreContents::Used; its saved bytes and text
    // files are kept as emptied and emptiedTexts.
    readInto(files[i], StoreContents::Used);
    const std::string emptied = writeModelText("emptied.vmr");
    const std::string emptiedTexts = textFiles();
    FreeModelStore();
    ASSERT_EQ(AllocateModelStore(), 1);
    // Reading before first, then freeing and allocating again, can hand back a store still holding
    // before's data. The Blank read of files[i] must still match the reference.
    readInto(before, StoreContents::Blank);
    FreeModelStore();
    ASSERT_EQ(AllocateModelStore(), 1);
    readInto(files[i], StoreContents::Blank);
    EXPECT_EQ(writeModelText("blank.vmr"), emptied);
    EXPECT_EQ(textFiles(), emptiedTexts);
  }
}

}  // namespace

namespace {

// The family settings of the output page: save -> open -> save gives the same file, whatever the
// texts' blanks and lengths and the values' range.
TEST_F(RoundTripTest, FamilySettingsSurviveSaveOpenSave) {
  // Each case sets all six family settings before a save, open and save.
  struct Case {
    const char* variable;
    const char* rule;
    int enabled;
    int count;
    double start;
    double step;
  };
  // The cases cover an empty variable name and an empty rule, blanks at either end, a lone '#', -1
  // and INT_MAX counts, the smallest subnormal, -0.0, ±1e308, and 39-character texts.
  const Case cases[] = {
      {"", "+", 0, 1, 1.0, 1.0},
      {"k1", "*", 1, 8, 0.5, 2.0},
      {"abcdefgh", " + ", 1, 8, -1e-300, 1e300},
      {" X[8] ", "", 1, 0, 1.2345678901234567, -7.0},
      {"k1  ", "#", -1, 2147483647, 5e-324, -0.0},
      {"123456789012345678901234567890123456789", "12345678901234567890123456789012345678 ", 1, 8, 1e308,
       -1e308},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("[") + c.variable + "] [" + c.rule + "]");
    // Each case starts from a fresh store and reset settings, so no earlier case's values reach
    // the file.
    FreeModelStore();
    ResetModelSettings();
    ASSERT_EQ(AllocateModelStore(), 1);
    CopyToField(FamilySettings.VariableName, c.variable);
    CopyToField(FamilySettings.RuleText, c.rule);
    FamilySettings.Enabled = c.enabled;
    FamilySettings.Count = c.count;
    FamilySettings.Start = c.start;
    FamilySettings.Step = c.step;
    const std::string first = writeModelText("first.vmr");
    ASSERT_EQ(readModelText(first), 1);
    EXPECT_EQ(LastModelReadAdjustments(), 0);
    // The texts are compared exactly, so leading and trailing blanks must survive. Enabled, Start
    // and Step are checked only through the second write matching the first.
    EXPECT_STREQ(FamilySettings.VariableName, c.variable);
    EXPECT_STREQ(FamilySettings.RuleText, c.rule);
    EXPECT_EQ(FamilySettings.Count, c.count);
    EXPECT_EQ(writeModelText("second.vmr"), first);
  }
}

}  // namespace
