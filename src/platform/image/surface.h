#pragma once
// Software surfaces: pixel buffers the processor draws into. One surface at
// a time is current: selecting copies its descriptor into the current-surface
// state, and every drawing operation works on that copy, clipped to its clip
// rectangle. Shapes of any pixel type are drawn; a source of another type is
// converted row by row when one conversion step reaches the surface's type,
// otherwise through a temporary converted shape. Main thread only.

#include <cstdint>

#include "platform/image/shape.h"

constexpr uint32_t SURFACE_ALIVE = 0x57494E44;      // "DNIW"
constexpr uint32_t SURFACE_DESTROYED = 0x57494E6B;  // "kNIW"

// The descriptor; an opened surface is followed in its block by a 16-byte
// shape header and the pixels, a surface over a shape is the descriptor alone.
struct Surface {
  uint32_t tag;
  int32_t width;
  int32_t height;
  uint8_t type;         // pixel type code
  uint8_t bits;         // 4, 8, 15, 16, 24 or 32
  uint8_t storageBits;  // 15 stored as 16
  uint8_t bytesShift;   // log2 of the bytes per pixel: 0 for 8 bits, 1 for 15, 16 and 24, 2 for 32
  uint32_t reserved;
  int32_t clipLeft;
  int32_t clipTop;
  int32_t clipRight;   // exclusive
  int32_t clipBottom;  // exclusive
  int32_t pitch;       // bytes a row
  Shape* shape;        // the shape the pixels belong to
  uint8_t* pixels;     // the first pixel
};

// A new surface ("%dx%dx%d") of a depth given as a format number (0: the
// display's depth, 16 when that is 0); null for sides outside 1..32767,
// more than 10^9 pixels or an unknown depth.
Surface* SURFACE_openmode(int width, int height, int depth, uint32_t heapFlags);
// A surface over a shape's first level; null for a packed, block-compressed
// or unknown type.
Surface* SURFACE_create(Shape* shape, uint32_t heapFlags);
void SURFACE_destroy(Surface* surface);
// Copies the descriptor into the current-surface state (null clears it).
bool SURFACE_select(const Surface* surface);
void SURFACE_deselect();
// The current-surface copy (its tag is 0 when none is selected).
const Surface& SURFACE_current();

// Negative values become 0; each is limited to the current surface's width
// or height (the display's when none is selected).
void SURFACE_setclip(int left, int top, int right, int bottom);

// An 8888 colour as the current surface stores it, and back.
uint32_t SURFACE_packcolour(uint32_t colour);
uint32_t SURFACE_unpackcolour(uint32_t stored);
// The pixel format the current-surface state packs and draws in, as a format
// number (0: the display's depth). With no surface selected it only sets how
// colours are packed; a selected surface keeps its pixels, so the new format
// must store as many bits a pixel. False, and nothing changed, otherwise.
bool SURFACE_setpixelformat(int depth);
// The current 8888 drawing colour (the blend colour); the previous one.
// Deselecting clears it.
uint32_t SURFACE_setcolour(uint32_t colour);
uint32_t SURFACE_colour();

// Copies the shape's first level to (x, y).
void SURFACE_blitshape(const Shape* shape, int x, int y);
// The same, skipping transparent source pixels: index 255 at 8 bits, 0 at 15
// and 16 bits, black at 24 bits, alpha 0 at 32 bits.
void SURFACE_blitshape2(const Shape* shape, int x, int y);
// Blends each source pixel (as 8888) into the surface by its alpha.
void SURFACE_blitshape1(const Shape* shape, int x, int y);
// Like SURFACE_blitshape1 after multiplying each source pixel by the colour
// channel by channel ((s x c) >> 8, alpha included); alpha 0 is skipped.
void SURFACE_blittinted(const Shape* shape, int x, int y, uint32_t colour);
// Blends an 8888 colour over the rectangle.
void SURFACE_blendrect(int x, int y, int width, int height, uint32_t colour);
// Sets the rectangle to a stored value, widened to a 32-bit pattern first.
void SURFACE_fillrect(int x, int y, int width, int height, uint32_t value);
void SURFACE_fillclip(uint32_t value);
// Draws the shape scaled to width x height (nearest pixel, no transparency);
// a negative width or height mirrors it, 0 draws nothing.
void SURFACE_drawshape(const Shape* shape, int x, int y, int width, int height);
// The current surface's pixel (x, y); null outside it or with none selected.
uint8_t* SURFACE_pixeladdress(int x, int y);
