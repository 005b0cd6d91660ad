#pragma once
// How the director's frame spends the time between simulation steps. A run
// with a window shows the match in real time: a pass waits only for what is
// left until the next step is due (a step every 3 platform ticks), never a
// fixed time, so a pass whose rendering took longer than a step waits not at
// all. A run without a window has nothing to show in real time: the match
// steps as fast as it computes, one input frame a pass, sampled when none
// waits. GELVARO_REAL_TIME=1 restores the real-time pace without a window.
// Time is read and let pass through the installed tick source, so a test
// paces the frame on a clock of its own.

#include <cstdint>

#include "platform/input/input_pace.h"

enum DirectorPacing { DIR_PACE_REAL_TIME = 0, DIR_PACE_FREE = 1 };

// The game's platform tick rate.
constexpr int DIR_TICKS_PER_SECOND = 120;
// Milliseconds from one simulation step to the next (3 ticks: 25 ms).
constexpr int DIR_STEP_MS = INPUTPACE_STEP_TICKS * 1000 / DIR_TICKS_PER_SECOND;
// A schedule further behind than this starts again from now instead of
// letting the passes run unpaced until it has caught up.
constexpr int DIR_PACE_STALL_MS = 1000;

// The pacing a match starts with: real time with a display or with the run
// setting GELVARO_REAL_TIME=1, else free.
DirectorPacing DIR_DefaultPacing();
// Sets the pacing (the input pacing hands out frames unpaced in free
// pacing) and restarts the step schedule from the next pass.
void DIR_SetPacing(DirectorPacing pacing);
DirectorPacing DIR_GetPacing();

// The step schedule of real-time pacing, in milliseconds of a clock.
class CDirectorPacer {
 public:
  // The next pass's step is due at once.
  void Reset() { started = false; }
  // The wait before a pass that starts at now: what is left until the step
  // that is due next, 0 when it is due or overdue. The schedule then moves
  // on by one step; one behind by more than DIR_PACE_STALL_MS starts again at now.
  int NextWait(uint32_t now);

 private:
  bool started = false;
  uint32_t nextDue = 0;
};

// Passes of free pacing per pass that is rendered: a match without a window
// shows a frame now and then (a capture still finds one), not every step.
constexpr int DIR_FREE_PASSES_PER_RENDER = 100;
// Whether the platform's frame renders after this pass: every pass in
// real-time pacing, one in DIR_FREE_PASSES_PER_RENDER in free pacing.
bool DIR_PassIsRendered();

// At the start of each pass of the director's frame: in real-time pacing (or
// with realTime, a network match) the wait NextWait gives, let pass on the
// installed tick source; in free pacing nothing. The milliseconds waited.
int DIR_PaceWait(bool realTime = false);
