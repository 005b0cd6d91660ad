/*
 * Steers skaters through the own end, the neutral zone and the rush on the attacked net. Team
 * updates hand out role node ids by position, choosers move a player's role list to a node, and
 * node handlers turn it into a go-to or circle request, often followed by a PCAI_Decide call for
 * the puck carrier. Most targets are worked out as a depth toward the attacked net and mirrored to
 * world z by side at the end. The key player and strategy code of the offensive coach, together
 * with a forecast of the carrier's position, are shared inputs to many of these choices.
 */
#include "cmn/ai/strategy/rush_strategies.h"

#include <algorithm>
#include <cmath>

#include "cmn/ai/ai_random.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/offence/decision_scoring.h"
#include "cmn/ai/offence/offensive_coach.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/strategy/zone_context.h"
#include "cmn/ai/strategy/zone_strategies.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/attack_frame.h"
#include "cmn/ai/world/object_geometry.h"

namespace {

constexpr float G = 4176.0f;
constexpr float B = 1316.0f;
constexpr float kForecastSteps = 4.0f;
constexpr float kCentreLane = 720.0f;

float W() { return g_RinkExtents.halfWidth; }
float H() { return g_RinkExtents.halfLength; }

RoleRecord* recordOf(RoleList* list) { return list ? list->context : nullptr; }
Skater* skaterOf(RoleList* list) { return recordOf(list) ? recordOf(list)->skater : nullptr; }
CAIObject* objectOf(RoleList* list) {
  const Skater* s = skaterOf(list);
  return s ? AI_GetObject(s->handle) : nullptr;
}
CAIObject* objectOf(const Skater* s) { return s ? AI_GetObject(s->handle) : nullptr; }

int sideOf(const CAIObject* o) { return o ? STRAT_SideOf(*o) : 0; }
// A depth toward the attacked net as a world z.
float depthToZ(const CAIObject* o, float d) { return sideOf(o) == 1 ? d : -d; }

CAIObject* puck() { return AI_GetPuck(); }
// Without a puck the positive side is used, so lane formulas still get a sign.
float puckSide() { return puck() ? AI_Sign(puck()->Position().x) : 1.0f; }

bool ownsPuck(const CAIObject* o) {
  const tPuck* p = AI_GetPuck();
  return o && p && p->puck.owner == o->Handle();
}

// A bad team index reads as no defenders back, the same as an open rush.
int defendersBack(int team) { return team == 0 || team == 1 ? MATCH_GetCoach(team).rushDefenders : 0; }

const Coach* teamOf(const Skater* s) { return s && (s->team == 0 || s->team == 1) ? &MATCH_GetCoach(s->team) : nullptr; }

// Starts from the owner's position if the puck has one, else from the puck, and lets
// STRAT_PredictCarrier move that point in place.
CFVector3 forecast() {
  CFVector3 out = puck() ? puck()->Position() : CFVector3{};
  if (const Skater* owner = SKATER_Get(AI_GetPuck() ? AI_GetPuck()->puck.owner : -1); CAIObject* o = objectOf(owner))
    out = o->Position();
  STRAT_PredictCarrier(&out, kForecastSteps);
  return out;
}

// x moved by step away from ref when within reach of it.
float awayFrom(float x, float ref, float reach, float step) {
  // With x = 500, ref = 300 and both reach and step 480, the result is 980. Equal values move to
  // the positive side. Nothing is clamped here, so a caller that needs a limit applies it
  // afterwards.
  if (std::fabs(x - ref) >= reach) return x;
  return x < ref ? x - step : x + step;
}

Skater* positionHolder(const Coach& team, int position) { return team.OnIce().CoveragePlayer(position); }
// -1 matches no node id the callers test for, so an empty position looks like one that is on a
// different node.
int nodeOf(const Coach& team, int position) {
  const Skater* s = positionHolder(team, position);
  return s && s->role ? s->role->roleNodeId : -1;
}
// A missing skater or role counts as depth 0, so comparisons against an absent key player are made
// with 0.
float alongOf(const Skater* s) { return s && s->role ? s->role->ownZ : 0.0f; }
float acrossOf(const Skater* s) { return s && s->role ? s->role->ownX : 0.0f; }

void set(Coach* team, int position, int node) { OFFENCE_SetPositionNode(team, position, node); }

int runningNode(RoleList* list) {
  const RoleElement* element = list ? ROLE_GetElement(list->current) : nullptr;
  return element ? element->id : -1;
}

void decide(int play, RoleList* list) {
  RoleRecord* p = recordOf(list);
  PCAI_Decide(play, p, p ? p->skater : nullptr, objectOf(list));
}

}  // namespace

