/*
 * Orders texts, bytes and numbers, and turns such an order into the answer of a comparison
 * operator. The comparisons return -1, 0 or 1, which TDB_OrderSatisfies checks against the
 * operator's row. The truncating functions convert doubles to integers with set results for NaN
 * and values out of range.
 */
#include "tdb/compare.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tdb/condition.h"

static_assert(TDB_OPERAND_SIGNED == 2 && TDB_OPERAND_UNSIGNED == 3 && TDB_OPERAND_FLOAT == 4,
              "TDB_IsNumberKind reads kinds 2 to 4 as numbers");

int TDB_CompareText(const void* a, const void* b, size_t limit) {
  const auto* left = static_cast<const uint8_t*>(a);
  const auto* right = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < limit; ++i) {
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
    if (left[i] == 0) break;
  }
  return 0;
}

int TDB_CompareBytes(const void* a, const void* b, size_t count) {
  if (count == 0) return 0;
  const int result = std::memcmp(a, b, count);
  return (result > 0) - (result < 0);
}

// Bytes are unsigned, so nothing sorts below zeros and the result is 0 or 1. For a text the first
// byte decides, as a zero there means it is empty.
int TDB_CompareWithZeros(const void* bytes, size_t count, bool isText) {
  if (!bytes || count == 0) return 0;
  const auto* data = static_cast<const uint8_t*>(bytes);
  if (isText) return data[0] != 0;
  for (size_t i = 0; i < count; ++i)
    if (data[i]) return 1;
  return 0;
}

bool TDB_OrderSatisfies(uint32_t row, int order) {
  switch (row) {
    case TDB_OPROW_LESS: return order < 0;
    case TDB_OPROW_LESS_EQUAL: return order <= 0;
    case TDB_OPROW_EQUAL: return order == 0;
    case TDB_OPROW_GREATER: return order > 0;
    case TDB_OPROW_GREATER_EQUAL: return order >= 0;
    default: return order != 0;
  }
}

int32_t TDB_TruncateToInt(double value) {
  // NaN and large values are handled first because casting them to an integer is undefined in C++.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return int32_t(value);
}

uint32_t TDB_TruncateToWord(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2e18) return UINT32_MAX;
  if (value <= -9.2e18) return 0;
  // Going through int64_t lets values wrap to their low 32 bits: -1.0 gives 0xFFFFFFFF.
  return uint32_t(uint64_t(int64_t(value)));
}

uint32_t TDB_TruncateToField(double value, bool isSigned, uint32_t width) {
  if (std::isnan(value) || width == 0) return 0;
  if (width > 32) width = 32;
  const double lowest = isSigned ? -std::ldexp(1.0, int(width) - 1) : 0.0;
  const double highest = isSigned ? std::ldexp(1.0, int(width) - 1) - 1.0 : std::ldexp(1.0, int(width)) - 1.0;
  // Values are clamped to the field's range, not wrapped: 200.0 gives 127 in a signed field of 8
  // bits, and -1.0 gives 0 in an unsigned one.
  const double clamped = std::trunc(std::clamp(value, lowest, highest));
  return uint32_t(uint64_t(int64_t(clamped)));
}

double TDB_NumberValue(uint32_t kind, uint32_t word) {
  if (kind == TDB_OPERAND_FLOAT) return TDB_WordToFloat(word);
  if (kind == TDB_OPERAND_SIGNED) return int32_t(word);
  return word;
}

int TDB_CompareNumbers(uint32_t leftKind, uint32_t leftWord, uint32_t rightKind,
                       uint32_t rightWord, bool* unordered) {
  *unordered = false;
  if (leftKind != TDB_OPERAND_FLOAT && rightKind != TDB_OPERAND_FLOAT) {
    // The left kind decides for both sides: the word 0xFFFFFFFF against 1 is less when the left is
    // signed, greater when it is unsigned.
    if (leftKind == TDB_OPERAND_SIGNED) {
      const int32_t a = int32_t(leftWord), b = int32_t(rightWord);
      return (a > b) - (a < b);
    }
    return (leftWord > rightWord) - (leftWord < rightWord);
  }
  const double a = TDB_NumberValue(leftKind, leftWord);
  const double b = TDB_NumberValue(rightKind, rightWord);
  // NaN has no order, so the 0 returned here does not mean equal; callers must look at unordered
  // first.
  if (std::isnan(a) || std::isnan(b)) {
    *unordered = true;
    return 0;
  }
  return (a > b) - (a < b);
}
