/*
 * Wraps calloc, realloc and anonymous page mappings behind functions that first consult a
 * countdown set by ScopedAllocationFailure, so a test can make a chosen allocation return null.
 * Zero sizes are taken as one byte throughout. In address-sanitizer builds mapped blocks come from
 * calloc and go back through free, so FreeMappedBlock must receive only blocks from TryMapBlock.
 */
#include "core/util/memory_blocks.h"

#include <cstdlib>

#include <sys/mman.h>

#include "platform/dialogs.h"

// The sanitizer builds take mapped blocks from the C allocator, whose guard zones find overruns.
#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_MAP_THROUGH_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_MAP_THROUGH_MALLOC 1
#endif
#endif

namespace {

int allocationsUntilFailure = 0;  // 0: no failure planned

bool plannedFailure() {
  if (allocationsUntilFailure <= 0) return false;
  // With nth 3, the first two calls bring the counter to 2 and 1 and succeed, and the third
  // reaches 0 and fails. The counter then stays 0, so later calls succeed.
  return --allocationsUntilFailure == 0;
}

}  // namespace

void* TryAllocateBlock(std::size_t size) {
  if (plannedFailure()) return nullptr;
  return std::calloc(size ? size : 1, 1);
}

void* TryMapBlock(std::size_t size) {
  if (plannedFailure()) return nullptr;
#ifdef VELMORA_MAP_THROUGH_MALLOC
  return std::calloc(size ? size : 1, 1);
#else
  void* block = mmap(nullptr, size ? size : 1, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
#endif
}

void FreeMappedBlock(void* block, std::size_t size) noexcept {
  if (!block) return;
#ifdef VELMORA_MAP_THROUGH_MALLOC
  (void)size;
  std::free(block);
#else
  munmap(block, size ? size : 1);
#endif
}

void* TryReallocateBlock(void* block, std::size_t size) {
  if (plannedFailure()) return nullptr;
  // realloc(p, 0) may free p and return null, which the caller would take for a failure.
  return std::realloc(block, size ? size : 1);
}

ScopedAllocationFailure::ScopedAllocationFailure(int nth) {
  allocationsUntilFailure = nth;
}
ScopedAllocationFailure::~ScopedAllocationFailure() {
  allocationsUntilFailure = 0;
}
bool AllocationFailurePlanned() {
  return allocationsUntilFailure > 0;
}

void* ReallocOrWarnBlock(void*& block, std::size_t size, const char* message) {
  void* grown = TryReallocateBlock(block, size);
  if (!grown) {
    ErrorBox(message);
    return nullptr;
  }
  block = grown;
  return grown;
}
