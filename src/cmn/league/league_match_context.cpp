// The league figures handed to a league game's match set-up.

#include "cmn/league/league.h"
#include "cmn/league/league_context_creator.h"

void League::FillMatchContext(ILeagueMatchSetUp* setUp) {
  // The phase's kind: another playoff round than 1 to 4 reads kind 2.
  int32_t kind = 2, playerKind = 2;
  GetPlayoffFlags(&kind, &playerKind);
  LeagueContextCreator context(setUp, seasonYear, kind, playerKind);
  context.FillPlayerYearStats();
  context.FillPlayerCareerStats();
  context.FillTeamValues();
  context.FillPreviousYearTeamValues();
  AfterMatchContext(setUp);
}
