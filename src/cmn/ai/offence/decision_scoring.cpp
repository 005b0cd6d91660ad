/*
 * Weighs a puck carrier's options, shoot, pass, hold or skate, and starts the one that wins.
 * PCAI_Decide drives it for computer players: PCAI_ChooseOption gathers the four scores, finding
 * the best receiver on the way, PCAI_PickOption compares them, and a helper then acts through the
 * shot, pass or deke code. The scores read a player through a View copied from his role record,
 * and the receiver scorers write their result back to that record. A goalie can also be handled by
 * PCAI_DecideWithPuck and PCAI_DecideSupport, which set random draws against his ratings instead
 * of comparing scores.
 */
#include "cmn/ai/offence/decision_scoring.h"

#include <cmath>

#include "cmn/ai/ai_random.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/dekes/deke.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/match_rules.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/offence/decision_tables.h"
#include "cmn/ai/offence/passing_lane.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/shots/shot_helpers.h"
#include "cmn/ai/shots/shot_machine.h"
#include "cmn/ai/shots/shooting.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/object_geometry.h"
#include "cmn/ai/world/object_queries.h"
#include "platform/math/math_constants.h"
#include "platform/runtime/print.h"

namespace {

// What the general channel's offence line shows; play never reads it.
PcaiDecision lastDecision;

constexpr float kBlueLine = 1316.0f;
constexpr float kGoalLine = 4176.0f;
constexpr float kEndBoards = 4800.0f;
// Far below ordinary scores but still a plain number, so a mate given it stays a candidate in
// PCAI_BestReceiver and loses to better ones there instead of being skipped.
constexpr float kLateReceiverScore = -99999.9f;
constexpr uint32_t kZoneDeep = 0x2;
constexpr uint32_t kActionNoDecision = 0x400;
constexpr int32_t kStateKindNoPass = 1;

// Terms of the scores.
constexpr float kReceiverSkillFactor = 0.25f;
constexpr float kReceiverDistanceFactor = 0.75f;
constexpr float kWidePressureFactor = 1.12f;
constexpr float kPressedPassOut = 55.0f;
constexpr float kPressedPassOutRange = 720.0f;
constexpr float kSideOctantFactor = 0.7f;
constexpr float kBackOctantFactor = 1.1f;
constexpr float kManAdvantage = 25.0f;
constexpr float kFinalSeconds = 600.0f;
constexpr float kLateValue = 15.0f;
constexpr float kGoalieFlagValue = 50.0f;
constexpr float kNetLaneNear = 75.0f * 0.5f;
constexpr float kNetLaneFar = 60.0f * 0.5f;
constexpr float kGoalieGapNear = 10.0f * 48.0f;
constexpr float kGoalieGapFar = 22.0f * 48.0f;
constexpr float kGoalieGapBase = 18.0f;
constexpr float kGoalieGapOpen = 35.0f;
constexpr float kHoldRatingFactor = 0.25f;
constexpr float kPassRatingFactor = 0.25f;
constexpr float kPendingCall = 400.0f;
constexpr float kClockStoppedDeepHold = 500.0f;
constexpr float kClockStoppedHold = 50.0f;
constexpr float kBeyondGoalLine = 32.0f;

// The deke gates.
constexpr float kGateAClearance = 384.0f;
// With the goal line at 4176 the gate's depth runs from 2448 to 3696, and starts at 2256 when play
// is stopped or in a shootout.
constexpr float kGateBNear = kGoalLine - 480.0f;
constexpr float kGateBFar = kGoalLine - 1728.0f;
constexpr float kGateBFarStopped = kGoalLine - 1920.0f;
constexpr float kGateBWidth = 720.0f;
constexpr int kGateBEasing = 10;
constexpr int32_t kGateBMove = 33;

// The goalie's decisions.
constexpr int32_t kGoaliePassChance = 1000;
constexpr int32_t kGoalieDumpChance = 1500;
constexpr int32_t kGoalieSupportPassChance = 500;
constexpr int32_t kGoalieCoverMargin = 30;
constexpr float kReceiverLead = 144.0f;
// The highest lane pressure PCAI_FindReceiver accepts: 31 still passes, anything above it does
// not.
constexpr float kLaneStart = 30.0f + 1.0f;

// The chip ahead of the skate option.
constexpr float kChipBack = -240.0f;
// Works out at 1076, so the chip starts a little before the attacking blue line at 1316.
constexpr float kChipNeutral = kBlueLine - 240.0f;
constexpr float kChipDeepFrom = kGoalLine - 1200.0f;
constexpr float kChipShort = 480.0f;
constexpr int kChipDistance = 4950;
constexpr int kChipPassType = 1;

// The carrier or receiver as the scores read him.
struct View {
  CAIObject* object = nullptr;
  Skater* record = nullptr;
  RoleRecord* position = nullptr;
  int team = -1;
  float x = 0.0f;
  // Depth as the player's own team sees it: it grows toward the attacked net, so the attacking
  // blue line is at 1316 and negative values are his own half.
  float along = 0.0f;
  uint32_t zone = 0;
  // The masks hold one bit per octant around the player, for an inner and an outer ring. They are
  // tested with PCAI_FRONT, PCAI_SIDES or the bit of a single octant.
  uint8_t nearMask = 0;
  uint8_t farMask = 0;
};

// A null object or one without a role record still gives a usable View: zero position, zone and
// masks, and team -1 for a null object. Zeros also describe a real player at centre ice with
// nobody near, so callers check the object itself first.
View viewOf(CAIObject* object) {
  View v;
  v.object = object;
  v.record = object ? object->SkaterRecord() : nullptr;
  v.position = v.record ? v.record->role : nullptr;
  v.team = object ? SKATER_TeamOf(object->Handle()) : -1;
  if (v.position) {
    v.x = v.position->ownX;
    v.along = v.position->ownZ;
    v.zone = v.position->zoneFlags;
    v.nearMask = v.position->innerMask;
    v.farMask = v.position->outerMask;
  }
  return v;
}

bool validTeam(int team) { return team == 0 || team == 1; }
bool beyondGoalLine(const View& v) { return SHOT_BeyondGoalLine(v.along); }
bool settingsBit() { return RULESWORD_Icing(); }
bool isGoalie(const CAIObject* o) { return o && o->Kind() == AI_KIND_GOALIE; }
bool isPlayer(const CAIObject* o) { return o && (o->Kind() == AI_KIND_SKATER || o->Kind() == AI_KIND_GOALIE); }
// isPlayer has to come first, because the cast to tCanSkate is valid for skaters and goalies
// alone. A negative controller means no user steers him.
bool computerControlled(const CAIObject* o) {
  return isPlayer(o) && static_cast<const tCanSkate*>(o)->canSkate.controller < 0;
}
float rating(const Skater* record, int index) { return static_cast<float>(PLAYER_GetRating(record, index)); }
// The plain mean of five ratings, so it stays on the scale of a single rating.
float skill(const Skater* record) {
  return 0.2f * (rating(record, 8) + rating(record, 7) + rating(record, 4) + rating(record, 0) + rating(record, 5));
}
float distance(const CAIObject& a, const CAIObject& b) { return std::sqrt(AI_DistSq(a, b)); }

// Gives -1 when there is no attacked net; the deke gate then finds no matching octant and stays
// shut.
int netOctant(const View& v) {
  const CAIObject* net = AI_GetAttackedNet(v.object);
  return net ? AI_OctantToTarget(v.object, net->Position()) : -1;
}

// An opponent on the ice within the distance of the player.
bool opponentWithin(const View& v, float range) {
  if (!validTeam(v.team)) return false;
  for (int handle = 0; handle < SKATER_PLAYERS; ++handle) {
    const Skater* record = SKATER_Get(handle);
    if (SKATER_TeamOf(handle) != 1 - v.team || !record || record->presence != 2) continue;
    const CAIObject* other = AI_GetObject(handle);
    if (other && other->fields.active && AI_DistSq(*v.object, *other) < range * range) return true;
  }
  return false;
}

// The carrier faces the attacked net from in front of its goal line; the
// point is the net's.
bool netTest(const View& v, CFVector3* point) {
  // Position alone is tested here, not heading. The point is filled in whatever the result, with
  // the origin when there is no net, because goalieGap measures its distance before looking at the
  // answer.
  const CAIObject* net = AI_GetAttackedNet(v.object);
  *point = net ? net->Position() : CFVector3{};
  return net && v.along < kGoalLine;
}

// Compares the two head counts without using their difference: five against three gives the same
// 25 as five against four, and the short-handed side gets -25.
float manAdvantage(int team) {
  if (!validTeam(team)) return 0.0f;
  const Coach& mine = MATCH_GetCoach(team);
  const int own = mine.skatersOnIce, theirs = MATCH_GetCoach(1 - team).skatersOnIce;
  return own > theirs ? kManAdvantage : own < theirs ? -kManAdvantage : 0.0f;
}

// At 4 seconds or less the result is 600 in whatever period. Otherwise two bonuses of 15 add up: a
// reading of 40 in the third period gives 30, the same reading in the first gives 15.
float clockTerm() {
  const int seconds = CLOCK_GetSeconds();
  if (seconds <= 4) return kFinalSeconds;
  return (CLOCK_GetPeriod() > 2 ? kLateValue : 0.0f) + (seconds < 60 ? kLateValue : 0.0f);
}

bool opposingGoalieAway(int team) { return validTeam(team) && MATCH_GetOnIce(1 - team).goalieAway != 0; }
int defendersBack(int team) { return validTeam(team) ? MATCH_GetCoach(team).rushDefenders : 0; }
int attackersUp(int team) { return validTeam(team) ? MATCH_GetCoach(team).rushAttackers : 0; }

// Worth nothing when the inner ring is taken both in front and at a side, or within 480 of the
// net. Otherwise it is 18, and 53 from 1056 outward with the outer front free: 700 away gives 18,
// 1200 away with a free front gives 53.
float goalieGap(const View& v) {
  if ((v.nearMask & PCAI_FRONT) && (v.nearMask & PCAI_SIDES)) return 0.0f;
  CFVector3 point;
  const bool holds = netTest(v, &point);
  const float d = std::sqrt(AI_DistSqToPoint(*v.object, point));
  if (holds && d < kGoalieGapNear) return 0.0f;
  return kGoalieGapBase + (d < kGoalieGapFar || (v.farMask & PCAI_FRONT) ? 0.0f : kGoalieGapOpen);
}

// The terms every receiver scorer shares.
float receiverTerms(int play, const View& carrier, const View& receiver, float pressureFactor, float distanceFactor) {
  // The pass is looked at from both ends. Octants are 45-degree steps counted from a player's
  // heading, so 4 is straight behind him and 3 and 5 are the two beside that.
  const int toReceiver = AI_OctantToTarget(carrier.object, receiver.object->Position());
  const int toCarrier = AI_OctantToTarget(receiver.object, carrier.object->Position());
  const float d = distance(*carrier.object, *receiver.object);
  float octant = PCAI_OctantValue(toReceiver, toCarrier);
  // This deduction depends on the carrier alone. It lowers all his mates by the same 55, so it
  // makes passing less likely against the other options without changing which mate comes out
  // best.
  CFVector3 point;
  if (carrier.along < kBlueLine && netTest(carrier, &point) && opponentWithin(carrier, kPressedPassOutRange))
    octant -= kPressedPassOut;
  // Passes backward pay for distance a second time. With a distance factor of 0.75, a mate in
  // octant 3 or 5 costs 1.45 times the distance term in total, and one in octant 4 costs 1.85
  // times.
  if (toReceiver == 3 || toReceiver == 5) octant -= PCAI_DistanceTerm(d) * kSideOctantFactor;
  if (toReceiver == 4) octant -= PCAI_DistanceTerm(d) * kBackOctantFactor;
  const float lane = PCAI_LanePressure(carrier.nearMask, carrier.farMask, toReceiver, receiver.nearMask,
                                      receiver.farMask, toCarrier, GetPuckDistance(*receiver.object));
  // The receiver's own pressure is subtracted here, while PCAI_PassBase adds the carrier's: a
  // crowded carrier favours passing, a crowded mate discourages it.
  return PCAI_Weight(PCAI_RECEIVER, receiver.zone, play, settingsBit()) + kReceiverSkillFactor * skill(receiver.record) +
         octant - lane - PCAI_DistanceTerm(d) * distanceFactor -
         PCAI_Pressure(receiver.nearMask, receiver.farMask) * pressureFactor;
}

// Leaves the score on the receiver's role record as a side effect. The stored value is the
// scorer's own, before PCAI_BestReceiver takes off the behind penalty and adds the pass base.
float writeScore(const View& receiver, float score) {
  if (receiver.position) receiver.position->optionScore = score;
  return score;
}

bool scorable(const CAIObject* carrier, const CAIObject* receiver) {
  return isPlayer(carrier) && isPlayer(receiver) && carrier->SkaterRecord() && receiver->SkaterRecord();
}

using ReceiverScorer = float (*)(int, CAIObject*, CAIObject*);
// Null for a play outside 0 to 7, which PCAI_ChooseOption takes as no passing at all.
ReceiverScorer scorerOf(int play) {
  if (play >= 0 && play <= 5) return PCAI_ScoreReceiver;
  if (play == 6) return PCAI_ScoreReceiverWide;
  if (play == 7) return PCAI_ScoreReceiverLate;
  return nullptr;
}

// The carrier keeps the puck on his stick, winding up: the ready shot
// machine's wait is cleared, so it winds up and its own release test picks
// the moment of the shot. Beyond the goal line he keeps it without winding
// up, as he has no shot from there.
void holdPuck(CAIObject* carrier) {
  if (beyondGoalLine(viewOf(carrier))) return;
  ShotMachine* machine = SHOTM_Get(carrier->Handle());
  // A release flag already at 0 means the wind-up has begun, so repeated hold decisions neither
  // touch the machine again nor repeat the message.
  if (!machine || !machine->IsReady() || machine->releaseFlag == 0) return;
  PRINT_print(PRINT_GENERAL, "PCAI_Decide - player %d holds the puck winding up\n", carrier->Handle());
  machine->releaseFlag = 0;
}

// The puck chipped toward the corner of the attacked end on the carrier's side.
void chipAhead(const View& v) {
  const CAIObject* net = AI_GetAttackedNet(v.object);
  const float endSign = net && net->Position().z < 0.0f ? -1.0f : 1.0f;
  const CFVector3 at = v.object->Position();
  // From shallower than 2976 the chip is aimed at a depth of 4320, short of the end boards; from
  // there on it is aimed at the boards themselves, at 4800.
  const float depth = v.along < kChipDeepFrom ? kEndBoards - kChipShort : kEndBoards;
  const CFVector3 target{std::copysign(g_RinkExtents.halfWidth, at.x), 0.0f, endSign * depth};
  int octant = AI_OctantToTarget(v.object, target);
  // The octant has to be swapped for handedness 1 before it becomes an angle. The puck then leaves
  // at a multiple of 45 degrees from the heading, so the corner sets a rough direction and not an
  // exact aim.
  if (static_cast<const tPlayer*>(v.object)->Handedness() == 1) octant = AI_OppositeOctant(octant);
  const CAngle heading = v.object->Heading() + CAngle(static_cast<float>(octant) * (kPi / 4.0f));
  if (SHOT_ReleasePuck(v.object, heading, kChipDistance, kChipPassType, nullptr))
    PRINT_print(PRINT_GENERAL, "PCAI_Decide - player %d chips the puck ahead\n", v.object->Handle());
}

// The skate option splits by depth: below -240 the puck is held, from -240 up to 1076 it goes to
// SHOT_ClearOrShoot, and from 1076 on it is chipped ahead.
void skateOn(const View& v) {
  if (v.along < kChipBack) {
    holdPuck(v.object);
  } else if (v.along < kChipNeutral) {
    SHOT_ClearOrShoot(v.object);
  } else {
    chipAhead(v);
  }
}

// The shoot option starts a deke when its gate stands; otherwise, from where
// his release would be a shot on goal, it arms the carrier's shot machine,
// which winds up and picks the moment of release. Short of that a fresh
// pickup, who may only shoot until his waiting frames pass, carries the puck
// on instead of clearing or dumping it at once.
void shoot(CAIObject* carrier) {
  if (PCAI_ShootOrDeke(carrier)) {
    PRINT_print(PRINT_GENERAL, "PCAI_Decide - player %d dekes\n", carrier->Handle());
    return;
  }
  if (SHOT_KindByZone(carrier) != SHOT_KIND_SHOT) return;
  const ShotMachine* machine = SHOTM_Get(carrier->Handle());
  if (!machine || !machine->IsReady() || machine->releaseFlag == 0) return;
  SHOT_TryMachineShot(carrier);
  // The flag was non-zero at the test above, so finding it 0 now shows that this call armed the
  // shot.
  if (machine->releaseFlag == 0) PRINT_print(PRINT_GENERAL, "PCAI_Decide - player %d arms his shot\n", carrier->Handle());
}

void pass(CAIObject* carrier, CAIObject* receiver) {
  const ActionState* action = carrier->Action();
  const ShotMachine* machine = SHOTM_Get(carrier->Handle());
  if (!receiver || (action && action->stateKind == kStateKindNoPass)) return;
  // The ready shot machine is asked of skaters only; a goalie may pass without one. A pass refused
  // here is not replaced by another option, so the carrier simply decides again on the next call.
  if ((carrier->Kind() == AI_KIND_SKATER && (!machine || !machine->IsReady())) ||
      SOLVER_MoveDueWithin(carrier, AI_Tuning.passDelay))
    return;
  SHOT_PassTo(carrier, receiver);
}

// Keeps the decision; on the general channel when it differs from the last
// one, so a carrier deciding every frame prints once per change of mind.
void keepDecision(const PcaiDecision& decision) {
  // The comparison has to be made before lastDecision is overwritten, or each decision would match
  // itself and nothing would print.
  const bool same = decision.carrier == lastDecision.carrier && decision.option == lastDecision.option &&
                    decision.receiver == lastDecision.receiver;
  lastDecision = decision;
  if (same) return;
  if (decision.option == PCAI_OPTION_PASS && decision.receiver >= 0)
    PRINT_print(PRINT_GENERAL, "PCAI_Decide - player %d decides to pass to %d\n", decision.carrier,
                decision.receiver);
  else
    PRINT_print(PRINT_GENERAL, "PCAI_Decide - player %d decides to %s\n", decision.carrier,
                PCAI_OptionName(decision.option));
}

}  // namespace

