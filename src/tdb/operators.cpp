/*
 * Evaluates one operator on two operand values through a table of functions. TDB_ApplyOperator
 * turns the operator code into a row, takes the left operand's kind as the column and calls the
 * cell, which checks or converts the right operand itself. Templates stamp out one function per
 * row, so the switches on Row are settled when the table is built. Comparisons, ranges and
 * connectives give unsigned 1 or 0, while arithmetic mostly keeps the left operand's kind. Cells
 * without a meaning give unsigned 0, so a lookup never meets a null function.
 */
#include "tdb/operators.h"

#include <cmath>
#include <cstdint>

#include "tdb/compare.h"

namespace {

// Operands of different types do not compare (a text against a number is false);
// an integer against a float compares values, see TDB_CompareNumbers.

bool isByteKind(uint32_t kind) { return kind == TDB_OPERAND_TEXT || kind == TDB_OPERAND_BINARY; }

// A null address reads as an empty text, so the comparison functions and truthOf always get a
// pointer they can read one byte from.
const void* bytesOf(const TdbOperand& operand) { return operand.address ? operand.address : ""; }

void notInTable(const TdbOperand&, const TdbOperand&, size_t, TdbOperand* result) {
  *result = TDB_UnsignedOperand(0);
}

void passOn(const TdbOperand& left, const TdbOperand&, size_t, TdbOperand* result) { *result = left; }

// Text and binary may meet here, but the left operand's kind picks the comparison: text on the
// left uses TDB_CompareText, binary on the left TDB_CompareBytes. A right operand of another kind
// makes even "not equal" false.
template <uint32_t Row>
void compareText(const TdbOperand& left, const TdbOperand& right, size_t length, TdbOperand* result) {
  const bool holds = isByteKind(right.kind) &&
                     TDB_OrderSatisfies(Row, TDB_CompareText(bytesOf(left), bytesOf(right), length));
  *result = TDB_UnsignedOperand(holds);
}

template <uint32_t Row>
void compareBinary(const TdbOperand& left, const TdbOperand& right, size_t length, TdbOperand* result) {
  // A compare length of SIZE_MAX makes each binary comparison false, "not equal" included.
  const bool holds = isByteKind(right.kind) && length != SIZE_MAX &&
                     TDB_OrderSatisfies(Row, TDB_CompareBytes(bytesOf(left), bytesOf(right), length));
  *result = TDB_UnsignedOperand(holds);
}

template <uint32_t Row>
void compareNumber(const TdbOperand& left, const TdbOperand& right, size_t, TdbOperand* result) {
  bool holds = false;
  if (TDB_IsNumberKind(right.kind)) {
    // Signed and unsigned count as one class, floats as the other. Equality within a class
    // compares the raw words, so signed -1 equals unsigned 4294967295, both being 0xFFFFFFFF.
    // Order tests and mixed classes go through TDB_CompareNumbers.
    const bool sameClass = (left.kind == TDB_OPERAND_FLOAT) == (right.kind == TDB_OPERAND_FLOAT);
    if (sameClass && Row == TDB_OPROW_EQUAL) {
      holds = left.word == right.word;
    } else if (sameClass && Row == TDB_OPROW_NOT_EQUAL) {
      holds = left.word != right.word;
    } else {
      bool unordered = false;
      const int order = TDB_CompareNumbers(left.kind, left.word, right.kind, right.word, &unordered);
      // An unordered pair satisfies "not equal" and no other comparison.
      holds = unordered ? Row == TDB_OPROW_NOT_EQUAL : TDB_OrderSatisfies(Row, order);
    }
  }
  *result = TDB_UnsignedOperand(holds);
}

template <bool Inside>
void between(const TdbOperand& left, const TdbOperand& right, size_t, TdbOperand* result) {
  bool holds = false;
  // The right operand must be one of the range kinds; its two bounds are read as words of the left
  // operand's kind, so the range has to be built for that kind.
  if (right.kind >= TDB_OPERAND_RANGE && right.kind <= TDB_OPERAND_RANGE_LAST) {
    bool lowUnordered = false, highUnordered = false;
    const int fromLower = TDB_CompareNumbers(left.kind, left.word, left.kind, right.range.lower, &lowUnordered);
    const int fromUpper = TDB_CompareNumbers(left.kind, left.word, left.kind, right.range.upper, &highUnordered);
    // Both bounds belong to the range: for 10 to 20, the value 20 is inside and 21 is outside.
    // With an unordered bound or value both the inside and the outside test are false.
    if (!lowUnordered && !highUnordered)
      holds = Inside ? (fromLower >= 0 && fromUpper <= 0) : (fromLower < 0 || fromUpper > 0);
  }
  *result = TDB_UnsignedOperand(holds);
}

// A text is true when its first character is not zero, a number when its word is not zero. A
// binary operand is false.
bool truthOf(const TdbOperand& operand) {
  if (operand.kind == TDB_OPERAND_TEXT) return static_cast<const char*>(bytesOf(operand))[0] != 0;
  return TDB_IsNumberKind(operand.kind) && operand.word != 0;
}

template <uint32_t Row>
void logical(const TdbOperand& left, const TdbOperand& right, size_t, TdbOperand* result) {
  const bool a = truthOf(left), b = truthOf(right);
  bool holds;
  switch (Row) {
    case TDB_OPROW_AND: holds = a && b; break;
    case TDB_OPROW_OR: holds = a || b; break;
    case TDB_OPROW_XOR: holds = a != b; break;
    // The remaining row is "not", which looks at the left operand only.
    default: holds = !a; break;
  }
  *result = TDB_UnsignedOperand(holds);
}

// The right operand's word in the left operand's kind.
uint32_t rightWordAs(uint32_t kind, const TdbOperand& right) {
  // A text or binary right operand counts as 0 in arithmetic, so adding one leaves the left value
  // as it is.
  if (!TDB_IsNumberKind(right.kind)) return 0;
  const bool leftFloat = kind == TDB_OPERAND_FLOAT, rightFloat = right.kind == TDB_OPERAND_FLOAT;
  // Between signed and unsigned the bits are kept: signed -1 beside an unsigned left operand
  // becomes 4294967295.
  if (leftFloat == rightFloat) return right.word;
  if (leftFloat) return TDB_FloatToWord(float(TDB_NumberValue(right.kind, right.word)));
  const double value = TDB_WordToFloat(right.word);
  return kind == TDB_OPERAND_SIGNED ? uint32_t(TDB_TruncateToInt(value)) : TDB_TruncateToWord(value);
}

template <uint32_t Row>
void integerArithmetic(const TdbOperand& left, const TdbOperand& right, size_t, TdbOperand* result) {
  const bool isSigned = left.kind == TDB_OPERAND_SIGNED;
  const uint32_t a = left.word, b = rightWordAs(left.kind, right);
  // Widening to 64 bits gives minimum, maximum, division and the percentages the sign the left
  // kind asks for, and room for their intermediate products.
  const int64_t wideA = isSigned ? int64_t(int32_t(a)) : int64_t(a);
  const int64_t wideB = isSigned ? int64_t(int32_t(b)) : int64_t(b);
  const uint32_t kind = left.kind;
  switch (Row) {
    // Add, subtract and multiply work on unsigned words and wrap modulo 2^32; the low 32 bits are
    // the same for signed operands, and signed overflow is avoided.
    case TDB_OPROW_ADD: *result = TDB_NumberOperand(kind, a + b); break;
    case TDB_OPROW_SUBTRACT: *result = TDB_NumberOperand(kind, a - b); break;
    case TDB_OPROW_MULTIPLY: *result = TDB_NumberOperand(kind, a * b); break;
    // Dividing by 0 gives 0. The 64-bit quotient also covers -2147483648 / -1, which does not fit
    // in 32 signed bits and wraps back to -2147483648.
    case TDB_OPROW_DIVIDE: *result = TDB_NumberOperand(kind, b == 0 ? 0 : uint32_t(wideA / wideB)); break;
    // 30 percent of 250 is 250 * 30 / 100 = 75. Unsigned operands multiply as uint64_t because the
    // product of two full words can exceed int64_t.
    case TDB_OPROW_PERCENT_OF:
      *result = TDB_NumberOperand(kind, isSigned ? uint32_t(wideA * wideB / 100) : uint32_t(uint64_t(a) * b / 100));
      break;
    case TDB_OPROW_MINIMUM: *result = TDB_NumberOperand(kind, wideA <= wideB ? a : b); break;
    case TDB_OPROW_MAXIMUM: *result = TDB_NumberOperand(kind, wideA >= wideB ? a : b); break;
    case TDB_OPROW_BIT_AND: *result = TDB_NumberOperand(TDB_OPERAND_UNSIGNED, a & b); break;
    case TDB_OPROW_BIT_OR: *result = TDB_NumberOperand(TDB_OPERAND_UNSIGNED, a | b); break;
    case TDB_OPROW_BIT_XOR: *result = TDB_NumberOperand(TDB_OPERAND_UNSIGNED, a ^ b); break;
    case TDB_OPROW_BIT_NOT: *result = TDB_NumberOperand(TDB_OPERAND_UNSIGNED, ~a); break;
    case TDB_OPROW_RATIO:
      *result = TDB_FloatOperand(b == 0 ? 0.0f : float(wideA) / float(wideB));
      break;
    // The left operand as a percentage of the right: 30 against 120 gives 30 * 100 / 120 = 25,
    // with the fraction cut off, and 0 when the right one is 0.
    default:  // percentage
      *result = TDB_NumberOperand(TDB_OPERAND_UNSIGNED,
                       b == 0 ? 0 : isSigned ? uint32_t(wideA * 100 / wideB) : uint32_t(uint64_t(a) * 100 / b));
      break;
  }
}

template <uint32_t Row>
void floatArithmetic(const TdbOperand& left, const TdbOperand& right, size_t, TdbOperand* result) {
  const float a = TDB_WordToFloat(left.word);
  const float b = TDB_WordToFloat(rightWordAs(TDB_OPERAND_FLOAT, right));
  switch (Row) {
    case TDB_OPROW_ADD: *result = TDB_FloatOperand(a + b); break;
    case TDB_OPROW_SUBTRACT: *result = TDB_FloatOperand(a - b); break;
    case TDB_OPROW_MULTIPLY: *result = TDB_FloatOperand(a * b); break;
    case TDB_OPROW_DIVIDE: *result = TDB_FloatOperand(b == 0.0f ? 0.0f : a / b); break;
    case TDB_OPROW_PERCENT_OF: *result = TDB_FloatOperand(a * b * 0.01f); break;
    case TDB_OPROW_MINIMUM: *result = TDB_FloatOperand(b < a ? b : a); break;
    case TDB_OPROW_MAXIMUM: *result = TDB_FloatOperand(b > a ? b : a); break;
    case TDB_OPROW_RATIO: *result = TDB_FloatOperand(a / b); break;
    case TDB_OPROW_ROUND: *result = TDB_SignedOperand(TDB_TruncateToInt(a + 0.5f)); break;
    case TDB_OPROW_SQUARE_ROOT: *result = TDB_FloatOperand(std::sqrt(a)); break;
    default:  // percentage
      *result = TDB_UnsignedOperand(b == 0.0f ? 0 : TDB_TruncateToWord(a * 100.0f / b));
      break;
  }
}

// The five cells of a row stand in column order: text, binary, signed, unsigned, float. Signed and
// unsigned share a function, which reads the kind from the left operand.
#define COMPARISON_ROW(row) {compareText<row>, compareBinary<row>, compareNumber<row>, compareNumber<row>, compareNumber<row>}
#define LOGICAL_ROW(row) {logical<row>, notInTable, logical<row>, logical<row>, logical<row>}
#define ARITHMETIC_ROW(row) {notInTable, notInTable, integerArithmetic<row>, integerArithmetic<row>, floatArithmetic<row>}
#define INTEGER_ROW(row) {notInTable, notInTable, integerArithmetic<row>, integerArithmetic<row>, notInTable}
#define FLOAT_ROW(row) {notInTable, notInTable, notInTable, notInTable, floatArithmetic<row>}

}  // namespace

