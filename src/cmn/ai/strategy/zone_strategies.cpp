// The zone strategies' team side: the per-frame update, the three decision
// trees, the key player's route stepping and the roots of the node chain.
#include "cmn/ai/strategy/zone_strategies.h"

#include <cmath>

#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/offence/offensive_coach.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/strategy/zone_context.h"
#include "cmn/ai/world/ai_geometry.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/object_geometry.h"
#include "platform/runtime/print.h"

// Each row holds x, depth, its node and the node that follows. Along the sides the route swings
// back and forth (57 to 62 and back, 58 to 63 and back), while the middle runs 61, 64, 65 and
// stays at 65, which follows itself.
const StrategyRoutePoint STRAT_RouteA[STRAT_ROUTE_POINTS] = {
    {-1536, 4224, 57, 62}, {1536, 4224, 58, 63}, {-1536, 1824, 59, 61}, {1536, 1824, 60, 61}, {0, 1824, 61, 64},
    {-1536, 3120, 62, 57}, {1536, 3120, 63, 58}, {0, 3120, 64, 65},     {0, 4224, 65, 65},
};
// All rows lead to node 77 at depth 4128, which follows itself. Entries near the blue line pass
// through 76 first, as in 82, 76, 77.
const StrategyRoutePoint STRAT_RouteB[STRAT_ROUTE_POINTS] = {
    {0, 3456, 76, 77},     {0, 4128, 77, 77},    {1680, 3456, 78, 77},  {-1680, 3456, 79, 77}, {1440, 4320, 80, 77},
    {-1440, 4320, 81, 77}, {1584, 1824, 82, 76}, {-1584, 1824, 83, 76}, {0, 1824, 84, 76},
};
// All rows end at node 96, 432 in front of the goal line. The wide entries take the long way
// round: 99, 102, 97, 95, 96 on one side and 100, 103, 98, 95, 96 on the other.
const StrategyRoutePoint STRAT_RouteC[STRAT_ROUTE_POINTS] = {
    {0, 4560, 95, 96},       {0, 3744, 96, 96},    {1200, 4416, 97, 95},   {-1200, 4416, 98, 95}, {1584, 1824, 99, 102},
    {-1584, 1824, 100, 103}, {0, 1824, 101, 96},   {1920, 3504, 102, 97}, {-1920, 3504, 103, 98},
};

namespace {

constexpr float G = STRAT_GOAL_LINE;
// Starting value for the nearest-point search; it has to exceed any distance on the rink, or a
// point could be missed.
constexpr float kNoDistance = 10000000.0f;

enum Family { FAMILY_NONE, FAMILY_A, FAMILY_B, FAMILY_C };

// Other codes give FAMILY_NONE, for which STRAT_ZoneUpdate assigns no nodes and the roots pick no
// child.
Family familyOf(int code) {
  switch (code) {
    case 1:
    case 5: return FAMILY_A;
    case 2:
    case 6: return FAMILY_B;
    case 3:
    case 4: return FAMILY_C;
    default: return FAMILY_NONE;
  }
}

void assign(Coach* team, int position, int node) { OFFENCE_SetPositionNode(team, position, node); }

// The key player's depth a and x kx, with whether a shot is under way.
struct TreeInputs {
  float a;
  float kx;
  bool shot;
};

// Without a key player the depth and x stay 0, which lands in the last, shallowest branch of each
// tree with the key player counted as central.
TreeInputs treeInputs(const Coach& team) {
  TreeInputs in{};
  STRAT_KeyDepth(team, &in.a, &in.kx);
  in.shot = STRAT_ShotUnderWay();
  return in;
}

// Moves only coverage position 1. An empty position needs no test of its own, because
// STRAT_NearestRoutePoint returns null for a null record and the function leaves before p is used.
void advanceRoute(Coach* team, const StrategyRoutePoint* table) {
  if (!team) return;
  RoleRecord* p = STRAT_PositionRecord(*team, 1);
  const StrategyRoutePoint* q = STRAT_NearestRoutePoint(p, STRAT_ROUTE_POINTS, table);
  if (!q) return;
  if (q->node == p->roleNodeId) {
    const float dx = q->x - p->ownX, dz = q->along - p->ownZ;
    // routeArrival is compared with a squared distance, so it must be tuned as a square.
    if (dx * dx + dz * dz < AI_Tuning.routeArrival) p->roleNodeId = q->next;
  } else if (p->roleNodeId != q->next) {
    // Puts a player who strayed, or who holds a node from another play, back on the nearest point.
    // The condition above spares one already sent onward: after 61 hands over to 64, point 61 is
    // still the nearest for a while, and without that condition he would be pulled back to it.
    p->roleNodeId = q->node;
  }
}

RoleRecord* recordOf(RoleList* list) { return list ? list->context : nullptr; }

void root(RoleList* list, Family family) {
  // Ensures a root acts only for its own family; otherwise it marks itself and picks no child.
  if (familyOf(OFFCOACH_StrategyCode()) != family) {
    ROLE_MarkNode(list);
    return;
  }
  const RoleRecord* p = recordOf(list);
  // Only a spot or route node of the strategies is a child of a root; a
  // node id left by another play waits for the next team update.
  const int id = p ? p->roleNodeId : 0;
  // The range covers the nodes of all three families, so an id from a different family still
  // passes. Keeping ids and family in step is left to the trees, which rewrite them on each
  // update.
  if (id > STRAT_FIRST_NODE && id <= STRAT_LAST_NODE && id != STRAT_ROOT_B && id != STRAT_ROOT_C)
    ROLE_FindNode(list, id);
}

}  // namespace

