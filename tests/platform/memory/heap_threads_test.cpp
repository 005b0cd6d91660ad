/*
 * Runs four threads against heap 0 at once, each making a random mix of allocations and frees. A
 * thread fills its blocks with its own seed and checks every byte before a free in the loop, so
 * memory handed to two threads shows up as a wrong value. The chain itself is examined once, after
 * all threads have joined.
 */
#include "platform/memory/heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "heap_check.h"

namespace {

// Heap 0 is shared by the main thread, the file devices and the sound
// service: its lock keeps the chain whole under concurrent use.
TEST(HeapThreads, ConcurrentAllocationsAndFreesKeepHeapZeroSound) {
  auto churn = [](unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::pair<uint8_t*, int32_t>> live;
    for (int step = 0; step < 4000; ++step) {
      if (live.empty() || random() % 2) {
        int32_t size = static_cast<int32_t>(random() % 3000);
        // The size may be 0, and even then a block is expected.
        auto* block = static_cast<uint8_t*>(MEM_alloc("churn", size, (random() % 4) ? 0 : MEM_HIGH));
        ASSERT_NE(block, nullptr);
        std::memset(block, static_cast<int>(seed), size);
        live.emplace_back(block, size);
      } else {
        size_t index = random() % live.size();
        auto [block, size] = live[index];
        for (int32_t i = 0; i < size; ++i) ASSERT_EQ(block[i], static_cast<uint8_t>(seed));
        ASSERT_TRUE(MEM_free(block));
        // The last entry fills the gap, so removal shifts nothing; the order of the list does not
        // matter.
        live[index] = live.back();
        live.pop_back();
      }
    }
    for (auto [block, size] : live) MEM_free(block);
  };
  std::vector<std::thread> threads;
  for (unsigned seed = 1; seed <= 4; ++seed) threads.emplace_back(churn, seed);
  for (std::thread& thread : threads) thread.join();
  EXPECT_TRUE(heapIsSound(0));
}

}  // namespace
