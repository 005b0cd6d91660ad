// Least faceoff: no spot, players or referee figure; an active faceoff drops
// after a fixed wait (FACEOFF_DROP_FRAMES, or FACEOFF_RESTART_FRAMES while the
// clock is stopped) counted in AI frames.
#include "cmn/ai/faceoff.h"

#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/ai_world.h"

namespace {
int state = 0;
bool active = false;
int waited = 0;
int count = 0;
}  // namespace

void FACEOFF_SetOpening() { state = 1; }

void FACEOFF_Prepare(int) {
  state = 1;
  // Every faceoff is set up with the helmets back on.
  AI_PutHelmetsBack();
  for (int team = 0; team < 2; ++team) MATCH_GetCoach(team).BeginSetUp();
}

void FACEOFF_SetActive() {
  RULES_ResetForFaceoff();
  active = true;
  waited = 0;
}

void FACEOFF_Start() {
  active = false;
  state = 0;
  for (int team = 0; team < 2; ++team) {
    MATCH_GetCoach(team).FaceoffStart();
    MATCH_GetCoach(team).EndSetUp();
  }
  GAMEFLOW_BeginPlay();
  ++count;
}

int FACEOFF_GetState() { return state; }

int FACEOFF_Count() { return count; }

void FACEOFF_Update() {
  if (!active || !GAMEFLOW_IsState3() || MILESTONE_IsRestorePending()) return;
  int wait = CLOCK_IsStopped() ? FACEOFF_RESTART_FRAMES : FACEOFF_DROP_FRAMES;
  if (++waited > wait) FACEOFF_Start();
}
