/*
 * Decides what a player does while play is stopped and walks him through a faceoff.
 * STRAT_StoppageRoles moves his role list to a stoppage node, and the short handlers after it turn
 * such nodes into idles or goalie poses. The faceoff itself is a small state machine kept in the
 * skater's faceoffPhase: STRAT_FaceoffEnter resets it to 0, and STRAT_FaceoffRole then takes him
 * from approach through placement and waiting to facing the puck or playing the draw. The outer
 * pace comes from FACEOFF_GetState, which the phases are checked against.
 */
#include "cmn/ai/strategy/faceoff_strategies.h"

#include <cmath>
#include <cstdint>

#include "cmn/ai/ai_random.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/goalie/goalie_pose.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/locomotion/offplay.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/strategy/zone_context.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/object_geometry.h"
#include "cmn/ai/world/play_queries.h"
#include "platform/math/math_constants.h"

namespace {

constexpr int kRulesStoppageCause = 9;
constexpr int kCentre = 4;

// The centre of a faceoff is the player placed at the dot: his line slot's
// faceoff position. His coverage position can be another after the offence
// has swapped positions and a line change inherited them.
bool faceoffCentre(const RoleRecord* p) { return p && p->faceoffPosition == FACEOFF_CENTRE_POSITION; }
constexpr int kStraightBackChance = 11;
// The faceoff counter has to fall below this negative value before a user's centre gets the
// straight draw.
constexpr int kUserDrawCounter = -15;
constexpr float kAroundDot = 1152.0f;
constexpr float kDotMargin = 48.0f;
constexpr int kFaceNetDegrees = 2;

RoleRecord* recordOf(RoleList* list) { return list ? list->context : nullptr; }
Skater* skaterOf(RoleList* list) { return recordOf(list) ? recordOf(list)->skater : nullptr; }
CAIObject* objectOf(const Skater* s) { return s ? AI_GetObject(s->handle) : nullptr; }

int sideOf(const CAIObject* o) { return o ? STRAT_SideOf(*o) : 0; }

bool computerControlled(const CAIObject* o) {
  return o && o->Handle() <= AI_REFEREE && static_cast<const tCanSkate*>(o)->canSkate.controller < 0;
}

bool rulesStoppage() { return !AI_IsPlayLive() && GAMEFLOW_GetStoppageCause() == kRulesStoppageCause; }

const Skater* rulePlayer() { return SKATER_Get(static_cast<int>(RULES_GetLastRulePlayer())); }

// The team test guards the coach lookup, so a skater with any other team index raises nothing.
void raiseSetUpCounter(const Skater* s) {
  if (s->team == 0 || s->team == 1) ++MATCH_GetCoach(s->team).setupCounters[0];
}

// In state 5 the centre tries to win the draw by rating; in state 6 he may still pull it straight
// back.
void centreDraw(CAIObject* o, const Skater* s) {
  const int state = FACEOFF_GetState();
  const int side = sideOf(o);
  if (state == 5) {
    if (FACEOFF_GetDrawRowContact(s->team) - FACEOFF_GetCounter() < 0) return;
    const Skater* other = MATCH_GetOnIce(1 - s->team).SlotPlayer(kCentre);
    const int c = PLAYER_GetRating(s, 9, false);
    const int d = other ? PLAYER_GetRating(other, 9, false) : 0;
    const int e = AI_Random(10);
    // The rating gap and a roll set the bar: with equal ratings and e = 7 it is 7 - 5 = 2, so a
    // second roll of 2 or more gives up for this call. A wider faceoff range makes a draw rarer.
    if (AI_Random(SLIDERS_GetFaceoffRange(s->team)) >= c + e - d - 5) return;
    const int f = AI_Random(1000);
    // Direction codes for the two sides lie 4 apart modulo 8: 3 pairs with 7, 5 with 1, and the
    // straight 4 below with 0.
    FACEOFF_TryDraw(o, side == 1 ? (f < 500 ? 3 : 5) : (f < 500 ? 7 : 1));
  } else if (state == 6 && (computerControlled(o) || FACEOFF_GetCounter() < kUserDrawCounter) &&
             AI_Random(100) <= kStraightBackChance) {
    // The freeze is lifted just for the draw and then put back to its earlier value, so movement
    // that was not frozen stays that way.
    const bool frozen = AI_IsMovementFrozen();
    AI_SetMovementFreeze(false);
    FACEOFF_TryDraw(o, side == 1 ? 4 : 0);
    AI_SetMovementFreeze(frozen);
  }
}

}  // namespace

