#pragma once
// Faceoff and stoppage roles: while play is stopped every player's role
// chain passes node 3, which picks what he does (line up for the faceoff,
// stand in the goalie's stoppage pose, idle, celebrate a lead); node 14
// lines a player up on his faceoff target and runs the centre's draw.

#include <cstdint>

struct RoleList;
struct RoleRecord;
struct Skater;

// Handler of node 3.
void STRAT_StoppageRoles(RoleList* list);
// Enter handler of nodes 14 and 15: the faceoff target and phase 0.
int32_t STRAT_FaceoffEnter(RoleList* list);
// Handler of node 14.
void STRAT_FaceoffRole(RoleList* list);
// The player stands on his faceoff target at once, facing his placement.
void STRAT_FaceoffPlace(Skater* record, RoleRecord* role);
// The player skates to his faceoff target, round the dot when it lies between.
void STRAT_FaceoffApproach(Skater* record);
// Nodes 7 to 13.
void STRAT_GoalieStoppage(RoleList* list);
void STRAT_RulesStoppage(RoleList* list);
void STRAT_StoppageIdle(RoleList* list);
void STRAT_StoppageIdleBySpace(RoleList* list);
void STRAT_QuietStoppage(RoleList* list);
