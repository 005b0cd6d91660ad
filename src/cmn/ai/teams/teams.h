#pragma once
// The two team objects of a match and the team step that ends each AI frame.

// Creates both team objects for the match (their records start afresh).
void COACH_CreateTeams();
// Frees both team objects; nothing when they do not exist.
void COACH_DestroyTeams();
bool COACH_TeamsExist();
// The team step at the end of each AI frame: the referee's faceoff handling
// and the skaters' decisions, until the situation reports, the coaches and
// the roles of the team objects take it over.
void TEAMS_EndFrame();
// Whether the team's player should take a one-timer; never until the team
// objects read the play.
bool TEAMS_ShouldOneTimer(int team, int handle);