namespace {

constexpr int kPositions = 7;

// The node ids of coverage positions 1 to 6 (-1 for an empty position).
void positionNodes(const Coach& team, int32_t nodes[kPositions]) {
  // Index 0 is left unset, so readers of the array must start at 1.
  for (int k = 1; k < kPositions; ++k) {
    const RoleRecord* p = STRAT_PositionRecord(team, k);
    nodes[k] = p ? p->roleNodeId : -1;
  }
}

// Shows on the general channel which node each position takes when one changes.
void printChangedNodes(const Coach& team, const int32_t before[kPositions]) {
  int32_t after[kPositions];
  positionNodes(team, after);
  bool changed = false;
  for (int k = 1; k < kPositions; ++k) changed |= after[k] != before[k];
  if (!changed) return;
  const Skater* key = OFFCOACH_KeyPlayer();
  PRINT_print(PRINT_GENERAL, "STRAT_ZoneUpdate - team %d code %d key %d: nodes %d %d %d %d %d %d\n", team.teamIndex,
              OFFCOACH_StrategyCode(), key ? key->handle : -1, after[1], after[2], after[3], after[4], after[5],
              after[6]);
}

}  // namespace

// Route and tree do not compete: the route steps position 1 and the trees write positions 2 to 6.
// Any rebuild has to come first, since both work on the records it sets up.
void STRAT_ZoneUpdate(Coach* team) {
  if (!team) return;
  if (!OFFCOACH_KeyPlayer() || STRAT_CarrierCrossesMiddle(team)) OFFENCE_BuildPositions(team);
  // Taken after the rebuild, so the printed line reports changes made by the route and tree, not
  // by the rebuild itself.
  int32_t before[kPositions];
  positionNodes(*team, before);
  switch (familyOf(OFFCOACH_StrategyCode())) {
    case FAMILY_A:
      STRAT_AdvanceRouteA(team);
      STRAT_AssignNodesA(team);
      break;
    case FAMILY_B:
      STRAT_AdvanceRouteB(team);
      STRAT_AssignNodesB(team);
      break;
    case FAMILY_C:
      STRAT_AdvanceRouteC(team);
      STRAT_AssignNodesC(team);
      break;
    case FAMILY_NONE: break;
  }
  printChangedNodes(*team, before);
}

bool STRAT_CarrierCrossesMiddle(Coach* team) {
  if (!team) return false;
  // On the power play, positions are rebuilt for a crossing only under code 5.
  if (STRAT_IsPowerPlay(*team) && OFFCOACH_StrategyCode() != 5) return false;
  const CAIObject* owner = STRAT_PuckOwner();
  if (!owner) return false;
  const float x = owner->Position().x;
  const float p = owner->PredictPosition(STRAT_FORECAST_TIME).x;
  // An owner at x 100 with a forecast of -50 is crossing. Standing at exactly 0 counts as the
  // positive side, and a forecast of exactly 0 is not yet a crossing.
  return (x >= 0.0f && p < 0.0f) || (x < 0.0f && p > 0.0f);
}

