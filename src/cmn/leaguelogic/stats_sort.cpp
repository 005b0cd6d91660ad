/*
 * Orders lists of row indices for a query's players and teams; the rows themselves never move. The
 * column number decides whether a sort happens and how: text columns compare names in ascending
 * order, other columns turn a cell into a double and put the larger first, and a column without a
 * comparator leaves the list as it was. Cell values come from StatsQuery_PlayerColumn and
 * StatsQuery_TeamColumn. The sorts are stable, so tied rows keep their incoming order. Each sort
 * first records its column in the one shared sorter, even when it then leaves the list alone.
 */
#include "cmn/leaguelogic/stats_sort.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

StatsSorter g_sorter;

// Columns sorted by another column's value.
int keyColumn(int column) {
  // Sorting by 57 or 58 gives the same order as 56, and 60 or 61 the same as 59.
  if (column == 57 || column == 58) return 56;
  if (column == 60 || column == 61) return 59;
  return column;
}

bool isRatingColumn(int column) {
  return (column >= 10 && column <= 15) || (column >= 19 && column <= 25) || (column >= 27 && column <= 30) ||
         (column >= 33 && column <= 41);
}

// The test also takes negative columns, so callers check StatsBrain_HasPlayerComparator first.
bool isPlayerTextColumn(int column) { return column <= 2 || column == 85; }

constexpr uint8_t UNRATED = 255;

// A cell as a sort key: floats rounded to single precision, NaN and cells
// that give nothing as 0.
double numericKey(const StatsCell& cell, bool rating) {
  if (cell.type == STATS_CELL_FLOAT) {
    const float value = cell.real;
    // A NaN compares false with everything, which would break the consistent ordering
    // std::stable_sort requires.
    return std::isnan(value) ? 0.0 : double(value);
  }
  if (cell.type != STATS_CELL_INTEGER) return 0.0;
  // Unrated players would otherwise head a descending sort; outside the rating columns 255 is an
  // ordinary value and stays.
  if (rating && cell.integer == UNRATED) return 0.0;
  return double(cell.integer);
}

double playerKey(const StatsPlayerRow& row, int column) {
  StatsCell cell;
  const int key = keyColumn(column);
  // The result can be ignored: a column that gives nothing leaves the fresh cell at
  // STATS_CELL_NONE, which becomes key 0.
  StatsQuery_PlayerColumn(row, key, &cell);
  return numericKey(cell, isRatingColumn(key));
}

double teamKey(const StatsTeamRow& row, int column) {
  StatsCell cell;
  StatsQuery_TeamColumn(row, column, &cell);
  return numericKey(cell, false);
}

// A full byte order: CompareText, then the shorter text first.
int compareNames(const char* a, const char* b) {
  const int text = StatsSorter_CompareText(a, b);
  if (text != 0) return text;
  // CompareText answers 0 when one text begins the other, so length decides: "Smith" comes before
  // "Smithson".
  const size_t la = std::strlen(a), lb = std::strlen(b);
  return la < lb ? -1 : la > lb ? 1 : 0;
}

// The two texts a player column sorts by, the second deciding ties.
std::pair<const char*, const char*> playerTexts(const StatsPlayerRow& row, int column) {
  if (column == 1) return {row.record.firstName, row.record.lastName};
  if (column == 85) return {row.teamAbbreviation, ""};
  return {row.record.lastName, row.record.firstName};
}

bool textBefore(const std::pair<const char*, const char*>& a, const std::pair<const char*, const char*>& b) {
  const int first = compareNames(a.first, b.first);
  return first != 0 ? first < 0 : compareNames(a.second, b.second) < 0;
}

// Points, then wins with overtime wins, then goals for: the standings' key.
bool standingsBefore(const StatsTeamRow& a, const StatsTeamRow& b) {
  for (int column : {92, 88, 87}) {
    // A later column counts only on an exact tie: with 95 points each, 45 wins go ahead of 43 and
    // goals are not looked at.
    const double ka = teamKey(a, column), kb = teamKey(b, column);
    if (ka != kb) return ka > kb;
  }
  return false;
}

template <typename Key>
void sortByKeys(std::vector<int32_t>* order, Key key) {
  // Each key is worked out once per row here, not again at every comparison of the sort.
  std::vector<std::pair<double, int32_t>> keyed;
  keyed.reserve(order->size());
  for (int32_t index : *order) keyed.emplace_back(key(index), index);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = 0; i < keyed.size(); ++i) (*order)[i] = keyed[i].second;
}

}  // namespace

StatsSorter* StatsSorter_Get() { return &g_sorter; }

