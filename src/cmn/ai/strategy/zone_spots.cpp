// The zone strategies' player side: the spot of every spot node, the
// request they share, the route the key player skates and the carrier
// forecast and point depth the spots are worked out from.
#include <cmath>

#include "cmn/ai/coach.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/offence/decision_scoring.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/strategy/zone_context.h"
#include "cmn/ai/strategy/zone_strategies.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_geometry.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/object_geometry.h"

namespace {

constexpr float G = STRAT_GOAL_LINE;
constexpr float B = STRAT_BLUE_LINE;
constexpr float kInsideBlue = 192.0f;
constexpr float kFarSpacingCut = 0.35f;
constexpr int kRouteSpeed = 2;
constexpr int kRouteKind = 3;
constexpr int kRouteFacing = 4;
constexpr float kRouteSpacing = 0.85f;
constexpr int kSpotSpeed = 1;
constexpr int kSpotFacing = 1;
// Sets the lower threshold in STRAT_PointDepth: -(1316 - 480) = -836.
constexpr float kDeepPointBand = 480.0f;

// Zero counts as positive, so a spot scaled by this sign always gets a side and never collapses
// onto x 0.
float signOf(float value) { return value < 0.0f ? -1.0f : 1.0f; }

// What one spot handler works from this frame.
struct SpotScene {
  RoleList* list;
  RoleRecord* record;
  Skater* skater;
  CAIObject* object;
  const Coach* team;
  bool powerPlay;
  bool shot;
  float px, pz;       // carrier forecast
  float puckSide;     // sign of the puck's world x
  float carrierSide;  // sign of px
  // Matches carrierSide at exactly px 0, where both are 1; everywhere else the two are opposite.
  float away;         // opposite sign of px
  float slotOffset;
  float W;
};

struct Spot {
  // World x, used unchanged whichever way the team attacks; only d is mirrored, in STRAT_SpotNode.
  float x;
  // Depth toward the attacked net, so anything above 4176 lies behind the goal line.
  float d;
  int kind;
  float spacing;
  // Ground distance beyond which STRAT_GoToSpot hurries the player at speed 3.
  float far;
};

// Gathers everything before a spot is worked out, so the spot code can use the pointers without
// testing them again. On false the scene is only partly filled and must not be used; that happens
// without a record, skater, AI object or puck, or when the skater has no team.
bool sceneOf(RoleList* list, SpotScene* s) {
  s->list = list;
  s->record = list ? list->context : nullptr;
  s->skater = s->record ? s->record->skater : nullptr;
  s->object = s->skater ? AI_GetObject(s->skater->handle) : nullptr;
  const CAIObject* puck = AI_GetPuck();
  if (!s->object || !puck || s->skater->team < 0) return false;
  s->team = &MATCH_GetCoach(s->skater->team);
  s->powerPlay = STRAT_IsPowerPlay(*s->team);
  s->shot = STRAT_ShotUnderWay();
  CFVector3 forecast{};
  STRAT_PredictCarrier(&forecast, STRAT_FORECAST_TIME);
  s->px = forecast.x;
  s->pz = forecast.z;
  s->puckSide = signOf(puck->Position().x);
  s->carrierSide = signOf(s->px);
  s->away = s->px > 0.0f ? -1.0f : 1.0f;
  // Keeps the point man off the carrier's side while the play is central: a forecast x of 300
  // gives -720, one of -300 gives 720. From 960 outward the offset is 0, which puts him in the
  // middle.
  s->slotOffset = std::fabs(s->px) < 960.0f ? (s->px > 0.0f ? -720.0f : 720.0f) : 0.0f;
  s->W = g_RinkExtents.halfWidth;
  return true;
}

// The base depth is 3456 at even strength; on the power play it is 3216, moving in to 3792 once a
// shot is under way.
Spot netFront(const SpotScene& s) {
  Spot spot{0.0f, s.powerPlay ? (s.shot ? G - 384.0f : G - 960.0f) : G - 720.0f, 3, 0.5f, 1056.0f};
  if (const CAIObject* owner = STRAT_PuckOwner()) {
    const CFVector3 at = owner->Position();
    const float depth = std::fabs(at.z);
    // An owner between depths 2544 and 3792 and within 864 of the middle pushes the spot 432 to
    // his other side, so the two do not share the same ice: an owner at x 200, z 3000 gives x
    // -432. Depth is taken without sign, so the test reads the same at both ends.
    if (depth > G - 1632.0f && depth < G - 384.0f && std::fabs(at.x) < 864.0f) spot.x = at.x > 0.0f ? -432.0f : 432.0f;
  }
  return spot;
}

// Node 89; false when the player at coverage position 5 leaves the node.
bool behindNetFront(const SpotScene& s, Spot* spot) {
  *spot = Spot{336.0f, G - 336.0f, 3, 0.5f, s.powerPlay ? 384.0f : 960.0f};
  if (!s.powerPlay) {
    // Coverage position 5 stays here only while the forecast is both within 960 of the middle and
    // at least 3216 deep. Otherwise the node is marked and no spot is requested this frame.
    if (s.team->OnIce().CoveragePlayer(5) == s.skater && (std::fabs(s.px) > 960.0f || std::fabs(s.pz) < G - 960.0f)) {
      ROLE_MarkNode(s.list);
      return false;
    }
    spot->x = s.px > 0.0f ? -672.0f : 672.0f;
    spot->d = G - 192.0f;
  }
  // A player already behind the goal line and more than 192 off in x is sent further back, for
  // example from 3984 to 4464. The target stays behind the line until he is nearly level with the
  // spot, and only then moves in front.
  if (s.record->ownZ > G && std::fabs(s.object->Position().x - spot->x) > 192.0f) spot->d += 480.0f;
  return true;
}

// Node 92; false when the player moves on to node 89.
bool point(const SpotScene& s, Spot* spot) {
  *spot = Spot{0.0f, B + 480.0f, 0, 0.5f, 1440.0f};
  if (s.powerPlay) {
    float a = 0.0f, kx = 0.0f;
    // The limit 2784 is the same one that opens the last branch of treeCPowerPlay. With the key
    // player short of it, the spot shifts 240 to the side away from him; a change to one limit
    // should be weighed against the other.
    if (STRAT_KeyDepth(*s.team, &a, &kx) && a < G - 1392.0f) spot->x = kx <= 0.0f ? 240.0f : -240.0f;
    return true;
  }
  // With an owned puck forecast behind the goal line and within 720 of the middle, the player
  // takes node 89 instead, and the caller must not send a request for this node.
  if (STRAT_PuckOwner() && std::fabs(s.px) < 720.0f && std::fabs(s.pz) > G) {
    ROLE_FindNode(s.list, 89);
    return false;
  }
  spot->x = s.slotOffset;
  // Gives 1316, 932 or 596, according to how far STRAT_PointDepth pulls him back.
  spot->d = B - STRAT_PointDepth(s.skater);
  return true;
}

// The spot of the node; false when the node handled the frame itself (or is
// not a spot node).
bool spotOf(int node, const SpotScene& s, Spot* spot) {
  // One node id can mean two places: node 72 is x -1440 at depth 2372 on the power play, but the
  // carrier's boards at depth 1508 otherwise. The trees in zone_strategies.cpp read the same
  // manpower test, so both sides must agree on what an id stands for.
  const bool pp = s.powerPlay;
  const float W = s.W;
  switch (node) {
    case 48:
    case 56:
    case 67: *spot = netFront(s); return true;
    case 49: *spot = {(W - 240.0f) * s.puckSide, G - 1200.0f, 0, 0.85f, 1344.0f}; return true;
    case 50: *spot = {(W - 720.0f) * s.puckSide, G + 240.0f, 0, 0.85f, 1344.0f}; return true;
    case 51: *spot = {576.0f * s.puckSide, G - 624.0f, 3, 0.75f, 1056.0f}; return true;
    case 52: *spot = {(W - 240.0f) * s.puckSide, B + 480.0f, 0, 0.75f, 1440.0f}; return true;
    case 53: *spot = {(W - 960.0f) * s.puckSide, B + 192.0f, 0, 0.75f, 1440.0f}; return true;
    // A full pull-back of 720 turns the depth 1508 into 788, outside the blue line.
    case 54: *spot = {s.slotOffset, B + 192.0f - STRAT_PointDepth(s.skater), 0, 0.75f, 1296.0f}; return true;
    case 55: *spot = {0.0f, B + 576.0f, 0, 0.75f, 1344.0f}; return true;
    case 68: *spot = {(W - 288.0f) * s.carrierSide, G - 1200.0f, 0, 0.85f, 1344.0f}; return true;
    case 69:
      *spot = pp ? Spot{336.0f, G - 528.0f, 3, 0.5f, 480.0f} : Spot{(W - 960.0f) * s.away, G - 1200.0f, 3, 0.5f, 1056.0f};
      return true;
    case 70:
      *spot = pp ? Spot{-336.0f, G - 240.0f, 3, 0.5f, 480.0f} : Spot{384.0f * s.away, G - 384.0f, 3, 0.5f, 1056.0f};
      return true;
    case 71: *spot = {(W - 240.0f) * s.carrierSide, B + 240.0f, 0, 0.75f, 1344.0f}; return true;
    case 72:
      *spot = pp ? Spot{-1440.0f, B + 1056.0f, 0, 0.75f, 1344.0f}
                 : Spot{(W - 768.0f) * s.carrierSide, B + 192.0f, 0, 0.75f, 1344.0f};
      return true;
    case 73:
      *spot = pp ? Spot{0.0f, B + 144.0f, 0, 0.75f, 1344.0f}
                 : Spot{s.slotOffset, B + 48.0f - STRAT_PointDepth(s.skater), 0, 0.75f, 1344.0f};
      return true;
    case 74:
      *spot = pp ? Spot{1440.0f, B + 1056.0f, 0, 0.85f, 960.0f} : Spot{960.0f * s.away, B + 960.0f, 0, 0.85f, 960.0f};
      return true;
    case 75:
      *spot = pp ? Spot{336.0f * s.carrierSide, s.shot ? G - 96.0f : G - 240.0f, 3, 0.5f, 1056.0f}
                 : Spot{144.0f, G - 768.0f, 3, 0.5f, 1056.0f};
      return true;
    case 86:
    case 94:
      *spot = pp ? Spot{-192.0f, s.shot ? G - 192.0f : G - 384.0f, 0, 0.75f, 1056.0f}
                 : Spot{192.0f * s.away, G - 720.0f, 0, 0.75f, 1056.0f};
      return true;
    case 87:
      *spot = pp ? Spot{s.shot ? -480.0f : -1104.0f, s.shot ? G - 480.0f : G - 1104.0f, 0, 0.85f, 1344.0f}
                 : Spot{(W - 240.0f) * s.carrierSide, G - 288.0f, 0, 0.85f, 1344.0f};
      return true;
    case 88:
      *spot = pp ? Spot{-336.0f, G - 336.0f, 0, 0.75f, 1248.0f} : Spot{192.0f * s.carrierSide, G + 336.0f, 0, 0.75f, 1248.0f};
      return true;
    case 89: return behindNetFront(s, spot);
    case 90:
      *spot = pp ? Spot{s.shot ? 480.0f : 1104.0f, s.shot ? G - 480.0f : G - 1104.0f, 0, 1.0f, 1440.0f}
                 : Spot{(W - 240.0f) * s.carrierSide, B + 960.0f, 0, 1.0f, 1440.0f};
      return true;
    case 91:
      *spot = pp ? Spot{1152.0f, B + 672.0f, 0, 1.0f, 1440.0f} : Spot{(W - 384.0f) * s.carrierSide, B + 192.0f, 0, 1.0f, 1440.0f};
      return true;
    case 92: return point(s, spot);
    case 93:
      *spot = pp ? Spot{-1152.0f, B + 672.0f, 0, 0.5f, 1296.0f} : Spot{960.0f * s.away, B + 576.0f, 0, 0.5f, 1296.0f};
      return true;
    default: return false;
  }
}

// The -1 for a missing element matches no case in spotOf, so such a frame passes without a
// request.
int runningNode(const RoleList* list) {
  const RoleElement* e = list ? ROLE_GetElement(list->current) : nullptr;
  return e ? e->id : -1;
}

}  // namespace

