/*
 * Holds one palette and its usable-entry table as shared state and turns 8888 colours into
 * indices. A conversion reads the installed lookup table if there is one and searches the palette
 * otherwise. Setting a palette leaves that lookup table alone, so the two agree only if the caller
 * installs one that matches.
 */
#include "platform/image/surface_palette.h"

#include <cstring>

#include "platform/image/shape.h"

namespace {

uint32_t palette[SURFACE_PALETTE_ENTRIES];
uint8_t usableEntries[SURFACE_PALETTE_ENTRIES] = {
#define USABLE16 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1
    USABLE16, USABLE16, USABLE16, USABLE16, USABLE16, USABLE16, USABLE16, USABLE16,
    USABLE16, USABLE16, USABLE16, USABLE16, USABLE16, USABLE16, USABLE16, USABLE16,
#undef USABLE16
};

int channel(uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

}  // namespace

void SURFACE_setpalette(const uint32_t* entries, const uint8_t* usable) {
  if (entries)
    std::memcpy(palette, entries, sizeof(palette));
  else
    std::memset(palette, 0, sizeof(palette));
  if (usable)
    std::memcpy(usableEntries, usable, sizeof(usableEntries));
  else
    std::memset(usableEntries, 1, sizeof(usableEntries));
}

const uint32_t* SURFACE_palette() { return palette; }

int SURFACE_nearestentry(uint32_t colour) {
  int best = 0;
  // -1 means no candidate yet, so the first usable entry is taken at any distance.
  int bestDistance = -1;
  for (int i = 0; i < SURFACE_PALETTE_ENTRIES; ++i) {
    if (!usableEntries[i]) continue;
    int dr = channel(colour, 16) - channel(palette[i], 16);
    int dg = channel(colour, 8) - channel(palette[i], 8);
    int db = channel(colour, 0) - channel(palette[i], 0);
    int distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

uint8_t SURFACE_indexforcolour(uint32_t colour) {
  if (const uint8_t* table = SHAPE_lookuptable()) {
    // Keeps the top five bits of red, green and blue and drops alpha: 0x00FF8040 gives 0x7C00 |
    // 0x0200 | 0x0008 = 0x7E08. The table therefore needs 32768 entries.
    uint32_t key = (colour >> 9 & 0x7C00) | (colour >> 6 & 0x03E0) | (colour >> 3 & 0x001F);
    return table[key];
  }
  return static_cast<uint8_t>(SURFACE_nearestentry(colour));
}
