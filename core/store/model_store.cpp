#include "core/store/model_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/store/message_log.h"
#include "core/store/model_data_hooks.h"
#include "core/store/model_helpers.h"
#include "core/store/numerical_library.h"
#include "core/util/memory_blocks.h"

int ModelContext = 1;
StorePreferences StoreOptions;

void* EnzymeStore = nullptr;
signed char** EnzymeMatrix = nullptr;
int EnzymeStoreState = 0;
int EnzymeMatrixDim = 0;

namespace {

ModelStore theStore;
std::vector<ModelStoreExtension*> extensions;
EnzymeStoreHooks enzymeHooks;

// Whether the enzyme database record that holds EnzymeMatrix has been made (one record, one reference).
bool enzymeRecordMade = false;

int clampDimension(int value) { return std::clamp(value, kMinDimension, kMaxDimension); }

// Blocks are plain data; they come zero-filled from the block allocator (so no field is ever read
// uninitialised). "Total zero initializing" adds the explicit clearing pass it always cost.
template <typename T>
bool makeBlock(StoreBlock<T>& block) {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>);
  void* memory = TryAllocateBlock(sizeof(T));
  if (!memory) return false;
  if (StoreOptions.TotalZeroInitializing) std::memset(memory, 0, sizeof(T));
  block.reset(static_cast<T*>(memory));
  return true;
}

template <typename T>
void releaseBlock(StoreBlock<T>& block) {
  block.reset();
}

void* defaultEnzymeCreate() { return TryAllocateBlock(1); }
void defaultEnzymeDestroy(void* block) { std::free(block); }

void* createEnzymeStore() { return (enzymeHooks.create ? enzymeHooks.create : defaultEnzymeCreate)(); }
void destroyEnzymeStore(void* block) { (enzymeHooks.destroy ? enzymeHooks.destroy : defaultEnzymeDestroy)(block); }

void releaseAllBlocks(ModelStore& s) {
  FreeStoreMatrices();
  releaseBlock(s.TCN);
  releaseBlock(s.MRN);
  releaseBlock(s.PON);
  releaseBlock(s.PGN);
  releaseBlock(s.PIN);
  releaseBlock(s.RIN);
  releaseBlock(s.NetworkMatrices);
  releaseBlock(s.BifurcationData);
  releaseBlock(s.SolverVectors);
  releaseBlock(s.DesignerValues);
  releaseBlock(s.DesignerTables);
  releaseBlock(s.PATH);
  releaseBlock(s.ModelTexts);
  releaseBlock(s.ExperimentalData);
  releaseBlock(s.FbaData);
}

}  // namespace

ModelStore& Store() { return theStore; }

ModelStore::~ModelStore() {
  if (this == &theStore) FreeStoreMatrices();
}

void BlockFree::operator()(void* block) const noexcept { std::free(block); }

