// Least sliders: only the four team bias slots are kept; no tuning texts, no
// game speed slot and no refresh of the team AI.
#include "cmn/ai/sliders.h"

#include <cstdint>

#include "cmn/ai/game_setup.h"

namespace {

float biasSlots[4] = {1.0f, 1.0f, 1.0f, 1.0f};

float playerBias(uint32_t value) { return 0.6f + 0.05f * static_cast<float>(value); }

float goalieBias(uint32_t value) { return value <= 8 ? 1.0f : 1.0f + 0.05f * static_cast<float>(value - 8); }

}  // namespace

void SLIDERS_ApplyTeamTuning() {
  for (int team = 0; team < 2; ++team) {
    uint32_t word = g_GameSetup.data.teamSettings[team];
    biasSlots[team] = playerBias(word & 0xF);
    biasSlots[2 + team] = goalieBias((word >> 4) & 0xF);
  }
}

float SLIDERS_GetTuning(int slot) {
  int index = slot - SLIDERS_PLAYER_BIAS_SLOT;
  return index >= 0 && index < 4 ? biasSlots[index] : 0.0f;
}