// Splits the zone by key player depth at 3792 and 2544. Within a branch the later assignments
// replace earlier ones, so their order matters. At depth 2000 and x 500 without a shot, position 4
// first gets 49 and then 52, position 5 ends on 55 and position 2 keeps 50.
void STRAT_AssignNodesA(Coach* team) {
  if (!team) return;
  const TreeInputs in = treeInputs(*team);
  assign(team, 3, 48);
  if (in.a > G - 384.0f) {
    assign(team, 2, 49);
    assign(team, 5, 54);
    assign(team, 4, 52);
    if (std::fabs(in.kx) < 720.0f) assign(team, 4, 53);
  } else if (in.a > G - 1632.0f) {
    assign(team, 2, 50);
    assign(team, 5, 54);
    assign(team, 4, 53);
    // A shot brings position 2 from behind the goal line (node 50, depth 4416) to the net front
    // (node 51, depth 3552).
    if (in.shot) assign(team, 2, 51);
  } else {
    assign(team, 2, 50);
    assign(team, 5, 54);
    assign(team, 4, 49);
    if (std::fabs(in.kx) < 1440.0f) {
      assign(team, 4, 52);
      assign(team, 5, 55);
    }
    if (in.shot) assign(team, 2, 51);
  }
  assign(team, 6, 56);
}

namespace {

// The limits here are depths 3456 and 2016. The nodes take their power play spots, where 74 and 72
// are the two sides at x 1440 and -1440 and 73 is the middle point.
void treeBPowerPlay(Coach* team, const TreeInputs& in) {
  if (in.a > G - 720.0f) {
    assign(team, 3, 74);
    assign(team, 2, 69);
    assign(team, 5, 72);
    assign(team, 4, 73);
  } else if (in.a > G - 2160.0f) {
    // Places position 5 across from the key player: an x below 0 sends him to 1440, otherwise to
    // -1440.
    assign(team, 5, in.kx < 0.0f ? 74 : 72);
    assign(team, 4, 73);
    assign(team, 3, 69);
    assign(team, 2, 70);
  } else {
    assign(team, 3, 69);
    assign(team, 2, 70);
    const RoleRecord* four = STRAT_PositionRecord(*team, 4);
    const RoleRecord* five = STRAT_PositionRecord(*team, 5);
    if (!five) {
      assign(team, 4, 74);
    } else if (four && five->ownX > four->ownX) {
      assign(team, 5, 74);
      assign(team, 4, 72);
    } else {
      assign(team, 5, 72);
      assign(team, 4, 74);
    }
  }
  assign(team, 6, 70);
}

void treeBEven(Coach* team, const TreeInputs& in) {
  assign(team, 3, 69);
  if (in.a > G - 384.0f) {
    assign(team, 2, 68);
    assign(team, 5, 73);
    assign(team, 4, 71);
    // With the key player deep and within 576 of the middle, position 2 leaves the boards for the
    // net front.
    if (std::fabs(in.kx) < 576.0f) assign(team, 2, 67);
  } else if (in.a > G - 1632.0f) {
    assign(team, 2, 67);
    assign(team, 5, 73);
    assign(team, 4, 72);
  } else {
    assign(team, 2, 67);
    assign(team, 5, 73);
    assign(team, 4, 68);
    if (std::fabs(in.kx) < 1584.0f) {
      assign(team, 5, 74);
      assign(team, 4, 71);
    }
  }
  // Comes after the depth branches so that it applies at each depth, bringing position 3 in from
  // depth 2976 to 3792 during a shot.
  if (in.shot) assign(team, 3, 70);
  assign(team, 6, 70);
}

// The handedness word of the player at the coverage position; -1 when empty.
int handednessAt(const Coach& team, int position) {
  const Skater* player = team.OnIce().CoveragePlayer(position);
  const CAIObject* object = player ? AI_GetObject(player->handle) : nullptr;
  if (!object) return -1;
  const int kind = object->Kind();
  // Any other kind of object gives 0, which the power play tree treats like a player whose word is
  // not 1.
  if (kind != AI_KIND_SKATER && kind != AI_KIND_GOALIE) return 0;
  return static_cast<const tPlayer*>(object)->Handedness();
}

// The limits are depths 3552 and 2784. Handedness picks the side, and the remaining point man is
// placed opposite.
void treeCPowerPlay(Coach* team, const TreeInputs& in) {
  if (in.a > G - 624.0f) {
    assign(team, 2, 89);
    const int hand3 = handednessAt(*team, 3);
    // An empty position 3 gets no node. Otherwise a word of 1 takes x -480 or -1104 with position
    // 5 at 1152, and any other word takes the mirrored side with position 5 at -1152.
    if (hand3 < 0) {
      assign(team, 5, 91);
    } else if (hand3 == 1) {
      assign(team, 3, 87);
      assign(team, 5, 91);
    } else {
      assign(team, 3, 90);
      assign(team, 5, 93);
    }
    assign(team, 4, 92);
  } else if (in.a > G - 1392.0f) {
    assign(team, 3, 89);
    assign(team, 2, 88);
    assign(team, 5, in.kx > 0.0f ? 93 : 91);
    assign(team, 4, 92);
  } else {
    assign(team, 3, 89);
    assign(team, 2, 88);
    const int hand5 = handednessAt(*team, 5);
    // Position 5 goes to the positive side here and position 4 covers the middle or the negative
    // side. The other branch mirrors this, and with position 5 empty only position 4 is placed.
    if (hand5 >= 0 && hand5 != 1) {
      assign(team, 5, 90);
      assign(team, 4, in.kx < 0.0f ? 92 : 93);
    } else {
      if (hand5 == 1) assign(team, 5, 87);
      assign(team, 4, in.kx > 0.0f ? 92 : 91);
    }
  }
  assign(team, 6, 89);
}

void treeCEven(Coach* team, const TreeInputs& in) {
  assign(team, 3, 86);
  if (in.a > G - 384.0f) {
    assign(team, 2, 88);
    assign(team, 5, 92);
    assign(team, 4, 90);
    // These two tests overlap between 1584 and 1680: at x 1600 position 4 goes to 91 and position
    // 2 to 87. Neither is the other's alternative.
    if (std::fabs(in.kx) > 1584.0f) assign(team, 4, 91);
    if (std::fabs(in.kx) < 1680.0f) assign(team, 2, 87);
  } else if (in.a > G - 1632.0f) {
    assign(team, 2, 88);
    assign(team, 5, 92);
    assign(team, 4, 91);
    if (in.shot) assign(team, 2, 89);
  } else {
    assign(team, 2, 88);
    assign(team, 5, 92);
    assign(team, 4, 87);
    if (std::fabs(in.kx) < 1680.0f) {
      assign(team, 5, 93);
      assign(team, 4, 90);
    }
    if (in.shot) assign(team, 2, 89);
  }
  assign(team, 6, 89);
}

}  // namespace