void STRAT_RushUpdate(Coach* team) {
  // The key player's node is rolled just after the positions are built, so it does not change from
  // update to update while he remains.
  if (!OFFCOACH_KeyPlayer()) {
    OFFENCE_BuildRushPositions(team);
    if (Skater* key = OFFCOACH_KeyPlayer(); key && key->role) STRAT_ChooseRushNode(key->role);
  }
  // The assignment runs on each update and none of the three variants writes position 1.
  switch (OFFCOACH_StrategyCode()) {
    case 1:
    case 5: STRAT_AssignRushA(team); break;
    case 2:
    case 6: STRAT_AssignRushB(team); break;
    case 3:
    case 4: STRAT_AssignRushC(team); break;
    default: break;
  }
}

void STRAT_ZoneExitUpdate(Coach* team) {
  if (!OFFCOACH_KeyPlayer()) OFFENCE_BuildPositions(team);
}

void STRAT_ChooseRushNode(RoleRecord* position) {
  // The roll is taken before the null checks, so a call uses up one random number even when it
  // then does nothing.
  const int r = AI_Random(100);
  if (!position || !position->skater) return;
  const float kx = position->ownX;
  const bool centre = std::fabs(kx) < kCentreLane;
  const int d = defendersBack(position->skater->team);
  int node = position->roleNodeId;
  // With nobody back the strategy code is ignored and the roll splits between 43 and 46.
  if (d == 0) {
    node = r <= 50 ? 43 : 46;
  } else {
    switch (OFFCOACH_StrategyCode()) {
      case 1: node = centre || d == 1 ? 44 : r <= 50 ? 42 : 45; break;
      case 2: node = centre ? 43 : 46; break;
      // For r = 30, a central carrier or one facing a single defender gets 46, and a wide one
      // facing two gets 42.
      case 3:
        if (centre || d == 1)
          node = r <= 20 ? 43 : 46;
        else
          node = r > 35 ? 44 : 42;
        break;
      case 4:
      case 5:
      case 6: node = centre || d == 1 ? 46 : 42; break;
      default: break;
    }
  }
  // A code outside 1 to 6 leaves the node as it was, unless no defenders are back.
  position->roleNodeId = node;
}

// Later calls override earlier ones for the same position, so the order runs from defaults to
// special cases and must be kept.
void STRAT_AssignRushA(Coach* team) {
  const Skater* p2 = positionHolder(*team, 2);
  const Skater* p3 = positionHolder(*team, 3);
  const Skater* key = OFFCOACH_KeyPlayer();
  // The tests on 34 and 35 let an exchange made further down survive the next update instead of
  // being reset to the defaults.
  if (p2 && nodeOf(*team, 2) != 34) set(team, 2, 35);
  if (p3 && nodeOf(*team, 3) != 35) set(team, 3, 33);
  set(team, 5, 40);
  set(team, 4, 39);
  set(team, 6, 36);
  // Against at most one defender, a position 3 skater still short of depth 2736 takes 41.
  if (p3 && team->rushDefenders <= 1 && alongOf(p3) < G - 1440.0f) set(team, 3, 41);
  // When position 3 trails by more than 96 and the key player is ahead of him, the two exchange
  // jobs: depths 1800 and 2000 with the key at 1900 qualify. This also replaces a 41 given just
  // above.
  if (p2 && p3 && alongOf(p3) + 96.0f < alongOf(p2) && alongOf(key) > alongOf(p3)) {
    set(team, 2, 34);
    set(team, 3, 35);
  }
  if (p2 && key) {
    const CAIObject* k = objectOf(key);
    // A key player short of depth 2256 and moving below 20 counts as stalled, and position 2 then
    // takes 34, as he does when he is ahead of the key player.
    const bool slow = alongOf(key) < G - 1920.0f && k && k->Speed() < 20.0f;
    if (slow || alongOf(key) < alongOf(p2)) set(team, 2, 34);
  }
  // With position 3 empty, position 2 covers 33, whatever was chosen above.
  if (!p3 && p2) set(team, 2, 33);
}