int StatsSorter_CompareText(const char* a, const char* b) {
  // Stops at the end of the shorter text, so a text equals any longer one it begins, and an empty
  // text equals every text.
  for (; *a && *b; ++a, ++b) {
    // Unsigned bytes put characters above 127 after ASCII on every platform, whether or not char
    // is signed.
    const unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

bool StatsBrain_HasPlayerComparator(int column) {
  if (column < 0 || column > 85) return false;
  switch (column) {
    case 9: case 26: case 31: case 32: case 43: case 44: case 45: case 77:
    case 80: case 81: case 82: case 83: case 84:
      return false;
    default: return true;
  }
}

bool StatsBrain_HasTeamComparator(int column) {
  return column == 84 || (column >= 86 && column <= 103) || (column >= 108 && column <= 111);
}

double StatsBrain_PlayerSortKey(int column, const StatsPlayerRow& row) {
  // Text columns have no numeric key, so 0 here can mean either that or a real value of 0.
  if (!StatsBrain_HasPlayerComparator(column) || isPlayerTextColumn(column)) return 0.0;
  return playerKey(row, column);
}

bool StatsBrain_PlayerBefore(int column, const StatsPlayerRow& a, const StatsPlayerRow& b) {
  if (!StatsBrain_HasPlayerComparator(column)) return false;
  if (isPlayerTextColumn(column)) return textBefore(playerTexts(a, column), playerTexts(b, column));
  return playerKey(a, column) > playerKey(b, column);
}

bool StatsBrain_TeamBefore(int column, const StatsTeamRow& a, const StatsTeamRow& b) {
  if (!StatsBrain_HasTeamComparator(column)) return false;
  if (column == 84) return compareNames(a.stats.name, b.stats.name) < 0;
  if (column == 92) return standingsBefore(a, b);
  return teamKey(a, column) > teamKey(b, column);
}

void StatsBrain_SortPlayers(int column, const std::vector<StatsPlayerRow>& rows, std::vector<int32_t>* order) {
  StatsSorter_Get()->column = column;
  if (!order || !StatsBrain_HasPlayerComparator(column)) return;
  if (isPlayerTextColumn(column)) {
    std::stable_sort(order->begin(), order->end(), [&rows, column](int32_t a, int32_t b) {
      return textBefore(playerTexts(rows[size_t(a)], column), playerTexts(rows[size_t(b)], column));
    });
    return;
  }
  sortByKeys(order, [&rows, column](int32_t i) { return playerKey(rows[size_t(i)], column); });
}

void StatsBrain_SortTeams(int column, const std::vector<StatsTeamRow>& rows, std::vector<int32_t>* order) {
  StatsSorter_Get()->column = column;
  if (!order || !StatsBrain_HasTeamComparator(column)) return;
  // These two cannot use a single number as key: 84 compares names and 92 has tie-breaks.
  if (column == 84 || column == 92) {
    std::stable_sort(order->begin(), order->end(), [&rows, column](int32_t a, int32_t b) {
      return StatsBrain_TeamBefore(column, rows[size_t(a)], rows[size_t(b)]);
    });
    return;
  }
  sortByKeys(order, [&rows, column](int32_t i) { return teamKey(rows[size_t(i)], column); });
}

// Within each conference the division leaders come first, then all its other teams, both by
// standings. With divisions of 100 and 90 points and of 85 and 80, the order is 100, 85, 90, 80.
// Rows the structure does not place follow at the end.
void StatsBrain_SortDivisions(const LeagueTeamStructure& structure, const std::vector<StatsTeamRow>& rows,
                              std::vector<int32_t>* order) {
  StatsSorter_Get()->column = STATS_DIVISION_ORDER;
  if (!order) return;
  std::vector<bool> placed(rows.size(), false);
  // The rows of a node's teams in its flat order.
  const auto rowsOf = [&rows, &placed](const LeagueTeamStructure& node) {
    std::vector<int32_t> found;
    for (int i = 0; i < node.CountTeams(); ++i) {
      const int32_t id = node.GetTeamByIndex(i);
      // Takes the first unplaced row of the team; marking it keeps a row from being listed twice
      // if its team turns up again in the tree.
      for (size_t r = 0; r < rows.size(); ++r)
        if (!placed[r] && rows[r].stats.teamIndex == id) {
          placed[r] = true;
          found.push_back(int32_t(r));
          break;
        }
    }
    return found;
  };
  const auto byStandings = [&rows](std::vector<int32_t>* list) {
    std::stable_sort(list->begin(), list->end(),
              [&rows](int32_t a, int32_t b) { return standingsBefore(rows[size_t(a)], rows[size_t(b)]); });
  };
  std::vector<int32_t> result;
  const auto placeGroup = [&](const LeagueTeamStructure& conference) {
    // Without divisions there are no leaders to lift, so the node's teams are ranked as one list.
    if (conference.ChildCount() == 0) {
      std::vector<int32_t> teams = rowsOf(conference);
      byStandings(&teams);
      result.insert(result.end(), teams.begin(), teams.end());
      return;
    }
    std::vector<int32_t> leaders, others;
    for (int d = 0; d < conference.ChildCount(); ++d) {
      std::vector<int32_t> division = rowsOf(*conference.Child(d));
      byStandings(&division);
      // A division with no loaded rows has no leader, and front() on an empty vector is undefined.
      if (division.empty()) continue;
      leaders.push_back(division.front());
      others.insert(others.end(), division.begin() + 1, division.end());
    }
    byStandings(&leaders);
    byStandings(&others);
    result.insert(result.end(), leaders.begin(), leaders.end());
    result.insert(result.end(), others.begin(), others.end());
  };
  if (structure.ChildCount() == 0) {
    placeGroup(structure);
  } else {
    // Conferences are appended in the structure's order and never merged, so points do not move a
    // team across them.
    for (int c = 0; c < structure.ChildCount(); ++c) placeGroup(*structure.Child(c));
  }
  // Leftover rows keep their earlier relative order, and indices outside the rows are dropped.
  // Placed rows are in the result whether or not the incoming list held them.
  for (int32_t index : *order)
    if (index >= 0 && size_t(index) < rows.size() && !placed[size_t(index)]) result.push_back(index);
  *order = std::move(result);
}
