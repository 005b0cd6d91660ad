/*
 * Reads and writes bit fields by gathering the covered bytes into a 64-bit word, lowest byte
 * first, so the result depends on neither host byte order nor alignment.
 */
#include "cmn/gameinterface/setup_field.h"

namespace {

// Rounds up to whole bytes: shift 14 with width 7 ends at bit 20 and needs 3 bytes.
int byteCount(SetupField field) { return (field.shift + field.width + 7) / 8; }

// The 64-bit one keeps the shift defined for a width of 32.
uint64_t mask(SetupField field) { return ((uint64_t{1} << field.width) - 1) << field.shift; }

uint64_t load(const uint8_t* bytes, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value |= uint64_t{bytes[i]} << (8 * i);
  return value;
}

}  // namespace

int32_t SETUPFIELD_Read(const uint8_t* record, SetupField field) {
  if (!field.Valid()) return 0;
  uint64_t value = (load(record + field.offset, byteCount(field)) & mask(field)) >> field.shift;
  // Copies the sign bit upwards: an 8-bit 0xFF becomes -1.
  if (field.isSigned && field.width < 64 && (value >> (field.width - 1)) & 1) value |= ~uint64_t{0} << field.width;
  return static_cast<int32_t>(value);
}

void SETUPFIELD_Write(uint8_t* record, SetupField field, int32_t value) {
  if (!field.Valid()) return;
  const int count = byteCount(field);
  uint64_t word = load(record + field.offset, count);
  // Clears the field, then masks the new value so that excess bits cannot spill into neighbouring
  // fields.
  word = (word & ~mask(field)) | ((uint64_t{static_cast<uint32_t>(value)} << field.shift) & mask(field));
  for (int i = 0; i < count; ++i) record[field.offset + i] = static_cast<uint8_t>(word >> (8 * i));
}

SetupField SETUPFIELD_Lookup(const SetupField* table, int count, int kind) {
  if (kind < 0 || kind >= count) return SetupField{};
  return table[kind];
}
