#pragma once
// The recent-actor records of the line-ups: players the presentation names
// after a play, written by the game code as things happen. -1 for none.
// Words of the first record: 4 and 5 the last shot's goalie and shooter, 6
// the player who dislodged the net, 7 and 8 a pair (the offender and the
// victim of a game misconduct, or the two fighters of a fight), 9 the player
// whose puck struck the net. The second record holds the injured player and
// the player the story engine names.

#include <cstdint>

constexpr int LINEUP_ACTOR_WORDS = 10;
constexpr int LINEUP_SHOT_GOALIE = 4;
constexpr int LINEUP_SHOT_SHOOTER = 5;
constexpr int LINEUP_NET_DISLODGER = 6;
constexpr int LINEUP_PAIR_FIRST = 7;
constexpr int LINEUP_PAIR_SECOND = 8;
constexpr int LINEUP_NET_HIT_PLAYER = 9;

// Every word back to -1 and both latches clear (match start).
void LINEUP_ResetActors();
// Unless the shot-pair latch is set and latch is 0: words 4 and 5 take the
// pair when neither is -1, and the latch takes latch.
void LINEUP_SetShotPair(int32_t goalie, int32_t shooter, uint8_t latch);
void LINEUP_ClearShotLatch();
void LINEUP_SetNetDislodger(int32_t handle);
void LINEUP_SetPlayerPair(int32_t first, int32_t second);
void LINEUP_SetNetHitPlayer(int32_t handle);
void LINEUP_SetInjured(int32_t handle);
void LINEUP_SetStoryPlayer(int32_t handle);
// The presentation requests' name: the player a latched line-up features (-1 none).
inline void LINEUP_SetFeaturedPlayer(int32_t handle) { LINEUP_SetStoryPlayer(handle); }
// Word 0..9 of the first record; -1 for another word.
int32_t LINEUP_GetActor(int word);
int32_t LINEUP_GetInjured();
int32_t LINEUP_GetStoryPlayer();