void STRAT_AssignRushB(Coach* team) {
  const Skater* p1 = positionHolder(*team, 1);
  const Skater* p2 = positionHolder(*team, 2);
  set(team, 3, 33);
  if (p2 && nodeOf(*team, 2) != 38) set(team, 2, 34);
  set(team, 5, 40);
  set(team, 4, 39);
  set(team, 6, 36);
  if (p2 && p1) {
    const float a = alongOf(p2), b = alongOf(p1);
    // Position 2 is reconsidered once he is less than 576 behind position 1 and not much narrower
    // than him. At 2500 against 3000 he gets 38, at 3100 he gets 34; outside that window his node
    // stands.
    if (a + 576.0f > b && std::fabs(acrossOf(p1)) < std::fabs(acrossOf(p2)) + 720.0f) set(team, 2, a > b ? 34 : 38);
  }
  if (!positionHolder(*team, 3) && p2) set(team, 2, 33);
}

void STRAT_AssignRushC(Coach* team) {
  const Skater* p2 = positionHolder(*team, 2);
  const Skater* p3 = positionHolder(*team, 3);
  set(team, 5, 40);
  set(team, 4, 39);
  set(team, 6, 36);
  // Positions 2 and 3 start on 33 and 37, but the tests keep them exchanged once the block below
  // has swapped them.
  if (p3 && nodeOf(*team, 3) != 33) set(team, 3, 37);
  if (p2 && nodeOf(*team, 2) != 37) set(team, 2, 33);
  // The swap needs a gap of more than 720: 1500 against 2300 qualifies, 1500 against 2200 does
  // not.
  if (p2 && p3 && alongOf(p2) + 720.0f < alongOf(p3)) {
    set(team, 3, 33);
    set(team, 2, 37);
  }
  if (!p3 && p2) set(team, 2, 33);
}

// A player farther from the target than far goes at speed 3 whatever he was given, with spacing
// cut by 0.5 and held at 0 or above, so 0.85 becomes 0.35. The distance test is made on squares.
int STRAT_RushGoTo(int speed, CAIObject* player, float x, float z, int kind, int facing, float spacing, float far) {
  if (!player) return 0;
  if (AI_DistSqToPoint(*player, CFVector3{x, 0.0f, z}) > far * far) {
    speed = 3;
    spacing = std::max(0.0f, spacing - 0.5f);
  }
  return AI_RequestGoTo(player, x, z, speed, kind, facing, puck(), spacing);
}

void STRAT_RushDecide(CAIObject* player) {
  const Skater* s = player ? SKATER_Get(player->Handle()) : nullptr;
  if (!s) return;
  const int code = OFFCOACH_StrategyCode();
  // The codes are grouped as in STRAT_RushUpdate, with any unknown code falling in with 1 and 5.
  const int play = code == 2 || code == 6 ? 3 : code == 3 || code == 4 ? 5 : 1;
  PCAI_Decide(play, s->role, SKATER_Get(player->Handle()), player);
}

void STRAT_RushRoot(RoleList* list) {
  const Skater* s = skaterOf(list);
  const Coach* team = teamOf(s);
  // Outside a zone entry, or without a valid team, the node is marked and no rush node is run.
  if (!team || team->zoneEntryFrames == 0) {
    ROLE_MarkNode(list);
    return;
  }
  const int node = s->role->roleNodeId;
  // Ids outside the rush range leave the role list where it is.
  if (node >= 33 && node <= 46) ROLE_FindNode(list, node);
}

