/*
 * Builds the one-piece image of a running match, writes it to disk and performs the in-game
 * restart. When saving, the set-up block, the used part of the current snapshot stream, the
 * match-command state and the commentary block are copied to fixed offsets in a zero-filled
 * buffer, which is then written whole. The restart empties the snapshot stream and the statistics
 * before it restarts the game flow and the services around it.
 */
#include "cmn/ai/milestone/savestate.h"

#include <cstring>

#include "cmn/ai/eventlog/event_log.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/flow_services.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/match_commands.h"
#include "cmn/ai/milestone/milestone.h"
#include "cmn/ai/practice/practice.h"
#include "cmn/ai/savegame.h"
#include "cmn/ai/shootout_board.h"
#include "cmn/ai/state/state_stream.h"
#include "cmn/storyteller2/story_teller.h"
#include "platform/files/fileapi.h"
#include "platform/runtime/print.h"

namespace {

constexpr uint32_t kGoaliePulledBit = 1u << 11;
constexpr uint32_t kRestBit = 1u << 20;
constexpr int kRestartEvent = 19;

// The first four checks chain each block's end to the next block's start (10212 + 22000 = 32212),
// so a block that changes size stops the build instead of shifting the saved layout.
static_assert(SAVESTATE_SETUP_OFFSET + sizeof(GameSetupBlock) == SAVESTATE_STREAM_OFFSET);
static_assert(SAVESTATE_STREAM_OFFSET + MILESTONE_STREAM_BYTES == SAVESTATE_COMMANDS_OFFSET);
static_assert(SAVESTATE_COMMANDS_OFFSET + MATCHCMD_BYTES == SAVESTATE_STORY_OFFSET);
static_assert(SAVESTATE_STORY_OFFSET + SAVESTATE_STORY_BYTES == SAVESTATE_BYTES);
static_assert(SAVESTATE_SETUP_OFFSET == SAVEGAME_HEADER);

// Stores the low byte first whatever the host's byte order: 0x0102 in two bytes becomes 02 01.
void putLE(uint8_t* to, uint32_t value, int bytes) {
  for (int n = 0; n < bytes; ++n) to[n] = static_cast<uint8_t>(value >> (8 * n));
}

}  // namespace

bool SAVESTATE_BuildImage(std::vector<uint8_t>* image) {
  const CDesyncChecker* stream = Milestone_Current();
  if (!Milestone_HasSnapshot() || !stream) return false;
  image->assign(SAVESTATE_BYTES, 0);
  uint8_t* bytes = image->data();
  putLE(bytes, SAVEGAME_TAG_GAME, 4);
  putLE(bytes + 4, SAVESTATE_VERSION, 2);
  const char* description = g_GameSetup.data.description;
  // The bound leaves out the field's last byte, so the zero after the text comes from the cleared
  // image.
  size_t length = strnlen(description, sizeof(g_GameSetup.data.description) - 1);
  std::memcpy(bytes + SAVESTATE_DESCRIPTION_OFFSET, description, length);

  uint8_t* setup = bytes + SAVESTATE_SETUP_OFFSET;
  std::memcpy(setup, &g_GameSetup, sizeof(GameSetupBlock));
  // The blanking works on the copy, so the live block keeps these words for the running match.
  std::memset(setup + offsetof(GameSetupBlock, data.stateBlock), 0, sizeof(GameData::stateBlock));
  std::memset(setup + offsetof(GameSetupBlock, stats.stateBlock), 0, sizeof(GameDynamicStats::stateBlock));

  int32_t used = stream->Cursor();
  if (used > 0) std::memcpy(bytes + SAVESTATE_STREAM_OFFSET, stream->Data(), static_cast<size_t>(used));
  std::memcpy(bytes + SAVESTATE_COMMANDS_OFFSET, CMatchCommands::State(), MATCHCMD_BYTES);
  CStoryTeller::Snapshot(bytes + SAVESTATE_STORY_OFFSET);
  return true;
}

bool SAVESTATE_Save(const char* path) {
  std::vector<uint8_t> image;
  if (!SAVESTATE_BuildImage(&image)) {
    PRINT_print(PRINT_GENERAL, "SAVESTATE_Save - no snapshot to save\n");
    return false;
  }
  if (!FILE_savequiet(path, image.data(), SAVESTATE_BYTES)) {
    PRINT_print(PRINT_GENERAL, "SAVESTATE_Save - unable to write %s\n", path);
    return false;
  }
  return true;
}

void SAVESTATE_Restore() {
  if (g_GameSetup.data.saveKind == GAMESETUP_SAVED_MATCH) return;
  Milestone_ResetCurrentStream();
  GameDynamicStats& stats = g_GameSetup.stats;
  std::memset(stats.teamStats, 0, sizeof stats.teamStats);
  std::memset(stats.playerStats, 0, sizeof stats.playerStats);
  std::memset(stats.stars, 0, sizeof stats.stars);
  stats.highlightByte = 0;
  stats.eventLogCount = 0;
  std::memset(stats.eventLog, 0, sizeof stats.eventLog);
  // Has to follow the clearing above, which would otherwise wipe the mark from the statistics.
  SUMMARY_AddPeriodMark(0, 0);
  CLOCK_UpdatePeriodProgress(1);
  FLOW_Services().RenderResetPeriodProgress();
  for (uint32_t& settings : g_GameSetup.data.teamSettings) settings = (settings & ~kGoaliePulledBit) | kRestBit;
  GAMEFLOW_Restart();
  FLOW_Services().InjuryStartMatch();
  SHOOTOUT_ClearMarks();
  ZYVBC_BroadcastEvent(kRestartEvent, -1, -1, -1, -1);
  PRACTICE_Destroy();
  PRACTICE_Create();
}
