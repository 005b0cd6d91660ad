/*
 * Runs the director's scripted scenes on one shared script engine. Loading opens the archive,
 * gives the bank to the engine and wires its callbacks. A scene then passes through three stages:
 * CDirScriptSlot::Load fills a buffer, Start selects its script, and DIR_StartScript hands the
 * buffer to the engine and plays it. DIR_UpdateScriptDisplay follows the running script, and
 * DIR_UpdateScript ends the selection. The stages share one state record and two slots, and an
 * entity the script lets go returns to its AI trajectory.
 */
#include "cmn/ai/director/director_scripts.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "cmn/ai/director/director_init.h"
#include "cmn/ai/director/script_providers.h"
#include "cmn/ai/lineups/lineup.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/render_qxgl/screen_2d.h"
#include "platform/files/fileloc.h"
#include "platform/math/runtime_rand.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/memory/memory.h"
#include "scripts/script_bank.h"
#include "scripts/script_entity_db.h"
#include "scripts/script_memory.h"

namespace {

constexpr uint32_t kScriptMemoryFlags = 13;
constexpr const char* kPanelLabels[DIR_PANEL_ROWS] = {"DCAT", "DSC", "SUB", "VAR", "CAT", "ANIM"};
constexpr int kPanelX = 180, kPanelY = 310, kPanelWidth = 280, kPanelHeight = 140;
constexpr int kCategoryCount = 97;
// The script record's name starts at its 13th byte.
constexpr int kScriptNameOffset = 12;
constexpr int kSlots = 2;

// bankData is the block DIR_LoadScripts loaded and DIR_UnloadScripts frees; data passed straight
// to DIR_InstallScripts is not recorded here. loadingSlot points into the slots array or is null,
// and panelItem is -1 while no panel exists.
struct ScriptsState {
  std::optional<CBankFileScriptDataManager> bank;
  void* bankData = nullptr;
  bool bankLoaded = false;
  int32_t archive = -1;
  bool archiveOpen = false;
  DirScriptState script{-1, -1, -1, 0, 0, 0, {-1, -1, -1}};
  const DSCRIPT_HEADER* current = nullptr;
  int32_t flag = 0;
  bool showPanel = false;
  bool aiHold = false;
  bool scriptUpdate = false;
  int panelItem = -1;
  char panel[DIR_PANEL_ROWS][DIR_PANEL_TEXT] = {};
  CDirScriptSlot* loadingSlot = nullptr;
  bool skipLabel = false;
};
ScriptsState state;
CDirScriptSlot slots[kSlots];

// NSMEM_alloc takes a signed 32-bit size, so a larger request is refused before the cast could
// turn it negative.
void* ScriptAlloc(const char* tag, size_t size, uint32_t flags) {
  return size > INT32_MAX ? nullptr : NSMEM_alloc(tag, static_cast<int32_t>(size), flags | kScriptMemoryFlags);
}

void ScriptFree(void* block) { operator delete[](block); }

// A separately stored animation script: the archive member of its 8-digit
// name, through the script entity database's bank slots. A slot that ends
// without the script is unloaded and asked again, at most three times in all.
ANIMSCRIPT_HEADER* LoadScriptMember(const char* name, size_t* bytes) {
  CZYVScriptEntityDatabase* database = SCRIPTDB_Get();
  if (!database) return nullptr;
  CScriptBankSlots& slots = database->Slots();
  for (int attempt = 0; attempt < SCRIPTSLOT_MOST_ATTEMPTS; ++attempt) {
    // A refused hold uses up one of the attempts too; the periodic tasks run before the next try.
    if (!slots.Hold(name)) {
      SYNCTASK_run(0);
      continue;
    }
    // The size is written only on success, so a caller must not read it after a null result.
    if (uint8_t* data = slots.GetScriptData(name)) {
      *bytes = static_cast<size_t>(slots.Slot(slots.FindSlot(name)).sizes[SCRIPTSLOT_SCRIPT]);
      return reinterpret_cast<ANIMSCRIPT_HEADER*>(data);
    }
    slots.Unload(name);
    if (slots.GaveUp(name)) break;
    SYNCTASK_run(0);
  }
  PRINT_print(PRINT_GENERAL, "LoadScriptMember - no script \"%s\": the request is skipped\n", name);
  return nullptr;
}

// The sound label's member stays for the whole match.
void ReleaseScriptMember(const char* name, ANIMSCRIPT_HEADER*) {
  if (std::strncmp(name, DIR_SCRIPT_SOUND_LABEL, 9) == 0) return;
  if (CZYVScriptEntityDatabase* database = SCRIPTDB_Get()) database->Slots().Unload(name);
}

// With these stand-by answers DIR_UpdateScriptDisplay never finishes a script early. The services
// pointer is never null, which is why its users call through it unchecked.
bool NoService() { return false; }
const DirScriptServices kLeastServices = {NoService, NoService};
const DirScriptServices* services = &kLeastServices;

// Zero or a negative n gives 0 without calling RUNTIME_rand, which also avoids a division by zero.
int RandomBelow(int n) { return n > 0 ? RUNTIME_rand() % n : 0; }

void ClearPanelValues() {
  for (char* value : state.panel) value[0] = 0;
}

// Forgets the item number when the 2D layer reports the item removed, so RemovePanel does not
// remove it a second time and the display step can add a new one.
void PanelNotify(Screen2DItem*, int removed) {
  if (removed) state.panelItem = -1;
}

void RemovePanel() {
  if (state.panelItem >= 0) RENDER_Remove2DItem(state.panelItem);
  state.panelItem = -1;
}

void DrawPanel(Screen2DItem*, void*) {
  RENDER_DrawQuad(0, 0, kPanelWidth, kPanelHeight, 0xAF8F8FCFu, 0xAF8F8FCFu, 0xAF1F1F5Fu, 0xAF1F1F5Fu);
  float y = 4;
  for (int row = 0; row < DIR_PANEL_ROWS; ++row) {
    // An empty row takes up no height: with only rows 0 and 2 filled, they are drawn at y 4 and
    // 24.
    if (!state.panel[row][0]) continue;
    char shown[DIR_PANEL_TEXT];
    // Underscores are replaced in a copy, so DIR_GetPanelValue still returns the name as stored.
    std::snprintf(shown, sizeof shown, "%s", state.panel[row]);
    for (char& c : shown)
      if (c == '_') c = ' ';
    RENDER_SetTextColour(0xFFC0C0C0u);
    RENDER_DrawText(0, 4, y, kPanelLabels[row]);
    RENDER_SetTextColour(0xFFFFFFA0u);
    RENDER_DrawText(0, 85, y, shown);
    y += 20;
  }
}

// A bank name: at most its 32 chars, whatever the record holds.
void SetPanelValue(int row, const char* name, int number = -1, int count = -1) {
  char* value = state.panel[row];
  // A null name leaves the row as it was, so rows must be cleared before each refill; a negative
  // number leaves out the count in brackets.
  if (!name) return;
  if (number < 0)
    std::snprintf(value, DIR_PANEL_TEXT, "%.*s", SCRIPTBANK_NAME_CHARS, name);
  else
    std::snprintf(value, DIR_PANEL_TEXT, "%.*s (%d/%d)", SCRIPTBANK_NAME_CHARS, name, number, count);
}

// Numbers are shown from 1 while the engine and the selection count from 0: id 4 appears as (5/97)
// in row 0, and variation 0 of 3 as (1/3).
void SetPanelValues(ScriptEngine& engine) {
  if (state.current) SetPanelValue(0, state.current->name, state.script.currentId + 1, kCategoryCount);
  if (state.current) SetPanelValue(1, state.current->name);
  SetPanelValue(2, engine.SubScriptName());
  int number = 0, count = 0;
  if (const char* variation = engine.VariationName(&number, &count)) SetPanelValue(3, variation, number + 1, count);
  SetPanelValue(4, engine.CurrentItemName(0));
  SetPanelValue(5, engine.CurrentItemName(1));
}

// Leaves started alone on purpose of its callers' order: DIR_UpdateScript clears the selection
// first and then reads started to learn whether the engine has to be stopped.
void ClearSelection() {
  state.script.currentId = state.script.currentIndex = state.script.startArgument = -1;
  state.script.running = 0;
}

}  // namespace

