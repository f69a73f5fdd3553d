#include "core/store/model_store.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <pthread.h>
#include <unistd.h>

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

std::vector<ModelStoreExtension*> extensions;
EnzymeStoreHooks enzymeHooks;

// Whether the enzyme database record that holds EnzymeMatrix has been made (one record, one reference).
bool enzymeRecordMade = false;

int clampDimension(int value) {
  return std::clamp(value, kMinDimension, kMaxDimension);
}

// Blocks are plain data; they come zero-filled (so no field is ever read uninitialised) as mappings
// of their own, whose fresh pages read as zeros unwritten: a model pays only for the pages it touches.
// From the heap, calloc would write zeros over a whole block whenever it reused freed memory.
// "Total zero initializing" adds the explicit clearing pass it always cost.
template <typename T>
bool makeBlock(StoreBlock<T>& block) {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>);
  void* memory = TryMapBlock(sizeof(T));
  if (!memory) return false;
  if (StoreOptions.TotalZeroInitializing) std::memset(memory, 0, sizeof(T));
  block.reset(static_cast<T*>(memory));
  return true;
}

void* defaultEnzymeCreate() {
  return TryAllocateBlock(1);
}
void defaultEnzymeDestroy(void* block) {
  std::free(block);
}

void* createEnzymeStore() {
  return (enzymeHooks.create ? enzymeHooks.create : defaultEnzymeCreate)();
}
void destroyEnzymeStore(void* block) {
  (enzymeHooks.destroy ? enzymeHooks.destroy : defaultEnzymeDestroy)(block);
}

// Calls f on every block of a store.
template <typename F>
void forEachBlock(ModelStore& s, F f) {
  f(s.TCN), f(s.MRN), f(s.PON), f(s.PGN), f(s.PIN), f(s.RIN), f(s.NetworkMatrices), f(s.BifurcationData);
  f(s.SolverVectors), f(s.DesignerValues), f(s.DesignerTables), f(s.PATH), f(s.ModelTexts);
  f(s.ExperimentalData), f(s.FbaData);
}

// Moves every block and the matrices they hold (with their dimensions) from one store to another.
void moveBlocks(ModelStore& from, ModelStore& to) {
  to.TCN = std::move(from.TCN);
  to.MRN = std::move(from.MRN);
  to.PON = std::move(from.PON);
  to.PGN = std::move(from.PGN);
  to.PIN = std::move(from.PIN);
  to.RIN = std::move(from.RIN);
  to.NetworkMatrices = std::move(from.NetworkMatrices);
  to.BifurcationData = std::move(from.BifurcationData);
  to.SolverVectors = std::move(from.SolverVectors);
  to.DesignerValues = std::move(from.DesignerValues);
  to.DesignerTables = std::move(from.DesignerTables);
  to.PATH = std::move(from.PATH);
  to.ModelTexts = std::move(from.ModelTexts);
  to.ExperimentalData = std::move(from.ExperimentalData);
  to.FbaData = std::move(from.FbaData);
  to.networkDim = from.networkDim;
  to.solverDim = from.solverDim;
}

