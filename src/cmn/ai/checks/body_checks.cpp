// Body checks: start, approach, contact, resolution and the victim's reaction.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "cmn/ai/actions/collisions.h"
#include "cmn/ai/fouls/foul.h"
#include "cmn/ai/penalties/injury.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/bench/bench.h"
#include "cmn/ai/checks/check_motion.h"
#include "cmn/ai/checks/check_scene.h"
#include "cmn/ai/checks/checks.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/flow_services.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/twoplayer/two_player.h"
#include "cmn/ai/whistle/whistle.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_geometry.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/object_geometry.h"
#include "cmn/ai/world/object_queries.h"
#include "physics/box_tests.h"
#include "physics/physics_engine.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"

namespace {

constexpr float kMomentumTime = 9900.0f;
constexpr int32_t kEndedWithCheck = 5;  // the result an interaction keeps when its check animation ends
constexpr float kBaseImpact[5] = {1.0f, 15.0f, 35.0f, 65.0f, 85.0f};
constexpr float kClassBounds[6] = {0.0f, 24.0f, 36.0f, 55.0f, 74.0f, 130.0f};
constexpr float kSliderFactor[8] = {0.86f, 0.91f, 0.95f, 0.98f, 1.0f, 1.03f, 1.06f, 1.1f};
// Squared distances, to be compared with AI_DistSq without a root: 129600 is 360 units.
// kMinDistanceSq and kContactDistanceSq are squares as well, of 192 and 240.
constexpr float kCheckRange[8] = {100000.0f, 129600.0f, 135000.0f, 147456.0f,
                                  186000.0f, 230000.0f, 270000.0f, 300000.0f};
// Check ids by momentum row and octant of the target.
constexpr int kCheckIds[4][8] = {
    {19, 19, 7, 7, 8, 8, 8, 19}, {0, 0, 2, 2, 1, 1, 1, 0}, {3, 3, 4, 4, 5, 5, 5, 3}, {28, 28, 29, 29, 30, 30, 30, 28}};
constexpr float kMinDistanceSq = 36864.0f;
constexpr float kContactDistanceSq = 57600.0f;
constexpr float kAirCheckAhead = 480.0f;
constexpr float kStopShortSpeed = 10.0f;
constexpr int kMostCorrections = 3;
constexpr int kHelmetImpact = 74;
constexpr float kHelmetNetRange = 720.0f;
constexpr float kBoardDistance = 2.5f * 48.0f;
constexpr float kFarFromPuck = 360.0f;
constexpr float kChargingSpeed = 50.0f;
constexpr int kApproachPhase = 4;
constexpr int kHitStateKind = 6;
constexpr int kLightHitStateKind = 7;
constexpr int kBraceStateKind = 10;
constexpr float kCheckBlend = 3.0f;
constexpr float kBraceBlend = 4.0f;
constexpr float kApproachBrake = 0.962f;
constexpr float kStopShortBrake = 0.8f;
constexpr float kBraceBrake = 0.962f;
constexpr float kLightHitBrake = 0.99f;
constexpr float kRootSpeedMargin = 3.0f;
constexpr int kGlassHeight = 288;
// Indexed by octant; each value is the first animation of a three-stage set, so it must also
// appear in kBraceSets for the later stages to be found.
constexpr int kBraceTable[8] = {12, 21, 21, 21, 18, 18, 18, 18};
constexpr int kBraceSets[4] = {12, 15, 18, 21};
constexpr int kMarked = 1;

ActionState& StateOf(const CAIObject* object) { return *ACTION_GetState(object->Handle()); }
CheckState& CheckOf(const CAIObject* object) { return StateOf(object).check; }

// The byte holds twice the handle plus 1, which keeps handle 0 apart from no target: handle 12 is
// stored as 25, handle 0 as 1, and none as 0.
CAIObject* TargetOf(const CAIObject* checker) {
  const uint8_t target = CheckOf(checker).target;
  return target & 1 ? AI_GetObject(target >> 1) : nullptr;
}

bool IsSkater(const CAIObject* object) { return object && object->Kind() == AI_KIND_SKATER; }

bool Engageable(const CAIObject* object) {
  return IsSkater(object) && static_cast<const tSkater*>(object)->CanBeEngaged();
}

float RatingFraction(const CAIObject* object, int rating) {
  return PLAYER_GetRatingFraction(object->SkaterRecord(), rating);
}

int SliderPosition(SliderId slider) { return SLIDERS_Value(g_GameSetup.data.sliders, slider); }

bool StandardHandedness(const CAIObject* object) {
  return object->Handle() <= AI_REFEREE && object->Kind() != AI_KIND_REFEREE &&
                 object->Kind() != AI_KIND_NONE
             ? static_cast<const tPlayer*>(object)->HasStandardHandedness()
             : true;
}

// The pair record of the checker's interaction, none outside one.
const CTwoPlayerAnim* InteractionOf(const CAIObject* object) {
  // The two flags are what tells that pending points to a pair record, so they have to be tested
  // before the cast.
  const ActionState& state = StateOf(object);
  return state.flags & (ACTION_INITIATOR | ACTION_RECEIVER) ? static_cast<const CTwoPlayerAnim*>(state.pending)
                                                             : nullptr;
}

const CTwoPlayerAnimBoard* BoardRecordOf(const CTwoPlayerAnim* record) {
  return dynamic_cast<const CTwoPlayerAnimBoard*>(record);
}

// The box contact test of the two bodies under the checker's step: while he
// approaches, the step his approach drives him along, afterwards his own
// velocity. The collision pass runs first and parts bodies that its own
// test finds meeting within their step, so a checker driving into the
// victim is in contact although their boxes no longer overlap.
bool BodiesTouch(const CAIObject* checker, const CAIObject* victim) {
  const CAITrajectory* trajectory = AITRAJ_Get(checker->Handle());
  if (!trajectory) return false;
  const CheckState& check = CheckOf(checker);
  const CFVector3 step = check.phase == kApproachPhase
                             ? VEC3_OffsetByAngle({}, check.approachAngle, check.approachSpeed)
                             : trajectory->state.velocity;
  // The pair carries only the addresses of the stored bodies, so both must be refreshed before the
  // sweep reads them.
  PCLD_RefreshBody(checker);
  PCLD_RefreshBody(victim);
  tContactPair pair{};
  pair.keyA = reinterpret_cast<uintptr_t>(&PCLD_Body(checker->Handle()));
  pair.keyB = reinterpret_cast<uintptr_t>(&PCLD_Body(victim->Handle()));
  pair.cachedAxis = -1;
  pair.state = BOXPAIR_NEW;
  return COLLIDE_BoxSweep({-step.x, 0.0f, -step.z}, &pair, false) != 0;
}

// The reaction group and puck-control hit type of a class; group -1 for none.
struct GroupAndType {
  int group;
  int type;
};
// Groups run against the weight of the hit: class 0 gives group 5 and class 5 gives group 0.
// CHECK_Execute plays groups 4 and 5 as light hits and drops a hit with group -1.
GroupAndType GroupOf(int checkClass) {
  switch (checkClass) {
    case 0: return {5, 2};
    case 1: return {4, 3};
    case 2: return {3, 4};
    case 3:
    case 7: return {2, 4};
    case 4:
    case 6: return {1, 4};
    case 5: return {0, 4};
    default: return {-1, 0};
  }
}

// The end callback of a heavy reaction has nothing to do, because HitUpdate itself ends the
// reaction near its last frame.
void HoldEnd(LocoAnimNode*) {}

// The whole frames left of the node, each time truncated.
int32_t FramesLeft(const LocoAnimNode* node) {
  // Both times are cut before the subtraction, so an end of 40.2 and a current time of 35.9 give
  // 5, not 4.
  return static_cast<int32_t>(node->endTime) - static_cast<int32_t>(node->currentTime);
}

bool NearEnd(const LocoAnimNode* node) { return node->endTime - node->currentTime <= g_MatchTuning.animationMargin; }

// The player's own check and stick check let go of their targets' marks.
void DropTarget(CAIObject* player) {
  // The target is looked up through check.target, so its mark has to be cleared before that byte
  // is zeroed. A mark left behind would keep CHECK_Brace from ever starting for that player.
  CheckState& check = CheckOf(player);
  if (CAIObject* target = TargetOf(player)) StateOf(target).flags &= ~ACTION_FLAG_8;
  check.target = 0;
  check.phase = 0;
  if (StateOf(player).flags & ACTION_STICK_CHECK)
    if (CAIObject* partner = CHECK_PartnerOf(player)) StateOf(partner).flags &= ~ACTION_FLAG_20;
}

void EndCheck(CAIObject* checker) {
  DropTarget(checker);
  // A check played as a two-player interaction ends it with the animation:
  // left set, both players would stay busy, never checked again and never planning.
  if (StateOf(checker).flags & ACTION_INITIATOR) AI_EndInteraction(checker, CHECK_PartnerOf(checker), kEndedWithCheck);
  StateOf(checker).flags &= ~(ACTION_BODY_CHECK | ACTION_ANIMATING);
  StateOf(checker).stateKind = 0;
}

// The end callback of a check animation: released near its end.
void CheckEnd(LocoAnimNode* node) {
  // Nothing happens until the animation is within the tuning margin of its end, so the check stays
  // active up to then.
  if (!node || node->stop || !NearEnd(node)) return;
  CAIObject* checker = AI_GetObject(node->handle);
  if (!checker) return;
  // The target and the resolved bits are read here because EndCheck drops the target. A target
  // whose low four resolved bits are still 0 was never hit.
  if (const CAIObject* victim = TargetOf(checker); victim && !(CheckOf(checker).resolved & 0xF))
    PRINT_print(PRINT_GENERAL, "CheckEnd - %d missed %d: %.0f apart\n", checker->Handle(), victim->Handle(),
                std::sqrt(AI_DistSq(*checker, *victim)));
  EndCheck(checker);
  checker->fields.frameCountdown = FramesLeft(node);
  CLocomotion::ReleaseState(node);
}

// Brakes after the approach: hard when stopping short.
void Brake(CAIObject* checker) {
  CAITrajectory* trajectory = AITRAJ_Get(checker->Handle());
  // The factor applies on each call, so speed decays geometrically: 30 becomes 28.86 and then
  // about 27.8, or 24 and then 19.2 when stopping short. The trajectory is not tested here;
  // callers must have done so.
  trajectory->SetSpeed(trajectory->Speed() * (CheckOf(checker).stopShort ? kStopShortBrake : kApproachBrake));
}

void ApproachUpdate(CAIObject* checker) {
  CheckState& check = CheckOf(checker);
  CAITrajectory* trajectory = AITRAJ_Get(checker->Handle());
  const LocoAnimNode* node = LOCO_GetAnimNode(checker->Handle());
  CAIObject* victim = TargetOf(checker);
  // Steers the checker anew on each call so that he reaches the victim at the approach frame. The
  // speed is the distance left over the steps left: 240 units with 12 steps to go gives 20. A
  // moving victim is followed because both numbers are taken afresh.
  if (check.phase == kApproachPhase && victim && trajectory && node) {
    const float frames = static_cast<float>(CHECK_IdWord(check.id, CHECKID_APPROACH_FRAME)) - node->currentTime;
    const float steps = CHECK_ApproachSteps(frames, node->speed);
    if (steps <= 0.0f) {
      check.phase = 0;
    } else {
      const CAngle toVictim = AI_AngleTo(*checker, *victim);
      // The counter goes up only when the victim lies more than 25 degrees off the heading, since
      // the second test is skipped otherwise. Three such turns are followed; the fourth gives up
      // the approach.
      if (CAngle::Magnitude(toVictim - trajectory->Heading()).Value() > g_Angle20.Value() + g_Angle5.Value() &&
          ++check.corrections > kMostCorrections) {
        check.phase = 0;
      } else {
        check.approachSpeed = std::sqrt(AI_DistSq(*checker, *victim)) / steps;
        check.approachAngle = toVictim;
        trajectory->SetSpeedAndHeading(check.approachSpeed, toVictim);
        trajectory->SetFacing(toVictim);
      }
    }
  }
  // Tested again, not as an else, so an approach that ended just above starts braking in the same
  // call.
  if (check.phase != kApproachPhase && trajectory) Brake(checker);
  AI_StepBodyInRink(checker);
}

void AirUpdate(CAIObject* checker) {
  if (AITRAJ_Get(checker->Handle())) Brake(checker);
  AI_StepBodyInRink(checker);
}

void LightHitUpdate(CAIObject* victim) {
  CAITrajectory* trajectory = AITRAJ_Get(victim->Handle());
  if (!trajectory) return;
  auto* skeletal = dynamic_cast<CSkelTrajectory*>(trajectory);
  const bool root = skeletal && skeletal->LatchRootMotion();
  // The animation's own motion takes over once the body has slowed to within 3 of the root speed.
  // With a root speed of 12, a victim at 20 loses one percent a call until he is below 15, which
  // avoids a sudden drop at the hit.
  if (root && trajectory->Speed() < skeletal->GetRootSpeed() + kRootSpeedMargin) skeletal->ApplyRootMotion();
  else trajectory->SetSpeed(trajectory->Speed() * kLightHitBrake);
  AI_StepBodyInRink(victim);
}

// The reaction's first window frame: glass or a shake of the boards.
void HitTheBoards(CAIObject* victim, CheckState& check) {
  const float chance = 0.0f;  // the glass chance is 0 at every slider position
  // With a chance of 0 the draw does not lead to a glass test, so only a reactionFlag of 8 does.
  // The draw is still taken for other flags and so uses up a random number.
  const bool testGlass = check.reactionFlag == 8 || static_cast<float>(AI_Random(100)) < chance;
  CFVector3 at = victim->Position();
  // A position past the rink's half extents is pulled back before the hooks get it: x by 5
  // percent, z by 3.
  if (std::fabs(at.x) > g_RinkExtents.halfWidth) at.x *= 0.95f;
  if (std::fabs(at.z) > g_RinkExtents.halfLength) at.z *= 0.97f;
  at.y = static_cast<float>(kGlassHeight);
  // Each hook may be unset. When the glass is not tested or the hook reports no break, the boards
  // shake instead, harder for a faster victim.
  if (testGlass && CHECK_SceneHooks().breakGlass && CHECK_SceneHooks().breakGlass(at)) {
    GAMEFLOW_RequestWhistle(victim->Handle(), 13, 0);
    ZYVBC_BroadcastEvent(48, victim->Handle(), 12, -1, -1);
  } else if (CHECK_SceneHooks().shakeBoards) {
    CHECK_SceneHooks().shakeBoards(at, victim->Speed() + 50.0f);
  }
  // Clearing the flag makes this happen once per reaction, because HitUpdate calls here only while
  // it is not 0.
  check.reactionFlag = 0;
  check.windowFirst = check.windowLast = -1;
}

void HitUpdate(CAIObject* victim) {
  CheckState& check = CheckOf(victim);
  LocoAnimNode* node = LOCO_GetAnimNode(victim->Handle());
  if (!node) return;
  if (check.reactionFlag != 0 && node->currentTime >= check.windowFirst) HitTheBoards(victim, check);
  // A flag of 8 that has not yet been used up keeps the reaction going, even near its end.
  if (check.reactionFlag != 8 && NearEnd(node)) {
    StateOf(victim).flags &= ~ACTION_BODY_CHECK;
    victim->fields.frameCountdown = FramesLeft(node);
    check.reactionFlag = 0;
    check.windowFirst = check.windowLast = -1;
    CLocomotion::CheckTimeout(node);
    // The timeout may have moved him out of the animation state, and then there is no root motion
    // of this reaction left to follow.
    if (!LOCO_Get(victim->Handle())->InState(LOCO_ANIMATION)) return;
  }
  AI_FollowRootMotion(victim);
}

// The tests run in order of precedence: a class of 0 or 1 gives 5 whatever the type is. Among
// heavier hits type 1 picks 1 or 2 by a draw, type 3 gives 3, and type 2 gives 4 only with a
// reaction frame of 2.
int ResultCode(const CheckRecord& record, int reactionStart) {
  if (record.checkClass < 0) return 0;
  if (record.checkClass <= 1) return 5;
  if (record.type == 1) return AI_Random(1000) > 499 ? 2 : 1;
  if (record.type == 3) return 3;
  if (record.type == 2 && reactionStart == 2) return 4;
  return 6;
}

void Announce(const CheckRecord& record, int reactionStart) {
  CheckAnnouncement payload{};
  payload.checker = static_cast<uint8_t>(record.offender->Handle());
  payload.victim = static_cast<uint8_t>(record.victim->Handle());
  payload.gameValue = static_cast<int16_t>(g_GameSetup.data.gameMode);
  payload.time = g_ZYVTimer.simClock.Now();
  payload.x = record.offender->Position().x;
  payload.z = record.offender->Position().z;
  payload.checkClass = record.checkClass;
  payload.result = ResultCode(record, reactionStart);
  CHECK_Flags(record, payload.flags);
  payload.impact = record.impact;
  EVENTS_Send(CHECK_EVENT, &payload);
  if (record.checkClass >= 4 && record.checkClass <= 7) {
    const int hits = ++CheckOf(record.offender).bigHits;
    // The overlay event is sent for the third big hit in the count and again for each one after
    // it, not just once.
    if (hits >= 3 && SKATER_GetRole(record.offender->Handle()))
      FLOW_Services().OverlayAddEvent(record.offender->fields.teamIndex == 0 ? 22 : 23);
  }
}

// The checker's follow-through after a hit outside an interaction.
void FollowThrough(CAIObject* checker, const CheckRecord& record) {
  CAITrajectory* trajectory = AITRAJ_Get(checker->Handle());
  const CAITrajectory* victim = AITRAJ_Get(record.victim->Handle());
  if (!trajectory || !victim) return;
  trajectory->state.auxAngle = g_Angle0;
  if (record.checkClass >= 0 && record.checkClass <= 5) {
    const float own = trajectory->Speed();
    const float speed =
        own >= record.offenderSpeed ? 0.7f * own : std::min(0.6f * record.offenderSpeed, 20.0f);
    trajectory->SetSpeedAndHeading(speed, record.victimHeading);
    if (record.victimSpeed > 30.0f) trajectory->state.auxAngle = CAngle::FromDegrees(5 - AI_Random(10));
  } else if (record.checkClass == 7) {
    // Indexed by board region, with 0 as filler for no region: region 1 turns the checker to 0,
    // region 2 to 270 degrees, region 3 to 180 and region 4 to 90.
    constexpr float kBoardHeadings[5] = {0.0f, 0.0f, 1.5f * kPi, kPi, 0.5f * kPi};
    trajectory->SetHeading(CAngle(kBoardHeadings[std::clamp(record.boardRegion, 0, 4)]));
  } else if (record.checkClass == -1) {
    CFVector3 velocity = trajectory->state.velocity;
    velocity.x += 0.3f * victim->state.velocity.x;
    velocity.z += 0.3f * victim->state.velocity.z;
    trajectory->SetVelocity(velocity);
  }
  if (record.interactionResult == 1) {
    trajectory->SetSpeedAndHeading(0.15f * record.offenderSpeed, record.victimHeading);
  } else {
    // This comes last and so decides the speed he leaves with, while the heading chosen above
    // stays. It scales the speed he had at contact: at 40 he keeps 20 after a class 0 or 1 hit and
    // 10 after the others.
    trajectory->SetSpeed((record.checkClass == 0 || record.checkClass == 1 ? 0.5f : 0.25f) * record.offenderSpeed);
  }
}

// Starts the check animation at the target (none: at empty ice).
bool StartCheckAnimation(CAIObject* checker, int animation, float offset, LocoUpdateCallback update) {
  AI_SetLocomotionState(checker, animation, 1, 1.0f, offset, kCheckBlend, CheckEnd, update);
  ActionState& state = StateOf(checker);
  // ACTION_BODY_CHECK keeps others from resolving a separate check on him and keeps him from
  // bracing; EndCheck clears both flags again.
  state.flags |= ACTION_BODY_CHECK | ACTION_ANIMATING;
  state.stateKind = kHitStateKind;
  return true;
}

// The state's query answer: 1 for the standing and stopping states.
bool InQuery1(const CAIObject* player) {
  const CLocomotion* loco = LOCO_Get(player->Handle());
  return loco && loco->current && loco->QueryState() == 1;
}

// Finds the set an animation belongs to, so that its distance from the base is the stage.
// Animation 19 gives base 18 and so stage 1; one outside 12 to 23 gives -1.
int BraceBase(int animation) {
  for (int base : kBraceSets)
    if (animation >= base && animation <= base + 2) return base;
  return -1;
}

void StartBraceStage(CAIObject* player, int animation, LocoUpdateCallback update) {
  // CHECK_BraceStep is the end callback of each stage and starts the next one, so a brace runs
  // through its stages by itself.
  AI_SetLocomotionState(player, animation, 1, 1.0f, 0.0f, kBraceBlend, CHECK_BraceStep, update);
  StateOf(player).stateKind = kBraceStateKind;
  StateOf(player).flags |= ACTION_ANIMATING;
}

void TurnTowardPuck(CAIObject* player, CAngle step) {
  CAITrajectory* trajectory = AITRAJ_Get(player->Handle());
  const tPuck* puck = AI_GetPuck();
  if (!trajectory || !puck) return;
  const CAngle wanted = AI_AngleTo(*player, *puck);
  // The turn is limited to step on each call, so he swings toward the puck over several calls and
  // does not snap to it.
  trajectory->SetFacing(trajectory->Facing() + CAngle::ClampTurn(wanted - trajectory->Facing(), step));
}

void BraceBrake(CAIObject* player) {
  CAITrajectory* trajectory = AITRAJ_Get(player->Handle());
  if (trajectory) trajectory->SetSpeed(trajectory->Speed() * kBraceBrake);
}

void BraceTurnUpdate(CAIObject* player) {
  const LocoAnimNode* node = LOCO_GetAnimNode(player->Handle());
  // He turns up to 12.5 degrees a call through frame 5 of the animation and 2.5 afterwards, so
  // nearly all of the turning is done early.
  TurnTowardPuck(player, CAngle((node && node->currentTime <= 5.0f ? 12.5f : 2.5f) * g_AngleDegreeFactor));
  BraceBrake(player);
  AI_StepBodyInRink(player);
}

void BraceHoldUpdate(CAIObject* player) {
  BraceBrake(player);
  AI_StepBodyInRink(player);
}

void BraceFollowUpdate(CAIObject* player) {
  CAITrajectory* trajectory = AITRAJ_Get(player->Handle());
  auto* skeletal = dynamic_cast<CSkelTrajectory*>(trajectory);
  if (skeletal && skeletal->LatchRootMotion()) {
    // Above the margin only the heading comes from the animation and the speed keeps braking;
    // below it the animation's turn is applied.
    if (trajectory->Speed() < skeletal->GetRootSpeed() + kRootSpeedMargin) {
      skeletal->ApplyRootTurn();
    } else {
      skeletal->ApplyRootHeading();
      BraceBrake(player);
    }
  } else {
    BraceBrake(player);
  }
  AI_StepBodyInRink(player);
}

}  // namespace

