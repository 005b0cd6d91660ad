#pragma once
// The sound cues the match AI asks for directly, outside the game events.

// The goalie's recovery toward a loose puck: positional sound 77 at the puck.
void CUE_GoalieRecoverySound();
