#pragma once
// A bit field of a fixed little-endian record: the executors' and the
// statistics' kind numbers each name one such field of the set-up block or of
// a results record. Only the bytes the field covers are read or written, so a
// field at the very end of a record never touches the bytes behind it.

#include <cstdint>

struct SetupField {
  uint16_t offset = 0;  // byte offset of the field's first byte in its record
  uint8_t shift = 0;    // first bit, counted from that byte
  uint8_t width = 0;    // bits; 0 marks a kind that names no field
  bool isSigned = false;

  constexpr bool Valid() const { return width != 0; }
};

// The bits shift..shift+width-1 of the 32-bit word at offset.
constexpr SetupField Bits(uint16_t offset, uint8_t first, uint8_t last) {
  return SetupField{offset, first, static_cast<uint8_t>(last - first + 1), false};
}
constexpr SetupField Byte(uint16_t offset) { return SetupField{offset, 0, 8, false}; }
constexpr SetupField SignedByte(uint16_t offset) { return SetupField{offset, 0, 8, true}; }
constexpr SetupField Word16(uint16_t offset) { return SetupField{offset, 0, 16, false}; }
constexpr SetupField SignedWord16(uint16_t offset) { return SetupField{offset, 0, 16, true}; }
constexpr SetupField Word32(uint16_t offset) { return SetupField{offset, 0, 32, true}; }

// The field's value, sign-extended for a signed field; 0 for a field that names nothing.
int32_t SETUPFIELD_Read(const uint8_t* record, SetupField field);
// Stores the low bits of value in the field and changes no other bit.
void SETUPFIELD_Write(uint8_t* record, SetupField field, int32_t value);

// The field of kind in a table of count fields; an invalid field for a kind out of range.
SetupField SETUPFIELD_Lookup(const SetupField* table, int count, int kind);
template <int N>
SetupField SETUPFIELD_Lookup(const SetupField (&table)[N], int kind) {
  return SETUPFIELD_Lookup(table, N, kind);
}
