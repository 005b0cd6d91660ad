#pragma once
// Packed sound-event ids: a class, a sub-class and a 16-bit id in one word.

#include <cstdint>

constexpr uint32_t SNDEVT_MakeId(uint32_t eventClass, uint32_t sub, uint32_t id) {
  return eventClass << 24 | sub << 16 | id;
}
