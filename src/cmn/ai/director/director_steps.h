#pragma once
// The director's fixed sequences as tables of named steps, and the trace that
// tells an observer each step as it runs (the order is the behaviour).

#include <cstddef>

struct DirectorStep {
  const char* name;
  void (*run)();
};

// Told the name of each step before it runs; null: no observer.
using DirectorTrace = void (*)(const char* step);
void DIR_SetTrace(DirectorTrace trace);
// Tells the observer, if any, of one step or event.
void DIR_Trace(const char* step);

// Runs the steps in order, telling the observer of each.
void DIR_RunSteps(const DirectorStep* steps, size_t count);
template <size_t N>
void DIR_RunSteps(const DirectorStep (&steps)[N]) {
  DIR_RunSteps(steps, N);
}
