#include "cmn/ai/teams/teams.h"

#include "cmn/ai/faceoff.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/skaters/skaters.h"

namespace {
bool teamsExist = false;
}  // namespace

void COACH_CreateTeams() {
  MATCH_ResetTeams();
  teamsExist = true;
}

void COACH_DestroyTeams() { teamsExist = false; }

bool COACH_TeamsExist() { return teamsExist; }

void TEAMS_EndFrame() {
  FACEOFF_Update();
  SKATER_UpdateDecisions();
}

bool TEAMS_ShouldOneTimer(int, int) { return false; }