// Serves all the spot nodes at once: the element now running in the list picks the spot. Nothing
// is requested when the scene is incomplete or when the node marked itself or moved on.
void STRAT_SpotNode(RoleList* list) {
  SpotScene scene{};
  if (!sceneOf(list, &scene)) return;
  Spot spot{};
  if (!spotOf(runningNode(list), scene, &spot)) return;
  const float z = STRAT_SideOf(*scene.object) == 1 ? spot.d : -spot.d;
  STRAT_GoToSpot(kSpotSpeed, scene.object, spot.x, z, spot.kind, kSpotFacing, spot.spacing, spot.far);
}

int STRAT_GoToSpot(int speed, CAIObject* player, float x, float z, int kind, int facing, float spacing, float far) {
  if (!player) return 0;
  // Both sides are squared distances, which saves a square root. The test uses the spot as passed
  // in, before the blue line hold below can change z.
  if (AI_DistSqToXZ(*player, AIPointXZ{x, z}) > far * far) {
    speed = 3;
    // Closer spacing goes with the faster speed: 0.5 becomes 0.15. The result is not clamped, so
    // callers should pass at least 0.35.
    spacing -= kFarSpacingCut;
  }
  const Skater* skater = SKATER_Get(player->Handle());
  const float along = skater && skater->role ? skater->role->ownZ : 0.0f;
  // A player short of the blue line who is not hurrying is aimed at depth 1508, just inside it,
  // while keeping the spot's x. A missing role record reads as depth 0 and so takes this path too.
  // Speed 3 skips the hold and heads for the real spot.
  if (along < B && speed != 3) z = STRAT_SideOf(*player) == 1 ? B + kInsideBlue : -(B + kInsideBlue);
  return AI_RequestGoTo(player, x, z, speed, kind, facing, AI_GetPuck(), spacing);
}

