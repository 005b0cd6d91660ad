/*
 * Keeps animation scripts from the archive in memory, each in a slot together with its animation
 * bank and name map. RequestLoad or Hold names a slot and starts its member loads; Poll moves them
 * along, while GetScriptData and FindAnimEntry wait for the ones still running. The script and
 * entry pointers they return lead into memory that SlotUnload releases. Loading goes through a
 * ScriptMemberSource, so the slot logic is the same for asynchronous and immediate reads.
 */
#include "scripts/script_bank_slots.h"

#include <cstdio>
#include <cstring>

#include "platform/files/asyncload.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"
#include "scripts/script_memory.h"
#include "scripts/script_records.h"

namespace {

// The order must match ScriptSlotMember, since the member number picks the format.
constexpr const char* kSlotMemberFormats[SCRIPTSLOT_MEMBERS] = {"%s|%s.o", "%s|%s.abk", "%s|%s.map"};
constexpr int kSlotQueue = 150;
constexpr int kSlotScriptQueue = 149;
// 40 - 4 = 36 bytes follow the key, of which at most 35 are read as the name.
constexpr size_t kMapNameBytes = SCRIPTSLOT_MAP_ENTRY_BYTES - 4;
constexpr size_t kMapNameChars = 35;

// A member load: through the asynchronous loader once the game has started
// it, else read at once (tools and tests without the loader).
struct ArchiveMemberLoad {
  // Null marks a member read at once; its bytes are then in data and size.
  AsyncLoadRequest* request = nullptr;
  uint8_t* data = nullptr;
  int32_t size = 0;
};

class ArchiveMemberSource : public ScriptMemberSource {
 public:
  // With the file system not running each member counts as absent, so no load is started for it.
  int32_t Size(const char* path) override { return FILESYS_isrunning() ? FILELOC_existsquiet(path) : 0; }
  void* Start(const char* path, uint32_t flags, int queue) override {
    auto* load = new ArchiveMemberLoad;
    if (g_AsyncLoader.requests[0]) {
      load->request = ASYNCLOAD_start(&g_AsyncLoader, path, flags, queue);
      if (!load->request) {
        delete load;
        return nullptr;
      }
    } else {
      // A read that fails here still yields a handle; the failure shows up in State as kFailed.
      load->data = static_cast<uint8_t*>(FILELOC_loadpacklen(path, flags, &load->size));
    }
    return load;
  }
  LoadState State(void* handle) override {
    const ArchiveMemberLoad* load = static_cast<ArchiveMemberLoad*>(handle);
    if (!load->request) return load->data ? kDone : kFailed;
    const int state = load->request->state.load();
    if (state == ASYNCLOAD_DONE) return kDone;
    // An idle request counts as failed, because reporting it as pending would keep Poll waiting on
    // it.
    return state == ASYNCLOAD_FAILED || state == ASYNCLOAD_IDLE ? kFailed : kPending;
  }
  void Wait(void* handle) override {
    const ArchiveMemberLoad* load = static_cast<ArchiveMemberLoad*>(handle);
    if (load->request) ASYNCLOAD_wait(load->request);
  }
  uint8_t* Data(void* handle, int32_t* size) override {
    const ArchiveMemberLoad* load = static_cast<ArchiveMemberLoad*>(handle);
    if (!load->request) {
      *size = load->size;
      return load->data;
    }
    if (load->request->state.load() != ASYNCLOAD_DONE || !load->request->buffer) return nullptr;
    *size = load->request->fileSize;
    return load->request->buffer;
  }
  void Cancel(void* handle) override {
    auto* load = static_cast<ArchiveMemberLoad*>(handle);
    if (load->request) {
      ASYNCLOAD_cancel(load->request);
      // The wait follows the cancel so that the loader is finished with the request before its
      // handle is deleted.
      ASYNCLOAD_wait(load->request);
    }
    if (load->data) MEM_free(load->data);
    delete load;
  }
};

}  // namespace

ScriptMemberSource& SCRIPTSLOT_ArchiveSource() {
  static ArchiveMemberSource source;
  return source;
}

