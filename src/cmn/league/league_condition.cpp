/*
 * Works out how a player's condition changes after a game and when it ends. After a game the
 * injury, form and illness rules run in that order on one condition record, each seeing the kind
 * the rule before it left, and a changed kind goes to the batch or straight to the player's row.
 * The goalie rest is a separate rule driven by season hours in net. The daily pass reads the
 * stored conditions back and ends those that are due. Lengths and chances come from one shared
 * random source, so the order of draws affects results.
 */
#include "cmn/league/league_condition.h"

#include "cmn/league/league_game_view.h"
#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/league/records/league_player_stats.h"
#include "cmn/league/records/league_reader_writer.h"
#include "cmn/league/records/league_stats_writers.h"
#include "platform/math/rand.h"

namespace {

constexpr int32_t SCALE_PERCENT[10] = {100, 95, 90, 85, 80, 75, 70, 65, 60, 50};

// Form rule weights by level 0 to 3.
constexpr int32_t GOAL_WEIGHT[4] = {10, 7, 5, 3};
constexpr int32_t ASSIST_WEIGHT[4] = {8, 6, 4, 2};
constexpr int32_t PLUS_MINUS_WEIGHT[4] = {7, 5, 3, 2};
constexpr int32_t F008_WEIGHT[4] = {4, 3, 2, 1};
constexpr int32_t NO_POINTS_PENALTY[4] = {5, 6, 8, 10};
constexpr int32_t MINUS_WEIGHT[4] = {2, 4, 7, 8};
constexpr int32_t PIM_WEIGHT[4] = {1, 2, 3, 4};

constexpr int32_t FORM_POSITION = 4;  // the position whose form counts F008 and penalty minutes
constexpr int32_t FORM_CAP = 80;
constexpr uint32_t FORM_ODDS = 250;
constexpr int32_t SECOND_TEST_ITEM = 25;
constexpr uint32_t ILLNESS_ODDS = 100;
constexpr int32_t SECONDS_PER_HOUR = 3600;
constexpr int ALL_PLAYERS = 0;  // shipped and created

// Gives 0 to n - 1; n must not be zero.
uint32_t random(uint32_t n) { return RAND_next() % n; }

uint16_t dayAfter(uint16_t today, int32_t days) { return uint16_t(today + days); }

// Resting and injured players are left out, so no game rule can replace those kinds; they last
// until the daily pass ends them.
bool canChange(int32_t kind) {
  return kind == LEAGUE_CONDITION_NONE || kind == LEAGUE_CONDITION_ILL || kind == LEAGUE_CONDITION_GOOD_FORM ||
         kind == LEAGUE_CONDITION_BAD_FORM || kind == LEAGUE_CONDITION_RECOVERING;
}

// Settings 6 to 9 make goalies rest less often but for a fixed time; see
// LeagueCondition_GoalieRest.
bool longGoalieRest(int32_t setting3) { return setting3 >= 6 && setting3 <= 9; }

// With a batch nothing reaches the row until the batch's owner writes it.
void store(int32_t player, LeagueContract* condition, LeagueStatsBatch* writes) {
  if (writes)
    writes->Condition(player, LeagueCondition_Kind(*condition), LeagueCondition_EndDay(*condition));
  else
    LeaguePlayerContractWriter::SetCondition(player, LeagueCondition_Kind(*condition), LeagueCondition_EndDay(*condition));
}

// An injury moves the kind away from none and both form kinds, so the form and illness rules that
// follow leave the player alone.
void injuryRule(IGameExecutor* game, int side, int slot, uint16_t today, LeagueContract* condition,
                bool injuryFlag, int32_t index) {
  const int32_t injury = LeagueGameView::Skater(game, side, slot, LEAGUE_GAME_INJURY_KIND);
  const int32_t severity = injuryFlag ? LeagueGameView::Skater(game, side, slot, LEAGUE_GAME_INJURY_SEVERITY) : 1;
  if (injury == 0) return;
  int32_t& kind = LeagueCondition_Kind(*condition);
  int32_t days = 0;
  switch (severity) {
    case 2:
      kind = LEAGUE_CONDITION_INJURED + injury;
      // Severity 2 lasts 7 to 13 days, severity 3 lasts 14 to 53 and severity 4 lasts 28 to 97,
      // before scaling.
      days = 7 + int32_t(random(7));
      break;
    case 3:
      kind = LEAGUE_CONDITION_INJURED + injury;
      days = 14 + int32_t(random(40));
      break;
    case 4:
      kind = LEAGUE_CONDITION_INJURED + injury;
      days = 28 + int32_t(random(70));
      break;
    default:
      // Light injuries keep no injury kind: the player is merely recovering for 1 to 4 days before
      // scaling.
      if (severity < 2) {
        kind = LEAGUE_CONDITION_RECOVERING;
        days = 1 + int32_t(random(4));
      }
      break;
  }
  LeagueCondition_EndDay(*condition) = dayAfter(today, LeagueCondition_Scale(days, index));
}

// The cap holds either form test to 80 in 250, or 32 percent, however good or bad the game was.
int32_t capped(int32_t value) { return value > FORM_CAP ? FORM_CAP : value; }

// Odds below 1 fail without drawing a random number.
bool chance(int32_t odds) { return odds >= 1 && int32_t(random(FORM_ODDS)) < odds; }

void formRule(IGameExecutor* game, int side, int slot, uint16_t today, LeagueContract* condition) {
  int32_t& kind = LeagueCondition_Kind(*condition);
  // Ill, recovering and freshly injured players have no form to change.
  if (kind != LEAGUE_CONDITION_NONE && kind != LEAGUE_CONDITION_GOOD_FORM && kind != LEAGUE_CONDITION_BAD_FORM) return;
  // The level indexes the four-entry weight tables directly, so it must be 0 to 3.
  const int r = LeagueGameView::Level(game);
  const auto value = [&](int k) { return LeagueGameView::Skater(game, side, slot, k); };
  const int32_t goals = value(1), assists = value(2), penaltyMinutes = value(3), f008 = value(4),
                plusMinus = value(5), winners = value(9);
  const bool formPosition = LeagueGameView::PlayerItem(game, side, LEAGUE_GAME_PLAYER_POSITION, slot) == FORM_POSITION;

  // At level 0, a player outside the form position with 2 goals, 1 assist, plus 1 and no winners
  // scores 20 + 8 + 7 = 35, a chance of 35 in 250. In the form position an F008 count below 2
  // lowers the score.
  const int32_t h = formPosition ? GOAL_WEIGHT[r] * goals + ASSIST_WEIGHT[r] * assists +
                                       PLUS_MINUS_WEIGHT[r] * plusMinus + F008_WEIGHT[r] * (f008 - 2)
                                 : GOAL_WEIGHT[r] * (goals + winners) + ASSIST_WEIGHT[r] * assists +
                                       PLUS_MINUS_WEIGHT[r] * plusMinus;
  // Drawn before the bad-form test but used only if that test does not pass, so bad form takes
  // precedence.
  const bool firstPassed = chance(capped(h));

  if (LeagueGameView::PlayerItem2(game, side, slot) >= SECOND_TEST_ITEM) {
    int32_t g = formPosition ? PIM_WEIGHT[r] * penaltyMinutes - MINUS_WEIGHT[r] * plusMinus
                             : -(MINUS_WEIGHT[r] * plusMinus);
    // At level 3, minus 2 without a point gives 16 + 10 = 26, a chance of 26 in 250.
    if (!formPosition && goals + assists == 0) g += NO_POINTS_PENALTY[r];
    if (chance(capped(g))) {
      // Opposite form cancels out first: a player in good form drops to none, and only a later bad
      // game can put him in bad form. Form already bad keeps its end day.
      if (kind == LEAGUE_CONDITION_GOOD_FORM) {
        kind = LEAGUE_CONDITION_NONE;
      } else if (kind != LEAGUE_CONDITION_BAD_FORM) {
        kind = LEAGUE_CONDITION_BAD_FORM;
        LeagueCondition_EndDay(*condition) = dayAfter(today, 2 + int32_t(random(4)));
      }
      return;
    }
  }
  if (!firstPassed) return;
  // Mirrors the bad-form case: bad form returns to none, and existing good form is not extended.
  if (kind == LEAGUE_CONDITION_BAD_FORM) {
    kind = LEAGUE_CONDITION_NONE;
  } else if (kind != LEAGUE_CONDITION_GOOD_FORM) {
    kind = LEAGUE_CONDITION_GOOD_FORM;
    LeagueCondition_EndDay(*condition) = dayAfter(today, 2 + int32_t(random(4)));
  }
}

void illnessRule(uint16_t today, LeagueContract* condition, int32_t index) {
  int32_t& kind = LeagueCondition_Kind(*condition);
  // One chance in 100, drawn only when the earlier rules left no condition. This includes a player
  // whose form was cancelled in this same game.
  if (kind != LEAGUE_CONDITION_NONE || random(ILLNESS_ODDS) != 0) return;
  kind = LEAGUE_CONDITION_ILL;
  LeagueCondition_EndDay(*condition) = dayAfter(today, LeagueCondition_Scale(2 + int32_t(random(4)), index));
}

}  // namespace

