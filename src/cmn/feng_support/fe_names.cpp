/*
 * Stateless text helpers for package names, file names, wide text and raw bytes. They work on the
 * caller's memory and check for null pointers before use. Localising a string object goes further:
 * it measures the word table's text, copies it into a temporary buffer and assigns that to the
 * object.
 */
#include "cmn/feng_support/fe_names.h"

#include <vector>

#include "lib/cmn/feng/fe_object.h"
#include "platform/runtime/print.h"
#include "platform/text/wordapi.h"

// The result points into name itself, so it lives no longer than name does. A name that ends in a
// slash gives an empty text, not null.
const char* FE_StripFolder(const char* name) {
  if (!name) return nullptr;
  const char* file = name;
  for (const char* at = name; *at; ++at)
    if (*at == '/' || *at == '\\') file = at + 1;
  return file;
}

void FE_FoldNameForFile(char* text) {
  if (!text) return;
  for (char* at = text; *at; ++at) {
    char folded = 0;
    // The switch is on the unsigned value: where char is signed, 0xC5 would arrive as a negative
    // number and match no case.
    switch (static_cast<unsigned char>(*at)) {
      case ' ': case '.': case '-': case '\'': case 0xA7: case 0x9C: folded = '_'; break;
      case 0xC5: case 0xC4: folded = 'A'; break;
      case 0xD6: folded = 'O'; break;
      case 0xDC: folded = 'U'; break;
      case 0xE5: case 0xE4: case 0xE0: case 0xE2: folded = 'a'; break;
      case 0xEB: case 0xE8: case 0xE9: case 0xEA: folded = 'e'; break;
      case 0xEF: case 0xEE: folded = 'i'; break;
      case 0xF6: case 0xF4: folded = 'o'; break;
      case 0xFC: case 0xF9: case 0xFB: folded = 'u'; break;
      case 0xE7: folded = 'c'; break;
      default: break;
    }
    if (folded) *at = folded;
  }
}

size_t FE_CopyWide(uint16_t* destination, size_t capacity, const uint16_t* source) {
  if (!destination || capacity == 0) return 0;
  size_t n = 0;
  // One place stays free for the terminator: with capacity 4, a text of six characters is cut to
  // three and the zero goes to index 3.
  if (source)
    while (n + 1 < capacity && source[n]) {
      destination[n] = source[n];
      ++n;
    }
  destination[n] = 0;
  return n;
}

uint32_t BytesToIntBigEndian(const uint8_t* bytes, int n) {
  if (!bytes || n < 0 || n > 4) {
    PRINT_print(PRINT_GENERAL, "BytesToIntBigEndian - %d bytes refused\n", n);
    return 0;
  }
  uint32_t value = 0;
  for (int i = 0; i < n; ++i) value = value << 8 | bytes[i];
  return value;
}

void FE_LocaliseString(FEString* string) {
  if (!string) return;
  const int length = WORDAPI_length(string->labelHash);
  std::vector<char16_t> wide(static_cast<size_t>(length) + 1);
  WORDAPI_copywide(string->labelHash, wide.data(), length + 1);
  string->wide.Assign(reinterpret_cast<const uint16_t*>(wide.data()));
  string->flags |= FEOBJ_CHANGED;
}
