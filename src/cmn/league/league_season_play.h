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
class RosterBrain;

constexpr const char* LEAGUE_PLAY_SETTING = "GELVARO_LEAGUE_PLAY";
constexpr const char* LEAGUE_SEED_SETTING = "GELVARO_LEAGUE_SEED";
constexpr const char* LEAGUE_TYPE_SETTING = "GELVARO_LEAGUE_TYPE";
constexpr const char* LEAGUE_PLAYOFFS_SETTING = "GELVARO_LEAGUE_PLAYOFFS";
// The most franchise seasons "franchise:N" plays in one run.
constexpr int32_t LEAGUE_MAX_RUN_SEASONS = 20;

// The league type GELVARO_LEAGUE_TYPE names (2 to 8); 3 when unset, and 3
// with a debug print for anything else.
int32_t League_RunSettingType();
// The playoff format GELVARO_LEAGUE_PLAYOFFS names for a league the run
// setting makes (0 to 3: series of 1, 3, 5 or 7 games); 3 when unset, and 3
// with a debug print for anything else.
int32_t League_RunSettingPlayoffFormat();
// N of GELVARO_LEAGUE_PLAY=franchise:N (1 to 20); 0 for any other value.
int32_t League_FranchiseSeasonsToPlay();

// True when the play setting asks for the whole season ("season" or "franchise:N").
bool League_PlaysWholeSeason();
// Reads the seed setting (once per call): a number fixes the seed, anything
// else puts the tick count back.
void League_ApplySeedSetting();
// The seed of a game descriptor: the fixed seed, or the tick count.
int32_t League_GameSeed();
// Plays the league's days from the one after its current day until its
// season is over or its calendar span ends; true when the season is over (a
// franchise: its playoffs are over).
bool League_PlaySeason(League* league);
// Opens the season after the one just played: the season year moves on, the
// schedule's rows are cleared of last season's per-game results and its
// playoff games (the regular season repeats every season; its standings
// and statistics stay under their season year), the general managers start the season and the league
// initialises its calendar from the schedule's first day. Reports the
// opening standings; true when the new season is under way.
bool League_StartNextSeason(League* league);
// A roster the league may play: at least 18 skaters and 2 goalies who may
// play (an injured player may not), at most 40 players.
bool League_RosterIsValid(const RosterBrain& roster);
// The final standings by conference and division, the series, the champion
// and the award winners on the general channel.
void League_ReportSeason(League* league);
