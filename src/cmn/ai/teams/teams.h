#pragma once
// The two team objects of a match and the team step that ends each AI frame.

// Creates both team objects and on-ice records for the match.
void COACH_CreateTeams();
// Frees both team objects; nothing when they do not exist.
void COACH_DestroyTeams();
bool COACH_TeamsExist();
// Before the players are updated: both teams' frame set-up.
void TEAMS_FrameSetup();
// The team step at the end of each AI frame: the situation reports, the
// referee's faceoff handling, the skaters' decisions, both team objects' update and the role update.
void TEAMS_EndFrame();
// Once a second on the general channel: both teams' slots, coverage
// positions and role chains, and the loose puck's predicted point.
void TEAMS_PrintSummary();