// The unload comes first because it also resets the memory hooks; the hooks are then set before
// the bank is installed, so that script blocks come from ScriptAlloc.
void DIR_LoadScripts() {
  DIR_UnloadScripts();
  SCRIPT_SetMemoryHooks(ScriptAlloc, ScriptFree);
  state.archiveOpen = FILELOC_openbig(DIR_SCRIPT_ARCHIVE, kScriptMemoryFlags, 0, &state.archive);
  void* data = state.archiveOpen ? FILELOC_load(DIR_SCRIPT_BANK, kScriptMemoryFlags) : nullptr;
  DIR_InstallScripts(data, data ? static_cast<size_t>(MEM_size(data)) : 0);
  // Recorded even when the bank was turned down for its version, so that DIR_UnloadScripts still
  // frees the block.
  state.bankData = data;
  if (!state.bankLoaded)
    PRINT_print(PRINT_GENERAL, "DIR_LoadScripts - no script bank \"%s\": the director runs without scripts\n",
                DIR_SCRIPT_BANK);
}

// Everything after the bank itself is set up with or without one: the engine's hooks, the
// entities' trajectories, the providers and the cleared selection. Null data is therefore a valid
// way to run without scripts.
void DIR_InstallScripts(void* data, size_t size) {
  ScriptEngine& engine = SCRIPTENGINE_Get();
  state.bank.reset();
  if (data) state.bank.emplace(data, size);
  // A bank of another version stays in the optional but counts as absent: bankLoaded is what the
  // lookups test, and the engine gets a null bank.
  state.bankLoaded = state.bank && state.bank->Version() == SCRIPTBANK_VERSION;
  if (state.bankLoaded) state.bank->SetAnimScriptCallbacks(LoadScriptMember, ReleaseScriptMember);
  engine.SetBank(state.bankLoaded ? &*state.bank : nullptr);
  if (state.bankLoaded) {
    int scripts = 0, animScripts = 0;
    for (int c = 0; c < state.bank->GetDirCategoryCount(); ++c) scripts += state.bank->GetDirScriptCount(c);
    for (int c = 0; c < state.bank->GetAnimCategoryCount(); ++c) animScripts += state.bank->GetAnimScriptCount(c);
    PRINT_print(PRINT_GENERAL,
                "DIR_InstallScripts - script bank: %d director categories with %d scripts, %d animation categories "
                "with %d scripts\n",
                state.bank->GetDirCategoryCount(), scripts, state.bank->GetAnimCategoryCount(), animScripts);
  }
  engine.SetBankCallbacks(DIR_ScriptFileRead, DIR_ScriptLabel);
  engine.SetHooks(DIR_ProviderDispatch, RandomBelow);
  const int entities = engine.EntityCount() < SCRIPT_ENTITIES ? engine.EntityCount() : SCRIPT_ENTITIES;
  for (int handle = 0; handle < entities; ++handle)
    if (ScriptEntity* entity = engine.Entity(handle)) entity->trajectory = AITRAJ_Get(handle);
  // The order matters: extra entity 0 follows the puck, 1 follows net 1 and 2 follows net 0.
  static constexpr int kExtraHandles[SCRIPT_EXTRA_ENTITIES] = {AI_PUCK, AI_NET_1, AI_NET_0};
  for (int k = 0; k < SCRIPT_EXTRA_ENTITIES; ++k)
    if (ScriptEntity* entity = engine.ExtraEntity(k)) entity->trajectory = AITRAJ_Get(kExtraHandles[k]);
  ClearSelection();
  state.script.startCount = -1;
  state.script.started = 0;
  state.current = nullptr;
  state.flag = 0;
  state.skipLabel = false;
  for (int32_t& word : state.script.slotWords) word = -1;
  DIR_ResetProviders();
  ClearPanelValues();
  state.panelItem = -1;
  engine.SetPlayerSettings(0, 1);
  engine.SetSoundLabel(DIR_SCRIPT_SOUND_LABEL);
  CDirScriptSlot::Reset();
}

