// Least sound library: one output driver (slot 1) when the machine has audio
// output, the library's lock, its lock functions and configuration slots;
// nothing plays yet and no service hook is installed.
#include "sound/sound.h"

#include <mutex>

#include "host/system/system.h"

namespace {

std::mutex storeMutex;
SndLockFunction lockFunction = nullptr;
SndLockFunction unlockFunction = nullptr;
SndConfigCallback configCallbacks[SND_CONFIG_CALLBACKS];

}  // namespace

int SND_drivercheck(int slot, int* available) {
  *available = 0;
  if (slot == 1 && host::system().audioOutputAvailable()) *available = 1;
  return 0;
}

int SND_shutdown() { return 0; }

int Tovi::Lock() {
  storeMutex.lock();
  return 0;
}

int Tovi::Unlock() {
  storeMutex.unlock();
  return 0;
}

void SND_setlockfunctions(SndLockFunction lock, SndLockFunction unlock) {
  lockFunction = lock;
  unlockFunction = unlock;
}

SndLockFunction SND_lockfunction() { return lockFunction; }

SndLockFunction SND_unlockfunction() { return unlockFunction; }

void SND_setconfigcallback(int slot, SndConfigCallback callback) {
  if (slot >= 0 && slot < SND_CONFIG_CALLBACKS) configCallbacks[slot] = callback;
}

SndConfigCallback SND_configcallback(int slot) {
  return slot >= 0 && slot < SND_CONFIG_CALLBACKS ? configCallbacks[slot] : nullptr;
}

void SND_runhooks() {}
