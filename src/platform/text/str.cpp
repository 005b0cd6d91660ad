#include "platform/text/str.h"

#include <cctype>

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
  for (; *text; ++text) *text = static_cast<char>(std::toupper(static_cast<unsigned char>(*text)));
}
