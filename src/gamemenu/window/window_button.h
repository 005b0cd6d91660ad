#pragma once
// The window art table (pictures by number, filled by the screen that uses
// the toolkit: 235-256 the scroll bar and arrow pieces, 300-307 the toggle
// pictures) and the picture button: an animation of art pictures at 5 ticks
// a frame and an invisible hit rectangle, played forwards when the button
// is highlighted and backwards when the highlight goes.

#include <cstdint>

struct GMItem;
struct Shape;

constexpr int GM_WIN_BUTTON_TICKS = 5;
constexpr int GM_WIN_BUTTON_SOUND_ROW = 22;

// The table is the caller's and must outlive the items made from it; null empties it.
void GMSetWinArt(Shape* const* pictures, int count);
// Null outside the table.
Shape* GMWinArt(int index);

// False when the pictures index..index+frames-1 are not all in the table, or without memory.
bool GMInitWinButton(GMItem* item, int artIndex, int frames, int x, int y, int hitX, int hitY, int hitWidth,
                     int hitHeight);
