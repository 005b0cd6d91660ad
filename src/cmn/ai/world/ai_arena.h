#pragma once
// The rink's extents as the match AI sees them: one record written once at
// match initialisation from the set-up's rink type, read everywhere.

#include <cstdint>

struct RinkExtents {
  uint8_t bigRink;  // rink types 1 and 2
  float origin;
  float blueLine;    // each blue line's distance from centre ice
  float goalLine;    // each goal line's distance from centre ice
  float halfLength;  // centre ice to the end boards
  float halfWidth;
  float width;
  float length;
};

extern RinkExtents g_RinkExtents;

// Fills the rink extents from the rink type (bits 17-18 of the set-up's rules word).
void AIARENA_SetRinkSize();
