#pragma once
// Records whose layout is fixed hold addresses in 32-bit words. An address
// below 2 GB (the game heap) is stored as it is; a native address anywhere
// else (a function in the executable, an object on the C library's heap) is
// stored as a registered number with the top bit set. 0 and -1 (a field still
// to be filled) both read as no address. Each library that writes such words
// keeps one registry object of its own; each registry has its own lock.

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

constexpr uint32_t kUnfilledWord = 0xFFFFFFFFu;
constexpr uint32_t kRegisteredWordBit = 0x80000000u;

// A word that holds its address itself (0 holds null): readers on a hot path
// take it without the registry and its lock.
constexpr bool IsDirectAddressWord(uint32_t word) { return (word & kRegisteredWordBit) == 0; }

class AddressWordRegistry {
 public:
  // owner names the registry in debug prints.
  explicit AddressWordRegistry(const char* owner) : owner_(owner) {}

  // The word for address: the address itself when it lies below 2 GB, else a
  // new registered number (0 for null; kUnfilledWord when the registry is full).
  uint32_t Word(const void* address);
  // As Word, but an address registered through Intern before keeps its
  // number; interned numbers live as long as the registry (functions and
  // other addresses of which there are few).
  uint32_t Intern(const void* address);
  // The address a word stands for, null for 0, -1 or an unknown number.
  void* Address(uint32_t word) const;
  // Ends a registered number (nothing for a direct address) and sets the word to value.
  void Forget(uint32_t& word, uint32_t value = 0);
  // Registered numbers still held, for tests.
  int32_t Count() const;

 private:
  uint32_t registerLocked(const void* address);

  const char* owner_;
  mutable std::mutex mutex_;
  std::vector<const void*> addresses_;  // index = number - 1; null when free
  std::vector<uint32_t> freeNumbers_;
  std::unordered_map<const void*, uint32_t> interned_;
};
