#pragma once
// The puck's frame step: free flight or the carrier, contacts with the boards
// and glass, the goal-mouth test, the lodged puck, and the possession clock
// with its game events; and the stage positions peers compare.

#include <cstdint>

class tPuck;

// Where the puck was after each stage of the last update (1-8).
enum PuckStage : int {
  PUCK_STAGE_START = 1,
  PUCK_STAGE_FLIGHT = 2,
  PUCK_STAGE_PICKUPS = 3,
  PUCK_STAGE_CONTACTS = 4,
  PUCK_STAGE_SWEEP = 5,
  PUCK_STAGE_FOLLOW = 6,
  PUCK_STAGE_BRANCH = 7,
  PUCK_STAGE_NETS = 8,
};

// A loose puck this long (the counter's value) sends the long-loose event once.
constexpr int32_t PUCK_LONG_LOOSE_FRAMES = -256;

void PUCK_Update(tPuck* puck);
// Counts possession (0 while play is stopped, up while carried, down while
// loose) and sends the possession, bounce, long-loose and wide-shot events.
void PUCK_UpdatePossessionClock(tPuck* puck);
