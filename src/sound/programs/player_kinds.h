#pragma once
// The kinds of player objects and their operations (program internal). Kind
// 0 plays notes; kinds 1 (stream segment) and 2 (looping stream) have
// operations while the stream players are set up.

#include <cstdint>

#include "sound/programs/instance.h"
#include "sound/programs/layouts.h"

// A player object read from its instance; the operations write back through block.
struct SndPlayer {
  SndBlock& block;
  SndPlayerObject object;
  SndInstance& instance() { return block.instance(); }
};

struct SndPlayerKind {
  // The new sound's handle, or a negative code (the player ends).
  int32_t (*start)(SndPlayer&, const SndCandidate&);
  void (*stop)(SndPlayer&);
  void (*release)(SndPlayer&);
  void (*update)(SndPlayer&);
  // 1 while the sound lasts, -1 once it ended.
  int32_t (*poll)(SndPlayer&);
};

// Installs the operations of kind 1 or 2; null removes them (the kind starts nothing).
void SND_setplayerkind(int kind, const SndPlayerKind* operations);

// The offset of parameter entry i in a player object; entry
// parameterCount is where the report outputs {position, remaining} lie.
inline uint32_t SND_playerentry(int i) {
  return sizeof(SndPlayerObject) + sizeof(SndParameterEntry) * static_cast<uint32_t>(i);
}
