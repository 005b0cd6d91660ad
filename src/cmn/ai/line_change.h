#pragma once
// Line changes: the line each team has on the ice, its goalie in net and the
// line block its lines are built from.

#include <cstdint>

constexpr int LINECHG_LINES = 5;

// Puts line 0-4 of team 0 or 1 on the ice; announce counts an announcement.
void LINECHG_SetLine(int team, int line, int announce);
// Pulls the team's goalie when he is in net, returns him otherwise, and sets
// the current line again; message shows the team's line-change message.
void LINECHG_ChangeLines(int team, int message);
// Builds the team's lines again from its line block in the match set-up.
void LINECHG_RebuildLines(int team);

// The team's current line, -1 before the first.
int LINECHG_CurrentLine(int team);
bool LINECHG_GoalieInNet(int team);
// True while a goalie pull waits for the goalie to reach his net.
bool LINECHG_PullPending(int team);
int LINECHG_Announcements(int team);
int LINECHG_MessagesShown(int team);
// The line block the team's lines were last built from (65 bytes).
const uint8_t* LINECHG_Lines(int team);
// Match start: no current lines, both goalies in net.
void LINECHG_Reset();
