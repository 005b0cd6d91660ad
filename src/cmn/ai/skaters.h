#pragma once
// The skaters' per-match upkeep as the game flow reaches it: the start of each
// period and the requests to the match-state snapshot manager.

// The next period: period and period count advance (event 14), the clock is
// set to the period's length and the teams change ends where they should.
void GAMEFLOW_BeginPeriod();

// Snapshot requests, carried out by Milestone_Service at the start of the
// next simulation step.
void MILESTONE_RequestSnapshot();
void MILESTONE_RequestRestore();
bool MILESTONE_IsRestorePending();
bool MILESTONE_IsSnapshotRequested();
// Restore state 5: back to the match-start snapshot.
void MILESTONE_RequestInitialRestore();
void Milestone_Service();
// Match start: no request.
void MILESTONE_ResetRequests();
