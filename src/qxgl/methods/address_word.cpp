#include "qxgl/methods/address_word.h"

#include <vector>

#include "qxgl/core/library_hooks.h"

namespace QXGL {

namespace {

constexpr uint32_t kRegisteredBit = 0x80000000u;
constexpr uint32_t kMaxRegistered = 0x7FFFFFFEu;

struct Registry {
  std::vector<const void*> addresses;  // index = number - 1; null when free
  std::vector<uint32_t> freeNumbers;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

uint32_t AddressWord(const void* address) {
  const auto value = reinterpret_cast<uintptr_t>(address);
  if (value < kRegisteredBit) return static_cast<uint32_t>(value);
  Registry& registry = TheRegistry();
  uint32_t number;
  if (!registry.freeNumbers.empty()) {
    number = registry.freeNumbers.back();
    registry.freeNumbers.pop_back();
    registry.addresses[number - 1] = address;
  } else if (registry.addresses.size() < kMaxRegistered) {
    registry.addresses.push_back(address);
    number = static_cast<uint32_t>(registry.addresses.size());
  } else {
    Print(0, "QXGL::AddressWord - no room for another address\n");
    return kUnfilledWord;
  }
  return kRegisteredBit | number;
}

void* WordAddress(uint32_t word) {
  if (word == kUnfilledWord) return nullptr;
  if (!(word & kRegisteredBit)) return reinterpret_cast<void*>(static_cast<uintptr_t>(word));
  const Registry& registry = TheRegistry();
  const uint32_t number = word & ~kRegisteredBit;
  if (number == 0 || number > registry.addresses.size()) return nullptr;
  return const_cast<void*>(registry.addresses[number - 1]);
}

void ForgetAddressWord(uint32_t& word, uint32_t value) {
  if (word != kUnfilledWord && (word & kRegisteredBit)) {
    Registry& registry = TheRegistry();
    const uint32_t number = word & ~kRegisteredBit;
    if (number > 0 && number <= registry.addresses.size() && registry.addresses[number - 1]) {
      registry.addresses[number - 1] = nullptr;
      registry.freeNumbers.push_back(number);
    }
  }
  word = value;
}

int32_t RegisteredAddressCount() {
  const Registry& registry = TheRegistry();
  return static_cast<int32_t>(registry.addresses.size() - registry.freeNumbers.size());
}

}  // namespace QXGL
