/*
 * Computes a table-driven, most-significant-bit-first CRC whose register is preloaded with the
 * first four bytes, then takes in one further byte per step.
 */
#include "platform/runtime/crc32.h"

#include <array>

namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7;

constexpr std::array<uint32_t, 256> makeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i << 24;
    // Entry 1 shifts up to 0x80000000 in seven steps; the eighth drops that bit and leaves the
    // polynomial itself.
    for (int bit = 0; bit < 8; ++bit) value = (value & 0x80000000u) ? (value << 1) ^ kPolynomial : value << 1;
    table[i] = value;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = makeTable();

}  // namespace

uint32_t CRC32_compute(const void* data, int32_t length) {
  if (length < 4) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint32_t crc = ~(static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                   static_cast<uint32_t>(bytes[2]) << 8 | bytes[3]);
  for (int32_t i = 4; i < length; ++i) crc = kTable[crc >> 24] ^ ((crc << 8) | bytes[i]);
  return ~crc;
}
