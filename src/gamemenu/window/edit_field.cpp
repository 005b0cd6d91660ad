/*
 * Applies key presses to a short text held in a fixed buffer, with limits, length, cursor, mode
 * and width packed into one state word. GMEditKey filters a key, then reports Enter or Escape to
 * the item's user handler, moves the cursor, deletes, or passes a character through allowed to
 * typeChar. Changes to length or cursor go through store, which also terminates the text.
 * GMEditInit builds the state word the other calls read, so it has to run first.
 */
#include "gamemenu/window/edit_field.h"

#include <cstring>

#include "gamemenu/menu_toolkit.h"
#include "platform/runtime/print.h"
#include "platform/text/wordapi.h"

namespace {

constexpr int kCursorOffset = 21;
constexpr int kSoundEnter = 0;
constexpr int kSoundEscape = 1;
constexpr int kSoundKey = 9;

// Replaces bits 6-17 and leaves the rest of the word alone: length 5 with cursor 2 sets 0x140 and
// 0x2000. Both values must lie in 0..63, because neither is masked and a larger one would spill
// into the neighbouring bits.
void store(GMEditField* f, int length, int cursor) {
  f->state = (f->state & ~0x3FFC0u) | (static_cast<uint32_t>(length) << 6) | (static_cast<uint32_t>(cursor) << 12);
  f->text[length] = '\0';
}

bool allowed(uint32_t state, int c) {
  // Tested before the classes, so a scan-code key GMEditKey has no case for, such as 0x4800, is
  // refused even with GM_EDIT_ANY.
  if (c < 1 || c > 255) return false;
  if (state & GM_EDIT_ANY) return true;
  if ((state & GM_EDIT_DIGITS) && c >= '0' && c <= '9') return true;
  if ((state & GM_EDIT_STOP) && c == '.') return true;
  if (state & GM_EDIT_LETTERS) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 128) return true;
    if (c == ' ' || c == '\'' || c == '_') return true;
  }
  return false;
}

int measure(const GMEditField* f, int length) { return f->measure ? f->measure(f->text, length) : 0; }

void tell(GMEditField* f, int event) {
  if (f->item && f->item->userHandler) f->item->userHandler(f->item, event);
}

// A printable key at the cursor; false when it changes nothing.
bool typeChar(GMEditField* f, int c) {
  const int most = GMEditMaxLength(f->state);
  int length = GMEditLength(f->state);
  int cursor = GMEditCursor(f->state);
  char before[GM_EDIT_MOST_LENGTH + 1];
  // The width is known only after the edit has been made, so the old text is kept to be put back
  // if the new one is too wide.
  std::memcpy(before, f->text, sizeof before);
  if (f->state & GM_EDIT_INSERT) {
    if (length >= most || (c == ' ' && cursor == 0)) return false;
    // The old terminator is not moved, since store writes a new one. With length below most, the
    // new length is at most 63 and the terminator still fits the buffer.
    std::memmove(f->text + cursor + 1, f->text + cursor, static_cast<size_t>(length - cursor));
    f->text[cursor] = static_cast<char>(c);
    ++length;
    ++cursor;
  } else if (cursor >= most) {
    return false;
  } else if (c == ' ' && cursor == 0) {
    if (length == 0) return false;
    // A space typed over the first character removes that character, so no leading space is
    // stored: "abc" becomes "bc" with the cursor still at 0.
    std::memmove(f->text, f->text + 1, static_cast<size_t>(length - 1));
    --length;
  } else {
    f->text[cursor] = static_cast<char>(c);
    // Past the last character, overwriting turns into appending, so only then does the length
    // grow.
    if (cursor == length) ++length;
    ++cursor;
  }
  const uint32_t oldState = f->state;
  store(f, length, cursor);
  if (f->measure && measure(f, length) > GMEditWidth(f->state)) {
    std::memcpy(f->text, before, sizeof before);
    f->state = oldState;
    return false;
  }
  return true;
}

}  // namespace

