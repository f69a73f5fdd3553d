#include "core/util/memory_blocks.h"

#include <cstdlib>

#include "platform/dialogs.h"

namespace {

int allocationsUntilFailure = 0;  // 0: no failure planned

bool plannedFailure() {
  if (allocationsUntilFailure <= 0) return false;
  return --allocationsUntilFailure == 0;
}

}  // namespace

void* TryAllocateBlock(std::size_t size) {
  if (plannedFailure()) return nullptr;
  return std::calloc(size ? size : 1, 1);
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
