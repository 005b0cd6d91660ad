#pragma once
// Render-method records and programs hold addresses in 32-bit words. Data in
// the game heap (modules, private program copies, argument data) lies below
// 2 GB and is stored as it is; a native object anywhere else (a buffer, an
// effect object, a built-in program in the executable) is stored as a
// registered number in the graphics library's own address-word registry.

#include <cstdint>

#include "platform/memory/address_word.h"

namespace QXGL {

using ::kUnfilledWord;

// The word for address: the address itself when it lies below 2 GB, else a
// new registered number (0 for null; kUnfilledWord when the registry is full).
uint32_t AddressWord(const void* address);
// The address a word stands for, null for 0, -1 or an unknown number.
void* WordAddress(uint32_t word);
// Ends a registered number (nothing for a direct address) and sets the word to value.
void ForgetAddressWord(uint32_t& word, uint32_t value = 0);
// Registered numbers still held, for tests.
int32_t RegisteredAddressCount();

// A typed field of one such word.
template <typename T>
struct Word32 {
  T* get() const { return static_cast<T*>(WordAddress(word)); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  // Ends the old number before the new address is stored.
  void Set(const T* address) {
    ForgetAddressWord(word);
    word = AddressWord(address);
  }
  void Clear() { ForgetAddressWord(word); }

  uint32_t word;
};
static_assert(sizeof(Word32<int>) == 4);

}  // namespace QXGL
