#pragma once
// The player effect cues a test's hook (recordCue) receives: the last one and
// how many since the test set the count to 0.

#include "cmn/render_qxgl/hr_interface.h"

struct CueRecord {
  PlayerEffectCue last{};
  int count = 0;
};

inline CueRecord& cueRecord() {
  static CueRecord record;
  return record;
}

inline void recordCue(const PlayerEffectCue* cue) {
  cueRecord().last = *cue;
  ++cueRecord().count;
}
