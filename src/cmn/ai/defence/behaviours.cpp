// The defenders' positioning, gap and step-ups, and the chase, line-change
// and facing questions other services ask of the coverage.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "cmn/ai/ai_random.h"
#include "cmn/ai/checks/checks.h"
#include "cmn/ai/checks/stick_checks.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/defence/coverage.h"
#include "cmn/ai/defence/coverage_geometry.h"
#include "cmn/ai/defence/defence.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/strategy_word.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_geometry.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "platform/runtime/print.h"

using namespace defence;

namespace {

// Serves two rules: two targets farther apart than this along the rink are not blended into one
// situation, and defencemen are held against a line this far out from their own goal line.
constexpr float kPairSpread = 1440.0f;
// Upper bound in frames on the anticipation, and also the answer for a defender with no speed who
// is not yet at the point, where the division by speed cannot be made.
constexpr float kLeadCap = 60.0f;
// Both skaters must be at or below this speed before stickTest asks for a stick check.
constexpr float kStickSpeedGate = 18.0f;
constexpr int kRatingCheck = 10;

// Per slider: the user-against-computer value, then difficulty levels 0 to 3 (feet or factors).
constexpr float kSliderTable[7][5] = {
    {10, 5, 7, 10, 16},          // engage range
    {20, 20, 20, 20, 15},        // gap cap
    {0.33f, 0.5f, 0.4f, 0.33f, 0.3f},  // gap speed factor
    {20, 15, 15, 20, 25},        // net zone
    {7.8f, 3.5f, 5, 7.8f, 7.8f},  // check range
    {6.5f, 2.5f, 4, 6.8f, 6.5f},  // poke range
    {20, 5, 10, 25, 35},         // danger range
};

// The pass-lane angle factor by the slider in bits 20-23 of the fourth slider word.
constexpr float kLaneFactors[8] = {0.5f, 0.7f, 0.9f, 1.0f, 1.1f, 1.2f, 1.3f, 1.5f};
// The field is four bits wide but the table has eight entries, so values 8 to 15 are cut to 7 and
// read as 1.5 instead of running past the end.
float laneFactor() { return kLaneFactors[std::min<uint32_t>(g_GameSetup.data.sliders[3] >> 20 & 0xF, 7)]; }

// The handle test has to come before the cast, since objects with handles above the referee's are
// not treated as tCanSkate. A negative controller means no user. Null gives false as well, so a
// negated call does not prove that a user is there.
bool isComputer(const CAIObject* object) {
  return object && object->Handle() <= AI_REFEREE && static_cast<const tCanSkate*>(object)->canSkate.controller < 0;
}

float speedOf(const CAIObject* object) { return object ? object->Speed() : 0.0f; }

// Line slots 1 and 2 are the defencemen, who get their own gap factors, depth limits and
// engagement rules throughout.
bool isBack(const Skater* player) {
  const int slot = LineSlot(player);
  return slot == 1 || slot == 2;
}

// With no attacking team the index is negative, so it has to be caught before it reaches
// MATCH_GetOnIce.
Skater* attackersChaser() {
  const int team = SKATER_GetAttackingTeam();
  return team < 0 ? nullptr : SKATER_Get(MATCH_GetOnIce(team).puckChaser);
}

// The player followed: carrier, else the attackers' chaser, else the first of the defender's second list.
Skater* referencePlayer(const Skater* defender) {
  if (Skater* carrier = SKATER_GetCarrier()) return carrier;
  if (Skater* chaser = attackersChaser()) return chaser;
  return FirstOfList(defender->team, 1);
}

// Turns the aggression level into the factor used by the formulas below: level 3 gives 0.6, and
// level 4 gives 0.8, which just meets the late-game threshold in engageTest.
float q(const Skater* player) { return static_cast<float>(AggressionLevel(player)) * 0.2f; }

// Without a net the result is the origin, so distances to it are then measured to centre ice.
CFVector3 netPosition(const Skater* player) {
  const CAIObject* net = OwnNet(player);
  return net ? net->Position() : CFVector3{};
}

// A chaser counts as playing the puck only while his second sort link reads 480 or less. Beyond
// that he is covered like an attacker without the puck, with the looser gap and no lead away from
// the net.
bool puckPlayer(const Skater* attacker) {
  return attacker && (IsCarrier(attacker) || (IsChaser(attacker) && attacker->sortLinks[1].distance <= 480.0f));
}

// The heading a followed attacker's point is expected to move along.
CAngle expectedHeading(const CAIObject* object) {
  // In action state 1 facing and movement may differ, so the heading is taken halfway between
  // them: facing 0 and moving 90 degrees gives 45.
  const ActionState* action = object->Action();
  if (action && action->stateKind == 1) return CAngle::Lerp(FacingOf(object), MovingOf(object), 0.5f);
  return MovingOf(object);
}

// Facing tests: a's facing (or his movement heading) against the heading from a to b.
bool faces(const CAIObject* a, const CFVector3& at, float degrees = 45.0f) {
  return Turn(FacingOf(a), HeadingFrom(a->Position(), at)) <= Degrees(degrees);
}
bool movesToward(const CAIObject* a, const CAIObject* b) {
  return Turn(MovingOf(a), HeadingFrom(a->Position(), b->Position())) <= Degrees(45.0f);
}
// Not symmetric: a must be moving toward b, while b need only move within 60 degrees of a's
// heading. This is a chase from behind rather than a meeting.
bool moveAlike(const CAIObject* a, const CAIObject* b) {
  return movesToward(a, b) && Turn(MovingOf(a), MovingOf(b)) <= Degrees(60.0f);
}
// Half a turn is added to a's facing before comparing, so two skaters facing 0 and 180 degrees
// differ by nothing and count as head on.
bool headOn(const CAIObject* a, const CAIObject* b) {
  return Turn(FacingOf(a) + CAngle(kPi), FacingOf(b)) <= Degrees(45.0f);
}
bool faceAlike(const CAIObject* a, const CAIObject* b) { return Turn(FacingOf(a), FacingOf(b)) <= Degrees(45.0f); }

// Numbered from the team's own view: 1 its own zone, 2 neutral, 3 the zone it attacks. A point
// exactly on a blue line is neutral here, although the covering point treats a puck on that line
// as inside the defending zone.
int zoneOf(int team, float z) {
  const float along = AlongOfPoint(team, z);
  return along < -kBlueLine ? 1 : along > kBlueLine ? 3 : 2;
}
// 4 is the attacking half, centre line included, and 5 the team's own half, in step with the half4
// and half5 counts of the census.
int halfOf(int team, float z) { return AlongOfPoint(team, z) >= 0.0f ? 4 : 5; }

CFVector3 doorOf(const CAIObject* object) {
  float x = 0.0f, z = 0.0f;
  AI_BenchDoorApproach(object, &x, &z);
  return CFVector3{x, 0.0f, z};
}

CFVector3 predictedPuck(float steps) {
  const CAIObject* puck = AI_GetPuck();
  return puck ? puck->PredictPosition(steps) : CFVector3{};
}

// Anticipation frames of the defender on the situation.
float anticipation(const CAIObject* d, const CoverageSituation& s, const CFVector3& net, const CAIObject* netObject,
                   float netZone) {
  const CFVector3 point{s.x, 0.0f, s.z};
  // Away from the net an attacker without the puck is not anticipated at all, which leaves the aim
  // on the point itself.
  if (!s.puckPlayer && Distance(point, net) > netZone) return 0.0f;
  const float a = Turn(HeadingFrom(point, d->Position()), s.heading);
  const float b = Turn(HeadingFrom(net, point), netObject ? FacingOf(netObject) : CAngle());
  const float r = Distance(d->Position(), point);
  const CTactician* tactician = TACTICIAN_Get(d->Handle());
  const float v = (speedOf(d) + (tactician ? tactician->fields.maxSpeed : 0.0f)) * 0.5f;
  // The sine times r is how far the defender stands off the attacker's line, and dividing by v,
  // the mean of his present and top speed, gives the frames to reach it. The squared cosine
  // shrinks this for points wide of the net's front. With r 800, a 90 degrees and v 20 the result
  // is 40 frames straight in front, but 10 at b 60 degrees.
  float f = v > 0.0f ? std::cos(b) * std::cos(b) * std::fabs(std::sin(a)) * r / v : (r > 0.0f ? kLeadCap : 0.0f);
  f = std::min(f, kLeadCap);
  return std::round(f);
}

// The gap multiplier of the defender by his line slot.
float slotFactor(const Skater* d, const RoleRecord* record) {
  const int slot = LineSlot(d);
  const int n = AggressionLevel(d);
  const bool first = FirstOfList(d->team, 0) == d;
  // PuckAlong is used in the attackers' frame, so zero or more means the puck is in the half being
  // defended. A larger factor drops the defender farther back toward his net, a smaller one brings
  // him tighter.
  if (PuckAlong() >= 0.0f) {
    if (slot == 1 || slot == 2) return 1.4f;
    if (slot < 3) return 1.0f;
    float k = slot == 4 ? 1.1f : 0.8f;
    // With roles 4 and 6 both filled the gap first widens by a fifth, then strategy bits 12 to 14
    // may tighten it sharply: value 2 for any forward, value 1 only for one at least as far to the
    // puck's side as both roles. Slot 4 under value 2 gets 1.1 x 1.2 x 0.35, about 0.46.
    if (DEFENSE_DefendingRole(4) && DEFENSE_DefendingRole(6)) {
      k *= 1.2f;
      const uint32_t bits = GAMESETUP_StrategyWord(d->team) >> 12 & 7;
      const float x = PositionOf(d).x, puckX = PuckPosition().x;
      // Flips x when the puck is on the negative side, so that a larger value means nearer the
      // puck's boards on either side.
      auto towardPuck = [puckX](float v) { return puckX >= 0.0f ? v : -v; };
      const bool ahead = towardPuck(x) >= towardPuck(PositionOf(DEFENSE_DefendingRole(4)).x) &&
                         towardPuck(x) >= towardPuck(PositionOf(DEFENSE_DefendingRole(6)).x);
      if (bits == 2 || (bits == 1 && ahead)) k *= 0.35f;
    }
    return k;
  }
  // With the puck still in the far half a defenceman hangs well back at about 1.99, unless his
  // aggression is 5 or more and he is not first in the list, when he steps up to 0.7.
  if (slot == 1 || slot == 2) return n < 5 || first ? 1.4f * 1.42f : 1.4f * 0.5f;
  if (slot < 3) return 1.0f;
  float k = first ? 1.4f : slot == 4 ? 1.1f : 0.8f;
  const Skater* carrier = SKATER_GetCarrier();
  const Skater* firstTarget = record->targetRecords[0];
  // The aggression cases exclude each other, and levels not named leave k as it is. For slot 4,
  // not first in the list, level 4 gives 1.1 x 0.667, about 0.73, while level 1 with the carrier
  // as first target gives 1.1 x 1.5 x 2.25, about 3.7.
  if (n > 3) k *= first ? 0.8333333f : 0.6666667f;
  else if (n == 2 && carrier && carrier != firstTarget) k *= 1.5f;
  else if (n == 1) k *= (firstTarget && IsCarrier(firstTarget) ? 1.5f : 1.0f) * 2.25f;
  return k;
}

// Returns how far the covering point drops from the aim toward the net. The aim sets the room
// available, the slot factor and sliders set the share of it, and the situation then loosens or
// tightens the result.
float gapRule(const Skater* d, const RoleRecord* record, const CoverageSituation& s, const CFVector3& aim,
              const CFVector3& net, const DefenseSliders& sl) {
  const CAIObject* dObject = ObjectOf(d);
  const CFVector3 point{s.x, 0.0f, s.z};
  const float k = slotFactor(d, record);
  const float aggression = q(d);
  const float base = Distance(net, aim);
  float cap = k * sl.gapCap * kFoot;
  float h = sl.netZone * kFoot;
  // The full net zone is held back only against a single puck player; against others half of it
  // is.
  if (!(s.puckPlayer && !s.several)) h *= 0.5f;
  // The room left is the distance from net to aim less a reserve that grows as the attacker heads
  // at the net. With base 2000, h 720, a heading straight at the net and aggression 0.6 it is 2000
  // - 720 x 1.4 = 992. A slot factor of 1.1 and speed factor of 0.33 then give a gap of about 327.
  const float c = base - h * std::max(0.0f, std::cos(Turn(HeadingFrom(point, net), s.heading))) * (aggression + 0.8f);
  // Holding the cap to the room left keeps the gap from carrying the point past the net.
  if (cap > c) cap = c;
  // The attacker is already inside the reserve, so the defender takes the aim itself. Leaving here
  // also keeps a negative cap from being returned further down.
  if (c < 0.0f) return 0.0f;
  float g = k * sl.gapSpeedFactor * c / (aggression + 0.5f);
  if (!s.puckPlayer) {
    if (aggression > 0.5f || PuckAlong() > kBlueLine) g *= 1.25f;
    if (isBack(d)) g *= 1.33f;
  }
  if (s.several) g *= 1.6f;
  const CAIObject* carrier = ObjectOf(SKATER_GetCarrier());
  if (!s.several && s.puckPlayer && carrier && carrier->Action() && carrier->Action()->stateKind == 1) {
    // A carrier in action state 1 who moves across his facing earns extra room: up to 384 when the
    // two differ by 90 degrees, in full within 480 and fading to nothing at 960. At 720 the most
    // it can add is 192.
    const float u = std::clamp((Distance(dObject->Position(), carrier->Position()) - 480.0f) * 0.0020833334f, 0.0f, 1.0f);
    g += (1.0f - u) * 384.0f * std::fabs(std::sin(Turn(FacingOf(carrier), MovingOf(carrier))));
  }
  g = std::min(g, cap);
  // The attacker is moving away from a defender who is still more than 2400 from his net, so he
  // falls back by the full cap to get between them again.
  if (Turn(HeadingFrom(point, dObject->Position()), s.heading) > Degrees(90.0f) && !s.several &&
      Distance(dObject->Position(), net) > 2400.0f)
    g = cap;
  return g;
}

// Pulls the gap toward a share of the defender's own distance to the aim when he is well placed
// against a single puck player, so that he closes in instead of backing off. The early returns
// keep the rule gap for anyone out of position.
float carrierBlend(const Skater* d, const CoverageSituation& s, const CFVector3& aim, const CFVector3& net, float g,
                   float netZone) {
  const bool back = isBack(d);
  // Defencemen close in this way only inside their own zone.
  if (back && Along(d) >= -kBlueLine) return g;
  const CFVector3 at = PositionOf(d), point{s.x, 0.0f, s.z};
  const float g2 = Distance(at, aim) * (back ? 0.9f : 0.7f);
  // More than 96 farther from the net than the carrier means he is beaten and must not give up
  // depth by closing in.
  if (Distance(at, net) > Distance(point, net) + 96.0f) return g;
  if (Turn(s.heading, HeadingFrom(point, at)) > Degrees(90.0f)) return g;
  const float c1 = std::cos(Turn(s.heading, HeadingFrom(point, net)));
  const float c2 = std::cos(Turn(HeadingFrom(point, at), HeadingFrom(point, net)));
  // Near 1 when the carrier heads for the net and the defender stands on that same line, and
  // smaller as either drifts off it. A negative product leaves before the square root below.
  float p = c1 * c2;
  if (p < 0.0f) return g;
  // For defencemen the blend also fades with distance from the net: full at the edge of the net
  // zone and gone one goal-line length beyond it.
  if (back) p *= std::clamp(std::sqrt(std::max(0.0f, (kGoalLine - (Distance(at, net) - netZone)) / kGoalLine)), 0.0f, 1.0f);
  const float u = std::sqrt(p);
  // The blend can only tighten the gap. With p 0.25, u is 0.5, so g 600 and g2 400 give 500.
  return g2 <= g ? g * (1.0f - u) + u * g2 : g;
}

float boxGap(const Skater* d, const CoverageSituation& s, const CFVector3& aim, const CFVector3& net) {
  const DefenseCoverage& cov = g_DefenseCoverage;
  const float toAim = Distance(net, aim);
  // Distance to the aim less 240 leaves the low man of mode 2 standing 240 out from the net on the
  // line to the aim. The others get no gap and are placed by their rectangles.
  if (cov.grid && cov.grid->penaltyKillMode == 2) return d == DEFENSE_DefendingRole(2) ? toAim - 240.0f : 0.0f;
  if (d == cov.box[BOX_LOW_FAR_SIDE] && !s.several && !s.puckPlayer) return toAim - 288.0f;
  return 0.0f;
}

// A box rectangle: x across the rink, depth from the defended goal line toward centre.
struct BoxRect {
  float minX, maxX, minDepth, maxDepth;
};

// The defender's rectangle in the box by the penalty-kill mode (a point for a defender without a place).
BoxRect boxRect(const Skater* d, int mode) {
  const DefenseCoverage& cov = g_DefenseCoverage;
  // One side of a zone square, from which the rectangles of a mode are built; mode 1 uses larger
  // ones.
  const float h = mode == 1 ? 1080.0f : 720.0f;
  const float side = PuckPosition().x >= 0.0f ? 1.0f : -1.0f;
  // Limits are given with positive toward the puck's side and mirrored when the puck is on the
  // negative side, so 0 to 720 becomes -720 to 0. Depths come back as zero and have to be set
  // afterwards.
  auto across = [side](float from, float to) {
    return side > 0.0f ? BoxRect{from, to, 0, 0} : BoxRect{-to, -from, 0, 0};
  };
  // A defender who matches no place keeps all zeros, which fitIntoBox turns into the middle of his
  // own goal line.
  BoxRect r{0, 0, 0, 0};
  // Mode 2 is a diamond: role 2 low in the middle, roles 1 and 3 on the sides one square farther
  // out, and role 4 at the top.
  if (mode == 2) {
    if (d == DEFENSE_DefendingRole(2)) r = BoxRect{-h / 2, h / 2, 0, h};
    else if (d == DEFENSE_DefendingRole(1)) r = across(h / 2, 1.5f * h), r.minDepth = h, r.maxDepth = 2 * h;
    else if (d == DEFENSE_DefendingRole(3)) r = across(-1.5f * h, -h / 2), r.minDepth = h, r.maxDepth = 2 * h;
    else if (d == DEFENSE_DefendingRole(4)) r = BoxRect{-h / 2, h / 2, 2 * h, 3 * h};
    return r;
  }
  if (d == cov.box[BOX_LOW_PUCK_SIDE]) r = across(0, h), r.maxDepth = h;
  else if (d == cov.box[BOX_LOW_FAR_SIDE]) r = across(-h, 0), r.maxDepth = h;
  else if (d == cov.box[BOX_HIGH_PUCK_SIDE]) {
    // With no second high defender the one on the puck's side has to cover the full width.
    r = cov.box[BOX_HIGH_FAR_SIDE] ? across(0, h) : BoxRect{-h, h, 0, 0};
    r.minDepth = h, r.maxDepth = 2 * h;
  } else if (d == cov.box[BOX_HIGH_FAR_SIDE]) {
    r = across(-h, 0), r.minDepth = h, r.maxDepth = 2 * h;
  }
  return r;
}

// The point (or, with every target empty or behind him, the defender's own
// position) clamped into his box rectangle.
CFVector3 fitIntoBox(const Skater* d, const CFVector3& point, const CFVector3& net) {
  const int mode = g_DefenseCoverage.grid ? g_DefenseCoverage.grid->penaltyKillMode : 0;
  const CFVector3 at = PositionOf(d);
  const bool high = d == g_DefenseCoverage.box[BOX_HIGH_PUCK_SIDE] || d == g_DefenseCoverage.box[BOX_HIGH_FAR_SIDE];
  const float reach = high ? 192.0f : 384.0f;
  // Stays true with no targets at all, which makes such a defender hold his own position.
  // Otherwise he holds only when the wanted point is within reach and each target lies opposite
  // the net from him, so that he already stands between them.
  bool allBehind = true;
  for (const Skater* t : d->role->targetRecords) {
    if (!t) continue;
    const bool behind = Distance(at, point) <= reach &&
                        Turn(HeadingFrom(at, net), HeadingFrom(at, PositionOf(t))) > Degrees(150.0f);
    allBehind = allBehind && behind;
  }
  CFVector3 fitted = allBehind ? at : point;
  const BoxRect r = boxRect(d, mode);
  const float sign = AttackSign(d->team);
  // Depth counts from the defended goal line, 0 there and kGoalLine at centre, and the z
  // assignment below reverses the same conversion. Both must change together.
  const float depth = std::clamp(kGoalLine + AlongOfPoint(d->team, fitted.z), r.minDepth, r.maxDepth);
  fitted.x = std::clamp(fitted.x, r.minX, r.maxX);
  fitted.z = (depth - kGoalLine) * sign;
  return fitted;
}

// Keeps the along-coordinate of the point (in the defender's frame) at most limit.
void capAlong(int team, CFVector3* point, float limit) {
  // The sign is applied twice, into the team's frame for the comparison and back again for the
  // result, so one limit serves both ends of the rink.
  const float sign = AttackSign(team);
  if (point->z * sign > limit) point->z = limit * sign;
}

// Skates the defender at a single target instead of to a covering point. It builds a one-man
// situation so that anticipation can be shared with the covering code, and leaves out the gap
// entirely.
void pursue(Skater* d, Skater* target) {
  CAIObject* dObject = ObjectOf(d);
  CAIObject* p = ObjectOf(target);
  if (!dObject || !p) return;
  const float speed = speedOf(p);
  // Distance led per frame of anticipation. A slow target is led by his own speed, a faster one by
  // half of it plus 25, so speed 20 gives 35.
  const float lead = speed <= 5.0f ? speed : speed * 0.5f + 25.0f;
  CoverageSituation one;
  one.valid = 1;
  one.puckPlayer = puckPlayer(target);
  one.speed = speed;
  one.x = p->Position().x;
  one.z = p->Position().z;
  one.heading = CAngle::Lerp(FacingOf(p), MovingOf(p), 0.5f);
  one.reference = p;
  const DefenseSliders sl = DEFENSE_GetSliders(d->team);
  const float f = anticipation(dObject, one, netPosition(d), OwnNet(d), sl.netZone * kFoot);
  const CFVector3 point = VEC3_OffsetByAngle(p->Position(), one.heading, lead * f);
  const bool backwards = Turn(HeadingFrom(point, dObject->Position()), MovingOf(p)) > Degrees(75.0f) &&
                         speedOf(dObject) >= 10.0f;
  AI_RequestDefensiveGoTo(dObject, point.x, point.z, 2, p, backwards ? 1 : 0, static_cast<int>(speed), true, false);
}

// A computer defender's stick check (kind 1 a poke) on the target.
bool startStick(Skater* d, Skater* target, int kind) {
  // True means that a request was made, not that a check began, so callers stop trying other
  // options whatever the result. A user's defender gets false and nothing is requested for him.
  CAIObject* dObject = ObjectOf(d);
  if (!isComputer(dObject)) return false;
  const int result = STICKCHECK_Request(dObject, ObjectOf(target), kind, std::nullopt);
  if (result != 0)
    PRINT_print(PRINT_GENERAL, "DEFENSE_StepUp - %d %s %d: result %d\n", d->handle,
                kind == 1 ? "pokes at" : "stick-checks", target ? target->handle : -1, result);
  return true;
}

void startBody(Skater* d, Skater* target) {
  if (CHECK_TryStartOn(ObjectOf(d), ObjectOf(target)))
    PRINT_print(PRINT_GENERAL, "DEFENSE_StepUp - %d body-checks %d\n", d->handle, target ? target->handle : -1);
}

bool stickTest(Skater* d, Skater* t, float range) {
  const CAIObject *dObject = ObjectOf(d), *tObject = ObjectOf(t);
  if (!dObject || !tObject) return false;
  if (Distance(dObject->Position(), tObject->Position()) > range) return false;
  if (speedOf(dObject) > kStickSpeedGate || speedOf(tObject) > kStickSpeedGate) return false;
  return startStick(d, t, 0);
}

// Goes after an attacker who has just given the puck up, while the defender is still closing on
// him. On success it both sends the defender and sets the check target.
bool takeawayTest(Skater* d, Skater* t, const DefenseSliders& sl) {
  const CAIObject *dObject = ObjectOf(d), *tObject = ObjectOf(t);
  if (!dObject || !tObject || SKATER_IsGoalie(t->handle) || SKATER_GetPreviousCarrier() != t) return false;
  // Once somebody has the puck and the receive count is past 20 frames, the moment for this hit
  // has gone.
  if (SKATER_GetCarrier() && CPuckReceive::FrameCount() > 20) return false;
  if (dObject->ClosingSpeed(*tObject) < 30.0f) return false;
  // Reach grows with aggression: 576 at level 3, and nothing beyond contact at level 0.
  if (Distance(dObject->Position(), tObject->Position()) > q(d) * 960.0f) return false;
  if (!faces(dObject, tObject->Position()) || !movesToward(dObject, tObject) || IsChaser(d)) return false;
  pursue(d, t);
  DEFENSE_SetCheckTarget(d, t, sl.checkRange * kFoot);
  return true;
}

float engagementScore(const Skater* d, const Skater* p, float range) {
  const CAIObject *dObject = ObjectOf(d), *pObject = ObjectOf(p);
  const float dist = Distance(dObject->Position(), pObject->Position());
  const float t = Turn(MovingOf(pObject), HeadingFrom(pObject->Position(), dObject->Position()));
  // Adds closeness, slowness and approach, each about 0 to 1 for a target in range at speed 50 or
  // less. At half the range, at speed 25 and moving straight across, each gives 0.5 for a total of
  // 1.5, above the 1 that engageTest asks for. The range must be positive, which engageTest checks
  // first.
  float score = (range - dist) / range + (50.0f - speedOf(pObject)) * 0.02f + (std::cos(t) + 1.0f) * 0.5f;
  if (SKATER_IsTarget(d->role, p)) score += 0.2f;
  if (isBack(d)) {
    // A zero score keeps a defenceman outside his own zone from engaging by this test.
    if (Along(d) >= -kBlueLine) return 0.0f;
    const float r = Distance(PuckPosition(), netPosition(d)) / 2860.0f;
    // The farther the puck is from the net the less a defenceman may leave his place: at 2860 he
    // loses a full point.
    score -= r * r;
  }
  return score;
}

bool engageTest(const Skater* d, const Skater* p, const DefenseSliders& sl) {
  // The first defender in the list holds his position while he has a second target to mind.
  if (FirstOfList(d->team, 0) == d && d->role->targets[1] >= 0) return false;
  const CAIObject *dObject = ObjectOf(d), *pObject = ObjectOf(p);
  if (!dObject || !pObject) return false;
  const float aggression = q(d);
  const bool late = aggression >= 0.8f && g_AD.period == 2;
  // Patience in receive frames, shorter with aggression: level 3 waits 200 and level 5 about 143,
  // and late in an aggressive game half of that.
  float c = 200.0f / (aggression + 0.4f);
  if (late) c *= 0.5f;
  const float dist = Distance(dObject->Position(), pObject->Position());
  const int role = DEFENSE_RoleOf(d);
  const Skater* partner = role == 4 ? DEFENSE_DefendingRole(6) : role == 6 ? DEFENSE_DefendingRole(4) : nullptr;
  const bool partnerUser = partner && !isComputer(ObjectOf(partner)) && isComputer(dObject);
  // When patience runs out the answer is given here and is final, so the range score below is not
  // tried. Before that, control falls through to the score. The partner clause lets a computer
  // defender in role 4 or 6 act for a partner who is not computer-run.
  if (dist <= 2400.0f && (SKATER_IsTarget(d->role, p) || partnerUser)) {
    const float c1 = speedOf(pObject) > 0.0f ? c : 2.0f * c / 3.0f;
    const float counter1 = static_cast<float>(CPuckReceive::FrameCount());
    const float counter2 = static_cast<float>(CPuckReceive::RunCount());
    if (counter1 > c1 || counter2 > 2.0f * c1)
      return speedOf(pObject) <= 20.0f || Along(d) > kBlueLine || counter2 > 4.0f * c1 || late;
  }
  // The rating counts squared against 75, so a 60 keeps only 0.64 of the range. At aggression 0.6
  // and an engage range of 10 feet that leaves 6.4 feet.
  const float rating = static_cast<float>(PLAYER_GetRating(d, kRatingCheck)) / 75.0f;
  const float range = (aggression + 0.4f) * sl.engageRange * kFoot * rating * rating;
  return range > 0.0f && dist < range && engagementScore(d, p, range) > 1.0f;
}

}  // namespace

