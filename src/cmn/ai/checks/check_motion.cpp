/*
 * Turns a paired animation into per-frame steering of one player relative to the other. The
 * approach callback reads the pending pair from the action state and hands it, with its contact
 * frame, to the placement routine, which looks up the partner and both trajectories. Facing and
 * velocity are set on the player's own trajectory first, and the body step comes last so that it
 * runs with them.
 */
#include "cmn/ai/checks/check_motion.h"

#include "cmn/ai/bench/bench.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/twoplayer/two_player.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"

CAIObject* CHECK_PartnerOf(const CAIObject* player) {
  // The partner word packs a presence flag in bit 0 and the handle above it: 11 means handle 5,
  // while an even value means no partner.
  const ActionState* state = player ? ACTION_GetState(player->Handle()) : nullptr;
  return state && (state->partner & 1) ? AI_GetObject(state->partner >> 1) : nullptr;
}

void CHECK_PlaceForInteraction(CAIObject* player, const CTwoPlayerAnim* pair, float contactFrame) {
  LocoAnimNode* node = LOCO_GetAnimNode(player->Handle());
  CAIObject* partner = CHECK_PartnerOf(player);
  if (!partner) {
    CLocomotion::ReleaseState(node);
    return;
  }
  if (!node || node->animation < 0) return;
  constexpr uint32_t kInteraction = ACTION_INITIATOR | ACTION_RECEIVER;
  CAITrajectory* own = AITRAJ_Get(player->Handle());
  CAITrajectory* other = AITRAJ_Get(partner->Handle());
  // Without a pair, both trajectories and an interaction flag on both players there is no
  // placement to aim at, so the animation's own root motion carries him.
  if (!pair || !own || !other || !(ACTION_GetState(player->Handle())->flags & kInteraction) ||
      !(ACTION_GetState(partner->Handle())->flags & kInteraction)) {
    AI_FollowRootMotion(player);
    return;
  }
  const float t = contactFrame - node->currentTime;
  if (t >= 0.0f) {
    CFVector3 offset{};
    CAngle facing;
    pair->GetPlacement(&offset, &facing, player, partner);
    // Holding f at 1 for the last frame avoids dividing by zero and overshooting. Elsewhere the
    // closing is even: a gap of 8 at t = 4 gives 2, then 6 at t = 3 gives 2 again.
    const float f = t <= 1.0f ? 1.0f : 1.0f / t;
    own->SetFacing(own->Facing() + CAngle::Lerp(g_Angle0, other->Facing() + facing - own->Facing(), f));
    const CFVector3 at = own->Position(), to = other->Position();
    own->SetVelocity({(to.x + offset.x - at.x) * f, 0.0f, (to.z + offset.z - at.z) * f});
    if (t < 1.0f && partner->Kind() <= AI_KIND_GOALIE && partner->Kind() >= AI_KIND_SKATER)
      static_cast<tPlayer*>(partner)->actionRecord = nullptr;
  } else {
    if (auto* skeletal = dynamic_cast<CSkelTrajectory*>(own); skeletal && skeletal->LatchRootMotion())
      skeletal->ApplyRootTurn();
    // The follow offset is added to the velocity already on the trajectory, in x and z only.
    CFVector3 follow{};
    pair->GetFollowOffset(TWOPLAYER_FOLLOW_FETCH, partner, &follow);
    CFVector3 velocity = own->state.velocity;
    velocity.x += follow.x;
    velocity.z += follow.z;
    own->SetVelocity(velocity);
  }
  AI_StepBodyInRink(player);
}

const CTwoPlayerAnim* CHECK_PendingPair(const CAIObject* player) {
  const ActionState* state = ACTION_GetState(player->Handle());
  return state ? static_cast<const CTwoPlayerAnim*>(state->pending) : nullptr;
}

void CHECK_InteractionApproach(CAIObject* player) {
  const CTwoPlayerAnim* pair = CHECK_PendingPair(player);
  CHECK_PlaceForInteraction(player, pair, pair ? pair->contactFrame : 0.0f);
}
