#pragma once
// Small string helpers: 8-bit text widened to 16-bit characters, and
// upper-casing in place.

// Copies up to capacity - 1 bytes of source (up to its terminator) as 16-bit
// characters of the same value and terminates the copy; a null source gives
// an empty text. Nothing is written for a null destination or a capacity
// below 1. Returns the destination.
char16_t* STR_towide(char16_t* destination, const char* source, int capacity);
// Upper-cases text in place with the C library's conversion; null is left alone.
void STR_upper(char* text);