DefenseSliders DEFENSE_GetSliders(int team) {
  // Column 0 holds the user-against-computer values, so the difficulty level is shifted up by one.
  // A team other than 0 or 1 is accepted and gets the difficulty column.
  int column = std::clamp(SLIDERS_Level(), 0, 3) + 1;
  if (team == 0 || team == 1) {
    const Coach& coach = MATCH_GetCoach(team);
    if (coach.UserControlled() && !coach.Opponent().UserControlled()) column = 0;
  }
  return DefenseSliders{kSliderTable[0][column], kSliderTable[1][column], kSliderTable[2][column],
                        kSliderTable[3][column], kSliderTable[4][column], kSliderTable[5][column],
                        kSliderTable[6][column]};
}

// The facing tested is b's: true when b looks within 45 degrees of a. Swapping the arguments asks
// a different question.
bool DEFENSE_Faces(const CAIObject* a, const CAIObject* b) { return a && b && faces(b, a->Position()); }

// Reduces a defender's targets to one point with a heading and speed, which the covering code then
// treats as a single attacker. With no usable target, valid stays unset and DEFENSE_Position makes
// no request.
CoverageSituation DEFENSE_BuildSituation(const RoleRecord* record) {
  CoverageSituation s;
  if (!record) return s;
  Skater* targets[3];
  int count = 0;
  for (Skater* t : record->targetRecords)
    if (t && ObjectOf(t)) targets[count++] = t;
  if (count == 0) return s;
  s.valid = 1;
  auto one = [&s](Skater* t) {
    CAIObject* object = ObjectOf(t);
    s.several = 0;
    s.puckPlayer = puckPlayer(t);
    s.speed = speedOf(object);
    s.x = object->Position().x;
    s.z = object->Position().z;
    s.heading = expectedHeading(object);
    s.reference = object;
  };
  const CAIObject* net = AttackedNet(targets[0]);
  const CFVector3 netAt = net ? net->Position() : CFVector3{};
  auto distToNet = [&netAt](Skater* t) { return Distance(PositionOf(t), netAt); };
  Skater *a = targets[0], *b = count > 1 ? targets[1] : nullptr;
  // Of three targets the one farthest from the net is dropped. With distances 1000, 3000 and 500
  // the third becomes a and the first b.
  if (count == 3) {
    const float d1 = distToNet(targets[0]), d2 = distToNet(targets[1]), d3 = distToNet(targets[2]);
    if (d3 < d1 && d1 < d2) a = targets[2], b = targets[0];
    else if (d3 < d1 && d2 <= d1) a = targets[2], b = targets[1];
    else if (d3 >= d1 && d3 >= d2) a = targets[0], b = targets[1];
    else a = targets[0], b = targets[2];
  }
  if (!b) {
    one(a);
    return s;
  }
  const CFVector3 pa = PositionOf(a), pb = PositionOf(b);
  // Two attackers this far apart in depth cannot be covered from between, so only the deeper one
  // is followed; a wins a tie.
  if (std::fabs(pa.z - pb.z) > kPairSpread) {
    one(AlongOfPoint(a->team, pa.z) >= AlongOfPoint(b->team, pb.z) ? a : b);
    return s;
  }
  auto followed = [](const Skater* t) { return IsCarrier(t) || (IsChaser(t) && t->sortLinks[1].distance <= 480.0f); };
  float wa = 1.0f, wb = 1.0f;
  // At most one defender covering the carrier's role weighs him three times.
  const Skater* carrier = SKATER_GetCarrier();
  // Roles are counted from 1. A second defender already on the carrier brings the weight back to
  // 1, so that this one stays between his two men.
  int covering = 0;
  for (int role = 1; role < DEFENSE_ROLES; ++role)
    if (const Skater* d = DEFENSE_DefendingRole(role); d && d->role && carrier && SKATER_IsTarget(d->role, carrier)) ++covering;
  const float heavy = covering <= 1 ? 3.0f : 1.0f;
  bool headingSet = false;
  // Weight and heading favour a target only when he alone plays the puck. If both or neither do,
  // the weights stay equal and the heading is set toward the net below.
  if (!followed(a) && followed(b)) {
    wb = heavy;
    s.heading = expectedHeading(ObjectOf(b));
    headingSet = true;
  } else if (followed(a) && !followed(b)) {
    wa = heavy;
    s.heading = expectedHeading(ObjectOf(a));
    headingSet = true;
  }
  // A target weighs more the nearer he is to the net and to the middle, and the added 480 keeps
  // both divisors above zero. For two equally placed targets with b weighted 3, t is 0.75, so the
  // point lies three quarters of the way to b.
  const float ta = wa / (distToNet(a) + 480.0f) / (std::fabs(pa.x) + 480.0f);
  const float tb = wb / (distToNet(b) + 480.0f) / (std::fabs(pb.x) + 480.0f);
  const float t = tb / (ta + tb);
  s.several = 1;
  s.puckPlayer = headingSet;
  s.x = pa.x + (pb.x - pa.x) * t;
  s.z = pa.z + (pb.z - pa.z) * t;
  const DefenseSliders sl = DEFENSE_GetSliders(record->skater ? record->skater->team : -1);
  const bool aDeeper = AlongOfPoint(a->team, pa.z) >= AlongOfPoint(b->team, pb.z);
  // Outside the net zone the depth of the deeper attacker replaces the blended one, so that he
  // cannot get in behind the defender. The blended x is kept.
  if (Distance(CFVector3{s.x, 0.0f, s.z}, netAt) > sl.netZone * kFoot) s.z = aDeeper ? pa.z : pb.z;
  s.speed = speedOf(ObjectOf(distToNet(a) <= distToNet(b) ? a : b));
  if (!headingSet) s.heading = HeadingFrom(CFVector3{s.x, 0.0f, s.z}, netAt);
  s.reference = AI_GetPuck();
  return s;
}

