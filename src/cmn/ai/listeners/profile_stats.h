#pragma once
// The users' profile statistics kept for the match: twelve copies of the
// profile record in GameDynamicStats, slot s belonging to side s / 6 and the
// user at that side's controller position s mod 6. The first word of a slot
// is the profile's record number in the profile file (0: no profile); the
// counters are 32-bit words of the record by index.
//
// A side code is a slot 0-11 for a player a user controls, -1 for a player
// of team 0 and -2 for one of team 1 without a user. A counter pair (personal
// k, side k + 1) raises word k of the user's slot and word k + 1 of all six
// slots of the side; a side-only counter raises only the side's words.

#include <cstdint>

constexpr int PROFILE_SLOTS = 12;
constexpr int PROFILE_SIDE_SLOTS = 6;

enum ProfileWord : int {
  PROFILE_WORD_GOALS = 10,
  PROFILE_WORD_ASSISTS_SIDE = 12,
  PROFILE_WORD_SHOTS = 13,
  PROFILE_WORD_ONE_TIMER_GOALS = 17,
  PROFILE_WORD_FACEOFFS_SIDE = 19,
  PROFILE_WORD_FACEOFFS_WON_SIDE = 20,
  PROFILE_WORD_HITS = 21,
  PROFILE_WORD_PENALTY_MINUTES_SIDE = 23,
  PROFILE_WORD_PLUS_MINUS = 24,
  PROFILE_WORD_POWER_PLAY_GOALS = 25,
  PROFILE_WORD_POWER_PLAY_GOALS_AGAINST_SIDE = 27,
  PROFILE_WORD_SHORT_HANDED_GOALS = 28,
  PROFILE_WORD_SHORT_HANDED_GOALS_AGAINST_SIDE = 30,
  PROFILE_WORD_SHORT_HANDED_SIDE = 31,
  PROFILE_WORD_POWER_PLAY_SIDE = 32,
  PROFILE_WORD_UNFORCED_SHOTS_FACED = 40,
  PROFILE_WORD_SHOTS_FACED = 42,
};

// A slot's word by index (0 outside the slots or the record).
int32_t PROFILE_Word(int slot, int word);

void PROFILE_CountGoal(int sideCode);
void PROFILE_CountAssist(int side);
void PROFILE_CountShot(int sideCode);
void PROFILE_CountOneTimerGoal(int sideCode);
void PROFILE_CountFaceoff(int sideCode);
void PROFILE_CountFaceoffWon(int sideCode);
void PROFILE_CountHit(int sideCode);
void PROFILE_AddPenaltyMinutes(int side, int minutes);
// +1 or -1 to the personal word of a user's slot; nothing without a user.
void PROFILE_AddPlusMinus(int sideCode, int amount);
void PROFILE_CountPowerPlayGoal(int sideCode);
void PROFILE_CountPowerPlayGoalAgainst(int side);
void PROFILE_CountShortHandedGoal(int sideCode);
void PROFILE_CountShortHandedGoalAgainst(int side);
void PROFILE_CountShortHanded(int side);
void PROFILE_CountPowerPlay(int side);
void PROFILE_CountUnforcedShotFaced(int sideCode);
void PROFILE_CountShotFaced(int sideCode);

// At match end: asks the game flow for its period-end outcome (the answer is
// not used), then, unless the match is a highlight, writes every slot whose
// record number is not 0 to the profile file, slot 0 first. The number of
// profiles written.
int PROFILE_WriteAll();
