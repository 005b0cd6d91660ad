#pragma once
// The statistics brain's display units: heights, weights, money, numbers and
// percentages written for the current language (0 imperial with a decimal
// point; the others metric, with a decimal comma and their own thousands
// grouping), and players' ages at a date. Every formatter writes a
// zero-terminated text into out (capacity bytes, at least 1) and writes an
// empty text while no word tables are loaded.

#include <cstddef>
#include <cstdint>

constexpr size_t STATS_TEXT_BYTES = 64;

// "%d lbs" in language 0; otherwise kilograms with one decimal and the
// kilogram word.
void StatsBrain_FormatWeight(char* out, size_t capacity, int32_t pounds);
// Language 0: feet, an apostrophe, a blank, the inches left and a double quote
// with the flag, else the inches and a double quote; otherwise metres with two
// decimals and the metre word.
void StatsBrain_FormatHeight(char* out, size_t capacity, int32_t inches, bool feetAndInches);
// The value with `decimals` decimals and a percent sign (language 4 puts a
// blank before the sign).
void StatsBrain_FormatPercent(char* out, size_t capacity, float value, int32_t decimals);
// The value with at least one and at most `decimals` decimals, trailing zeros
// (and a point left alone) removed; the point becomes a comma with the flag.
void StatsBrain_FormatDecimal(char* out, size_t capacity, float value, bool comma, int32_t decimals);
// Thousands grouping and the decimal mark of the language, in place (text of
// at most capacity bytes with its terminator): languages 2 and 5 group with
// "." and mark with ",", languages 1, 3 and 4 group with a blank and mark
// with ","; an integer part of four characters or fewer is not grouped.
void StatsBrain_LocalizeNumber(char* text, size_t capacity);
// The value with `decimals` decimals, trailing zeros removed, localized.
void StatsBrain_FormatNumber(char* out, size_t capacity, float value, int32_t decimals);
void StatsBrain_FormatInteger(char* out, size_t capacity, int32_t value);
// Exact amounts in full; below 100,000 the amount, otherwise millions with
// one decimal: "$1.5 M" ("1,5 M$" in language 4).
void StatsBrain_FormatMoney(char* out, size_t capacity, int32_t amount, bool exact);

// Years between a birthday (month 1-12, day 1-31) and a day number, one less
// while that year's birthday has not come.
void StatsBrain_ComputeAge(int32_t* out, int32_t birthYear, int32_t birthMonth, int32_t birthDay, uint16_t date);
// The same at the current league's date, or at the default league day
// without a season.
void StatsBrain_ComputeAgeToday(int32_t* out, int32_t birthYear, int32_t birthMonth, int32_t birthDay);