// Works in numbered steps on a private copy of the situation, whose heading may be replaced. Later
// limits override earlier ones, so their order matters. The defender must have both a match object
// and a role record, as neither is tested here.
CFVector3 DEFENSE_CoveringPoint(const Skater* d, const CoverageSituation& situation, bool* backwards) {
  CoverageSituation s = situation;
  const CAIObject* dObject = ObjectOf(d);
  const CAIObject* netObject = OwnNet(d);
  const CFVector3 net = netObject ? netObject->Position() : CFVector3{};
  const CFVector3 at = dObject->Position();
  const CFVector3 point0{s.x, 0.0f, s.z};
  const DefenseSliders sl = DEFENSE_GetSliders(d->team);
  const float netZone = sl.netZone * kFoot;
  // Falls back to a fixed half width while the rink extents are unset, since the end limits below
  // divide by it.
  const float halfWidth = g_RinkExtents.halfWidth > 0.0f ? g_RinkExtents.halfWidth : 2040.0f;
  // 1-2. The aim point, led along the expected heading.
  float lead = s.speed * 0.5f + 25.0f;
  if (!s.puckPlayer && !s.several) {
    // A lone attacker without the puck is led only when he heads for the net with the defender
    // within 960. Otherwise he is treated as if facing the net, and that heading also feeds the
    // gap and the hold test.
    if (Turn(s.heading, HeadingFrom(point0, net)) < Degrees(45.0f) && Distance(at, point0) <= 960.0f) {
      lead = s.speed;
    } else {
      lead = 0.0f;
      s.heading = HeadingFrom(point0, net);
    }
  }
  lead *= anticipation(dObject, s, net, netObject, netZone);
  CFVector3 aim = VEC3_OffsetByAngle(point0, s.heading, lead);
  // Keeps the led aim on the ice in front of the goal lines, since the direction and length of the
  // gap are both measured from it.
  aim.z = std::clamp(aim.z, -kGoalLine, kGoalLine);
  aim.x = std::clamp(aim.x, -halfWidth, halfWidth);
  // 3. The gap toward the net.
  float g;
  // In the box the place counts for more than the man, so the slider gap is skipped and the point
  // is fitted into the defender's rectangle afterwards.
  if (DEFENSE_BoxFormed()) {
    g = boxGap(d, s, aim, net);
  } else {
    g = gapRule(d, d->role, s, aim, net, sl);
    if (s.puckPlayer && !s.several) {
      g = carrierBlend(d, s, aim, net, g, netZone);
      // A carrier who is almost standing still is met a quarter closer.
      if (s.speed <= 1.0f) g *= 0.75f;
    }
  }
  CFVector3 point = VEC3_OffsetByAngle(aim, HeadingFrom(aim, net), g);
  if (DEFENSE_BoxFormed()) point = fitIntoBox(d, point, net);
  // 4. Backwards.
  bool back = Turn(HeadingFrom(point0, net), HeadingFrom(point0, at)) > Degrees(75.0f);
  // Two exceptions to skating backwards: in front of his own net against anyone but a puck player,
  // and close to an attacker slower than 20.
  if (Distance(at, net) <= 960.0f && std::fabs(at.x) <= 480.0f && std::fabs(at.z) < kGoalLine && !s.puckPlayer) back = false;
  if (Distance(at, point0) <= 720.0f && s.speed < 20.0f) back = false;
  if (backwards) *backwards = back;
  // 5. End limits on the side of the defender's z.
  if (Distance(at, point) <= 2400.0f) {
    const float side = at.z >= 0.0f ? 1.0f : -1.0f;
    float limit = std::numeric_limits<float>::infinity();
    // Behind the goal line and clear of the net, a point on the other side of the middle is pulled
    // far out in front, so that the path does not lead through the net. On his own side he may go
    // as far as the goal line.
    if (std::fabs(at.z) > kGoalLine && std::fabs(at.x) >= 240.0f) {
      limit = (point.x >= 0.0f) != (at.x >= 0.0f) ? kGoalLine - 2400.0f : kGoalLine;
    } else if (std::fabs(at.z) <= kGoalLine) {
      // The limit runs from the goal line at the boards to 144 in front of it toward the middle:
      // with half width 2040 and x 1020 it is 72. Within 240 of the middle the next line widens it
      // to 240.
      limit = kGoalLine - (halfWidth - std::fabs(point.x)) / halfWidth * 144.0f;
      if (std::fabs(point.x) < 240.0f) limit = std::min(limit, kGoalLine - 240.0f);
    }
    if (point.z * side > limit) point.z = limit * side;
  }
  const int team = d->team;
  // Measured in the defender's frame, where his own end is negative. The PuckAlong calls below use
  // the attackers' frame, so the same puck has the opposite sign there.
  const float puckAlong = AlongOfPoint(team, PuckPosition().z);
  // 6. The puck in the defending zone (its blue line counts as inside) keeps the point inside.
  if (puckAlong <= -kBlueLine) capAlong(team, &point, -kBlueLine);
  // 7. Defencemen.
  if (isBack(d)) {
    const float pointAlong = AlongOfPoint(team, point.z);
    bool attackerDeeper = false;
    for (int role = 1; role < DEFENSE_ROLES; ++role)
      if (const Skater* a = DEFENSE_AttackingRole(role))
        attackerDeeper = attackerDeeper || AlongOfPoint(team, PositionOf(a).z) < Along(d) - 480.0f;
    // With an attacker more than 480 deeper than he is, a defenceman must be at least 480 inside
    // his own blue line rather than hold it.
    if (pointAlong > -kBlueLine - 480.0f && attackerDeeper) point.z = (-kBlueLine - 480.0f) * AttackSign(team);
    // With the puck in the defended zone defencemen stay near the middle, except one whose sole
    // task is the puck player and who may follow him to the boards.
    if (!(s.puckPlayer && d->role->targets[1] < 0) && PuckAlong() > kBlueLine)
      point.x = std::clamp(point.x, -816.0f, 816.0f);
    if (!s.puckPlayer) {
      const float along = AlongOfPoint(team, point.z);
      const Skater* third = NthOfList(team, 0, 2);
      // The first two in the list stay at least 240 deeper than the third, unless the point is
      // already within 1440 of their goal line. A defenceman who is not among them is sent
      // straight to that depth.
      if (FirstOfList(team, 0) == d || NthOfList(team, 0, 1) == d) {
        if (third && along > -(kGoalLine - kPairSpread) && along > Along(third) - 240.0f)
          point.z = (Along(third) - 240.0f) * AttackSign(team);
      } else {
        capAlong(team, &point, -(kGoalLine - kPairSpread));
      }
    }
  }
  // 8. Never shallower than the puck, nor than the far blue line while the puck is beyond it.
  capAlong(team, &point, puckAlong);
  if (puckAlong > kBlueLine) capAlong(team, &point, kBlueLine);
  // 9. Hold.
  if (Distance(at, point) <= 336.0f && s.speed > 40.0f &&
      Turn(HeadingFrom(at, point), HeadingFrom(at, net)) > Degrees(90.0f) &&
      Turn(s.heading, HeadingFrom(point0, net)) < Degrees(90.0f) &&
      Turn(HeadingFrom(point0, at), s.heading) < Degrees(90.0f))
    point = at;
  // 10. The easiest level keeps computer defenders off the crease.
  if (SLIDERS_Level() == 0 && !MATCH_GetCoach(d->team).UserControlled() && std::fabs(point.z) < kGoalLine &&
      !s.puckPlayer) {
    // Forwards are kept farther out than defencemen. Pushing along the line from the net keeps the
    // side and angle of the point.
    const float radius = LineSlot(d) >= 3 ? 1680.0f : 1200.0f;
    if (Distance(point, net) < radius) point = VEC3_OffsetByAngle(net, HeadingFrom(net, point), radius);
  }
  point.y = 0.0f;
  return point;
}