// Counts mates in the attacking zone only: at 1300 a mate gets PCAI_NO_SCORE, at 1316 he is
// scored. That refusal is written to his record too, while a pair that is not scorable leaves the
// record untouched.
float PCAI_ScoreReceiver(int play, CAIObject* carrier, CAIObject* receiver) {
  if (!scorable(carrier, receiver)) return PCAI_NO_SCORE;
  const View r = viewOf(receiver);
  if (r.along < kBlueLine) return writeScore(r, PCAI_NO_SCORE);
  return writeScore(r, receiverTerms(play, viewOf(carrier), r, 1.0f, kReceiverDistanceFactor));
}

// Has no blue line limit, so mates anywhere on the ice are scored. In exchange distance counts in
// full instead of at 0.75, and pressure on the receiver at 1.12.
float PCAI_ScoreReceiverWide(int play, CAIObject* carrier, CAIObject* receiver) {
  if (!scorable(carrier, receiver)) return PCAI_NO_SCORE;
  const View r = viewOf(receiver);
  return writeScore(r, receiverTerms(play, viewOf(carrier), r, kWidePressureFactor, 1.0f));
}

// While an offside candidate is flagged, a mate past the blue line gets the very low late score.
// In all other cases this is the wide scorer.
float PCAI_ScoreReceiverLate(int play, CAIObject* carrier, CAIObject* receiver) {
  if (!scorable(carrier, receiver)) return PCAI_NO_SCORE;
  if (g_PlayGlob.rules.offsideCandidate && RULES_IsPlayerPastLine(receiver->Handle(), g_RinkExtents.blueLine, true))
    return writeScore(viewOf(receiver), kLateReceiverScore);
  return PCAI_ScoreReceiverWide(play, carrier, receiver);
}

