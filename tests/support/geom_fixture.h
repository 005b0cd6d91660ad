#pragma once
// The collision library over an allocator in the game heap (below 2 GB, as the
// match's is), and geometry images written by gldgen into game-heap blocks.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "geomlib/core/geomlib.h"
#include "gldgen/gld_writer.h"

struct GameHeapAllocator : GEOMLIB::IAllocator {
  std::map<void*, std::string> live;  // block -> tag
  ~GameHeapAllocator() override {
    for (auto& [block, tag] : live) ::operator delete(block);
  }
  void* Allocate(std::size_t size, const char* tag) override {
    void* block = ::operator new(size ? size : 1, std::nothrow);
    if (block) live[block] = tag;
    return block;
  }
  void Free(void* block) override {
    live.erase(block);
    ::operator delete(block);
  }
  int count(const std::string& tag) const {
    int n = 0;
    for (auto& entry : live) n += entry.second == tag;
    return n;
  }
};

// A copy of image bytes in a game-heap block.
class GldImage {
 public:
  explicit GldImage(const std::vector<uint8_t>& bytes) : size(bytes.size()) {
    data = static_cast<uint8_t*>(::operator new(size ? size : 1));
    if (size) std::memcpy(data, bytes.data(), size);
  }
  ~GldImage() { ::operator delete(data); }
  GldImage(const GldImage&) = delete;
  GldImage& operator=(const GldImage&) = delete;
  std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(data, data + size); }

  uint8_t* data;
  size_t size;
};

inline std::vector<uint8_t> compileGld(const std::string& text) {
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(gldgen::Compile(text, &image, &error)) << error;
  return image;
}

class GeomLibFixture : public testing::Test {
 protected:
  void SetUp() override { GEOMLIB::GeomLib()->Init(&allocator, 64); }
  void TearDown() override { GEOMLIB::GeomLib()->Shutdown(); }

  GameHeapAllocator allocator;
};
