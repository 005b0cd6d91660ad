/*
 * Spaces the passes of the match loop by a schedule of due times; DIR_SetPacing restarts it and
 * each paced DIR_PaceWait takes one step from it.
 */
#include "cmn/ai/director/director_pacing.h"

#include <cstring>

#include "host/system/system.h"
#include "host/system/tick_source.h"

namespace {

DirectorPacing pacing = DIR_PACE_REAL_TIME;
CDirectorPacer pacer;
int unrenderedPasses = 0;

}  // namespace

int CDirectorPacer::NextWait(uint32_t now) {
  if (!started) {
    started = true;
    nextDue = now;
  }
  // The signed difference stays right when the 32-bit millisecond count wraps round.
  int32_t wait = static_cast<int32_t>(nextDue - now);
  if (wait < -DIR_PACE_STALL_MS) {
    nextDue = now;
    wait = 0;
  }
  // Counts from the due time, not from now, so lateness is made up: passes at 1000, 1010 and 1060
  // wait 0, 15 and 0 ms, and the next is due at 1075.
  nextDue += DIR_STEP_MS;
  return wait > 0 ? wait : 0;
}

DirectorPacing DIR_DefaultPacing() {
  const char* realTime = host::environment("GELVARO_REAL_TIME");
  const bool asked = realTime && std::strcmp(realTime, "1") == 0;
  return asked || host::displayPresent() ? DIR_PACE_REAL_TIME : DIR_PACE_FREE;
}

void DIR_SetPacing(DirectorPacing value) {
  pacing = value;
  pacer.Reset();
  INPUTPACE_setunpaced(value == DIR_PACE_FREE);
}

DirectorPacing DIR_GetPacing() { return pacing; }

bool DIR_PassIsRendered() {
  if (pacing == DIR_PACE_REAL_TIME || ++unrenderedPasses >= DIR_FREE_PASSES_PER_RENDER) {
    unrenderedPasses = 0;
    return true;
  }
  return false;
}

int DIR_PaceWait(bool realTime) {
  if (pacing == DIR_PACE_FREE && !realTime) return 0;
  host::TickSource& clock = host::tickSource();
  const int wait = pacer.NextWait(clock.nowMs());
  if (wait > 0) clock.pause(wait);
  return wait;
}
