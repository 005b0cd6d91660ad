#pragma once
// The animation solver's moves and move tables, read when the game flow
// starts from four numbered data files: shot moves ("shoots.bin", 305, rows
// of 7 words: animation, start frame, release frame, power + 1, release
// style, end frame, condition kind), pickup moves ("pickups.bin", 306, 4
// words: animation, bone kind, end frame, hold flag), the pickup table
// ("puckpick.bin", 307: puck sector + 1, pickup animation, moving flag) and
// the one-timer table ("onetimes.bin", 308: puck sector + 1, aim sector + 1,
// shot animation). Each move's contact point is measured once, as it is
// built. The move lists and every table list are unique by animation id, so
// a second load adds nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/world/vector3.h"

constexpr int SOLVER_SHOT_WORDS = 7;
constexpr int SOLVER_PICKUP_WORDS = 4;
constexpr int SOLVER_TABLE_WORDS = 3;
constexpr int SOLVER_MAX_ROWS = 4096;
constexpr int SOLVER_SECTORS = 8;

// One solver move, shared by every player who executes it: class 0 a shot
// move (a shot action in progress while it is a player's action record),
// class 1 a pickup move.
struct SolverAnimData {
  int32_t moveClass;
  int32_t boneKind;
  int32_t animation;
  float endFrame;
  float startFrame;
  float contactOffset[3];
  int32_t conditionKind;
  const SolverAnimData* next;
  const SolverAnimData* previous;
  float releaseFrame;  // shot moves
  float power;
  int32_t releaseStyle;
  uint8_t hold;  // pickup moves
};
constexpr int32_t SOLVER_SHOT_MOVE = 0;
constexpr int32_t SOLVER_PICKUP_MOVE = 1;
// Shot moves contact the puck with the stick blade.
constexpr int32_t SOLVER_BLADE_BONE = 4;

// The frame at which a move meets the puck: a shot move's release frame; for
// a pickup move the frame its contact point was measured at (start frame plus
// the look-ahead less one), where the solver matched it to the puck predicted
// that far ahead. Its end frame only ends the move.
inline float SOLVER_KeyFrame(const SolverAnimData& move) {
  return move.moveClass == SOLVER_SHOT_MOVE ? move.releaseFrame
                                             : move.startFrame + (g_MatchTuning.solverLookAhead - 1.0f);
}
// A move's stick meets the puck while the animation is within this many
// frames of its key frame.
constexpr float SOLVER_CONTACT_WINDOW = 0.5f;

// A move list in file order (its moves linked by next and previous).
struct SolverMoveList {
  int32_t count = 0;
  const SolverAnimData* first = nullptr;
  const SolverAnimData* last = nullptr;
};

// One list of a move table: its moves in insertion order and the largest
// reach squared of them ((c + g)^2, c the reach, g the contact distance).
struct SolverTableList {
  std::vector<const SolverAnimData*> moves;
  float largestReachSq = 0.0f;
};

// Loads the four files in their order; true when all four were read.
bool SOLVER_Init();
// Drops every move and table (a new match world measures afresh).
void SOLVER_Clear();
// Adds the rows of the four files: moves new by animation id (each measured),
// then the table rows; a table row whose sector lies outside 1..8 or whose
// animation names no move of its kind is skipped with a debug print.
void SOLVER_AddRows(const std::vector<int32_t>& shots, const std::vector<int32_t>& pickups,
                    const std::vector<int32_t>& pickupTable, const std::vector<int32_t>& oneTimerTable);

const SolverMoveList& SOLVER_ShotMoves();
const SolverMoveList& SOLVER_PickupMoves();
// The move of that class and animation, none without one.
const SolverAnimData* SOLVER_FindMove(int32_t moveClass, int32_t animation);

// The tables' names.
constexpr const char* SOLVER_MOVING_TABLE = "Moving";
constexpr const char* SOLVER_STANDING_TABLE = "Standing";
constexpr const char* SOLVER_ONE_TIMER_TABLE = "One-Timer Shooting";
// The lists by sector (0-7); none outside the tables.
const SolverTableList* SOLVER_PickupList(bool moving, int puckSector, int predictedSector);
const SolverTableList* SOLVER_OneTimerList(int puckSector, int predictedSector, int aimSector);

// Where the contact bone of an animation lies at a frame, from the figure's
// position, for a figure of that handedness facing heading 0; false when no
// pose can be had (the offset is then (0, 0, 0), the player's own position).
using SolverContactSource = bool (*)(int animation, float frame, int bone, int handedness, CFVector3* offset);
// The scratch player's pose (the default source): the animation played into
// his request at the frame, the bone's point taken from the figure's origin;
// false without his request, the animation or a pose.
bool SOLVER_PoseContact(int animation, float frame, int bone, int handedness, CFVector3* offset);
// The pose source of the contact measurement (null: the scratch player's pose).
void SOLVER_SetContactSource(SolverContactSource source);
// Measures a move's contact offset on the scratch player (the first skater
// of the first team): its bone kind (0 and 1, 8 and 10 swapped for a scratch
// player of handedness 0) at frame start frame + (look-ahead - 1).
void SOLVER_MeasureContact(SolverAnimData* move);

// The reach squared of a move for a player (none: speed scale 1): (s x R x
// reach scale)^2, R the hand reach for bone kinds 0, 1, 5 and 6, the stick
// reach for 4, else 0.
class CAIObject;
float SOLVER_ReachSq(const SolverAnimData& move, const CAIObject* player);
// The player's animation speed scale, 1 without a skeletal trajectory.
float SOLVER_SpeedScale(const CAIObject* player);

// Starts a shot move for player (mode 1: a release; style: the shot's release
// style, 0 any); 1 when one started or a shot move runs already. The queries
// behind it are in solver.h.
int SOLVER_Start(CAIObject* player, int mode, int style);
