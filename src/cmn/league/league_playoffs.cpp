/*
 * Runs the playoffs of both league families as a chain of team trees, one per round. A start fills
 * the first tree, has the schedule brain create its series and writes the calendar day on which to
 * look at them. Each examination then asks the brain for the winners, which become the next
 * round's tree, until the final clears the running flag. For storage, team numbers are packed four
 * to a state value; reading must follow the same order as writing, and it sets the running flag
 * again.
 */
#include "cmn/league/league_playoffs.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "cmn/league/league_holder.h"
#include "cmn/league/league_structures.h"
#include "cmn/league/records/league_schedule_writers.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/leaguelogic/schedule_brain.h"
#include "cmn/leaguelogic/stats_query.h"
#include "platform/events/event_manager.h"

namespace {

constexpr int32_t SERIES_LENGTHS[4] = {1, 3, 5, 7};
// Must match the 8 positions the single-table constructor gives its first tree, since
// StartPlayoffs overwrites them one by one.
constexpr int32_t RANKED_TEAMS = 8;

// The main family's rounds 1 to 4 in state values: the first value's type and
// the teams of each of the two groups.
constexpr struct {
  // The gaps between the first types are the room each round needs at four teams a value: 2 x 8
  // teams fill 10 to 13, 2 x 4 fill 14 and 15, 2 x 2 fit in 16 and 2 x 1 in 17. Changing a team
  // count means moving the types after it.
  int32_t firstType, teamsPerGroup;
} MAIN_ROUND_STATES[] = {{10, 8}, {14, 4}, {16, 2}, {17, 1}};
// WriteStateValues and ReadStateValues index this table by round, so it needs exactly one row per
// round.
static_assert(std::size(MAIN_ROUND_STATES) == LeagueSeasonStructures::ROUNDS);

// Starts from 0, so a read that stores nothing yields 0.
int32_t readState(int type) {
  int32_t value = 0;
  LeagueStateValueReader().Read(type, &value);
  return value;
}

// First and last day are the same: the period covers a single day, and an unfinished round needs a
// new one for the next day.
void writePeriod10(uint16_t day) { LeagueCalendarWriter().WritePeriod(day, day, LEAGUE_PLAYOFF_PERIOD); }

// Schedules a round's series from the day on and examines it on the day the
// brain gives back.
void scheduleRound(uint16_t firstDay, int32_t length, const LeagueTeamStructure& tree, int32_t round) {
  // Zeroed because a length without a pattern writes no flags; the brain then gets all zeros.
  int32_t pattern[SERIES_PATTERN_GAMES] = {};
  LeaguePlayoff_SeriesPattern(length, pattern);
  writePeriod10(ScheduleBrain_Get()->SeedPlayoffRound(firstDay, length, pattern, tree, round, nullptr));
}

void startPlayoffs(uint16_t day, int32_t length, const LeagueTeamStructure& tree, int32_t round) {
  // Play begins the day after the start: started on day 200, the first series day is 201.
  scheduleRound(uint16_t(day + 1), length, tree, round);
  // The round is already scheduled here, so without a node only the event is lost.
  if (EventNode* node = EVMGR_post(LEAGUE_PLAYOFF_EVENT, false)) {
    const int32_t argument = 0;
    node->SetData(&argument, sizeof argument);
  }
}

// One round's examination, shared by both families: the next round (tree and
// length given) is scheduled when this one finished; the flag is cleared when
// the final did.
bool advance(uint16_t day, int32_t round, const LeagueTeamStructure& tree, int32_t length,
             LeagueTeamStructure* nextTree, int32_t nextLength, int32_t* playoffs) {
  // Winners are gathered apart and copied only on result 1, so examining an unfinished round
  // leaves the next tree untouched.
  LeagueTeamStructure winners;
  switch (ScheduleBrain_Get()->AdvanceRound(tree, &winners, round, length, nullptr)) {
    case 1:
      if (!nextTree) return true;
      nextTree->CopyFrom(winners);
      // Two days after the examination, not one as at the start: a round found finished on day 210
      // is followed by games from day 212.
      scheduleRound(uint16_t(day + 2), nextLength, *nextTree, round + 1);
      return true;
    // Result 2 is the decided final, the only result that clears the running flag.
    case 2:
      *playoffs = 0;
      return true;
    default:
      writePeriod10(uint16_t(day + 1));
      return false;
  }
}

// Flattens the node: CountTeams entries in index order.
std::vector<int32_t> teamsOf(const LeagueTeamStructure& node) {
  std::vector<int32_t> teams;
  for (int i = 0; i < node.CountTeams(); ++i) teams.push_back(node.GetTeamByIndex(i));
  return teams;
}

// The team entries of a tree's group (child).
int32_t entryOf(const LeagueTeamStructure& tree, int group, int entry) {
  // A missing group or an entry past the group's teams gives 0, so packing a short group never
  // reads beyond it.
  const LeagueTeamStructure* child = tree.Child(group);
  return child && entry < child->TeamCount() ? child->GetTeamByIndex(entry) : 0;
}

}  // namespace