void STRAT_StoppageRoles(RoleList* list) {
  Skater* s = skaterOf(list);
  CAIObject* o = objectOf(s);
  if (!s || !o) return;
  if (GAMEFLOW_IsState3()) {
    ROLE_FindNode(list, 14);
    return;
  }
  // A goalie leaves in this branch, so the skater nodes below never apply to him.
  if (o->Kind() == AI_KIND_GOALIE) {
    const Skater* ruled = rulePlayer();
    if (rulesStoppage() && ruled && ruled->team != s->team) {
      GOALIEPOSE_StoppagePose(static_cast<tGoalie*>(o));
      return;
    }
    ROLE_FindNode(list, static_cast<tPlayer*>(o)->player.fighting ? ROLE_NODE_FIGHTER : 7);
    return;
  }
  // The pointer stays null for a team index other than 0 or 1, and the later tests then end at
  // node 13.
  const Coach* team = s->team == 0 || s->team == 1 ? &MATCH_GetCoach(s->team) : nullptr;
  // The first test that holds wins, so a rules stoppage hides a fight or a period end that is true
  // at the same time.
  if (rulesStoppage()) {
    ROLE_FindNode(list, 8);
  } else if (CLOCK_IsStopped() && GAME_GetShooter() == SKATER_Word(s)) {
    ROLE_FindNode(list, ROLE_NODE_SHOOTOUT_SHOOTER);
  } else if (team && (team->OnIce().flags & ONICE_SETTING_UP)) {
    ROLE_FindNode(list, 14);
  } else if (FIGHT_IsActive()) {
    ROLE_FindNode(list, ROLE_NODE_FIGHT);
  } else if (GAMEFLOW_GetPeriodEndOutcome(0) != 0) {
    ROLE_FindNode(list, 13);
  } else {
    // Only a strict lead picks 9: 3 to 2 does, 2 to 2 gives 13.
    ROLE_FindNode(list, team && team->score > team->Opponent().score ? 9 : 13);
  }
}

void STRAT_GoalieStoppage(RoleList* list) {
  Skater* s = skaterOf(list);
  const CAIObject* o = objectOf(s);
  if (!o || o->Kind() != AI_KIND_GOALIE) return;
  const int stance = static_cast<const tGoalie*>(o)->goalie.stance;
  if (stance == 0 || stance == 7 || stance == 8) GOALIEPOSE_StanceStep(s);
}

void STRAT_RulesStoppage(RoleList* list) {
  const Skater* s = skaterOf(list);
  const Skater* ruled = rulePlayer();
  if (!s) return;
  // The ruled player himself gets 10, his teammates 11, and 12 covers the opponents as well as the
  // case of no ruled player.
  ROLE_FindNode(list, ruled == s ? 10 : ruled && ruled->team == s->team ? 11 : 12);
}

void STRAT_StoppageIdle(RoleList* list) {
  if (CAIObject* o = objectOf(skaterOf(list))) OFFPLAY_StartIdle3(o);
}

void STRAT_StoppageIdleBySpace(RoleList* list) {
  if (CAIObject* o = objectOf(skaterOf(list))) OFFPLAY_StartIdleBySpace(o);
}

void STRAT_QuietStoppage(RoleList* list) {
  const RoleRecord* p = recordOf(list);
  CAIObject* o = objectOf(skaterOf(list));
  if (!p || !computerControlled(o)) return;
  const ActionState* action = o->Action();
  const int kind = action ? action->stateKind : 0;
  if (kind == 6 || kind == 9 || kind == 10 || p->order != ORDER_NONE) return;
  OFFPLAY_StartIdle2(o);
}

int32_t STRAT_FaceoffEnter(RoleList* list) {
  RoleRecord* p = recordOf(list);
  Skater* s = skaterOf(list);
  if (!p || !s) return 1;
  FACEOFF_PlacePlayer(p, s->team);
  s->faceoffPhase = 0;
  return 1;
}

