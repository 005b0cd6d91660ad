#pragma once
// An address held in one 32-bit word of a library image. Images lie in the
// low-2 GB game heap, so addresses inside them are stored as they are; a
// handler object elsewhere (a static default handler) is stored as a
// registered number in the engine's own address-word registry. The loader
// writes every such word itself, so the file's content of a reserved word is
// never read back as an address.

#include <cstdint>

#include "platform/memory/address_word.h"

// The behaviour engine's own registry of native addresses held in image words.
AddressWordRegistry& BehaviourAddressWords();

template <typename T>
struct EngineWord {
  T* get() const {
    if (IsDirectAddressWord(word)) [[likely]]
      return reinterpret_cast<T*>(static_cast<uintptr_t>(word));
    return static_cast<T*>(BehaviourAddressWords().Address(word));
  }
  // A word the loader filled with the address of a record inside an image
  // (or null): images lie in the low game heap, so the word is the address
  // itself, read without the registry. Handler words take get().
  T* image() const { return reinterpret_cast<T*>(static_cast<uintptr_t>(word)); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return word != 0; }
  // Stores an address without reading the old content of the word.
  void Put(const T* address) { word = BehaviourAddressWords().Word(address); }
  void PutWord(uint32_t value) { word = value; }

  uint32_t word;
};
static_assert(sizeof(EngineWord<int>) == 4);