void GMEditInit(GMEditField* field, const char* text, int maxLength, uint32_t classes, int widthPixels) {
  if (!field) return;
  // The text may be the field's own.
  char start[GM_EDIT_MOST_LENGTH + 1] = {};
  // This copy must come before the field is cleared below. At most 63 bytes go into 64 zeroed
  // ones, so start stays terminated.
  if (text) std::memcpy(start, text, strnlen(text, GM_EDIT_MOST_LENGTH));
  text = start;
  // These three survive the reset, so a caller sets them before the call; measure is already
  // needed for cursorX at the end.
  const GMEditFilter filter = field->filter;
  GMItem* item = field->item;
  const GMEditMeasure measureFn = field->measure;
  *field = GMEditField{};
  field->filter = filter;
  field->item = item;
  field->measure = measureFn;
  if (maxLength < 0 || maxLength > GM_EDIT_MOST_LENGTH) {
    PRINT_print(PRINT_GENERAL, "GMEditInit - maximum length %d cut to %d\n", maxLength, GM_EDIT_MOST_LENGTH);
    maxLength = maxLength < 0 ? 0 : GM_EDIT_MOST_LENGTH;
  }
  const int length = static_cast<int>(strnlen(text, static_cast<size_t>(maxLength)));
  if (length) std::memcpy(field->text, text, static_cast<size_t>(length));
  // The width gets the nine bits 23-31, which hold 0 to 511 pixels; a negative width counts as 0.
  field->state = static_cast<uint32_t>(maxLength) | GM_EDIT_INSERT |
                 (classes & (GM_EDIT_DIGITS | GM_EDIT_LETTERS | GM_EDIT_STOP | GM_EDIT_ANY)) |
                 (static_cast<uint32_t>(widthPixels < 0 ? 0 : widthPixels) << GM_EDIT_WIDTH_SHIFT);
  store(field, length, length);
  field->cursorX = measure(field, length) + kCursorOffset;
}

int GMEditKey(GMEditField* f, int key) {
  if (!f) return 0;
  key = WORDAPI_filterchar(key);
  // A key of 0 is not passed on here, because the filter takes 0 as the notice that an edit was
  // accepted.
  if (key && f->filter) key = f->filter(f->item, key);
  if (!key) return 0;
  int length = GMEditLength(f->state);
  int cursor = GMEditCursor(f->state);
  bool changed = false;
  switch (key) {
    case GM_KEY_ENTER:
      GMPlayMenuSound(kSoundEnter);
      // Nothing touches f after this call, since the handler may close the popup that owns the
      // field.
      tell(f, GM_EV_ACTIVATE);
      return 1;
    case GM_KEY_ESCAPE:
      GMPlayMenuSound(kSoundEscape);
      tell(f, GM_EV_BACK);
      return 1;
    case GM_KEY_INSERT:
      f->state ^= GM_EDIT_INSERT;
      return 1;
    case GM_KEY_BACKSPACE:
      if (cursor > 0) {
        // With "abcd" and the cursor at 2, "cd" moves down to index 1, giving "acd" with the
        // cursor at 1.
        std::memmove(f->text + cursor - 1, f->text + cursor, static_cast<size_t>(length - cursor));
        store(f, length - 1, cursor - 1);
        changed = true;
      }
      break;
    case GM_KEY_DELETE:
      if (cursor < length) {
        std::memmove(f->text + cursor, f->text + cursor + 1, static_cast<size_t>(length - cursor - 1));
        store(f, length - 1, cursor);
        changed = true;
      }
      break;
    case GM_KEY_HOME:
    case GM_KEY_END:
    case GM_KEY_LEFT:
    case GM_KEY_RIGHT: {
      int to = key == GM_KEY_HOME ? 0 : key == GM_KEY_END ? length : key == GM_KEY_LEFT ? cursor - 1 : cursor + 1;
      if (to < 0) to = 0;
      if (to > length) to = length;
      // Left at the start or Right at the end is clamped back to the same place, so the key counts
      // as not accepted and makes no sound.
      changed = to != cursor;
      store(f, length, to);
      break;
    }
    default: {
      const int c = key == GM_KEY_TAB ? ' ' : key;
      changed = allowed(f->state, c) && typeChar(f, c);
      break;
    }
  }
  if (!changed) return 0;
  GMPlayMenuSound(kSoundKey);
  if (f->filter) f->filter(f->item, 0);
  f->cursorX = measure(f, GMEditCursor(f->state)) + kCursorOffset;
  return 1;
}

bool GMEditBlink(GMEditField* f, uint32_t tick) {
  // The signed difference keeps the test right when the tick counter wraps: tick 5 against
  // nextBlink 0xFFFFFFF0 gives 21, so the blink is due.
  if (!f || static_cast<int32_t>(tick - f->nextBlink) < 0) return false;
  f->cursorShown = !f->cursorShown;
  f->nextBlink = tick + (f->cursorShown ? GM_EDIT_CURSOR_SHOWN_TICKS : GM_EDIT_CURSOR_HIDDEN_TICKS);
  return true;
}

int GMEditCursorWidth(const GMEditField* f) {
  if (!f || (f->state & GM_EDIT_INSERT)) return 2;
  const int cursor = GMEditCursor(f->state);
  if (cursor >= GMEditLength(f->state) || !f->measure) return 2;
  // The character's width is the difference of two prefix widths: 38 pixels with it and 30 without
  // give 8, plus 2 makes 10.
  return f->measure(f->text, cursor + 1) - f->measure(f->text, cursor) + 2;
}
