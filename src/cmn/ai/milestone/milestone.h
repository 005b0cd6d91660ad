#pragma once
// The match-state snapshot manager: writes the whole state of a running match
// into a byte stream, keeps three such snapshots (current, previous and the
// match-start one) and restores one on request, then re-derives the game flow.
// Snapshot content, in order: the set-up block's line words, the running
// statistics, the game-state record with the actors' record, the 41 skater
// records, the two team objects and the puck.

#include <cstdint>

class CDesyncChecker;

constexpr int32_t MILESTONE_STREAM_BYTES = 22000;
constexpr int32_t MILESTONE_STREAM_MASK = 1;
// From the seventh restore of one snapshot on, current and previous alternate.
constexpr int MILESTONE_RESTORES_BEFORE_SWAP = 5;

// Creates the manager for the match (once; a second call keeps it).
void Milestone_Create();
bool Milestone_Exists();
// The snapshot manager goes at the match end.
void Milestone_Destroy();

void Milestone_TakeSnapshot();
// Every record of the snapshot through the stream in its mode (write, read
// back or compare); false when there is no manager or the stream refused.
bool Milestone_ProcessAll(CDesyncChecker* stream);
// Snapshots taken since the manager was created.
int Milestone_SnapshotCount();
bool Milestone_HasSnapshot();
// Restores a stream's snapshot, the period end it may have reached, and the
// fix-up after it.
void Milestone_Restore(CDesyncChecker* stream);
// Restore count + 1; above 5 with a previous snapshot, current and previous
// swap first; then the current snapshot is restored.
void Milestone_RestoreLatest();
void Milestone_RestoreInitial();
// What a restore does after the records are read back, in its fixed order.
void Milestone_FixUpAfterRestore();
// While play is stopped, rewrites both team objects and the actors' record in
// place in the current snapshot (line changes made in a stoppage are kept).
void Milestone_RefreshTeams();
void Milestone_RefreshTeam(int team);
// Each of the 40 players' energy back from the current snapshot.
void Milestone_ReadSkaterEnergies();

// The streams (null before creation or when none was taken).
CDesyncChecker* Milestone_Current();
CDesyncChecker* Milestone_Previous();
CDesyncChecker* Milestone_Initial();
// The game timer's simulation time at the last snapshot.
int32_t Milestone_TimeStamp();
int Milestone_RestoreCount();
// A fresh current stream of the same size and mask (the in-game restart);
// no snapshot exists until the next is taken.
void Milestone_ResetCurrentStream();

// Parts of the snapshot that other services describe: the actors' record,
// the two team objects and the puck. A part dumps itself into the stream
// (write, read back or compare) and rewrites itself in place. Until a service
// installs its own, the actors' record streams through its own descriptors
// (the 26 slot players as skater handles) and the team objects and the puck
// add nothing.
enum MilestonePartKind { MILESTONE_ACTOR_GLOB = 0, MILESTONE_TEAM0 = 1, MILESTONE_TEAM1 = 2, MILESTONE_PUCK = 3 };
constexpr int MILESTONE_PARTS = 4;
struct MilestonePart {
  bool (*dump)(CDesyncChecker* stream) = nullptr;
  bool (*rewrite)(CDesyncChecker* stream) = nullptr;
};
// A part with no dump puts the default back.
void Milestone_SetPart(int kind, const MilestonePart& part);
