#pragma once
// Bit and byte access to packed records. Bit n of a record is bit n mod 8 (least
// significant first) of byte n div 8; a field of width w at offset o holds its
// least significant bit at o. Numbers are read through the two little-endian
// 32-bit words from byte 4 × (o div 32), so a field may cross one word boundary;
// only the words a field touches are read or written.

#include <cstddef>
#include <cstdint>

// A field of 1 to 32 bits, sign-extended from its top bit when isSigned.
uint32_t TDB_ReadBits(const uint8_t* record, uint32_t bitOffset, uint32_t width, bool isSigned);
// Writes the low width bits of value; the other bits of the record stay.
void TDB_WriteBits(uint8_t* record, uint32_t bitOffset, uint32_t width, uint32_t value);
// Copies min(width/8, bufferSize) bytes of a text or binary field and zeroes the
// rest of the buffer.
void TDB_ReadBytes(const uint8_t* record, uint32_t bitOffset, uint32_t width, void* buffer,
                   size_t bufferSize);
// Copies min(width/8, sourceLength) bytes into the field; the rest keeps its bytes.
void TDB_WriteBytes(uint8_t* record, uint32_t bitOffset, uint32_t width, const void* source,
                    size_t sourceLength);