float CHECK_ApproachSteps(float framesLeft, float nodeSpeed) {
  // The approach frame itself (or a passed one) leaves no step to close in.
  if (!(framesLeft > 0.0f)) return 0.0f;
  return framesLeft * nodeSpeed / LOCO_FRAMES_PER_STEP;
}

void CHECK_LoadData() {
  TWOPLAYER_Init();
  CHECK_LoadIdData();
  CHECK_LoadReactions();
}

float CHECK_SliderFactor() { return kSliderFactor[SliderPosition(SLIDER_HitPower)]; }

// A squared distance. The slider position is used directly as the index, so it has to lie between
// 0 and 7.
float CHECK_Range() { return kCheckRange[SliderPosition(SLIDER_HitDifficulty)]; }

int CHECK_Kind(const CAIObject* checker, const CAIObject* target, float t) {
  const float v = checker->Speed();
  if (v == 0.0f) return 0;
  const float r11 = RatingFraction(checker, 11);
  // The charge lifts the weight from the rating up to 1 over kMomentumTime: with a rating of 0.6,
  // half the time gives 0.8 and the full time 1.
  const float w = t >= kMomentumTime ? 1.0f : r11 + (1.0f - r11) * t / kMomentumTime;
  const float closing = target ? checker->ClosingSpeed(*target) : v;
  const float m = closing * v;
  const float s = static_cast<float>(AI_RatingPairSum(checker)) + w;
  // Speed counts twice, once as closing speed and once as the checker's own. At speed 8 with a
  // closing speed of 6 the product is 48; a sum s of 300 makes it 52.8, which is kind 3. A target
  // moving away faster than he follows gives a negative value and so kind 0.
  const float e = m * (s > 355.0f ? 1.2f : s > 290.0f ? 1.1f : s > 260.0f ? 1.0f : 0.85f);
  if (e > 80.0f) return 4;
  if (e > 50.0f) return 3;
  if (e > 35.0f) return 2;
  if (e <= 15.0f) return 0;
  return 1;
}