void DEFENSE_Position(RoleRecord* record) {
  Skater* d = record ? record->skater : nullptr;
  CAIObject* dObject = ObjectOf(d);
  if (!dObject) return;
  // With no first target the defender waits: roles 4 to 6 at 960 into their own half, the others
  // at centre ice. Roles 4 and 6 trade the wide and the middle spot as the puck crosses over.
  if (!record->targetRecords[0]) {
    const int role = DEFENSE_RoleOf(d);
    const bool positive = PuckPosition().x >= 0.0f;
    float x = 0.0f, z = 0.0f;
    if (role == 4 || role == 6) {
      x = (role == 4) == positive ? 960.0f : 0.0f;
      z = -960.0f * AttackSign(d->team);
    } else if (role == 5) {
      x = 480.0f;
      z = -960.0f * AttackSign(d->team);
    }
    AI_RequestGoTo(dObject, x, z, 2, 1, 1, AI_GetPuck(), 1.0f);
    return;
  }
  const CoverageSituation s = DEFENSE_BuildSituation(record);
  if (!s.valid) return;
  bool backwards = false;
  const CFVector3 point = DEFENSE_CoveringPoint(d, s, &backwards);
  const DefenseSliders sl = DEFENSE_GetSliders(d->team);
  const bool nearNet = s.puckPlayer && Distance(dObject->Position(), netPosition(d)) <= sl.netZone * kFoot;
  AI_RequestDefensiveGoTo(dObject, point.x, point.z, 2, s.reference, backwards ? 1 : 0, static_cast<int>(s.speed),
                          false, nearNet);
}

