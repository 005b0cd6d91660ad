// Least shootout board: cleared and opened for sudden death; the attempts are
// not written into it yet.
#include "cmn/ai/shootout_board.h"

#include <cstring>

namespace {
uint8_t board[2][SHOOTOUT_ROW_BYTES] = {};
}

void SHOOTOUT_ClearBoard() { std::memset(board, 0, sizeof board); }

void SHOOTOUT_OpenSuddenDeath() {
  for (auto& row : board) {
    row[SHOOTOUT_SUDDEN_DEATH] = 0;
    int goals = 0;
    for (int round = 0; round <= SHOOTOUT_SUDDEN_DEATH; ++round) goals += row[round] == 1 ? 1 : 0;
    row[SHOOTOUT_GOALS] = static_cast<uint8_t>(goals);
  }
}

const uint8_t* SHOOTOUT_Row(int team) { return board[team == 1 ? 1 : 0]; }
