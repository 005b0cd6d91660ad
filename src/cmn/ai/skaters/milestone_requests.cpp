// The requests to the match-state snapshot manager, carried out at the start
// of each simulation step.
// STAND-IN: a resynchronisation only counts its steps (2, 3, 4); no network input synchronisation runs in them.
#include "cmn/ai/milestone/milestone.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/world/desync_text.h"
#include "net/play/input_sync.h"

namespace {
bool snapshotRequested = false;
// 0 idle, 1 restore the latest snapshot, 5 the match-start one, 2 and 3 the
// steps of a network resynchronisation (advancing to 3 and then 4).
int restoreState = 0;
}  // namespace

void MILESTONE_RequestSnapshot() { snapshotRequested = true; }

void MILESTONE_RequestRestore() { restoreState = 1; }

void MILESTONE_RequestInitialRestore() { restoreState = 5; }

void MILESTONE_RequestResync() { restoreState = 2; }

int MILESTONE_RestoreState() { return restoreState; }

bool MILESTONE_IsRestorePending() { return restoreState == 1; }

bool MILESTONE_IsSnapshotRequested() { return snapshotRequested; }

void Milestone_Service() {
  if (snapshotRequested) {
    Milestone_TakeSnapshot();
    AI_AfterSnapshot(Milestone_SnapshotCount());
    snapshotRequested = false;
  }
  if (restoreState == 1 || restoreState == 5) {
    if (restoreState == 1) Milestone_RestoreLatest();
    else Milestone_RestoreInitial();
    restoreState = 0;
  }
  if (restoreState == 2 || restoreState == 3) ++restoreState;
  // A network match samples its consistency record every tenth frame.
  if (CNetInputSync* sync = CNetInputSync::Instance()) sync->Tick();
}

void MILESTONE_ResetRequests() {
  snapshotRequested = false;
  restoreState = 0;
}