// The role record is written before the object is examined, so the target stands even for a
// defender without a skating object. The message appears only when the target changes, as this may
// be called again for the same man.
void DEFENSE_SetCheckTarget(Skater* d, Skater* target, float range) {
  if (!d || !d->role || !target) return;
  if (d->role->checkTarget != target->handle)
    PRINT_print(PRINT_GENERAL, "DEFENSE_SetCheckTarget - %d steps up on %d\n", d->handle, target->handle);
  d->role->checkTarget = target->handle;
  d->role->checkRangeSq = range * range;
  CAIObject* object = ObjectOf(d);
  if (!object || object->Handle() > AI_REFEREE) return;
  CanSkateFields& fields = static_cast<tCanSkate*>(object)->canSkate;
  fields.choreography = 1;
  fields.choreographyPhase = 3;
  if (fields.controller < 0) fields.holdFlags = 2;
  fields.teamAssignment = 0;
}

// Tries five answers to the puck player in order and stops at the first that applies. True tells
// DEFENSE_Engage to leave the other targets alone. Moving the tests about changes which random
// draws are made, and with them the sequence later code gets.
bool DEFENSE_StepUp(Skater* d, Skater* p) {
  CAIObject* dObject = ObjectOf(d);
  CAIObject* pObject = ObjectOf(p);
  if (!dObject || !pObject || SKATER_IsGoalie(p->handle)) return false;
  // On the easiest level about nine attempts in ten are dropped here.
  if (SLIDERS_Level() == 0 && AI_Random(100) <= 89) return false;
  const CFVector3 at = dObject->Position(), pAt = pObject->Position();
  const float dist = Distance(at, pAt);
  if (!IsCarrier(p) && !(p == attackersChaser() && dist <= 480.0f)) return false;
  const DefenseSliders sl = DEFENSE_GetSliders(d->team);
  const float checkRange = sl.checkRange * kFoot, pokeRange = sl.pokeRange * kFoot;
  const CFVector3 net = netPosition(d);
  // Sets the odds of the first step: the draw from 60 must not exceed aggression times 100, so
  // level 1 passes about a third of the time and level 3 whenever the other conditions hold.
  const float aggression = q(d);
  const float closing = dObject->ClosingSpeed(*pObject);
  // 1. Check approach.
  if (static_cast<float>(AI_Random(60)) <= aggression * 100.0f && faces(dObject, pAt) && dist <= 1.5f * checkRange &&
      (speedOf(pObject) <= 0.0f || (closing > 40.0f && PuckAlong() > 0.0f) ||
       (movesToward(dObject, pObject) && !moveAlike(dObject, pObject))) &&
      dist <= checkRange) {
    DEFENSE_SetCheckTarget(d, p, checkRange);
    return true;
  }
  // 2. Body-check chance inside the own zone.
  const CAIObject* pNet = AttackedNet(p);
  const CFVector3 pNetAt = pNet ? pNet->Position() : CFVector3{};
  const float netTurn = Turn(HeadingFrom(at, net), HeadingFrom(at, pAt));
  if (speedOf(pObject) >= 35.0f && Along(d) <= -kBlueLine && std::fabs(pAt.z) < kGoalLine &&
      Distance(pAt, pNetAt) <= 1440.0f && dist >= 240.0f && dist <= 960.0f && netTurn <= Degrees(110.0f) &&
      Turn(MovingOf(dObject), HeadingFrom(at, net)) <= Degrees(45.0f) && DEFENSE_IsFirstDefender(d)) {
    // The attacker is on the defender's side of the ice and at least as wide, so he is trying to
    // go round the outside.
    const bool sameSide = (at.x >= 0.0f) == (pAt.x >= 0.0f) && std::fabs(pAt.x) >= std::fabs(at.x);
    if ((netTurn < Degrees(45.0f) && dist <= 480.0f) || (sameSide && Distance(at, net) <= 1440.0f)) {
      // This chance is met with a stick check of kind 0. Its answer is ignored and the step ends
      // either way, so later steps and the other targets are skipped.
      startStick(d, p, 0);
      return true;
    }
  }
  // 3. The passing lane in front of the net.
  const int attackingTeam = SKATER_GetAttackingTeam();
  // Masking with 1 keeps the index in range when no team is attacking and the number is -1.
  const ZoneCensus& attackers = g_DefenseCoverage.census[attackingTeam & 1];
  const ZoneCensus& defenders = g_DefenseCoverage.census[d->team & 1];
  if (std::fabs(at.z) <= kGoalLine && Turn(HeadingFrom(pAt, at), HeadingFrom(pAt, net)) < Degrees(15.0f) * laneFactor() &&
      PuckAlong() > kBlueLine && SKATER_IsTarget(d->role, p)) {
    const CAIObject* netObject = OwnNet(d);
    // Crowded in front of the net, the defender uses his stick; one with a single target does so
    // on about half the draws. If the stick request is not made, control goes on to the poke step.
    if (attackers.zone3 >= defenders.zone1 &&
        !(Distance(pAt, pNetAt) <= 720.0f && faces(dObject, net, 30.0f)) && std::fabs(at.x) < 240.0f &&
        Distance(at, net) <= 576.0f && Distance(pAt, pNetAt) <= 768.0f && std::fabs(pAt.z) < kGoalLine &&
        (d->role->targets[1] >= 0 || AI_Random(100) < 50)) {
      if (startStick(d, p, 0)) return true;
    } else if (netObject && Turn(FacingOf(netObject), HeadingFrom(net, at)) <= Degrees(85.0f) &&
               Distance(at, net) <= 1200.0f && isComputer(dObject)) {
      startBody(d, p);
      return true;
    }
  }
  // 4. Poke.
  if (movesToward(dObject, pObject) && moveAlike(dObject, pObject) && !headOn(dObject, pObject) &&
      faces(dObject, pAt, 67.5f)) {
    if (dist <= pokeRange && startStick(d, p, 0)) return true;
  } else if (faces(dObject, PuckPosition()) && !faceAlike(dObject, pObject) && closing < 30.0f &&
             Distance(at, PuckPosition()) <= pokeRange) {
    // Not chasing from behind, he plays the puck itself, so the range is measured to the puck and
    // not to its carrier.
    if (startStick(d, p, 1)) return true;
  }
  // 5. Half check.
  if (dist <= checkRange * 0.5f) {
    // The check target is set whichever way he faces. Facing decides only whether the step ends
    // here or DEFENSE_Engage goes on to his other targets.
    DEFENSE_SetCheckTarget(d, p, checkRange);
    return faces(dObject, pAt, 67.5f);
  }
  return false;
}

