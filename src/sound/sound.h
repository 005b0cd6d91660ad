#pragma once
// The sound library: output drivers, the library's lock and its service hooks.

// Clears *available, enumerates the output drivers and sets *available to 1 when
// driver slot is present; the enumeration's status (negative on failure).
int SND_drivercheck(int slot, int* available);
// Stops the library; returns 0.
int SND_shutdown();

// The store of named sound values and its mutex, which also guards the library.
class Tovi {
 public:
  // Waits for the mutex without a time limit; returns 0.
  static int Lock();
  // Releases it; returns 0.
  static int Unlock();
};

// The pair of functions through which the library takes and releases its lock.
using SndLockFunction = int (*)();
void SND_setlockfunctions(SndLockFunction lock, SndLockFunction unlock);
SndLockFunction SND_lockfunction();
SndLockFunction SND_unlockfunction();

// The five configuration callbacks copied from the library's start-up settings.
constexpr int SND_CONFIG_CALLBACKS = 5;
using SndConfigCallback = void (*)();
void SND_setconfigcallback(int slot, SndConfigCallback callback);
SndConfigCallback SND_configcallback(int slot);

// While the library runs, calls each installed service hook once, in order.
void SND_runhooks();
