#pragma once
// The director's side of the staged scenes: the script bank
// "gamedata/scripts.viv|scdata.sbk" loaded with the match, the hooks the
// script engine calls back (positions, random numbers, file reads and
// labels), the selection, start and end of the current script, the two
// script slots that load the next scene while one plays, the per-frame
// display step with its debug panel. Without a bank the director has no
// scripts and the match runs on.

#include <cstddef>
#include <cstdint>

#include "scripts/script_engine.h"

class CBankFileScriptDataManager;

constexpr const char* DIR_SCRIPT_ARCHIVE = "gamedata/scripts.viv";
constexpr const char* DIR_SCRIPT_BANK = "gamedata/scripts.viv|scdata.sbk";
// The sound label the engine starts with; it never counts as loaded.
constexpr const char* DIR_SCRIPT_SOUND_LABEL = "00000096";
// The line-up entries a cast may bind.
constexpr int DIR_SCRIPT_MAX_CAST = 271;
// Passes of the file-read loop before it gives up.
constexpr int DIR_SCRIPT_READ_PASSES = 100000;
constexpr int DIR_PANEL_ROWS = 6;
constexpr int DIR_PANEL_TEXT = 96;

// Loads the archive and the bank and installs the engine's hooks; a missing
// or refused bank leaves the director without scripts.
void DIR_LoadScripts();
// The same over a bank already in memory, read in place (it must outlive the
// scripts; the director frees only the bank it loaded itself).
void DIR_InstallScripts(void* data, size_t size);
// Removes the panel, destroys both slots' buffers and unloads the bank.
void DIR_ShutdownScripts();
void DIR_UnloadScripts();
// True while a bank is loaded.
bool DIR_HasScriptBank();
// The loaded bank (null without one).
CBankFileScriptDataManager* DIR_GetScriptBank();

void DIR_SelectScript(int id, int index);
void DIR_StartScript(int argument);
// Ends the current script: 1 after gameplay was called (only the index is
// cleared), -1 with none selected, else 0.
int DIR_UpdateScript();
bool DIR_IsScriptIdle();
bool DIR_HasNoScript();
// The player's current script is named "REPLAY" (seven bytes, terminator included).
bool DIR_IsReplayScript();
// The story replay's name for the same test (the running script's segment).
inline bool DIR_IsReplaySegment() { return DIR_IsReplayScript(); }
uint32_t DIR_GetScriptValue(int index);
void DIR_SetScriptFlag(int32_t value);
int32_t DIR_GetScriptFlag();
// The camera code's show-panel flag.
void DIR_SetScriptPanelShown(bool shown);
bool DIR_IsScriptPanelShown();
// The script tour's two switches of the match code: the AI hold (the match
// objects' tactician step does nothing) and the script update (the display
// step of each simulation frame updates the playing script; without it a
// started script stands still).
void DIR_SetAIHold(bool on);
bool DIR_IsAIHeld();
void DIR_SetScriptUpdate(bool on);
bool DIR_IsScriptUpdateOn();

// Each engine entity's active flag onto its AI object; a moved entity that
// went inactive takes its player's place from his figure again.
void DIR_SyncScriptEntities();
void DIR_UpdateScriptDisplay();
// The panel's value of row 0..5 ("DCAT", "DSC", "SUB", "VAR", "CAT", "ANIM"); empty when none.
const char* DIR_GetPanelValue(int row);
int DIR_GetPanelItem();

// Asks the engine for each resource of the buffer from first on that the
// sound bank does not know yet (second name, then first); a refusal stops.
void DIR_PreloadScriptAssets(ScriptBuffer* buffer, int first);

// The bank's callbacks as the engine calls them.
int DIR_ScriptFileRead(const char* name);
void DIR_ScriptLabel(const char* name);

// The read-back of the director's script state for the tests and the cameras.
struct DirScriptState {
  int32_t currentId;
  int32_t currentIndex;
  int32_t startArgument;
  int32_t startCount;
  int32_t running;
  int32_t started;
  int32_t slotWords[3];
};
const DirScriptState& DIR_GetScriptState();

// Script selection for the scene code: Find loads a request into a slot
// (index, or -1 when both slots hold other requests).
struct DirScriptRequest {
  int32_t id = -1;
  int32_t index = -1;
  int32_t parameters[5] = {};
};
class CDirScriptSlot {
 public:
  static int Find(const DirScriptRequest& request);
  static void Start(int slot);
  static void Stop(int slot);
  // Both slots free (match start and end).
  static void Reset();
  // The slot, null outside 0..1.
  static CDirScriptSlot* Get(int slot);

  bool Load(const DirScriptRequest& request);
  bool InUse() const { return inUse_; }
  const DirScriptRequest& Request() const { return request_; }
  ScriptBuffer* Buffer() { return &buffer_; }
  int32_t LoadCounter() const { return loadCounter_; }

 private:
  friend void DIR_ScriptLabel(const char* name);
  friend void DIR_StartScript(int argument);
  void Clear();

  DirScriptRequest request_;
  ScriptBuffer buffer_;
  bool inUse_ = false;
  int32_t loadCounter_ = 0;
};

// What the display step asks of the story teller and the game flow: whether
// the story teller is presenting, and whether a presentation is requested.
// Both answer false until those services land; tests put in their own.
struct DirScriptServices {
  bool (*storyPresenting)();
  bool (*presentationRequested)();
};
void DIR_SetScriptServices(const DirScriptServices* services);