void freeMatrices(ModelStore& s) {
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
  for (signed char*** structure :
       {s.TCN ? &s.TCN->StructureMatrix : nullptr, s.PON ? &s.PON->StructureMatrix : nullptr,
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

void releaseAllBlocks(ModelStore& s) {
  freeMatrices(s);
  forEachBlock(s, [](auto& block) { block.reset(); });
}

// True when every block and every matrix of the store exists.
bool wholeStore(ModelStore& s) {
  bool whole = true;
  forEachBlock(s, [&whole](auto& block) { whole = whole && block != nullptr; });
  if (!whole) return false;
  const NetworkMatricesBlock& nm = *s.NetworkMatrices;
  return nm.ClelandIndexes && nm.DesignerMatrix1 && nm.Stoichiometric && nm.DesignerMatrix2 &&
         nm.DesignerMatrix3 && s.TCN->StructureMatrix && s.PON->StructureMatrix && s.PIN->StructureMatrix &&
         s.SolverVectors->A && s.SolverVectors->B;
}

// Which pages of a range have been written or read since they were mapped: an anonymous page that
// is neither present nor swapped out still reads as zeros, so clearing can skip it. That keeps the
// clearing in proportion to what a model touched, not to the store's capacity.
class TouchedPages {
 public:
  TouchedPages() : fd_(open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC)), pageSize_(sysconf(_SC_PAGESIZE)) {}
  ~TouchedPages() {
    if (fd_ >= 0) close(fd_);
  }
  TouchedPages(const TouchedPages&) = delete;
  TouchedPages& operator=(const TouchedPages&) = delete;

  // Loads the pages of [begin, end); false when the map cannot be read (then every page counts).
  bool load(const void* begin, const void* end) {
    first_ = reinterpret_cast<std::uintptr_t>(begin) / pageSize_;
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(end) - 1) / pageSize_;
    touched_.assign(last - first_ + 1, 1);
    if (fd_ < 0 || pageSize_ <= 0) return false;
    constexpr std::uint64_t kPresent = 1ull << 63, kSwapped = 1ull << 62;
    std::uint64_t entries[4096];
    for (std::size_t done = 0; done < touched_.size();) {
      const std::size_t count = std::min(touched_.size() - done, std::size(entries));
      const off_t offset = static_cast<off_t>((first_ + done) * sizeof(std::uint64_t));
      const ssize_t got = pread(fd_, entries, count * sizeof(std::uint64_t), offset);
      if (got != static_cast<ssize_t>(count * sizeof(std::uint64_t))) {
        std::fill(touched_.begin(), touched_.end(), 1);
        return false;
      }
      for (std::size_t i = 0; i < count; ++i) touched_[done + i] = (entries[i] & (kPresent | kSwapped)) != 0;
      done += count;
    }
    return true;
  }

  // Zero-fills the touched parts of [begin, begin + size).
  void clear(void* begin, std::size_t size) {
    char* const start = static_cast<char*>(begin);
    char* const end = start + size;
    load(start, end);
    const std::uintptr_t base = first_ * pageSize_;
    for (std::size_t page = 0; page < touched_.size();) {
      if (!touched_[page]) {
        ++page;
        continue;
      }
      std::size_t run = page;
      while (run < touched_.size() && touched_[run]) ++run;
      char* const from = std::max(start, reinterpret_cast<char*>(base + page * pageSize_));
      char* const to = std::min(end, reinterpret_cast<char*>(base + run * pageSize_));
      std::memset(from, 0, static_cast<std::size_t>(to - from));
      page = run;
    }
  }

 private:
  int fd_;
  long pageSize_;
  std::uintptr_t first_ = 0;
  std::vector<unsigned char> touched_;
};

// Zero-fills a 1-based n-by-n matrix (n rows of n + 1 cells in one block, as the numerical library
// makes them): only the pages that were touched, so a large matrix that a model hardly used costs
// little and stays unmapped where it was never written.
template <typename T>
void clearMatrix(T** m, int n, TouchedPages& pages) {
  pages.clear(matrix_cells(m, 1), static_cast<std::size_t>(n) * static_cast<std::size_t>(n + 1) * sizeof(T));
}

// Zero-fills a whole store as a fresh allocation reads, keeping the matrices the blocks hold.
void clearStore(ModelStore& s) {
  TouchedPages pages;
  const int n = s.networkDim;
  const int m = s.solverDim;
  NetworkMatricesBlock& nm = *s.NetworkMatrices;
  clearMatrix(nm.ClelandIndexes, n, pages);
  clearMatrix(nm.DesignerMatrix1, n, pages);
  clearMatrix(nm.Stoichiometric, n, pages);
  clearMatrix(nm.DesignerMatrix2, n, pages);
  clearMatrix(nm.DesignerMatrix3, n, pages);
  signed char** const structures[] = {s.TCN->StructureMatrix, s.PON->StructureMatrix, s.PIN->StructureMatrix};
  for (signed char** structure : structures) clearMatrix(structure, n, pages);
  double** const a = s.SolverVectors->A;
  double** const b = s.SolverVectors->B;
  clearMatrix(a, m, pages);
  clearMatrix(b, m, pages);
  forEachBlock(s, [&](auto& block) {
    if (static_cast<const void*>(block.get()) != &nm) pages.clear(block.get(), sizeof(*block));
  });
  s.TCN->StructureMatrix = structures[0];
  s.PON->StructureMatrix = structures[1];
  s.PIN->StructureMatrix = structures[2];
  s.SolverVectors->A = a;
  s.SolverVectors->B = b;
}

// Closed models' stores, zero-filled again on a worker thread, so that opening the next model does
// not pay for clearing the whole capacity. At most two stores exist (the open one included); an
// open takes a cleared one, makes a fresh one while the only spare is being cleared, and waits only
// when both spares are.
class SpareStores {
 public:
  ~SpareStores() {
    if (worker && owner == getpid()) {
      {
        std::lock_guard lock(mutex);
        stopping = true;
      }
      changed.notify_all();
      worker->join();
      delete worker;
    }
    // A forked child never joins its parent's worker; the store it was clearing is the parent's.
    for (auto* list : {&cleared, &waiting})
      for (std::unique_ptr<ModelStore>& spare : *list) releaseAllBlocks(*spare);
  }

  // Moves a cleared spare into the store; false when the caller must make the blocks.
  bool take(ModelStore& into) {
    std::unique_lock lock(mutex);
    if (!forked()) {
      const auto spares = [this] { return cleared.size() + waiting.size() + clearing; };
      if (cleared.empty() && spares() < 2) return false;
      changed.wait(lock, [this] { return !cleared.empty(); });
    }
    if (cleared.empty()) return false;
    moveBlocks(*cleared.back(), into);
    cleared.pop_back();
    return true;
  }

  // Takes over a whole store's blocks to clear them; false when the caller must release them.
  bool give(ModelStore& from) {
    std::unique_lock lock(mutex);
    if (forked() || stopping || cleared.size() + waiting.size() + clearing >= 2) return false;
    if (!worker) {
      try {
        worker = new std::thread([this] { work(); });
      } catch (const std::exception&) {
        return false;  // no thread to clear with: the caller releases the blocks as before
      }
      owner = getpid();
      // A fork never finds the lock held by the worker.
      static SpareStores* const self = this;
      pthread_atfork([] { self->mutex.lock(); }, [] { self->mutex.unlock(); }, [] { self->mutex.unlock(); });
    }
    auto spare = std::make_unique<ModelStore>();
    moveBlocks(from, *spare);
    waiting.push_back(std::move(spare));
    lock.unlock();
    changed.notify_all();
    return true;
  }

 private:
  bool forked() const { return worker && owner != getpid(); }

  void work() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return stopping || !waiting.empty(); });
      if (stopping) return;
      std::unique_ptr<ModelStore> spare = std::move(waiting.back());
      waiting.pop_back();
      ++clearing;
      lock.unlock();
      clearStore(*spare);
      lock.lock();
      --clearing;
      cleared.push_back(std::move(spare));
      changed.notify_all();
    }
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::unique_ptr<ModelStore>> cleared, waiting;
  int clearing = 0;
  bool stopping = false;
  std::thread* worker = nullptr;
  pid_t owner = 0;
};

