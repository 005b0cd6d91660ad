#pragma once
// The match-state snapshot manager: snapshots of the match that peers and
// replays compare and restore.

// Creates the manager for the match (once; a second call keeps it).
void Milestone_Create();
bool Milestone_Exists();