// The engine is stopped and loses its bank pointer before the bank object and its data go, so it
// is never left pointing at a destroyed bank. With nothing loaded the guards skip the freeing and
// closing, which lets DIR_LoadScripts call this first.
void DIR_UnloadScripts() {
  ScriptEngine& engine = SCRIPTENGINE_Get();
  engine.Stop();
  engine.SetBank(nullptr);
  state.bank.reset();
  state.bankLoaded = false;
  if (state.bankData) MEM_free(state.bankData);
  state.bankData = nullptr;
  if (state.archiveOpen) FILELOC_closebig(state.archive, 0);
  state.archiveOpen = false;
  state.archive = -1;
  state.current = nullptr;
  ClearSelection();
  state.script.started = 0;
  ClearPanelValues();
  RemovePanel();
  // Every block of the script library is gone: later users start on the general heap again.
  SCRIPT_SetMemoryHooks(nullptr, nullptr);
}

void DIR_ShutdownScripts() {
  // The next match starts with the script tour's switches off.
  state.aiHold = state.scriptUpdate = state.showPanel = false;
  // The slots release their buffers while the engine still has its bank and the script memory
  // hooks are in place; DIR_UnloadScripts takes both away.
  for (int slot = 0; slot < kSlots; ++slot) CDirScriptSlot::Stop(slot);
  CDirScriptSlot::Reset();
  DIR_UnloadScripts();
}

