#pragma once
// The animation library's start and stop: the pool, and the run-time type
// "AnimationBank" through which the module loader prepares every bank record
// of a module as it loads; and the lookups of a bank record.
//
// Bank record (32-bit words; addresses are 32-bit values, modules live below 4 GB):
//   +0  not read            +4  animation count n
//   +8  property-name table +12 n addresses of data blocks
//   +16 n addresses of zero-terminated names, ascending by unsigned bytes
// Property-name table: a 32-bit count, then 12-byte entries ascending by name:
//   +0 name address, +4/+6/+8 three 16-bit words not read, +10 16-bit id.
// Property tables inside data blocks: see anim/pool/anim_object.h.

#include <cstdint>

#include "anim/pool/pool.h"

class DynamicLoader;

namespace QXGLAnim {

// The library's pool, null before AnimationBank_RegisterType.
Pool* ThePool();

constexpr uint32_t kBankRecordBytes = 20;
constexpr uint32_t kPropertyNameBytes = 12;

// What a checker may read of a loaded module: its data sections.
class ModuleBounds : public DataBounds {
 public:
  explicit ModuleBounds(const DynamicLoader* loader) : loader(loader) {}
  uint32_t BytesAt(const void* address) const override;

 private:
  const DynamicLoader* loader;
};

// The order of every name search: unsigned bytes up to the first difference
// or the terminator; below, equal to or above 0.
int CompareNames(const char* a, const char* b);

// The binary search of every sorted table: order(i) is below, equal to or
// above 0 as the sought key sorts before, at or after element i of the count
// ascending elements. The index found, else -(insertion point) - 1.
template <typename Order>
int32_t SearchSorted(int32_t count, Order order) {
  int32_t low = 0;
  int32_t high = count - 1;
  while (low <= high) {
    const int32_t middle = low + (high - low) / 2;
    const int found = order(middle);
    if (found == 0) return middle;
    if (found > 0) low = middle + 1;
    else high = middle - 1;
  }
  return -low - 1;
}

// True when the record, its tables and every name lie within the bounds, each
// name terminated and the names strictly ascending; otherwise false with a
// message naming what was wrong. The data blocks are the pool's to check.
bool AnimationBank_Check(const void* bank, const DataBounds& bounds, const char* symbolName);

}  // namespace QXGLAnim

// Makes the pool of that many bytes and registers "AnimationBank"; false when
// either failed (nothing kept).
bool AnimationBank_RegisterType(int32_t poolSize);
void AnimationBank_UnregisterType();
// Checks the record and fixes up every data block of the bank, the last
// first. A record that fails its check is emptied (count and property-name
// table 0), so that every lookup answers "absent"; blocks outside the
// module's sections are refused with a message.
void AnimationBank_Construct(void* bank, DynamicLoader* loader, const char* symbolName);

// The lookups of a bank record (one the module loader has constructed).
int32_t AnimBank_GetCount(const void* bank);
// The index of the name, or -1.
int32_t AnimBank_FindIndex(const void* bank, const char* name);
// The data block or the name of index i; null outside the bank.
const void* AnimBank_GetData(const void* bank, int32_t index);
const char* AnimBank_GetName(const void* bank, int32_t index);
// The data block of the name; null when absent.
const void* AnimBank_FindData(const void* bank, const char* name);
// The bank's property-name table, null when it has none.
const void* AnimBank_GetPropertyNames(const void* bank);

// The 12-byte entry of the name: the built-in table first, then the bank's;
// null when absent (a null table searches the built-in one alone).
const uint8_t* PropertyNames_Find(const void* table, const char* name);
const uint8_t* PropertyNames_FindBuiltin(const char* name);
// Stores the entry's id and answers true; false leaves id untouched.
bool PropertyNames_GetId(const void* table, const char* name, uint16_t* id);
// The 8-byte entry of the id, or null.
const uint8_t* PropertyTable_Find(const void* table, uint16_t id);
// Stores the entry's value and answers true; false leaves value untouched.
bool PropertyTable_Get(const void* table, uint16_t id, int32_t* value);
