// The animation solver's file readers over any bytes: the first byte picks
// the file ("shoots.bin", "pickups.bin", "puckpick.bin", "onetimes.bin"), the
// rest is its image. A file whose count does not fit is refused; the rows it
// gives are filed as the match files them (table rows after a fixed set of
// moves, so that they meet moves), each list naming only known moves.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cmn/ai/actions/ai_data_files.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/solver/solver_data.h"

namespace {

constexpr int kWidths[4] = {SOLVER_SHOT_WORDS, SOLVER_PICKUP_WORDS, SOLVER_TABLE_WORDS, SOLVER_TABLE_WORDS};
const std::vector<int32_t> kShots = {251, 2, 10, 2, 0, 20, 0, 252, 3, 11, 3, 1, 22, 3};
const std::vector<int32_t> kPickups = {282, 4, 12, 0, 283, 0, 0, 1};

void checkList(const SolverTableList* list) {
  if (!list) __builtin_trap();
  for (const SolverAnimData* move : list->moves)
    if (move != SOLVER_FindMove(move->moveClass, move->animation)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || (size - 1) % 4 != 0) return 0;  // the loader refuses a file of part words
  g_MatchTuning = MATCHTUNING_Constants();
  const int file = data[0] % 4;
  std::vector<int32_t> words((size - 1) / 4);
  if (!words.empty()) std::memcpy(words.data(), data + 1, size - 1);
  std::vector<int32_t> rows;
  if (!AIDATA_ParseTable(words, "fuzz", {kWidths[file], SOLVER_MAX_ROWS}, &rows)) {
    if (!rows.empty()) __builtin_trap();
    return 0;
  }
  SOLVER_Clear();
  const std::vector<int32_t> none;
  SOLVER_AddRows(file == 0 ? rows : kShots, file == 1 ? rows : kPickups, file == 2 ? rows : none,
                 file == 3 ? rows : none);
  for (int puck = 0; puck < SOLVER_SECTORS; ++puck)
    for (int predicted = 0; predicted < SOLVER_SECTORS; ++predicted) {
      checkList(SOLVER_PickupList(false, puck, predicted));
      checkList(SOLVER_PickupList(true, puck, predicted));
      for (int aim = 0; aim < SOLVER_SECTORS; ++aim) checkList(SOLVER_OneTimerList(puck, predicted, aim));
    }
  SOLVER_Clear();
  return 0;
}
