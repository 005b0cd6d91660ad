#pragma once
// The software surfaces' current palette: 256 entries of 8888 (blue, green,
// red, alpha bytes, all zero at start) with a table of usable entries (all
// usable at start). 8-bit surfaces and the conversions to 8 bits read it.

#include <cstdint>

constexpr int SURFACE_PALETTE_ENTRIES = 256;

// Sets the palette (entries null: all zero) and the usable-entry table
// (null: every entry usable).
void SURFACE_setpalette(const uint32_t* entries, const uint8_t* usable);
const uint32_t* SURFACE_palette();
// The usable entry nearest to an 8888 colour by (dr^2 + dg^2 + db^2), the
// first one on equal distance; 0 when no entry is usable.
int SURFACE_nearestentry(uint32_t colour);
// The palette index for an 8888 colour: the colour lookup table (shape.h) at
// the colour's 15 top bits when one is installed, else the nearest entry.
uint8_t SURFACE_indexforcolour(uint32_t colour);
