#pragma once
// The match-state snapshot manager: snapshots of the match that peers and
// replays compare and restore.

// Creates the manager for the match (once; a second call keeps it).
void Milestone_Create();
bool Milestone_Exists();
// The snapshot manager goes at the match end.
void Milestone_Destroy();

void Milestone_TakeSnapshot();
int Milestone_SnapshotCount();
// Back to the latest snapshot, and what a restore does at a period end: the
// next period begins or the shootout is set up.
void Milestone_RestoreLatest();
void Milestone_RestoreInitial();
// What a restore does after the records are read back, in its fixed order.
void Milestone_FixUpAfterRestore();
