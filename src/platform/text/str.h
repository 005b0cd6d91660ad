#pragma once
// Small string helpers: a bounded text copy, 8-bit text widened to 16-bit
// characters, and upper-casing in place.

#include <cstddef>
#include <cstdint>

// Copies source into a field of capacity bytes: at most sourceLength bytes
// of it (a field without its ending zero is read within its bounds), cut to
// capacity - 1, the rest of the field zeroed. A null source gives an empty
// text; nothing is written for a null destination or a capacity of 0.
// Returns the destination.
char* STR_copy(char* destination, size_t capacity, const char* source, size_t sourceLength = SIZE_MAX);

// Copies up to capacity - 1 bytes of source (up to its terminator) as 16-bit
// characters of the same value and terminates the copy; a null source gives
// an empty text. Nothing is written for a null destination or a capacity
// below 1. Returns the destination.
char16_t* STR_towide(char16_t* destination, const char* source, int capacity);
// Upper-cases text in place with the C library's conversion; null is left alone.
void STR_upper(char* text);
