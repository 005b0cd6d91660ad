#pragma once
// Records the director's named steps as they run.

#include <cstdint>
#include <string>
#include <vector>

#include "cmn/ai/director/director_steps.h"

// Input pacing hooks for tests that pace by hand: no timer, and the time 0.
inline void noStart() {}
inline void noStop() {}
inline int32_t noTime() { return 0; }

inline std::vector<std::string>& tracedSteps() {
  static std::vector<std::string> steps;
  return steps;
}

class StepTrace {
 public:
  StepTrace() {
    tracedSteps().clear();
    DIR_SetTrace([](const char* step) { tracedSteps().push_back(step); });
  }
  ~StepTrace() { DIR_SetTrace(nullptr); }
  StepTrace(const StepTrace&) = delete;
  StepTrace& operator=(const StepTrace&) = delete;
  const std::vector<std::string>& steps() const { return tracedSteps(); }
};