// Out-of-range indexes are pulled to the nearest end: -1 gives 1 game and 9 gives 7.
int32_t LeaguePlayoff_SeriesLength(int32_t index) { return SERIES_LENGTHS[std::clamp(index, 0, 3)]; }

// Writes only the first length flags. In a series of 7 the first team is at home in games 1, 2, 5
// and 7; the shorter ones alternate, so 3 games give 1, 0, 1.
void LeaguePlayoff_SeriesPattern(int32_t length, int32_t flags[7]) {
  static constexpr int32_t SEVEN[7] = {1, 1, 0, 0, 1, 0, 1};
  static constexpr int32_t ALTERNATE[5] = {1, 0, 1, 0, 1};
  if (length == 7) std::copy(SEVEN, SEVEN + 7, flags);
  if (length == 1 || length == 3 || length == 5) std::copy(ALTERNATE, ALTERNATE + length, flags);
}

// Teams 3, 7, 12 and 20 give 3 + 1792 + 786432 + 335544320 = 336332547. Only b, c and d are
// masked, so a must lie within 0 to 255 or it spills into b's byte. The sum is unsigned because a
// d of 128 or more reaches the sign bit.
int32_t LeaguePlayoff_Pack4(int32_t a, int32_t b, int32_t c, int32_t d) {
  return int32_t(uint32_t(a) + ((uint32_t(b) & 0xFF) << 8) + ((uint32_t(c) & 0xFF) << 16) +
                 ((uint32_t(d) & 0xFF) << 24));
}

void LeaguePlayoff_Unpack(int32_t value, int32_t* out, int32_t count, int32_t first) {
  if (!out) return;
  // The test on i keeps the shift below 32, beyond which it is undefined.
  for (int32_t i = 0; i < count; ++i) out[first + i] = i < 4 ? int32_t((uint32_t(value) >> (8 * i)) & 0xFF) : 0;
}

void LeaguePlayoff_HalveStructure(const LeagueTeamStructure& source, LeagueTeamStructure* target) {
  if (!target) return;
  LeagueTeamStructure halves[LEAGUE_MAX_TEAMS];
  const int32_t children = std::min(source.ChildCount(), int32_t(LEAGUE_MAX_TEAMS));
  for (int32_t i = 0; i < children; ++i) {
    const LeagueTeamStructure& child = *source.Child(i);
    int32_t teams[LEAGUE_MAX_TEAMS] = {};
    // Integer division: a group of 8 keeps its first 4 teams, a group of 5 keeps 2, and a group of
    // 1 becomes empty.
    const int32_t half = std::min(child.TeamCount() / 2, int32_t(LEAGUE_MAX_TEAMS));
    for (int32_t t = 0; t < half; ++t) teams[t] = child.GetTeamByIndex(t);
    halves[i].SetName(child.Name());
    halves[i].SetTeams(half, teams);
  }
  target->Clear();
  target->SetName(source.Name());
  target->SetChildren(children, halves);
}

