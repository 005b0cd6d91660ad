#pragma once
// Text helpers of the overlay packages.

#include <cstddef>

// Word wrapping: copies into destination (capacity bytes, terminated) the
// first word of text and every following word whose end lies less than
// width characters from the start; words are separated by single blanks.
// Returns where the rest begins (past the blank before the first word left
// out), or the text's end when everything fit.
const char* SkipBlanksCopy(char* destination, size_t capacity, const char* text, int width);
