#include "cmn/ai/strategy/zone_strategies.h"

const StrategyRoutePoint STRAT_RouteA[STRAT_ROUTE_POINTS] = {
    {-1536, 4224, 57, 62}, {1536, 4224, 58, 63}, {-1536, 1824, 59, 61}, {1536, 1824, 60, 61}, {0, 1824, 61, 64},
    {-1536, 3120, 62, 57}, {1536, 3120, 63, 58}, {0, 3120, 64, 65},     {0, 4224, 65, 65},
};
const StrategyRoutePoint STRAT_RouteB[STRAT_ROUTE_POINTS] = {
    {0, 3456, 76, 77},     {0, 4128, 77, 77},      {1680, 3456, 78, 77}, {-1680, 3456, 79, 77}, {1440, 4320, 80, 77},
    {-1440, 4320, 81, 77}, {1584, 1824, 82, 76},   {-1584, 1824, 83, 76}, {0, 1824, 84, 76},
};
const StrategyRoutePoint STRAT_RouteC[STRAT_ROUTE_POINTS] = {
    {0, 4560, 95, 96},      {0, 3744, 96, 96},       {1200, 4416, 97, 95}, {-1200, 4416, 98, 95}, {1584, 1824, 99, 102},
    {-1584, 1824, 100, 103}, {0, 1824, 101, 96},     {1920, 3504, 102, 97}, {-1920, 3504, 103, 98},
};

void STRAT_ZoneUpdate(Coach*) {}
bool STRAT_CarrierCrossesMiddle(Coach*) { return false; }
void STRAT_AssignNodesA(Coach*) {}
void STRAT_AssignNodesB(Coach*) {}
void STRAT_AssignNodesC(Coach*) {}
void STRAT_AdvanceRouteA(Coach*) {}
void STRAT_AdvanceRouteB(Coach*) {}
void STRAT_AdvanceRouteC(Coach*) {}
const StrategyRoutePoint* STRAT_NearestRoutePoint(const RoleRecord*, int, const StrategyRoutePoint*) { return nullptr; }
int STRAT_RootForCode(int code, bool clockStopped) {
  if (clockStopped) return STRAT_ROOT_A;
  if (code == 2 || code == 6) return STRAT_ROOT_B;
  if (code == 3 || code == 4) return STRAT_ROOT_C;
  return STRAT_ROOT_A;
}
void STRAT_ParentNode(RoleList*) {}
void STRAT_RootA(RoleList*) {}
void STRAT_RootB(RoleList*) {}
void STRAT_RootC(RoleList*) {}
void STRAT_RouteNodeA(RoleList*) {}
void STRAT_RouteNodeB(RoleList*) {}
void STRAT_RouteNodeC(RoleList*) {}
void STRAT_FollowRoute(RoleList*, const StrategyRoutePoint*, int, int) {}
void STRAT_SpotNode(RoleList*) {}
int STRAT_GoToSpot(int, CAIObject*, float, float, int, int, float, float) { return 0; }
CFVector3* STRAT_PredictCarrier(CFVector3* out, float) { return out; }
float STRAT_PointDepth(const Skater*) { return 0.0f; }
