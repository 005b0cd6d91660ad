// The league figures handed to a league game's match set-up.

#include "cmn/league/league.h"
#include "cmn/league/league_context_creator.h"

namespace {

// 0 in the regular season, 1 in playoff rounds 1 to 4, 2 otherwise.
int32_t phaseKind(int32_t playoffRound) {
  if (playoffRound == 0) return 0;
  return playoffRound >= 1 && playoffRound <= 4 ? 1 : 2;
}

}  // namespace

void League::FillMatchContext(ILeagueMatchSetUp* setUp) {
  const int32_t kind = phaseKind(playoffRound);
  LeagueContextCreator context(setUp, seasonYear, kind, kind);
  context.FillPlayerYearStats();
  context.FillPlayerCareerStats();
  context.FillTeamValues();
  context.FillPreviousYearTeamValues();
  AfterMatchContext(setUp);
}
