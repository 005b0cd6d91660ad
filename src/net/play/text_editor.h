#pragma once
// The in-game text editor: a one-line popup of the menu toolkit over an item,
// editing a copy of a text with the edit keys of the packed state word
// (gamemenu/window/edit_field.h): maximum length, length, cursor, insert
// mode, the character classes allowed and the width. Keys come from the
// in-game key event ring; the cursor blinks (30 ticks shown, 40 hidden), a
// bar in insert mode, as wide as the character under it plus 2 in overwrite
// mode. An edit that makes the text wider than the item minus 55 pixels is
// taken back. A mouse button held while the editor is open is waited out and
// its release confirms.
//
// The editor steps from page 0's callbacks, once a frame: the match (and the
// peers of a lock-step match) keep running while a line is typed.

#include <cstdint>

#include "gamemenu/window/edit_field.h"

struct GMItem;

// The pixels an edited line stays narrower than its item.
constexpr int GM_TEXT_EDITOR_MARGIN = 55;
// Cursor bar width in insert mode, and what overwrite mode adds to the character.
constexpr int GM_TEXT_EDITOR_BAR = 2;

// Opens the editor over owner (at its absolute position, itemWidth by
// itemHeight) on text, a buffer of maxLength + 1 bytes. The owner's user handler hears event
// 12 once the line is confirmed (text then holds it) and 18 once it is
// cancelled (text as it was). The filter, when given, may change or swallow
// keys and is told 0 after each change. False (reported) while an editor is
// open, for bad arguments or when the popup cannot be pushed.
bool GMTextEditorOpen(GMItem* owner, char* text, int maxLength, uint32_t classes, int itemWidth, int itemHeight,
                      GMEditFilter filter);
bool GMTextEditorIsOpen();
// The open editor's field (state word and text), null when none is open.
const GMEditField* GMTextEditorField();
// The cursor as drawn: x from the editor's left edge, width, shown.
struct GMTextEditorCursor {
  int x;
  int width;
  bool shown;
};
GMTextEditorCursor GMTextEditorCursorNow();
// Pops the editor without telling its owner (the owner is going away).
void GMTextEditorAbandon();
// Widths of the first `length` characters; the menu font's unless replaced (null restores it).
void GMTextEditorSetMeasure(GMEditMeasure measure);
