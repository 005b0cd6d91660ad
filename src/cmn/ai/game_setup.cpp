// Least match set-up: the fields the shell reads, all zero until the front end,
// the league or the network fill a real set-up block.
#include "cmn/ai/game_setup.h"

GameSetup g_GameSetup;
int32_t g_EnginePrefs[ENGINE_PREFS_WORDS];

bool GAMESETUP_TwoBitOption() {
  int32_t option = (g_GameSetup.teams[0].optionWord >> 17) & 3;
  return option == 1 || option == 2;
}

int32_t GAMESETUP_Value() { return g_GameSetup.value; }

void GAMESETUP_GetUniformIds(int team, int32_t* ids, int32_t* spare) {
  const GameSetupTeam& record = g_GameSetup.teams[team == 1 ? 1 : 0];
  *ids = record.uniformId;
  *spare = record.uniformSpare;
}