void STRAT_RushNode(RoleList* list) {
  CAIObject* o = objectOf(list);
  RoleRecord* p = recordOf(list);
  if (!o || !p) return;
  const int node = runningNode(list);
  const Skater* key = OFFCOACH_KeyPlayer();
  const CAIObject* k = objectOf(key);
  const CFVector3 f = forecast();
  const float side = puckSide();
  const float ownSide = AI_Sign(o->Position().x);
  const bool owner = ownsPuck(o);
  const int code = OFFCOACH_StrategyCode();
  // A carrier with no defenders back is switched to 43. No move is requested in this call, since
  // the new id has to be picked up by STRAT_RushRoot first.
  if ((node == 42 || node == 44 || node == 45) && owner && defendersBack(p->skater->team) == 0) {
    p->roleNodeId = 43;
    return;
  }
  float x = 0.0f, d = 0.0f, spacing = 0.5f, far = 1200.0f;
  int speed = 1, kind = 3, facing = 1;
  bool world = false;
  float worldZ = 0.0f;
  switch (node) {
    case 33: x = -336.0f * side; d = G - 480.0f; break;
    case 34: d = code == 2 ? G - 1344.0f : G - 864.0f; spacing = 0.75f; break;
    case 35:
      x = k ? k->Position().x : 0.0f;
      if (std::fabs(x) > W() - 480.0f) x = (W() - 480.0f) * side;
      // Stays 384 behind the key player but never deeper than 2976.
      d = std::min(alongOf(key) - 384.0f, G - 1200.0f);
      speed = 2; facing = 4; far = 864.0f;
      break;
    case 36:
      // Sits on the puck's side up to depth 2256 and crosses to the other side beyond it.
      x = 624.0f * (p->ownZ <= G - 1920.0f ? side : -side);
      d = H(); speed = 2; kind = 0; far = 960.0f;
      break;
    case 37:
      // The lane narrows as the forecast gets deeper: at |f.z| = 2796 the offset is 1440 - 1000 =
      // 440, on the side away from the puck.
      x = -(1440.0f - (std::fabs(f.z) - 1296.0f) * 0.6666667f) * side;
      d = G - 1440.0f; facing = 4; spacing = 0.85f; far = 960.0f;
      break;
    // The target is taken from the key player's world position, 576 wider and 192 farther from the
    // middle, so the world flag keeps its z from being mirrored again.
    case 38: {
      const float kx = k ? k->Position().x : 0.0f, kz = k ? k->Position().z : 0.0f;
      x = kx < 0.0f ? kx - 576.0f : kx + 576.0f;
      worldZ = kz < 0.0f ? kz - 192.0f : kz + 192.0f;
      world = true; speed = 2; facing = 4; spacing = 0.75f; far = 912.0f;
      break;
    }
    case 39:
      x = awayFrom((W() - 1056.0f) * side, f.x, 480.0f, 480.0f);
      d = B + 240.0f; kind = 0; spacing = 0.85f; far = 1728.0f;
      break;
    case 40:
      // The mirror lane of node 39, with a wider reach before it gives way to the forecast
      // position.
      x = awayFrom(-(W() - 1056.0f) * side, f.x, 720.0f, 480.0f);
      d = B + 480.0f; kind = 0; spacing = 0.85f; far = 1728.0f;
      break;
    case 41: {
      const float kx = k ? k->Position().x : 0.0f;
      // Takes the lane across from a central key player: at x = 500 the target is -460, at -500 it
      // is 460. If he is more than 960 out, the middle is free and x is 0.
      x = kx > 0.0f && kx <= 960.0f ? kx - 960.0f : kx >= -960.0f && kx <= 0.0f ? kx + 960.0f : 0.0f;
      d = std::min(alongOf(key) + 144.0f, G - 384.0f);
      speed = 2; facing = 4; spacing = 0.75f; far = 864.0f;
      break;
    }
    case 42: x = (W() - 288.0f) * side; d = G - 960.0f; speed = 2; spacing = 0.85f; far = 960.0f; break;
    case 43: d = G - 384.0f; speed = 2; facing = 4; spacing = 0.85f; far = 720.0f; break;
    case 44: x = 960.0f * ownSide; d = G - 384.0f; speed = 2; facing = 4; spacing = 0.85f; far = 720.0f; break;
    case 45: x = -720.0f * side; d = G - 1200.0f; speed = 2; facing = 4; spacing = 0.85f; far = 1056.0f; break;
    case 46: x = 384.0f * ownSide; d = G - 384.0f; speed = 2; facing = 4; spacing = 0.85f; far = 720.0f; break;
    default: return;
  }
  // During a delayed offside the nodes from 42 up pull back to the centre line, keeping their
  // lane.
  if (node >= 42 && RULES_IsOffsideDelayed()) d = 0.0f;
  STRAT_RushGoTo(speed, o, x, world ? worldZ : depthToZ(o, d), kind, facing, spacing, far);
  // Below 42 a player makes no puck decision here, even as owner.
  if (node >= 42 && owner) STRAT_RushDecide(o);
}

