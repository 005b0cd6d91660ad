#pragma once
// The fight block: 160 bytes of the play record (bytes 64 to 223 of
// PLAY_GLOB), so that a fight is saved, restored and compared with the rest
// of the match state. The two per-team candidate words of the play record
// lie in its unused words at offset 28.

#include <cstddef>
#include <cstdint>

#include "cmn/ai/state/match_state.h"

// One fighter: the player, the other record and the bout's running values.
struct FighterRecord {
  int32_t player;       // handle, -1 none
  int32_t opponent;     // the other record: 0 fighter A, 1 fighter B
  float x, z;           // placement
  float savedSetup[3];  // the figure's animation set-up, restored at the bout's end
  float facing;         // radians
  int8_t energy;        // 100 at the start
  uint8_t power;        // 6..12
  uint8_t instigator;
  uint8_t unused;
  int32_t stance;       // the stance column of the input table
  int32_t inputFlags;
  int32_t lastAction;   // 1 or 2
  int32_t cooldown;     // frames
};
static_assert(sizeof(FighterRecord) == 52);

struct FightBlock {
  uint8_t state;    // 0..8
  uint8_t outcome;  // 0 none, 1 time limit, 2 fighter B down, 3 fighter A down
  uint8_t pad[2];
  int32_t startTime;  // AI frame of the bout's start (again when a fighter went down)
  float centreX, centreZ;
  float gatherX;  // 0
  float gatherZ;  // 2000 toward centre ice from the centre
  float axis;     // fighter B's facing
  int32_t teamCandidate[2];  // unused by the block itself: the play record's candidate words
  FighterRecord fighter[2];
  int32_t move;
  int32_t side;
  int32_t pendingMove;   // -1 none
  int32_t pendingSide;
  int32_t pendingFrame;  // 999 none
};
static_assert(sizeof(FightBlock) == 160);
static_assert(offsetof(FightBlock, fighter) == 36 && offsetof(FightBlock, move) == 140);
static_assert(offsetof(FightBlock, pendingFrame) == 156);
static_assert(offsetof(PLAY_GLOB, fight) + offsetof(FightBlock, teamCandidate) == offsetof(PLAY_GLOB, fightValue));
static_assert(offsetof(PLAY_GLOB, fight) + sizeof(FightBlock) == offsetof(PLAY_GLOB, shot));

inline FightBlock& FIGHT_Block() {
  return *reinterpret_cast<FightBlock*>(reinterpret_cast<uint8_t*>(&g_PlayGlob) + offsetof(PLAY_GLOB, fight));
}
