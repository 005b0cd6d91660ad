/*
 * Reads and converts script bank records in place, with each record's marker deciding the byte
 * order. Sizes can be read through the Rec helpers before conversion; afterwards the same helpers
 * read the fields unswapped.
 */
#include "scripts/script_records.h"

#include <cstring>

#include "platform/runtime/byte_cursor.h"

AddressWordRegistry& SCRIPT_AddressWords() {
  static AddressWordRegistry registry("scripts");
  return registry;
}

void SCRIPT_ForgetWord(uint32_t* slot) {
  uint32_t word = *slot;
  SCRIPT_AddressWords().Forget(word);
  *slot = word;
}

bool SCRIPT_IsNative(const void* record, size_t markerOffset) {
  return GetLE16(static_cast<const uint8_t*>(record) + markerOffset) == SCRIPT_NATIVE_MARKER;
}

uint32_t SCRIPT_Rec16(const void* record, size_t markerOffset, size_t offset) {
  const uint8_t* at = static_cast<const uint8_t*>(record) + offset;
  // In a swapped record the bytes 01 2C give 0x012C, which is 300.
  return SCRIPT_IsNative(record, markerOffset) ? GetLE16(at) : static_cast<uint32_t>(at[0] << 8 | at[1]);
}

uint32_t SCRIPT_Rec32(const void* record, size_t markerOffset, size_t offset) {
  const uint8_t* at = static_cast<const uint8_t*>(record) + offset;
  return SCRIPT_IsNative(record, markerOffset) ? GetLE32(at) : SCRIPT_Swap32(GetLE32(at));
}

bool SCRIPT_ConvertRecord(void* record, size_t markerOffset, const uint32_t* fields, size_t fieldCount) {
  uint8_t* bytes = static_cast<uint8_t*>(record);
  if (SCRIPT_IsNative(record, markerOffset)) return false;
  for (size_t i = 0; i < fieldCount; ++i) {
    uint8_t* at = bytes + (fields[i] & 0xFFFFu);
    // The low 16 bits are the offset and this bit selects a 32-bit swap; anything else is swapped
    // as 16 bits.
    if (fields[i] & 0x40000u)
      PutLE32(at, SCRIPT_Swap32(GetLE32(at)));
    else
      PutLE16(at, SCRIPT_Swap16(static_cast<uint16_t>(GetLE16(at))));
  }
  // Without the new marker a second call would swap the fields back.
  PutLE16(bytes + markerOffset, SCRIPT_NATIVE_MARKER);
  return true;
}

void SCRIPT_Swap16Run(void* words, size_t count) {
  uint8_t* at = static_cast<uint8_t*>(words);
  for (size_t i = 0; i < count; ++i, at += 2) PutLE16(at, SCRIPT_Swap16(static_cast<uint16_t>(GetLE16(at))));
}

void SCRIPT_CopyName(char* field, size_t chars, const char* text) {
  std::memset(field, 0, chars);
  if (!text || chars == 0) return;
  // Stopping at chars - 1 leaves the last zero byte in place, so a 32-character field keeps at
  // most 31.
  const size_t length = strnlen(text, chars - 1);
  std::memcpy(field, text, length);
}
