#pragma once
// Change callbacks: up to three functions per table, called after each insert,
// delete and update with the row's field values before and after the change.

#include <cstddef>
#include <cstdint>

#include "tdb/code.h"
#include "tdb/table.h"

// One field's value in a list ended by an entry whose field code is -1. Numbers
// and heap-text offsets stand in the word; text and binary fields point into the
// list's own text space (texts with a zero byte after their width/8 bytes).
struct TdbValue {
  union {
    uint32_t word;
    const void* address = nullptr;
  };
  uint32_t second;
  TdbCode fieldCode;
  uint32_t fourth;
};

enum TdbChangeOperation : int { TDB_CHANGE_INSERT = 0, TDB_CHANGE_DELETE = 1, TDB_CHANGE_UPDATE = 2 };

// Puts the callback in the first empty slot of the table; 14 when it is already
// registered, 2 when the slots are full or the value lists cannot be allocated.
int TDB_AddChangeCallback(int32_t slotId, TdbCode table, TdbChangeCallback callback, uint32_t reserved);
// Empties the three slots; the value lists stay.
int TDB_ClearChangeCallbacks(int32_t slotId, TdbCode table);

bool TDB_HasChangeCallbacks(const TdbTable* table);
// Fills the old- or new-values list from a row (nothing without callbacks).
void TDB_CaptureValues(TdbTable* table, uint16_t row, bool before);
// Calls the registered callbacks in slot order with the lists the operation uses.
void TDB_NotifyChange(TdbTable* table, TdbChangeOperation operation);
void TDB_FreeValueLists(TdbTable* table);
