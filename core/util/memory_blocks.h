#pragma once
// Heap blocks of the procedural code: C blocks (malloc/free) that callers grow and release, with a
// message box when memory runs out, and blocks mapped on pages of their own. Every allocation of
// this library passes through TryAllocateBlock/TryReallocateBlock/TryMapBlock, so tests can make one
// of them fail on purpose.

#include <cstddef>
#include <type_traits>

// Allocates size bytes filled with zeros; nullptr when memory runs out (or a planned failure).
void* TryAllocateBlock(std::size_t size);
// Allocates a block of size bytes on pages of its own, zero until written: nothing is cleared, and a
// page the caller never touches costs nothing. nullptr when memory runs out (or a planned failure).
// Released by FreeMappedBlock with the same size.
void* TryMapBlock(std::size_t size);
void FreeMappedBlock(void* block, std::size_t size) noexcept;
// Grows or shrinks block to size bytes; nullptr on failure, the old block then stays valid.
// A size of 0 is taken as 1, so the block is never freed behind the caller's back.
void* TryReallocateBlock(void* block, std::size_t size);

// Test hook: while the object lives, the nth allocation made through the functions above (counted
// from 1 at construction) fails, once.
class ScopedAllocationFailure {
 public:
  explicit ScopedAllocationFailure(int nth);
  ~ScopedAllocationFailure();
  ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
  ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;
};
// True while a failure is planned: callers that recycle blocks allocate afresh then, so the
// planned failure hits the allocation it counts.
bool AllocationFailurePlanned();

// Resizes the caller's block (which must come from malloc, calloc or these helpers, or be null) to
// size bytes. On success stores the new block in the caller's reference and returns it; on failure
// shows ErrorBox(message) (nothing for a null message), leaves the old block in place and returns
// nullptr.
void* ReallocOrWarnBlock(void*& block, std::size_t size, const char* message);

template <typename T>
T* ReallocOrWarn(T*& block, std::size_t size, const char* message) {
  static_assert(std::is_trivially_copyable_v<T>, "realloc moves bytes only");
  void* raw = block;
  void* grown = ReallocOrWarnBlock(raw, size, message);
  if (grown) block = static_cast<T*>(grown);
  return static_cast<T*>(grown);
}
