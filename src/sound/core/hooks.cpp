// The hook lists: service hooks run by the game's periodic task, listeners of
// the banks' sample events, and the configuration callbacks.
#include <algorithm>

#include "platform/runtime/print.h"
#include "sound/core/state.h"

namespace {

SndConfigCallback configCallbacks[SND_CONFIG_CALLBACKS];

// Appends to a list of at most six; -9 when it is full.
template <typename Hook>
int addHook(Hook* list, uint8_t* count, Hook hook, const char* caller) {
  if (*count >= SND_MAXHOOKS) {
    PRINT_print(SND_PRINT, "%s - the list holds %d functions already\n", caller, SND_MAXHOOKS);
    return SNDERR_NOFREE;
  }
  list[(*count)++] = hook;
  return 0;
}

// Removes the first occurrence, closing the gap in order.
template <typename Hook>
int removeHook(Hook* list, uint8_t* count, Hook hook) {
  Hook* end = list + *count;
  Hook* found = std::find(list, end, hook);
  if (found == end) return 0;
  std::copy(found + 1, end, found);
  --*count;
  return 0;
}

}  // namespace

int SND_addservicehook(SndServiceHook hook) {
  return addHook(snd.serviceHooks, &snd.serviceHookCount, hook, "SND_addservicehook");
}

int SND_removeservicehook(SndServiceHook hook) {
  return removeHook(snd.serviceHooks, &snd.serviceHookCount, hook);
}

void SND_runhooks() {
  if (!snd.running) return;
  for (int i = 0; i < snd.serviceHookCount; ++i) snd.serviceHooks[i]();
}

int SND_addeventhook(SndEventHook hook) {
  if (!snd.running) return SNDERR_NOTRUNNING;
  return addHook(snd.eventHooks, &snd.eventHookCount, hook, "SND_addeventhook");
}

int SND_removeeventhook(SndEventHook hook) {
  SndLockHold hold;
  return removeHook(snd.eventHooks, &snd.eventHookCount, hook);
}

void SND_sendsampleevent(const SndSampleEvent& event) {
  for (int i = 0; i < snd.eventHookCount; ++i) snd.eventHooks[i](&event);
}

void SND_setconfigcallback(int slot, SndConfigCallback callback) {
  if (slot >= 0 && slot < SND_CONFIG_CALLBACKS) configCallbacks[slot] = callback;
}

SndConfigCallback SND_configcallback(int slot) {
  return slot >= 0 && slot < SND_CONFIG_CALLBACKS ? configCallbacks[slot] : nullptr;
}
