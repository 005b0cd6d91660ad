#pragma once
// Gameplay sliders: the tuning values the match reads, here the teams' bias slots.

constexpr int SLIDERS_PLAYER_BIAS_SLOT = 280;  // 280 team 0, 281 team 1
constexpr int SLIDERS_GOALIE_BIAS_SLOT = 282;  // 282 team 0, 283 team 1

// Recomputes the team tuning from the teams' option words in the match set-up.
void SLIDERS_ApplyTeamTuning();
// The value of a tuning slot (0 for a slot not kept).
float SLIDERS_GetTuning(int slot);