void LeaguePlayoff_WriteStructure(const LeagueTeamStructure& tree, int32_t firstType) {
  // Teams per group, taking the tree as two equal groups: 16 teams give 8. A tree with fewer than
  // 2 teams writes nothing.
  const int32_t n = tree.CountTeams() / 2;
  LeagueStateValueWriter writer;
  if (n == 1) {
    writer.Write(firstType, LeaguePlayoff_Pack4(entryOf(tree, 0, 0), entryOf(tree, 1, 0), 0, 0));
  } else if (n == 2 || n == 3) {
    // The first group's two entries take the low bytes and the second group's the high bytes, the
    // order ReadStructure expects.
    writer.Write(firstType, LeaguePlayoff_Pack4(entryOf(tree, 0, 0), entryOf(tree, 0, 1), entryOf(tree, 1, 0),
                                                entryOf(tree, 1, 1)));
  } else if (n >= 4) {
    // The type runs on across the groups: with 8 teams each from type 10, the first group gets 10
    // and 11 and the second 12 and 13.
    int32_t type = firstType;
    for (int group = 0; group < 2; ++group)
      for (int entry = 0; entry + 4 <= n; entry += 4)
        writer.Write(type++, LeaguePlayoff_Pack4(entryOf(tree, group, entry), entryOf(tree, group, entry + 1),
                                                 entryOf(tree, group, entry + 2), entryOf(tree, group, entry + 3)));
  }
}

void LeaguePlayoff_ReadStructure(const LeagueTeamStructure& templ, LeagueTeamStructure* tree, int32_t firstType,
                                 int32_t teamsPerGroup) {
  if (!tree || teamsPerGroup <= 0) return;
  const int32_t perGroup = std::min(teamsPerGroup, int32_t(LEAGUE_MAX_TEAMS));
  int32_t entries[2][LEAGUE_MAX_TEAMS] = {};
  if (perGroup < 4) {
    int32_t bytes[2 * 4] = {};
    // One value holds both groups here: the low perGroup bytes are the first group's, the next
    // perGroup the second's. With 2 per group, bytes 0 and 1 go to the first, 2 and 3 to the
    // second.
    LeaguePlayoff_Unpack(readState(firstType), bytes, 2 * perGroup, 0);
    for (int32_t i = 0; i < perGroup; ++i) {
      entries[0][i] = bytes[i];
      entries[1][i] = bytes[perGroup + i];
    }
  } else {
    // Visits groups and runs of four in the same order as WriteStructure, so the types line up.
    int32_t type = firstType;
    for (int group = 0; group < 2; ++group)
      for (int32_t entry = 0; entry + 4 <= perGroup; entry += 4)
        LeaguePlayoff_Unpack(readState(type++), entries[group], 4, entry);
  }
  LeagueTeamStructure groups[2];
  for (int group = 0; group < 2; ++group) {
    const LeagueTeamStructure* named = templ.Child(group);
    groups[group].SetName(named ? named->Name() : nullptr);
    groups[group].SetTeams(perGroup, entries[group]);
  }
  // Built apart first: the template may be the tree itself.
  LeagueTeamStructure rebuilt;
  rebuilt.SetName(templ.Name());
  rebuilt.SetChildren(2, groups);
  tree->CopyFrom(rebuilt);
}

LeagueSeasonStructures::LeagueSeasonStructures() {
  League_BuildStructureForType(0, LEAGUE_TYPE_TWO_CONFERENCES, &trees[0], nullptr);
  // Must run upwards, as each tree is cut from the one before it.
  for (int32_t i = 1; i < ROUNDS; ++i) LeaguePlayoff_HalveStructure(trees[i - 1], &trees[i]);
}

LeagueTeamStructure* LeagueSeasonStructures::GetStructure(int32_t round) {
  // The pointer leads into this object: changes through it alter the round's tree, and it dies
  // with the object.
  return round >= 1 && round <= ROUNDS ? &trees[round - 1] : nullptr;
}

