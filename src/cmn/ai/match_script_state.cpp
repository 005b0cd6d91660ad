// Least script state: kept and cleared as scripts start and end; nothing in
// the match reads the player flags or the root-motion scale yet.
#include "cmn/ai/match_script_state.h"

#include <cstring>

namespace {

MatchScriptState state;

}  // namespace

MatchScriptState& MATCH_GetScriptState() { return state; }

void MATCH_ScriptStarted() {
  state.scriptAnimationRunning = 1;
  std::memset(state.playerFlags, 0, sizeof(state.playerFlags));
}

void MATCH_ScriptEnded() { state.scriptAnimationRunning = 0; }