// A loose puck is forecast in place of its owner, and with no puck either the result is the
// origin. A null out is handed straight back.
CFVector3* STRAT_PredictCarrier(CFVector3* out, float t) {
  if (!out) return out;
  const CAIObject* from = STRAT_PuckOwner();
  if (!from) from = AI_GetPuck();
  *out = from ? from->PredictPosition(t) : CFVector3{};
  return out;
}

// How far a point man drops back, judged from one opponent: the head of the opposing list 0, or
// the next entry when the head is a goalie. His ownZ above 0 gives 720, above -836 gives 384, and
// anything lower or no such opponent gives 0. So -500 gives 384 and -900 gives 0.
float STRAT_PointDepth(const Skater* player) {
  if (!player || player->team < 0) return 0.0f;
  const TeamOnIce& opponents = MATCH_GetCoach(player->team).Opponent().OnIce();
  const Skater* first = SKATER_Get(opponents.lists[0].head);
  if (first) {
    const CAIObject* object = AI_GetObject(first->handle);
    if (object && object->Kind() == AI_KIND_GOALIE) first = SKATER_Get(first->sortLinks[0].next);
  }
  if (!first || !first->role) return 0.0f;
  if (first->role->ownZ > 0.0f) return 720.0f;
  if (first->role->ownZ > -(B - kDeepPointBand)) return 384.0f;
  return 0.0f;
}

