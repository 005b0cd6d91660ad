// Least faceoff: every spot at centre ice, the goalies back in their creases, no
// other players or referee figure; an active faceoff drops
// after a fixed wait (FACEOFF_DROP_FRAMES, or FACEOFF_RESTART_FRAMES while the
// clock is stopped) counted in AI frames.
#include "cmn/ai/faceoff.h"

#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/puck/puck_possession.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"

namespace {
int state = 0;
bool active = false;
int waited = 0;
int count = 0;
int framesSinceDrop = 0;
bool refereeReady = false;
constexpr int kTicksPerFrame = 3;
// Each team's goalie back in his crease for the drop.
void PlaceGoaliesInCrease() {
  constexpr float kCreaseDepth = 96.0f;
  for (int team = 0; team < 2; ++team) {
    const auto* goalie = dynamic_cast<const tThinkingBiped*>(AI_GetObject(MATCH_GetOnIce(team).slots[0]));
    const tNet* net = goalie && goalie->Kind() == AI_KIND_GOALIE ? goalie->GetDefendedNet() : nullptr;
    CAITrajectory* path = goalie ? AITRAJ_Get(goalie->Handle()) : nullptr;
    if (!net || !path) continue;
    const CFVector3 at = net->Position();
    path->ResetPosition(at.x, at.z > 0.0f ? at.z - kCreaseDepth : at.z + kCreaseDepth);
    path->SetSpeed(0.0f);
  }
}

}  // namespace

void FACEOFF_SetOpening() { state = 1; }

void FACEOFF_Prepare(int) {
  state = 1;
  PlaceGoaliesInCrease();
  // Every faceoff is set up with the helmets back on.
  AI_PutHelmetsBack();
  for (int team = 0; team < 2; ++team) MATCH_GetCoach(team).BeginSetUp();
}

void FACEOFF_SetActive() {
  RULES_ResetForFaceoff();
  active = true;
  waited = 0;
  refereeReady = false;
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
  framesSinceDrop = 0;
}

int FACEOFF_GetState() { return state; }

int FACEOFF_Count() { return count; }

void FACEOFF_Update() {
  if (!active) ++framesSinceDrop;
  if (!active || !GAMEFLOW_IsState3() || MILESTONE_IsRestorePending()) return;
  int wait = CLOCK_IsStopped() ? FACEOFF_RESTART_FRAMES : FACEOFF_DROP_FRAMES;
  if (++waited > wait) FACEOFF_Start();
}

int FACEOFF_GetElapsed() { return framesSinceDrop * kTicksPerFrame; }

float FACEOFF_GetSpotX() { return 0.0f; }

float FACEOFF_GetSpotZ() { return 0.0f; }

void FACEOFF_PlacePuckAtSpot() { PUCK_ResetToCentre(); }

bool FACEOFF_IsActive() { return active; }

void FACEOFF_SetRefereeReady() { refereeReady = true; }

bool FACEOFF_IsRefereeReady() { return refereeReady; }
