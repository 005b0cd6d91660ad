// Feeds set-up files to the set-up reader: an image is taken whole or refused
// whole; a taken one is read through the roster-entry view of every player.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cmn/ai/game_setup.h"
#include "cmn/ai/setup/setup_file.h"

volatile uint32_t g_Sink = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GameSetupBlock block;
  static GameSetupBlock before;
  std::memcpy(&before, &block, sizeof block);
  if (!SETUPFILE_Read(data, size, &block)) {
    // A refused image leaves the block as it was.
    if (std::memcmp(&before, &block, sizeof block) != 0) __builtin_trap();
    return 0;
  }
  uint32_t sum = 0;
  for (const GameSetupTeam& team : block.data.teams) {
    sum += static_cast<uint32_t>(std::strlen(team.fullName) + std::strlen(team.abbreviation));
    for (const GameSetupPlayer& player : team.players) {
      sum += static_cast<uint32_t>(std::strlen(player.firstName) + std::strlen(player.lastName));
      sum += static_cast<uint32_t>(ROSTER_Jersey(player) + ROSTER_Height(player) + ROSTER_Weight(player));
    }
    for (uint8_t slot : team.lines) {
      if (slot != SETUPFILE_EMPTY_SLOT) sum += team.players[slot].word;
    }
  }
  g_Sink = sum;
  return 0;
}
