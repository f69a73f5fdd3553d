// The store's lifetime: blocks, matrices, the enzyme database and allocation failures.

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/store/model_data_hooks.h"
#include "core/store/model_helpers.h"
#include "core/util/memory_blocks.h"
#include "store_fixture.h"

namespace {

// Counts the model-level data objects made and deleted.
class CountingModelData : public ModelDataHooks {
 public:
  int created = 0, freed = 0;
  void createModelData() override { ++created; }
  void freeModelData() override { ++freed; }
  bool saveModelDataBlock(FILE*) override { return true; }
  bool loadModelDataBlock(FILE*) override { return true; }
  bool writeElementSections(FILE*) override { return true; }
  bool readElementSections(FILE*) override { return true; }
};

using ModelStoreTest = StoreTest;

TEST_F(ModelStoreTest, FreshStoreIsZeroedWithFluxBalanceDefaults) {
  ModelStore& s = Store();
  ASSERT_TRUE(s.allocated());
  EXPECT_EQ(s.PATH->N1, 0);
  EXPECT_EQ(s.PATH->GoEvidence[552][0], '\0');
  EXPECT_EQ(s.text(kMessageLogSlot)[0], '\0');
  EXPECT_EQ(s.networkDim, 500);
  EXPECT_EQ(s.NetworkMatrices->Stoichiometric[500][500], 0);
  EXPECT_EQ(s.TCN->StructureMatrix[1][500], 0);
  EXPECT_EQ(s.SolverVectors->A[500][1], 0.0);
  const FbaDataBlock& fba = *s.FbaData;
  EXPECT_EQ(fba.UseBiomassFlux, 1);
  EXPECT_EQ(fba.BiomassObjective, 1.0);
  EXPECT_EQ(fba.MaintenanceObjective, 0.0);
  EXPECT_EQ(fba.Maximize, 1);
}

TEST_F(ModelStoreTest, FreeingTwiceOrBeforeAllocatingIsHarmless) {
  FreeModelStore();
  FreeModelStore();
  EXPECT_FALSE(Store().allocated());
  EXPECT_EQ(Store().NetworkMatrices, nullptr);
  ASSERT_EQ(AllocateModelStore(), 1);
  EXPECT_TRUE(Store().allocated());
}

// A change of the dimension preferences while a model is open: the old matrices are released with
// their own dimension (the sanitizers would see anything else), the new ones made with the new one.
TEST_F(ModelStoreTest, MatricesFollowTheDimensionsOfTheirAllocation) {
  StoreOptions.MaxNetworkDim = 10;
  StoreOptions.MaxSolverDim = 8;
  FreeModelStore();
  ASSERT_EQ(AllocateModelStore(), 1);
  StoreOptions.MaxNetworkDim = 20;
  EXPECT_EQ(Store().networkDim, 10);
  EXPECT_EQ(Store().solverDim, 8);
  Store().NetworkMatrices->Stoichiometric[10][10] = 3;
  FreeModelStore();
  ASSERT_EQ(AllocateModelStore(), 1);
  EXPECT_EQ(Store().networkDim, 20);
  EXPECT_EQ(Store().NetworkMatrices->Stoichiometric[10][10], 0);
  Store().PIN->StructureMatrix[20][20] = 1;
  // Preferences outside 6..552 are kept inside.
  StoreOptions.MaxNetworkDim = 900;
  StoreOptions.MaxSolverDim = 2;
  FreeModelStore();
  ASSERT_EQ(AllocateModelStore(), 1);
  EXPECT_EQ(Store().networkDim, 552);
  EXPECT_EQ(Store().solverDim, 6);
}

// Every byte of a block but the matrix pointers it holds.
template <typename T>
void FillStoreBlock(T& block, unsigned char value, std::initializer_list<void*> keep = {}) {
  std::vector<std::pair<void*, void*>> saved;
  for (void* field : keep) saved.emplace_back(field, *static_cast<void**>(field));
  std::memset(static_cast<void*>(&block), value, sizeof block);
  for (auto& [field, pointer] : saved) *static_cast<void**>(field) = pointer;
}

template <typename T>
bool StoreBlockIsZero(const T& block, std::initializer_list<const void*> skip = {}) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&block);
  for (std::size_t i = 0; i < sizeof block; ++i) {
    if (bytes[i] == 0) continue;
    bool pointer = false;
    for (const void* field : skip) {
      const auto* at = static_cast<const unsigned char*>(field);
      pointer = pointer || (bytes + i >= at && bytes + i < at + sizeof(void*));
    }
    if (!pointer) return false;
  }
  return true;
}

