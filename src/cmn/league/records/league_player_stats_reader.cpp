/*
 * Builds select statements from column lists, runs them and copies the delivered values into a
 * statistics record. One list decides the statement text, the order of the targets and the members
 * to fill, so text and list must be picked with the same position and kind. Years before the first
 * league season come from the history tables by way of the player's link, later ones from the
 * league tables by player index. The reader of single games has a fixed statement of its own.
 */
#include "cmn/league/records/league_player_stats_reader.h"

#include <span>
#include <string>
#include <vector>

#include "cmn/db_/db_table.h"
#include "cmn/league/records/league_player_links.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/league_team_links.h"
#include "tdb/execute.h"
#include "tdb/status.h"

namespace {

// History rows count years from here, so 1990 is looked up as 32.
constexpr int32_t HISTORY_YEAR_BASE = 1958;
constexpr int32_t SECONDS_PER_MINUTE = 60;

using S = LeaguePlayerStats;

using StatColumn = LeaguePlayerStatColumn;

// League columns in statement order; F001 holds minutes.
const StatColumn SKATER_LEAGUE[] = {
    {"F001", &S::timeOnIce, SECONDS_PER_MINUTE},
    {"F002", &S::counterF002},
    {"F003", &S::counterF003},
    {"F005", &S::penaltyMinutes},
    {"F014", &S::gamesPlayed},
    {"F006", &S::goals},
    {"F007", &S::assists},
    {"F008", &S::counterF008},
    {"F004", &S::shots},
    {"F009", &S::counterF009},
    {"F010", &S::counterF010},
    {"F012", &S::powerPlayGoals},
    {"F013", &S::shortHandedGoals},
    {"F015", &S::gameWinningGoals},
    {"F016", &S::gameTyingGoals},
    {"F011", &S::plusMinus},
    {"F017", &S::starSelections},
};
// The same code can mean another member than in the skater list: F004 is losses here and shots
// there. Reading a row with the wrong list would fill the wrong members.
const StatColumn GOALIE_LEAGUE[] = {
    {"F001", &S::goalieSeconds, SECONDS_PER_MINUTE},
    {"F003", &S::goalsAgainst},
    {"F002", &S::shotsAgainst},
    {"F005", &S::penaltyMinutes},
    {"F012", &S::gamesPlayed},
    {"F006", &S::goals},
    {"F007", &S::assists},
    {"F013", &S::wins},
    {"F004", &S::losses},
    {"F010", &S::ties},
    {"F017", &S::starSelections},
    {"F016", &S::shutouts},
};
// History columns; the season lists end with the one column playoffs lack.
const StatColumn SKATER_HISTORY[] = {
    {"GP__", &S::gamesPlayed},     {"G___", &S::goals},           {"A___", &S::assists},
    {"PIM_", &S::penaltyMinutes},  {"PLMN", &S::plusMinus},       {"SHOT", &S::shots},
    {"PPG_", &S::powerPlayGoals},  {"SHG_", &S::shortHandedGoals}, {"GWG_", &S::gameWinningGoals},
    {"GTG_", &S::gameTyingGoals},
};
// T___ must stay last, as GTG_ must in the skater list, because historyColumns drops the final
// column for playoffs.
const StatColumn GOALIE_HISTORY[] = {
    {"GP__", &S::gamesPlayed},  {"G___", &S::goals}, {"A___", &S::assists},
    {"PIM_", &S::penaltyMinutes}, {"MIN_", &S::goalieSeconds, SECONDS_PER_MINUTE},
    {"GA__", &S::goalsAgainst}, {"SA__", &S::shotsAgainst}, {"W___", &S::wins},
    {"L___", &S::losses},       {"SO__", &S::shutouts}, {"T___", &S::ties},
};

enum class Rows { ByYear, UpToYear, All };

std::span<const StatColumn> leagueColumns(int position) { return LeaguePlayerStats_LeagueColumns(position); }

std::span<const StatColumn> historyColumns(int position, int kind) {
  const std::span<const StatColumn> all =
      position == LEAGUE_STATS_SKATER ? std::span<const StatColumn>(SKATER_HISTORY) : GOALIE_HISTORY;
  return kind == 0 ? all : all.first(all.size() - 1);
}

// History table (stored name) by position and kind.
const char* historyTable(int position, int kind) {
  if (position == LEAGUE_STATS_SKATER) return kind == 0 ? "SCSP" : "SCPP";
  return kind == 0 ? "SCSG" : "SCPG";
}

// A select (or, with sum, an aggregate select) of the columns into %d4 targets
// from a table given by its stored name, by INDX and the year condition.
std::string statsSelect(const char* stored, std::span<const StatColumn> columns, bool sum, Rows rows) {
  const std::string table = dbTable_Written(stored);
  const std::string t = "'" + table + "'.";
  std::string text = "select ";
  // Two columns give "select A into %d4 and B into %d4". Each %d4 takes one argument, so the
  // targets come first in list order, then INDX, then the year if there is a condition on it.
  for (size_t i = 0; i < columns.size(); ++i) {
    const std::string column = t + "'" + dbTable_Written(columns[i].code) + "'";
    text += (i ? " and " : "") + (sum ? "sum(" + column + ")" : column) + " into %d4";
  }
  text += " from '" + table + "' where " + t + "'XDNI' = %d4";
  if (rows == Rows::ByYear) text += " and " + t + "'RAEY' = %d4";
  if (rows == Rows::UpToYear) text += " and " + t + "'RAEY' <= %d4";
  return text + "\n";
}

// Runs a statement of statsSelect and stores what it delivered. A select
// stores only a found row; a sum stores its totals (0 over no rows) as well.
int runColumns(const std::string& text, std::span<const StatColumn> columns, bool sum, std::span<const int32_t> keys,
               LeaguePlayerStats* out) {
  // Sized by the skater league list, the longest of the four with 17 columns; a longer list
  // elsewhere would need this raised.
  int32_t values[std::size(SKATER_LEAGUE)] = {};
  std::vector<TdbArg> arguments;
  for (size_t i = 0; i < columns.size(); ++i) arguments.push_back(TdbArg(&values[i]));
  for (int32_t key : keys) arguments.push_back(TdbArg(key));
  TdbResult result{};
  const int status = TDB_ExecuteArgs(&result, text, arguments);
  // A sum without rows leaves the values at their initial 0 and stores that, while any other
  // failure leaves the record untouched. The scale turns stored minutes into seconds: 20 becomes
  // 1200.
  if (status == TDB_OK || (sum && status == TDB_NO_ROW))
    for (size_t i = 0; i < columns.size(); ++i) out->*columns[i].field = values[i] * columns[i].scale;
  return status;
}

// The counters history rows do not hold.
void zeroHistoryGaps(int position, int kind, LeaguePlayerStats* out) {
  // These members are in no column of the history statement, so without clearing them a reused
  // record would keep figures from an earlier read. The tie counters are missing in playoffs only.
  if (position == LEAGUE_STATS_SKATER) {
    out->timeOnIce = out->counterF008 = 0;
    out->counterF002 = out->counterF003 = out->counterF009 = out->counterF010 = 0;
    if (kind == 1) out->gameTyingGoals = 0;
  } else if (kind == 1) {
    out->ties = 0;
  }
}

// Position and kind are used as subscripts into Texts, so the readers must pass this check before
// they touch it.
bool known(int position, int kind) {
  return (position == LEAGUE_STATS_SKATER || position == LEAGUE_STATS_GOALIE) && (kind == 0 || kind == 1);
}

// Texts by [sum][position][kind], made once.
struct Texts {
  std::string league[2][2][2];
  std::string history[2][2][2];
  Texts() {
    for (int sum = 0; sum < 2; ++sum)
      for (int position = 0; position < 2; ++position)
        for (int kind = 0; kind < 2; ++kind) {
          // A league total stops at the requested year, but a history total has no year condition.
          // It therefore takes one key where the other statements take two, and the key arrays in
          // the readers must match that.
          league[sum][position][kind] = statsSelect(kind == 0 ? "LPSS" : "LPPS", leagueColumns(position), sum,
                                                    sum ? Rows::UpToYear : Rows::ByYear);
          history[sum][position][kind] = statsSelect(historyTable(position, kind), historyColumns(position, kind), sum,
                                                     sum ? Rows::All : Rows::ByYear);
        }
  }
};

// Made on the first call, so no statement is built during static initialization; later calls share
// the same texts.
const Texts& texts() {
  static const Texts made;
  return made;
}

void stamp(int32_t player, int32_t year, int kind, LeaguePlayerStats* out) {
  out->kind = kind;
  out->playerIndex = player;
  out->year = year;
}

}  // namespace

