#pragma once
// Room on the heap taken in one step before a large amount of memory is allocated piece by piece
// (the document and display lists of a large diagram). Touching fresh memory a 4 KB page at a time
// costs far more than the work done in it on a virtual machine; the reserved room is asked to be
// backed by huge pages, and the allocations that follow are carved from it while the reserve
// lives. Only advice: the contents of memory and every allocation's lifetime are as without it,
// and where the advice cannot be given (another allocator, a sanitizer) nothing is reserved.

#include <cstddef>
#include <vector>

class HeapReserve {
 public:
  HeapReserve() = default;
  explicit HeapReserve(std::size_t bytes);
  HeapReserve(const HeapReserve&) = delete;
  HeapReserve& operator=(const HeapReserve&) = delete;
  ~HeapReserve();

 private:
  void* pin_ = nullptr;
};
