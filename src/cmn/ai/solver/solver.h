#pragma once
// The animation solver's queries: which move, started now, brings a player's
// stick or hand to the puck. A query predicts the puck and the player a few
// frames ahead (the look-ahead), picks the table list filed under the two
// direction sectors of that situation and takes the move whose contact point
// lies nearest the predicted puck within reach. The chosen move becomes the
// player's action record and its animation starts.

#include <cstdint>

#include "cmn/ai/solver/solver_data.h"
#include "cmn/ai/world/vector3.h"
#include "platform/math/angle.h"

class CAIObject;
class tPlayer;

struct SolverQuery {
  tPlayer* player = nullptr;
  CFVector3 target{};           // the predicted puck
  CFVector3 playerPosition{};   // the player's predicted position
  int puckSector = 0;           // of the puck from the player
  int predictedSector = 0;      // of the predicted puck from the predicted player
};

// What the solver asks of the shot record and the shooting rules; each entry
// may be left empty, which answers as no shot or pass in flight, a shot (kind
// 1) by zone, sector 0 and no user aim.
struct SolverShotQueries {
  int (*kindByZone)(CAIObject* player) = nullptr;  // 1 a shot, 2 a dump, 3 a clear
  // A pass with a target player in flight: its passing team.
  bool (*passInFlight)(int* passingTeam) = nullptr;
  bool (*shotInFlight)() = nullptr;
  int (*dumpBoardOctant)(CAIObject* player) = nullptr;
  int (*dumpCornerOctant)(CAIObject* player) = nullptr;
  // A user's dump aim under bit 10 of his team's control settings: true with
  // the aim (8: no aim input); false for the computer or with the bit clear.
  bool (*userDumpAim)(CAIObject* player, int* aim) = nullptr;
  // A user of the player's team may take him over (the user switch).
  void (*handOverToMover)(CAIObject* player) = nullptr;
  // A dump's or clear's direction count, kept for its release.
  void (*storeDirection)(CAIObject* player, int direction) = nullptr;
};
void SOLVER_SetShotQueries(const SolverShotQueries& queries);

// Fills the query's predictions and sectors for player.
void SOLVER_Predict(SolverQuery* query, tPlayer* player);
const SolverAnimData* SOLVER_Solve(const SolverTableList& list, const SolverQuery& query, int style);
const SolverAnimData* SOLVER_SolveInList(const SolverTableList* list, const SolverQuery& query, int style);
const SolverAnimData* SOLVER_FindPickup(const SolverQuery& query);
const SolverAnimData* SOLVER_FindShot(const SolverQuery& query, int style);
// 1 or 2 by the move's condition kind (0 always 1), computed once per solve.
int SOLVER_ConditionValue(const SolverAnimData& move, const CAIObject* player);

// Starts a pickup move for a player without one: 1 when a move started.
int SOLVER_StartPickup(CAIObject* player);
// Starts a shot move (mode 1: a release; style: the shot's release style, 0
// any); 1 when one started or the player already executes a shot move.
int SOLVER_Start(CAIObject* player, int mode, int style);
// The player's action record while his animation still plays its move: a
// record whose animation another state replaced is dropped, and a move whose
// animation finished is ended; none then.
const SolverAnimData* SOLVER_CurrentMove(CAIObject* player);
// The update callback of every solver move's animation.
void SOLVER_MoveStep(CAIObject* player);
