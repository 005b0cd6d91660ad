#pragma once
// Skeleton modules for the tests: written by modgen's skeleton encoder into a
// game-heap block (below 4 GB, sized as a loaded file is), with the animation
// memory category the shared buffer allocates from.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "anim/skeleton/anim_buffer.h"
#include "modgen/skeleton_encoder.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"

// A module image in its own heap block, freed with the fixture.
struct HeapImage {
  void* block = nullptr;
  explicit HeapImage(const std::vector<uint8_t>& bytes) {
    block = MEM_alloc("test module", static_cast<int32_t>(bytes.size()), 0);
    EXPECT_NE(block, nullptr);
    if (block) std::memcpy(block, bytes.data(), bytes.size());
  }
  ~HeapImage() { MEM_free(block); }
  HeapImage(const HeapImage&) = delete;
  HeapImage& operator=(const HeapImage&) = delete;
};

inline std::vector<uint8_t> WriteModule(const modgen::Module& module) {
  modgen::Written written;
  std::string error;
  EXPECT_TRUE(modgen::writeModule(module, &written, &error)) << error;
  return written.bytes;
}

inline std::vector<uint8_t> SkeletonModule(const std::string& name,
                                           const std::vector<modgen::anim::SkeletonBoneSource>& bones) {
  modgen::Module module;
  std::string error;
  EXPECT_TRUE(modgen::anim::AddSkeletonModule(&module, ".data", name, bones, &error)) << error;
  return WriteModule(module);
}

// The shared bone buffer lives for the process and its shutdown keeps the
// reference count: takes it back to no buffer, no bones and no reference.
inline void ResetSharedAnimationBuffer() {
  QXGLAnimationBuffer_Reserve(1);
  while (QXGLAnimationBuffer_State().referenceCount > 1) QXGLAnimationBuffer_Unreference();
  QXGLAnimationBuffer_Shutdown(1);
}

class SkeletonTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    MEM_aliasheap(MEMCAT_ANIMATION, MEMCAT_SYSTEM);
    ResetSharedAnimationBuffer();
  }
  void TearDown() override { ResetSharedAnimationBuffer(); }
};
