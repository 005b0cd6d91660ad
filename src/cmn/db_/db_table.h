#pragma once
// The manager's register of the tables of its slot: one record per table in
// order of registration, with the whole-table operations the manager needs
// (reset to the registered capacity, a new capacity, the index I001) and a
// changed mark set by the engine's change callback and by database events.

#include <cstdint>
#include <string>

#include "tdb/code.h"

struct TdbValue;

class dbTable {
 public:
  int32_t GetSlot() const { return slot; }
  TdbCode GetCode() const { return code; }  // the stored code
  uint16_t GetRowCount() const { return rowFigure; }
  uint16_t GetCapacity() const { return capacity; }
  bool IsChanged() const { return changed; }
  void MarkChanged() { changed = true; }
  void ClearChanged() { changed = false; }

  // Empties the table and gives it room for its registered capacity again.
  int Reset();
  // Keeps rows as the row figure, empties the table and gives it room for rows.
  int SetCapacity(uint16_t rows);
  // The unique index I001 over key1 (then key2 when not 0), both ascending;
  // field codes in the byte-swapped form.
  int CreateIndex(uint32_t key1, uint32_t key2);
  int DropIndex();

 private:
  friend dbTable* dbTable_Register(int32_t slot, TdbCode storedCode);
  friend void dbTable_DestroyAll();
  friend void dbTable_RearmAll();
  friend dbTable* dbTable_First();
  friend dbTable* dbTable_Next(const dbTable* table);
  friend dbTable* dbTable_FindStored(TdbCode storedCode);
  friend int dbTable_Count();
  dbTable* next = nullptr;
  dbTable* previous = nullptr;
  TdbCode code = 0;
  int32_t slot = 0;
  uint16_t rowFigure = 0;
  uint16_t capacity = 0;
  bool changed = false;
};

// The index code every manager index uses: "I001" in statement form.
constexpr TdbCode DB_INDEX_I001 = TDB_StoredCode("I001");

// The byte-swapped form of a stored code: LTSK gives 0x4C54534B.
constexpr uint32_t dbTable_Swapped(TdbCode stored) {
  return (stored >> 24) | ((stored >> 8) & 0xFF00u) | ((stored << 8) & 0xFF0000u) | (stored << 24);
}

// A stored name as a statement writes it, backwards: "SPBT" gives "TBPS".
inline std::string dbTable_Written(const char* stored) { return std::string{stored[3], stored[2], stored[1], stored[0]}; }

// Registers a table of the slot (stored code) at the tail; null without memory.
dbTable* dbTable_Register(int32_t slot, TdbCode storedCode);
// The record of a code in the byte-swapped form, or null.
dbTable* dbTable_Find(uint32_t swappedCode);
// The record of a stored code, or null.
dbTable* dbTable_FindStored(TdbCode storedCode);
dbTable* dbTable_First();
dbTable* dbTable_Next(const dbTable* table);
int dbTable_Count();
// The change callback: marks the table of the code changed.
void dbTable_OnChange(int32_t slot, TdbCode storedCode, int operation, const TdbValue* before, const TdbValue* after);
// Re-registers the change callback of every table and clears every mark.
void dbTable_RearmAll();
// Unlinks and frees every record, removing its table's change callbacks.
void dbTable_DestroyAll();