void AddModelStoreExtension(ModelStoreExtension* extension) {
  if (extension && std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
    extensions.push_back(extension);
}

void RemoveModelStoreExtension(ModelStoreExtension* extension) {
  extensions.erase(std::remove(extensions.begin(), extensions.end(), extension), extensions.end());
}

void SetEnzymeStoreHooks(const EnzymeStoreHooks& hooks) { enzymeHooks = hooks; }

int AllocateModelStore() {
  InstallMessageLog();
  ModelStore& s = theStore;
  // A store left from an earlier model is released first, so nothing leaks and nothing is made twice.
  if (s.ModelTexts || s.PATH || s.NetworkMatrices) FreeModelStore();
  ModelData().createModelData();

  bool made = true;
  if (StoreOptions.PreallocateEnzymeStore && EnzymeStoreState == 0) {
    EnzymeStore = createEnzymeStore();
    made = EnzymeStore != nullptr;
    if (made) EnzymeStoreState = 2;
  }
  made = made && makeBlock(s.TCN) && makeBlock(s.MRN) && makeBlock(s.PON) && makeBlock(s.PGN) && makeBlock(s.PIN) &&
         makeBlock(s.RIN) && makeBlock(s.NetworkMatrices) && makeBlock(s.BifurcationData) &&
         makeBlock(s.SolverVectors) && makeBlock(s.DesignerValues) && makeBlock(s.DesignerTables) &&
         makeBlock(s.PATH) && makeBlock(s.ModelTexts) && makeBlock(s.ExperimentalData) && makeBlock(s.FbaData);
  for (std::size_t i = 0; made && i < extensions.size(); ++i) made = extensions[i]->allocate();
  if (made) {
    ResetFbaData(clampDimension(StoreOptions.MaxNetworkDim));
    made = AllocateStoreMatrices() == 1;
  }
  if (!made) {
    // Half a store is no model: release what was made so the program is cleanly without one.
    FreeModelStore();
    return 0;
  }
  return 1;
}

void FreeModelStore() {
  ModelStore& s = theStore;
  ModelData().freeModelData();
  if (EnzymeStoreState == 2) {
    // The enzyme database may have been loaded into the preallocated block; its matrix goes with it.
    if (enzymeRecordMade) FreeEnzymeStore();
    destroyEnzymeStore(EnzymeStore);
    EnzymeStore = nullptr;
    EnzymeStoreState = 0;
  }
  for (auto it = extensions.rbegin(); it != extensions.rend(); ++it) (*it)->release();
  releaseAllBlocks(s);
}

int AllocateStoreMatrices() {
  ModelStore& s = theStore;
  if (!s.NetworkMatrices || !s.TCN || !s.PON || !s.PIN || !s.SolverVectors) return 0;
  FreeStoreMatrices();
  const int n = clampDimension(StoreOptions.MaxNetworkDim);
  const int m = clampDimension(StoreOptions.MaxSolverDim);
  s.networkDim = n;
  s.solverDim = m;
  NetworkMatricesBlock& nm = *s.NetworkMatrices;
  SolverVectorsBlock& sv = *s.SolverVectors;
  if (!(nm.ClelandIndexes = cmatrix0(1, n, 1, n))) return 0;
  if (!(nm.DesignerMatrix1 = fmatrix0(1, n, 1, n))) return 0;
  if (!(nm.Stoichiometric = smatrix0(1, n, 1, n))) return 0;
  if (!(nm.DesignerMatrix2 = fmatrix0(1, n, 1, n))) return 0;
  if (!(nm.DesignerMatrix3 = fmatrix0(1, n, 1, n))) return 0;
  if (!(s.TCN->StructureMatrix = cmatrix0(1, n, 1, n))) return 0;
  if (!(s.PON->StructureMatrix = cmatrix0(1, n, 1, n))) return 0;
  if (!(s.PIN->StructureMatrix = cmatrix0(1, n, 1, n))) return 0;
  // The spare solver pair is not made: nothing reads it.
  if (!(sv.A = dmatrix0(1, m, 1, m))) return 0;
  if (!(sv.B = dmatrix0(1, m, 1, m))) return 0;
  return 1;
}

void FreeStoreMatrices() {
  ModelStore& s = theStore;
  const int n = s.networkDim;
  const int m = s.solverDim;
  if (s.NetworkMatrices) {
    NetworkMatricesBlock& nm = *s.NetworkMatrices;
    free_cmatrix(nm.ClelandIndexes, 1, n, 1, n);
    free_fmatrix0(nm.DesignerMatrix1, 1, n, 1, n);
    free_smatrix0(nm.Stoichiometric, 1, n, 1, n);
    free_fmatrix0(nm.DesignerMatrix2, 1, n, 1, n);
    free_fmatrix0(nm.DesignerMatrix3, 1, n, 1, n);
    nm = NetworkMatricesBlock{};
  }
  for (signed char*** structure : {s.TCN ? &s.TCN->StructureMatrix : nullptr, s.PON ? &s.PON->StructureMatrix : nullptr,
                                   s.PIN ? &s.PIN->StructureMatrix : nullptr}) {
    if (!structure) continue;
    free_cmatrix(*structure, 1, n, 1, n);
    *structure = nullptr;
  }
  if (s.SolverVectors) {
    free_dmatrix0(s.SolverVectors->A, 1, m, 1, m);
    free_dmatrix0(s.SolverVectors->B, 1, m, 1, m);
    s.SolverVectors->A = s.SolverVectors->B = nullptr;
  }
}

int AllocateEnzymeStore() {
  if (enzymeRecordMade) FreeEnzymeStore();
  enzymeRecordMade = true;
  if (EnzymeStoreState == 0) {
    EnzymeStore = createEnzymeStore();
    if (!EnzymeStore) return 0;
    EnzymeStoreState = 1;
  }
  const int n = clampDimension(StoreOptions.MaxEnzymeDim);
  EnzymeMatrix = cmatrix0(1, n, 1, n);
  if (!EnzymeMatrix) return 0;
  EnzymeMatrixDim = n;
  return 1;
}

void FreeEnzymeStore() {
  if (EnzymeMatrix) free_cmatrix(EnzymeMatrix, 1, EnzymeMatrixDim, 1, EnzymeMatrixDim);
  EnzymeMatrix = nullptr;
  EnzymeMatrixDim = 0;
  enzymeRecordMade = false;
  if (EnzymeStoreState == 1) {
    destroyEnzymeStore(EnzymeStore);
    EnzymeStore = nullptr;
    EnzymeStoreState = 0;
  }
}

std::size_t FieldCutLength(const char* text, std::size_t length, std::size_t capacity) {
  if (capacity == 0) return 0;
  if (length < capacity) return length;
  const std::size_t cut = capacity - 1;
  auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if ((byte(cut) & 0xC0) != 0x80) return cut;
  // The first byte dropped continues a sequence: drop the sequence's start as well when it is a
  // UTF-8 lead byte whose sequence reaches past the cut.
  for (std::size_t start = cut; start > 0 && cut - start < 4;) {
    unsigned char c = byte(--start);
    if ((c & 0xC0) == 0x80) continue;
    std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return (need > 1 && start + need > cut) ? start : cut;
  }
  return cut;
}

bool CopyToField(char* field, std::size_t capacity, const char* text) {
  if (!field || capacity == 0) return false;
  if (!text) text = "";
  std::size_t length = strnlen(text, capacity);
  std::size_t cut = FieldCutLength(text, length, capacity);
  std::memmove(field, text, cut);
  field[cut] = '\0';
  return cut == length;
}