// Whatever is not a skater gets the goalie list; an unknown position is not reported here.
std::span<const LeaguePlayerStatColumn> LeaguePlayerStats_LeagueColumns(int position) {
  if (position == LEAGUE_STATS_SKATER) return SKATER_LEAGUE;
  return GOALIE_LEAGUE;
}

bool LeaguePlayerStatsReader::Read(int32_t player, int32_t year, LeaguePlayerStats* out, int position, int kind) {
  bool found = false;
  if (known(position, kind)) {
    if (year < LEAGUE_FIRST_SEASON_YEAR) {
      // History rows are keyed by the shipped id, not the league's player index, so the link has
      // to translate it first. A player of another table kind has no history to read and counts as
      // not found.
      const LeaguePlayerLink link = LeaguePlayerLinks_Read(player);
      if (link.tableKind == LEAGUE_TABLE_SHIPPED) {
        const int32_t keys[] = {link.id, year - HISTORY_YEAR_BASE};
        found = runColumns(texts().history[0][position][kind], historyColumns(position, kind), false, keys, out) ==
                TDB_OK;
        // Runs after a miss as well, so these counters end at 0 while the others keep the caller's
        // values.
        zeroHistoryGaps(position, kind, out);
      }
    } else {
      // League tables use the player index itself and count the first season as year 0.
      const int32_t keys[] = {player, year - LEAGUE_FIRST_SEASON_YEAR};
      found = runColumns(texts().league[0][position][kind], leagueColumns(position), false, keys, out) == TDB_OK;
    }
  }
  stamp(player, year, kind, out);
  return found;
}