void STRAT_SupportSpot(const RoleRecord* position, float out[2]) {
  const CFVector3 f = forecast();
  const int index = position->coveragePlace;
  const Coach* team = teamOf(position->skater);
  const int level = team ? team->ActiveTactics().offenceLevel : 0;
  // Place 2 goes outward from the forecast and place 3 back across it: with f.x = 300 they aim for
  // 1260 and -660.
  const bool left = (index == 2 && f.x < 0.0f) || (index == 3 && f.x >= 0.0f);
  float x = left ? f.x - 960.0f : f.x + 960.0f;
  // Level 2 adds 576, so place 2 aims 1920 ahead of the puck and place 3 aims 2400 ahead.
  const float z = 288.0f * static_cast<float>(level) + ATTACK_AttackingPuckAlong() + (index == 2 ? 1344.0f : 1824.0f);
  const CAIObject* k = objectOf(OFFCOACH_KeyPlayer());
  if (k) x = awayFrom(x, k->Position().x, 720.0f, 576.0f);
  // The clamp comes after the sidestep from the key player, which could push x past the limit.
  x = std::clamp(x, -(W() - 432.0f), W() - 432.0f);
  const CAIObject* o = objectOf(position->skater);
  out[0] = x;
  out[1] = sideOf(o) == 0 ? -z : z;
}

namespace {

int offenceLevelOf(const Skater* s) {
  const Coach* team = teamOf(s);
  return team ? team->ActiveTactics().offenceLevel : 0;
}

// A world z that lies the offset toward the attacked end from z.
float towardAttack(const CAIObject* o, float z, float offset) { return sideOf(o) == 1 ? z + offset : z - offset; }

void goTo(CAIObject* o, float x, float z, int speed, int kind, int facing, float spacing) {
  if (o) AI_RequestGoTo(o, x, z, speed, kind, facing, puck(), spacing);
}

}  // namespace

void STRAT_OwnEndChooser(RoleList* list) {
  const RoleRecord* p = recordOf(list);
  if (!p) return;
  const Skater* carrier = SKATER_GetCarrier();
  const int index = p->coveragePlace;
  // The carrier takes 20 whatever his place, and place 1 does so for a loose puck.
  if ((!carrier && index == 1) || carrier == p->skater) {
    ROLE_FindNode(list, 20);
    return;
  }
  switch (index) {
    // Place 1 joins the support node only while a goalie holds the puck.
    case 1: ROLE_FindNode(list, carrier && SKATER_IsGoalie(carrier->handle) ? 22 : 20); break;
    case 2:
    case 3:
    case 6: ROLE_FindNode(list, 22); break;
    case 4:
    case 5: ROLE_FindNode(list, 21); break;
    default: break;
  }
}

void STRAT_CarrierLane(RoleList* list) {
  CAIObject* o = objectOf(list);
  const RoleRecord* p = recordOf(list);
  if (!o || !p) return;
  // The 1056 lead is added in the player's own frame, so it must come before the mirroring to
  // world coordinates.
  float x = p->ownX, z = p->ownZ + 1056.0f;
  AI_MirrorForSide(*o, &x, &z, 0);
  goTo(o, x, z, 3, 3, 4, 0.85f);
  decide(6, list);
}

void STRAT_OwnEndPoints(RoleList* list) {
  CAIObject* o = objectOf(list);
  const RoleRecord* p = recordOf(list);
  if (!o || !p || !puck()) return;
  const float pz = std::fabs(puck()->Position().z);
  const float px = puck()->Position().x;
  const bool deep = pz > G - 192.0f;
  float x, z, spacing = 0.75f;
  int speed = 2, kind = 0;
  if (p->coveragePlace == 4) {
    x = 0.0f;
    // The minus sign turns the attacking depth into one in the defended half: for side 1 the
    // target z is -3456 with a deep puck and -2256 otherwise.
    z = -depthToZ(o, deep ? G - 720.0f : G - 1920.0f);
    speed = 1;
    spacing = deep ? 0.5f : 0.75f;
  } else if (deep) {
    x = awayFrom(W(), px, 720.0f, 720.0f);
    // A higher offence level stands farther out from the end: level 2 gives 4176 - 720 = 3456.
    z = -depthToZ(o, G - (480.0f + 120.0f * static_cast<float>(offenceLevelOf(p->skater))));
  } else {
    x = awayFrom(W() - 240.0f, px, 960.0f, 720.0f);
    // Level with the puck in world z, so no mirroring is applied.
    z = puck()->Position().z;
    kind = 3;
  }
  goTo(o, x, z, speed, kind, 4, spacing);
}

