#pragma once
// Name-to-address tables of the graphics library. Data modules reach the
// library's variables by name through the global pool; the run-time type
// tables are pairs of pools too. A pool is an open-addressed table of entry
// pointers: each name goes to the first empty slot at or after its home slot,
// and a removed name just empties its slot, so lookups walk past holes until
// the name is met or every slot has been seen. The table is allocated on the
// first insert and doubles when it is full.

#include <cstdint>

namespace QXGL {

// One block: the address, then the name with its terminating zero.
struct SymbolEntry {
  void* address;
  const char* Name() const { return reinterpret_cast<const char*>(this + 1); }
};

class SymbolPool {
 public:
  SymbolPool();
  ~SymbolPool() { Destroy(); }
  SymbolPool(const SymbolPool&) = delete;
  SymbolPool& operator=(const SymbolPool&) = delete;

  // The entry's own copy of the name, or null when nothing could be stored.
  // A name already present is added again; Find returns the one met first.
  const char* Add(const char* name, void* address);
  // The address of the first entry met with exactly this name (found true),
  // or null with found false. Never allocates.
  void* Find(const char* name, bool& found) const;
  // True when some entry maps to exactly this address.
  bool HoldsAddress(const void* address) const;
  // Frees the first entry met with this name; nothing when it is absent.
  void Remove(const char* name);
  // Frees every entry; the table stays.
  void Clear();
  // Clears and frees the table.
  void Destroy();

  int32_t Count() const { return count; }
  int32_t Capacity() const { return capacity; }
  bool HasTable() const { return table != nullptr; }

  // Signed bytes folded with XOR and shift, unsigned 32-bit.
  static uint32_t Hash(const char* name);

 private:
  // Stores an entry made by Add; the new count, or -1 when no table could be
  // allocated (the entry is then not stored).
  int32_t Insert(SymbolEntry* entry);
  void Place(SymbolEntry* entry);
  SymbolEntry** NewTable(int32_t slots);
  bool Grow();
  int32_t SlotOf(const char* name) const;

  int32_t count = 0;
  int32_t capacity = 0;
  SymbolEntry** table = nullptr;
};

constexpr int32_t kDefaultSymbolPoolCapacity = 256;

// The capacity a pool's table gets when it is first allocated (default 256;
// the game sets 1024). Values below 1 count as 1.
void SetSymbolPoolCapacity(int32_t capacity);
int32_t GetSymbolPoolCapacity();

// The pool through which data modules find the library's and the game's
// variables. It exists from first use to the end of the process.
SymbolPool& GlobalSymbolPool();
const char* AddGlobalSymbol(const char* name, void* address);
void RemoveGlobalSymbol(const char* name);
void* FindGlobalSymbol(const char* name, bool& found);

}  // namespace QXGL
