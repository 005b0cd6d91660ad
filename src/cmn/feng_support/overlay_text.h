#pragma once
// Text helpers of the overlay packages.

#include <cstddef>
#include <initializer_list>

// Word wrapping: copies into destination (capacity bytes, terminated) the
// first word of text and every following word whose end lies less than
// width characters from the start; words are separated by single blanks.
// Returns where the rest begins (past the blank before the first word left
// out), or the text's end when everything fit.
const char* SkipBlanksCopy(char* destination, size_t capacity, const char* text, int width);

// One argument of OVERLAY_Format: a number or a text.
struct OverlayArg {
  OverlayArg(int value) : number(value) {}  // NOLINT: arguments convert in place
  OverlayArg(const char* value) : text(value ? value : ""), isText(true) {}  // NOLINT
  int number = 0;
  const char* text = nullptr;
  bool isText = false;
};

// printf-style formatting for formats that come from data (localised words):
// the conversions d, i, c and s with the flags '-' and '0', a width and a
// precision of at most two digits each, and "%%". A conversion without an
// argument left, or of the wrong kind (a text for d, i or c), prints nothing;
// a number for s prints as decimal; anything else after '%' is dropped. Never
// reads past the arguments given. Writes into out (capacity bytes, cut and
// terminated); returns the length written.
size_t OVERLAY_Format(char* out, size_t capacity, const char* format, const OverlayArg* args, size_t count);
inline size_t OVERLAY_Format(char* out, size_t capacity, const char* format, std::initializer_list<OverlayArg> args) {
  return OVERLAY_Format(out, capacity, format, args.begin(), args.size());
}

// A text as the message block stores it: "%%" becomes "%" and a single '%'
// is dropped. Cut to capacity and terminated.
void OVERLAY_Unescape(char* out, size_t capacity, const char* text);

// The HUD's words: table 1, read from the word file's in-game member "game"
// (the front end keeps its own words in table 0).
constexpr int OVERLAY_WORD_TABLE = 1;
constexpr int OVERLAY_WORD_MEMBER = 1;

// The HUD's word n, its table read from the word file on first use while the
// overlay system is up; "" for a negative n.
const char* OVERLAY_Word(int n);
