/*
 * Copies, widens and upper-cases C strings, accepting null pointers.
 */
#include "platform/text/str.h"

#include <algorithm>
#include <cctype>
#include <cstring>

char* STR_copy(char* destination, size_t capacity, const char* source, size_t sourceLength) {
  if (!destination || capacity == 0) return destination;
  const size_t n = source ? std::min(strnlen(source, sourceLength), capacity - 1) : 0;
  if (n) std::memcpy(destination, source, n);
  // At least one byte remains here because n is at most capacity - 1: "hello" in 4 bytes becomes
  // "hel" and a zero.
  std::memset(destination + n, 0, capacity - n);
  return destination;
}

char16_t* STR_towide(char16_t* destination, const char* source, int capacity) {
  if (!destination || capacity < 1) return destination;
  int length = 0;
  if (source) {
    for (; length < capacity - 1 && source[length]; ++length)
      destination[length] = static_cast<unsigned char>(source[length]);
  }
  destination[length] = 0;
  return destination;
}

void STR_upper(char* text) {
  if (!text) return;
  // toupper is undefined for negative char values, hence the cast.
  for (; *text; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}