void DEFENSE_Engage(RoleRecord* record) {
  Skater* d = record ? record->skater : nullptr;
  CAIObject* dObject = ObjectOf(d);
  if (!dObject) return;
  const DefenseSliders sl = DEFENSE_GetSliders(d->team);
  Skater* p = referencePlayer(d);
  // A pursuit is only a skating request: the step-up may still check or poke.
  if (p && ObjectOf(p) && engageTest(d, p, sl)) pursue(d, p);
  // Covers a goalie or distant chaser too: for those the step-up answers false and the defender's
  // own targets are tried.
  if (p && DEFENSE_StepUp(d, p)) return;
  for (Skater* t : record->targetRecords) {
    const CAIObject* tObject = ObjectOf(t);
    if (!tObject || Distance(dObject->Position(), tObject->Position()) > 960.0f) continue;
    const CAIObject* tNet = AttackedNet(t);
    const CFVector3 tAt = tObject->Position();
    // A target is dangerous when near the net, within 720 of the middle and not behind the goal
    // line. Only then is the stick tried before the takeaway, and the first action started ends
    // the loop.
    const bool dangerous = tNet && Distance(tAt, tNet->Position()) <= sl.dangerRange * kFoot &&
                           std::fabs(tAt.x) < 720.0f && std::fabs(tAt.z) < kGoalLine;
    if ((dangerous && stickTest(d, t, sl.pokeRange * kFoot)) || takeawayTest(d, t, sl)) return;
  }
}