// Holds nothing about the receiver, so adding it to each mate's score leaves their order alone and
// only sets how passing compares with shooting, holding and skating.
float PCAI_PassBase(int play, CAIObject* carrier) {
  const View v = viewOf(carrier);
  return PCAI_Weight(PCAI_PASS_BASE, v.zone, play, settingsBit()) + PCAI_Pressure(v.nearMask, v.farMask) +
         rating(v.record, 6) * kPassRatingFactor;
}

float PCAI_ShootScore(int play, CAIObject* carrier) {
  if (!isPlayer(carrier)) return PCAI_NO_SCORE;
  const View v = viewOf(carrier);
  if (beyondGoalLine(v)) return PCAI_NO_SCORE;
  float score = PCAI_Weight(PCAI_SHOOT, v.zone, play, settingsBit()) + skill(v.record) + goalieGap(v);
  // Up to the blue line the man advantage counts. Inside the zone the masks do: a set bit in the
  // net's octant adds 37.5 for the inner ring and 30 for the outer, 67.5 together, before the
  // shoot pressure for the same masks is taken off.
  if (v.along <= kBlueLine) {
    score += manAdvantage(v.team);
  } else {
    const uint8_t bit = static_cast<uint8_t>(AI_BitForIndex(netOctant(v)));
    score += ((bit & v.nearMask) ? kNetLaneNear : 0.0f) + ((bit & v.farMask) ? kNetLaneFar : 0.0f);
  }
  return score - PCAI_ShootPressure(v.nearMask, v.farMask);
}

