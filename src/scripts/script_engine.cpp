/*
 * Plays director scripts with two players. The preparer, owned here, turns a script and its cast
 * into a play request kept in a slot under the caller's buffer; the entity database's director
 * player later attaches that request and runs it. SetBank makes both players, so it comes first,
 * followed by LoadScript, HandBuffer, Play and an Update per frame. The sound-bank members give
 * fixed answers. SCRIPTENGINE_Get returns one static engine unless another has been installed.
 */
#include "scripts/script_engine.h"

#include <optional>

#include "anim/player/player_part.h"
#include "scripts/dir_script_player.h"
#include "scripts/script_entity_db.h"

namespace {

// The number of buffers that can hold a request at once; a further LoadScript fails until one is
// released.
constexpr int kBuffers = 4;

class DirectorScriptEngine : public ScriptEngine {
 public:
  int EntityCount() const override { return SCRIPT_ENTITIES; }
  ScriptEntity* Entity(int index) override { return index >= 0 && index < SCRIPT_ENTITIES ? &entities_[index] : nullptr; }
  ScriptEntity* ExtraEntity(int index) override {
    return index >= 0 && index < SCRIPT_EXTRA_ENTITIES ? &extras_[index] : nullptr;
  }
  void SetHooks(ScriptCallHook, ScriptRandomHook) override {}
  void SetBankCallbacks(ScriptReadHook, ScriptLabelHook) override {}
  void SetSoundLabel(const char*) override {}

  // Takes the path of a bank change, so playback stops and the database goes while the entity
  // records still exist.
  ~DirectorScriptEngine() override { SetBank(nullptr); }

  void SetBank(CBankFileScriptDataManager* bank) override {
    // Playback stops before the slots are cleared, because the attached request lives in one of
    // them. The player belongs to the database, so its pointer is dropped before the database is
    // destroyed.
    if (player_) player_->DirStop();
    for (Prepared& prepared : prepared_) prepared = Prepared{};
    handed_ = nullptr;
    player_ = nullptr;
    preparer_.reset();
    // Needed before SCRIPTDB_Create, which hands back an existing database and would ignore the
    // new bank.
    SCRIPTDB_Destroy();
    bank_ = bank;
    if (!bank) return;
    CZYVScriptEntityDatabase* database = SCRIPTDB_Create(bank);
    player_ = database ? database->DirPlayer() : nullptr;
    // Gets no animation players: it just builds requests and plays nothing.
    preparer_.emplace(bank, nullptr, 0);
    // Both players are new here and have not yet been given the stored settings.
    ApplySettings();
  }

  bool LoadScript(const DSCRIPT_HEADER& script, ScriptEntity* const* cast, int castCount,
                  ScriptBuffer* buffer) override {
    // The slot stays with the buffer even when the load fails, until ReleaseBuffer or SetBank
    // frees it.
    Prepared* slot = SlotOf(buffer, true);
    if (!slot || !preparer_) return false;
    // A buffer loaded again reuses its slot, so the former request has to go first.
    slot->request.Clear();
    BindEntities();
    CAnimScriptEntityPlayer* local[kMostCast] = {};
    // Places without a cast member stay null, and members past the 64th are left out.
    for (int i = 0; cast && i < castCount && i < kMostCast; ++i) local[i] = EntityPlayerOf(cast[i]);
    if (!preparer_->Bind(const_cast<DSCRIPT_HEADER*>(&script), local, nullptr)) return false;
    preparer_->Prepare(&slot->request, DIRPLAY_RECORDED);
    // One preparer serves all buffers, so it is stopped at once; the outcome is read from the
    // request alone.
    preparer_->DirStop();
    buffer->loaded = slot->request.script != nullptr;
    return buffer->loaded;
  }
  void ReleaseBuffer(ScriptBuffer* buffer) override {
    if (Prepared* slot = SlotOf(buffer, false)) *slot = Prepared{};
    // HasScript reads through this pointer, so it must not outlast the release.
    if (handed_ == buffer) handed_ = nullptr;
    *buffer = ScriptBuffer{};
  }
  int ReadSoundBank(const char*) override { return SCRIPT_READ_COMPLETE; }
  bool SoundBankKnows(const char*) override { return true; }
  bool LoadResource(const char*) override { return true; }
  bool SoundBankBusy() override { return false; }
  void HandLabel(const char*) override {}