void DEFENSE_RoleUpdate(RoleRecord* record) {
  // A stopped clock, a user's skater or one without an object gets no requests at all. For the
  // rest the covering request goes first, so a pursuit from the engagement comes after it.
  if (g_AD.clockStopped || !record || !isComputer(ObjectOf(record->skater))) return;
  DEFENSE_Position(record);
  DEFENSE_Engage(record);
}

void DEFENSE_RoleNode(RoleList* list) {
  if (list) DEFENSE_RoleUpdate(list->context);
}

// A list of refusals: the defender may chase unless one applies, and one without a skater or role
// record is not held back by coverage.
bool DEFENSE_MayChase(const CAIObject* skater) {
  const Skater* d = skater ? skater->SkaterRecord() : nullptr;
  if (!d || !d->role) return true;
  const CFVector3 at = skater->Position(), puck = PuckPosition();
  const float toPuck = Distance(at, puck);
  const int attackingTeam = SKATER_GetAttackingTeam();
  const Skater* opponentChaser = (d->otherTeam == 0 || d->otherTeam == 1) ? SKATER_Get(MATCH_GetOnIce(d->otherTeam).puckChaser) : nullptr;
  // With no opposing chaser the distance is huge, so comparisons against it do not refuse the
  // chase.
  const float chaserToPuck = opponentChaser ? Distance(PositionOf(opponentChaser), puck) : 1e30f;
  const bool first = FirstOfList(d->team, 0) == d;
  const float along = attackingTeam >= 0 ? AlongOfPoint(attackingTeam, at.z) : 0.0f;
  const float puckAlong = PuckAlong();
  if (first && Along(d) > 1920.0f - kGoalLine && opponentChaser) {
    // Goal side of the puck the first defender yields to any nearer opponent; on the far side only
    // to one nearer by more than 336. At 900 against 700 he is refused in the first case and
    // allowed in the second.
    if (along > puckAlong ? chaserToPuck < toPuck : toPuck > chaserToPuck + 336.0f) return false;
  }
  const Skater* t1 = d->role->targetRecords[0];
  if (t1 && ObjectOf(t1)) {
    const CFVector3 tAt = PositionOf(t1);
    // His first target stands on the same side of the puck and is nearer to it, or nearly so. The
    // margin is 144 squared, added to the square of his distance, so from 300 away a target up to
    // about 332 from the puck still holds him.
    if (Turn(HeadingFrom(puck, at), HeadingFrom(puck, tAt)) <= Degrees(90.0f) &&
        DistanceSq(tAt, puck) < toPuck * toPuck + 20736.0f)
      return false;
  }
  int count = 0;
  for (const Skater* t : d->role->targetRecords) count += t != nullptr;
  const CFVector3 net = netPosition(d);
  const float puckSpeed = AI_GetPuck() ? AI_GetPuck()->Speed() : 0.0f;
  // Against a puck moving at 63 or more, a defender with one man leaves him less readily, above
  // all close to his own net.
  if (count == 1 && t1 && puckSpeed >= 0.6f * 105.0f) {
    const bool inside = std::fabs(at.z) < kGoalLine;
    if ((first && along > puckAlong && toPuck > chaserToPuck - 480.0f) ||
        (isBack(d) && Distance(at, net) <= 960.0f && inside && Distance(at, PositionOf(t1)) <= 480.0f) ||
        (Distance(at, net) <= 576.0f && inside))
      return false;
  }
  if (count == 2 && d->role->targetRecords[0] && d->role->targetRecords[1]) {
    const CAngle h1 = HeadingFrom(at, PositionOf(d->role->targetRecords[0]));
    const CAngle h2 = HeadingFrom(at, PositionOf(d->role->targetRecords[1]));
    const CAngle h = HeadingFrom(at, puck);
    // The two turns add up to the whole exactly when the puck lies between the targets: headings
    // 20, 50 and 80 give 30 + 30 - 60 = 0. Chasing would then take him through the gap he is
    // guarding. The tolerance absorbs rounding.
    if (std::fabs(Turn(h1, h) + Turn(h, h2) - Turn(h1, h2)) < 1e-4f) return false;
  }
  return true;
}

