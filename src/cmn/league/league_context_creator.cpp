#include "cmn/league/league_context_creator.h"

LeagueContextCreator::LeagueContextCreator(ILeagueMatchSetUp* setUp, int32_t year, int32_t standingsFlag,
                                           int32_t statsKind)
    : setUp(setUp), year(year), standingsFlag(standingsFlag), statsKind(statsKind) {}

void LeagueContextCreator::FillPlayerYearStats() { FillPlayerStats(false); }
void LeagueContextCreator::FillPlayerCareerStats() { FillPlayerStats(true); }
void LeagueContextCreator::FillTeamValues() { FillTeamStandings(year, 0); }
void LeagueContextCreator::FillPreviousYearTeamValues() { FillTeamStandings(year - 1, 1); }
void LeagueContextCreator::FillPlayerStats(bool) {}
void LeagueContextCreator::FillTeamStandings(int32_t, int) {}
