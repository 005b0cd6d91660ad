#pragma once
// Player arithmetic on the player record: the overall rating from the
// individual ratings, the adjusted rating with the modifiers, the salary an
// overall commands, and the birth-place table that turns a STAT code into a
// word-table key.

#include <cstdint>

#include "cmn/league/records/league_player_record.h"

constexpr int LEAGUE_BIRTH_PLACE_COUNT = 84;

// 0 to 49, from the ratings (goalie formula for position 4).
int LeaguePlayer_ComputeOverall(const LeaguePlayerRecord& record);
// The record's stored overall byte.
int LeaguePlayer_GetOverall(const LeaguePlayerRecord& record);
// The overall byte plus the modifiers' overall adjustment, held to 0..49.
int LeaguePlayer_ComputeAdjustedRating(const LeaguePlayerRecord& record);
// 300000 at overall 0, 1200000 at 30, 12000000 at 49.
int32_t LeaguePlayer_ComputeSalary(const LeaguePlayerRecord& record);

// Key of the record's STAT code; an unknown code gives entry 0's key.
const char* LeaguePlayer_GetBirthPlaceKey(const LeaguePlayerRecord& record);
// Key of an entry; indexes outside 0..83 give entry 0.
const char* LeaguePlayer_BirthPlaceKeyByIndex(int index);
// Code of an entry; indexes outside 0..83 give entry 0's code.
int32_t LeaguePlayer_BirthPlaceCodeByIndex(int index);
// Entry of a code, LEAGUE_BIRTH_PLACE_COUNT when no entry has it.
int LeaguePlayer_BirthPlaceIndexByCode(int32_t code);