bool DIR_HasScriptBank() { return state.bankLoaded; }

CBankFileScriptDataManager* DIR_GetScriptBank() { return state.bankLoaded ? &*state.bank : nullptr; }

// Ends the former selection through DIR_UpdateScript before storing the new one. If the bank lacks
// the script, running and started are 0 and the new id and index are not stored, but current still
// points at the earlier header.
void DIR_SelectScript(int id, int index) {
  DIR_UpdateScript();
  state.script.startArgument = state.script.startCount = -1;
  state.script.running = state.script.started = 0;
  const DSCRIPT_HEADER* script = state.bankLoaded ? state.bank->GetDirScript(id, index) : nullptr;
  if (!script) return;
  state.current = script;
  for (int32_t& word : state.script.slotWords) word = -1;
  state.script.currentId = id;
  state.script.currentIndex = index;
}

// May be called repeatedly for one selection. The started flag lets only the first call hand over
// the slot's buffer, while each call that finds a script in the engine counts and plays:
// startCount goes from -1 to 0, then 1. Without a script in the engine, running falls back to 0
// and the count stays.
void DIR_StartScript(int argument) {
  ScriptEngine& engine = SCRIPTENGINE_Get();
  state.script.startArgument = argument;
  state.script.running = 1;
  if (!state.script.started) {
    state.script.started = 1;
    if (state.loadingSlot) {
      // DIR_ScriptLabel counts labels from here to know which resources to preload next.
      state.loadingSlot->loadCounter_ = 0;
      engine.HandBuffer(state.loadingSlot->Buffer());
    }
  }
  if (engine.HasScript()) {
    ++state.script.startCount;
    engine.Play();
  } else {
    state.script.running = 0;
  }
  DIR_SyncScriptEntities();
}

// Ends the selection. Returns 1 during gameplay, -1 when nothing was selected and 0 after clearing
// one; the engine is stopped only if the script had been started.
int DIR_UpdateScript() {
  if (DIR_IsGameplayCalled()) {
    // Only the index is dropped here. A currentId that is still set makes the first call after
    // gameplay go past the check below and do the full clean-up.
    state.script.currentIndex = -1;
    return 1;
  }
  if (state.script.currentId < 0 && state.script.currentIndex < 0) return -1;
  ClearSelection();
  if (state.script.started) {
    ScriptEngine& engine = SCRIPTENGINE_Get();
    state.script.started = 0;
    engine.ReleaseEngineBuffer(0);
    engine.ReleaseEngineBuffer(1);
    engine.Stop();
    ClearPanelValues();
    RemovePanel();
    DIR_SyncScriptEntities();
  }
  return 0;
}

bool DIR_HasNoScript() { return state.script.currentIndex < 0 && state.script.currentId < 0; }

bool DIR_IsScriptIdle() { return DIR_HasNoScript() || !state.script.running; }

bool DIR_IsReplayScript() {
  const uint8_t* script = SCRIPTENGINE_Get().CurrentScript();
  // Seven bytes include the closing zero, so a longer name that merely begins with REPLAY does not
  // match.
  return script && std::memcmp(script + kScriptNameOffset, "REPLAY", 7) == 0;
}

uint32_t DIR_GetScriptValue(int index) {
  DSCRIPT_CATEGORY* category = state.bankLoaded ? state.bank->GetDirCategory(index) : nullptr;
  return category && category->entryCount > 0 ? SCRIPT_FirstEntryInfo(category)->value : 0;
}

void DIR_SetScriptFlag(int32_t value) { state.flag = value; }

int32_t DIR_GetScriptFlag() { return state.flag; }

void DIR_SetScriptPanelShown(bool shown) { state.showPanel = shown; }

bool DIR_IsScriptPanelShown() { return state.showPanel; }

void DIR_SetAIHold(bool on) { state.aiHold = on; }

bool DIR_IsAIHeld() { return state.aiHold; }

void DIR_SetScriptUpdate(bool on) { state.scriptUpdate = on; }

bool DIR_IsScriptUpdateOn() { return state.scriptUpdate; }