void SCRIPTSLOT_BaseName(const uint8_t* field, size_t bytes, char out[SCRIPTSLOT_ANIM_NAME_CHARS]) {
  size_t length = 0;
  // The suffix is judged on at most 35 characters and the 32-character limit applied afterwards,
  // so a 34-character name ending in "_r" keeps its whole 32-character base. "walk_t" gives
  // "walk", and "_r" alone gives an empty name.
  const size_t most = bytes < kMapNameChars ? bytes : kMapNameChars;
  while (length < most && field[length]) ++length;
  if (length >= 2 && field[length - 2] == '_' &&
      (field[length - 1] == 'r' || field[length - 1] == 't' || field[length - 1] == 'e'))
    length -= 2;
  if (length > SCRIPTSLOT_ANIM_NAME_CHARS - 1) length = SCRIPTSLOT_ANIM_NAME_CHARS - 1;
  std::memcpy(out, field, length);
  // Zeroes the rest of the buffer, at least one byte, which also terminates the name.
  std::memset(out + length, 0, SCRIPTSLOT_ANIM_NAME_CHARS - length);
}

void CScriptAnimEntry::Init(const char* mapName, int number, int channel) {
  SCRIPT_CopyName(name, sizeof name, mapName);
  entry = static_cast<uint32_t>(number) & 0xFFFFu;
  flagChannel = static_cast<int16_t>(channel);
}

CScriptBankSlots::CScriptBankSlots(const char* archive, ScriptMemberSource& source) : source_(source) {
  SCRIPT_CopyName(archive_, sizeof archive_, archive);
}

CScriptBankSlots::~CScriptBankSlots() {
  for (int slot = 0; slot < SCRIPTSLOT_COUNT; ++slot) SlotUnload(slot);
}

// Overwrites the slot without freeing anything, so entries and load handles must be released
// first, as SlotUnload does.
void CScriptBankSlots::Clear(int slot) { slots_[slot] = CScriptBankSlot{}; }

int CScriptBankSlots::FindSlot(const char* name) const {
  if (!name) return -1;
  for (int slot = 0; slot < SCRIPTSLOT_COUNT; ++slot)
    if (slots_[slot].state != SCRIPTSLOT_FREE && std::strncmp(slots_[slot].name, name, SCRIPTSLOT_NAME_CHARS) == 0)
      return slot;
  return -1;
}

void CScriptBankSlots::SlotName(int slot, const char* name) {
  Clear(slot);
  CScriptBankSlot& s = slots_[slot];
  SCRIPT_CopyName(s.name, sizeof s.name, name);
  for (int m = 0; m < SCRIPTSLOT_MEMBERS; ++m) {
    char path[96];
    std::snprintf(path, sizeof path, kSlotMemberFormats[m], archive_, s.name);
    // An empty member is treated like a missing one and is never requested.
    s.sizes[m] = source_.Size(path);
    s.exists[m] = s.sizes[m] > 0;
  }
  s.state = SCRIPTSLOT_NAMED;
}

void CScriptBankSlots::SlotStartLoads(int slot) {
  CScriptBankSlot& s = slots_[slot];
  for (int m = 0; m < SCRIPTSLOT_MEMBERS; ++m) {
    if (!s.exists[m]) continue;
    char path[96];
    std::snprintf(path, sizeof path, kSlotMemberFormats[m], archive_, s.name);
    // A refused start leaves the request null; the slot still goes to loading and later ends up
    // loaded without that member's data.
    s.requests[m] = source_.Start(path, SCRIPTSLOT_LOAD_FLAGS, m == SCRIPTSLOT_SCRIPT ? kSlotScriptQueue : kSlotQueue);
  }
  s.state = SCRIPTSLOT_LOADING;
}

void CScriptBankSlots::Wait(CScriptBankSlot& s, int m) {
  if (!s.requests[m]) return;
  source_.Wait(s.requests[m]);
  int32_t size = 0;
  s.data[m] = source_.State(s.requests[m]) == ScriptMemberSource::kDone ? source_.Data(s.requests[m], &size) : nullptr;
  // The size looked up by name gives way to the size actually loaded, which BuildEntries relies on
  // as its bound.
  if (s.data[m]) s.sizes[m] = size;
}

