/*
 * Walks a table of steps from first to last, reporting each name to one shared observer just
 * before its function runs.
 */
#include "cmn/ai/director/director_steps.h"

namespace {
DirectorTrace observer = nullptr;
}  // namespace

void DIR_SetTrace(DirectorTrace trace) { observer = trace; }

void DIR_Trace(const char* step) {
  if (observer) observer(step);
}

void DIR_RunSteps(const DirectorStep* steps, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    DIR_Trace(steps[i].name);
    steps[i].run();
  }
}
