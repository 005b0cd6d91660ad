// Least snapshot manager: it takes no snapshot and restores no record yet; a
// restore carries out only what follows the records' read-back: the period
// end (next period or shootout set-up) and the fix-up of the services that
// exist, the director's restart among them.
#include "cmn/ai/milestone.h"

#include "anim/player/head_look.h"
#include "anim/skeleton/player_skeleton.h"
#include "cmn/ai/director/director.h"
#include "cmn/ai/director/director_services.h"
#include "cmn/ai/faceoff.h"
#include "cmn/ai/lines/line_change.h"
#include "physics/physics_engine.h"
#include "cmn/ai/eventlog/event_log.h"
#include "cmn/ai/flow/flow_services.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/stoppage.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"

namespace {
bool created = false;
int snapshots = 0;
}  // namespace

void Milestone_Create() { created = true; }

bool Milestone_Exists() { return created; }

void Milestone_Destroy() {
  created = false;
  snapshots = 0;
}

void Milestone_TakeSnapshot() { ++snapshots; }

int Milestone_SnapshotCount() { return snapshots; }

void Milestone_RestoreLatest() {
  FLOW_Services().DirectorRefreshSituation();
  if (CLOCK_IsZero() && g_AD.period >= 0) {
    int outcome = GAMEFLOW_GetPeriodEndOutcome(0);
    if (outcome == GAMEFLOW_SHOOTOUT) {
      g_GameSetup.stats.shootoutRestored = 1;
      g_AD.shootoutBegun = 1;
      CLOCK_SetStopped(true);
      GAME_SetPeriod(GAME_SHOOTOUT_PERIOD);
      g_AD.periodCount = GAME_SHOOTOUT_PERIOD;
      CLOCK_SetSeconds(1);
      GAME_SetShootoutAttempt(0);
      GAMEFLOW_StageShootoutAttempt();
    } else if (outcome == GAMEFLOW_PLAY_ON) {
      GAMEFLOW_BeginPeriod();
      FLOW_Services().DirectorOnPeriodStart();
      EVENTLOG_AddPeriodStart(static_cast<uint8_t>(g_AD.periodCount), 0);
    }
  } else if (GAME_IsShootout()) {
    GAMEFLOW_StageShootoutAttempt();
  }
  Milestone_FixUpAfterRestore();
}

// The flow is forced into its faceoff set-up before the director's restart,
// whose hand-over then keeps the restored world rather than starting the flow.
void Milestone_FixUpAfterRestore() {
  SKEL_InvalidateInstances();
  if (tPhysicsEngine::IsInitialised()) tPhysicsEngine::Reset();
  if (!DIR_IsRestarting()) FLOW_Services().DirectorUpdateScript();
  DIR_RefreshDisplay();
  GAME_ClearPlayAfterRestore();
  GAMEFLOW_ForceFaceoffState();
  if (CLOCK_IsStopped() && !GAME_IsShootout()) LINECHG_SetupPenaltyShot();
  FACEOFF_Prepare(1);
  DIR_Restart();
  FACEOFF_SetActive();
  ANIM_SetPlayerAnimPaused(1);
}

void Milestone_RestoreInitial() { Milestone_RestoreLatest(); }