void LeaguePlayerStatsReader::ReadCareer(int32_t player, int32_t year, LeaguePlayerStats* out, int position,
                                         int kind) {
  if (known(position, kind)) {
    const LeaguePlayerLink link = LeaguePlayerLinks_Read(player);
    // The history sum overwrites the members in its list. Without a shipped link nothing
    // overwrites them, and the league totals below are added to whatever counters the caller
    // passed in.
    if (link.tableKind == LEAGUE_TABLE_SHIPPED) {
      const int32_t keys[] = {link.id};
      runColumns(texts().history[1][position][kind], historyColumns(position, kind), true, keys, out);
      zeroHistoryGaps(position, kind, out);
    }
    if (year >= LEAGUE_FIRST_SEASON_YEAR) {
      // Read into a record of its own because runColumns assigns and does not add: written
      // straight to out, the league totals would replace the history totals.
      LeaguePlayerStats league{};
      league.Reset();
      const int32_t keys[] = {player, year - LEAGUE_FIRST_SEASON_YEAR};
      runColumns(texts().league[1][position][kind], leagueColumns(position), true, keys, &league);
      out->Add(league);
    }
  }
  // Add leaves kind, index and year alone, so they are set here.
  stamp(player, year, kind, out);
}

// One statement serves both kinds, since only the target array differs. The four targets come
// before the player and game keys, in the order of the %d4 marks.
void LeaguePlayerGameStatsReader::Read(int32_t player, int32_t game, LeaguePlayerGameStats* out, int kind) {
  static constexpr const char* TEXT =
      "select 'SPGL'.'__1S' into %d4 and 'SPGL'.'__2S' into %d4 and 'SPGL'.'__3S' into %d4 and 'SPGL'.'__4S' into "
      "%d4 from 'SPGL' where 'SPGL'.'DI_P' = %d4 and 'SPGL'.'DI_G' = %d4\n";
  TdbResult result{};
  if (kind == LEAGUE_STATS_SKATER)  // S3__ goes to the fourth value, S4__ to the third
    TDB_Execute(&result, TEXT, &out->skater[0], &out->skater[1], &out->skater[3], &out->skater[2], player, game);
  else if (kind == LEAGUE_STATS_GOALIE)
    TDB_Execute(&result, TEXT, &out->goalie[0], &out->goalie[1], &out->goalie[2], &out->goalie[3], player, game);
  out->playerIndex = player;
  out->gameIndex = game;
}
