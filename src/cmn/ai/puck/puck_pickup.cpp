/*
 * Decides who takes a loose puck. PUCK_TryPickups walks both teams' on-ice lists, sends goalies
 * through PUCK_TryPickupLive and the rest through PUCK_TryPickup, and gives possession to the
 * first who succeeds. Both routes rely on PUCK_CanPickUp, which tries the stick, then the hands,
 * then looks for a net in between and last applies a skater's chance. pickupFrames outlives the
 * call: an entry stays set until a reset function or a late pickup clears it.
 */
#include "cmn/ai/puck/puck_pickup.h"

#include <array>
#include <cmath>

#include "anim/skeleton/player_skeleton.h"
#include "cmn/ai/actions/collisions.h"
#include "cmn/ai/solver/solver_data.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/puck/puck_physics.h"
#include "cmn/ai/puck/puck_possession.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/goalie.h"
#include "cmn/ai/world/object_queries.h"
#include "cmn/ai/world/play_queries.h"
#include "cmn/render_qxgl/player_objects.h"
#include "geomlib/groups/collision_groups.h"

namespace {

constexpr int kPlayers = 40;
constexpr float kRestHeight = 6.0f;
constexpr float kNetShadowRange = 480.0f;
constexpr int kFaceoffScrambleTicks = 30;
constexpr float kBlueLine = 1316.0f;
constexpr float kBlueLineBand = 720.0f;
constexpr int kHandAction = 1;
constexpr int kPassPickedOff = 31;
constexpr int kLoosePickedOff = 34;
constexpr float kPickedOffPassSpeed = 10.0f;
constexpr int kHandBones[2] = {kPointLeftHand, kPointRightHand};

// The frame at which each player's pickup move may land (-1 unset).
std::array<int32_t, kPlayers> pickupFrames = [] {
  std::array<int32_t, kPlayers> frames{};
  frames.fill(-1);
  return frames;
}();

// Handles 0 to 19 are team 0 and 20 to 39 team 1, so 27 / 20 gives 1; higher handles belong to no
// team.
int TeamOf(const CAIObject* player) { return player->Handle() < kPlayers ? player->Handle() / 20 : -1; }

float BodySize(const CAIObject* player) {
  const PlayerRenderEntry* figure = player->Figure();
  return figure ? figure->bodyScale : 1.0f;
}

int Variant(const CAIObject* player) {
  const auto* asPlayer = dynamic_cast<const tPlayer*>(player);
  return asPlayer ? asPlayer->Handedness() : 0;
}

// A body point of a pose placed where the player skates; his position at
// the puck's rest height otherwise.
CFVector3 PlacedPoint(const CAIObject* player, int point) {
  // The fallback serves both a pose that isn't placed and a failed bone lookup.
  if (PCLD_IsPosePlaced(player)) {
    float at[4] = {};
    if (SKEL_GetBonePositions(at, &point, 1, player->Handle(), Variant(player)) == 1) return {at[0], at[1], at[2]};
  }
  const CFVector3 at = player->Position();
  return {at.x, kRestHeight, at.z};
}

bool InPickupAction(const CAIObject* player) { return player->CheckPuckRecord(); }

// The player's animation time is within half a frame of his move's contact frame.
bool AtContactTime(const tPlayer* player) {
  const LocoAnimNode* node = LOCO_GetAnimNode(player->Handle());
  // Without an animation or an action record there is no contact frame to compare, which counts as
  // not being there yet.
  if (!node || !player->actionRecord) return false;
  return std::fabs(node->currentTime - SOLVER_KeyFrame(*player->actionRecord)) <= SOLVER_CONTACT_WINDOW;
}

// A skater away from the boards uses a hand only in the hand-catching actions.
bool MayUseHand(const CAIObject* player, bool nearBoards) {
  // Goalies, and players near the boards, may use a hand whatever their action.
  if (player->Kind() != AI_KIND_SKATER || nearBoards) return true;
  const ActionState* action = ACTION_GetState(player->Handle());
  return action && action->stateKind == kHandAction && (action->stateWord == 5 || action->stateWord == 6);
}

float DistanceTo(const CFVector3& a, const CFVector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The chance rule of a skater who reached the puck at speed s.
bool ChanceAllows(const CAIObject* player, float speed) {
  const Skater* previous = SKATER_GetPreviousCarrier();
  const RoleRecord* position = SKATER_GetRole(player->Handle());
  const int team = TeamOf(player);
  PuckPickupChance in{};
  in.speed = speed;
  in.inPickupAction = InPickupAction(player);
  in.positionFlag = position && position->flags != 0;
  // With no previous carrier the puck counts as coming from his own side, so the chance follows
  // the difficulty rather than the other-team entry.
  in.fromOtherTeam = previous && previous->team >= 0 && previous->team != team;
  in.passWithTarget = GAME_GetPassTarget() >= 0;
  in.teamPenalty = MATCHTUNING_GetPickupPenalty(team);
  in.difficulty = static_cast<int>(g_GameSetup.data.rulesWord & 3);
  in.rating = PLAYER_GetByteRating(player, 8, false);
  return PUCK_PickupAllowed(in);
}

}  // namespace

// When the pose isn't placed both points are the same spot, and the reach test becomes a sphere
// around the player's position.
PuckStickPoints PUCK_StickPoints(const CAIObject* player) {
  return {PlacedPoint(player, kPointStickMiddle), PlacedPoint(player, kPointStickTip)};
}

bool PUCK_StickReachTest(const CAIObject* player, float radius) {
  const CPuckTrajectory* path = PUCKTRJ_Get();
  const tPuck* puck = AI_GetPuck();
  if (!path || !puck || !player) return false;
  const PuckStickPoints stick = PUCK_StickPoints(player);
  const CFVector3 from = path->state.previousPosition;
  const CFVector3 to = path->Position();
  // One capsule runs along the blade, the other along the puck's path over the last step. Testing
  // the path rather than the end point catches a fast puck that jumps past the stick between two
  // steps.
  COLLIDE_Capsule capsule{{stick.blade.x, stick.blade.y, stick.blade.z}, {stick.tip.x, stick.tip.y, stick.tip.z}, radius};
  return COLLIDE_CapsulesMeet(capsule, {{from.x, from.y, from.z}, {to.x, to.y, to.z}, puck->fields.radius});
}

// mode 1 also allows a catch by hand; any other value leaves just the stick. A goalie's success
// can record a shot on goal, so this is more than a query and repeated calls may repeat that.
bool PUCK_CanPickUp(CAIObject* object, int mode) {
  auto* player = dynamic_cast<tPlayer*>(object);
  const CPuckTrajectory* path = PUCKTRJ_Get();
  tPuck* puck = AI_GetPuck();
  if (!player || !path || !puck) return false;
  const CFVector3 p = path->Position();
  const bool nearBoards = AI_ZoneCheck(player, -1.0f, -1.0f);
  const bool goalie = player->Kind() == AI_KIND_GOALIE;
  const float stickHeight = g_MatchTuning.stickHeight;
  CFVector3 grab = PUCK_StickPoints(player).blade;
  bool result = false;
  if (p.y < stickHeight && grab.y - p.y < stickHeight) {
    float r = g_MatchTuning.stickReachFactor * BodySize(player);
    // In open ice a skater has full reach at his move's contact time, none during the rest of the
    // move, and a third with no move under way. A reach of 60 becomes 60, 0 or 20.
    if (!nearBoards && !goalie) r = player->actionRecord ? (AtContactTime(player) ? r : 0.0f) : r / 3.0f;
    if (r > 0.0f && PUCK_StickReachTest(player, r)) {
      result = true;
      // These two early returns skip the net and chance tests below: one for the first 30 ticks
      // after a faceoff, the other for a puck last carried by his own team with z between 596 and
      // 2036 from the middle (1316 less or plus 720).
      if (FACEOFF_GetElapsed() < kFaceoffScrambleTicks) return true;
      const Skater* previous = SKATER_GetPreviousCarrier();
      if (previous && previous->team == TeamOf(player) &&
          std::fabs(std::fabs(p.z) - kBlueLine) < kBlueLineBand)
        return true;
    }
  }
  if (!result && mode == 1 && MayUseHand(player, nearBoards)) {
    const float reach = g_MatchTuning.handReachFactor * BodySize(player);
    for (int bone : kHandBones) {
      const CFVector3 hand = PlacedPoint(player, bone);
      // The hands are tested against the puck's current position, not its path, and the first
      // within reach becomes the grab point for the net test.
      if (DistanceTo(hand, p) < reach) {
        grab = hand;
        result = true;
        break;
      }
    }
  }
  if (!result) return false;
  if (const auto* net = static_cast<const tNet*>(AI_NetWithinRange(p, kNetShadowRange))) {
    // A line from the grab point to the puck that crosses the net's outline refuses the pickup, so
    // nobody reaches through the net.
    if (net->CrossesOutline(grab, p, 0) != -1) return false;
  }
  if (goalie) {
    CFVector3 at;
    if (AI_NetPositionTest(player, &at)) PUCK_NoteShotOnGoal(false, puck, 1);
    return true;
  }
  // Left to the end because it may draw a random number, which a player who can't reach the puck
  // shouldn't use up.
  return ChanceAllows(player, path->Speed());
}

bool PUCK_TryPickup(CAIObject* player) {
  if (!PUCK_CanPickUp(player, 1)) return false;
  const int handle = player->Handle();
  // Runs at the first reach of a pickup move; once a frame is stored, later calls skip the window
  // test.
  if (InPickupAction(player) && handle < kPlayers && pickupFrames[handle] < 0) {
    const auto* asPlayer = static_cast<const tPlayer*>(player);
    const LocoAnimNode* node = LOCO_GetAnimNode(handle);
    const int frame = node ? static_cast<int>(node->currentTime) : 0;
    pickupFrames[handle] = frame;
    const float start = asPlayer->actionRecord ? asPlayer->actionRecord->startFrame : 0.0f;
    // Reaching the puck too late in the move fails. With start 10 and window 5, frame 14 passes,
    // but frame 15 is refused, and an end time of 40 then sets a countdown of 25. The entry
    // returns to -1 so that the next reach is tested afresh.
    if (start + g_MatchTuning.pickupWindow <= static_cast<float>(frame)) {
      pickupFrames[handle] = -1;
      player->fields.frameCountdown = (node ? static_cast<int>(node->endTime) : 0) - frame;
      return false;
    }
  }
  const Skater* previous = SKATER_GetPreviousCarrier();
  if (previous && previous->team >= 0 && previous->team != TeamOf(player)) {
    const CPuckTrajectory* path = PUCKTRJ_Get();
    // A pass counts as picked off when it has a target and the puck is faster than 10; a slower or
    // untargeted puck from the other team sends the loose event.
    if (GAME_GetPassTarget() >= 0 && path && path->Speed() > kPickedOffPassSpeed)
      ZYVBC_BroadcastEvent(kPassPickedOff, handle, previous->handle, -1, -1);
    else
      ZYVBC_BroadcastEvent(kLoosePickedOff, handle, g_AD.clockStopped, g_AD.shootoutBegun,
                           static_cast<int32_t>(RULES_GetLastRulePlayer()));
  }
  return true;
}

bool PUCK_TryPickupLive(CAIObject* player) {
  const auto* asPlayer = dynamic_cast<const tPlayer*>(player);
  if (!asPlayer || !AI_IsPlayLive()) return false;
  // Either of bits 0 and 2 in this word blocks the pickup.
  if (asPlayer->stickValues[tPlayer::kShotKindWord] & 0x5) return false;
  // Inside the net zone mode 0 rules out the hands, leaving the stick.
  return PUCK_CanPickUp(player, AI_IsInNetZone(player, 0.0f, 0.0f, 0.0f) ? 0 : 1);
}

bool PUCK_IsSettled() {
  const tPuck* puck = AI_GetPuck();
  const CPuckTrajectory* path = PUCKTRJ_Get();
  if (!puck || !path || FACEOFF_GetState() != 0 || FIGHT_IsActive() || puck->fields.frameCountdown > 0) return false;
  // With an allowance of 10 and a hardest pickup speed of 60, the puck counts as settled up to
  // 130. The countdown test above keeps it unsettled after a puck stoppage, which sets 1000
  // frames.
  const float fastest = g_MatchTuning.settleAllowance + 2.0f * g_MatchTuning.hardestPickupSpeed;
  return path->Position().y < g_MatchTuning.stickHeight && path->Speed() <= fastest;
}

void PUCK_TryPickups() {
  const tPuck* puck = AI_GetPuck();
  if (!puck) return;
  for (int team = 0; team < 2; ++team) {
    const TeamOnIce& onIce = MATCH_GetOnIce(team);
    // The walk ends when a link's handle has no skater record. Team 0 is walked first, so it wins
    // when players of both teams could take the puck in the same call.
    for (int handle = onIce.lists[1].head; const Skater* record = SKATER_Get(handle);
         handle = record->sortLinks[1].next) {
      tPlayer* player = AI_GetPlayer(record->handle);
      if (!player || !player->CanPlayPuck(puck->Position())) continue;
      const bool taken =
          player->Kind() == AI_KIND_GOALIE ? PUCK_TryPickupLive(player) : PUCK_TryPickup(player);
      if (!taken) continue;
      PUCK_TakePossession(player);
      // Stops at once, so one call hands the puck to at most one player.
      return;
    }
  }
}

void PUCK_ResetPickupFrames() { pickupFrames.fill(-1); }

// Handles outside the table are ignored, so callers may pass -1 or the handle of an object that
// isn't a player.
void PUCK_ResetPickupFrame(int handle) {
  if (handle >= 0 && handle < kPlayers) pickupFrames[handle] = -1;
}
