// Feeds script banks in either byte order to the bank reader and asks it
// everything a director asks: every category and script, every entry and
// variant name, each script walked and converted as a director player binds
// it, the rotations, and every animation script the bank holds inline; then
// the first director script is played to its end on recording entity players.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "script_players.h"
#include "scripts/dir_script_player.h"
#include "scripts/script_bank.h"

volatile uint32_t g_Sink = 0;

namespace {

constexpr int kTable = 1024;
constexpr int kMostUpdates = 4096;

// A record the reader handed out lies inside the input.
void CheckInside(const void* record, size_t bytes, const uint8_t* data, size_t size) {
  const auto* at = static_cast<const uint8_t*>(record);
  if (!record || at < data || bytes > size || at > data + size - bytes) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The bank is read and converted in place: copy it to an exact-size block.
  std::vector<uint8_t> bytes(data, data + size);
  const uint8_t* begin = bytes.data();
  CBankFileScriptDataManager bank(bytes.data(), bytes.size());
  uint32_t sum = static_cast<uint32_t>(bank.GetSharedEntityCount()) + static_cast<uint32_t>(bank.MaxLocalEntityCount());
  for (int c = 0; c < bank.GetDirCategoryCount(); ++c) {
    DSCRIPT_CATEGORY* category = bank.GetDirCategory(c);
    if (!category) continue;
    CheckInside(category, category->size, begin, size);
    if (!std::memchr(category->name, 0, SCRIPTBANK_NAME_CHARS)) __builtin_trap();
    for (int i = 0; i < bank.GetDirScriptCount(c); ++i) {
      DSCRIPT_HEADER* script = bank.GetDirScript(c, i);
      CheckInside(script, sizeof(DSCRIPT_HEADER), begin, size);
      if (!SCRIPT_WalkDirScript(script, bank.BytesFrom(script), category, DirScriptWalk::Convert)) __builtin_trap();
      CheckInside(script, script->size, begin, size);
      DSCRIPT_ENTRY* entry = SCRIPT_FirstEntry(script);
      for (int e = 0; e < category->entryCount; ++e, entry = SCRIPT_Next(entry)) {
        const DSCRIPT_ENTRY_INFO* info = SCRIPT_At<DSCRIPT_ENTRY_INFO>(entry->info);
        DSCRIPT_VARIANT* variant = SCRIPT_FirstVariant(entry);
        for (int v = 0; v < info->variantCount; ++v, variant = SCRIPT_Next(variant)) {
          sum += static_cast<uint32_t>(std::strlen(SCRIPT_At<DSCRIPT_VARIANT_INFO>(variant->info)->name));
          DSCRIPT_STEP* step = SCRIPT_FirstStep(variant);
          for (int s = 0; s < variant->stepCount; ++s, step = SCRIPT_Next(step)) {
            CheckInside(step, step->size, begin, size);
            for (uint32_t k = 0; k < step->eventCount; ++k) sum += SCRIPT_StepEvents(step)[k].event;
            for (int k = 0; k < SCRIPT_StepReferenceCount(step); ++k) sum += SCRIPT_StepReference(step, k);
          }
        }
      }
    }
    sum += bank.NextDirScriptIndex(c) + bank.NextDirScriptIndex(c);
  }
  for (int c = 0; c < bank.GetAnimCategoryCount(); ++c)
    for (int i = 0; i < bank.GetAnimScriptCount(c); ++i)
      if (const ANIMSCRIPT_HEADER* script = bank.GetAnimScript(c, i))
        CheckInside(script, SCRIPT_Rec32(script, 4, 0), begin, size);
  // One director script to its end.
  DSCRIPT_HEADER* first = nullptr;
  for (int c = 0; !first && c < bank.GetDirCategoryCount(); ++c) first = bank.GetDirScript(c, 0);
  if (first) {
    fuzz_scripts::AnimPlayer anim0, anim1;
    CAnimScriptPlayer* players[] = {&anim0, &anim1};
    fuzz_scripts::EntityPlayer local[4], shared[4];
    CAnimScriptEntityPlayer* localTable[kTable], *sharedTable[kTable];
    for (int k = 0; k < kTable; ++k) {
      localTable[k] = k < 4 ? &local[k] : nullptr;
      sharedTable[k] = k < 4 ? &shared[k] : nullptr;
    }
    CDirScriptPlayer director(&bank, players, 2);
    if (director.LocalEntityCount() <= kTable && director.SharedEntityCount() <= kTable &&
        director.Bind(first, localTable, sharedTable))
      for (int update = 0; update < kMostUpdates && director.DirUpdate() == 0; ++update) sum += director.FramesLeft();
  }
  g_Sink = sum;
  return 0;
}
