#pragma once
// The animation library's start and stop: the pool, and the run-time type
// "AnimationBank" through which the module loader prepares every bank record
// of a module as it loads.
//   bank record: offset 4 animation count n; offset 12 the 32-bit address of
//   n addresses of data blocks (the rest is the banks' own).

#include <cstdint>

#include "anim/pool/pool.h"

class DynamicLoader;

namespace QXGLAnim {

// The library's pool, null before AnimationBank_RegisterType.
Pool* ThePool();

}  // namespace QXGLAnim

// Makes the pool of that many bytes and registers "AnimationBank"; false when
// either failed (nothing kept).
bool AnimationBank_RegisterType(int32_t poolSize);
void AnimationBank_UnregisterType();
// Fixes up every data block of the bank, the last first; blocks or tables
// outside the module's sections are refused with a message.
void AnimationBank_Construct(void* bank, DynamicLoader* loader, const char* symbolName);