template <typename T>
bool StoreMatrixWasZeroThenFill(T** m, int n, T fill) {
  bool zero = true;
  for (int r = 1; r <= n; ++r)
    for (int c = 0; c <= n; ++c) {
      zero = zero && m[r][c] == 0;
      m[r][c] = fill;
    }
  return zero;
}

// Whatever the last model wrote, and wherever, the next one's store reads as a fresh allocation: the
// first rounds write every byte, the later ones a few bytes far apart in the largest blocks. The
// same with "Total zero initializing", which adds its own clearing pass.
TEST_F(ModelStoreTest, ANewModelsStoreReadsZeroFilledWhateverTheLastOneWrote) {
  StoreOptions.MaxNetworkDim = 40;
  StoreOptions.MaxSolverDim = 30;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    StoreOptions.TotalZeroInitializing = round >= 6 ? 1 : 0;
    FreeModelStore();
    ASSERT_EQ(AllocateModelStore(), 1);
    ModelStore& s = Store();
    EXPECT_TRUE(StoreBlockIsZero(*s.TCN, {&s.TCN->StructureMatrix}));
    EXPECT_TRUE(StoreBlockIsZero(*s.PON, {&s.PON->StructureMatrix}));
    EXPECT_TRUE(StoreBlockIsZero(*s.SolverVectors, {&s.SolverVectors->A, &s.SolverVectors->B}));
    EXPECT_TRUE(StoreBlockIsZero(*s.PATH));
    EXPECT_TRUE(StoreBlockIsZero(*s.ModelTexts));
    EXPECT_TRUE(StoreBlockIsZero(*s.ExperimentalData));
    EXPECT_EQ(s.FbaData->Maximize, 1);
    NetworkMatricesBlock& nm = *s.NetworkMatrices;
    EXPECT_TRUE(StoreMatrixWasZeroThenFill(nm.Stoichiometric, 40, short{-3}));
    EXPECT_TRUE(StoreMatrixWasZeroThenFill(nm.DesignerMatrix3, 40, 2.5f));
    EXPECT_TRUE(StoreMatrixWasZeroThenFill(s.PIN->StructureMatrix, 40, static_cast<signed char>(1)));
    EXPECT_TRUE(StoreMatrixWasZeroThenFill(s.SolverVectors->B, 30, 7.0));
    if (round % 6 < 3) {
      FillStoreBlock(*s.TCN, 0x5a, {&s.TCN->StructureMatrix});
      FillStoreBlock(*s.PON, 0x5a, {&s.PON->StructureMatrix});
      FillStoreBlock(*s.SolverVectors, 0x5a, {&s.SolverVectors->A, &s.SolverVectors->B});
      FillStoreBlock(*s.PATH, 0x5a);
      FillStoreBlock(*s.ModelTexts, 'x');
      FillStoreBlock(*s.ExperimentalData, 0x5a);
    } else {
      s.text(kFitConditionsSlot)[kTextSlotSize - 1] = 'x';
      s.text(RhsSlot(round % 6))[kTextSlotSize / 2] = 'x';
      s.PATH->UserLaws[552].ExpDataFile[9][9][99] = 'y';
      s.TCN->UserLaws[300 + round].Formula[0] = 'z';
      s.ExperimentalData->Deviation[kPointTableSize - 1] = 1.0;
    }
  }
  // The matrices still follow the preferences.
  StoreOptions.MaxNetworkDim = 12;
  FreeModelStore();
  ASSERT_EQ(AllocateModelStore(), 1);
  EXPECT_EQ(Store().networkDim, 12);
  EXPECT_TRUE(
      StoreMatrixWasZeroThenFill(Store().NetworkMatrices->ClelandIndexes, 12, static_cast<signed char>(1)));
}

