#pragma once
// The three slots that load the separately stored animation scripts from the
// script archive: per script (named by its 8-digit flat index N) the script
// N".abk", its player entities' animation bank N".o" and the bank's names
// N".map" (a 32-bit count, then 40-byte entries of a 32-bit key and a name
// of at most 35 characters). A slot is free, named (its members looked up),
// loading or loaded; a kept slot is reused only by a load that is kept too.

#include <cstdint>

// Where the slots' members come from: the script archive through the
// asynchronous loader, or a test's own source. A load is a handle.
class ScriptMemberSource {
 public:
  enum LoadState { kPending, kDone, kFailed };
  virtual ~ScriptMemberSource() = default;
  // The member's size, 0 when the archive does not hold it.
  virtual int32_t Size(const char* path) = 0;
  // Null when no load can start now.
  virtual void* Start(const char* path, uint32_t flags, int queue) = 0;
  virtual LoadState State(void* load) = 0;
  // Returns once the load is done or failed.
  virtual void Wait(void* load) = 0;
  // The data of a done load (owned by the load) and its size, else null.
  virtual uint8_t* Data(void* load, int32_t* size) = 0;
  // Stops the load and frees its data.
  virtual void Cancel(void* load) = 0;
};

// The game's source: members of the archive, loaded by the asynchronous loader.
ScriptMemberSource& SCRIPTSLOT_ArchiveSource();

constexpr int SCRIPTSLOT_COUNT = 3;
constexpr int SCRIPTSLOT_NAME_CHARS = 12;
constexpr int SCRIPTSLOT_MAP_ENTRY_BYTES = 40;
constexpr int SCRIPTSLOT_ANIM_NAME_CHARS = 33;
// A slot whose script failed this many loads reports no data.
constexpr int SCRIPTSLOT_MOST_ATTEMPTS = 3;
constexpr uint32_t SCRIPTSLOT_LOAD_FLAGS = 1293;

enum ScriptSlotState { SCRIPTSLOT_FREE = 0, SCRIPTSLOT_NAMED = 1, SCRIPTSLOT_LOADING = 2, SCRIPTSLOT_LOADED = 3 };
enum ScriptSlotMember { SCRIPTSLOT_MODULE = 0, SCRIPTSLOT_SCRIPT = 1, SCRIPTSLOT_MAP = 2, SCRIPTSLOT_MEMBERS = 3 };

// One ".map" entry's animations: the name X (the entry's name without a
// trailing "_r", "_t" or "_e"), and the bank indices of X"_r", X"_t" and
// X"_e" (-1 until the bank resolves them).
class CScriptAnimEntry {
 public:
  virtual ~CScriptAnimEntry() = default;
  virtual const char* Name() const { return name; }
  virtual uint32_t EntryWord() const { return entry & 0xFFFFu; }
  virtual int RunIndex() const { return indices[0]; }
  virtual int TurnIndex() const { return indices[1]; }
  virtual int EndIndex() const { return indices[2]; }

  void Init(const char* mapName, int number, int flagChannel);

  int16_t flagChannel = -1;
  int32_t indices[3] = {-1, -1, -1};
  char name[SCRIPTSLOT_ANIM_NAME_CHARS] = {};
  uint32_t entry = 0;
};

// X of a ".map" name: cut to 35 characters and terminated, without a
// trailing "_r", "_t" or "_e".
void SCRIPTSLOT_BaseName(const uint8_t* field, size_t bytes, char out[SCRIPTSLOT_ANIM_NAME_CHARS]);

struct CScriptBankSlot {
  char name[SCRIPTSLOT_NAME_CHARS] = {};
  const uint8_t* mapEntries = nullptr;
  uint8_t* script = nullptr;
  uint8_t* module = nullptr;
  int32_t entryCount = 0;
  CScriptAnimEntry* entries = nullptr;
  int16_t flagChannel = -1;
  void* requests[SCRIPTSLOT_MEMBERS] = {};
  bool exists[SCRIPTSLOT_MEMBERS] = {};
  int32_t sizes[SCRIPTSLOT_MEMBERS] = {};
  uint8_t* data[SCRIPTSLOT_MEMBERS] = {};
  int state = SCRIPTSLOT_FREE;
  bool keep = false;
};

class CScriptBankSlots {
 public:
  // archive: the path of the script archive ("gamedata/scripts.viv").
  CScriptBankSlots(const char* archive, ScriptMemberSource& source);
  ~CScriptBankSlots();
  CScriptBankSlots(const CScriptBankSlots&) = delete;
  CScriptBankSlots& operator=(const CScriptBankSlots&) = delete;

  int FindSlot(const char* name) const;
  void SlotName(int slot, const char* name);
  void SlotStartLoads(int slot);
  void SlotFinish(int slot);
  void SlotUnload(int slot);
  void Poll();
  int FirstFreeSlot();
  bool RequestLoad(const char* name, bool keep);
  bool Hold(const char* name);
  // The slot's script: waits for its load; null when the name has no slot or no data.
  uint8_t* GetScriptData(const char* name);
  void Unload(const char* name);
  CScriptAnimEntry* FindAnimEntry(const char* name, uint32_t key);
  bool TwoHeld() const;
  // Whether the name's loads failed often enough that the caller should stop retrying.
  bool GaveUp(const char* name) const;
  const CScriptBankSlot& Slot(int i) const { return slots_[i]; }

 private:
  void Clear(int slot);
  void BuildEntries(CScriptBankSlot& slot);

  void Wait(CScriptBankSlot& slot, int member);
  void CountFailure(const char* name);

  char archive_[64] = {};
  ScriptMemberSource& source_;
  CScriptBankSlot slots_[SCRIPTSLOT_COUNT];
  // The last name that failed and how often (kept across its slot's unloads).
  char failedName_[SCRIPTSLOT_NAME_CHARS] = {};
  int failedCount_ = 0;
};
