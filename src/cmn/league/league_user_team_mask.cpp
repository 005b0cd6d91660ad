// The league object's user-team mask (state value 3).

#include "cmn/league/league.h"

void League::SaveUserTeamMask() {
  const int32_t count = teamCount < LEAGUE_MAX_TEAMS ? teamCount : LEAGUE_MAX_TEAMS;
  // Bit i is set when computerFlags[i] is 0: flags 1, 0, 1, 0 give binary 1010, or 10.
  uint32_t mask = 0;
  for (int32_t i = 0; i < count; ++i)
    if (computerFlags[i] == 0) mask |= 1u << i;
  LeagueStateValueWriter().Write(LEAGUE_STATE_USER_TEAMS, int32_t(mask));
}

void League::LoadUserTeamMask() {
  // Should the read leave this 0, every team in the loop becomes a computer team.
  int32_t mask = 0;
  LeagueStateValueReader().Read(LEAGUE_STATE_USER_TEAMS, &mask);
  const int32_t count = teamCount < LEAGUE_MAX_TEAMS ? teamCount : LEAGUE_MAX_TEAMS;
  for (int32_t i = 0; i < count; ++i) computerFlags[i] = (uint32_t(mask) >> i) & 1u ? 0 : 1;
}