int CHECK_RowOf(int kind, bool query1) {
  if (query1) return 3;
  // The rows do not follow the order of the kinds: 0 and 1 use row 0, kind 2 uses row 2, and kinds
  // 3 and 4 use row 1. The standing and stopping states override the kind.
  return kind <= 1 ? 0 : kind == 2 ? 2 : 1;
}

int CHECK_ChooseId(int kind, int octant, bool query1) {
  // The mask keeps the octant inside the row. A moving checker of kind 4 with the target in octant
  // 4 uses row 1 and gets id 1.
  return kCheckIds[CHECK_RowOf(kind, query1)][octant & 7];
}

float CHECK_Impact(const CheckRecord& record) {
  // A lower rating of the victim raises the impact, up to twice the base. Kind 3 with a rating of
  // 0.8 gives 65 * 1.2 = 78; if both move and the checker comes from octant 0 that is 70.2, and a
  // victim size of 300 leaves 63.18.
  float impact = kBaseImpact[std::clamp(record.checkKind, 0, 4)] * (2.0f - RatingFraction(record.victim, 3));
  if (record.offenderSpeed > 5.0f && record.victimSpeed > 5.0f) {
    const int from = AI_DirectionOctant(record.relativeBearing);
    impact *= from == 0 || from == 1 || from == 7 ? 0.9f : from == 2 || from == 6 ? 1.04f : 1.1f;
  }
  const int size = AI_RatingPairSum(record.victim);
  if (size > 290) impact *= 0.9f;
  else if (size <= 260) impact *= 1.1f;
  return impact;
}