// Made before the store, so it is destroyed after it.
SpareStores spares;
ModelStore theStore;

}  // namespace

ModelStore& Store() {
  return theStore;
}

ModelStore::~ModelStore() {
  if (this == &theStore) FreeStoreMatrices();
}

void AddModelStoreExtension(ModelStoreExtension* extension) {
  if (extension && std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
    extensions.push_back(extension);
}

void RemoveModelStoreExtension(ModelStoreExtension* extension) {
  extensions.erase(std::remove(extensions.begin(), extensions.end(), extension), extensions.end());
}

void SetEnzymeStoreHooks(const EnzymeStoreHooks& hooks) {
  enzymeHooks = hooks;
}

// The blocks and matrices of a closed model are recycled (see SpareStores): an open reads them exactly
// as fresh ones.
namespace {

// glibc raises its mmap threshold to the size of each mapped block that is freed; after the first
// model the store's large blocks (and the solvers' work arrays) would then come from the heap, and
// calloc would clear them in full at every open. A fixed threshold keeps every large block a
// mapping of fresh zero pages, faulted in only where a model touches it.
void keepLargeBlocksMapped() {
#ifdef __GLIBC__
  static const bool fixed = mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;
  (void)fixed;
#endif
}

}  // namespace

int AllocateModelStore() {
  keepLargeBlocksMapped();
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
  // A planned allocation failure must meet the allocations it counts, so no spare is taken then.
  const bool recycled = made && !AllocationFailurePlanned() && spares.take(s);
  if (recycled && StoreOptions.TotalZeroInitializing) clearStore(s);
  // In block order, stopping at the first that cannot be made.
  if (made && !recycled) forEachBlock(s, [&](auto& block) { made = made && makeBlock(block); });
  for (std::size_t i = 0; made && i < extensions.size(); ++i) made = extensions[i]->allocate();
  if (made) {
    const int n = clampDimension(StoreOptions.MaxNetworkDim);
    // Every block is zero-filled here, made or recycled.
    ResetZeroFilledFbaData();
    // A recycled store keeps its matrices when the dimension preferences still fit them.
    const bool fits =
        recycled && s.networkDim == n && s.solverDim == clampDimension(StoreOptions.MaxSolverDim);
    made = fits || AllocateStoreMatrices() == 1;
  }
  if (!made) {
    // Half a store is no model: release what was made so the program is cleanly without one.
    FreeModelStore();
    return 0;
  }
  return 1;
}

void FreeModelStore(StoreBlocks blocks) {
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
  if (blocks == StoreBlocks::Release || !wholeStore(s) || !spares.give(s)) releaseAllBlocks(s);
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
  freeMatrices(theStore);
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
