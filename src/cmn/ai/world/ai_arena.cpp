/*
 * Fills the shared rink record with fixed lengths and a width of 4800 for the big rink or 4080
 * otherwise, so halfWidth becomes 2400 or 2040.
 */
#include "cmn/ai/world/ai_arena.h"

#include "cmn/ai/game_setup.h"

RinkExtents g_RinkExtents;

namespace {

constexpr float kBlueLine = 1316.0f;
constexpr float kGoalLine = 4176.0f;
constexpr float kHalfLength = 4800.0f;
constexpr float kLength = 9600.0f;
constexpr float kBigRinkWidth = 4800.0f;
constexpr float kRinkWidth = 4080.0f;

}  // namespace

void AIARENA_SetRinkSize() {
  bool big = GAMESETUP_TwoBitOption();
  float width = big ? kBigRinkWidth : kRinkWidth;
  g_RinkExtents = {static_cast<uint8_t>(big ? 1 : 0), 0.0f, kBlueLine, kGoalLine, kHalfLength, width * 0.5f, width,
                   kLength};
}
