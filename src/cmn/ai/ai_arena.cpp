// Least rink: one standard size whatever the rink type; no goal lines or
// corner radii yet.
#include "cmn/ai/ai_arena.h"

namespace {

// A 200 x 85 foot rink in inches.
constexpr float kStandardHalfLength = 1200.0f;
constexpr float kStandardHalfWidth = 510.0f;

float halfLength = 0;
float halfWidth = 0;

}  // namespace

void AIARENA_SetRinkSize() {
  halfLength = kStandardHalfLength;
  halfWidth = kStandardHalfWidth;
}

float AIARENA_HalfLength() { return halfLength; }

float AIARENA_HalfWidth() { return halfWidth; }
