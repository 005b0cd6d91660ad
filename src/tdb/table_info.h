#pragma once
// What the engine tells about the tables of a slot: their codes, a free code,
// the fields of a table, its capacity and its row count.

#include <cstdint>

#include "tdb/code.h"

struct TdbField;
struct TdbExprNode;

// Stores the codes of the slot's tables in slot order while *count allows (none
// without a buffer) and sets *count to their number; 3 without count, 5.
int TDB_ListTables(int32_t slotId, TdbCode* codes, uint32_t* count);
// The first code from 256 upward that no table of the slot uses; 3, 5, 7.
int TDB_GetFreeTableCode(int32_t slotId, TdbCode* code);
// One item {type (heap texts as text), -1, code, width} per field in descriptor
// order while *count allows; *count becomes the number of fields.
int TDB_DescribeFields(int32_t slotId, TdbCode table, TdbField* items, uint32_t* count);
int TDB_GetTableCapacity(int32_t slotId, TdbCode table, uint16_t* capacity);
// Without a condition the live rows; with a prepared condition (fields named by
// table and field code) the live rows that satisfy it (none is status 0, count 0).
int TDB_CountRows(int32_t slotId, TdbCode table, const TdbExprNode* condition, uint16_t* count);
