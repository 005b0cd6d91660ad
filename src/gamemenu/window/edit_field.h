#pragma once
// The edit field's text and its keys. The state word packs the field:
// bits 0-5 the maximum length, 6-11 the current length, 12-17 the cursor,
// 0x40000 insert mode (clear: overwrite), the character classes allowed
// (0x80000 digits; 0x100000 letters, space, apostrophe, underscore and
// codes 128-255; 0x200000 the full stop; 0x400000 any code 1-255) and from
// bit 23 the field's width in pixels.

#include <cstdint>

struct GMItem;

constexpr uint32_t GM_EDIT_INSERT = 0x40000;
constexpr uint32_t GM_EDIT_DIGITS = 0x80000;
constexpr uint32_t GM_EDIT_LETTERS = 0x100000;
constexpr uint32_t GM_EDIT_STOP = 0x200000;
constexpr uint32_t GM_EDIT_ANY = 0x400000;
constexpr int GM_EDIT_WIDTH_SHIFT = 23;
constexpr int GM_EDIT_MOST_LENGTH = 63;

// Key codes as the keyboard gives them: characters, and the scan code in
// the high byte for the keys without one.
constexpr int GM_KEY_BACKSPACE = 0x08;
constexpr int GM_KEY_TAB = 0x09;
constexpr int GM_KEY_ENTER = 0x0D;
constexpr int GM_KEY_ESCAPE = 0x1B;
constexpr int GM_KEY_HOME = 0x4700;
constexpr int GM_KEY_LEFT = 0x4B00;
constexpr int GM_KEY_RIGHT = 0x4D00;
constexpr int GM_KEY_END = 0x4F00;
constexpr int GM_KEY_INSERT = 0x5200;
constexpr int GM_KEY_DELETE = 0x5300;

// Cursor blink: shown and hidden, in ticks.
constexpr uint32_t GM_EDIT_CURSOR_SHOWN_TICKS = 30;
constexpr uint32_t GM_EDIT_CURSOR_HIDDEN_TICKS = 40;

// May replace a key or veto it with 0; told key 0 after each accepted key.
using GMEditFilter = int (*)(GMItem* item, int key);
// Width in pixels of the first `length` characters of a text.
using GMEditMeasure = int (*)(const char* text, int length);

struct GMEditField {
  uint32_t state;
  char text[GM_EDIT_MOST_LENGTH + 1];
  uint32_t nextBlink;
  bool cursorShown;
  GMEditFilter filter;
  // The item whose user handler hears events 12 and 18.
  GMItem* item;
  // Without one, no width limit applies.
  GMEditMeasure measure;
  // Where the cursor is drawn: the text's width before it plus 21.
  int cursorX;
};

inline int GMEditMaxLength(uint32_t state) { return static_cast<int>(state & 63); }
inline int GMEditLength(uint32_t state) { return static_cast<int>((state >> 6) & 63); }
inline int GMEditCursor(uint32_t state) { return static_cast<int>((state >> 12) & 63); }
inline int GMEditWidth(uint32_t state) { return static_cast<int>(state >> GM_EDIT_WIDTH_SHIFT); }

// Sets up a field: the text (cut to the maximum), cursor at its end, insert mode.
void GMEditInit(GMEditField* field, const char* text, int maxLength, uint32_t classes, int widthPixels);
// One key; nonzero when it was accepted (text, cursor or mode changed, or Enter/Escape sent).
int GMEditKey(GMEditField* field, int key);
// Blinks the cursor; true when it changed (its rectangle needs redrawing).
bool GMEditBlink(GMEditField* field, uint32_t tick);
// The cursor rectangle's width: 2 in insert mode, the character under it plus 2 in overwrite mode.
int GMEditCursorWidth(const GMEditField* field);
