#pragma once
// The statistics listeners of the match's game events: every count of the
// box score, the player statistics and the users' profiles is raised here,
// synchronously inside the broadcast, during the AI frame that raised the
// event. They hold no state of their own.

#include "cmn/ai/events/event_broadcaster.h"

void STATS_OnFaceoffWon(const GameEvent& event);       // 2: winner's handle
void STATS_OnShotOnGoal(const GameEvent& event);       // 21: ShotOnGoalRecord
void STATS_OnGoal(const GameEvent& event);             // 22: GoalRecord
void STATS_OnShot(const GameEvent& event);             // 28: shooter's handle
void STATS_OnPassCompleted(const GameEvent& event);    // 29: CompletedPassEvent
void STATS_OnPass(const GameEvent& event);             // 56: PassEvent
void STATS_OnOneTimerOnGoal(const GameEvent& event);   // 58: shooter's handle
void STATS_OnPenalties(const GameEvent& event);        // 72: PenaltySummaryAnnouncement
void STATS_OnShortHanded(const GameEvent& event);      // 77: team
void STATS_OnClockSecond(const GameEvent& event);      // 78
void STATS_OnPossessionSecond(const GameEvent& event); // 79
void STATS_OnManpowerSecond(const GameEvent& event);   // 80
void STATS_OnShootoutGoal(const GameEvent& event);     // 84: 16-bit attempt number
void STATS_OnHit(const GameEvent& event);              // 90: CheckAnnouncement
void STATS_OnZoneEntry(const GameEvent& event);        // 94: team, clock-stopped byte

// A faceoff decided: the faceoffs taken (bits 0-6 of a skater's marks word)
// of both centres and the winner's faceoffs won (bits 7-13) + 1, and each
// centre's side counts the faceoff in the profiles. A handle of -1 is skipped.
void STATS_CountFaceoffDecided(int winner, int loser);

// The team objects' goal count after the statistics of a goal: the scoring
// team's score, or its shootout goals for a shootout goal.
void STATS_CountTeamGoal(const GameEvent& event);

// Routes each event kind to its statistics listener (the statistics group's
// handler; other kinds are ignored).
void STATS_OnGameEvent(const GameEvent& event);
// Installs and removes STATS_OnGameEvent as the statistics group's handler;
// the match's event set-up calls the statistics group first for its kinds.
void STATS_RegisterListeners();
void STATS_UnregisterListeners();