int32_t LeagueSeasonStructures::RoundToPeriodType(int32_t round) {
  return round >= 1 && round <= ROUNDS ? round + 5 : 0;
}

// Only the trees are stored, not the running flag.
void LeagueSeasonStructures::WriteStateValues() const {
  for (int32_t i = 0; i < ROUNDS; ++i) LeaguePlayoff_WriteStructure(trees[i], MAIN_ROUND_STATES[i].firstType);
}

void LeagueSeasonStructures::ReadStateValues(const LeagueTeamStructure& templ) {
  for (int32_t i = 0; i < ROUNDS; ++i)
    LeaguePlayoff_ReadStructure(templ, &trees[i], MAIN_ROUND_STATES[i].firstType, MAIN_ROUND_STATES[i].teamsPerGroup);
  playoffs = 1;
}

void LeagueSeasonStructures::StartPlayoffs(uint16_t day, const LeagueTeamStructure& structure) {
  trees[0].CopyFrom(structure);
  playoffs = 1;
  // Later rounds' trees keep their old teams until advance copies the winners in. The length is
  // read from the state value at each use and not cached, so a changed setting takes effect at the
  // next call.
  startPlayoffs(day, LeaguePlayoff_SeriesLength(readState(LEAGUE_STATE_SERIES_LENGTH)), trees[0], 1);
}

bool LeagueSeasonStructures::SeriesStatus(int32_t round, int32_t teamA, int32_t teamB) {
  return ScheduleBrain_Get()->DecideSeries(teamA, teamB, round,
                                           LeaguePlayoff_SeriesLength(readState(LEAGUE_STATE_SERIES_LENGTH)), nullptr,
                                           nullptr);
}

bool LeagueSeasonStructures::AdvanceRound(uint16_t day, int32_t round) {
  // Checked before the round is used as an index into the trees.
  if (round < 1 || round > ROUNDS) return false;
  const int32_t length = LeaguePlayoff_SeriesLength(readState(LEAGUE_STATE_SERIES_LENGTH));
  return advance(day, round, trees[round - 1], length, round < ROUNDS ? &trees[round] : nullptr, length, &playoffs);
}

LeaguePlayoffStructures::LeaguePlayoffStructures(const char* name) {
  for (int32_t k = 0; k < ROUNDS; ++k) {
    int32_t positions[8] = {};
    // 8, 4 and 2 for k = 0, 1 and 2. The positions 0 to count - 1 only hold the places until a
    // start, an advance or a read puts teams there.
    const int32_t count = 8 >> k;
    for (int32_t i = 0; i < count; ++i) positions[i] = i;
    trees[k].SetName(name);
    trees[k].SetTeams(count, positions);
  }
}

LeagueTeamStructure* LeaguePlayoffStructures::GetStructure(int32_t round) {
  return round >= FIRST_ROUND && round < FIRST_ROUND + ROUNDS ? &trees[round - FIRST_ROUND] : nullptr;
}

int32_t LeaguePlayoffStructures::GetSeriesLength(int32_t round) const {
  return round >= FIRST_ROUND && round < FIRST_ROUND + ROUNDS ? lengths[round - FIRST_ROUND] : 0;
}

void LeaguePlayoffStructures::SetSeriesLength(int32_t index, int32_t games) {
  if (index >= 0 && index < ROUNDS) lengths[index] = games;
}

int32_t LeaguePlayoffStructures::RoundToPeriodType(int32_t round) {
  return round >= FIRST_ROUND && round < FIRST_ROUND + ROUNDS ? round + 5 : 0;
}

