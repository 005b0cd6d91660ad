/*
 * Stores numbers in packed records and copies byte fields in and out. Numbers pass through one or
 * two 32-bit words joined in a 64-bit value, while the byte copies drop the odd bits of the
 * offset, so their fields must start on a byte boundary.
 */
#include "tdb/bits.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t loadWord(const uint8_t* at) {
  uint32_t word;
  std::memcpy(&word, at, 4);
  return word;
}

void storeWord(uint8_t* at, uint32_t word) { std::memcpy(at, &word, 4); }

bool crossesWord(uint32_t bitOffset, uint32_t width) { return (bitOffset % 32) + width > 32; }

}  // namespace

void TDB_WriteBits(uint8_t* record, uint32_t bitOffset, uint32_t width, uint32_t value) {
  uint8_t* first = record + 4 * (bitOffset / 32);
  const bool crosses = crossesWord(bitOffset, width);
  uint64_t both = loadWord(first);
  // Offset 28 with width 8 ends at bit 36 and needs the second word. Otherwise that word stays
  // untouched, as it may lie past the record's end.
  if (crosses) both |= uint64_t(loadWord(first + 4)) << 32;
  const uint32_t shift = bitOffset % 32;
  const uint64_t ones = width >= 32 ? 0xFFFFFFFFull : ((1ull << width) - 1);
  const uint64_t mask = ones << shift;
  both = (both & ~mask) | ((uint64_t(value) << shift) & mask);
  storeWord(first, uint32_t(both));
  if (crosses) storeWord(first + 4, uint32_t(both >> 32));
}

void TDB_ReadBytes(const uint8_t* record, uint32_t bitOffset, uint32_t width, void* buffer,
                   size_t bufferSize) {
  const size_t count = std::min<size_t>(width / 8, bufferSize);
  std::memcpy(buffer, record + bitOffset / 8, count);
  std::memset(static_cast<uint8_t*>(buffer) + count, 0, bufferSize - count);
}

void TDB_WriteBytes(uint8_t* record, uint32_t bitOffset, uint32_t width, const void* source,
                    size_t sourceLength) {
  const size_t count = std::min<size_t>(width / 8, sourceLength);
  if (count) std::memcpy(record + bitOffset / 8, source, count);
}
