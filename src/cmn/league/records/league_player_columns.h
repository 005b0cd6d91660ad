#pragma once
// The rating rows every player family stores alike (CPAI, LPAI, LRPA for
// skaters; CGAI, LGAI, LRGA for goalies): one statement per table that
// selects the columns in their stored order into the record's rating
// positions.

#include <cstdint>
#include <string>

#include "cmn/league/records/league_player_record.h"
#include "tdb/cursor.h"

// "select ... from 'TABLE' where 'TABLE'.'XDNI' = %d4" over the skater or goalie
// rating columns of a table given in statement form ('IAPC' for CPAI).
std::string LeaguePlayer_RatingSelect(const char* table, bool goalie);

// Runs a rating select for player `index` and, when a row is found, stores
// its values in the record's ratings by the record's position (goalie or
// skater). False when no row was found; the ratings are then untouched.
bool LeaguePlayer_ReadRatingRow(const std::string& select, int32_t index, LeaguePlayerRecord* record);

// Every rating row of a table (statement form) of one kind, in row order:
// calls found(index, ratings) with the row's values at their rating
// positions (ratings[0] is position 1). One pass through a cursor.
void LeaguePlayer_ReadAllRatingRows(const char* table, bool goalie, TdbCursorHandle* cursor,
                                    void (*found)(int32_t index, const uint8_t* ratings, void* context),
                                    void* context);

// "insert into 'TABLE' set" INDX and the rating columns of the record's kind
// (goalie or skater), each from the rating position the select fills, for a
// table in statement form ('IAPL' for LPAI); the statement's status.
int LeaguePlayer_InsertRatingRow(const char* table, const LeaguePlayerRecord& record, int32_t index);

// The rating position (1-based) a stored rating column fills for a skater or
// a goalie; 0 for a column of neither.
int LeaguePlayer_RatingPosition(const char* code, bool goalie);
