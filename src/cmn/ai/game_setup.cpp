// Least match set-up: the block with its layout, all zero until the front end,
// the league or the network fill it; the uniform ids are the team records'
// words at 12 and 16 until the team uniforms exist.
#include "cmn/ai/game_setup.h"

GameSetupBlock g_GameSetup;
int32_t g_EnginePrefs[ENGINE_PREFS_WORDS];
EnginePrefsClocks g_EnginePrefsClocks;

bool GAMESETUP_TwoBitOption() {
  uint32_t option = (g_GameSetup.data.rulesWord >> 17) & 3;
  return option == 1 || option == 2;
}

int32_t GAMESETUP_Value() { return g_GameSetup.data.option16; }

void GAMESETUP_GetUniformIds(int team, int32_t* ids, int32_t* spare) {
  const GameSetupTeam& record = g_GameSetup.data.teams[team == 1 ? 1 : 0];
  *ids = record.option8;
  *spare = record.option9;
}

int GAMESETUP_SidePadCount(int side) {
  int count = 0;
  for (int slot = 0; slot < GAMESETUP_SLOTS_PER_SIDE; ++slot)
    if (g_GameSetup.data.slotPads[side * GAMESETUP_SLOTS_PER_SIDE + slot]) ++count;
  return count;
}