int CHECK_ClassOf(float f) {
  // A bound belongs to the class above it: 23.9 is class 0, 24 is class 1, 130 and more is class
  // 5. Classes 6 and 7 never come from here; 7 is set by the board test in CHECK_Resolve.
  if (f < kClassBounds[0]) return -1;
  for (int checkClass = 0; checkClass < 5; ++checkClass)
    if (f < kClassBounds[checkClass + 1]) return checkClass;
  return 5;
}

void CHECK_Flags(const CheckRecord& record, int32_t flags[3]) {
  // One byte a flag: the first word the hit's weight and the puck, the second
  // the distance from the puck, the third the fouls' bytes.
  uint8_t bytes[12] = {};
  const int c = record.checkClass;
  const float bearing = record.relativeBearing.Value();
  const tPuck* puck = AI_GetPuck();
  bytes[0] = c >= 4 && c <= 7;
  bytes[1] = c > 1;
  bytes[2] = record.victimHasPuck != 0;
  bytes[3] = c == 7;
  bytes[4] = !record.victimHasPuck && puck && AI_DistSq(*record.victim, *puck) > kFarFromPuck * kFarFromPuck;
  // The bearing is that of the checker as the victim sees it, measured from his heading. A value
  // within 30 degrees of 180 therefore means a hit from behind.
  bytes[8] = c > 1 && bearing >= 150.0f * g_AngleDegreeFactor && bearing <= 210.0f * g_AngleDegreeFactor;
  bytes[9] = c == 7;
  bytes[10] = c >= 4 && c <= 7 && record.offenderSpeed >= kChargingSpeed;
  // The twelve bytes fill the three words exactly. A reader has to take them byte by byte, since
  // the value of a whole word depends on the byte order.
  std::memcpy(flags, bytes, sizeof bytes);
}