float PCAI_HoldScore(int play, CAIObject* carrier) {
  if (!isPlayer(carrier)) return PCAI_NO_SCORE;
  const View v = viewOf(carrier);
  const tPuck* puck = AI_GetPuck();
  float weight;
  // With the clock stopped, fixed values replace the weight table: 500 in the deep zone and 50
  // elsewhere. Next, a puck beyond 4208 while the carrier is in the attacking half makes the
  // weight 0; the puck's z is a rink coordinate, so its size is compared and the carrier's depth
  // tells which end it is.
  if (g_AD.clockStopped == 1)
    weight = (v.zone & kZoneDeep) ? kClockStoppedDeepHold : kClockStoppedHold;
  else if (v.along > 0.0f && puck && std::fabs(puck->Position().z) > kGoalLine + kBeyondGoalLine)
    weight = 0.0f;
  else
    weight = PCAI_Weight(PCAI_HOLD, v.zone, play, settingsBit());
  float score = weight + (rating(v.record, 5) + rating(v.record, 4)) * kHoldRatingFactor;
  // In a shootout the weight and two ratings are the whole score; the clock, goalie, net and
  // pressure terms are left out.
  if (GAME_IsShootout()) return score;
  score += clockTerm() + carrier->CountOpposingGoalieFlags() * kGoalieFlagValue;
  // The zone groups are tried in order and the first match counts. With the opposing goalie away,
  // zone 0x200 is worth 900 to a goalie, or 800 with the settings bit, and 400 to a skater.
  if (opposingGoalieAway(v.team)) {
    if (v.zone & 0xbe)
      score += 300.0f;
    else if (v.zone & 0x100)
      score += settingsBit() ? 0.0f : 450.0f;
    else if (v.zone & 0x200)
      score += isGoalie(carrier) ? (settingsBit() ? 800.0f : 900.0f) : 400.0f;
  }
  const int octant = netOctant(v);
  return score + PCAI_NetOctantTerm(octant) - PCAI_NetPressure(v.nearMask, v.farMask, octant) -
         PCAI_HoldPressure(v.nearMask, v.farMask);
}

