#include "cmn/feng_support/overlay_text.h"

#include <cstring>

const char* SkipBlanksCopy(char* destination, size_t capacity, const char* text, int width) {
  if (!destination || capacity == 0) return text;
  destination[0] = 0;
  if (!text) return text;
  const size_t length = std::strlen(text);
  // The end of the first word, then of each word that still ends before width.
  const char* blank = std::strchr(text, ' ');
  size_t taken = blank ? static_cast<size_t>(blank - text) : length;
  while (taken < length) {
    const char* next = std::strchr(text + taken + 1, ' ');
    const size_t end = next ? static_cast<size_t>(next - text) : length;
    if (end >= static_cast<size_t>(width)) break;
    taken = end;
  }
  const size_t copied = taken < capacity - 1 ? taken : capacity - 1;
  std::memcpy(destination, text, copied);
  destination[copied] = 0;
  return taken < length ? text + taken + 1 : text + length;
}
