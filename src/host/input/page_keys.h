#pragma once
// Keys held down in a page of the browser front end: with the pages in a
// browser, the browser has the keyboard, and the page bridge hands its keys
// on here. The keyboard devices of both input systems add them to their
// state, so the keyboard reads (and whatever polls it) see them as pressed.

#include <cstdint>

namespace host {

// The keyboard device's key index (scan code set 1, extended keys | 0x80) of
// a browser key code (KeyboardEvent.keyCode); 0 for a key without one.
int keyIndexOfBrowserCode(int browserCode);
// Holds or releases a key index (1-255; others are ignored).
void setPageKey(int keyIndex, bool down);
void releasePageKeys();
// Marks the held keys pressed (0x80) in a 256-byte keyboard state.
void addPageKeys(uint8_t* state);

}  // namespace host
