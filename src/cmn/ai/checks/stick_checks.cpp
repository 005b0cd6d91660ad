// Stick checks, pokes and sweeps.
#include "cmn/ai/checks/stick_checks.h"

#include <cmath>

#include "cmn/ai/actions/collisions.h"
#include "cmn/ai/fouls/foul.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/bench/bench.h"
#include "cmn/ai/checks/check_motion.h"
#include "cmn/ai/checks/checks.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/listeners/cues.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/puck/puck_physics.h"
#include "cmn/ai/puck/puck_possession.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/twoplayer/two_player.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/object_geometry.h"
#include "platform/runtime/print.h"

namespace {

// STICKCHECK_Reach and STICKCHECK_TouchRadius index this table and the next by the PokeEffect
// slider, so its value has to stay within 0 to 7. Setting 0 gives a reach of 54, setting 7 one of
// 85.
constexpr float kReach[8] = {54, 58, 62, 66, 72, 77, 82, 85};
constexpr float kTouchRadius[8] = {24, 32, 36, 40, 44, 48, 58, 62};
constexpr float kSearchRangeSq = 230400.0f;  // 480 squared
// Indexed by octant. Octants 0, 1 and 7 share animation 30, and PokeTurnUpdate relies on that
// number to tell those pokes from the others.
constexpr int kPokeStanding[8] = {30, 30, 34, 34, 34, 33, 33, 30};
constexpr int kPokeSkating[8] = {30, 30, 32, 32, 32, 31, 31, 30};
constexpr int kSweepHolds[4] = {28, 27, 26, 26};
constexpr float kBlend = 3.0f;
constexpr float kPokeBlend = 4.0f;
constexpr float kContactSlowdown = 0.93f;
constexpr float kFollowBrake = 0.99f;
constexpr float kSweepBrake = 0.975f;
constexpr float kRootSpeedMargin = 3.0f;
constexpr float kKnockBonus = 20.0f;
constexpr int kKnockSpread = 45;
constexpr int kStickCheckKind = 6;
constexpr int kReactionKinds[2] = {6, 7};
constexpr int kPokeStandingKind = 4;
constexpr int kPokeSkatingKind = 8;
constexpr int kSweepKind = 9;
constexpr int kPokeKind = 1;
constexpr int kSweepFastSpeed = 25;
constexpr int kSecondStickAnimation = 622;
constexpr float kSecondStickOffset = 16.0f;
constexpr int kLightReceiverAnimation = 614;

ActionState& StateOf(const CAIObject* object) { return *ACTION_GetState(object->Handle()); }
CheckState& CheckOf(const CAIObject* object) { return StateOf(object).check; }
CAITrajectory* TrajectoryOf(const CAIObject* object) { return AITRAJ_Get(object->Handle()); }

bool IsSkater(const CAIObject* object) { return object && object->Kind() == AI_KIND_SKATER; }
bool IsGoalie(const CAIObject* object) { return object && object->Kind() == AI_KIND_GOALIE; }
bool IsPlayer(const CAIObject* object) { return IsSkater(object) || IsGoalie(object); }

bool Reacting(const CAIObject* object) {
  const int kind = StateOf(object).stateKind;
  return kind == kReactionKinds[0] || kind == kReactionKinds[1];
}

// Which bit counts depends on the controller: bit 0 for a player with a controller index of 0 or
// more, bit 1 for the rest. Other set bits do not hold him.
bool HoldFlagSet(const CAIObject* player) {
  const auto* skating = static_cast<const tCanSkate*>(player);
  return skating->canSkate.holdFlags & (skating->canSkate.controller >= 0 ? 1 : 2);
}

bool StandardHandedness(const CAIObject* player) {
  return static_cast<const tPlayer*>(player)->HasStandardHandedness();
}

bool InQuery1(const CAIObject* player) {
  const CLocomotion* loco = LOCO_Get(player->Handle());
  return loco && loco->current && loco->QueryState() == 1;
}

bool NearEnd(const LocoAnimNode* node) { return node->endTime - node->currentTime <= g_MatchTuning.animationMargin; }

// Both times are truncated before the subtraction, so the result can exceed the real remainder: an
// end of 30.2 and a current time of 27.9 give 30 - 27 = 3.
int32_t FramesLeft(const LocoAnimNode* node) {
  return static_cast<int32_t>(node->endTime) - static_cast<int32_t>(node->currentTime);
}

// The stick blade where the pose stands at the player; his position otherwise.
CFVector3 StickPoint(const CAIObject* player) {
  return PCLD_IsPosePlaced(player) ? player->GetStickPoint() : player->Position();
}

float GroundDistance(const CFVector3& a, const CFVector3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

// The search runs on the other team by passing 1 - teamIndex, which turns 0 into 1 and 1 into 0.
// It therefore needs a team index of 0 or 1.
CAIObject* NearestOpponent(CAIObject* player, const CFVector3& from) {
  return AI_FindNearestTeammate(player, from, 1 - player->fields.teamIndex, kSearchRangeSq, g_Angle0, g_Angle0, false,
                                0.0f);
}

bool CanBeEngaged(const CAIObject* object) {
  return IsSkater(object) && static_cast<const tSkater*>(object)->CanBeEngaged();
}

// The contact frame of an interaction: the first with a board frame, else the second.
float ContactFrameOf(const CTwoPlayerAnim* pair) {
  return pair->GetBoardFrame() >= 0.0f ? pair->contactFrame : pair->secondContactFrame;
}

// The side value of a pair: the result it gives to the check, -1 none.
int SideValueOf(const CTwoPlayerAnim* pair) {
  // The cast gives null for a pair that is not a board interaction. The -1 that follows sends Hit
  // into its plain reaction branch.
  const auto* board = dynamic_cast<const CTwoPlayerAnimBoard*>(pair);
  return board ? board->interactionResult : -1;
}

float StartOffsetOf(const CTwoPlayerAnim* pair, int animation) {
  return animation == kSecondStickAnimation && pair->handednessPair == 1 ? kSecondStickOffset : 0.0f;
}

// Facing moves toward the puck by at most the given degrees per call. With a limit of 2.5, a puck
// 10 degrees off a fixed line takes four calls to face.
void TurnTowardPuck(CAIObject* player, float degrees) {
  CAITrajectory* trajectory = TrajectoryOf(player);
  const tPuck* puck = AI_GetPuck();
  if (!trajectory || !puck) return;
  const CAngle wanted = AI_AngleTo(*player, *puck);
  trajectory->SetFacing(trajectory->Facing() +
                        CAngle::ClampTurn(wanted - trajectory->Facing(), CAngle(degrees * g_AngleDegreeFactor)));
}

void Slow(CAIObject* player, float factor) {
  if (CAITrajectory* trajectory = TrajectoryOf(player)) trajectory->SetSpeed(trajectory->Speed() * factor);
}

// The animation's root motion steers fully only while heading and facing differ by at most 135
// degrees and the root speed plus 3 exceeds the player's speed. With a root speed of 18, a player
// at 20 follows the turn (21 > 20), while one at 22 takes just the root heading and brakes to
// 21.78.
void FollowUpdate(CAIObject* player) {
  CAITrajectory* trajectory = TrajectoryOf(player);
  if (!trajectory) return;
  auto* skeletal = dynamic_cast<CSkelTrajectory*>(trajectory);
  const bool root = skeletal && skeletal->LatchRootMotion();
  if (root && CAngle::Magnitude(trajectory->Heading() - trajectory->Facing()).Value() <= g_Angle135.Value() &&
      skeletal->GetRootSpeed() + kRootSpeedMargin > trajectory->Speed()) {
    skeletal->ApplyRootTurn();
  } else {
    if (root) skeletal->ApplyRootHeading();
    Slow(player, kFollowBrake);
  }
  AI_StepBodyInRink(player);
}

// Only animation 30 turns the player, so a standing poke into octants 2 to 6 keeps its facing. The
// puck must also be less than 480 units away.
void PokeTurnUpdate(CAIObject* player) {
  const LocoAnimNode* node = LOCO_GetAnimNode(player->Handle());
  const tPuck* puck = AI_GetPuck();
  if (node && node->animation == kPokeStanding[0] && puck && AI_DistSq(*player, *puck) < kSearchRangeSq)
    TurnTowardPuck(player, 2.3f);
  if (auto* skeletal = dynamic_cast<CSkelTrajectory*>(TrajectoryOf(player)); skeletal && skeletal->LatchRootMotion())
    skeletal->ApplyRootHeading();
  Slow(player, kFollowBrake);
  AI_StepBodyInRink(player);
}

// The wanted turn is stored in the locomotion before Steer runs and read back afterwards, so
// whatever Steer writes there takes effect. The facing then changes by at most 10 degrees per
// update.
void PokeSteerUpdate(CAIObject* player) {
  CTactician* tactician = TACTICIAN_Get(player->Handle());
  CLocomotion* loco = LOCO_Get(player->Handle());
  CAITrajectory* trajectory = TrajectoryOf(player);
  if (tactician && loco && trajectory && tactician->fields.speedMode != SPEED_STOP) {
    loco->turn = loco->plannedHeading - trajectory->Facing();
    tactician->Steer(player);
    trajectory->SetFacing(trajectory->Facing() + CAngle::ClampTurn(loco->turn, g_Angle10));
  }
  Slow(player, kFollowBrake);
  AI_StepBodyInRink(player);
}

// Turning needs a speed above 25, and the brake takes 2.5 percent per update, for example 40 to
// 39. A sweep that slows to 25 or less thus keeps its facing. SweepEntryUpdate turns at any speed.
void SweepUpdate(CAIObject* player) {
  if (player->Speed() > kSweepFastSpeed) TurnTowardPuck(player, 2.5f);
  Slow(player, kSweepBrake);
  AI_StepBodyInRink(player);
}

void SweepEntryUpdate(CAIObject* player) {
  TurnTowardPuck(player, 2.5f);
  Slow(player, kSweepBrake);
  AI_StepBodyInRink(player);
}

// StickTests can find the same opponent on step after step, so one who is already reacting is left
// alone. OnHit comes before the trip because STICKCHECK_TryTrip looks at the victim's possession
// again to choose the check class.
void ContactFromStick(CAIObject* victim, CAIObject* offender, bool poke) {
  if (Reacting(victim)) return;
  if (victim->HasPuck()) CPuckReceive::OnHit(poke ? 7 : 9);
  STICKCHECK_TryTrip(offender, victim, poke ? 4 : 9);
}

// The poke's and sweep's stick against the puck and the nearest opponent.
void StickTests(CAIObject* player, bool poke) {
  // A player who has the puck tests nothing, neither puck nor opponent. For everybody else the two
  // tests are independent, and one step can pass both. Distances ignore height.
  if (player->HasPuck()) return;
  const CFVector3 stick = StickPoint(player);
  tPuck* puck = AI_GetPuck();
  if (puck && GroundDistance(stick, puck->Position()) <= STICKCHECK_Reach()) {
    if (puck->puck.owner < 0) STICKCHECK_KnockPuck(player);
    else CPuckReceive::OnHit(poke ? 6 : 8);
  }
  CAIObject* opponent = NearestOpponent(player, stick);
  // The opponent's own radius widens the limit: at slider setting 0, an opponent of radius 10 is
  // touched from 24 + 10 = 34 units.
  if (opponent && GroundDistance(stick, opponent->Position()) <= STICKCHECK_TouchRadius() + opponent->fields.radius)
    ContactFromStick(opponent, player, poke);
}

void StartSweepStage(CAIObject* player, int animation, LocoEndCallback end, LocoUpdateCallback update) {
  AI_SetLocomotionState(player, animation, 1, 1.0f, 0.0f, kPokeBlend, end, update);
}

// Undoes what STICKCHECK_Start set up, once the animation is within its end margin. The partner is
// fetched first because the links on both sides are cleared here, and his ACTION_FLAG_20 must go
// with them or he would stay marked after the check.
void End(LocoAnimNode* node) {
  if (!node || node->stop || !NearEnd(node)) return;
  CAIObject* player = AI_GetObject(node->handle);
  if (!player) return;
  CAIObject* partner = CHECK_PartnerOf(player);
  AI_EndInteraction(player, partner, 5);
  if (partner) {
    partner->ClearPartner();
    StateOf(partner).flags &= ~ACTION_FLAG_20;
  }
  player->ClearPartner();
  StateOf(player).flags &= ~ACTION_STICK_CHECK;
  player->fields.frameCountdown = FramesLeft(node);
  CLocomotion::CheckTimeout(node);
}

// The receiver's reaction flag and window are reset only near the end, but OnAnimationFinished
// gets the node on every call and does its own end handling.
void ReactionEnd(LocoAnimNode* node) {
  if (!node) return;
  if (NearEnd(node)) {
    if (CAIObject* receiver = AI_GetObject(node->handle)) {
      CheckOf(receiver).reactionFlag = 0;
      CheckOf(receiver).windowFirst = CheckOf(receiver).windowLast = -1;
    }
  }
  CLocomotion::OnAnimationFinished(node);
}

// Resolves a contact found by STICKCHECK_Update. Without a pending pair it is a plain stick
// contact. With one, the partner is put into the pair's receiver animation, and the initiator's
// resolved bits limit this to once per check.
void Hit(CAIObject* player, CAIObject* partner) {
  const auto* pair = static_cast<const CTwoPlayerAnim*>(StateOf(player).pending);
  if (!pair) {
    // The partner loses 7 percent of his speed on each frame the contact lasts, for example 100 to
    // 93, even while he is reacting. The check record is made only when he is not.
    if (CAITrajectory* trajectory = TrajectoryOf(partner)) trajectory->SetSpeed(trajectory->Speed() * kContactSlowdown);
    if (!Reacting(partner)) STICKCHECK_Apply(player, partner, 1, 0);
    return;
  }
  CheckState& check = CheckOf(player);
  // STICKCHECK_Update keeps calling once the contact frame has passed. Without this test the
  // reaction would restart on every frame. STICKCHECK_Start sets the field back to 0.
  if (check.resolved & 0xF) return;
  check.resolved = 1;
  ActionState& other = StateOf(partner);
  other.flags &= ~(ACTION_ANIMATING | ACTION_FLAG_1);
  const int animation = pair->receiverAnimation;
  int flag;
  if (SideValueOf(pair) >= 0) {
    check.reactionFlag = 1;
    AI_SetLocomotionState(partner, animation, 1, 1.0f, StartOffsetOf(pair, animation), kBlend, ReactionEnd,
                          CHECK_InteractionReaction);
    other.check.reactionFlag = 1;
    flag = 1;
  } else {
    AI_SetLocomotionState(partner, animation, 1, 1.0f, 0.0f, kBlend, CLocomotion::OnAnimationFinished,
                          AI_FollowRootMotion);
    flag = 0;
  }
  // Animation 614 lowers the check class from 2 to 0. The state kind and flags are written after
  // this call, so they hold whatever the executed check did to the partner's state.
  STICKCHECK_Apply(player, partner, animation == kLightReceiverAnimation ? 0 : 2, flag);
  other.stateKind = kStickCheckKind;
  other.flags |= ACTION_ANIMATING | ACTION_FLAG_2;
  partner->SetPartner(*player);
}

}  // namespace

// Moves the receiver of a board interaction: root motion first, then the pair's follow turn on his
// facing and its follow offset on his velocity. Both have to be in the trajectory before
// AI_StepBodyInRink steps the body.
void CHECK_InteractionReaction(CAIObject* receiver) {
  CAITrajectory* trajectory = TrajectoryOf(receiver);
  if (!trajectory) return;
  if (auto* skeletal = dynamic_cast<CSkelTrajectory*>(trajectory); skeletal && skeletal->LatchRootMotion())
    skeletal->ApplyRootTurn();
  if (const auto* pair = static_cast<const CTwoPlayerAnim*>(StateOf(receiver).pending)) {
    CAngle turn;
    pair->GetFollowTurn(&turn, TWOPLAYER_FOLLOW_STORE, receiver);
    CFVector3 offset{};
    pair->GetFollowOffset(TWOPLAYER_FOLLOW_STORE, receiver, &offset);
    trajectory->SetFacing(trajectory->Facing() + turn);
    CFVector3 velocity = trajectory->state.velocity;
    velocity.x += offset.x;
    velocity.z += offset.z;
    trajectory->SetVelocity(velocity);
    // The hit's sound on the step at which the reaction reaches the boards.
    const auto* board = dynamic_cast<const CTwoPlayerAnimBoard*>(pair);
    float frames = 0.0f;
    // The window is exactly one step wide, open at the lower end and closed at 0. A count that
    // falls by one step per update meets it once, so the sound is not repeated.
    if (board && board->boardFrame >= 0.0f && board->FramesToBoards(receiver, &frames) &&
        frames > -LOCO_FRAMES_PER_STEP && frames <= 0.0f)
      CUE_HitSound(CUE_HitOfClass(board->checkClass), receiver->Position());
  }
  AI_StepBodyInRink(receiver);
}

float STICKCHECK_Reach() { return kReach[SLIDERS_Value(g_GameSetup.data.sliders, SLIDER_PokeEffect)]; }

float STICKCHECK_TouchRadius() { return kTouchRadius[SLIDERS_Value(g_GameSetup.data.sliders, SLIDER_PokeEffect)]; }

void STICKCHECK_InteractionApproach(CAIObject* player) {
  const CTwoPlayerAnim* pair = CHECK_PendingPair(player);
  CHECK_PlaceForInteraction(player, pair, pair ? ContactFrameOf(pair) : 0.0f);
}

// Common gate for both actions. It refuses a player who is animating, has a pending interaction or
// is held, and also when movement is frozen. The result goes to STICKCHECK_Announce, which ignores
// 0.
int STICKCHECK_Request(CAIObject* player, CAIObject* target, int kind, std::optional<CAngle> direction) {
  if (!IsPlayer(player)) return 0;
  const ActionState& state = StateOf(player);
  if ((state.flags & ACTION_ANIMATING) || state.pending || AI_IsMovementFrozen() || HoldFlagSet(player)) return 0;
  // A goalie is not a valid target, and with no target named, a goalie carrying the puck also
  // stops the request.
  if (IsGoalie(target) || (!target && IsGoalie(AI_GetCarrierObject()))) return 0;
  // A computer-controlled player pokes only while somebody carries the puck. A human player may
  // poke at a loose one.
  if (AI_IsComputerControlled(player) && kind == kPokeKind && !AI_GetCarrierObject()) return 0;
  const int result = kind == kPokeKind ? STICKCHECK_StartPoke(direction, player) : STICKCHECK_Start(target, player);
  STICKCHECK_Announce(result, player);
  return result;
}

int STICKCHECK_Start(CAIObject* target, CAIObject* player) {
  if (!IsSkater(player) || !static_cast<const tSkater*>(player)->CanBeEngagedIdle()) return 0;
  StateOf(player).flags &= ~ACTION_STICK_CHECK;
  if (!target) target = NearestOpponent(player, StickPoint(player));
  // An unsuitable target is dropped but the check still starts: the player swings with animation
  // 24 and no partner, and the result is still 3.
  if (target && !CanBeEngaged(target)) target = nullptr;
  int animation = STICKCHECK_ANIMATION;
  float offset = 0.0f;
  LocoUpdateCallback update = FollowUpdate;
  const TwoPlayerAnimList* lists[2] = {TWOPLAYER_GetStickListA(), TWOPLAYER_GetStickListB()};
  // List A has priority, and list B is tried only if A has no usable pair. A pair whose initiator
  // animation is -1 is passed over. If neither list fits, the target stays as partner and
  // STICKCHECK_Update decides the contact by distance.
  for (int list = 0; target && list < 2; ++list) {
    const CTwoPlayerAnim* pair = TWOPLAYER_FindBest(lists[list], player, target);
    if (!pair || pair->initiatorAnimation == -1) continue;
    AI_StartInteraction(player, target, pair, 4);
    update = list == 0 ? CHECK_InteractionApproach : STICKCHECK_InteractionApproach;
    animation = pair->initiatorAnimation;
    offset = StartOffsetOf(pair, animation);
    break;
  }
  AI_SetLocomotionState(player, animation, 1, 1.0f, offset, kBlend, End, update);
  if (target) {
    player->SetPartner(*target);
    target->SetPartner(*player);
    StateOf(target).flags |= ACTION_FLAG_20;
  }
  ActionState& state = StateOf(player);
  state.flags |= ACTION_ANIMATING | ACTION_STICK_CHECK;
  // Hit refuses to resolve a paired contact while the low four bits are set, so a new check has to
  // start from 0.
  state.check.resolved = 0;
  state.stateKind = kStickCheckKind;
  state.stateWord = 0;
  const CAITrajectory* own = TrajectoryOf(player);
  const CAITrajectory* targetTrajectory = target ? TrajectoryOf(target) : nullptr;
  PRINT_print(PRINT_GENERAL, "STICKCHECK_Start - %d stick-checks %d: animation %d, speeds %.1f and %.1f, %.0f apart\n",
              player->Handle(), target ? target->Handle() : -1, animation, own ? own->Speed() : 0.0f,
              targetTrajectory ? targetTrajectory->Speed() : 0.0f,
              target ? GroundDistance(player->Position(), target->Position()) : 0.0f);
  return 3;
}

// Picks the poke's octant from the given direction or, without one, from the puck's position, with
// octant 0 if there is no puck. The octant then selects the animation.
int STICKCHECK_StartPoke(std::optional<CAngle> direction, CAIObject* player) {
  CAITrajectory* trajectory = TrajectoryOf(player);
  const tPuck* puck = AI_GetPuck();
  if (!trajectory) return 0;
  int octant;
  if (!direction) {
    octant = puck ? AI_OctantToTarget(player, puck->Position()) : 0;
  } else {
    // The direction is taken relative to the player's facing. A player without standard handedness
    // gets the octant from AI_OppositeOctant, because the tables hold one handedness only.
    octant = AI_DirectionOctant(*direction - trajectory->Facing());
    if (!StandardHandedness(player)) octant = AI_OppositeOctant(octant);
  }
  octant &= 7;
  const bool standing = InQuery1(player);
  if (!standing) trajectory->AddSpeed(3.0f);
  const int animation = standing ? kPokeStanding[octant] : kPokeSkating[octant];
  AI_SetLocomotionState(player, animation, 1, 1.0f, 0.0f, kPokeBlend, STICKCHECK_PokeStep,
                        standing ? PokeTurnUpdate : PokeSteerUpdate);
  ActionState& state = StateOf(player);
  state.stateKind = standing ? kPokeStandingKind : kPokeSkatingKind;
  state.stateWord = 0;
  state.flags |= ACTION_ANIMATING;
  PRINT_print(PRINT_GENERAL, "STICKCHECK_StartPoke - %d pokes: octant %d, animation %d\n", player->Handle(), octant,
              animation);
  return standing ? 2 : 1;
}

void STICKCHECK_Announce(int result, const CAIObject* player) {
  if (result == 0) return;
  // Byte 0 is the player's handle, byte 1 is 255, and bytes 4 to 7 hold the code with its lowest
  // byte first. Start results 1, 2 and 3 become codes 0, 1 and 2, so a stick check ends in 2, 0,
  // 0, 0.
  uint8_t payload[8] = {static_cast<uint8_t>(player->Handle()), 255, 0, 0};
  const int32_t code = result == 2 ? 1 : result == 3 ? 2 : 0;
  for (int n = 0; n < 4; ++n) payload[4 + n] = static_cast<uint8_t>(static_cast<uint32_t>(code) >> (8 * n));
  EVENTS_Send(STICKCHECK_EVENT, payload);
}

void STICKCHECK_Update(CAIObject* player) {
  if (!player || player->HasPuck()) return;
  CAIObject* partner = CHECK_PartnerOf(player);
  if (!partner) return;
  // In a busy state the contact is decided by time: the pair's contact frame must have been
  // reached. The return keeps the distance test below from landing the hit earlier.
  if (player->IsPlayerStateBusy()) {
    const auto* pair = static_cast<const CTwoPlayerAnim*>(StateOf(player).pending);
    const LocoAnimNode* node = LOCO_GetAnimNode(player->Handle());
    if (pair && node && node->animation >= 0 && node->currentTime >= ContactFrameOf(pair)) Hit(player, partner);
    return;
  }
  CFVector3 stick = StickPoint(player);
  stick.y = 0.0f;
  const CFVector3 at = partner->Position();
  const float dx = at.x - stick.x, dy = at.y - stick.y, dz = at.z - stick.z;
  if (std::sqrt(dx * dx + dy * dy + dz * dz) < STICKCHECK_Reach()) Hit(player, partner);
}

// The flag changes only the last argument of the record, 6 for a partner in a board reaction and 5
// otherwise. The same record is executed and then offered as a foul.
void STICKCHECK_Apply(CAIObject* offender, CAIObject* victim, int checkClass, int flag) {
  CheckRecord record = CHECK_FillRecord(offender, victim, 1, flag ? 6 : 5);
  record.side = 2;
  record.checkClass = checkClass;
  CHECK_Execute(record);
  FOUL_Attempt(offender, record, 0);
}

// The roll less the difficulty plus the offender's rating must exceed the victim's rating. With
// both ratings at 10, a poke (kind 4, difficulty 8) trips on a roll of 9, since 11 > 10, but not
// on 8. A sweep (kind 9, difficulty 11) needs 12.
bool STICKCHECK_TryTrip(CAIObject* offender, CAIObject* victim, int kind) {
  const int difficulty = kind == 4 ? 8 : kind == 9 ? 11 : 10;
  const int attack = PLAYER_GetRating(offender->SkaterRecord(), 11);
  const int balance = PLAYER_GetRating(victim->SkaterRecord(), 3);
  if (AI_Random(20) - difficulty + attack <= balance) return false;
  CheckRecord record = CHECK_FillRecord(offender, victim, 1, 4);
  record.side = 2;
  record.checkClass = victim->HasPuck() ? 0 : 1;
  CHECK_Execute(record);
  PRINT_print(PRINT_GENERAL, "STICKCHECK_TryTrip - %d trips %d (kind %d)\n", offender->Handle(), victim->Handle(), kind);
  // When the foul attempt succeeds, the record is executed a second time with class 4, on top of
  // the trip already carried out.
  if (FOUL_Attempt(offender, record, 0)) {
    record.checkClass = 4;
    CHECK_Execute(record);
  }
  return true;
}

// A goalie sends the puck exactly where he faces. Others send it along their heading with a random
// spread, centred by taking off 22. The speed builds on the player's own: 30 with a roll of 2
// gives 30 + 20 - 2 = 48.
void STICKCHECK_KnockPuck(CAIObject* player) {
  tPuck* puck = AI_GetPuck();
  const CAITrajectory* trajectory = TrajectoryOf(player);
  if (!puck || !trajectory) return;
  PUCK_RecordTouch(player, false);
  const CAngle heading = IsGoalie(player) ? trajectory->Facing()
                                          : trajectory->Heading() + CAngle::FromDegrees(AI_Random(kKnockSpread) - 22);
  const float speed = std::fabs(trajectory->Speed() + kKnockBonus - static_cast<float>(AI_Random(5)));
  PUCK_SetMotion(puck, heading, speed, 0.0f);
}

// The stick is tested on every call, before the end check, so contact counts during the whole
// poke. Only near the end is the animating flag cleared, which lets STICKCHECK_Request accept the
// player again.
void STICKCHECK_PokeStep(LocoAnimNode* node) {
  if (!node) return;
  CAIObject* player = AI_GetObject(node->handle);
  if (!player) return;
  StickTests(player, true);
  if (node->stop || !NearEnd(node)) return;
  CLocomotion::CheckTimeout(node);
  StateOf(player).flags &= ~ACTION_ANIMATING;
  StateOf(player).stateKind = 0;
  player->fields.frameCountdown = FramesLeft(node);
}

void STICKCHECK_StartSweep(CAIObject* player, int type) {
  if (!IsPlayer(player) || AI_IsMovementFrozen() || HoldFlagSet(player) || StateOf(player).pending) return;
  ActionState& state = StateOf(player);
  // Cleared before the test for a running sweep, so a repeated call also cancels an earlier
  // release. That call then only changes the stance and does not restart the animation.
  state.check.releaseFlag = 0;
  if (state.stateKind == kSweepKind) {
    AI_SetStickStance(player, type);
    return;
  }
  if (state.flags & ACTION_ANIMATING) return;
  CAITrajectory* trajectory = TrajectoryOf(player);
  if (!trajectory) return;
  const bool standing = InQuery1(player);
  trajectory->AddSpeed(standing ? 3.0f : 12.0f);
  StartSweepStage(player, standing ? 15 : 25, STICKCHECK_SweepStep, standing ? SweepUpdate : SweepEntryUpdate);
  state.flags |= ACTION_ANIMATING;
  state.stateKind = kSweepKind;
  PRINT_print(PRINT_GENERAL, "STICKCHECK_StartSweep - %d sweeps\n", player->Handle());
}

void STICKCHECK_Release(CAIObject* player) {
  if (player) CheckOf(player).releaseFlag = 1;
}

// Advances the sweep through entry, hold and release. A standing sweep goes 15, 16, 17; a moving
// one goes 25, then 26 to 28 by stance, then 29. The hold repeats until the release flag is set.
void STICKCHECK_SweepStep(LocoAnimNode* node) {
  if (!node || node->stop) return;
  CAIObject* player = AI_GetObject(node->handle);
  if (!player) return;
  StickTests(player, false);
  CheckState& check = CheckOf(player);
  const int stage = node->animation;
  const bool entry = stage == 15 || stage == 25;
  if (check.releaseFlag) {
    const bool finished = node->flags & LOCO_NODE_FINISHED;
    // A released entry must play to its finished flag, while a hold may be left within the end
    // margin. A release during 15 therefore skips 16 and goes straight to 17.
    const bool moveOn = entry ? finished : NearEnd(node);
    if (!moveOn) return;
    StartSweepStage(player, stage == 15 || stage == 16 ? 17 : 29, nullptr, SweepUpdate);
  } else {
    if (!NearEnd(node)) return;
    if (AI_IsComputerControlled(player)) {
      // A computer-controlled player has no button to let go, so he releases himself here. This
      // pass still starts a hold, and the next change of stage ends the sweep.
      check.releaseFlag = 1;
      if (const tPuck* puck = AI_GetPuck()) AI_SetStickStance(player, AI_OctantToTarget(player, puck->Position()));
    }
    const int stance = static_cast<const tPlayer*>(player)->stickValues[tPlayer::kStickStance] & 3;
    StartSweepStage(player, stage == 15 || stage == 16 ? 16 : kSweepHolds[stance], STICKCHECK_SweepStep, SweepUpdate);
  }
  StateOf(player).stateKind = kSweepKind;
  StateOf(player).flags |= ACTION_ANIMATING;
}
