#pragma once
// How a player's four modifier values (each 0..7) change one kind of rating:
// the overall (kind 0) by a weighted mean of the four, the other kinds by the
// one modifier that governs them.

#include <cstdint>

// Position kind 4 is a goalie, any other a skater. Modifier values outside
// 0..7 count as the nearest end. Divisions truncate toward zero.
int32_t PlayerRating_PositionAdjustment(int32_t position, int32_t kind, int32_t modifier1, int32_t modifier2,
                                        int32_t modifier3, int32_t modifier4);