void STRAT_FollowRoute(RoleList* list, const StrategyRoutePoint* table, int count, int play) {
  RoleRecord* record = list ? list->context : nullptr;
  Skater* skater = record ? record->skater : nullptr;
  CAIObject* player = skater ? AI_GetObject(skater->handle) : nullptr;
  if (!player || !table) return;
  const StrategyRoutePoint* target = nullptr;
  // The first table entry whose node is in the list's chain wins, so table order matters if more
  // than one is present.
  for (int i = 0; i < count && !target; ++i)
    if (ROLE_IsInChain(list, table[i].node)) target = &table[i];
  if (!target) return;
  float x = target->x, z = target->along;
  // Route points are stored for one attacking direction and adjusted here for the player's side
  // before they are used as a world target.
  AI_NegateOneOf(&x, &z, 0, STRAT_SideOf(*player));
  AI_RequestGoTo(player, x, z, kRouteSpeed, kRouteKind, kRouteFacing, AI_GetPuck(), kRouteSpacing);
  PCAI_Decide(play, record, skater, player);
}

// The three handlers differ only in their table and in the play index 0, 2 or 4 handed on to
// PCAI_Decide.
void STRAT_RouteNodeA(RoleList* list) { STRAT_FollowRoute(list, STRAT_RouteA, STRAT_ROUTE_POINTS, 0); }
void STRAT_RouteNodeB(RoleList* list) { STRAT_FollowRoute(list, STRAT_RouteB, STRAT_ROUTE_POINTS, 2); }
void STRAT_RouteNodeC(RoleList* list) { STRAT_FollowRoute(list, STRAT_RouteC, STRAT_ROUTE_POINTS, 4); }