// TDB_OperatorRow picks a row by its place in this array, while the function inside follows the
// TDB_OPROW_ constant given to the macro. The two must agree, so a new row goes in at the position
// of its constant.
const TdbOperatorFunction TdbOperators[TDB_OPERATOR_ROWS][TDB_OPERATOR_KINDS] = {
    {passOn, passOn, passOn, passOn, passOn},
    COMPARISON_ROW(TDB_OPROW_LESS),
    COMPARISON_ROW(TDB_OPROW_LESS_EQUAL),
    COMPARISON_ROW(TDB_OPROW_EQUAL),
    COMPARISON_ROW(TDB_OPROW_GREATER),
    COMPARISON_ROW(TDB_OPROW_GREATER_EQUAL),
    COMPARISON_ROW(TDB_OPROW_NOT_EQUAL),
    {notInTable, notInTable, between<true>, between<true>, between<true>},
    {notInTable, notInTable, between<false>, between<false>, between<false>},
    LOGICAL_ROW(TDB_OPROW_AND),
    LOGICAL_ROW(TDB_OPROW_OR),
    LOGICAL_ROW(TDB_OPROW_XOR),
    LOGICAL_ROW(TDB_OPROW_NOT),
    ARITHMETIC_ROW(TDB_OPROW_ADD),
    ARITHMETIC_ROW(TDB_OPROW_SUBTRACT),
    ARITHMETIC_ROW(TDB_OPROW_DIVIDE),
    ARITHMETIC_ROW(TDB_OPROW_MULTIPLY),
    ARITHMETIC_ROW(TDB_OPROW_PERCENT_OF),
    ARITHMETIC_ROW(TDB_OPROW_MINIMUM),
    ARITHMETIC_ROW(TDB_OPROW_MAXIMUM),
    INTEGER_ROW(TDB_OPROW_BIT_AND),
    INTEGER_ROW(TDB_OPROW_BIT_OR),
    INTEGER_ROW(TDB_OPROW_BIT_XOR),
    INTEGER_ROW(TDB_OPROW_BIT_NOT),
    ARITHMETIC_ROW(TDB_OPROW_RATIO),
    FLOAT_ROW(TDB_OPROW_ROUND),
    FLOAT_ROW(TDB_OPROW_SQUARE_ROOT),
    ARITHMETIC_ROW(TDB_OPROW_PERCENTAGE),
};

TdbOperand TDB_ApplyOperator(uint32_t op, const TdbOperand& left, const TdbOperand& right,
                             size_t compareLength) {
  // Set beforehand, so an operator without a row or a left operand whose kind is 5 or more yields
  // false instead of reading past the table.
  TdbOperand result = TDB_UnsignedOperand(0);
  const uint32_t row = TDB_OperatorRow(op);
  if (row < TDB_OPERATOR_ROWS && left.kind < TDB_OPERATOR_KINDS)
    TdbOperators[row][left.kind](left, right, compareLength, &result);
  return result;
}