// Copies each entity's active flag to its AI object, then hands back the entities the script moved
// and has let go: the trajectory takes its placement from the path and the object's animation is
// finished.
void DIR_SyncScriptEntities() {
  ScriptEngine& engine = SCRIPTENGINE_Get();
  const int entities = engine.EntityCount() < SCRIPT_ENTITIES ? engine.EntityCount() : SCRIPT_ENTITIES;
  for (int handle = 0; handle < entities; ++handle) {
    ScriptEntity* entity = engine.Entity(handle);
    CAIObject* object = AI_GetObject(handle);
    if (!entity) continue;
    if (object) object->fields.scriptControlled = entity->active;
    if (entity->active || !entity->moved) continue;
    if (handle < AI_CROWD_GUY && object) {
      if (CAITrajectory* trajectory = AITRAJ_Get(handle)) trajectory->TakePlacementFromPath();
      object->FinishAnimation();
    }
    // Cleared even for handles from AI_CROWD_GUY up or without an object, which get no hand-back;
    // this makes the hand-back happen once per move.
    entity->moved = 0;
  }
}

void DIR_UpdateScriptDisplay() {
  ScriptEngine& engine = SCRIPTENGINE_Get();
  if (!services->storyPresenting() && services->presentationRequested()) engine.Finish(0);
  if (!engine.FirstBufferLoading()) engine.ReleaseEngineBuffer(1);
  // The director update of the playing script, once a simulation frame while switched on.
  if (state.script.running && state.scriptUpdate) engine.Update();
  // Only running is cleared at the script's end; started stays set, so the next DIR_UpdateScript
  // outside gameplay still releases the engine's buffers. Clearing it before the panel code also
  // takes the panel down in the same step.
  if (state.script.running && engine.HasEnded()) state.script.running = 0;
  DIR_SyncScriptEntities();
  ClearPanelValues();
  if (state.showPanel && state.script.running) {
    if (state.panelItem < 0)
      state.panelItem = RENDER_Add2DItem(kPanelX, kPanelY, kPanelWidth, kPanelHeight, DrawPanel, PanelNotify, -1,
                                         nullptr, SCREEN2D_CLASS_GENERAL, 0);
  } else {
    RemovePanel();
  }
  // Filled whether or not the panel is shown, so DIR_GetPanelValue can be read without it.
  if (state.script.running) SetPanelValues(engine);
}

const char* DIR_GetPanelValue(int row) { return row >= 0 && row < DIR_PANEL_ROWS ? state.panel[row] : ""; }

int DIR_GetPanelItem() { return state.panelItem; }

// Goes through the resources in order from first, a negative first meaning 0, and skips names the
// sound bank already knows. It gives up at the first load that returns false, keeping the order;
// DIR_ScriptLabel calls it again at later labels to carry on.
void DIR_PreloadScriptAssets(ScriptBuffer* buffer, int first) {
  if (!buffer) return;
  ScriptEngine& engine = SCRIPTENGINE_Get();
  for (int index = first < 0 ? 0 : first; index < buffer->resourceCount; ++index) {
    for (const char* const* names : {buffer->secondNames, buffer->firstNames}) {
      const char* name = names ? names[index] : nullptr;
      if (name && !engine.SoundBankKnows(name) && !engine.LoadResource(name)) return;
    }
  }
}

// Blocks until the read is complete, running the periodic tasks between passes. Returns 0 when
// complete, the engine's own negative status on failure, and -1 when the passes run out.
int DIR_ScriptFileRead(const char* name) {
  ScriptEngine& engine = SCRIPTENGINE_Get();
  for (int pass = 0; pass < DIR_SCRIPT_READ_PASSES; ++pass) {
    const int status = engine.ReadSoundBank(name);
    if (status < 0) return status;
    if (status == SCRIPT_READ_COMPLETE) return 0;
    SYNCTASK_run(0);
  }
  PRINT_print(PRINT_GENERAL, "DIR_ScriptFileRead - \"%.64s\" still not read after %d passes\n", name ? name : "",
              DIR_SCRIPT_READ_PASSES);
  return -1;
}

