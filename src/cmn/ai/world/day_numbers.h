#pragma once
// Day numbers: a 16-bit count of days from 1 January 1900 (day 0). Every year
// divisible by 4 is a leap year, 1900 included.

#include <cstdint>

uint16_t DATE_ToDayNumber(uint16_t year, uint16_t month, uint16_t day);
void DATE_FromDayNumber(uint16_t number, uint16_t* year, uint16_t* month, uint16_t* day);
