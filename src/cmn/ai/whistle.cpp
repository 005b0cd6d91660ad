// Least whistle services: no restart faceoff spot is chosen from the puck, and
// penalty kinds (causes above 20) are not counted or handed to the penalties.
#include "cmn/ai/whistle.h"

#include "cmn/ai/flow/stoppage.h"
#include "cmn/ai/referee/referee.h"
#include "cmn/ai/state/match_state.h"

namespace {
constexpr int kDelayedCause = 19;
int teamOf(int player) { return player < 0 ? WHISTLE_NO_TEAM : (player % 40) / 20; }
}  // namespace

void GAMEFLOW_RequestWhistle(int player, int cause, int) {
  RulesBlock& rules = g_PlayGlob.rules;
  int team = teamOf(player);
  if (cause == kDelayedCause) {
    if (rules.pendingWhistle != 0) return;
    rules.pendingWhistle = static_cast<uint8_t>(2 + (team < 0 ? 0 : team));
  } else {
    rules.pendingWhistle = 1;
  }
  rules.pendingCause = static_cast<uint8_t>(cause);
  rules.pendingTeam = team;
  REF_RaiseArm(0);
}

void GAME_BlowWhistle(int, int cause, int) { GAMEFLOW_Stoppage(cause); }

void GAMEFLOW_StopPlay(int player, int cause, int flags) { GAME_BlowWhistle(teamOf(player), cause, flags); }
