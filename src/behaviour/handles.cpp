/*
 * Keeps live objects in one fixed table and names them by number; lookup and removal compare the
 * generation, so a handle from an earlier use of a slot does not match.
 */
#include "behaviour/handles.h"

#include "behaviour/engine_host.h"

namespace {
struct HandleSlot {
  void* object;
  uint16_t generation;
  HandleKind kind;
};
HandleSlot theSlots[kMaxHandles];
}  // namespace

uint32_t AddHandle(void* object, HandleKind kind) {
  for (int32_t i = 0; i < kMaxHandles; ++i) {
    HandleSlot& slot = theSlots[i];
    if (slot.kind != HandleKind::kNone) continue;
    slot.object = object;
    slot.kind = kind;
    slot.generation = static_cast<uint16_t>(slot.generation + 1);
    // Generation 0 is skipped when the count wraps.
    if (slot.generation == 0) slot.generation = 1;
    // Slot index 2 with generation 5 gives 0x00050003.
    return static_cast<uint32_t>(slot.generation) << 16 | static_cast<uint32_t>(i + 1);
  }
  EnginePrint("AddHandle - all %d handles are in use\n", kMaxHandles);
  return 0;
}

void* FindHandle(uint32_t handle, HandleKind kind) {
  // Handle 0 wraps to 0xffffffff here and fails the range check.
  const uint32_t index = (handle & 0xffffu) - 1;
  if (index >= static_cast<uint32_t>(kMaxHandles)) return nullptr;
  const HandleSlot& slot = theSlots[index];
  if (slot.kind != kind || slot.generation != handle >> 16) return nullptr;
  return slot.object;
}

// The generation stays, so the slot's next handle differs.
void RemoveHandle(uint32_t handle) {
  const uint32_t index = (handle & 0xffffu) - 1;
  if (index >= static_cast<uint32_t>(kMaxHandles)) return;
  HandleSlot& slot = theSlots[index];
  if (slot.generation != handle >> 16) return;
  slot.object = nullptr;
  slot.kind = HandleKind::kNone;
}
