#pragma once
// The run setting GELVARO_LEAGUE_PLAY=season: the run-setting league plays
// every remaining day of its current season (games, calendar periods,
// playoffs and awards) and reports the final standings by conference and
// division, every playoff series, the champion and the award winners.
// GELVARO_LEAGUE_SEED=N makes the run repeatable: the game descriptors take N
// as their seed in place of the tick count, and the runtime's generator is
// seeded with it.

#include <cstdint>

class League;

constexpr const char* LEAGUE_PLAY_SETTING = "GELVARO_LEAGUE_PLAY";
constexpr const char* LEAGUE_SEED_SETTING = "GELVARO_LEAGUE_SEED";

// True when the play setting asks for the whole season.
bool League_PlaysWholeSeason();
// Reads the seed setting (once per call): a number fixes the seed, anything
// else puts the tick count back.
void League_ApplySeedSetting();
// The seed of a game descriptor: the fixed seed, or the tick count.
int32_t League_GameSeed();
// Plays the league's days from the one after its current day until its
// season is over or its calendar span ends; true when the season is over.
bool League_PlaySeason(League* league);
// The final standings by conference and division, the series, the champion
// and the award winners on the general channel.
void League_ReportSeason(League* league);
