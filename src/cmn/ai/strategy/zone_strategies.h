#pragma once
// Zone strategies: once the attacking team is set up in its offensive zone,
// the team's strategy code picks one of three families (A: codes 1 and 5,
// B: 2 and 6, C: 3 and 4). Each family is a decision tree that gives every
// coverage position 2 to 6 a spot node, while the key player at position 1
// skates a route of fixed points and makes the carrier's decisions on the
// way. The per-frame team update writes the node ids into the players' role
// records; the role framework runs the handlers below (nodes 47 to 103).

#include <cstdint>

#include "cmn/ai/world/vector3.h"

class Coach;
class CAIObject;
struct RoleList;
struct RoleRecord;
struct Skater;

// One point of a route: x across and along in the team's frame, its node
// and the node that follows once the key player reaches it.
struct StrategyRoutePoint {
  float x;
  float along;
  int32_t node;
  int32_t next;
};

constexpr int STRAT_ROUTE_POINTS = 9;

// Root, first spot and first route node of each family.
constexpr int STRAT_ROOT_A = 47;
constexpr int STRAT_ROOT_B = 66;
constexpr int STRAT_ROOT_C = 85;
constexpr int STRAT_FIRST_NODE = 47;
constexpr int STRAT_LAST_NODE = 103;

// The three route tables (STRAT_ROUTE_POINTS points each).
extern const StrategyRoutePoint STRAT_RouteA[STRAT_ROUTE_POINTS];
extern const StrategyRoutePoint STRAT_RouteB[STRAT_ROUTE_POINTS];
extern const StrategyRoutePoint STRAT_RouteC[STRAT_ROUTE_POINTS];

// Per-frame update of the attacking team in its offensive zone: rebuilds the
// positions when there is no key player or the carrier is about to cross the
// middle, then steps the route and runs the tree of the code's family.
void STRAT_ZoneUpdate(Coach* team);
// True when the puck owner is about to cross x = 0 (never on the power play
// unless the code is 5, never with the puck loose).
bool STRAT_CarrierCrossesMiddle(Coach* team);

// The decision trees: node ids for coverage positions 2 to 6.
void STRAT_AssignNodesA(Coach* team);
void STRAT_AssignNodesB(Coach* team);
void STRAT_AssignNodesC(Coach* team);

// Steps the key player's route node in table A, B or C.
void STRAT_AdvanceRouteA(Coach* team);
void STRAT_AdvanceRouteB(Coach* team);
void STRAT_AdvanceRouteC(Coach* team);
// The point nearest (by AI_ApproxDist) to the position's team-frame point,
// the first of equals; null for no points.
const StrategyRoutePoint* STRAT_NearestRoutePoint(const RoleRecord* position, int count,
                                                  const StrategyRoutePoint* table);

// The root a parent strategy node descends to: 47 while the clock is
// stopped or for a code outside 1 to 6, else the family's root.
int STRAT_RootForCode(int code, bool clockStopped);
// Handler of the parent strategy node: descends into STRAT_RootForCode.
void STRAT_ParentNode(RoleList* list);

// Handlers of the roots 47, 66 and 85: descend to the player's node id while
// the team's code belongs to the family, else end the root.
void STRAT_RootA(RoleList* list);
void STRAT_RootB(RoleList* list);
void STRAT_RootC(RoleList* list);
// Handlers of the route nodes of each family.
void STRAT_RouteNodeA(RoleList* list);
void STRAT_RouteNodeB(RoleList* list);
void STRAT_RouteNodeC(RoleList* list);
// Skates to the current route point (the first whose node is in the chain),
// then lets a computer carrier decide with the play index.
void STRAT_FollowRoute(RoleList* list, const StrategyRoutePoint* table, int count, int play);
// Handler of every spot node: the spot of the running node's id.
void STRAT_SpotNode(RoleList* list);

// The request of every spot: a far spot goes at speed class 3 with the
// spacing less 0.35; a nearer one from outside the zone goes first to just
// inside the blue line. The result of AI_RequestGoTo.
int STRAT_GoToSpot(int speed, CAIObject* player, float x, float z, int kind, int facing, float spacing,
                   float far);
// The puck owner's (or the loose puck's) position predicted t ahead; out.
CFVector3* STRAT_PredictCarrier(CFVector3* out, float t);
// How far the blue-line player stays back: 720, 384 or 0 by the depth of the
// opposing team's first skater.
float STRAT_PointDepth(const Skater* player);