bool CHECK_TargetAhead(const CAIObject* a, const CAIObject* b) {
  return CAngle::Magnitude(AI_AngleTo(*a, *b) - a->Heading()).Value() <= g_Angle60.Value();
}

bool CHECK_TryStart(CAIObject* checker, CAngle direction, float chargeTime) {
  const int otherTeam = 1 - checker->fields.teamIndex;
  const float range = CHECK_Range();
  // The search is given the other team's index, so despite its name it returns an opponent. He
  // must lie within 90 degrees of the wanted direction, and range is a squared distance.
  CAIObject* target =
      AI_FindNearestTeammate(checker, checker->Position(), otherTeam, range, g_Angle90, direction, true, 0.0f);
  if (!target || !Engageable(target)) return CHECK_StartAir(checker, direction);
  const float distanceSq = AI_DistSq(*checker, *target);
  const CAITrajectory* targetTrajectory = AITRAJ_Get(target->Handle());
  const bool facingAway =
      targetTrajectory &&
      CAngle::Magnitude(targetTrajectory->Facing() - direction).Value() < g_Angle20.Value() + g_Angle5.Value();
  // A target who faces within 25 degrees of the check direction has his back to the checker. He is
  // checked only from 192 units or less; at 250 units the checker hits the air instead.
  if (distanceSq > kMinDistanceSq && distanceSq < range && facingAway) return CHECK_StartAir(checker, direction);
  return CHECK_StartOn(checker, target, chargeTime);
}

// Applies the same distance and back rules as CHECK_TryStart but compares the two facings, and it
// refuses where the other would start a check at the air.
bool CHECK_TryStartOn(CAIObject* checker, CAIObject* target) {
  if (!Engageable(target)) return false;
  const float distanceSq = AI_DistSq(*checker, *target);
  if (distanceSq >= CHECK_Range()) return false;
  const CAITrajectory* a = AITRAJ_Get(checker->Handle());
  const CAITrajectory* b = AITRAJ_Get(target->Handle());
  if (!a || !b) return false;
  if (distanceSq > kMinDistanceSq &&
      CAngle::Magnitude(a->Facing() - b->Facing()).Value() < g_Angle20.Value() + g_Angle5.Value())
    return false;
  return CHECK_StartOn(checker, target);
}

