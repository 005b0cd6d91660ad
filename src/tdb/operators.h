#pragma once
// The operator table: one function per operator row and kind of the left operand
// (text, binary, signed, unsigned, float). Each takes both operand values and
// the compare length (bytes of text and binary operands that count) and writes
// its result; comparisons and connectives give unsigned 1 or 0.

#include <cstddef>

#include "tdb/condition.h"

using TdbOperatorFunction = void (*)(const TdbOperand& left, const TdbOperand& right,
                                     size_t compareLength, TdbOperand* result);

constexpr int TDB_OPERATOR_KINDS = 5;
extern const TdbOperatorFunction TdbOperators[TDB_OPERATOR_ROWS][TDB_OPERATOR_KINDS];

// Applies the operator's function, or gives false where the table has no cell.
TdbOperand TDB_ApplyOperator(uint32_t op, const TdbOperand& left, const TdbOperand& right,
                             size_t compareLength);