namespace {

bool holdsRole(const Skater* player, int from, int to) {
  const int role = DEFENSE_RoleOf(player);
  return role >= from && role <= to;
}

// Any attacking role from..to stands in its attacking half.
bool attackerInHalf(int from, int to) {
  for (int role = from; role <= to; ++role)
    if (const Skater* a = DEFENSE_AttackingRole(role); a && Along(a) >= 0.0f) return true;
  return false;
}

// The fourth step of the attacker's permission.
bool attackerStepFour(const Skater* x, const CFVector3& door, const ZoneCensus& defenders) {
  // Roles 4 to 6 are held only while defenders are counted in half 4. Then a player may go if
  // another of those roles is farther from the door, so the farthest stays. An empty role counts
  // as distance 0 and helps nobody.
  if (!holdsRole(x, 4, 6) || defenders.half4 == 0) return true;
  const float mine = Distance(PositionOf(x), door);
  for (int role : {4, 6, 5}) {
    const Skater* a = DEFENSE_AttackingRole(role);
    const float theirs = a ? Distance(PositionOf(a), door) : 0.0f;
    if (theirs > mine) return true;
  }
  return false;
}

}  // namespace

bool DEFENSE_MayChangeAttacker(const Skater* x) {
  const CAIObject* object = ObjectOf(x);
  if (!x) return false;
  // Without a match object there is nothing on the ice for the coverage to hold.
  if (!object) return true;
  if (IsCarrier(x) || IsChaser(x)) return false;
  const int team = x->team;
  const CFVector3 at = object->Position(), door = doorOf(object), puck = PuckPosition();
  const ZoneCensus& attackers = g_DefenseCoverage.census[team & 1];
  const ZoneCensus& defenders = g_DefenseCoverage.census[(team ^ 1) & 1];
  const float energy = static_cast<float>(x->energy);
  // With the puck in the attacking half the door radius scales with energy: 240 at 2048, and no
  // less than 48.
  const float r = halfOf(team, puck.z) == 4 ? 480.0f * std::max(energy, 409.6f) / 4096.0f : 480.0f;
  const int zone = zoneOf(team, at.z);
  if (zone != 3 && Distance(at, door) <= r) return true;
  const bool carrier = SKATER_GetCarrier() != nullptr;
  const int b = zoneOf(team, puck.z);
  // With a carrier the puck's present place decides. A loose puck is projected ahead by one step
  // per 40 units to the door, so from 1200 away 30 steps.
  const float puckZ = carrier ? puck.z : predictedPuck(0.025f * Distance(at, door)).z;
  const int d = halfOf(team, puckZ);
  const int half = halfOf(team, at.z);
  if (b == 3) {
    if (zone == 3) return false;
    if (x->role && x->role->unavailable) return true;
    if (defenders.zone1 <= 1 && attackers.zone3 == 0) return true;
    // With enough attackers up the ice, one past centre stays in the play, and one behind it may
    // leave only while somebody has the puck.
    if (attackers.half4 >= defenders.half5 - 1) return half == 4 ? false : carrier;
    return attackerStepFour(x, door, defenders);
  }
  if (b == 2 && d == 4) {
    if (defenders.zone1 <= 1 && attackers.zone3 == 0 && !carrier) return true;
    if (attackers.half4 >= defenders.half5 - 1) {
      if (half != 4) return carrier;
      const SortedPlayerList& list = MATCH_GetOnIce(team).lists[0];
      const Skater* last = SKATER_Get(list.tail);
      const Skater* secondLast = last ? SKATER_Get(last->sortLinks[0].previous) : nullptr;
      // The last two players of the list stay on, and the others may go.
      return x != last && x != secondLast;
    }
    return attackerStepFour(x, door, defenders);
  }
  // From here the puck is in the team's own zone or expected in its own half, and only roles 1 to
  // 3 may leave, and only with no defender counted in half 4. One of them must be farther from the
  // door than this player.
  if (defenders.half4 > 0 || holdsRole(x, 4, 6) || !holdsRole(x, 1, 3)) return false;
  const float mine = Distance(at, door);
  for (int role = 1; role <= 3; ++role) {
    const Skater* other = DEFENSE_AttackingRole(role);
    if (other && other != x && mine < Distance(PositionOf(other), door)) return true;
  }
  return false;
}

bool DEFENSE_MayChangeDefender(const Skater* y) {
  const CAIObject* object = ObjectOf(y);
  if (!y) return false;
  if (!object) return true;
  const CFVector3 at = object->Position(), door = doorOf(object), puck = PuckPosition();
  // Next to the door and clear of the puck he may go at once, even as the first defender of the
  // list, who is otherwise kept on.
  if (Distance(at, puck) > 480.0f && Distance(at, door) <= 480.0f) return true;
  if (FirstOfList(y->team, 0) == y) return false;
  const int puckZone = zoneOf(y->team, puck.z);
  const int predictedZone = zoneOf(y->team, predictedPuck(0.025f * Distance(at, door)).z);
  const bool low = holdsRole(y, 1, 3);
  // While the puck is in the own zone, or neutral and not expected to leave it forward, roles 1 to
  // 3 stay. The others may go if no attacker in roles 4 to 6 has reached centre.
  if (puckZone == 1 || (puckZone != 3 && predictedZone != 3)) return !low && !attackerInHalf(4, 6);
  // With the puck at the far end or on its way there the groups swap: roles 1 to 3 may go,
  // provided no attacker in those roles has reached centre.
  return low && !attackerInHalf(1, 3);
}
