// The match set-up block, its reset and the readings of its fields.
#include "cmn/ai/game_setup.h"

#include <cstring>

#include "platform/runtime/print.h"

namespace {

// Bits 12-15 of a team's settings word pick one of the uniforms of its
// uniform number; numbers from 100 on (created teams) wear their own logo,
// the team block's first word.
constexpr int kUniformVariantShift = 12;
constexpr int32_t kUniformsPerNumber = 10;
constexpr int32_t kOwnLogoUniforms = 100;
// Uniform ids name four-digit archives; a number whose every variant fits is
// at most (9999 - 15) / 10. The number comes from a set-up file, so it is
// checked before it is multiplied.
constexpr int32_t kLargestUniformNumber = (9999 - 0xF) / kUniformsPerNumber;

}  // namespace

GameSetupBlock g_GameSetup;
int32_t g_EnginePrefs[ENGINE_PREFS_WORDS];
EnginePrefsClocks g_EnginePrefsClocks;

bool GAMESETUP_TwoBitOption() {
  uint32_t option = (g_GameSetup.data.rulesWord >> 17) & 3;
  return option == 1 || option == 2;
}

int32_t GAMESETUP_Value() { return g_GameSetup.data.option16; }

void GAMESETUP_GetUniformIds(int team, int32_t* ids, int32_t* spare) {
  const int side = team == 1 ? 1 : 0;
  const GameSetupTeam& record = g_GameSetup.data.teams[side];
  const int32_t number = record.option8;
  if (number < 0 || number > kLargestUniformNumber) {
    PRINT_print(PRINT_GENERAL, "GAMESETUP_GetUniformIds - team %d uniform number %d is outside 0 to %d\n", side, number,
                kLargestUniformNumber);
    *ids = *spare = -1;
    return;
  }
  const auto variant = static_cast<int32_t>(g_GameSetup.data.teamSettings[side] >> kUniformVariantShift & 0xF);
  *ids = variant + kUniformsPerNumber * number;
  *spare = number >= kOwnLogoUniforms ? static_cast<int32_t>(record.flags) : -1;
}

int GAMESETUP_SidePadCount(int side) {
  int count = 0;
  for (int slot = 0; slot < GAMESETUP_SLOTS_PER_SIDE; ++slot)
    if (g_GameSetup.data.slotPads[side * GAMESETUP_SLOTS_PER_SIDE + slot]) ++count;
  return count;
}

const uint32_t GAMESETUP_RESET_COLOURS[12] = {0xFFCC3333, 0xFF33FF33, 0xFF33FFFF, 0xFFCC33FF,
                                              0xFFFFCC99, 0xFF666666, 0xFF0066FF, 0xFFFFFF00,
                                              0xFFFF6600, 0xFFFF66CC, 0xFF669900, 0xFF666666};

void GAMESETUP_Reset(GameSetupBlock* block) {
  const uint32_t keptSlotState = block->data.slotState & GAMESETUP_SLOT_STATE_KEPT;
  std::memset(block, 0, sizeof(*block));
  GameData& data = block->data;
  data.savedDataFlag = 1;
  data.localPlayerId = 1;
  std::memcpy(data.colours, GAMESETUP_RESET_COLOURS, sizeof(data.colours));
  data.canSelectSide[0] = data.canSelectSide[1] = 1;
  data.slotState = keptSlotState;
  std::memset(data.slotControllers, GAMESETUP_NO_CONTROLLER, sizeof(data.slotControllers));
}

uint32_t ROSTER_Word(const GameSetupPlayer& entry, int n) {
  if (n < 0 || n >= ROSTER_WORDS) return 0;
  return n < ROSTER_WORDS - 1 ? entry.ratings[n] : entry.word;
}
