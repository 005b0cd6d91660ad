// A separately stored script's ".map" and ".abk" members through a bank
// slot: every key of the map looked up, then the script played on entity
// players that take every entity. Input: a 32-bit length of the ".map"
// member, the ".map" member, then the ".abk" member.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/runtime/byte_cursor.h"
#include "script_players.h"
#include "scripts/script_bank_slots.h"

// The running sum ends up here; the volatile write keeps the compiler from dropping the reads that
// feed it.
volatile uint32_t g_Sink = 0;

namespace {

// Ends the play loop even when a script's updates keep returning more than zero.
constexpr int kMostUpdates = 4096;
constexpr const char* kName = "00000001";

// Two members held in memory, each load done at once.
class HeldMembers : public ScriptMemberSource {
 public:
  // Filled before the slots are made and not resized afterwards, since Start hands out pointers to
  // these vectors and Data to their bytes.
  std::vector<uint8_t> map, script;
  int32_t Size(const char* path) override {
    const std::vector<uint8_t>* member = Find(path);
    return member ? static_cast<int32_t>(member->size()) : 0;
  }
  // The vector itself serves as the load handle, so Wait and Cancel have nothing to do; an unknown
  // path gives null, which State reports as failed.
  void* Start(const char* path, uint32_t, int) override { return const_cast<std::vector<uint8_t>*>(Find(path)); }
  LoadState State(void* load) override { return load ? kDone : kFailed; }
  void Wait(void*) override {}
  uint8_t* Data(void* load, int32_t* size) override {
    auto* member = static_cast<std::vector<uint8_t>*>(load);
    *size = static_cast<int32_t>(member->size());
    return member->data();
  }
  void Cancel(void*) override {}

 private:
  const std::vector<uint8_t>* Find(const char* path) const {
    const std::string p = path;
    const auto ends = [&p](const char* tail) {
      // The length test comes first, as the subtraction would wrap for a path shorter than the
      // tail.
      return p.size() >= std::strlen(tail) && p.compare(p.size() - std::strlen(tail), std::string::npos, tail) == 0;
    };
    // An empty member counts as absent: its size is 0 and its load fails.
    if (ends(".map") && !map.empty()) return &map;
    if (ends(".abk") && !script.empty()) return &script;
    return nullptr;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteCursor input(data, size);
  const uint32_t mapBytes = input.le32();
  // Keeps both copies below inside the input: 20 bytes with a length of 10 give 10 map bytes and 6
  // script bytes, while a length of 17 is refused because only 16 remain.
  if (!input.ok() || mapBytes > input.remaining()) return 0;
  HeldMembers members;
  members.map.assign(data + 4, data + 4 + mapBytes);
  members.script.assign(data + 4 + mapBytes, data + size);
  uint32_t sum = 0;
  // Declared after members, so it is destroyed before them.
  CScriptBankSlots slots("gamedata/scripts.viv", members);
  if (!slots.RequestLoad(kName, false)) return 0;
  const CScriptBankSlot& slot = slots.Slot(slots.FindSlot(kName));
  if (CScriptAnimEntry* none = slots.FindAnimEntry(kName, 0xFFFFFFFFu)) sum += none->EntryWord();
  for (int32_t i = 0; i < slot.entryCount; ++i) {
    CScriptAnimEntry* entry = slots.FindAnimEntry(kName, GetLE32(slot.mapEntries + i * SCRIPTSLOT_MAP_ENTRY_BYTES));
    if (entry) sum += static_cast<uint32_t>(std::strlen(entry->Name())) + entry->EntryWord();
  }
  uint8_t* bytes = slots.GetScriptData(kName);
  const size_t length = members.script.size();
  // The header must be whole before its size field can be read.
  if (bytes && length >= sizeof(ANIMSCRIPT_HEADER)) {
    auto* script = reinterpret_cast<ANIMSCRIPT_HEADER*>(bytes);
    const uint32_t claimed = SCRIPT_Rec32(script, 4, 0);
    // The claimed size comes from the input, so it must cover the header and fit the member before
    // the script is played.
    if (claimed >= sizeof(ANIMSCRIPT_HEADER) && claimed <= length) {
      // Until here these two fields hold whatever the input gave.
      script->owner = 0;
      script->entry = 0;
      fuzz_scripts::AnimPlayer player;
      const int32_t last = static_cast<int32_t>(SCRIPT_Rec16(script, 4, 10));
      sum += static_cast<uint32_t>(player.Play(ANIMSCRIPT_REQUEST{script, nullptr, 0, 0, 0, last, -1}));
      for (int update = 0; update < kMostUpdates && player.Update() > 0; ++update) ++sum;
      player.Stop();
    }
  }
  g_Sink = sum;
  return 0;
}