bool CHECK_StartOn(CAIObject* checker, CAIObject* target, float chargeTime) {
  if (!IsSkater(checker) || !target) return false;
  const auto* skater = static_cast<const tSkater*>(checker);
  // A checker who already has an action record or is not idle is refused before any state is
  // written.
  if (skater->actionRecord || !skater->CanBeEngagedIdle()) return false;
  const CAITrajectory* trajectory = AITRAJ_Get(checker->Handle());
  if (!trajectory) return false;
  CheckState& check = CheckOf(checker);
  const int kind = CHECK_Kind(checker, target, chargeTime);
  const bool query1 = InQuery1(checker);
  const int type = CHECK_RowOf(kind, query1);
  const CTwoPlayerAnim* pair = TWOPLAYER_FindBest(TWOPLAYER_GetCheckList(type), checker, target);
  int animation = -1;
  int id = -1;
  float offset = 0.0f;
  LocoUpdateCallback update = ApproachUpdate;
  // With a matching pair record the two players run a shared animation: id stays -1, the
  // interaction drives the approach, and CHECK_Update takes contact from the record's frame.
  // Without one the octant of the target chooses the id, and contact is tested with the bodies.
  if (pair && pair->initiatorAnimation != -1) {
    animation = pair->initiatorAnimation;
    AI_StartInteraction(checker, target, pair, 4);
    update = CHECK_InteractionApproach;
  } else {
    const int octant = AI_DirectionOctant(AI_AngleTo(*checker, *target) - trajectory->Heading());
    id = CHECK_ChooseId(kind, octant, query1);
    // Covers check data that was not loaded, where the id would point past the table.
    if (id >= CHECK_IdCount()) {
      PRINT_print(PRINT_GENERAL, "CHECK_StartOn - no check id %d: no check data\n", id);
      return false;
    }
    animation = CHECK_IdWord(id, CHECKID_ANIMATION);
  }
  StartCheckAnimation(checker, animation, offset, update);
  checker->SetPartner(*target);
  target->SetPartner(*checker);
  // The mark stays on the target until the hit is resolved or the check is dropped, and stops him
  // from starting a brace meanwhile.
  StateOf(target).flags |= ACTION_FLAG_8;
  check = CheckState{};
  check.target = static_cast<uint8_t>(1 | target->Handle() << 1);
  check.kind = static_cast<int8_t>(kind);
  check.type = static_cast<int8_t>(type);
  check.id = static_cast<int8_t>(id);
  check.phase = kApproachPhase;
  // A pair check has no id and so no reaction frame; CHECK_Execute then uses the pair's offset.
  check.reactionStart = id >= 0 ? CHECK_IdWord(id, CHECKID_REACTION_FRAME) : 0;
  check.windowFirst = check.windowLast = -1;
  check.lastTarget = CheckOf(checker).lastTarget;
  check.bigHits = CheckOf(checker).bigHits;
  const CAITrajectory* targetTrajectory = AITRAJ_Get(target->Handle());
  PRINT_print(PRINT_GENERAL,
              "CHECK_StartOn - %d checks %d: kind %d, id %d, animation %d%s, speeds %.1f and %.1f, %.0f apart\n",
              checker->Handle(), target->Handle(), kind, id, animation, pair ? " (pair)" : "", trajectory->Speed(),
              targetTrajectory ? targetTrajectory->Speed() : 0.0f, std::sqrt(AI_DistSq(*checker, *target)));
  return true;
}

bool CHECK_StartAir(CAIObject* checker, std::optional<CAngle> direction) {
  if (!IsSkater(checker)) return false;
  const auto* skater = static_cast<const tSkater*>(checker);
  const CAITrajectory* trajectory = AITRAJ_Get(checker->Handle());
  if (!trajectory || skater->actionRecord || !skater->CanBeEngagedIdle()) return false;
  const CAngle heading = direction ? *direction : trajectory->Heading();
  const CFVector3 ahead = AI_OffsetFromObject(*checker, kAirCheckAhead, heading);
  // Without a target the closing speed is his own speed, and the full momentum time makes the
  // charge weight 1.
  const int kind = CHECK_Kind(checker, nullptr, kMomentumTime);
  const bool query1 = InQuery1(checker);
  // The aim point lies in the wanted direction, so the octant measures that direction against his
  // present heading and picks a check to that side.
  const int octant = AI_DirectionOctant(checker->HeadingTo(ahead) - trajectory->Heading());
  const int id = CHECK_ChooseId(kind, octant, query1);
  if (id >= CHECK_IdCount()) {
    PRINT_print(PRINT_GENERAL, "CHECK_StartAir - no check id %d: no check data\n", id);
    return false;
  }
  const int animation = CHECK_IdWord(id, CHECKID_ANIMATION);
  // Read before the record is reset below, which would wipe both values.
  const int32_t lastTarget = CheckOf(checker).lastTarget, bigHits = CheckOf(checker).bigHits;
  StartCheckAnimation(checker, animation, 0.0f, AirUpdate);
  CheckState& check = CheckOf(checker);
  // The reset leaves no target, so CHECK_Update returns at once for an air check and CheckEnd
  // reports no miss.
  check = CheckState{};
  check.kind = static_cast<int8_t>(kind);
  check.type = static_cast<int8_t>(CHECK_RowOf(kind, query1));
  check.id = static_cast<int8_t>(id);
  check.stopShort = trajectory->Speed() < kStopShortSpeed;
  check.windowFirst = check.windowLast = -1;
  check.lastTarget = lastTarget;
  check.bigHits = bigHits;
  PRINT_print(PRINT_GENERAL, "CHECK_StartAir - %d checks the air: kind %d, id %d, animation %d%s\n",
              checker->Handle(), kind, id, animation, check.stopShort ? ", stopping short" : "");
  return true;
}

void CHECK_Update(CAIObject* checker) {
  if (!checker) return;
  CheckState& check = CheckOf(checker);
  CAIObject* victim = TargetOf(checker);
  // The low bits of resolved are set by CHECK_Resolve, so one check hits its victim at most once
  // although this test is repeated.
  if (!victim || (check.resolved & 0xF)) return;
  const ActionState& victimState = StateOf(victim);
  if (checker->fields.offIce || victim->fields.offIce || checker->fields.scriptControlled ||
      victim->fields.scriptControlled || victim->Kind() == AI_KIND_GOALIE || !victim->fields.active)
    return;
  const CTwoPlayerAnim* pair = InteractionOf(checker);
  // Outside a pair, a victim who is already checking, being checked or in an interaction is left
  // alone, so that his animation is not replaced halfway.
  if (!pair && (victimState.flags & (ACTION_BODY_CHECK | ACTION_INITIATOR | ACTION_RECEIVER))) return;
  bool contact;
  if (pair) {
    const LocoAnimNode* node = LOCO_GetAnimNode(checker->Handle());
    // A pair check counts as contact from this frame on, whatever the distance, because its
    // animations are made to meet there.
    contact = node && node->currentTime >= pair->contactFrame;
  } else {
    // The cheap distance test, 240 units, comes first and spares the box sweep for pairs that are
    // far apart.
    contact = AI_DistSq(*checker, *victim) <= kContactDistanceSq && BodiesTouch(checker, victim);
  }
  if (!contact) return;
  const CheckRecord record = CHECK_Resolve(checker, victim);
  Announce(record, check.reactionStart);
  const bool injured = INJURY_CheckHit(checker, victim, record.impact, record);
  FOUL_Attempt(checker, record, injured ? 1 : 0);
  // Stored as the handle plus 1, so that player 0 differs from the cleared value.
  if (!injured) check.lastTarget = victim->Handle() + 1;
}

