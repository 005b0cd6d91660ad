#pragma once
// Bit and byte access to packed records. Bit n of a record is bit n mod 8 (least
// significant first) of byte n div 8; a field of width w at offset o holds its
// least significant bit at o. Numbers are read through the two little-endian
// 32-bit words from byte 4 × (o div 32), so a field may cross one word boundary;
// only the words a field touches are read or written.

#include <cstddef>
#include <cstdint>
#include <cstring>

// A field of 1 to 32 bits, sign-extended from its top bit when isSigned. Inline:
// every scan, key and condition reads fields through it.
inline uint32_t TDB_ReadBits(const uint8_t* record, uint32_t bitOffset, uint32_t width, bool isSigned) {
  const uint8_t* first = record + 4 * (bitOffset / 32);
  uint32_t low;
  std::memcpy(&low, first, 4);
  uint64_t both = low;
  if ((bitOffset % 32) + width > 32) {
    uint32_t high;
    std::memcpy(&high, first + 4, 4);
    both |= uint64_t(high) << 32;
  }
  const uint32_t up = 64 - (bitOffset % 32) - width;
  const uint64_t raised = both << up;
  if (isSigned) return uint32_t(int64_t(raised) >> (64 - width));
  return uint32_t(raised >> (64 - width));
}
// Writes the low width bits of value; the other bits of the record stay.
void TDB_WriteBits(uint8_t* record, uint32_t bitOffset, uint32_t width, uint32_t value);
// Copies min(width/8, bufferSize) bytes of a text or binary field and zeroes the
// rest of the buffer.
void TDB_ReadBytes(const uint8_t* record, uint32_t bitOffset, uint32_t width, void* buffer,
                   size_t bufferSize);
// Copies min(width/8, sourceLength) bytes into the field; the rest keeps its bytes.
void TDB_WriteBytes(uint8_t* record, uint32_t bitOffset, uint32_t width, const void* source,
                    size_t sourceLength);
