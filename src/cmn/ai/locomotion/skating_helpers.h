#pragma once
// What the skating states share inside the locomotion library: the running
// animation node, frame events, the near index, the side and the playback rate.

#include <cstddef>

#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_object.h"
#include "platform/math/angle.h"

namespace skating {

inline CAngle Degrees(int d) { return CAngle::FromDegrees(d); }

// The size of a turn, 0 to pi.
inline float Turn(CAngle a) { return CAngle::Magnitude(a).Value(); }

// A figure without an animation node plays as if its animation had ended.
inline const LocoAnimNode* NodeOf(const CLocomotion& loco) {
  const LocoAnimNode* node = LOCO_GetAnimNode(loco.handle);
  return node && node->animation >= 0 ? node : nullptr;
}

inline int CurrentAnimation(const CLocomotion& loco) {
  const LocoAnimNode* node = NodeOf(loco);
  return node ? node->animation : -1;
}

inline float CurrentFrame(const CLocomotion& loco) {
  const LocoAnimNode* node = NodeOf(loco);
  return node ? node->currentTime : 0.0f;
}

inline float FramesLeft(const LocoAnimNode* node) { return node ? node->endTime - node->currentTime : 0.0f; }

// 2 carrying the puck, 1 near the play, else 0.
inline int NearIndex(const CLocomotion& loco) {
  if (loco.owner->HasPuck()) return 2;
  return (ACTION_GetState(loco.handle)->flags & ACTION_NEAR_PLAY) ? 1 : 0;
}

// 1 when the owner's team attacks the +z net.
inline int Side(const CAIObject* owner) {
  return owner->Handle() <= AI_COACH_1 ? static_cast<const tThinkingBiped*>(owner)->Side() : 0;
}

// The roster's standard handedness (the referee has none).
inline bool IsStandard(const CAIObject* owner) {
  const auto* player = dynamic_cast<const tPlayer*>(owner);
  return player && player->HasStandardHandedness();
}

// An angle on the left side lies in [180, 360) degrees.
inline bool OnLeft(CAngle a) { return !a.IsBelowPi(); }

// A frame event of an animation: a frame from it to the next, or (-1) once
// the blend covers the frames left.
struct AnimEvent {
  int animation;
  int frame;
};

inline bool EventDue(const LocoAnimNode* node, const AnimEvent* events, size_t count, float blend) {
  if (!node) return true;
  for (size_t i = 0; i < count; ++i) {
    if (events[i].animation != node->animation) continue;
    const float frame = static_cast<float>(events[i].frame);
    if (events[i].frame >= 0 && node->currentTime - 1.0f <= frame && frame <= node->currentTime) return true;
    if (events[i].frame == -1 && FramesLeft(node) <= blend) return true;
  }
  return false;
}

// The root motion of the running animation, when its skeleton gives one.
inline CSkelTrajectory* Latched(const CLocomotion& loco) {
  auto* skeletal = dynamic_cast<CSkelTrajectory*>(loco.Trajectory());
  return skeletal && skeletal->LatchRootMotion() ? skeletal : nullptr;
}

// A root-speed factor of an animation by speed mode 0-3; 1 for any other
// animation or mode.
struct ModeFactors {
  int animation;
  float bySpeedMode[4];
};

template <size_t N>
float LookupValue(const ModeFactors (&table)[N], int animation, int speedMode) {
  if (speedMode < 0 || speedMode > 3) return 1.0f;
  for (const ModeFactors& row : table)
    if (row.animation == animation) return row.bySpeedMode[speedMode];
  return 1.0f;
}

inline void SetPlaybackRate(const CLocomotion& loco, float rate) {
  if (LocoAnimNode* node = LOCO_GetAnimNode(loco.handle); node && node->animation >= 0 && rate > 0.0f)
    node->speed = 1.0f / rate;
}

}  // namespace skating