CheckRecord CHECK_FillRecord(CAIObject* offender, CAIObject* victim, int kind, int type) {
  CheckRecord record{};
  const CFVector3 from = offender->Position(), to = victim->Position();
  const CAITrajectory* victimTrajectory = AITRAJ_Get(victim->Handle());
  record.offender = offender;
  record.victim = victim;
  record.checkKind = kind;
  record.type = type;
  record.quadrant = AI_QuadrantOf(from.x, from.z, to.x, to.z);
  record.octant = AI_OctantOfPoints(from.x, from.z, to.x, to.z);
  record.victimHeading = victimTrajectory ? victimTrajectory->Heading() : victim->Heading();
  record.bearing = AI_AngleTo(*victim, *offender);
  // 0 means that the checker is straight ahead of the victim, and half a turn that he is behind
  // him.
  record.relativeBearing = record.bearing - record.victimHeading;
  constexpr int kStandardSide[4] = {0, 3, 2, 1};
  const int side = AI_AngleToQuadrant(record.relativeBearing);
  // The table swaps sides 1 and 3 and keeps 0 and 2, so players of either handedness can be
  // treated alike.
  record.side = StandardHandedness(victim) ? kStandardSide[side & 3] : side;
  record.interactionResult = -1;
  record.checkClass = -1;
  // Never 0, even when the checker has come to a stand.
  record.offenderSpeed = std::max(offender->Speed(), 0.05f);
  record.victimSpeed = victim->Speed();
  const tPuck* puck = AI_GetPuck();
  record.victimHasPuck = puck && puck->puck.owner == victim->Handle();
  return record;
}

CheckRecord CHECK_Resolve(CAIObject* checker, CAIObject* victim) {
  CheckState& check = CheckOf(checker);
  CheckRecord record = CHECK_FillRecord(checker, victim, check.kind, check.type);
  record.impact = static_cast<int32_t>(CHECK_Impact(record));
  // The impact was cut to a whole number before the slider scales it. An impact of 63 gives class
  // 3 at slider position 4 (factor 1), but 54.18 and class 2 at position 0.
  record.checkClass = CHECK_ClassOf(static_cast<float>(record.impact) * CHECK_SliderFactor());
  const CTwoPlayerAnim* pair = InteractionOf(checker);
  const CTwoPlayerAnimBoard* board = BoardRecordOf(pair);
  bool boardTest = record.checkClass > 1;
  if (pair) {
    // A board record brings its own class and result and replaces the one from the impact. Another
    // pair record keeps the impact's class and skips the board test, since its result is -1.
    record.checkClass = board ? board->checkClass : record.checkClass;
    record.interactionResult = board ? board->interactionResult : -1;
    boardTest = record.interactionResult >= 0;
  }
  if (boardTest) {
    constexpr int kDirections[5] = {0, 0, 3, 2, 1};
    const int region = TWOPLAYER_NearBoardSide(victim, kBoardDistance);
    if (region >= 1 && region <= 4) {
      record.boardRegion = region;
      record.boardDirection = kDirections[region];
      // Each quadrant of the line from checker to victim matches two board directions. Quadrant 0
      // accepts directions 0 and 3, which are regions 1 and 2; a victim near one of those gets
      // class 7 in place of his impact class.
      if (record.boardDirection == record.quadrant || record.boardDirection == (record.quadrant + 3) % 4)
        record.checkClass = 7;
    }
  }
  if (!pair && record.interactionResult == 1) {
    AI_SetLocomotionState(checker, CHECK_CHECKER_REACTION, 1, 1.0f, 0.0f, kCheckBlend, CheckEnd, nullptr);
    StateOf(checker).flags |= ACTION_BODY_CHECK | ACTION_ANIMATING;
    check.extra[0] = kMarked;
  } else if (pair && record.interactionResult != -1) {
    check.extra[0] = kMarked;
  }
  StateOf(victim).flags &= ~ACTION_FLAG_8;
  CHECK_Execute(record);
  // Reads the speeds and headings saved in the record, because CHECK_Execute may already have
  // changed the victim's motion.
  if (!pair) FollowThrough(checker, record);
  // Ends the steering toward the victim, so the next ApproachUpdate brakes.
  check.phase = 0;
  check.resolved = 1;
  return record;
}

