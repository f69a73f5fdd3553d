#include "platform/heap_reserve.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <cstdlib>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VELMORA_HEAP_RESERVE 1
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// The allocator serves blocks below its mmap threshold from the heap; this block size stays below
// the threshold set here, so each block extends the heap and touches only its two boundary words.
constexpr std::size_t kBlock = std::size_t{16} << 20;
// The largest threshold the allocator accepts; its own adaptive rule ends there too, with the trim
// threshold at twice the mmap threshold.
constexpr int kMmapThreshold = 32 << 20;
constexpr int kTrimThreshold = 64 << 20;
#ifdef VELMORA_HEAP_RESERVE
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
// Made into a huge page at once (Linux 6.1; older systems refuse the advice and nothing changes).
#ifdef MADV_COLLAPSE
constexpr int kCollapse = MADV_COLLAPSE;
#else
constexpr int kCollapse = 25;
#endif
#endif

// The first reserve sets the allocator's thresholds for the rest of the process: 0 not tried yet,
// 1 set, -1 refused (then no reserve is taken).
[[maybe_unused]] int thresholdsState = 0;

}  // namespace

HeapReserve::HeapReserve(std::size_t bytes) {
#ifdef VELMORA_HEAP_RESERVE
  if (thresholdsState == 0)
    thresholdsState =
        mallopt(M_MMAP_THRESHOLD, kMmapThreshold) == 1 && mallopt(M_TRIM_THRESHOLD, kTrimThreshold) == 1 ? 1
                                                                                                         : -1;
  if (thresholdsState < 0 || bytes == 0) return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  std::vector<void*> blocks;
  blocks.reserve(bytes / kBlock + 1);
  for (std::size_t taken = 0; taken < bytes; taken += kBlock) {
    void* block = std::malloc(kBlock);
    if (!block) break;
    blocks.push_back(block);
    // Whole pages, the ones the block shares with its neighbours included, so that the blocks make
    // one advised range: a page left out between two blocks splits it, and no huge page can hold
    // the 2 MB around that page.
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(block) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + kBlock + page - 1) & ~(page - 1);
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
  // Each block's header was written before the advice: a 4 KB page already sits in the 2 MB around
  // it, and the rest of those 2 MB, an eighth of the room, would be touched 4 KB at a time. They are
  // made one huge page now, the header kept (where the system can; else they stay as they were).
  for (void* block : blocks) {
    const std::uintptr_t region = (reinterpret_cast<std::uintptr_t>(block) - 1) & ~(kHugePage - 1);
    madvise(reinterpret_cast<void*>(region), kHugePage, kCollapse);
  }
  if (blocks.size() < 2) {
    for (void* block : blocks) std::free(block);
    return;
  }
  // The highest block stays taken: the others, freed, merge into one free chunk below it instead of
  // joining the heap's top, where the allocator would give them back at once. Freeing it with the
  // reserve gives back what the allocations left untouched.
  std::sort(blocks.begin(), blocks.end(), std::less<>());
  pin_ = blocks.back();
  blocks.pop_back();
  for (void* block : blocks) std::free(block);
#else
  (void)bytes;
#endif
}

HeapReserve::~HeapReserve() {
  std::free(pin_);
}
