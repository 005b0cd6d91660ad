// The solver's moves and tables as read; the move queries come with the solver.
#include "cmn/ai/actions/solver_data.h"

#include "cmn/ai/actions/ai_data_files.h"
#include "platform/runtime/print.h"

namespace {

SolverMoveFiles files;

// Rows lie end to end in one flat vector, so the scan steps by width and compares only the first
// word of a row; at width 4 it looks at words 0, 4, 8 and so on.
bool hasMove(const std::vector<int32_t>& moves, int width, int32_t animation) {
  for (size_t first = 0; first < moves.size(); first += width)
    if (moves[first] == animation) return true;
  return false;
}

// The first row with a given id wins, also among duplicates inside rows itself, because an
// inserted row is seen by the next check. The loop bound drops an incomplete last row: 10 words at
// width 4 give two rows.
void addUnique(const std::vector<int32_t>& rows, int width, std::vector<int32_t>* moves) {
  for (size_t first = 0; first + width <= rows.size(); first += width) {
    if (hasMove(*moves, width, rows[first])) continue;
    moves->insert(moves->end(), rows.begin() + first, rows.begin() + first + width);
  }
}

bool inSectors(int32_t value) { return value >= 1 && value <= SOLVER_SECTORS; }

// A table row is kept when its sectors are real and its animation names a move.
void addTable(const std::vector<int32_t>& rows, bool oneTimers, std::vector<int32_t>* table) {
  for (size_t first = 0; first + SOLVER_TABLE_WORDS <= rows.size(); first += SOLVER_TABLE_WORDS) {
    const int32_t* row = rows.data() + first;
    // A pickup row has one sector, in word 0, and its animation in word 1; only a one-timer row
    // has a second sector to check, which moves its animation to word 2.
    bool sectors = inSectors(row[0]) && (!oneTimers || inSectors(row[1]));
    int32_t animation = oneTimers ? row[2] : row[1];
    bool named = oneTimers ? hasMove(files.shots, SOLVER_SHOT_WORDS, animation)
                           : hasMove(files.pickups, SOLVER_PICKUP_WORDS, animation);
    if (!sectors || !named) {
      PRINT_print(PRINT_GENERAL, "SOLVER_AddRows - %s row %zu (animation %d) names no move\n",
                  oneTimers ? "one-timer" : "pickup", first / SOLVER_TABLE_WORDS, animation);
      continue;
    }
    table->insert(table->end(), row, row + SOLVER_TABLE_WORDS);
  }
}

}  // namespace

void SOLVER_AddRows(const std::vector<int32_t>& shots, const std::vector<int32_t>& pickups,
                    const std::vector<int32_t>& pickupTable, const std::vector<int32_t>& oneTimerTable) {
  // The move lists are filled before the tables, because addTable looks its animations up in them
  // and drops the rows it cannot match.
  addUnique(shots, SOLVER_SHOT_WORDS, &files.shots);
  addUnique(pickups, SOLVER_PICKUP_WORDS, &files.pickups);
  addTable(pickupTable, false, &files.pickupTable);
  addTable(oneTimerTable, true, &files.oneTimerTable);
}

bool SOLVER_Init() {
  std::vector<int32_t> rows[4];
  const int ids[4] = {AIDATA_SHOOTS, AIDATA_PICKUPS, AIDATA_PUCKPICK, AIDATA_ONETIMES};
  const int widths[4] = {SOLVER_SHOT_WORDS, SOLVER_PICKUP_WORDS, SOLVER_TABLE_WORDS, SOLVER_TABLE_WORDS};
  bool all = true;
  // The load stands to the left of && so that a failed file still lets the remaining ones be read.
  for (int n = 0; n < 4; ++n) all = AIDATA_LoadTable(ids[n], {widths[n], SOLVER_MAX_ROWS}, &rows[n]) && all;
  // The tables are rebuilt whole; the move lists only grow.
  files.pickupTable.clear();
  files.oneTimerTable.clear();
  SOLVER_AddRows(rows[0], rows[1], rows[2], rows[3]);
  return all;
}

const SolverMoveFiles& SOLVER_Files() { return files; }

void SOLVER_Clear() { files = SolverMoveFiles{}; }

int SOLVER_Start(CAIObject*, int, int) { return 0; }
