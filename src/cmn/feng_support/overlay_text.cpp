/*
 * Prepares overlay text in bounded buffers: it breaks lines at blanks, expands a small printf-like
 * format from typed arguments, reduces escaped percent signs and fetches words from the overlay
 * table. Formatting and unescaping both write through BoundedText, which drops what does not fit
 * and keeps the buffer terminated. Word lookup loads its table on demand, but only while an
 * overlay system exists.
 */
#include "cmn/feng_support/overlay_text.h"

#include <cstring>

#include "cmn/feng_support/overlay_system.h"
#include "platform/text/wordapi.h"

// Copies one line of whole words and returns where the next line starts. With "ab cd ef" and width
// 6, "ab" is taken, "ab cd" ends at 5 and still fits, and the full text ends at 8 and does not, so
// "ab cd" is copied and "ef" returned. The first word is taken even when it is wider than the
// width, so each call on non-empty text moves forward.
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
  // The capacity limits only the copy. The returned position follows the words taken, so
  // characters cut here do not reappear on the next line.
  const size_t copied = taken < capacity - 1 ? taken : capacity - 1;
  std::memcpy(destination, text, copied);
  destination[copied] = 0;
  return taken < length ? text + taken + 1 : text + length;
}

namespace {

// Appends to a bounded, always terminated buffer.
struct BoundedText {
  char* out;
  size_t capacity;
  size_t length = 0;

  void Put(char c) {
    // One byte is held back for the terminator, so length stays below capacity; this needs a
    // capacity of at least 1, which the callers check first.
    if (length + 1 < capacity) out[length++] = c;
    out[length] = 0;
  }
  void PutPadded(const char* text, size_t textLength, int width, bool left, char pad) {
    const size_t fill = width > 0 && static_cast<size_t>(width) > textLength ? width - textLength : 0;
    if (!left)
      for (size_t i = 0; i < fill; ++i) Put(pad);
    for (size_t i = 0; i < textLength; ++i) Put(text[i]);
    if (left)
      for (size_t i = 0; i < fill; ++i) Put(' ');
  }
};

// Up to two digits of a width or precision.
int readCount(const char*& at) {
  int value = 0;
  for (int digits = 0; digits < 2 && *at >= '0' && *at <= '9'; ++digits) value = value * 10 + (*at++ - '0');
  return value;
}

void putNumber(BoundedText& text, int value, int width, int precision, bool left, bool zero) {
  char digits[16];
  int count = 0;
  // Negating in unsigned arithmetic keeps the lowest int valid, whose positive value does not fit
  // in an int.
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  while (count < precision && count < 12) digits[count++] = '0';
  // Digits are gathered last to first, so the sign goes in last and comes out in front once the
  // order is reversed.
  if (value < 0) digits[count++] = '-';
  char ordered[16];
  for (int i = 0; i < count; ++i) ordered[i] = digits[count - 1 - i];
  if (zero && !left && precision < 0 && value >= 0) {
    text.PutPadded(ordered, static_cast<size_t>(count), width, false, '0');
  } else if (zero && !left && precision < 0) {
    // The sign must come before the zeros: -5 with width 4 writes "-" and then "5" padded to 3,
    // giving "-005".
    text.Put('-');
    text.PutPadded(ordered + 1, static_cast<size_t>(count - 1), width - 1, false, '0');
  } else {
    text.PutPadded(ordered, static_cast<size_t>(count), width, left, ' ');
  }
}

}  // namespace

// Returns the number of characters stored, without the terminator; unlike snprintf it does not
// report the length that uncut text would have had.
size_t OVERLAY_Format(char* out, size_t capacity, const char* format, const OverlayArg* args, size_t count) {
  if (!out || capacity == 0) return 0;
  BoundedText text{out, capacity};
  out[0] = 0;
  if (!format) return 0;
  const OverlayArg* next = args;
  const OverlayArg* end = args ? args + count : args;
  for (const char* at = format; *at;) {
    if (*at != '%') {
      text.Put(*at++);
      continue;
    }
    ++at;
    if (*at == '%') {
      text.Put('%');
      ++at;
      continue;
    }
    bool left = false, zero = false;
    for (; *at == '-' || *at == '0'; ++at) (*at == '-' ? left : zero) = true;
    const int width = readCount(at);
    int precision = -1;
    if (*at == '.') {
      ++at;
      precision = readCount(at);
    }
    const char conversion = *at;
    // A format that ends inside a conversion stops here and keeps the text written so far.
    if (!conversion) break;
    ++at;
    // An unknown conversion is skipped without using up an argument, so later ones keep their
    // pairing. Once the arguments run out, further conversions write nothing.
    if (conversion != 'd' && conversion != 'i' && conversion != 'c' && conversion != 's') continue;
    if (next == end) continue;
    const OverlayArg& arg = *next++;
    if (conversion == 's') {
      // A number given to %s is still printed, with its precision ignored. Text given to %d or %c
      // uses up its argument and writes nothing.
      if (!arg.isText) {
        putNumber(text, arg.number, width, -1, left, false);
        continue;
      }
      size_t length = std::strlen(arg.text);
      if (precision >= 0 && length > static_cast<size_t>(precision)) length = static_cast<size_t>(precision);
      text.PutPadded(arg.text, length, width, left, ' ');
    } else if (!arg.isText) {
      if (conversion == 'c') {
        const char c = static_cast<char>(arg.number);
        text.PutPadded(&c, 1, width, left, ' ');
      } else {
        putNumber(text, arg.number, width, precision, left, zero);
      }
    }
  }
  return text.length;
}

// Turns "%%" into "%" and drops a lone "%" but keeps the character after it, so "50%% %d" becomes
// "50% d".
void OVERLAY_Unescape(char* out, size_t capacity, const char* text) {
  if (!out || capacity == 0) return;
  BoundedText bounded{out, capacity};
  out[0] = 0;
  if (!text) return;
  for (const char* at = text; *at; ++at) {
    if (*at != '%') {
      bounded.Put(*at);
    } else if (at[1] == '%') {
      bounded.Put('%');
      ++at;
    }
  }
}

const char* OVERLAY_Word(int n) {
  if (n < 0) return "";
  if (OverlaySystem::Instance()) {
    WordTables* words = WORDAPI_get();
    if (!words) words = WORDAPI_create();
    // Word 0 serves as the probe: if it is missing, the table is taken as not loaded and is read
    // in before the lookup.
    if (words && WORDAPI_text(OVERLAY_WORD_TABLE, 0) == WORDAPI_MISSING)
      WORDAPI_loadtable(words, OVERLAY_WORD_TABLE, OVERLAY_WORD_MEMBER);
  }
  return WORDAPI_text(OVERLAY_WORD_TABLE, n);
}
