/*
 * Loads a match set-up from a file or a byte image and accepts it only as a whole.
 * SETUPFILE_LoadForMatch picks the path, SETUPFILE_Load reads the file, and SETUPFILE_Read checks
 * size, texts and indices in that order before it writes to the caller's block. Each step returns
 * false on a refusal.
 */
#include "cmn/ai/setup/setup_file.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "host/system/system.h"
#include "platform/runtime/print.h"

namespace {

// The highest values accepted, themselves included: game type 5 passes, 6 is refused.
constexpr uint16_t kHighestSaveKind = GAMESETUP_HIGHLIGHT;
constexpr uint8_t kHighestGameType = 5;
constexpr uint8_t kHighestGameMode = 9;

bool terminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

// N comes from the array type, so each text is checked against its own field's size.
template <size_t N>
bool terminated(const char (&text)[N]) {
  return terminated(text, N);
}

// Returns the first fault as a text for the log, or null when every checked text ends within its
// field.
const char* badText(const GameSetupBlock& block) {
  const GameData& data = block.data;
  for (const GameSetupTeam& team : data.teams) {
    if (!terminated(team.fullName) || !terminated(team.abbreviation) || !terminated(team.name) ||
        !terminated(team.secondName))
      return "a team name runs past its field";
    for (const GameSetupPlayer& player : team.players) {
      if (!terminated(player.firstName) || !terminated(player.lastName)) return "a player name runs past its field";
    }
  }
  if (!terminated(data.description) || !terminated(data.arenaName) || !terminated(data.cityName))
    return "a venue or description text runs past its field";
  return nullptr;
}

const char* badIndex(const GameSetupBlock& block) {
  const GameData& data = block.data;
  for (const GameSetupTeam& team : data.teams) {
    for (uint8_t slot : team.lines) {
      // A slot is either a player index below GAMESETUP_TEAM_PLAYERS or the mark for an empty
      // slot.
      if (slot >= GAMESETUP_TEAM_PLAYERS && slot != SETUPFILE_EMPTY_SLOT) return "a line slot names no player";
    }
  }
  if (data.saveKind > kHighestSaveKind) return "the start kind is out of range";
  if (data.gameType > kHighestGameType) return "the game type is out of range";
  if (data.gameMode > kHighestGameMode) return "the game mode is out of range";
  for (uint8_t controller : data.slotControllers) {
    // GAMESETUP_NO_CONTROLLER is the highest value allowed and passes too.
    if (controller > GAMESETUP_NO_CONTROLLER) return "a controller slot is out of range";
  }
  return nullptr;
}

}  // namespace

bool SETUPFILE_Read(const uint8_t* bytes, size_t size, GameSetupBlock* block) {
  if (!bytes || !block) return false;
  // The exact size must be settled before the memcpy below, which takes SETUPFILE_BYTES whatever
  // size says.
  if (size != SETUPFILE_BYTES) {
    PRINT_print(PRINT_GENERAL, "SETUPFILE_Read - %zu bytes, a set-up holds %zu\n", size, SETUPFILE_BYTES);
    return false;
  }
  // Checked in a copy, so a refused image leaves the block as it was.
  std::vector<uint8_t> copy(bytes, bytes + size);
  GameSetupBlock candidate;
  std::memcpy(&candidate, copy.data(), SETUPFILE_BYTES);
  const char* fault = badText(candidate);
  if (!fault) fault = badIndex(candidate);
  if (fault) {
    PRINT_print(PRINT_GENERAL, "SETUPFILE_Read - refused: %s\n", fault);
    return false;
  }
  std::memcpy(block, &candidate, SETUPFILE_BYTES);
  return true;
}

bool SETUPFILE_Load(const char* path, GameSetupBlock* block) {
  if (!path) return false;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    PRINT_print(PRINT_GENERAL, "SETUPFILE_Load - cannot open %s\n", path);
    return false;
  }
  // One byte more than a set-up holds tells a long file from a whole one.
  std::vector<uint8_t> bytes(SETUPFILE_BYTES + 1);
  size_t size = std::fread(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  if (!SETUPFILE_Read(bytes.data(), size, block)) {
    PRINT_print(PRINT_GENERAL, "SETUPFILE_Load - %s is not a usable set-up\n", path);
    return false;
  }
  // The names can be printed with %s only because SETUPFILE_Read has found their terminators.
  PRINT_print(PRINT_GENERAL, "SETUPFILE_Load - %s: %s against %s\n", path, block->data.teams[0].fullName,
              block->data.teams[1].fullName);
  return true;
}

// A path in the setting wins, even over a block already filled, and if it fails to load the
// default is not tried. Without one, a block whose first team has a name is kept and the answer is
// false, so false does not always mean a failed load.
bool SETUPFILE_LoadForMatch(GameSetupBlock* block) {
  const char* named = host::environment(SETUPFILE_SETTING);
  if (named && *named) return SETUPFILE_Load(named, block);
  if (block->data.teams[0].fullName[0] != 0) return false;
  return SETUPFILE_Load(SETUPFILE_DEFAULT, block);
}