float PCAI_SkateScore(int play, CAIObject* carrier) {
  if (!isPlayer(carrier)) return PCAI_NO_SCORE;
  const View v = viewOf(carrier);
  float score = PCAI_Weight(PCAI_SKATE, v.zone, play, settingsBit()) + PCAI_Pressure(v.nearMask, v.farMask);
  // The man advantage is subtracted here and added in PCAI_ShootScore. Short of the blue line an
  // extra man therefore moves the balance by 50 toward shooting over skating.
  if (v.along < kBlueLine) {
    score += -manAdvantage(v.team) + clockTerm() + PCAI_NetOctantTerm(netOctant(v));
    if (RULES_IsWhistlePending()) score -= kPendingCall;
  }
  // Works against the bonus in PCAI_HoldScore: in the deep zone with the goalie away, holding
  // gains 300 and skating loses 300, a swing of 600.
  if (opposingGoalieAway(v.team)) score += (v.zone & 0x7e) ? -300.0f : settingsBit() ? -150.0f : 100.0f;
  // A skater carrier's term reads a value nothing sets: only a goalie's counts.
  if (defendersBack(v.team) != 0 && isGoalie(carrier)) {
    if (v.zone & 0x80)
      score += 100.0f;
    else if (v.zone & 0x100)
      score += settingsBit() ? 80.0f : 100.0f;
    else if (v.zone & 0x200)
      score += 75.0f;
  }
  return score;
}

