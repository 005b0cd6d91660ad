#pragma once
// Memory mapped above 4 GB, for tests of code that refuses addresses beyond
// 32 bits: a position-dependent executable's own data lies below them.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

class HighMemory {
 public:
  explicit HighMemory(size_t bytes) : bytes_(bytes) {
    void* at = mmap(reinterpret_cast<void*>(uintptr_t{1} << 40), bytes, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    memory_ = at == MAP_FAILED ? nullptr : static_cast<uint8_t*>(at);
  }
  ~HighMemory() {
    if (memory_) munmap(memory_, bytes_);
  }
  HighMemory(const HighMemory&) = delete;
  HighMemory& operator=(const HighMemory&) = delete;

  uint8_t* data() const { return memory_; }
  size_t size() const { return bytes_; }
  // Whether the mapping exists and lies above 4 GB.
  bool IsHigh() const { return memory_ && reinterpret_cast<uintptr_t>(memory_) > UINT32_MAX; }

 private:
  uint8_t* memory_ = nullptr;
  size_t bytes_;
};
