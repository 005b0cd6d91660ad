#pragma once
// The items of a select or fetch and their "into" targets: resolving each item's
// table and field against the tables a statement reads, and writing a row's
// values into the caller's variables with the width each placeholder gives.

#include <cstdint>
#include <span>

#include "tdb/statement.h"

struct TdbTable;

// Fills each item's table place and field position; an item whose table is 0 or
// -1 belongs to the first table. 7 for a table not among the tables, 9 for an
// unknown field. Items of count(*) keep no field.
int TDB_ResolveItems(std::span<TdbValueItem> items, std::span<TdbTable* const> tables, const char* caller);

// Writes each resolved item of the row combination into its target: integers
// store their low 1, 2 or 4 bytes, %f4 a float, %f8 a double, %s a text with its
// zero byte within the buffer, %b the field's bytes. A field of a missing row
// gives 0 to a number target and leaves a text target as it was. 3 when a field
// and its target are of different kinds (a number into %s, a text into %d4).
int TDB_WriteTargets(std::span<const TdbValueItem> items, std::span<const TdbTarget> targets,
                     std::span<TdbTable* const> tables, const uint16_t* rows);

// Stores a number of kind 2, 3 or 4 into a number target.
void TDB_StoreNumber(const TdbTarget& target, uint32_t kind, uint32_t word);
bool TDB_IsNumberTarget(const TdbTarget& target);
