#pragma once
// The edit field opened over an item: a one-item popup holding a copy of
// the field's settings with the text, drawn as a surface text and a cursor
// rectangle that blinks; the edit key handler takes key events from the
// page's event ring while that popup is on top.

#include <cstdint>

#include "gamemenu/window/edit_field.h"

struct GMItem;

// Key events of the page's ring: a holds the key code.
constexpr int32_t GM_WIN_EVENT_KEY = 1;

// settings: maximum length, character classes, width, filter and measure
// (its text and cursor are ignored); text: the starting text. The item's
// user handler hears events 12 and 18. False when the popup cannot open.
bool GMOpenEditField(GMItem* item, const GMEditField* settings, const char* text, int fontKey, uint32_t colour);
// The field of the edit popup on top, null when none is.
GMEditField* GMWinOpenEditField();
