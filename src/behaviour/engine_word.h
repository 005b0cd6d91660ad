#pragma once
// An address held in one 32-bit word of a library image. Images lie in the
// low-2 GB game heap, so addresses inside them are stored as they are; a
// handler object elsewhere (a static default handler) is stored as a
// registered number through the shared address-word scheme. The loader
// writes every such word itself, so the file's content of a reserved word is
// never read back as an address.

#include <cstdint>

#include "qxgl/methods/address_word.h"

template <typename T>
struct EngineWord {
  T* get() const {
    if (word < 0x80000000u) return reinterpret_cast<T*>(static_cast<uintptr_t>(word));
    return static_cast<T*>(QXGL::WordAddress(word));
  }
  T* operator->() const { return get(); }
  explicit operator bool() const { return word != 0; }
  // Stores an address without reading the old content of the word.
  void Put(const T* address) { word = QXGL::AddressWord(address); }
  void PutWord(uint32_t value) { word = value; }

  uint32_t word;
};
static_assert(sizeof(EngineWord<int>) == 4);
