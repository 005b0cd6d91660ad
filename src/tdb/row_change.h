#pragma once
// Changes of single rows: insert, update and delete, each keeping every index of
// the table current, moving cursors off entries that go and calling the change
// callbacks. Statements run them once per row: they refuse read-only tables and
// leave the busy mark to the statement (TDB_BeginChange, TDB_EndChange).

#include <cstdint>
#include <span>

#include "tdb/statement.h"

struct TdbTable;

// 49 for a read-only table, 30 while another change is under way; else marks it busy.
int TDB_BeginChange(TdbTable* table);
void TDB_EndChange(TdbTable* table);

// Takes a row, writes the values (numbers converted to the field's type, texts up
// to their end and zeros after) and adds it to every index. A refusing index (18)
// or a lack of room (2) gives the row back and returns the status; 9 for an
// unknown field, 3 for a value of the wrong type, 19 when the table is full.
int TDB_InsertRowValues(TdbTable* table, std::span<const TdbValueItem> values, uint16_t* row);
// Writes the values that differ from the row's (texts and binaries always
// differ) and moves the row's index entries. *written tells whether anything
// changed. A new key that a unique index already holds (18) restores the row.
int TDB_UpdateRowValues(TdbTable* table, uint16_t row, std::span<const TdbValueItem> values,
                        bool* written);
// Removes the row's index entries and deletes it; 3 when the row is not live.
int TDB_DeleteRow(TdbTable* table, uint16_t row);
