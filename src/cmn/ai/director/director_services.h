#pragma once
// The director's services for the rest of the match: the scoreboard record,
// the nets' spots, the two-player camera shot, the bit and scale helpers, the
// present flag and delay, and the calls the game flow and the snapshot
// restore make on the director.

#include <cstdint>

// The scoreboard record, read by the arena scoreboard and the jumbotron.
struct DirectorScoreboard {
  uint8_t goals[2];
  uint8_t shots[2];
  uint8_t minutes;
  uint8_t seconds;
  uint8_t tenths;
  uint8_t period;  // capped at 3 (the shootout, 255, shows 3)
  uint8_t penaltyNumbers[10];  // entries 0-4 team 0, 5-9 team 1
  uint8_t penaltyMinutes[10];
  uint8_t penaltySeconds[10];
  uint8_t reserved[5];
};
static_assert(sizeof(DirectorScoreboard) == 43);

constexpr int DIR_SCOREBOARD_ROSTER = 18;
constexpr int DIR_SCOREBOARD_SHOWN = 5;
constexpr int DIR_NO_PENALTY = 9999;

// Refreshes the scoreboard from the statistics, the clock and the penalty
// slots: per team, the five roster entries (of the first 18) with the least
// penalty time left, ties by jersey number; an empty entry shows zeros.
void DIR_UpdateScoreboard();
// The game flow's one-line wrapper.
void DIR_RefreshScoreboard();
const DirectorScoreboard* DIR_GetScoreboardInfo();
// The same record for the render scene, which clears it when a match or
// snapshot is restored.
DirectorScoreboard* SCOREBOARD_GetData();

// Net 45 back at x 0, z = goal line - 10, heading π, then net 44 at x 0,
// z = -(goal line - 10), heading 0; both stopped.
void DIR_ResetNets();
constexpr float DIR_NET_OFFSET = 10.0f;

// Releases camera rows 0 and 1 and points row 0 at the two players.
void DIR_ShowTwoPlayers(int a, int b);
// The two players of the last two-player shot (-1, -1 when none).
void DIR_ShownPlayers(int* a, int* b);

// Sets (on 1) or clears bit n modulo 32 of *word; returns word.
uint32_t* DIR_SetBit(uint32_t* word, int n, int on);
int DIR_TestBit(uint32_t word, int n);
// h ÷ 68: the height scale of the player models; 1.0 for a height of 0 or less.
float DIR_HeightScale(int heightInches);
// 1.0 for a height of 0 or less; else w ÷ ((h − 68) × 5 + 180), clamped to [0.8, 1.2].
float DIR_GirthScale(int heightInches, int weightPounds);
// Frees *block through the game heap and clears it; false for a null block.
bool DIR_FreeAndNull(void** block);

void DIR_SetPresentFlag(uint8_t on);
void DIR_SetPresentDelay(int32_t steps);

// The body size rules under the names the render scene calls them by.
inline float PLAYER_HeightScale(int heightInches) { return DIR_HeightScale(heightInches); }
inline float PLAYER_WeightScale(int heightInches, int weightPounds) { return DIR_GirthScale(heightInches, weightPounds); }

// The game flow's and the snapshot restore's calls on the director.
inline float DIR_PlayerHeightScale(int heightInches) { return DIR_HeightScale(heightInches); }
inline float DIR_PlayerWidthScale(int heightInches, int weightPounds) {
  return DIR_GirthScale(heightInches, weightPounds);
}
// The fight's two players in camera row 0 (nothing when no fight is on).
void DIR_FocusFighters();
inline void DIR_RefreshSituation() { DIR_RefreshScoreboard(); }
inline void DIR_ResetStoppageObjects() { DIR_ResetNets(); }
// After a snapshot restore: the restart byte set, then the hand-over
// (DIR_RestoreWorld, DIR_UpdateScoreboard, DIR_EnterGameplay).
void DIR_Restart();
// The restart byte: set by DIR_Restart until live play begins.
bool DIR_IsRestarting();
// The camera reset of a snapshot restore: row 0 back on gameplay coverage.
void DIR_RefreshDisplay();
void DIR_SetRestartValue(int32_t value);
int32_t DIR_GetRestartValue();
// The period-start upkeep: the scoreboard refresh.
inline void DIR_OnPeriodStart() { DIR_RefreshScoreboard(); }
// Sets the animation-reset flags of the team list's players (faceoff set-up).
void DIR_MarkAnimationReset();
bool DIR_IsAnimationResetMarked();