// At the full capacity the matrices are large blocks of fresh pages; a reopened store clears only
// the pages the last model touched, so cells written far apart in every matrix must all read as
// zeros again, whichever page they fell on.
TEST_F(ModelStoreTest, FullCapacityMatricesReadZeroAfterSparseWrites) {
  StoreOptions.MaxNetworkDim = 552;
  StoreOptions.MaxSolverDim = 552;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    FreeModelStore();
    ASSERT_EQ(AllocateModelStore(), 1);
    ModelStore& s = Store();
    ASSERT_EQ(s.networkDim, 552);
    NetworkMatricesBlock& nm = *s.NetworkMatrices;
    const int r = 1 + round * 137, c = 552 - round * 101;
    EXPECT_TRUE(StoreMatrixWasZeroThenFill(nm.Stoichiometric, 552, short{0}));
    EXPECT_TRUE(StoreMatrixWasZeroThenFill(nm.DesignerMatrix1, 552, 0.0f));
    EXPECT_TRUE(StoreMatrixWasZeroThenFill(s.SolverVectors->A, 552, 0.0));
    EXPECT_TRUE(StoreMatrixWasZeroThenFill(s.SolverVectors->B, 552, 0.0));
    EXPECT_TRUE(StoreMatrixWasZeroThenFill(s.TCN->StructureMatrix, 552, static_cast<signed char>(0)));
    nm.Stoichiometric[r][c] = nm.Stoichiometric[552][552] = -1;
    nm.DesignerMatrix1[c][r] = 3.5f;
    s.SolverVectors->A[r][0] = s.SolverVectors->A[552][c] = 1.0;
    s.SolverVectors->B[c][c] = 2.0;
    s.TCN->StructureMatrix[r][r] = 1;
  }
}