  // Keeps the pointer without copying, so the buffer must live until it is released or another is
  // handed over.
  void HandBuffer(ScriptBuffer* buffer) override { handed_ = buffer; }
  bool HasScript() override {
    // The loaded flag alone is not enough: SetBank empties the slots but does not touch the
    // callers' buffers, whose flags may still be set.
    const Prepared* slot = handed_ && handed_->loaded ? SlotOf(handed_, false) : nullptr;
    return slot && slot->request.script;
  }
  void Play() override {
    if (!HasScript() || !player_) return;
    BindEntities();
    // HasScript has already found the slot, so the lookup cannot give null. The first entry is
    // made current only when the request was attached.
    if (player_->Attach(&SlotOf(handed_, false)->request)) player_->NextEntry();
  }
  void Update() override {
    if (player_ && player_->BoundScript()) player_->DirUpdate();
  }
  void Stop() override {
    if (player_) player_->DirStop();
  }
  void Finish(int) override { Stop(); }
  // Also true without a bank, so a caller waiting for the end is not held up.
  bool HasEnded() override { return !player_ || !player_->BoundScript(); }
  void SetPlayerSettings(int first, int second) override {
    reroll_ = first != 0;
    rotate_ = second != 0;
    ApplySettings();
  }
  const uint8_t* CurrentScript() override {
    return player_ ? reinterpret_cast<const uint8_t*>(player_->GetCurrentEntryInfo()) : nullptr;
  }
  const char* SubScriptName() override {
    const DSCRIPT_ENTRY_INFO* info = player_ ? player_->GetCurrentEntryInfo() : nullptr;
    return info ? info->name : nullptr;
  }
  const char* VariationName(int* number, int* count) override {
    const DSCRIPT_ENTRY_INFO* info = player_ ? player_->GetCurrentEntryInfo() : nullptr;
    const char* name = player_ ? player_->GetCurrentVariantName() : nullptr;
    // number and count are left untouched when null is returned.
    if (!info || !name) return nullptr;
    *number = info->currentVariant;
    *count = info->variantCount;
    return name;
  }
  bool FirstBufferLoading() override { return false; }
  void ReleaseEngineBuffer(int) override {}
  const char* CurrentItemName(int which) override {
    if (which < 0 || which >= DIRPLAY_PLAYERS) return nullptr;
    CZYVScriptEntityDatabase* database = SCRIPTDB_Get();
    const CAnimScriptPlayer* anim = database ? database->AnimPlayer(which) : nullptr;
    const ANIMSCRIPT_HEADER* script = anim ? anim->CurrentScript() : nullptr;
    return script ? script->name : nullptr;
  }

 private:
  // Ties a request to the buffer it was prepared for; a null buffer marks a free slot.
  struct Prepared {
    const ScriptBuffer* buffer = nullptr;
    CDirPlayRequest request;
  };

  static constexpr int kMostCast = 64;

  // The records' trajectory controllers get the entity players' objects back
  // when a script lets go of them: record i is match player i, the extra
  // records the puck and the two nets.
  void BindEntities() {
    // Runs on load and again on play, so trajectories changed in the records in between are picked
    // up.
    CZYVScriptEntityDatabase* database = SCRIPTDB_Get();
    if (!database) return;
    for (int i = 0; i < SCRIPT_ENTITIES; ++i) {
      CAnimScriptSkeletonPlayer* player = database->Skeleton(i);
      if (!player) continue;
      player->SetReturnObject(entities_[i].trajectory);
      // A player without a trajectory keeps the object it was bound to, whereas the return object
      // above is replaced even by null.
      if (CTrajectory* bound = ANIM_GetPlayerTrajectory(i)) player->SetBoundObject(bound);
    }
    for (int k = 0; k < SCRIPT_EXTRA_ENTITIES; ++k)
      if (CAnimScriptObjectPlayer* object = database->Object(SCRIPTDB_PUCK + k))
        object->SetReturnObject(extras_[k].trajectory);
  }
  CAnimScriptEntityPlayer* EntityPlayerOf(const ScriptEntity* entity) {
    CZYVScriptEntityDatabase* database = SCRIPTDB_Get();
    if (!database || !entity) return nullptr;
    // The index comes from the record's address: entity 5 of the array gives skeleton 5, and extra
    // record 1 gives the object after the puck. A record from outside both arrays has no player.
    if (entity >= entities_ && entity < entities_ + SCRIPT_ENTITIES) return database->Skeleton(static_cast<int>(entity - entities_));
    if (entity >= extras_ && entity < extras_ + SCRIPT_EXTRA_ENTITIES)
      return database->Object(SCRIPTDB_PUCK + static_cast<int>(entity - extras_));
    return nullptr;
  }

  // Looks for the buffer's own slot before taking a free one, so a buffer never holds two.
  Prepared* SlotOf(const ScriptBuffer* buffer, bool claim) {
    if (!buffer) return nullptr;
    for (Prepared& slot : prepared_)
      if (slot.buffer == buffer) return &slot;
    if (!claim) return nullptr;
    for (Prepared& slot : prepared_)
      if (!slot.buffer) {
        slot.buffer = buffer;
        return &slot;
      }
    return nullptr;
  }
  void ApplySettings() {
    // Either may be null before a bank is set; the values then wait in the members for SetBank.
    CDirScriptPlayer* players[] = {player_, preparer_ ? &*preparer_ : nullptr};
    for (CDirScriptPlayer* player : players) {
      if (!player) continue;
      player->SetRerollVariants(reroll_);
      player->SetRotateScripts(rotate_);
    }
  }

  ScriptEntity entities_[SCRIPT_ENTITIES];
  ScriptEntity extras_[SCRIPT_EXTRA_ENTITIES];
  CBankFileScriptDataManager* bank_ = nullptr;
  // The script entity database's director player, made with the bank.
  CZYVDirScriptPlayer* player_ = nullptr;
  std::optional<CDirScriptPlayer> preparer_;
  Prepared prepared_[kBuffers];
  ScriptBuffer* handed_ = nullptr;
  bool reroll_ = false;
  bool rotate_ = true;
};

// Not owned: whoever installs an engine keeps it alive until it is replaced or null is set.
ScriptEngine* installed = nullptr;

}  // namespace

ScriptEngine& SCRIPTENGINE_Get() {
  if (installed) return *installed;
  // Built on the first call that finds nothing installed. Setting null later returns to this same
  // engine with its state intact.
  static DirectorScriptEngine engine;
  return engine;
}

void SCRIPTENGINE_Set(ScriptEngine* engine) { installed = engine; }
