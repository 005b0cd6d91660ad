#pragma once
// The invariants of one heap, checked from copies of its headers: the chain
// runs from LOW to HIGH in address order with matching back links, every
// header carries the mark of its state, a block in use fits before the next
// header, no two free blocks are neighbours, the free list holds exactly the
// free blocks in address order, and every header lies below 2^31.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/memory/heap.h"

struct HeapPicture {
  std::vector<MemBlockInfo> chain;
  std::vector<uintptr_t> freeList;
};

// Both copies are taken with no allocation between them: the vectors may live
// in the very heap being copied.
inline HeapPicture heapPicture(int slot) {
  HeapPicture picture;
  size_t capacity = 256;
  for (;;) {
    picture.chain.resize(capacity);
    picture.freeList.resize(capacity);
    int blocks = MEM_snapshot(slot, picture.chain.data(), static_cast<int>(capacity));
    int free = MEM_freesnapshot(slot, picture.freeList.data(), static_cast<int>(capacity));
    if (static_cast<size_t>(blocks) <= capacity && static_cast<size_t>(free) <= capacity) {
      picture.chain.resize(blocks);
      picture.freeList.resize(free);
      return picture;
    }
    capacity = 2 * static_cast<size_t>(std::max(blocks, free));
  }
}

inline std::vector<MemBlockInfo> heapChain(int slot) { return heapPicture(slot).chain; }

inline std::vector<uintptr_t> heapFreeList(int slot) { return heapPicture(slot).freeList; }

inline ::testing::AssertionResult heapIsSound(int slot) {
  const HeapPicture picture = heapPicture(slot);
  const std::vector<MemBlockInfo>& chain = picture.chain;
  const std::vector<uintptr_t>& freeList = picture.freeList;
  if (chain.size() < 2) return ::testing::AssertionFailure() << "no chain in slot " << slot;
  const MemBlockInfo& low = chain.front();
  const MemBlockInfo& high = chain.back();
  if (low.mark != MEM_MARK_SENTINEL || !(low.flags & MEM_SENTINEL) || low.previous != 0)
    return ::testing::AssertionFailure() << "LOW sentinel damaged";
  if (high.mark != MEM_MARK_SENTINEL || (high.flags & 0x8100) != 0x8100 || high.next != 0)
    return ::testing::AssertionFailure() << "HIGH sentinel damaged";
  std::vector<uintptr_t> freeInChain;
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    const MemBlockInfo& block = chain[i];
    const MemBlockInfo& next = chain[i + 1];
    if (block.next != next.header || next.previous != block.header || next.header <= block.header)
      return ::testing::AssertionFailure() << "chain broken at 0x" << std::hex << block.header;
    if (next.header >= (uintptr_t{1} << 31)) return ::testing::AssertionFailure() << "header above 2^31";
    if (next.header % 4 != 0) return ::testing::AssertionFailure() << "header off its 4-byte boundary";
    if (i == 0) continue;
    if (block.flags & MEM_SENTINEL) return ::testing::AssertionFailure() << "sentinel inside the chain";
    if (block.flags & MEM_FREE) {
      if (block.mark != MEM_MARK_FREE) return ::testing::AssertionFailure() << "free block without its mark";
      if (static_cast<uintptr_t>(block.size) != next.header - block.header)
        return ::testing::AssertionFailure() << "free block size differs from its span";
      if (chain[i - 1].flags & MEM_FREE) return ::testing::AssertionFailure() << "two free neighbours";
      freeInChain.push_back(block.header);
    } else {
      if (block.mark != MEM_MARK_NEW) return ::testing::AssertionFailure() << "block in use without its mark";
      // Bits 6-7 of a header in use count the pad bytes before its data.
      uintptr_t end = block.header + MEM_HEADER_BYTES + ((block.flags >> 6) & 3) + std::max<int32_t>(block.size, 8);
      if (end > next.header) return ::testing::AssertionFailure() << "block overlaps the next header";
    }
  }
  if (freeList != freeInChain) return ::testing::AssertionFailure() << "free list differs from the free blocks";
  return ::testing::AssertionSuccess();
}
