#include "tdb/crc.h"

#include <array>

namespace {

// Eight 256-entry tables, built on first use: the first is the classic one
// (the register after one byte); table k advances a byte by k more zero bytes,
// so eight bytes are folded into the register with eight look-ups at once.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

const Tables& tables() {
  static const Tables built = [] {
    Tables entries{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
      uint32_t value = byte << 24;
      for (int bit = 0; bit < 8; ++bit) value = (value & 0x80000000u) ? (value << 1) ^ 0x04C11DB7u : value << 1;
      entries[0][byte] = value;
    }
    for (size_t k = 1; k < entries.size(); ++k)
      for (uint32_t byte = 0; byte < 256; ++byte) {
        const uint32_t before = entries[k - 1][byte];
        entries[k][byte] = (before << 8) ^ entries[0][before >> 24];
      }
    return entries;
  }();
  return built;
}

}  // namespace

uint32_t TDB_Crc(uint32_t crc, const void* data, size_t size) {
  const Tables& t = tables();
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (; size >= 8; size -= 8, bytes += 8) {
    const uint32_t high = crc ^ (uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]);
    crc = t[7][high >> 24] ^ t[6][(high >> 16) & 0xFF] ^ t[5][(high >> 8) & 0xFF] ^ t[4][high & 0xFF] ^
          t[3][bytes[4]] ^ t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]];
  }
  for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ t[0][(crc >> 24) ^ bytes[i]];
  return crc;
}
