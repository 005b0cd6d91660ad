#pragma once
// The heap churn every allocator runs alike: a million operations on a live
// set of 1024 slots, each freeing what its slot holds or allocating a block of
// 16 bytes to 64 KB (powers of two spread evenly) into it. Every block has its
// first and last byte written at allocation and checked before its free.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace churn {

constexpr int kOperations = 1000000;
constexpr int kLiveSlots = 1024;

struct Operation {
  int slot;
  int32_t size;
};

inline const std::vector<Operation>& operations() {
  static const std::vector<Operation> list = [] {
    std::mt19937 random(2024);
    std::uniform_real_distribution<double> exponent(4.0, 16.0);
    std::vector<Operation> made;
    made.reserve(kOperations);
    for (int i = 0; i < kOperations; ++i)
      made.push_back({static_cast<int>(random() % kLiveSlots), static_cast<int32_t>(std::pow(2.0, exponent(random)))});
    return made;
  }();
  return list;
}

// The live set, made once so that no pass allocates its own bookkeeping.
struct Slots {
  std::vector<void*> live = std::vector<void*>(kLiveSlots, nullptr);
  std::vector<int32_t> sizes = std::vector<int32_t>(kLiveSlots, 0);
};

struct Outcome {
  bool allocated = true;  // false when an allocation failed
  int64_t damaged = 0;    // blocks whose bytes changed while they lived
};

// One pass of the churn, every block freed at its end.
template <typename Allocate, typename Free>
Outcome pass(Slots& slots, Allocate allocate, Free release) {
  Outcome outcome;
  auto drop = [&](int slot) {
    const uint8_t* bytes = static_cast<const uint8_t*>(slots.live[slot]);
    outcome.damaged +=
        bytes[0] != static_cast<uint8_t>(slot) || bytes[slots.sizes[slot] - 1] != static_cast<uint8_t>(slot);
    release(slots.live[slot]);
    slots.live[slot] = nullptr;
  };
  for (const Operation& operation : operations()) {
    if (slots.live[operation.slot]) {
      drop(operation.slot);
      continue;
    }
    auto* bytes = static_cast<uint8_t*>(allocate(operation.size));
    if (!bytes) {
      outcome.allocated = false;
      break;
    }
    bytes[0] = bytes[operation.size - 1] = static_cast<uint8_t>(operation.slot);
    slots.live[operation.slot] = bytes;
    slots.sizes[operation.slot] = operation.size;
  }
  for (int slot = 0; slot < kLiveSlots; ++slot)
    if (slots.live[slot]) drop(slot);
  return outcome;
}

}  // namespace churn
