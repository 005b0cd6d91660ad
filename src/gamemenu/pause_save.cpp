/*
 * Saves the current match to a slot file and tells the player how it went. GMSaveMatch picks the
 * slot, overwrites a few fields of the global set-up, calls SAVESTATE_Save and restores the
 * fields. The order matters: the fields are copied before they are changed and put back before the
 * message, whether or not the write worked. A new save must first find room in the saved-games
 * list, and a full list ends the call before the set-up is touched.
 */
#include "gamemenu/pause_save.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cmn/ai/game_setup.h"
#include "cmn/ai/milestone/savestate.h"
#include "cmn/feng_support/overlay_text.h"
#include "gamemenu/menu_panels.h"
#include "gamemenu/menu_widgets.h"
#include "platform/app/game_main.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "platform/runtime/timer.h"
#include "platform/text/wordapi.h"

namespace {

constexpr int kUserFolder = 3;
constexpr uint32_t kGameTag = 0x47414D45u;  // "GAME" as the set-up stores it
constexpr int kMessageX = 0, kMessageY = 39, kMessageWidth = 363, kMessageHeight = 270;
constexpr int kMessageBytes = 128;
constexpr int kDefaultTicksPerSecond = 120;

// Backs the pointer GMSavedMatchPath returns, which therefore holds only until the next call.
std::string lastPath;

struct SaveFields {
  uint32_t tag;
  uint16_t state;
  uint16_t slot;
  uint32_t kindCode;
  char name[sizeof GameData::description];
  uint8_t networkMode;
};

SaveFields takeFields() {
  const GameData& d = g_GameSetup.data;
  SaveFields fields{d.savedFileTag, d.savedDataFlag, d.saveSlot, d.savedFileNumber, {}, d.networkSessionKind};
  std::memcpy(fields.name, d.description, sizeof fields.name);
  return fields;
}

void putFields(const SaveFields& fields) {
  GameData& d = g_GameSetup.data;
  d.savedFileTag = fields.tag;
  d.savedDataFlag = fields.state;
  d.saveSlot = fields.slot;
  d.savedFileNumber = fields.kindCode;
  std::memcpy(d.description, fields.name, sizeof d.description);
  d.networkSessionKind = fields.networkMode;
}

void showMessage(int word, const char* name) {
  auto* text = static_cast<char*>(NSMEM_alloc("MESS_STR", kMessageBytes, 0));
  if (!text) {
    PRINT_print(PRINT_INPUT, "GMSaveMatch - no room for the message of word %d\n", word);
    return;
  }
  OVERLAY_Format(text, kMessageBytes, GMUTILWord(word), {name});
  const int frequency = TIMER_getfrequency();
  // Two seconds in timer ticks; a frequency of zero or less falls back to 120, giving 240 ticks.
  const int duration = 2 * (frequency > 0 ? frequency : kDefaultTicksPerSecond);
  // The message's label keeps a copy of its own.
  GMShowTimedMessage(kMessageX, kMessageY, kMessageWidth, kMessageHeight, text, 0, duration);
  MEM_free(text);
}

// The name in the saved-games list's next entry, capitalised and cut to 12
// characters; false when the list is full.
bool listName(const char* name) {
  const int count = g_SavedGames.count;
  if (count < 0 || count >= SAVEGAME_GAME_ENTRIES) return false;
  char capitalised[sizeof GameData::description];
  std::snprintf(capitalised, sizeof capitalised, "%s", name);
  WORDAPI_copycapitalised(capitalised, capitalised);
  SavedGameEntry& entry = g_SavedGames.entries[count];
  // Clearing the entry first matters because the copy below adds no terminator.
  std::memset(&entry, 0, sizeof entry);
  std::memcpy(entry.data, capitalised, strnlen(capitalised, GM_SAVE_LIST_NAME_CHARS));
  return true;
}

}  // namespace

const char* GMSavedMatchPath(int slot) {
  char name[32];
  std::snprintf(name, sizeof name, "ZYVSG%03d.GAM", slot);
  lastPath = FILELOC_makepath(kUserFolder, false) + name;
  return lastPath.c_str();
}

int GMSaveMatch(int kind, const char* name, int slot) {
  if (!name) name = "";
  if (slot == 0) {
    if (!listName(name)) {
      PRINT_print(PRINT_INPUT, "GMSaveMatch - the saved-games list is full (%d): not saved\n", g_SavedGames.count);
      showMessage(GM_SAVE_WORD_FAILED, name);
      return 1;
    }
    // With 5 games listed a new save gets slot 105 and the file ZYVSG105.GAM.
    slot = g_SavedGames.count + GM_SAVE_FIRST_NEW_SLOT;
  }
  const SaveFields kept = takeFields();
  // The name starts zeroed and snprintf cuts a long one to fit with its terminator, so putFields
  // can copy the whole array.
  SaveFields written{kGameTag, 1, static_cast<uint16_t>(slot), 1, {}, 0};
  std::snprintf(written.name, sizeof written.name, "%s", name);
  putFields(written);
  const char* path = GMSavedMatchPath(slot);
  const bool saved = SAVESTATE_Save(path);
  // Must run after a failed write too, or the running match would keep the save's tag, slot and
  // name.
  putFields(kept);
  PRINT_print(PRINT_INPUT, "GMSaveMatch - kind %d, '%s' %s %s\n", kind, name, saved ? "saved to" : "not saved to", path);
  showMessage(saved ? GM_SAVE_WORD_SAVED : GM_SAVE_WORD_FAILED, name);
  return saved ? 0 : 1;
}
