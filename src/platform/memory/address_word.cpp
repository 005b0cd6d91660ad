/*
 * Turns addresses into 32-bit words and back. Low addresses pass straight through without the
 * lock; others get a slot in addresses_, and the word carries the slot's number. Word makes a new
 * number on each call, Intern reuses one per address, and Forget returns numbers for reuse.
 */
#include "platform/memory/address_word.h"

#include "platform/runtime/print.h"

namespace {

constexpr uint32_t kRegisteredBit = kRegisteredWordBit;
// Stopping at this number keeps the largest registered word at 0xFFFFFFFE, so none can equal
// kUnfilledWord.
constexpr uint32_t kMaxRegistered = 0x7FFFFFFEu;

bool isDirect(const void* address) { return reinterpret_cast<uintptr_t>(address) < kRegisteredBit; }

}  // namespace

// The caller must already hold mutex_. Numbers start at 1, so the first word is 0x80000001.
uint32_t AddressWordRegistry::registerLocked(const void* address) {
  uint32_t number;
  if (!freeNumbers_.empty()) {
    number = freeNumbers_.back();
    freeNumbers_.pop_back();
    addresses_[number - 1] = address;
  } else if (addresses_.size() < kMaxRegistered) {
    addresses_.push_back(address);
    number = static_cast<uint32_t>(addresses_.size());
  } else {
    PRINT_print(PRINT_MEMORY, "AddressWordRegistry::Word - %s: no room for another address\n", owner_);
    return kUnfilledWord;
  }
  return kRegisteredBit | number;
}

uint32_t AddressWordRegistry::Word(const void* address) {
  if (isDirect(address)) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
  std::lock_guard<std::mutex> hold(mutex_);
  return registerLocked(address);
}

uint32_t AddressWordRegistry::Intern(const void* address) {
  if (isDirect(address)) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
  std::lock_guard<std::mutex> hold(mutex_);
  const auto found = interned_.find(address);
  if (found != interned_.end()) return found->second;
  const uint32_t word = registerLocked(address);
  // A failed registration is not remembered, so a later call can succeed once Forget has freed a
  // number.
  if (word != kUnfilledWord) interned_.emplace(address, word);
  return word;
}

void* AddressWordRegistry::Address(uint32_t word) const {
  if (word == kUnfilledWord) return nullptr;
  if (IsDirectAddressWord(word)) return reinterpret_cast<void*>(static_cast<uintptr_t>(word));
  std::lock_guard<std::mutex> hold(mutex_);
  const uint32_t number = word & ~kRegisteredBit;
  if (number == 0 || number > addresses_.size()) return nullptr;
  return const_cast<void*>(addresses_[number - 1]);
}

void AddressWordRegistry::Forget(uint32_t& word, uint32_t value) {
  if (word != kUnfilledWord && (word & kRegisteredBit)) {
    std::lock_guard<std::mutex> hold(mutex_);
    const uint32_t number = word & ~kRegisteredBit;
    // The null test stops a second Forget through another copy of the word from listing a free
    // number twice. Numbers whose address is interned stay, because other holders may share the
    // word.
    if (number > 0 && number <= addresses_.size() && addresses_[number - 1] &&
        !interned_.count(addresses_[number - 1])) {
      addresses_[number - 1] = nullptr;
      freeNumbers_.push_back(number);
    }
  }
  word = value;
}

int32_t AddressWordRegistry::Count() const {
  std::lock_guard<std::mutex> hold(mutex_);
  // Freed slots remain in addresses_, so they are subtracted.
  return static_cast<int32_t>(addresses_.size() - freeNumbers_.size());
}
