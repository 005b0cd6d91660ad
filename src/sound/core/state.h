#pragma once
// The sound library's one block of global state, shared by its services
// (core, voices, output, mixer). Zero at load; the core start fills it.

#include <cstdint>

#include "platform/runtime/print.h"
#include "sound/core/sound.h"

// The debug channel of the library's reports.
constexpr int SND_PRINT = PRINT_SYSTEM;

struct SndHeapHeader;
struct SndVoice;

struct SndState {
  bool running;
  SndConfig config;
  SndSettings savedSettings;
  bool configTaken;  // the first SND_getconfig of the process has run

  // Probe results.
  bool probeDone;
  uint8_t layoutPassed[SND_LAYOUTS];
  int probeResult;

  // The heap block and its header.
  void* heapBlock;
  uint32_t heapSize;
  SndHeapHeader* heap;

  // Lock.
  SndLockFunction lockEnter;
  SndLockFunction lockLeave;
  uint8_t lockDepth;

  uint8_t masterVolume;
  uint32_t tickStamp;  // control ticks of the output

  SndServiceHook serviceHooks[SND_MAXHOOKS];
  uint8_t serviceHookCount;
  SndEventHook eventHooks[SND_MAXHOOKS];
  uint8_t eventHookCount;
  void (*shutdownHooks[SNDHOOK_COUNT])();

  int selectedLayout = 1;  // stereo

  // Derived by the configuration's validation.
  int voiceCount;
  float controlStep;  // 10 / control period
  bool hardwareInUse;
  bool processor3DNow;

  // Tables the core start allocates.
  SndVoice* voices;
  void* bankSlots;
};

extern SndState snd;

// Holds the library lock for a scope.
class SndLockHold {
 public:
  SndLockHold() { SND_lock(); }
  ~SndLockHold() { SND_unlock(); }
  SndLockHold(const SndLockHold&) = delete;
  SndLockHold& operator=(const SndLockHold&) = delete;
};

// The heap's layout in its block (core/heap.cpp).
void SND_heapinit(void* block, uint32_t size);
// Runs the device probe once per process (core/probe.cpp).
void SND_probe();
// Brings a configuration's settable part within its device limits (core/config.cpp).
void SND_validateconfig(SndConfig* config);
