#pragma once
// What the league reads of a played game through its executor: the player
// list, the statistics and the two settings the condition rules use.

#include <cstdint>

#include "cmn/gameinterface/game_stats.h"

class IGameExecutor;

// Player list items of a dressed slot.
enum LeagueGamePlayerItem : int {
  LEAGUE_GAME_PLAYER_INDEX = 0,
  LEAGUE_GAME_PLAYER_POSITION = 1,
  LEAGUE_GAME_PLAYER_CONDITION = 12,
};

constexpr int32_t LEAGUE_GAME_GOALIE_POSITION = 5;
// The match's team statistic of a side's goals.
constexpr int LEAGUE_GAME_TEAM_GOALS = GAMESTATS_TEAM_GOALS;
constexpr int LEAGUE_GAME_SLOTS = 20;

// Skater values of a dressed slot beyond the statistics columns.
constexpr int LEAGUE_GAME_INJURY_KIND = 15;
constexpr int LEAGUE_GAME_INJURY_SEVERITY = 16;

namespace LeagueGameView {
// Item 0, 1 or 12 of the player list (side 0 home, 1 away; slot 0 to 19).
int32_t PlayerItem(IGameExecutor* game, int side, int item, int slot);
// Item 18 of the player (the first further accessor of the list).
int32_t PlayerItem18(IGameExecutor* game, int side, int slot);
// Item 2 of the player (the second further accessor).
int32_t PlayerItem2(IGameExecutor* game, int side, int slot);
int32_t Skater(IGameExecutor* game, int side, int slot, int kind);
int32_t Goalie(IGameExecutor* game, int side, int slot, int kind);
// The game's setting 3.
int32_t Setting3(IGameExecutor* game);
// The level 0 to 3 of the game's first settings group (out of range clamped).
int32_t Level(IGameExecutor* game);
}  // namespace LeagueGameView
