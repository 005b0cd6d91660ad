#pragma once
// The animation solver's move files, read when the game flow starts: shot
// moves ("shoots.bin", data file 305, rows of 7 words), pickup moves
// ("pickups.bin", 306, 4 words), the pickup table ("puckpick.bin", 307:
// puck sector + 1, pickup animation, moving flag) and the one-timer table
// ("onetimes.bin", 308: puck sector + 1, aim sector + 1, shot animation).
// The move lists are unique by animation id, so a second load adds nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int SOLVER_SHOT_WORDS = 7;
constexpr int SOLVER_PICKUP_WORDS = 4;
constexpr int SOLVER_TABLE_WORDS = 3;
constexpr int SOLVER_MAX_ROWS = 4096;
constexpr int SOLVER_SECTORS = 8;

struct SolverMoveFiles {
  std::vector<int32_t> shots;    // unique by animation id (word 0), in file order
  std::vector<int32_t> pickups;  // likewise
  std::vector<int32_t> pickupTable;
  std::vector<int32_t> oneTimerTable;
};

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

// The frame at which a move meets the puck: a shot move's release frame, a
// pickup move's end frame.
inline float SOLVER_KeyFrame(const SolverAnimData& move) {
  return move.moveClass == SOLVER_SHOT_MOVE ? move.releaseFrame : move.endFrame;
}

// Loads the four files in their order; true when all four were read.
bool SOLVER_Init();
const SolverMoveFiles& SOLVER_Files();
void SOLVER_Clear();
// Adds the rows of the four tables (the last two keep only the rows whose
// sectors lie in 1..8 and whose animation names a move of the first two).
void SOLVER_AddRows(const std::vector<int32_t>& shots, const std::vector<int32_t>& pickups,
                    const std::vector<int32_t>& pickupTable, const std::vector<int32_t>& oneTimerTable);

class CAIObject;
// Starts a shot move for player (mode 1: a release; style: the shot's release
// style); 1 when a move started. No move is chosen until the move queries
// measure contact points, so none starts yet.
int SOLVER_Start(CAIObject* player, int mode, int style);
