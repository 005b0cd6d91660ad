#pragma once
// Puts the sound library's process-wide state back as a new process has it:
// the device probe not yet run, the default configuration not yet taken, the
// output's latency estimate and tick schedule at their starting values. Tests
// that start the library call it first, so that they pass in any order and
// many to a process. Only while the library does not run.

#include "sound/core/state.h"
#include "sound/output/output_state.h"

inline void reloadSoundLibrary() {
  snd = SndState{};
  output = SndOutput{};
}
