/*
 * Connects the sound library to the platform: Tovi's lock guards it, a repeating task runs its
 * hooks, and an exit handler shuts it down.
 */
#include "platform/app/sound_hooks.h"

#include "platform/runtime/exit_handlers.h"
#include "platform/runtime/synctask.h"
#include "sound/core/sound.h"
#include "sound/tovi/tovi.h"

namespace {

constexpr int kEmptiedConfigCallback = 2;

// Never cleared, so repeated SND_startservice calls add the task once.
bool serviceStarted = false;

int lockSound() { return Tovi::Lock(); }

int unlockSound() { return Tovi::Unlock(); }

void noConfigCallback() {}

int serviceTask(int, int) {
  SND_runhooks();
  return 0;
}

void shutDownSound() { SND_shutdown(); }

}  // namespace

int SND_setlockhooks() {
  if (SND_lockfunction() != lockSound) SND_setlockfunctions(lockSound, unlockSound);
  return 0;
}

int SND_startservice() {
  SND_setconfigcallback(kEmptiedConfigCallback, noConfigCallback);
  if (!serviceStarted) {
    SYNCTASK_add(serviceTask, 0, 1);
    serviceStarted = true;
  }
  addexithandler(shutDownSound);
  return 0;
}
