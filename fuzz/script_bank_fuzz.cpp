// Feeds script banks in either byte order to the bank reader and asks it
// everything a director asks: every category and script, every entry and
// variant name, each script walked and converted as a director player binds
// it, the rotations, and every animation script the bank holds inline.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "scripts/script_bank.h"

volatile int32_t g_Sink = 0;

namespace {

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
  int32_t sum = bank.GetSharedEntityCount() + bank.MaxLocalEntityCount();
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
          sum += static_cast<int32_t>(std::strlen(SCRIPT_At<DSCRIPT_VARIANT_INFO>(variant->info)->name));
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
  g_Sink = sum;
  return 0;
}