// A forked child (a program started from this one) reopens models without waiting on the parent's
// clearing, and still reads zero-filled stores.
TEST_F(ModelStoreTest, AForkedChildReopensZeroFilledStores) {
  for (int round = 0; round < 2; ++round) {
    FillStoreBlock(*Store().PATH, 0x5a);
    FreeModelStore();
    ASSERT_EQ(AllocateModelStore(), 1);
  }
  FillStoreBlock(*Store().PATH, 0x5a);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    bool zero = true;
    for (int round = 0; round < 3; ++round) {
      FreeModelStore();
      zero = zero && AllocateModelStore() == 1 && StoreBlockIsZero(*Store().PATH);
      FillStoreBlock(*Store().PATH, 0x5a);
    }
    _exit(zero ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ModelStoreTest, AnAllocationFailureLeavesNoModelAndTheNextOpenWorks) {
  CountingModelData counting;
  SetModelDataHooks(&counting);
  FreeModelStore();
  counting.created = counting.freed = 0;
  StoreOptions.MaxNetworkDim = 6;
  StoreOptions.MaxSolverDim = 6;
  // Blocks, then the matrices (a row table and one block of cells each): fail each kind once.
  for (int nth : {1, 5, 12, 15, 16, 17, 22, 31, 35}) {
    SCOPED_TRACE(nth);
    {
      ScopedAllocationFailure failure(nth);
      EXPECT_EQ(AllocateModelStore(), 0);
    }
    EXPECT_FALSE(Store().allocated());
    EXPECT_EQ(Store().NetworkMatrices, nullptr);
    EXPECT_EQ(counting.created, counting.freed);
    ASSERT_EQ(AllocateModelStore(), 1);
    FreeModelStore();
    EXPECT_EQ(counting.created, counting.freed);
  }
  EXPECT_FALSE(dialogs.messages.empty());  // the matrix allocators report their own failure
  SetModelDataHooks(nullptr);
}

TEST_F(ModelStoreTest, EnzymeStoreFollowsWhoMadeIt) {
  StoreOptions.MaxEnzymeDim = 7;
  // Made by the enzyme database's first load: kept across models.
  ASSERT_EQ(AllocateEnzymeStore(), 1);
  EXPECT_EQ(EnzymeStoreState, 1);
  EXPECT_EQ(EnzymeMatrixDim, 7);
  EnzymeMatrix[7][7] = 1;
  FreeModelStore();
  ASSERT_EQ(AllocateModelStore(), 1);
  EXPECT_EQ(EnzymeStoreState, 1);
  EXPECT_EQ(EnzymeMatrix[7][7], 1);
  FreeEnzymeStore();
  EXPECT_EQ(EnzymeStoreState, 0);
  EXPECT_EQ(EnzymeStore, nullptr);

  // Preallocated with the model: reused by the first load, released with the model.
  StoreOptions.PreallocateEnzymeStore = 1;
  FreeModelStore();
  ASSERT_EQ(AllocateModelStore(), 1);
  EXPECT_EQ(EnzymeStoreState, 2);
  void* preallocated = EnzymeStore;
  ASSERT_EQ(AllocateEnzymeStore(), 1);
  EXPECT_EQ(EnzymeStore, preallocated);
  FreeEnzymeStore();
  EXPECT_EQ(EnzymeStore, preallocated);
  ASSERT_EQ(AllocateEnzymeStore(), 1);
  FreeModelStore();  // also releases the matrix made for the preallocated store
  EXPECT_EQ(EnzymeStoreState, 0);
  EXPECT_EQ(EnzymeMatrix, nullptr);
}

TEST_F(ModelStoreTest, FieldCopiesTruncateWithoutSplittingCharacters) {
  struct Case {
    std::string text;
    std::size_t capacity;
    std::string kept;
    bool whole;
  } cases[] = {
      {"abc", 4, "abc", true},
      {"abcd", 4, "abc", false},
      {"", 1, "", true},
      {"ab\xC3\xA9", 4, "ab", false},  // a 2-byte character would be cut
      {"a\xE2\x82\xAC"
       "b",
       5, "a\xE2\x82\xAC", false},  // fits exactly before 'b'
      {"a\xE2\x82\xAC", 4, "a", false},
      {"\xE9\xE9\xE9\xE9", 3, "\xE9\xE9", false},  // Latin-1 bytes are cut as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<char> field(c.capacity + 1, 'Z');
    EXPECT_EQ(CopyToField(field.data(), c.capacity, c.text.c_str()), c.whole);
    EXPECT_EQ(std::string(field.data()), c.kept);
    EXPECT_EQ(field[c.capacity], 'Z');  // nothing beyond the field
  }
}

TEST_F(ModelStoreTest, FluxRecordHelpers) {
  FluxConstraint limits{};
  struct Case {
    FluxConstraint record;
    double value;
    bool outside;
  } cases[] = {
      {{0, 0, 1, 0, 1, 4}, 5, true},
      {{0, 0, 1, 0, 1, 4}, 4, false},
      {{0, 0, 1, 0, 0, 0}, -1e-9, true},
      {{1, 5, 0, 0, 0, 0}, 5, false},
      {{1, 5, 0, 0, 0, 0}, 5 + 1e-6, true},  // |difference| equal to the tolerance is outside
      {{1, 5, 1, 100, 0, 0}, 5, false},      // use-equal decides alone
      {limits, 1e300, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOutsideLimits(c.value, c.record, 1e-6), c.outside) << c.value;

  FbaDataBlock& fba = *Store().FbaData;
  fba.Internal[7].UseEqual = 1;
  fba.Compound[9].External = 1;
  fba.Maximize = 0;
  ResetFbaData(6);
  EXPECT_EQ(fba.Internal[7].UseEqual, 1);  // outside 1..6
  EXPECT_EQ(fba.Compound[9].External, 1);
  EXPECT_EQ(fba.Maximize, 1);
  fba.Compound[2].ExchangeDirection = -1;
  fba.ExchangeObjective[2] = 3.0;
  SwapFbaCompoundRecords(2, 5);
  EXPECT_EQ(fba.Compound[5].ExchangeDirection, -1);
  EXPECT_EQ(fba.ExchangeObjective[5], 3.0);
  SwapFbaCompoundRecords(2, 9000);  // refused, nothing touched
  EXPECT_EQ(fba.Compound[5].ExchangeDirection, -1);
}

TEST_F(ModelStoreTest, CompoundNameDerivations) {
  PathBlock& path = *Store().PATH;
  path.N2 = 3;
  CopyToField(path.CompoundNames[1], "NAD+ (ox)");
  CopyToField(path.CompoundNames[2], "ATP");
  CopyToField(path.CompoundNames[3], "Glucose from medium");
  ConvertCompoundNamesToVariables();
  EXPECT_STREQ(path.CompoundVariableNames[1], "NAD___ox_");
  EXPECT_STREQ(path.CompoundVariableNames[2], "ATP");
  EXPECT_EQ(std::string(MessageLogText()),
            "NAD+ (ox) -> NAD___ox_\nGlucose from medium -> Glucose_from_medium\n");
  MakeShortCompoundNames();
  EXPECT_STREQ(path.ShortCompoundNames[3], "Glucose ");
  EXPECT_STREQ(path.ShortCompoundNames[2], "ATP");

  FamilySettings.Enabled = 0;
  FamilySettings.Count = 5;
  UpdateRunCounts();
  EXPECT_EQ(FamilySettings.EffectiveCount, 1);
  FamilySettings.Enabled = 1;
  UpdateRunCounts();
  EXPECT_EQ(FamilySettings.EffectiveCount, 5);
  FamilySettings.Count = 0;
  UpdateRunCounts();
  EXPECT_EQ(FamilySettings.EffectiveCount, 1);
}

}  // namespace
