#pragma once
// Lines, energy and line changes. Each team skates five line records of seven
// skater handles (slot 0 goalie, 1 and 2 defence, 3 to 5 forwards, 6 extra
// attacker; lines 0 to 3 the regular lines or special-team units, line 4 the
// hero line), built from the line bytes of its set-up record for the strength
// situation and for who is fit to play. Every dressed player's energy (0 to
// 4096) drains while he works on the ice and comes back on the bench. A team
// chooses its next line by rating order, score and energy; a chosen line goes
// into the desired on-ice slots. Also here: the goalie pull and the players of
// a shootout attempt or a penalty shot.

#include <cstdint>

#include "cmn/ai/skaters/skaters.h"

constexpr int LINECHG_LINES = 5;
constexpr int LINECHG_LINE_SLOTS = 7;
constexpr int LINECHG_HERO_LINE = 4;
// LineEnergy's and LineRating's line number for the players now on the ice.
constexpr int LINECHG_ON_ICE = 5;

// Energy.
void LINECHG_SetEnergy(Skater* record, int32_t value);
void LINECHG_ResetEnergy();
// The match world's name for the same (all 40 players to 4096).
inline void LINECHG_RestAll() { LINECHG_ResetEnergy(); }
// Once per AI frame: bench and idle recovery.
void LINECHG_UpdateEnergy();
// Per frame for each player on the ice: the work drain.
void LINECHG_DrainEnergy(Skater* record);
// The match world's name for the player's per-frame line-change step,
// called from his own update: the same skips and the same drain.
inline void LINECHG_UpdatePlayer(Skater* record) { LINECHG_DrainEnergy(record); }
// The chance (0 to 30) that a rested player does not recover this frame, from
// his frames on the ice, the period and the clock speed.
int LINECHG_TirednessChance(const Skater* record);

// Lines.
void LINECHG_BuildLines(int team);
int LINECHG_SelectLine(int team);
// Puts line 0-4 of team 0 or 1 into the desired slots; announce clears the
// change counter and sends the line-change events.
void LINECHG_SetLine(int team, int line, int announce);
// Pulls the team's goalie when he is in net (or marks the pull pending while
// he is still near his net), returns the starting goalie otherwise, and sets
// the line again; message shows the team's line-change message.
void LINECHG_ChangeLines(int team, int message);
// The line block of the set-up copied and the lines built again.
void LINECHG_RebuildLines(int team);
int32_t LINECHG_LineEnergy(int team, int line);
// The match world's name, asked with set 5: the on-ice skaters' average energy.
inline int32_t LINECHG_ListEligiblePlayers(int team, int set) { return LINECHG_LineEnergy(team, set); }
int LINECHG_LineRating(int team, int line, int set);
int LINECHG_BestDefencePair(int team);
// Rating set 0 (ratings 0, 4, 5, 6, 8) or 1 (0, 10, 11 three times): the
// truncated average of five.
int LINECHG_RatingAverage(const Skater* record, int set);
// The handle in slot 0-6 of line 0-4 of the team (-1 none).
int LINECHG_LineSlot(int team, int line, int slot);

// Shootout and penalty shot.
void GAMEFLOW_SetupShootoutAttempt(int attempt);
void LINECHG_SetupPenaltyShot();
int LINECHG_ShootoutShooter(int team, int index);
// The menus' and cues' name for the same (side, slot 0 to 4).
inline int GAMEFLOW_GetShootoutShooter(int side, int slot) { return LINECHG_ShootoutShooter(side, slot); }
int LINECHG_OpposingGoalie(int team);

// The two tuning switches of line changes: the line choice (off: always
// StartingLine) and fatigue (off: no drain). Both on at program start.
void LINECHG_SetSwitches(bool lineChoice, bool fatigue);

// The team's current line, -1 before the first.
int LINECHG_CurrentLine(int team);
bool LINECHG_GoalieInNet(int team);
// The goalie in net, -1 while the net is empty.
int LINECHG_GetGoalieInNet(int team);
// Puts one of the team's goalies in net (anything else empties it).
void LINECHG_SetGoalieInNet(int team, int handle);
// True while a goalie pull waits for the goalie to skate away from his net.
bool LINECHG_PullPending(int team);
int LINECHG_Announcements(int team);
int LINECHG_MessagesShown(int team);
// The line block the team's lines were last built from (65 bytes).
const uint8_t* LINECHG_Lines(int team);
// Match start: no current lines, both starting goalies in net.
void LINECHG_Reset();
