/*
 * Treats a block of memory as a list of fixed 24-byte names. The block is either borrowed from the
 * caller, as an index file's image is, or allocated here, and the owned flag decides whether
 * clearing frees it. The functions that fill an index clear it first, so a refused call leaves it
 * empty.
 */
#include "anim/banks/keyed_bank.h"

#include <cstring>

#include "platform/runtime/print.h"
#include "qxgl/core/library_hooks.h"

void KeyedBank_Clear(KeyedBank* index) {
  if (!index) return;
  // The free is given the size in bytes, so count must still be the number allocated.
  if (index->owned) QXGL::Free(index->entries, static_cast<size_t>(index->count) * kIndexEntryBytes);
  *index = KeyedBank{};
}

void KeyedBank_SetData(KeyedBank* index, int32_t count, void* entries) {
  KeyedBank_Clear(index);
  if (!index || count <= 0 || !entries) return;
  index->count = count;
  index->entries = static_cast<uint8_t*>(entries);
}

bool KeyedBank_Alloc(KeyedBank* index, int32_t count) {
  KeyedBank_Clear(index);
  if (!index || count <= 0) return false;
  void* entries = QXGL::Alloc(static_cast<size_t>(count) * kIndexEntryBytes, "KeyedBank");
  if (!entries) return false;
  std::memset(entries, 0, static_cast<size_t>(count) * kIndexEntryBytes);
  index->owned = 1;
  index->count = count;
  index->entries = static_cast<uint8_t*>(entries);
  return true;
}

uint8_t* KeyedBank_GetEntry(const KeyedBank* index, int32_t i) {
  if (!index || i < 0 || i >= index->count) return nullptr;
  return index->entries + static_cast<size_t>(i) * kIndexEntryBytes;
}

void KeyedBank_Free(KeyedBank* index) { KeyedBank_Clear(index); }

bool KeyedBank_ReadIndex(KeyedBank* index, void* image, int32_t size, int32_t count) {
  KeyedBank_Clear(index);
  if (!index) return false;
  if (!image || size < 0) {
    PRINT_alert("KeyedBank_ReadIndex - no index image\n");
    return false;
  }
  // Only whole entries count: 50 bytes hold 2, and the last 2 bytes are ignored.
  const int32_t held = size / kIndexEntryBytes;
  if (count < 0) count = held;
  if (count > held) {
    PRINT_alert("KeyedBank_ReadIndex - the index holds %d bytes, %d entries need %d\n", size, count,
                count * kIndexEntryBytes);
    return false;
  }
  KeyedBank_SetData(index, count, image);
  return true;
}

bool KeyedBank_EntryName(const KeyedBank* index, int32_t i, char out[kIndexEntryBytes + 1]) {
  const uint8_t* entry = KeyedBank_GetEntry(index, i);
  // On failure out is left untouched, so a caller must not read it then.
  if (!entry) return false;
  std::memcpy(out, entry, kIndexEntryBytes);
  out[kIndexEntryBytes] = 0;
  return true;
}
