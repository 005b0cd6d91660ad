#include "tdb/crc.h"

#include <array>

namespace {

// The 256-entry table, built on first use.
const std::array<uint32_t, 256>& table() {
  static const std::array<uint32_t, 256> built = [] {
    std::array<uint32_t, 256> entries{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
      uint32_t value = byte << 24;
      for (int bit = 0; bit < 8; ++bit) value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : value << 1;
      entries[byte] = value;
    }
    return entries;
  }();
  return built;
}

}  // namespace

uint32_t TDB_Crc(uint32_t crc, const void* data, size_t size) {
  const auto& entries = table();
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ entries[(crc >> 24) ^ bytes[i]];
  return crc;
}
