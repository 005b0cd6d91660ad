#pragma once
// Player condition after games: the injury, form and illness rules every
// player passes through after a recorded game, the goalie's rest after enough
// hours in net, and the daily end of conditions whose day has come. A
// condition is a kind and the day it ends, kept in the player's league row.

#include <cstdint>

#include "cmn/league/records/league_player_contracts.h"

class IGameExecutor;
class LeagueStatsBatch;
struct LeaguePlayerStats;

enum LeagueConditionKind : int32_t {
  LEAGUE_CONDITION_NONE = 0,
  LEAGUE_CONDITION_ILL = 1,
  LEAGUE_CONDITION_GOOD_FORM = 2,
  LEAGUE_CONDITION_BAD_FORM = 3,
  LEAGUE_CONDITION_RESTING = 4,
  LEAGUE_CONDITION_RECOVERING = 5,
  LEAGUE_CONDITION_INJURED = 6,  // 6 + the injury kind the game gave
};

// The condition record: the contract-shaped record whose years hold the kind
// and whose player index holds the end day.
inline int32_t& LeagueCondition_Kind(LeagueContract& record) { return record.years; }
inline int32_t& LeagueCondition_EndDay(LeagueContract& record) { return record.playerIndex; }

// Lengths scaled by the caller's index 0 to 9 (percent; an index outside the
// table counts as the nearest end of it).
int32_t LeagueCondition_Scale(int32_t days, int32_t index);

// The injury, form and illness rules for the player of a side's dressed slot
// whose current kind is 0, 1, 2, 3 or 5; the new condition is stored when its
// kind changed. injuryFlag clear counts every game injury as a light one.
// True when it stored. Both rules store into writes when one is given (the
// game's rows, written together), else at once.
bool LeagueCondition_ApplyAfterGame(IGameExecutor* game, int side, int slot, uint16_t today,
                                    LeagueContract* condition, bool injuryFlag, int32_t index,
                                    LeagueStatsBatch* writes = nullptr);
// A goalie who played rests after every so many full hours of his season.
// True when it stored.
bool LeagueCondition_GoalieRest(IGameExecutor* game, int side, int slot, const LeaguePlayerStats& goalieStats,
                                uint16_t today, LeagueContract* condition, LeagueStatsBatch* writes = nullptr);
// Ends, while a league is active, every condition whose end day is not after
// today: kinds 1 to 6 end, a longer injury leaves the player recovering.
// One write stores every change.
void LeagueCondition_EndExpired(uint16_t today);