void STRAT_AssignNodesB(Coach* team) {
  if (!team) return;
  const TreeInputs in = treeInputs(*team);
  if (STRAT_IsPowerPlay(*team))
    treeBPowerPlay(team, in);
  else
    treeBEven(team, in);
}

void STRAT_AssignNodesC(Coach* team) {
  if (!team) return;
  const TreeInputs in = treeInputs(*team);
  if (STRAT_IsPowerPlay(*team))
    treeCPowerPlay(team, in);
  else
    treeCEven(team, in);
}

void STRAT_AdvanceRouteA(Coach* team) { advanceRoute(team, STRAT_RouteA); }
void STRAT_AdvanceRouteB(Coach* team) { advanceRoute(team, STRAT_RouteB); }
void STRAT_AdvanceRouteC(Coach* team) { advanceRoute(team, STRAT_RouteC); }

// Compares in the record's own coordinates, so the table's depths must be measured the same way.
// On a tie the earlier row wins; a count of 0 gives null.
const StrategyRoutePoint* STRAT_NearestRoutePoint(const RoleRecord* position, int count,
                                                  const StrategyRoutePoint* table) {
  if (!position || !table) return nullptr;
  const StrategyRoutePoint* best = nullptr;
  float bestDistance = kNoDistance;
  for (int i = 0; i < count; ++i) {
    const float d = AI_ApproxDist(position->ownX, position->ownZ, table[i].x, table[i].along);
    if (d < bestDistance) {
      bestDistance = d;
      best = &table[i];
    }
  }
  return best;
}

// A stopped clock leads to root A whatever the code. With code 2, for instance, root A then finds
// a different family and only marks itself, so no child node is chosen until the clock runs.
int STRAT_RootForCode(int code, bool clockStopped) {
  if (clockStopped) return STRAT_ROOT_A;
  switch (familyOf(code)) {
    case FAMILY_B: return STRAT_ROOT_B;
    case FAMILY_C: return STRAT_ROOT_C;
    default: return STRAT_ROOT_A;
  }
}

void STRAT_ParentNode(RoleList* list) {
  ROLE_FindNode(list, STRAT_RootForCode(OFFCOACH_StrategyCode(), CLOCK_IsStopped()));
}

void STRAT_RootA(RoleList* list) { root(list, FAMILY_A); }
void STRAT_RootB(RoleList* list) { root(list, FAMILY_B); }
void STRAT_RootC(RoleList* list) { root(list, FAMILY_C); }