int32_t LeagueCondition_Scale(int32_t days, int32_t index) {
  constexpr int32_t last = int32_t(sizeof(SCALE_PERCENT) / sizeof(SCALE_PERCENT[0])) - 1;
  const int32_t at = index < 0 ? 0 : index > last ? last : index;
  // Integer division drops the fraction: 7 days at index 3 become 7 * 85 / 100 = 5.
  return days * SCALE_PERCENT[at] / 100;
}

bool LeagueCondition_ApplyAfterGame(IGameExecutor* game, int side, int slot, uint16_t today,
                                    LeagueContract* condition, bool injuryFlag, int32_t index,
                                    LeagueStatsBatch* writes) {
  const int32_t current = LeagueGameView::PlayerItem(game, side, LEAGUE_GAME_PLAYER_CONDITION, slot);
  // The rules start from the kind the game carried, replacing whatever kind the caller's record
  // held.
  LeagueCondition_Kind(*condition) = current;
  if (canChange(current)) {
    injuryRule(game, side, slot, today, condition, injuryFlag, index);
    formRule(game, side, slot, today, condition);
    illnessRule(today, condition, index);
  }
  // Only the kind is compared, so a recovering player with another light injury keeps his stored
  // end day.
  if (LeagueCondition_Kind(*condition) == current) return false;
  store(LeagueGameView::PlayerItem(game, side, LEAGUE_GAME_PLAYER_INDEX, slot), condition, writes);
  return true;
}

