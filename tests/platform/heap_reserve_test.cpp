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
#define VELMORA_TEST_HEAP_RESERVE 1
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

}  // namespace