void STRAT_OwnEndSupportChooser(RoleList* list) {
  RoleRecord* p = recordOf(list);
  if (!p || !p->skater) return;
  const Coach* team = teamOf(p->skater);
  if (!team) return;
  int node;
  if (p->coveragePlace == 6) {
    node = 23;
  } else if (p->coveragePlace == 1) {
    node = 25;
  } else {
    const int partner = p->coveragePlace == 3 ? 2 : 3;
    const bool last = team->OnIce().lists[0].tail == p->skater->handle;
    // Node 24 needs a partner to exist, this player to be the list's tail and the partner not to
    // hold 24 already; otherwise he gets 25.
    node = positionHolder(*team, partner) && last && nodeOf(*team, partner) != 24 ? 24 : 25;
  }
  // The id is stored before the node runs, so the partner's own call can see it through nodeOf.
  p->roleNodeId = node;
  ROLE_FindNode(list, node);
}

void STRAT_OwnEndCircle(RoleList* list) {
  const RoleRecord* p = recordOf(list);
  if (!p || (p->coveragePlace != 1 && p->coveragePlace != 6)) {
    ROLE_MarkNode(list);
    return;
  }
  if (CAIObject* o = objectOf(list)) AI_RequestCircle(o, 2, 0.0f, 0.0f, 960.0f, 1);
}

void STRAT_OwnEndSupport(RoleList* list) {
  CAIObject* o = objectOf(list);
  const RoleRecord* p = recordOf(list);
  if (!p || (p->coveragePlace != 2 && p->coveragePlace != 3)) {
    ROLE_MarkNode(list);
    return;
  }
  if (!o) return;
  const float level = static_cast<float>(offenceLevelOf(p->skater));
  // With the key player deeper than -3984 in his own end, the player circles a fixed point instead
  // of seeking a support spot. At level 1 its depth is 432 + 1296 - 4176 = -2448.
  if (alongOf(OFFCOACH_KeyPlayer()) < -(G - 192.0f)) {
    const float z = 432.0f * level + 1296.0f - G;
    AI_RequestCircle(o, 1, 0.0f, sideOf(o) == 0 ? -z : z, 432.0f, 1);
    return;
  }
  float spot[2];
  STRAT_SupportSpot(p, spot);
  // He hurries at speed 3 while less than 768 ahead of the puck: at 500 with the puck at -200,
  // -268 < -200 holds.
  goTo(o, spot[0], spot[1], p->ownZ - 768.0f < ATTACK_AttackingPuckAlong() ? 3 : 2, 3, 4, 0.5f);
}

void STRAT_OwnEndWide(RoleList* list) {
  CAIObject* o = objectOf(list);
  const RoleRecord* p = recordOf(list);
  if (!o || !p) return;
  const CFVector3 f = forecast();
  const float level = static_cast<float>(offenceLevelOf(p->skater));
  float x = awayFrom(-(W() - 144.0f), f.x, 960.0f, 720.0f);
  x = std::max(x, -(W() - 432.0f));
  // A key player at -4320 or deeper shortens the lead, at level 1 from 1680 to 1344.
  const float lead = alongOf(OFFCOACH_KeyPlayer()) <= -(G + 144.0f) ? 240.0f * level + 1104.0f : 240.0f * level + 1440.0f;
  const float z = towardAttack(o, f.z, lead);
  // The limit is 1152 squared; beyond it he goes faster with a smaller spacing.
  const bool far = AI_DistSqToPoint(*o, CFVector3{x, 0.0f, z}) > 1327104.0f;
  goTo(o, x, z, far ? 3 : 2, 3, 4, far ? 0.35f : 0.5f);
}

void STRAT_NeutralChooser(RoleList* list) {
  RoleRecord* p = recordOf(list);
  if (!p) return;
  const int index = p->coveragePlace;
  if (index == 4 || index == 5) {
    ROLE_FindNode(list, 31);
    return;
  }
  // Any other place still runs 27, but its stored id is left alone.
  if (index >= 1 && index <= 6) p->roleNodeId = 27;
  ROLE_FindNode(list, 27);
}

void STRAT_NeutralNode(RoleList* list) {
  // During a delayed offside even the owner takes the support path, which does not carry the puck
  // in.
  if (ownsPuck(objectOf(list)) && !RULES_IsOffsideDelayed())
    STRAT_NeutralCarrier(list);
  else
    STRAT_NeutralSupport(list);
}

