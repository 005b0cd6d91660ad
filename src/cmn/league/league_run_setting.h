#pragma once
// The run setting GELVARO_LEAGUE: a season league of that name in the user
// folder plays its next game at the end of a run. The first run makes the
// league from the default teams, later runs load it; each run simulates the
// first scheduled game not yet recorded (naming both sides' dressed players
// and the score), records it, prints the top of the standings and the five
// leading scorers, and saves the league. With GELVARO_LEAGUE_PLAY=season the
// run plays the rest of the season instead (league_season_play.h).

#include <cstdint>

#include "cmn/league/league_settings.h"

// The variable's name.
constexpr const char* LEAGUE_RUN_SETTING = "GELVARO_LEAGUE";

// Does the above for the league named by the variable, or for name when given
// (tests), once the queued events are delivered; false when none is named or the league could not be made, loaded,
// played or saved. The league is destroyed again in any case.
bool League_PlayRunSetting(const char* name = nullptr);

// The settings of a league of the type the run setting makes: the teams of
// the type's own tree (the playoffs-only league's 16, the tournament's 16
// nations, a national league's clubs) or of the default league, the first one
// the user's; the type's own rules and overtime-loss points, the playoff
// format of GELVARO_LEAGUE_PLAYOFFS; computer trades on.
LeagueSettings League_RunSettingLeague(int32_t type);