// Returns 0 with a null receiver when nobody qualifies. Since 0 can also be a real score, callers
// must look at the receiver and not at the number.
float PCAI_BestReceiver(int play, CAIObject* carrier, CAIObject** receiver) {
  *receiver = nullptr;
  const ReceiverScorer scorer = scorerOf(play);
  const View c = viewOf(carrier);
  if (!scorer || !isPlayer(carrier) || !validTeam(c.team)) return 0.0f;
  const float base = PCAI_PassBase(play, carrier);
  float best = 0.0f;
  int guard = 0;
  // The guard ends the walk after SKATER_PLAYERS steps even if the chain never reaches a negative
  // handle.
  for (int handle = SHOT_PlayerChainFirst(c.team); handle >= 0 && guard < SKATER_PLAYERS;
       handle = SHOT_PlayerChainNext(handle), ++guard) {
    CAIObject* mate = AI_GetObject(handle);
    if (!mate || mate == carrier || isGoalie(mate) || !AI_CanTakePass(mate)) continue;
    const View m = viewOf(mate);
    // Clears the value of an earlier decision, so it does not linger when the scorer refuses the
    // pair.
    writeScore(m, 0.0f);
    float score = scorer(play, carrier, mate);
    // Being behind costs nothing within passRange, so a short drop pass keeps its full score; both
    // conditions must hold for the penalty.
    if (m.along < c.along && distance(*carrier, *mate) > AI_Tuning.passRange) score -= PCAI_BehindPenalty(play);
    score += base;
    // The first mate is taken at whatever score, because best starts at 0 and scores may be
    // negative. With -40 and then -15, the second wins and -15 is returned.
    if (!*receiver || score > best) {
      *receiver = mate;
      best = score;
    }
  }
  return best;
}

int PCAI_ChooseOption(int play, Skater* record, CAIObject* carrier, CAIObject** receiver) {
  *receiver = nullptr;
  if (!record || !isPlayer(carrier)) return PCAI_OPTION_HOLD;
  const bool shootout = GAME_IsShootout();
  const bool fresh = CPuckReceive::Holder() == record;
  const int32_t frames = CPuckReceive::FrameCount();
  const uint32_t zone = record->role ? record->role->zoneFlags : 0;
  // A carrier who has just received the puck must wait more than actWaitFrames before he may hold
  // or skate, unless he is in the deep zone. Passing has its own wait, which the deep zone does
  // not shorten.
  const bool mayAct = !fresh || frames > AI_Tuning.actWaitFrames || (zone & kZoneDeep);
  float passScore = PCAI_NO_SCORE, holdScore = PCAI_NO_SCORE, skateScore = PCAI_NO_SCORE;
  if (scorerOf(play) && !shootout && !(fresh && frames <= AI_Tuning.passWaitFrames))
    passScore = PCAI_BestReceiver(play, carrier, receiver);
  // Holding is scored for plays below 6. A shootout rules out passing and skating, which leaves
  // shooting and holding.
  if (play < 6 && mayAct) holdScore = PCAI_HoldScore(play, carrier);
  if (play >= 0 && !shootout && mayAct) skateScore = PCAI_SkateScore(play, carrier);
  // Shooting is scored without any wait, so it can be the sole option with a score in the first
  // frames after a pickup.
  const float shootScore = PCAI_ShootScore(play, carrier);
  return PCAI_PickOption(shootScore, passScore, holdScore, skateScore, *receiver != nullptr);
}