void CHECK_Execute(const CheckRecord& record) {
  CAIObject* victim = record.victim;
  GroupAndType groupAndType = GroupOf(record.checkClass);
  if (groupAndType.group < 0 || !victim) return;
  int group = groupAndType.group;
  const CTwoPlayerAnim* pair = record.offender ? InteractionOf(record.offender) : nullptr;
  if (victim->IsTeamInPossession()) {
    // The puck is dealt with before the reaction, because the HasPuck test below needs to know
    // whether he kept it through the hit.
    CPuckReceive::OnHit(pair && record.checkClass != 0 ? 4 : groupAndType.type);
    // A holder who kept the puck through the hit reacts from the lightest group.
    if (victim->HasPuck()) group = 5;
  }
  // A goalie can be hit off the puck but plays no reaction, so none of his animation state
  // changes.
  if (victim->Kind() == AI_KIND_GOALIE) return;
  // A hit player's own check or stick check is over.
  DropTarget(victim);
  if (record.impact >= kHelmetImpact && AI_Random(10) == 0 && !AI_NetWithinRange(victim->Position(), kHelmetNetRange) &&
      IsSkater(victim))
    static_cast<tSkater*>(victim)->KnockHelmetOff();
  ActionState& state = StateOf(victim);
  state.flags &= ~ACTION_FLAG_1;
  state.stateKind = 0;
  int key;
  if (record.type == 5) {
    const CAITrajectory* trajectory = AITRAJ_Get(victim->Handle());
    key = trajectory ? AI_DirectionOctant(trajectory->Facing() - trajectory->state.previousFacing) : 0;
    if (!StandardHandedness(victim)) key = AI_OppositeOctant(key);
  } else {
    // Reactions are keyed by the direction opposite to the checker: a checker in octant 0,
    // straight ahead, gives key 4, and octant 6 gives 2.
    key = (AI_DirectionOctant(record.relativeBearing) + 4) % 8;
  }
  int animation;
  float offset = 0.0f;
  if (pair && pair->receiverAnimation >= 0) {
    animation = pair->receiverAnimation;
    const LocoAnimNode* node = LOCO_GetAnimNode(record.offender->Handle());
    // Contact is often noticed a little after the contact frame. With the checker at 14.5 and a
    // contact frame of 14, the victim starts at 0.5, so the two animations stay in step.
    offset = node ? std::max(0.0f, node->currentTime - pair->contactFrame) : 0.0f;
  } else if (record.checkClass == 4 && record.type == 4) {
    animation = CHECK_FALL_ANIMATION;
  } else {
    animation = CHECK_PickReaction(group, key);
  }
  CheckState& check = state.check;
  if (group == 4 || group == 5) {
    // The player's action record is dropped unless the solver has a move due within 1.0, in which
    // case he keeps it through the light hit.
    if (IsSkater(victim) && !SOLVER_MoveDueWithin(victim, 1.0f)) static_cast<tPlayer*>(victim)->actionRecord = nullptr;
    AI_SetLocomotionState(victim, animation, 1, 1.0f, offset, kCheckBlend, nullptr, LightHitUpdate);
    victim->ClearPartner();
    state.flags |= ACTION_ANIMATING;
    state.stateKind = kLightHitStateKind;
  } else {
    AI_SetLocomotionState(victim, animation, 1, 1.0f, offset, kCheckBlend, HoldEnd, HitUpdate);
    if (record.offender) victim->SetPartner(*record.offender);
    // Only heavy reactions set ACTION_BODY_CHECK, which shields the victim from further checks
    // until HitUpdate clears it near the end.
    state.flags |= ACTION_ANIMATING | ACTION_BODY_CHECK;
    state.stateKind = kHitStateKind;
  }
  const int reactionStart = record.offender ? CheckOf(record.offender).reactionStart : 0;
  // HitUpdate shakes the boards when the animation reaches this frame: the start offset for a
  // pair, otherwise the reaction frame of the checker's id.
  check.windowFirst = static_cast<int16_t>(pair ? offset : static_cast<float>(reactionStart));
  check.windowLast = check.windowFirst;
  check.reactionFlag = 1;
  PRINT_print(PRINT_GENERAL, "CHECK_Execute - %d hit by %d: class %d, impact %d, group %d, key %d, reaction %d\n",
              victim->Handle(), record.offender ? record.offender->Handle() : -1, record.checkClass, record.impact,
              group, key, animation);
}

void CHECK_Brace(CAIObject* player, int kind) {
  if (!IsSkater(player) || AI_IsMovementFrozen()) return;
  const auto* skater = static_cast<const tSkater*>(player);
  const ActionState& state = StateOf(player);
  const bool user = skater->canSkate.controller >= 0;
  // User players and computer players are held back by different bits of holdFlags.
  if ((skater->canSkate.holdFlags & (user ? 1 : 2)) || skater->actionRecord) return;
  if (state.stateKind == kHitStateKind || state.stateKind == kLightHitStateKind ||
      state.stateKind == kBraceStateKind || (state.flags & (ACTION_BODY_CHECK | ACTION_FLAG_8)))
    return;
  CAITrajectory* trajectory = AITRAJ_Get(player->Handle());
  if (!trajectory) return;
  int animation;
  LocoUpdateCallback update = BraceTurnUpdate;
  if (InQuery1(player)) {
    trajectory->AddSpeed(3.0f);
    // From a standing or stopping state he gets a small push and holds his facing, while the
    // moving case below gets a larger push and turns toward the puck.
    animation = 15;
    update = BraceHoldUpdate;
  } else {
    trajectory->AddSpeed(10.0f);
    int entry = 0;
    if (kind >= 1 && kind <= 3) entry = 1;
    else if (kind >= 4 && kind <= 6) entry = 7;
    else if (kind == -1 || kind == 8)
      entry = AI_GetCarrierObject() ? AI_OctantToTarget(player, AI_GetCarrierObject()->Position()) : 0;
    // Kinds 1 to 3 lead to animation 21, kinds 4 to 6 to 18. Kinds -1 and 8 go by the octant of
    // the puck carrier, and any other kind, or no carrier, gives 12.
    animation = kBraceTable[entry & 7];
  }
  StartBraceStage(player, animation, update);
  CheckOf(player).releaseFlag = 0;
}

void CHECK_BraceStep(LocoAnimNode* node) {
  if (!node || node->stop) return;
  CAIObject* player = AI_GetObject(node->handle);
  if (!player) return;
  CheckState& check = CheckOf(player);
  const int animation = node->animation;
  const int base = BraceBase(animation);
  const int stage = base < 0 ? -1 : animation - base;
  // Until the release flag is set, the hold stage starts again each time it nears its end. A brace
  // begun with 18 plays 18, then 19 over and over, and goes on to 20 only after the release.
  if (!check.releaseFlag) {
    if (!NearEnd(node) || stage == 2) return;
    StartBraceStage(player, base < 0 ? 12 : base + 1, BraceHoldUpdate);
    // Computer players are released as soon as the hold starts, so their next call here moves on
    // to the last stage.
    if (AI_IsComputerControlled(player)) check.releaseFlag = 1;
    return;
  }
  // Once released, the opening stage must still finish, while the hold stage is left at once.
  if ((stage == 0 && (node->flags & LOCO_NODE_FINISHED)) || stage == 1) {
    StartBraceStage(player, base + 2, BraceFollowUpdate);
  } else if ((stage == 2 || stage < 0) && NearEnd(node)) {
    player->fields.frameCountdown = FramesLeft(node);
    StateOf(player).flags &= ~ACTION_ANIMATING;
    // The brace kind has to be cleared, because CHECK_Brace refuses a player who still has it.
    StateOf(player).stateKind = 0;
    CLocomotion::CheckTimeout(node);
  }
}
