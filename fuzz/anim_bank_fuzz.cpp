// A player bank over any module and index bytes: the module loads (or is
// refused), its "AnimationBank" records are checked before they get slots,
// the index is read by its size and resolved in its three name variants,
// and every resolved block that the library accepts is made into an object;
// event tracks fire through the game's handlers. Nothing may touch a byte
// outside the images.
//
// Input: a 16-bit little-endian index length, the index bytes, then the module.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "anim/banks/anim_bank.h"
#include "anim/banks/anim_events.h"
#include "anim/objects/animation_bank.h"
#include "platform/events/event_dispatcher.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "qxgl/loader/dynamic_loader.h"
#include "quiet_prints.h"

namespace {

void QuietError(const char*, ...) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzzing::QuietPrints();
    PRINT_seterroroutput(QuietError);
    NSMEM_ensureinit();
    EVInit();
    return AnimationBank_RegisterType(400000);
  }();
  if (!ready || size < 2 || size > (1u << 20)) return 0;
  const size_t indexBytes = data[0] | data[1] << 8;
  if (indexBytes > size - 2 || size - 2 - indexBytes == 0) return 0;
  const size_t moduleBytes = size - 2 - indexBytes;
  void* image = MEM_alloc("fuzz bank", static_cast<int32_t>(moduleBytes), 0);
  void* entries = MEM_alloc("fuzz index", static_cast<int32_t>(indexBytes ? indexBytes : 1), 0);
  if (!image || !entries) {
    MEM_free(image);
    MEM_free(entries);
    return 0;
  }
  std::memcpy(image, data + 2 + indexBytes, moduleBytes);
  std::memcpy(entries, data + 2, indexBytes);
  {
    ANIM_EventTable_Init();
    CPlayerAnimBank bank;
    KeyedBank index;
    if (AnimBank_LoadSkeleton(&bank, image, -1) &&
        KeyedBank_ReadIndex(&index, entries, static_cast<int32_t>(indexBytes), -1)) {
      bank.Resolve(&index);
      const QXGLAnim::ModuleBounds bounds(bank.Module());
      QXGLAnim::Pool& pool = *QXGLAnim::ThePool();
      for (int32_t i = 0; i < bank.ResolvedCount(); ++i) {
        const void* const* triple = bank.GetResolvedEntry(i);
        for (int v = 0; v < 3; ++v) {
          QXGLAnim::AnimObject* object = triple[v] ? pool.CreateFromData(triple[v], &bounds) : nullptr;
          if (!object) continue;
          object->FireEvents(0, 30, ANIM_GetEventHandlers(), nullptr);
          object->FireEvents(30, 2, ANIM_GetEventHandlers(), nullptr);
          pool.DestroyObject(object);
        }
      }
      for (int32_t s = 0; s < bank.GetCount(); ++s) {
        const CAnimBankSlot* slot = bank.SlotAt(s);
        uint16_t id = 0;
        PropertyNames_GetId(slot->GetPropertyNames(), "zyvflags", &id);
        for (int32_t a = 0; a < slot->GetCount() && a < 64; ++a) slot->FindIndex(slot->GetSecond(a));
      }
    }
    KeyedBank_Free(&index);
    bank.Unload();
    ANIM_EventTable_Shutdown();
  }
  MEM_free(entries);
  return 0;
}
