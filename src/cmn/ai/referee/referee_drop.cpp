/*
 * Plays the referee's standby idle and his puck drop. REF_StartPuckDrop starts the animation,
 * shows the puck in his hand and registers REF_OnPuckDropFrame, which waits for the release frame.
 * There the puck in the hand disappears, the real one takes its place over the spot, and he goes
 * back to following the play.
 */
#include "cmn/ai/referee/referee_drop.h"

#include "cmn/ai/ai_objects.h"
#include "cmn/ai/bench/bench.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/referee/referee.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/render_qxgl/player_objects.h"
#include "platform/runtime/print.h"

namespace {
constexpr float kBlend = 6.0f;
constexpr int kStandbyMode = 17;
constexpr int kDropMode = 1;
// Visibility switches of the referee's figure: 0 his hands empty, 1 the puck in his hand.
constexpr int kEmptyHands = 0, kPuckInHand = 1;

void setVisibility(int which, int on) {
  if (PlayerRenderEntry* figure = RENDER_GetPlayerObject(AI_REFEREE)) RENDER_SetPlayerVisibility(figure, which, on);
}
}  // namespace

void REF_PlayStandbyIdle(CAIObject* referee) {
  if (referee) AI_SetLocomotionState(referee, REF_STANDBY_ANIMATION, kStandbyMode, 1.0f, 0.0f, kBlend, nullptr, nullptr);
}

void REF_StartPuckDrop(CAIObject* referee) {
  if (!referee) return;
  AI_SetLocomotionState(referee, REF_DROP_ANIMATION, kDropMode, 1.0f, 0.0f, kBlend, REF_OnPuckDropFrame,
                        AI_FollowRootMotion);
  setVisibility(kEmptyHands, 0);
  setVisibility(kPuckInHand, 1);
  FACEOFF_SetCounter(REF_DROP_COUNTER);
  PRINT_print(PRINT_GENERAL, "REF_StartPuckDrop - the referee stands over the dot at (%.0f, %.0f)\n",
              FACEOFF_GetSpotX(), FACEOFF_GetSpotZ());
}

void REF_OnPuckDropFrame(LocoAnimNode* node) {
  // The time is cut to a whole number, so 7.0 and 7.9 both match while 6.9 and 8.0 do not.
  if (!node || int(node->currentTime) != REF_DROP_FRAME) return;
  setVisibility(kPuckInHand, 0);
  // The puck must be in place before FACEOFF_DropPuck, so that the drop starts from the hand's
  // height above the spot.
  if (CPuckTrajectory* puck = PUCKTRJ_Get()) puck->InitPosition(FACEOFF_GetSpotX(), REF_DROP_HEIGHT, FACEOFF_GetSpotZ());
  FACEOFF_DropPuck();
  REF_SetFollowPlay();
  AI_ResetLocomotion(AI_GetObject(node->handle));
}
