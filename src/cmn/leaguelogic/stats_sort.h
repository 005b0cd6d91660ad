#pragma once
// The statistics brain's sorting: one comparator per sortable column of the
// player and team rows (numbers largest first, names and abbreviations
// ascending by byte value), the standings' tie rules and the division order.
// Sorts reorder a list of row indexes; rows that compare equal keep no
// particular order.

#include <cstdint>
#include <vector>

#include "cmn/league/records/league_team_structure.h"
#include "cmn/leaguelogic/stats_query.h"

// The standings' division order (team column 81).
constexpr int STATS_DIVISION_ORDER = 81;

// The process-wide sorter: the column being sorted, which the name
// comparators read.
class StatsSorter {
 public:
  int column = -1;
};
// Made on first use.
StatsSorter* StatsSorter_Get();

// Unsigned bytes in order: -1 when a is smaller at the first difference, 1
// when larger, 0 when the shorter text is a prefix of the other or both are
// equal. The comparators break its 0 by length, the shorter first, so that
// they order every pair.
int StatsSorter_CompareText(const char* a, const char* b);

// Whether a column has a comparator; one without leaves the order as it was.
bool StatsBrain_HasPlayerComparator(int column);
bool StatsBrain_HasTeamComparator(int column);
// The number a numeric player column sorts by, largest first (0 for a text
// column or one without a comparator).
double StatsBrain_PlayerSortKey(int column, const StatsPlayerRow& row);
// True when row a comes before row b in the column's order.
bool StatsBrain_PlayerBefore(int column, const StatsPlayerRow& a, const StatsPlayerRow& b);
bool StatsBrain_TeamBefore(int column, const StatsTeamRow& a, const StatsTeamRow& b);

// Sorts the indexes (into rows) by the column.
void StatsBrain_SortPlayers(int column, const std::vector<StatsPlayerRow>& rows, std::vector<int32_t>* order);
void StatsBrain_SortTeams(int column, const std::vector<StatsTeamRow>& rows, std::vector<int32_t>* order);
// The division order of the structure: each division's teams by points, wins
// and goals for; in a conference of divisions the division leaders first,
// then the other teams, each group by the same key. Rows of teams outside
// the structure follow in their order.
void StatsBrain_SortDivisions(const LeagueTeamStructure& structure, const std::vector<StatsTeamRow>& rows,
                              std::vector<int32_t>* order);