const PcaiDecision& PCAI_LastDecision() { return lastDecision; }

const char* PCAI_OptionName(int option) {
  // The order must follow the option values, since the option is used directly as the index.
  static constexpr const char* kNames[] = {"shoot", "pass", "hold", "skate"};
  return option >= 0 && option < 4 ? kNames[option] : "none";
}

int PCAI_Decide(int play, RoleRecord* position, Skater* record, CAIObject* carrier) {
  // PCAI_OPTION_SHOOT is also the answer when no decision is made, here and at the flag test
  // below. In both cases nothing is recorded or started, so the result alone does not prove that a
  // shot was chosen.
  if (!position || !record || !isPlayer(carrier) || !computerControlled(carrier) || carrier->fields.scriptControlled ||
      SKATER_GetCarrier() != record)
    return PCAI_OPTION_SHOOT;
  const ActionState* action = carrier->Action();
  if (action && (action->flags & kActionNoDecision)) return PCAI_OPTION_SHOOT;
  CAIObject* receiver = nullptr;
  const int option = PCAI_ChooseOption(play, record, carrier, &receiver);
  // Recorded before anything is carried out: the kept decision is what he chose, even if the
  // helper then declines to act.
  keepDecision({carrier->Handle(), option, option == PCAI_OPTION_PASS && receiver ? receiver->Handle() : -1});
  // A pass or shot he started is still to leave his stick: nothing replaces it.
  if (SHOT_ReleaseUnderWay(carrier)) return option;
  switch (option) {
    case PCAI_OPTION_SHOOT: shoot(carrier); break;
    case PCAI_OPTION_PASS: pass(carrier, receiver); break;
    case PCAI_OPTION_HOLD:
      // Holding winds up the shot machine, so it is skipped when a shot is blocked.
      if (!SHOT_ShootBlocked(carrier)) holdPuck(carrier);
      break;
    default: skateOn(viewOf(carrier)); break;
  }
  return option;
}

// Returns 0 for no deke, 1 for a deke past defenders and 2 for one close in with none back. The
// two exclude each other, as the second is reached only when the first does not apply.
int PCAI_DekeGate(CAIObject* carrier) {
  if (!isPlayer(carrier)) return 0;
  const View v = viewOf(carrier);
  const int back = defendersBack(v.team);
  const bool stopped = GAME_IsShootout() || g_AD.clockStopped != 0;
  const int level = computerControlled(carrier) ? 1 : 0;
  const int octant = netOctant(v);
  // Open from his own blue line at -1316 forward, as long as defenders are back. Behind that line
  // both gates are shut.
  const bool gateA = v.along < kBlueLine ? (std::fabs(v.along) < kBlueLine && back != 0) : back != 0;
  if (gateA) {
    // The rating bar is for computer players; a user's player passes it with any rating.
    if (level && rating(v.record, 8) <= static_cast<float>(AI_Tuning.dekeLimitA)) return 0;
    if (!(v.nearMask & PCAI_FRONT)) return 0;
    // The front bit of the inner ring must be set, yet no opponent may be closer than 384, and the
    // net must lie straight ahead or one octant to either side.
    if (!(octant == 0 || octant == 1 || octant == 7) || opponentWithin(v, kGateAClearance)) return 0;
    const int ahead = attackersUp(v.team);
    // In the attacking zone up to two rushing attackers are allowed; short of the blue line there
    // must be none.
    return (v.along >= kBlueLine ? ahead < 3 : ahead == 0) ? 1 : 0;
  }
  if (v.along < kBlueLine) return 0;
  // Stopped play lowers the bar by 10: with a limit of 80 a computer player then needs more than
  // 70.
  const int limit = AI_Tuning.dekeLimitB - (stopped ? kGateBEasing : 0);
  if (level && rating(v.record, 8) <= static_cast<float>(limit)) return 0;
  const float far = stopped ? kGateBFarStopped : kGateBFar;
  // The net must be in octant 0 exactly, which is stricter than the first gate, and he must be
  // less than 720 from the middle of the ice.
  const bool placed = v.along >= far && v.along <= kGateBNear && std::fabs(v.x) < kGateBWidth;
  return placed && octant == 0 ? 2 : 0;
}

