// The Tovi store's module registration on any bytes: a refused image is left
// as it was; an accepted one binds its own names, posts, calls and sets
// through them, and unregisters with every call freed.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "sound/tovi/tovi.h"

namespace {

void ignore(const char*, ...) {}

// Blocks handed out by allocate less those given back to release. It lives across inputs, so each
// run has to bring it back to zero for the check at the end to hold.
int liveCalls = 0;
void* allocate(int32_t size, int32_t, int32_t) {
  ++liveCalls;
  return MEM_alloc("fuzz call", size, 0);
}
void release(void* block) {
  --liveCalls;
  MEM_free(block);
}
const ToviAllocator allocator{allocate, release};

void listener(const int32_t*, void*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  NSMEM_ensureinit();
  Tovi::Create();
  Tovi::SetAllocator(&allocator);
  // The extra byte keeps the request above zero for an empty input.
  auto* image = static_cast<uint8_t*>(MEM_alloc("fuzz tvi", static_cast<int32_t>(size + 1), 0));
  if (!image) return 0;
  // Registration works on this copy, which leaves the input as the reference for the comparison
  // after a refusal.
  std::memcpy(image, data, size);
  Tovi::Lock();
  const int result = Tovi::RegisterModule(image, static_cast<uint32_t>(size));
  Tovi::Unlock();
  if (result != 0) {
    if (std::memcmp(image, data, size) != 0) __builtin_trap();
  } else {
    // The entries are read straight from the registered image, so it has to stay allocated until
    // the module is unregistered.
    const auto* module = reinterpret_cast<const ToviModule*>(image);
    ToviNode* node = static_cast<ToviNode*>(MEM_alloc("fuzz node", sizeof(ToviNode), 0));
    Tovi::SetNode(node, listener, nullptr);
    const int32_t values[4] = {1, 2, 3, 4};
    // At most eight entries of each kind are tried, which bounds the work when an image declares a
    // large count.
    for (int e = 0; e < module->eventCount && e < 8; ++e) {
      ToviHandle handle;
      const ToviEntry& entry = module->events[e];
      // The name, module id and key all come from the accepted image itself, so a failed bind
      // means that registration let through an entry it cannot find again.
      if (Tovi::BindEvent(&handle, {entry.name.get(), module->moduleId, entry.key}) != 0) __builtin_trap();
      Tovi::AddEventListener(&handle, node);
      Tovi::PostEvent(&handle, values);
      // The one node serves every event in turn, so it is taken off this event before the next
      // pass adds it again.
      Tovi::RemoveEventListener(&handle, node);
    }
    for (int f = 0; f < module->functionCount && f < 8; ++f) {
      ToviHandle handle;
      const ToviEntry& entry = module->functions[f];
      if (Tovi::BindFunction(&handle, {entry.name.get(), module->moduleId, entry.key}) != 0) __builtin_trap();
      ToviCall* call = nullptr;
      // Only a call that returned 0 leaves an instance to release.
      if (Tovi::CallFunction(&handle, values, &call) == 0) Tovi::ReleaseInstance(call);
    }
    for (int v = 0; v < module->variableCount && v < 8; ++v) {
      ToviHandle handle;
      const ToviVariableEntry& entry = module->variables[v];
      if (Tovi::BindVariable(&handle, {entry.name.get(), module->moduleId, entry.key}) != 0) __builtin_trap();
      Tovi::SetVariable(&handle, v + 100);
    }
    Tovi::Lock();
    if (Tovi::UnregisterModule(image) != 0) __builtin_trap();
    Tovi::Unlock();
    MEM_free(node);
  }
  MEM_free(image);
  // The count is checked only after the module is gone, so a call still held past that point shows
  // up as a nonzero value.
  Tovi::SetAllocator(nullptr);
  if (liveCalls != 0) __builtin_trap();
  return 0;
}
