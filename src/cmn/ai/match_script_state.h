#pragma once
// The match's state around scripted scenes: whether a script animation runs,
// a byte flag per match object, the goalie a script animates and the scale
// of the root motion its animations carry.

#include <cstdint>

#include "cmn/ai/ai_objects.h"

struct MatchScriptState {
  uint8_t scriptAnimationRunning = 0;
  uint8_t playerFlags[AI_OBJECTS] = {};
  int32_t scriptedGoalie = -1;
  float rootMotionScale = 1.0f;
};

MatchScriptState& MATCH_GetScriptState();
// A script starts: running set, every player flag cleared.
void MATCH_ScriptStarted();
// A script ends: running cleared.
void MATCH_ScriptEnded();
