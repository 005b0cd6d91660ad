#pragma once
// An address held in a 32-bit word, for records whose layout is fixed and
// that live in the game heap below 2 GB (geometry images, relocated modules,
// banks): the one wrapper every such record uses. Set refuses an address that
// does not fit.

#include <cstdint>

template <typename T>
class Ptr32 {
 public:
  T* get() const { return reinterpret_cast<T*>(static_cast<uintptr_t>(word)); }
  T* operator->() const { return get(); }
  T& operator[](int32_t index) const { return get()[index]; }
  explicit operator bool() const { return word != 0; }

  static bool Fits(const void* address) { return reinterpret_cast<uintptr_t>(address) <= UINT32_MAX; }
  bool Set(T* address) {
    if (!Fits(address)) return false;
    word = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
    return true;
  }

  uint32_t word;
};

static_assert(sizeof(Ptr32<int>) == 4);