// Advances the loading slot's label count, passes the label to the engine and preloads what comes
// next. Does nothing between CDirScriptSlot::Stop and the next Start, when no slot is loading.
void DIR_ScriptLabel(const char* name) {
  if (!name || std::strncmp(name, DIR_SCRIPT_SOUND_LABEL, 9) == 0 || !state.loadingSlot) return;
  ScriptEngine& engine = SCRIPTENGINE_Get();
  CDirScriptSlot* loading = state.loadingSlot;
  // A label that arrives while the sound bank is busy keeps the following one from being counted.
  // From 0, a first label with the bank busy gives 1, the second leaves 1, and a third gives 2 if
  // the bank was free at the second.
  if (state.skipLabel)
    state.skipLabel = false;
  else
    ++loading->loadCounter_;
  if (engine.SoundBankBusy()) state.skipLabel = true;
  engine.HandLabel(name);
  DIR_PreloadScriptAssets(loading->Buffer(), loading->loadCounter_);
  // The other slot is preloaded after the loading one, from its first resource, since its script
  // has not begun.
  for (CDirScriptSlot& other : slots)
    if (&other != loading) DIR_PreloadScriptAssets(other.Buffer(), 0);
}

const DirScriptState& DIR_GetScriptState() { return state.script; }

void DIR_SetScriptServices(const DirScriptServices* replacement) {
  services = replacement ? replacement : &kLeastServices;
}

// The slots.

CDirScriptSlot* CDirScriptSlot::Get(int slot) { return slot >= 0 && slot < kSlots ? &slots[slot] : nullptr; }

// More than a search: Load claims a free slot for the request and only compares in a used one. The
// result is -1 when no slot matches or can load the script.
int CDirScriptSlot::Find(const DirScriptRequest& request) {
  for (int slot = 0; slot < kSlots; ++slot)
    if (slots[slot].Load(request)) return slot;
  return -1;
}

// In a used slot this only tells whether the same request is held, parameters included. In a free
// one it loads the script, and the slot stays free if the bank does not have it. The line-up must
// be filled beforehand, as the cast is read from its entries; a negative entry gives an empty cast
// place.
bool CDirScriptSlot::Load(const DirScriptRequest& request) {
  if (inUse_)
    return request.id == request_.id && request.index == request_.index &&
           std::memcmp(request.parameters, request_.parameters, sizeof request.parameters) == 0;
  DSCRIPT_HEADER* script = state.bankLoaded ? state.bank->GetDirScript(request.id, request.index) : nullptr;
  if (!script) return false;
  request_ = request;
  inUse_ = true;
  ScriptEngine& engine = SCRIPTENGINE_Get();
  int castCount = state.bank->GetDirCategory(request.id)->localEntityCount;
  if (castCount > DIR_SCRIPT_MAX_CAST) castCount = DIR_SCRIPT_MAX_CAST;
  ScriptEntity* cast[DIR_SCRIPT_MAX_CAST];
  for (int index = 0; index < castCount; ++index) {
    const int32_t handle = LINEUP_GetEntry(index);
    cast[index] = handle >= 0 ? engine.Entity(handle) : nullptr;
  }
  engine.LoadScript(*script, cast, castCount, &buffer_);
  // A parameter at or above its limit becomes 0: with limit 3, 2 is kept and 3 turns into 0.
  // request_ keeps the values as asked, so a repeated request still matches.
  for (int i = 0; i < SCRIPT_BUFFER_PARAMETERS; ++i)
    buffer_.parameters[i] = request.parameters[i] < buffer_.limits[i] ? request.parameters[i] : 0;
  DIR_PreloadScriptAssets(&buffer_, 0);
  return true;
}

// Only selects the script; DIR_StartScript afterwards hands over the buffer of the slot remembered
// here. An unused slot is remembered too but selects nothing.
void CDirScriptSlot::Start(int slot) {
  CDirScriptSlot* s = Get(slot);
  state.loadingSlot = s;
  if (s && s->inUse_) DIR_SelectScript(s->request_.id, s->request_.index);
}

// Whichever slot is named, no slot counts as loading afterwards. The buffer is released before
// Clear, which would overwrite the record the engine needs for it.
void CDirScriptSlot::Stop(int slot) {
  CDirScriptSlot* s = Get(slot);
  state.loadingSlot = nullptr;
  if (!s || !s->inUse_) return;
  SCRIPTENGINE_Get().ReleaseBuffer(&s->buffer_);
  s->Clear();
}

void CDirScriptSlot::Reset() {
  for (CDirScriptSlot& slot : slots) slot.Clear();
  state.loadingSlot = nullptr;
}

// Resets the record without telling the engine; releasing the buffer is left to Stop.
void CDirScriptSlot::Clear() {
  request_ = DirScriptRequest{};
  buffer_ = ScriptBuffer{};
  inUse_ = false;
  loadCounter_ = 0;
}
