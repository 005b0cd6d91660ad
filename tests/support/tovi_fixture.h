#pragma once
// The Tovi store with modules written by sndgen's writer. Images, nodes and
// calls lie in the game heap, as the store's 32-bit words need.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "sndgen/tvi_writer.h"
#include "sound/tovi/tovi.h"

// A copy of bytes in the game heap, freed with the object.
class HeapImage {
 public:
  explicit HeapImage(const std::vector<uint8_t>& bytes) : size_(static_cast<uint32_t>(bytes.size())) {
    NSMEM_ensureinit();
    data_ = static_cast<uint8_t*>(MEM_alloc("test image", static_cast<int32_t>(size_ + 16), 0));
    std::memcpy(data_, bytes.data(), bytes.size());
  }
  ~HeapImage() { MEM_free(data_); }
  HeapImage(const HeapImage&) = delete;
  HeapImage& operator=(const HeapImage&) = delete;
  uint8_t* data() const { return data_; }
  uint32_t size() const { return size_; }

 private:
  uint32_t size_;
  uint8_t* data_;
};

// The store's allocator over the game heap; fail makes it give no memory.
struct TestAllocator {
  static inline bool fail = false;
  static inline int live = 0;
  static void* allocate(int32_t size, int32_t, int32_t) {
    if (fail) return nullptr;
    ++live;
    return MEM_alloc("tovi call", size, 0);
  }
  static void release(void* block) {
    --live;
    MEM_free(block);
  }
  static const ToviAllocator* get() {
    static const ToviAllocator allocator{allocate, release};
    return &allocator;
  }
};

class ToviStore : public ::testing::Test {
 protected:
  void SetUp() override {
    NSMEM_ensureinit();
    Tovi::Create();
    TestAllocator::fail = false;
    TestAllocator::live = 0;
    Tovi::SetAllocator(TestAllocator::get());
  }
  void TearDown() override {
    Tovi::Lock();
    for (auto& image : images) Tovi::UnregisterModule(image->data());
    Tovi::Unlock();
    EXPECT_EQ(TestAllocator::live, 0) << "a call was not freed";
    Tovi::SetAllocator(nullptr);
    Tovi::Destroy();
  }
  // Registers the module that the text describes; returns its image.
  uint8_t* load(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(sndgen::CompileTvi(text, &bytes, &error)) << error;
    images.push_back(std::make_unique<HeapImage>(bytes));
    Tovi::Lock();
    EXPECT_EQ(Tovi::RegisterModule(images.back()->data(), images.back()->size()), 0);
    Tovi::Unlock();
    return images.back()->data();
  }
  static ToviNameRequest request(const char* name, uint16_t module) {
    return ToviNameRequest{name, module, sndgen::DefaultKey(name)};
  }
  // A node in the game heap, freed with the test.
  ToviNode* node() {
    nodes.push_back(std::make_unique<ToviNode>());
    return nodes.back().get();
  }

  std::vector<std::unique_ptr<HeapImage>> images;
  std::vector<std::unique_ptr<ToviNode>> nodes;
};