void CScriptBankSlots::BuildEntries(CScriptBankSlot& s) {
  const uint8_t* map = s.data[SCRIPTSLOT_MAP];
  if (!map || s.sizes[SCRIPTSLOT_MAP] < 4) return;
  // The count cannot claim more entries than the member holds.
  const uint32_t count = GetLE32(map);
  // An 84-byte map has room for (84 - 4) / 40 = 2 entries, so a count of 5 is cut to 2.
  const uint32_t room = static_cast<uint32_t>(s.sizes[SCRIPTSLOT_MAP] - 4) / SCRIPTSLOT_MAP_ENTRY_BYTES;
  if (count > room)
    PRINT_print(PRINT_GENERAL, "CScriptBankSlots::BuildEntries - %s.map counts %u entries, holds %u\n", s.name,
                count, room);
  const int32_t entries = static_cast<int32_t>(count < room ? count : room);
  if (entries == 0) return;
  void* block = SCRIPT_Alloc("CScriptBankSlot::CScriptAnimEntry", sizeof(CScriptAnimEntry) * entries, 0);
  // entryCount is still 0 here, so lookups in a slot without entries find nothing.
  if (!block) return;
  s.mapEntries = map + 4;
  s.entryCount = entries;
  s.entries = static_cast<CScriptAnimEntry*>(block);
  for (int32_t i = 0; i < entries; ++i) {
    char base[SCRIPTSLOT_ANIM_NAME_CHARS];
    SCRIPTSLOT_BaseName(s.mapEntries + i * SCRIPTSLOT_MAP_ENTRY_BYTES + 4, kMapNameBytes, base);
    // The block is raw memory, so each entry is constructed in place, and SlotUnload runs the
    // destructors before freeing it.
    new (&s.entries[i]) CScriptAnimEntry();
    s.entries[i].Init(base, i, s.flagChannel);
  }
}

// Brings a named or loading slot to loaded, blocking until its members are done or failed. Loaded
// does not mean usable: script, module and entries stay null when their member gave no data. Free
// and already loaded slots are left alone.
void CScriptBankSlots::SlotFinish(int slot) {
  CScriptBankSlot& s = slots_[slot];
  if (s.state == SCRIPTSLOT_NAMED) SlotStartLoads(slot);
  if (s.state != SCRIPTSLOT_LOADING) return;
  for (int m = 0; m < SCRIPTSLOT_MEMBERS; ++m)
    if (s.exists[m]) Wait(s, m);
  s.script = s.data[SCRIPTSLOT_SCRIPT];
  s.module = s.data[SCRIPTSLOT_MODULE];
  if (s.exists[SCRIPTSLOT_MAP]) BuildEntries(s);
  s.state = SCRIPTSLOT_LOADED;
}

void CScriptBankSlots::SlotUnload(int slot) {
  CScriptBankSlot& s = slots_[slot];
  if (s.entries) {
    for (int32_t i = 0; i < s.entryCount; ++i) s.entries[i].~CScriptAnimEntry();
    SCRIPT_Free(s.entries);
  }
  // Cancelling frees the member data that script, module and mapEntries point into.
  for (void* request : s.requests)
    if (request) source_.Cancel(request);
  Clear(slot);
}

void CScriptBankSlots::Poll() {
  for (int slot = 0; slot < SCRIPTSLOT_COUNT; ++slot) {
    CScriptBankSlot& s = slots_[slot];
    if (s.state == SCRIPTSLOT_NAMED) {
      SlotStartLoads(slot);
    } else if (s.state == SCRIPTSLOT_LOADING) {
      // Without a script there is nothing to wait for.
      if (!s.exists[SCRIPTSLOT_SCRIPT]) {
        s.state = SCRIPTSLOT_LOADED;
        continue;
      }
      auto done = [&](int m) {
        // A load that never started or has failed counts as done, otherwise the slot would stay in
        // loading for good.
        return !s.requests[m] || source_.State(s.requests[m]) != ScriptMemberSource::kPending;
      };
      // The bank is of use only with both its module and its map, so the two are checked together
      // or not at all.
      const bool bank = s.exists[SCRIPTSLOT_MODULE] && s.exists[SCRIPTSLOT_MAP];
      if (done(SCRIPTSLOT_SCRIPT) && (!bank || (done(SCRIPTSLOT_MODULE) && done(SCRIPTSLOT_MAP)))) SlotFinish(slot);
    }
  }
}

int CScriptBankSlots::FirstFreeSlot() {
  Poll();
  for (int slot = 0; slot < SCRIPTSLOT_COUNT; ++slot)
    if (!slots_[slot].keep && slots_[slot].state == SCRIPTSLOT_FREE) return slot;
  return -1;
}

