// Least team objects: two plain coaches that the match world does not create
// or update yet; the restart flag is only taken over, nothing is restarted.
#include "cmn/ai/match_teams.h"

#include "cmn/ai/game_setup.h"
#include "platform/runtime/print.h"

namespace {
Coach coaches[2];
bool restartFlags[2] = {false, false};

int teamIndex(int team) { return team == 1 ? 1 : 0; }
}  // namespace

Coach& MATCH_GetCoach(int team) { return coaches[teamIndex(team)]; }

void TEAM_ReactToRestartFlag(int team) {
  int index = teamIndex(team);
  restartFlags[index] = (g_GameSetup.data.teamSettings[index] & TEAM_RESTART_FLAG) != 0;
  PRINT_print(PRINT_GENERAL, "TEAM_ReactToRestartFlag - team %d restart flag %d\n", index, restartFlags[index]);
}

bool TEAM_RestartFlag(int team) { return restartFlags[teamIndex(team)]; }

void MATCH_ResetTeams() {
  coaches[0] = Coach{};
  coaches[1] = Coach{};
  restartFlags[0] = restartFlags[1] = false;
}

bool GAME_IsEvenStrength() { return coaches[0].skatersOnIce == coaches[1].skatersOnIce; }