bool PCAI_ShootOrDeke(CAIObject* carrier) {
  const int gate = PCAI_DekeGate(carrier);
  if (gate == 0) return false;
  const bool computer = computerControlled(carrier);
  // Drawn only after a gate has opened, and only for computer players; a user's deke is never left
  // to chance.
  if (computer && AI_Random(100, __FILE__, __LINE__) > AI_Tuning.dekePercent) return false;
  if (!DEKE_Choose(carrier, gate == 1 ? 1 : 0)) return false;
  // The fixed move is set after DEKE_Choose has succeeded, and only for a computer player at the
  // second gate.
  if (gate == 2 && computer) DEKE_SetMove(carrier, kGateBMove);
  return true;
}

// Looks for the mate with the least lane pressure among those more than 144 farther up the ice
// than the carrier. Null when no lane is both clear and at 31 or below.
CAIObject* PCAI_FindReceiver(const Skater* record) {
  CAIObject* carrier = record ? AI_GetObject(record->handle) : nullptr;
  const View c = viewOf(carrier);
  if (!isPlayer(carrier) || !validTeam(c.team)) return nullptr;
  CAIObject* found = nullptr;
  float least = kLaneStart;
  int guard = 0;
  for (int handle = SHOT_PlayerChainFirst(c.team); handle >= 0 && guard < SKATER_PLAYERS;
       handle = SHOT_PlayerChainNext(handle), ++guard) {
    CAIObject* mate = AI_GetObject(handle);
    if (!mate || mate == carrier || !AI_CanTakePass(mate)) continue;
    const View m = viewOf(mate);
    if (!(m.along > c.along + kReceiverLead)) continue;
    const float lane =
        PCAI_LanePressure(c.nearMask, c.farMask, AI_OctantToTarget(carrier, mate->Position()), m.nearMask,
                          m.farMask, AI_OctantToTarget(mate, carrier->Position()), GetPuckDistance(*mate));
    // Equal pressure does not reject a mate, so of two clear lanes at 12 the later one in the
    // chain is kept. The lane test runs last and only for mates who could still win.
    if (lane > least || !AI_PassingLaneClear(carrier, mate)) continue;
    least = lane;
    found = mate;
  }
  return found;
}

void PCAI_DecideWithPuck(CAIObject* goalie) {
  if (!isGoalie(goalie) || static_cast<const tGoalie*>(goalie)->goalie.stance != 0) return;
  const View v = viewOf(goalie);
  const int32_t handling = PLAYER_GetRating(v.record, 10);
  // With anyone in the inner ring he does not look for a pass; he either clears the puck or waits
  // for the next call.
  if (v.nearMask != 0) {
    if (AI_Random(kGoalieDumpChance, __FILE__, __LINE__) < handling) SHOT_ClearOrShoot(goalie);
    return;
  }
  if (CAIObject* receiver = PCAI_FindReceiver(v.record)) {
    // With a rating of 75 the pass is made when the draw out of 1000 is below 150, roughly one
    // call in seven. A failed draw does not fall through to the dump, which is for when there is
    // no receiver.
    if (AI_Random(kGoaliePassChance, __FILE__, __LINE__) < 2 * handling) SHOT_PassTo(goalie, receiver);
  } else if (AI_Random(kGoalieDumpChance, __FILE__, __LINE__) < handling) {
    SHOT_DumpIn(goalie);
  }
}

// Returns 2 when he has played the puck, 1 when he has done nothing on this call, and 0 once he
// has held it to within 30 frames of goalieHoldLimit. The hold limit is tested before any pass is
// tried.
int PCAI_DecideSupport(CAIObject* goalie) {
  if (!isGoalie(goalie) || static_cast<const tGoalie*>(goalie)->goalie.stance != 0) return 1;
  if (CPuckReceive::FrameCount() > AI_Tuning.goalieHoldLimit - kGoalieCoverMargin) return 0;
  const View v = viewOf(goalie);
  if (CAIObject* receiver = PCAI_FindReceiver(v.record)) {
    // A failed draw ends the call, so a goalie with a receiver available never dumps the puck
    // here.
    if (AI_Random(kGoalieSupportPassChance, __FILE__, __LINE__) >= PLAYER_GetRating(v.record, 6)) return 1;
    SHOT_PassTo(goalie, receiver);
    return 2;
  }
  if (v.nearMask == 0 && AI_Random(kGoalieDumpChance, __FILE__, __LINE__) < PLAYER_GetRating(v.record, 10)) {
    SHOT_DumpIn(goalie);
    return 2;
  }
  return 1;
}