// A kept load takes the first slot that is not kept, even one in use, whose script pointers then
// become invalid; an ordinary load takes only a free slot. False when the name already has a slot
// or none can be taken. True means the slot was assigned, not that its members exist.
bool CScriptBankSlots::RequestLoad(const char* name, bool keep) {
  if (!name || FindSlot(name) >= 0) return false;
  int slot = -1;
  if (keep) {
    for (int i = 0; i < SCRIPTSLOT_COUNT && slot < 0; ++i)
      if (!slots_[i].keep) slot = i;
  } else {
    slot = FirstFreeSlot();
  }
  if (slot < 0) return false;
  SlotUnload(slot);
  SlotName(slot, name);
  SlotStartLoads(slot);
  // Set last, because SlotName clears the whole slot, this flag included.
  slots_[slot].keep = keep;
  return true;
}

bool CScriptBankSlots::Hold(const char* name) {
  const int slot = FindSlot(name);
  if (slot < 0) return RequestLoad(name, true);
  slots_[slot].keep = true;
  return true;
}

// Only one name is tracked: a failure of another name restarts the count at 1.
void CScriptBankSlots::CountFailure(const char* name) {
  if (std::strncmp(failedName_, name, SCRIPTSLOT_NAME_CHARS) != 0) {
    SCRIPT_CopyName(failedName_, sizeof failedName_, name);
    failedCount_ = 0;
  }
  ++failedCount_;
}

uint8_t* CScriptBankSlots::GetScriptData(const char* name) {
  const int slot = FindSlot(name);
  if (slot < 0) return nullptr;
  CScriptBankSlot& s = slots_[slot];
  // Skips SlotFinish, which would wait for the bank members although there is no script to return.
  if (s.state == SCRIPTSLOT_LOADING && !s.exists[SCRIPTSLOT_SCRIPT]) s.state = SCRIPTSLOT_LOADED;
  if (s.state != SCRIPTSLOT_LOADED) SlotFinish(slot);
  if (!s.script) {
    // Counts once per call that finds no script, so asking again for the same loaded slot adds
    // another failure.
    CountFailure(s.name);
    return nullptr;
  }
  // Success ends the run of failures; with the name emptied, GaveUp is false and the next failure
  // starts a new count.
  if (std::strncmp(failedName_, s.name, SCRIPTSLOT_NAME_CHARS) == 0) failedName_[0] = 0;
  return s.script;
}

bool CScriptBankSlots::GaveUp(const char* name) const {
  return name && failedName_[0] && std::strncmp(failedName_, name, SCRIPTSLOT_NAME_CHARS) == 0 &&
         failedCount_ >= SCRIPTSLOT_MOST_ATTEMPTS;
}

void CScriptBankSlots::Unload(const char* name) {
  const int slot = FindSlot(name);
  if (slot >= 0) SlotUnload(slot);
}

// Goes from key to map entry to base name, then to the first entry with that base, so the variants
// of one animation share a single object. With "walk_r" as entry 0 and "walk_t" as entry 1, the
// key of either returns entry 0. Waits for the slot's load if it is unfinished.
CScriptAnimEntry* CScriptBankSlots::FindAnimEntry(const char* name, uint32_t key) {
  const int slot = FindSlot(name);
  if (slot < 0) return nullptr;
  CScriptBankSlot& s = slots_[slot];
  if (s.state != SCRIPTSLOT_LOADED) SlotFinish(slot);
  for (int32_t i = 0; i < s.entryCount; ++i) {
    const uint8_t* entry = s.mapEntries + i * SCRIPTSLOT_MAP_ENTRY_BYTES;
    if (GetLE32(entry) != key) continue;
    char base[SCRIPTSLOT_ANIM_NAME_CHARS];
    SCRIPTSLOT_BaseName(entry + 4, kMapNameBytes, base);
    for (int32_t k = 0; k < s.entryCount; ++k)
      if (std::strcmp(s.entries[k].name, base) == 0) return &s.entries[k];
    return nullptr;
  }
  return nullptr;
}

bool CScriptBankSlots::TwoHeld() const {
  int kept = 0;
  for (const CScriptBankSlot& s : slots_) kept += s.keep ? 1 : 0;
  // Exactly two: three kept slots give false.
  return kept == 2;
}
