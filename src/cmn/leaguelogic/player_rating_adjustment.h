#pragma once
// How a player's four modifier values (each 0..7) change one kind of rating:
// the overall (kind 0) by a weighted mean of the four, the other kinds by the
// one modifier that governs them.

#include <cstdint>

// Position kind 4 is a goalie, any other a skater. Modifier values outside
// 0..7 count as the nearest end. Divisions truncate toward zero.
int32_t PlayerRating_PositionAdjustment(int32_t position, int32_t kind, int32_t modifier1, int32_t modifier2,
                                        int32_t modifier3, int32_t modifier4);

// The change a player's status makes to a rating kind at effect level 2 and
// above: skaters with status 1 or 5 lose 10 (kinds 8, 10, 16 and 18 excepted),
// with 2 gain 5 and with 3 lose 5 (kinds 4, 7, 16 and 18 excepted); goalies
// with status 4 lose 10 (kind 4 excepted). Other statuses change nothing.
int32_t PlayerRating_StatusAdjustment(int32_t position, int32_t kind, int32_t status);
// A goalie's fixed change at effect level 4 (+10) and 5 (-10), kind 4
// excepted; 0 at other levels.
int32_t PlayerRating_GoalieLevelAdjustment(int32_t kind, int32_t level);
