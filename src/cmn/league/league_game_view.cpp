/*
 * Gives the league short read-only access to a game through its executor: player list, statistics
 * and settings. Each call fetches the interface anew and keeps nothing, so the executor must be
 * non-null and able to supply that interface.
 */
#include "cmn/league/league_game_view.h"

#include "cmn/gameinterface/game_executor.h"

namespace {

// Item numbers count separately for each accessor: this one goes to GetPlayerRating and the next
// to GetPlayerTrait, while PlayerItem uses GetPlayerOption.
constexpr int ITEM_18 = 18;  // a rating word of the player's set-up entry
constexpr int ITEM_2 = 2;    // a trait of the player's set-up entry
constexpr int SETTING_3 = 3;
constexpr int LEVEL_SETTING = 0;
constexpr int32_t HIGHEST_LEVEL = 3;

}  // namespace

namespace LeagueGameView {

int32_t PlayerItem(IGameExecutor* game, int side, int item, int slot) {
  return game->GetTeams()->GetPlayerOption(side, item, slot);
}

int32_t PlayerItem18(IGameExecutor* game, int side, int slot) {
  return game->GetTeams()->GetPlayerRating(side, ITEM_18, slot);
}

int32_t PlayerItem2(IGameExecutor* game, int side, int slot) {
  return game->GetTeams()->GetPlayerTrait(side, ITEM_2, slot);
}

int32_t Skater(IGameExecutor* game, int side, int slot, int kind) {
  return game->GetStats()->GetSkaterStat(side, slot, kind);
}

int32_t Goalie(IGameExecutor* game, int side, int slot, int kind) {
  return game->GetStats()->GetGoalieStat(side, slot, kind);
}

int32_t Setting3(IGameExecutor* game) { return game->GetSettings()->GetRuleOption(SETTING_3); }

int32_t Level(IGameExecutor* game) {
  const int32_t level = game->GetSettings()->GetRuleOption(LEVEL_SETTING);
  // A level of -1 gives 0 and a level of 5 gives 3, so callers can rely on 0 to 3.
  return level < 0 ? 0 : level > HIGHEST_LEVEL ? HIGHEST_LEVEL : level;
}

}  // namespace LeagueGameView
