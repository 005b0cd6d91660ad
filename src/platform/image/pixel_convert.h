#pragma once
// Single conversion steps between pixel types: the 12 conversion classes,
// the fixed step table (from the class of the current type toward the class
// of the target, the next type to convert to) and the row converters of each
// step. A row converter turns one row of width pixels of its source type
// into its destination type; rows of 4-bit types start on a byte.

#include <cstdint>

#include "platform/image/shape.h"

constexpr int PIXEL_CLASSES = 12;

// Palettes for the steps out of the palette types: the source palette
// expanded to 8888 and, for a step to a 16-bit type, converted once more.
struct PixelPalettes {
  uint32_t argb[256];
  uint16_t words[256];
};

using RowConverter = void (*)(uint8_t* destination, const uint8_t* source, int width, const PixelPalettes& palettes);

// The class of a type or palette code (0..11), -1 for a code in no class.
int PIXEL_class(int code);
// The next type of a step from one class toward another (both 0..11).
uint8_t PIXEL_nexttype(int fromClass, int toClass);
// The converter of one step; alphaBit chooses the first converter table,
// whose 'x' to '~' step sets the alpha bit. Null when the pair has none.
RowConverter PIXEL_converter(int from, int to, bool alphaBit);
// True when the step from one type to the next reads a palette.
bool PIXEL_readspalette(int from, int to);

// Expands the palette a shape's pixels index: its first palette block; for a
// 'd' shape without one a white palette whose alpha is the index; for any
// other the surfaces' current palette. False (reported) for a palette code
// whose entries are not known.
bool PIXEL_expandpalette(const Shape* shape, PixelPalettes& palettes);
// Converts the expanded palette for a step to a 16-bit type: to 4444 when
// the final target is 'm', else to 1555 for a 15-bit step, else to 565.
void PIXEL_palettewords(PixelPalettes& palettes, int stepTarget, int finalTarget);

// Single pixels between 8888 and the 16-bit layouts (the '}' row rules).
uint16_t PIXEL_to565(uint32_t argb);
uint16_t PIXEL_to1555(uint32_t argb);
uint16_t PIXEL_to4444(uint32_t argb);
uint32_t PIXEL_from565(uint16_t value);
uint32_t PIXEL_from1555(uint16_t value);
uint32_t PIXEL_from4444(uint16_t value);
uint32_t PIXEL_to2101010(uint32_t argb);
uint32_t PIXEL_from2101010(uint32_t value);
uint32_t PIXEL_to6666(uint32_t argb);
uint32_t PIXEL_from6666(uint32_t value);