// Uses the first types of the main family's rounds, but a single group needs half the room: 12,
// 13, 15 and 17 are left unwritten.
void LeaguePlayoffStructures::WriteStateValues() const {
  const LeagueTeamStructure& r2 = trees[0];
  const LeagueTeamStructure& r3 = trees[1];
  const LeagueTeamStructure& r4 = trees[2];
  LeagueStateValueWriter writer;
  writer.Write(10, LeaguePlayoff_Pack4(r2.GetTeamByIndex(0), r2.GetTeamByIndex(1), r2.GetTeamByIndex(2),
                                       r2.GetTeamByIndex(3)));
  writer.Write(11, LeaguePlayoff_Pack4(r2.GetTeamByIndex(4), r2.GetTeamByIndex(5), r2.GetTeamByIndex(6),
                                       r2.GetTeamByIndex(7)));
  writer.Write(14, LeaguePlayoff_Pack4(r3.GetTeamByIndex(0), r3.GetTeamByIndex(1), r3.GetTeamByIndex(2),
                                       r3.GetTeamByIndex(3)));
  writer.Write(16, LeaguePlayoff_Pack4(r4.GetTeamByIndex(0), r4.GetTeamByIndex(1), 0, 0));
}

void LeaguePlayoffStructures::ReadStateValues() {
  int32_t r2[8] = {}, r3[4] = {}, r4[2] = {};
  LeaguePlayoff_Unpack(readState(10), r2, 4, 0);
  LeaguePlayoff_Unpack(readState(11), r2, 4, 4);
  LeaguePlayoff_Unpack(readState(14), r3, 4, 0);
  LeaguePlayoff_Unpack(readState(16), r4, 2, 0);
  trees[0].SetTeams(8, r2);
  trees[1].SetTeams(4, r3);
  trees[2].SetTeams(2, r4);
  // Names are not in the state values, so the later rounds take theirs from the first tree. The
  // series lengths are not restored here either.
  trees[1].SetName(trees[0].Name());
  trees[2].SetName(trees[0].Name());
  playoffs = 1;
}

void LeaguePlayoffStructures::StartPlayoffs(uint16_t day, int32_t year, const LeagueTeamStructure& structure) {
  // The best-placed teams of the whole table, whatever its groups.
  LeagueTeamStructure table;
  // Flattened into one group first, so the ranking compares all teams with each other rather than
  // group by group.
  const std::vector<int32_t> teams = teamsOf(structure);
  table.SetName(structure.Name());
  table.SetTeams(int32_t(teams.size()), teams.data());
  // The query is owned here and lives until the function returns, past the ranking that uses it.
  const std::unique_ptr<StatsQuery> standings(StatsQuery::InitStandings(year, 0));
  LeagueTeamStructure ranked;
  ScheduleBrain_Get()->RankTeamsInStructure(standings.get(), table, &ranked, RANKED_TEAMS);
  // Filled in place, which keeps the tree's name and its 8 positions; position 0 gets the
  // best-placed team.
  for (int32_t i = 0; i < RANKED_TEAMS; ++i) trees[0].SetTeamByIndex(i, ranked.GetTeamByIndex(i));
  playoffs = 1;
  startPlayoffs(day, lengths[0], trees[0], FIRST_ROUND);
}

bool LeaguePlayoffStructures::SeriesStatus(int32_t round, int32_t teamA, int32_t teamB) {
  // The brain is given the round rebuilt from the index, so any round other than 3 or 4 is judged
  // as round 2 with that round's length.
  const int32_t index = IndexOf(round);
  return ScheduleBrain_Get()->DecideSeries(teamA, teamB, index + FIRST_ROUND, lengths[index], nullptr, nullptr);
}

bool LeaguePlayoffStructures::AdvanceRound(uint16_t day, int32_t round) {
  const int32_t index = IndexOf(round);
  // Decides before trees[index + 1] is touched, which would lie past the array for the final.
  // Round 3 gives index 1: its own tree and length are entry 1, the next round's entry 2.
  const bool last = index + 1 >= ROUNDS;
  return advance(day, index + FIRST_ROUND, trees[index], lengths[index], last ? nullptr : &trees[index + 1],
                 last ? 0 : lengths[index + 1], &playoffs);
}
