#pragma once
// The index of a bank: the entries of a ".map" index file, one animation name
// of 24 8-bit characters each, padded with zero bytes (a name of 24
// characters has no terminator). The file has no header; entry i is the
// animation the game calls i.

#include <cstdint>

constexpr int32_t kIndexEntryBytes = 24;

struct KeyedBank {
  uint8_t owned = 0;  // 1: the record allocated the entries and frees them
  int32_t count = 0;
  uint8_t* entries = nullptr;  // count x 24 bytes
};

// Forgets the entries (frees them when owned).
void KeyedBank_Clear(KeyedBank* index);
// Borrows count entries of the caller's.
void KeyedBank_SetData(KeyedBank* index, int32_t count, void* entries);
// count zeroed entries of the record's own; false (empty) when there is no room.
bool KeyedBank_Alloc(KeyedBank* index, int32_t count);
// Entry i, null outside.
uint8_t* KeyedBank_GetEntry(const KeyedBank* index, int32_t i);
void KeyedBank_Free(KeyedBank* index);
// Borrows the entries of an index file image of size bytes: count entries,
// or, with count -1, size / 24. False (index left empty) with a message for
// a missing image or one shorter than its count.
bool KeyedBank_ReadIndex(KeyedBank* index, void* image, int32_t size, int32_t count);
// Entry i as a terminated name (24 characters at most) in out (25 bytes);
// false outside.
bool KeyedBank_EntryName(const KeyedBank* index, int32_t i, char out[kIndexEntryBytes + 1]);
