#pragma once
// Three-way comparisons by type, shared by the index order, index seeks and the
// operator table of conditions.

#include <cstddef>
#include <cstdint>
#include <cstring>

// Unsigned characters up to limit bytes, stopping at a zero byte.
int TDB_CompareText(const void* a, const void* b, size_t limit);
// Unsigned bytes over count bytes.
int TDB_CompareBytes(const void* a, const void* b, size_t count);

// Text (stopping at a zero byte) or bytes against zeros of the same length: 0
// when they hold nothing else (or for null), 1 when they are greater.
int TDB_CompareWithZeros(const void* bytes, size_t count, bool isText);

// Kinds 2 (signed), 3 (unsigned) and 4 (float), as TdbOperandKind numbers them.
inline bool TDB_IsNumberKind(uint32_t kind) { return kind >= 2 && kind <= 4; }
// Whether a three-way order satisfies a comparison row (< <= = > >= !=).
bool TDB_OrderSatisfies(uint32_t row, int order);
// Numbers of kinds 2 (signed), 3 (unsigned) and 4 (float). Two integers compare
// as the left kind says (signed or unsigned); an integer against a float compares
// their values; a NaN makes the result 0 and sets *unordered.
int TDB_CompareNumbers(uint32_t leftKind, uint32_t leftWord, uint32_t rightKind,
                       uint32_t rightWord, bool* unordered);

inline float TDB_WordToFloat(uint32_t word) {
  float value;
  std::memcpy(&value, &word, 4);
  return value;
}
inline uint32_t TDB_FloatToWord(float value) {
  uint32_t word;
  std::memcpy(&word, &value, 4);
  return word;
}
// Truncation toward zero that saturates instead of overflowing (NaN gives 0).
int32_t TDB_TruncateToInt(double value);
// Truncation to an integer taken modulo 2^32 (NaN gives 0).
uint32_t TDB_TruncateToWord(double value);
// Truncation toward zero into a bit field of width 1 to 32, saturating at the
// field's range (signed: two's complement; NaN gives 0); the field's bits.
uint32_t TDB_TruncateToField(double value, bool isSigned, uint32_t width);
// A number operand's value as a double.
double TDB_NumberValue(uint32_t kind, uint32_t word);
