#pragma once
// The scene figures of the match's people, one per match-world handle 0 to
// 40 (the referee's is 40): what the match world reads and sets of a figure,
// its body size and whether its helmet is drawn on the head. The records
// hold no model: drawing a figure is the render scene's.

#include <cstdint>

constexpr int RENDER_PLAYER_OBJECTS = 41;

struct RenderPlayerObject {
  float bodySize = 1.0f;  // scales root motion and body extents
  uint8_t helmetOn = 1;   // the helmet is drawn on the head while set
};

// The figure of handle 0 to 40; null for any other index.
RenderPlayerObject* RENDER_GetPlayerObject(int index);
// Every figure back to its defaults (a new match's figures).
void RENDER_ResetPlayerObjects();
