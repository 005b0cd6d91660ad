#pragma once
// What the player render table asks of the players' animation parts: the
// mirror query, the scales, bone lookups and evaluated bone positions. By
// default they go to the match's player part list; a test or the front end
// may answer them in its place.

#include "platform/math/vecmath.h"

struct PlayerAnimationAccess {
  bool (*isMirrored)(int player);
  void (*setScales)(int player, float body, float head);
  int (*findBone)(const char* name);  // -1 without such a bone
  bool (*bonePosition)(int player, int bone, Vector4* out);
};

// Null puts the match's part list back.
void PLAYERANIM_SetAccess(const PlayerAnimationAccess* access);

// The player's part answers the mirror query (flag 2) with non-zero.
bool PLAYERANIM_IsMirrored(int player);
void PLAYERANIM_SetScales(int player, float body, float head);
int PLAYERANIM_FindBone(const char* name);
// The bone's translation in the player's evaluated skeleton; false (out untouched) without one.
bool PLAYERANIM_BonePosition(int player, int bone, Vector4* out);
