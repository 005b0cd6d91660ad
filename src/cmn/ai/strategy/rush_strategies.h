#pragma once
// Rush strategies: where the attacking team's skaters go outside its settled
// zone play. In its own zone the carrier takes his lane up the ice while the
// others support him or hold the points; in the neutral zone the carrier
// heads for the far blue line with support on either boards; right after an
// entry into the offensive zone the key player drives for one of the rush
// spots of his strategy family and the others fill the lanes, the slot and
// the points (nodes 19 to 46 of the role table).

#include <cstdint>

class Coach;
class CAIObject;
struct RoleList;
struct RoleRecord;

// Per-frame update of the zone-entry play.
void STRAT_RushUpdate(Coach* team);
// Zones 2 and 3: rebuilds the positions when there is no key player.
void STRAT_ZoneExitUpdate(Coach* team);
// The key player's rush node, written into his record.
void STRAT_ChooseRushNode(RoleRecord* position);
// The rush trees of the three strategy families.
void STRAT_AssignRushA(Coach* team);
void STRAT_AssignRushB(Coach* team);
void STRAT_AssignRushC(Coach* team);
// A far spot (squared ground distance beyond far squared) goes at speed
// class 3 with the spacing less 0.5, not below 0; AI_RequestGoTo's result.
int STRAT_RushGoTo(int speed, CAIObject* player, float x, float z, int kind, int facing, float spacing, float far);
// The carrier's decision with the rush play index of the strategy code.
void STRAT_RushDecide(CAIObject* player);
// The two halves of node 27.
void STRAT_NeutralCarrier(RoleList* list);
void STRAT_NeutralSupport(RoleList* list);
// Spot (x, z) of coverage positions 2 and 3 in the own end.
void STRAT_SupportSpot(const RoleRecord* position, float out[2]);

// Node handlers: own end (19 to 25), neutral zone (26 to 31), rush (32 to 46).
void STRAT_OwnEndChooser(RoleList* list);
void STRAT_CarrierLane(RoleList* list);
void STRAT_OwnEndPoints(RoleList* list);
void STRAT_OwnEndSupportChooser(RoleList* list);
void STRAT_OwnEndCircle(RoleList* list);
void STRAT_OwnEndSupport(RoleList* list);
void STRAT_OwnEndWide(RoleList* list);
void STRAT_NeutralChooser(RoleList* list);
void STRAT_NeutralNode(RoleList* list);
void STRAT_BoardsChooser(RoleList* list);
void STRAT_BoardsNode(RoleList* list);
void STRAT_NeutralPoints(RoleList* list);
void STRAT_RushRoot(RoleList* list);
void STRAT_RushNode(RoleList* list);