bool LeagueCondition_GoalieRest(IGameExecutor* game, int side, int slot, const LeaguePlayerStats& goalieStats,
                                uint16_t today, LeagueContract* condition, LeagueStatsBatch* writes) {
  if (LeagueGameView::Goalie(game, side, slot, 0) < 1) return false;
  const int32_t setting3 = LeagueGameView::Setting3(game);
  // A goalie already resting who still played skips the hours test and has his rest renewed from
  // today.
  if (LeagueGameView::PlayerItem(game, side, LEAGUE_GAME_PLAYER_CONDITION, slot) != LEAGUE_CONDITION_RESTING) {
    const int32_t hours = goalieStats.goalieSeconds / SECONDS_PER_HOUR;
    if (hours <= 0) return false;
    // Item 50 gives 50 / 5 + 2 = 12, so he rests at 12, 24, 36 full hours; with a long setting the
    // interval is 36. Part hours are dropped, so 86400 to 89999 seconds all count as 24.
    int32_t every = LeagueGameView::PlayerItem18(game, side, slot) / 5 + 2;
    if (longGoalieRest(setting3)) every *= 3;
    // A nonsensical (negative) item gives no interval rather than a division by zero.
    if (every <= 0 || hours % every != 0) return false;
  }
  LeagueCondition_Kind(*condition) = LEAGUE_CONDITION_RESTING;
  // Two days under a long setting, otherwise 2 to 4.
  LeagueCondition_EndDay(*condition) = dayAfter(today, 2 + (longGoalieRest(setting3) ? 0 : int32_t(random(3))));
  store(LeagueGameView::PlayerItem(game, side, LEAGUE_GAME_PLAYER_INDEX, slot), condition, writes);
  return true;
}

void LeagueCondition_EndExpired(uint16_t today) {
  if (!League_IsActive()) return;
  LeaguePlayerInfoReader reader;
  reader.ListPlayersWithCondition(ALL_PLAYERS);
  LeagueStatsBatch writes;
  for (int32_t i = 0; i < reader.ConditionCount(); ++i) {
    int32_t player = 0, kind = 0, endDay = 0;
    if (!reader.GetCondition(i, &player, &kind, &endDay)) continue;
    // The end day is a 16-bit day number, whatever sign its column gives it.
    if (kind == LEAGUE_CONDITION_NONE || uint16_t(endDay) > today) continue;
    LeagueContract condition{};
    // Kinds above 6 take the other branch: 1 to 4 days of recovery from today, which a later daily
    // pass ends in turn.
    if (kind >= LEAGUE_CONDITION_ILL && kind <= LEAGUE_CONDITION_INJURED) {
      LeagueCondition_Kind(condition) = LEAGUE_CONDITION_NONE;
      LeagueCondition_EndDay(condition) = 0;
    } else {
      LeagueCondition_Kind(condition) = LEAGUE_CONDITION_RECOVERING;
      LeagueCondition_EndDay(condition) = dayAfter(today, 1 + int32_t(random(4)));
    }
    store(player, &condition, &writes);
  }
  writes.Write();
}