void STRAT_FaceoffRole(RoleList* list) {
  Skater* s = skaterOf(list);
  RoleRecord* p = recordOf(list);
  CAIObject* o = objectOf(s);
  if (!s || !p || !o) return;
  const int state = FACEOFF_GetState();
  // Speed is cleared in all phases, before any go-to request that the approach makes below.
  if (CAITrajectory* trajectory = AITRAJ_Get(o->Handle())) trajectory->SetSpeed(0.0f);
  const bool goalie = o->Kind() == AI_KIND_GOALIE;
  switch (s->faceoffPhase) {
    case 0:
      // The skate to the spot lasts only while the faceoff is not active and in state 1; otherwise
      // he is put there at once.
      if (FACEOFF_IsActive() != 1 && state == 1) {
        STRAT_FaceoffApproach(s);
        break;
      }
      STRAT_FaceoffPlace(s, p);
      if (!goalie) raiseSetUpCounter(s);
      s->faceoffPhase = 1;
      break;
    case 1:
      // Goalies stay in phase 1, while skaters move on when the state reaches 2.
      if (!goalie && state == 2) s->faceoffPhase = faceoffCentre(p) ? 3 : 2;
      break;
    case 2: FACEOFF_RunTface(o); break;
    case 3: centreDraw(o, s); break;
    default: break;
  }
}

void STRAT_FaceoffPlace(Skater* record, RoleRecord* role) {
  CAIObject* o = objectOf(record);
  CAITrajectory* trajectory = o ? AITRAJ_Get(o->Handle()) : nullptr;
  if (!trajectory || !role) return;
  trajectory->ResetPosition(role->faceoffTarget[0], role->faceoffTarget[1]);
  CAngle heading;
  if (o->Kind() == AI_KIND_GOALIE) {
    // Without a puck the goalie gets a default angle. The planned heading must match, or
    // locomotion would keep an older one.
    heading = AI_GetPuck() ? AI_AngleTo(*o, *AI_GetPuck()) : CAngle();
    if (CLocomotion* loco = LOCO_Get(o->Handle())) loco->plannedHeading = heading;
  } else {
    const float facing = CAngle::Wrap(FACEOFF_GetPlacementFacing(role->faceoffPlacement));
    // Placement facings are stored for side 1; the other side is turned by half a circle.
    heading = CAngle(sideOf(o) == 1 ? facing : facing - kPi);
  }
  trajectory->SetHeading(heading);
  trajectory->SetSpeed(0.0f);
  AI_RequestFacePuck(o);
  FACEOFF_RunTface(o);
}

void STRAT_FaceoffApproach(Skater* record) {
  CAIObject* o = objectOf(record);
  const RoleRecord* p = record ? record->role : nullptr;
  if (!o || !p) return;
  const float x = o->Position().x;
  const float tx = p->faceoffTarget[0], tz = p->faceoffTarget[1];
  const float fx = FACEOFF_GetSpotX(), fz = FACEOFF_GetSpotZ();
  const int side = sideOf(o);
  // With the dot at x 0 and a target at 600, the detour holds from x = -600 up to 200: at -300,
  // 600 < 900 sends him round, while at 200, 400 < 400 fails and he heads straight in. Targets
  // within 48 of the dot's x never detour.
  if (2.0f * std::fabs(x - fx) < std::fabs(x - tx) && std::fabs(tx - fx) > kDotMargin) {
    AI_RequestGoTo(o, tx, side == 1 ? fz - kAroundDot : fz + kAroundDot, 0, 0, 4, AI_GetDefendedNet(o), 1.0f);
    return;
  }
  CAIObject* net = AI_GetAttackedNet(o);
  const int result = AI_RequestGoTo(o, tx, tz, 0, 0, 1, net, 1.0f);
  // Either result ends the call before he is counted as set up.
  if (result == 0 || result == -1) return;
  if (faceoffCentre(p) && net) {
    const CAITrajectory* trajectory = AITRAJ_Get(o->Handle());
    const CAngle heading = trajectory ? trajectory->state.heading : CAngle();
    // The centre must also face the attacked net to within 2 degrees before he counts.
    if (CAngle::Magnitude(AI_AngleTo(*o, *net) - heading).Value() >= CAngle::FromDegrees(kFaceNetDegrees).Value()) return;
  }
  if (o->Kind() != AI_KIND_GOALIE) raiseSetUpCounter(record);
}
