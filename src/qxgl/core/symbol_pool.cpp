/*
 * Stores names with their addresses in a table of pointers to separately allocated entries. An
 * insert makes the table when there is none, places the entry by its hash and doubles the table
 * once it is full, so that a later probe still meets an empty slot. Finding and removing share one
 * search. Block sizes are worked out again from the stored name or the capacity when memory is
 * freed, so neither may change behind the pool's back.
 */
#include "qxgl/core/symbol_pool.h"

#include <cstring>
#include <new>

#include "qxgl/core/library_hooks.h"

namespace QXGL {
namespace {

int32_t initialCapacity = kDefaultSymbolPoolCapacity;

std::size_t EntryBytes(const char* name) { return sizeof(SymbolEntry) + std::strlen(name) + 1; }

std::size_t TableBytes(int32_t slots) { return static_cast<std::size_t>(slots) * sizeof(SymbolEntry*); }

}  // namespace

void SetSymbolPoolCapacity(int32_t capacity) { initialCapacity = capacity < 1 ? 1 : capacity; }
int32_t GetSymbolPoolCapacity() { return initialCapacity; }

uint32_t SymbolPool::Hash(const char* name) {
  uint32_t h = 0;
  for (const char* c = name; *c; ++c) {
    // Sign extension is forced, so the hash does not depend on whether char is signed: the byte
    // 0xE9 becomes 0xFFFFFFE9.
    const uint32_t widened = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*c)));
    // For "ab" the first step gives 97, the second 97 ^ 3104 ^ 98 = 3107; in a table of 256 its
    // home slot is 35.
    h ^= (h << 5) ^ widened;
  }
  return h;
}

SymbolPool::SymbolPool() : capacity(initialCapacity) {}

SymbolEntry** SymbolPool::NewTable(int32_t slots) {
  auto* block = static_cast<SymbolEntry**>(Alloc(TableBytes(slots), "QXGL::SymbolPool::mpSymbolTable"));
  if (!block) {
    Print(0, "QXGL::SymbolPool - no room for a table of %d symbols\n", slots);
    return nullptr;
  }
  std::memset(block, 0, TableBytes(slots));
  return block;
}

void SymbolPool::Place(SymbolEntry* entry) {
  const uint32_t slots = static_cast<uint32_t>(capacity);
  // The probe ends only at an empty slot, so callers must make sure that there is one.
  uint32_t slot = Hash(entry->Name()) % slots;
  while (table[slot]) slot = (slot + 1) % slots;
  table[slot] = entry;
  ++count;
}

bool SymbolPool::Grow() {
  if (capacity > INT32_MAX / 2) return false;
  SymbolEntry** bigger = NewTable(capacity * 2);
  if (!bigger) return false;
  SymbolEntry** old = table;
  const int32_t oldCapacity = capacity;
  table = bigger;
  capacity = oldCapacity * 2;
  // Place counts each entry again as it moves, and its home slot is worked out from the new
  // capacity.
  count = 0;
  for (int32_t i = 0; i < oldCapacity; ++i)
    if (old[i]) Place(old[i]);
  Free(old, TableBytes(oldCapacity));
  return true;
}

int32_t SymbolPool::Insert(SymbolEntry* entry) {
  if (!table) {
    // The setting is read now, so a capacity set after the pool was constructed still counts.
    table = NewTable(initialCapacity);
    if (!table) return -1;
    capacity = initialCapacity;
    count = 0;
  }
  // A table left full by a growth that failed has no empty slot to probe to.
  if (count >= capacity && !Grow()) return -1;
  Place(entry);
  // The entry is already stored, so a failed growth here is no failure of the insert; the next
  // insert tries to grow again.
  if (count == capacity) Grow();
  return count;
}

const char* SymbolPool::Add(const char* name, void* address) {
  if (!name) {
    Print(0, "QXGL::SymbolPool::Add - no name given\n");
    return nullptr;
  }
  void* block = Alloc(EntryBytes(name), "QXGL::SymbolEntry");
  if (!block) {
    Print(0, "QXGL::SymbolPool::Add - no room for the symbol %s\n", name);
    return nullptr;
  }
  auto* entry = new (block) SymbolEntry{address};
  std::memcpy(const_cast<char*>(entry->Name()), name, std::strlen(name) + 1);
  if (Insert(entry) < 0) {
    Free(block, EntryBytes(name));
    return nullptr;
  }
  return entry->Name();
}

int32_t SymbolPool::SlotOf(const char* name) const {
  if (!table || !name) return -1;
  const uint32_t slots = static_cast<uint32_t>(capacity);
  const uint32_t home = Hash(name) % slots;
  // An empty slot cannot end the search, as a removal may have left it; an absent name therefore
  // costs a look at each slot.
  for (uint32_t i = 0; i < slots; ++i) {
    const uint32_t slot = (home + i) % slots;
    if (table[slot] && std::strcmp(table[slot]->Name(), name) == 0) return static_cast<int32_t>(slot);
  }
  return -1;
}

void* SymbolPool::Find(const char* name, bool& found) const {
  const int32_t slot = SlotOf(name);
  found = slot >= 0;
  return found ? table[slot]->address : nullptr;
}

bool SymbolPool::HoldsAddress(const void* address) const {
  for (int32_t slot = 0; table && slot < capacity; ++slot)
    if (table[slot] && table[slot]->address == address) return true;
  return false;
}

void SymbolPool::Remove(const char* name) {
  const int32_t slot = SlotOf(name);
  if (slot < 0) return;
  SymbolEntry* entry = table[slot];
  table[slot] = nullptr;
  --count;
  // The size comes from the name inside the block, so it is taken before the block is freed.
  Free(entry, EntryBytes(entry->Name()));
}

void SymbolPool::Clear() {
  for (int32_t i = 0; table && i < capacity; ++i) {
    if (!table[i]) continue;
    Free(table[i], EntryBytes(table[i]->Name()));
    table[i] = nullptr;
  }
  count = 0;
}

void SymbolPool::Destroy() {
  Clear();
  Free(table, TableBytes(capacity));
  table = nullptr;
  capacity = initialCapacity;
}

SymbolPool& GlobalSymbolPool() {
  // Never destroyed: at process exit its blocks go with the game heap, which
  // the exit handlers may already have released.
  static SymbolPool& pool = *new SymbolPool;
  return pool;
}

const char* AddGlobalSymbol(const char* name, void* address) { return GlobalSymbolPool().Add(name, address); }
void RemoveGlobalSymbol(const char* name) { GlobalSymbolPool().Remove(name); }
void* FindGlobalSymbol(const char* name, bool& found) { return GlobalSymbolPool().Find(name, found); }

}  // namespace QXGL
