#pragma once
// Small values the situation cues put into their sound events: which side is
// told, the late-game score code, scoring streaks, codes of zones, ranks,
// places and ratios. The forms taking a view read that record; the others
// read the match as the cues see it now (AUDIO_CueMatch).

#include <cstdint>

#include "audio/cues/cue_match.h"

// The side told with its team speech id in one of the outs (each given out
// not filled is -1): the only side with a user's controller, else the lowest
// bit of a draw of the runtime's rand. The side.
int32_t AUDIO_PickSideSpeech(const CueMatchView& match, int32_t* first, int32_t* second, int32_t* third);
int32_t AUDIO_PickSideSpeech(int32_t* first, int32_t* second, int32_t* third);
// The side told without speech ids: the only side with a user's controller,
// else side 0 for an odd draw of the runtime's rand and 1 for an even one.
int32_t AUDIO_PickUserSide(const CueMatchView& match, int32_t* side, int32_t* other);
int32_t AUDIO_PickUserSide(int32_t* side, int32_t* other);
// Late in the last regulation period: 3 trailing by one at the far spot, 2
// leading by one at the own spot or level at either; +4 or +8 for a team's
// shot share below 0.3 or above 0.6 of more than 20 shots.
int32_t AUDIO_LateScoreCode(const CueMatchView& match, int32_t team, int32_t other);
int32_t AUDIO_LateScoreCode(int32_t team, int32_t other);
// True when the player (a handle) scored each of the three newest goals of the log.
bool AUDIO_PenaltyStreak(const CueMatchView& match, int32_t player);
bool AUDIO_PenaltyStreak(int32_t player);
// 2 for a third goal that completes a streak, 1 for another third goal, 0 otherwise.
int32_t AUDIO_ScorerStreakCode(const CueMatchView& match, const CuePayload& goal);
int32_t AUDIO_ScorerStreakCode(const uint8_t* goal, int32_t length);
// The rink zone of a position: no rink zone geometry is loaded, so 0x80000.
int32_t AUDIO_ClassifyZone(int32_t side, float x, float z);

// The puck's height at the goal line: above 184 → 1, below 20 → 2, below 76.8 → 4, else 8.
int32_t AUDIO_ShotZoneCode(float height);
// A rank of 1..10: 1 for 1-3, 2 for 4-6, 4 for 7-9, 8 for 10; 0 otherwise.
int32_t AUDIO_RankCode(int32_t rank);
// A standings place or streak length: 1, 2, 4 for 1, 2, 3; 8 for 4 or 5; 16 from 6; 0 for none.
int32_t AUDIO_PlaceCode(int32_t place);
// 1 at 0.75 or more, 2 above 0.6, 4 above 0.45, 8 above 0.35, else 16.
int32_t AUDIO_RatioBand(float ratio);
// The save band of a save ratio: 4 at 0.95 or more, 1 from 0.8, 2 up to 0.75, else 0.
int32_t AUDIO_SaveBand(float ratio);
// The strength code of (first, second) skaters on the ice: (5, 5) 1, (4, 4) 2,
// (3, 3) 4, (4, 5) 8, (5, 4) 16, (3, 5) 32, (5, 3) 64, (3, 4) 128, (4, 3) 256, else 0.
int32_t AUDIO_StrengthCode(int32_t first, int32_t second);
// The strength code a strength change tells by (first, second): (5, 5) 1,
// (5, 4) 8, (5, 3) 32, (4, 4) 2, (4, 5) 16, (4, 3) 128, (3, 3) 4, (3, 5) 64, (3, 4) 256, else 0.
int32_t AUDIO_StrengthChangeCode(int32_t first, int32_t second);
