#pragma once
// Heap slot 9, where the controller command queue takes its buffer, over a
// low-memory block of its own (heap 0 and operator new stay untouched).

#include <gtest/gtest.h>

#include "host/system/memory_map.h"
#include "platform/memory/heap.h"

constexpr int kQueueHeap = 9;

inline void makeQueueHeap() {
  static void* memory = host::mapLowMemory(1 << 20);
  ASSERT_NE(memory, nullptr);
  ASSERT_GT(MEM_createheap(kQueueHeap, "MENUS", memory, 1 << 20, 16, 128, 0, false, false, true), 0);
}