void STRAT_NeutralCarrier(RoleList* list) {
  CAIObject* o = objectOf(list);
  if (!o) return;
  decide(7, list);
  // Keeps the current lane and aims 480 beyond B, at depth 1796.
  AI_RequestGoTo(o, o->Position().x, depthToZ(o, B + 480.0f), 3, 3, 4, AI_GetAttackedNet(o), 0.75f);
}

void STRAT_NeutralSupport(RoleList* list) {
  CAIObject* o = objectOf(list);
  RoleRecord* p = recordOf(list);
  if (!o || !p) return;
  const bool has = o->HasPuck();
  // Past depth 548 without the puck he moves on to 28.
  if (p->ownZ > B - 768.0f && !has) {
    p->roleNodeId = 28;
    ROLE_FindNode(list, 28);
    return;
  }
  float x = o->Position().x, z, spacing;
  int speed;
  // Only a player with the puck reaches this, as the test above has already sent others away; he
  // turns back to depth 740.
  if (p->ownZ > B) {
    z = depthToZ(o, B - 576.0f);
    speed = 3;
    spacing = 0.35f;
  } else {
    z = depthToZ(o, B - 336.0f);
    if (!has && puck()) x = awayFrom(x, puck()->Position().x, 768.0f, 768.0f);
    // Measures how far he is ahead of the puck: 600 slows him to speed 1, 0 gives 3 and -600 gives
    // 2.
    const float e = p->ownZ - ATTACK_AttackingPuckAlong();
    speed = e > 480.0f ? 1 : e > -480.0f ? 3 : 2;
    spacing = e > 480.0f ? 0.75f : e > -480.0f ? 0.5f : 0.85f;
  }
  goTo(o, x, z, speed, 0, 4, spacing);
  if (has) decide(7, list);
}

void STRAT_BoardsChooser(RoleList* list) {
  RoleRecord* p = recordOf(list);
  const CAIObject* o = objectOf(list);
  if (!p || !o) return;
  p->roleNodeId = o->Position().x < 0.0f ? 30 : 29;
  ROLE_FindNode(list, p->roleNodeId);
}

void STRAT_BoardsNode(RoleList* list) {
  CAIObject* o = objectOf(list);
  if (!o) return;
  if (o->HasPuck()) decide(7, list);
  float x = runningNode(list) == 29 ? -(W() - 480.0f) : W() - 480.0f;
  const float az = std::fabs(o->Position().z);
  float d;
  int speed;
  // The absolute z makes the bands the same at both ends: at 1500 he aims back to depth 836, at
  // 1000 to 1028, and at 500 to 1316.
  if (az > B) {
    x = o->Position().x;
    d = B - 480.0f;
    speed = 3;
  } else if (az > B - 576.0f) {
    d = B - 288.0f;
    speed = 2;
  } else {
    d = B;
    speed = 3;
  }
  goTo(o, x, depthToZ(o, d), speed, 0, 4, 0.5f);
}

void STRAT_NeutralPoints(RoleList* list) {
  CAIObject* o = objectOf(list);
  const RoleRecord* p = recordOf(list);
  if (!o || !p) return;
  float x = 960.0f * AI_Sign(o->Position().x);
  if (const Coach* team = teamOf(p->skater)) {
    const CAIObject* partner = objectOf(positionHolder(*team, p->coveragePlace == 4 ? 5 : 4));
    // Partners less than 960 apart spread out: at x 200 and 500 the first aims for 0 and the
    // second for 1920.
    if (partner && partner != o && std::fabs(partner->Position().x - o->Position().x) < 960.0f)
      x = o->Position().x <= partner->Position().x ? x - 960.0f : x + 960.0f;
  }
  // With an offside delayed the target stays on the centre line and the forecast is not used.
  float z = 0.0f;
  if (!RULES_IsOffsideDelayed()) {
    // Both ends trail the forecast by the same distance, the level's term included.
    const float trail = 1680.0f + 240.0f * static_cast<float>(offenceLevelOf(p->skater));
    z = towardAttack(o, forecast().z, -trail);
  }
  // The limit is 1200 squared.
  const bool far = AI_DistSqToPoint(*o, CFVector3{x, 0.0f, z}) > 1440000.0f;
  goTo(o, x, z, far ? 3 : 2, 1, 1, far ? 0.75f : 0.85f);
}
