/*
 * Keeps the last players worth naming in file-wide variables that the setters overwrite and the
 * getters read, with no history beyond the latest value. The shot pair alone is guarded by a
 * latch.
 */
#include "cmn/ai/lineups/recent_actors.h"

namespace {

int32_t actors[LINEUP_ACTOR_WORDS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
uint8_t shotLatch = 0;
int32_t injured = -1;
int32_t storyPlayer = -1;

}  // namespace

void LINEUP_ResetActors() {
  for (int32_t& word : actors) word = -1;
  shotLatch = 0;
  injured = storyPlayer = -1;
}

void LINEUP_SetShotPair(int32_t goalie, int32_t shooter, uint8_t latch) {
  // A latched pair gives way only to another latched call, until the latch is cleared.
  if (shotLatch && !latch) return;
  if (goalie != -1 && shooter != -1) {
    actors[LINEUP_SHOT_GOALIE] = goalie;
    actors[LINEUP_SHOT_SHOOTER] = shooter;
  }
  // Taken even when a -1 kept the old pair, so the latch can then protect the earlier names.
  shotLatch = latch;
}

void LINEUP_ClearShotLatch() { shotLatch = 0; }

void LINEUP_SetNetDislodger(int32_t handle) { actors[LINEUP_NET_DISLODGER] = handle; }

void LINEUP_SetPlayerPair(int32_t first, int32_t second) {
  actors[LINEUP_PAIR_FIRST] = first;
  actors[LINEUP_PAIR_SECOND] = second;
}

void LINEUP_SetNetHitPlayer(int32_t handle) { actors[LINEUP_NET_HIT_PLAYER] = handle; }

void LINEUP_SetInjured(int32_t handle) { injured = handle; }

void LINEUP_SetStoryPlayer(int32_t handle) { storyPlayer = handle; }

int32_t LINEUP_GetActor(int word) { return word >= 0 && word < LINEUP_ACTOR_WORDS ? actors[word] : -1; }

int32_t LINEUP_GetInjured() { return injured; }

int32_t LINEUP_GetStoryPlayer() { return storyPlayer; }
