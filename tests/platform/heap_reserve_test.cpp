// Room taken on the heap before a large open: it is there while the reserve lives, the allocations
// made meanwhile are served and keep their contents, and what they left untouched goes back when the
// reserve ends (a reserve that kept its room would hold hundreds of megabytes after every open).
#include "platform/heap_reserve.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#define VELMORA_TEST_HEAP_RESERVE 1
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif
#endif

namespace {

TEST(HeapReserve, HoldsItsRoomWhileItLivesAndGivesBackWhatWasNotUsed) {
#ifndef VELMORA_TEST_HEAP_RESERVE
  GTEST_SKIP() << "the reserve is only advice to the system allocator, which is not in use here";
#else
  constexpr std::size_t kMB = std::size_t{1} << 20;
  const std::size_t before = mallinfo2().arena;
  std::vector<std::unique_ptr<std::vector<int> > > kept;
  {
    const HeapReserve reserve(256 * kMB);
    const struct mallinfo2 during = mallinfo2();
    EXPECT_GE(during.arena, before + 240 * kMB);
    EXPECT_GE(during.fordblks, 240 * kMB) << "the room is free for the allocations that follow";
    for (int i = 0; i < 20000; ++i) kept.push_back(std::make_unique<std::vector<int> >(200, i));
  }
  for (int i = 0; i < 20000; ++i) {
    ASSERT_EQ(kept[std::size_t(i)]->size(), 200u);
    ASSERT_EQ(kept[std::size_t(i)]->back(), i);
  }
  kept.clear();
  // The allocator may keep up to its trim threshold (64 MB) free at the heap's top.
  EXPECT_LT(mallinfo2().arena, before + 96 * kMB);
#endif
}

TEST(HeapReserve, NothingIsReservedForNothing) {
#ifndef VELMORA_TEST_HEAP_RESERVE
  GTEST_SKIP() << "the reserve is only advice to the system allocator, which is not in use here";
#else
  const std::size_t before = mallinfo2().arena;
  const HeapReserve reserve(0);
  EXPECT_LT(mallinfo2().arena, before + (std::size_t{16} << 20));
#endif
}

#ifdef VELMORA_TEST_HEAP_RESERVE
long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// Whether this system makes advised memory huge pages, also at once on request.
bool hugePagesOnRequest() {
  std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(file, modes);
  if (modes.find("[never]") != std::string::npos || modes.empty()) return false;
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  void* map = mmap(nullptr, 2 * kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return false;
  char* region = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(map) + kHuge - 1) & ~(kHuge - 1));
  bool collapsed = madvise(region, kHuge, MADV_HUGEPAGE) == 0;
  region[0] = 1;  // a page that stands in the way, as a block's header does
  collapsed = collapsed && madvise(region, kHuge, MADV_COLLAPSE) == 0;
  munmap(map, 2 * kHuge);
  return collapsed;
}
#endif

// The room is touched in huge pages: the allocations served from it fault a few times per 2 MB, not
// once per 4 KB page (on a virtual machine each such fault costs tens of microseconds). The pages
// the blocks' headers had touched before the advice left an eighth of the room to 4 KB faults.
TEST(HeapReserve, TheRoomIsTouchedInHugePages) {
#ifndef VELMORA_TEST_HEAP_RESERVE
  GTEST_SKIP() << "the reserve is only advice to the system allocator, which is not in use here";
#else
  if (!hugePagesOnRequest()) GTEST_SKIP() << "this system makes no huge pages on request";
  constexpr std::size_t kMB = std::size_t{1} << 20;
  constexpr std::size_t kPiece = 200, kFilled = 128 * kMB;
  std::vector<void*> pieces(kFilled / kPiece, nullptr);
  long faults = 0;
  {
    const HeapReserve reserve(192 * kMB);
    const long before = minorFaults();
    for (void*& piece : pieces) {
      piece = std::malloc(kPiece);
      ASSERT_NE(piece, nullptr);
      std::memset(piece, 1, kPiece);
    }
    faults = minorFaults() - before;
  }
  for (void* piece : pieces) std::free(piece);
  // A few 2 MB ranges may still come as small pages where the system had no huge page free at the
  // moment (parallel test runs); the fault left an eighth of all pages, 4,096 here.
  EXPECT_LT(faults, long(kFilled / 4096 / 16)) << "of " << kFilled / 4096 << " pages";
#endif
}

}  // namespace
