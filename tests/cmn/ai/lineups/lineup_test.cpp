// The line-up table: its fixed entries, the fight, latch and scene-kind
// rules, the bench, random, penalised, off-ice and best-player helpers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "cmn/ai/lineups/lineup.h"
#include "cmn/ai/listeners/stats_records.h"
#include "cmn/ai/lineups/recent_actors.h"
#include "platform/math/runtime_rand.h"

namespace {

// Both teams dressed: goalie 18 in net, skaters 0-4 on the ice, 5-17 and
// goalie 19 on the bench in handle order, lines of seven in handle order.
LineupSituation Dressed() {
  LineupSituation s;
  for (int t = 0; t < 2; ++t) {
    LineupTeam& team = s.teams[t];
    const int base = 20 * t;
    team.slots[0] = base + 18;
    for (int k = 1; k <= 5; ++k) team.slots[k] = base + k - 1;
    for (int k = 0; k < 6; ++k) team.occupants[k] = team.slots[k];
    for (int seat = 0; seat < 13; ++seat) team.benchSeats[seat] = base + 5 + seat;
    team.benchSeats[13] = base + 19;
    for (int index = 0; index < 20; ++index) {
      // 1 marks the players seated on the bench, 5-17 and goalie 19; 0 marks the five skaters and
      // goalie 18 on the ice. Tests that need another state, such as 3 for the penalty box,
      // overwrite single entries.
      team.offIce[index] = index >= 5 && index != 18 ? 1 : 0;
      team.rating14[index] = 40 + index;
    }
    team.goalieToPlay = base + 18;
    team.faceoffPlayers[0] = base + 0;
    team.faceoffPlayers[1] = base + 1;
    team.faceoffPlayers[2] = base + 2;
    for (int line = 0; line < LINEUP_LINES; ++line)
      for (int slot = 0; slot < LINEUP_LINE_SLOTS; ++slot) team.lines[line][slot] = base + (line * 3 + slot) % 18;
  }
  return s;
}

// The recent actors and the entry table are global, so both are reset before and after each test.
// Otherwise a latch, a story player or a shot pair set by one test would change the builds of the
// next.
class LineupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LINEUP_ResetActors();
    LINEUP_Reset();
    random.Seed(7);
  }
  void TearDown() override {
    LINEUP_ResetActors();
    LINEUP_Reset();
  }
  // Copies the whole table, because the next build overwrites it and two builds could not be
  // compared otherwise.
  std::vector<int32_t> Table() {
    std::vector<int32_t> out;
    for (int k = 0; k < LINEUP_ENTRIES; ++k) out.push_back(LINEUP_GetEntry(k));
    return out;
  }
  RuntimeRandom random;
};

TEST_F(LineupTest, FixedEntriesFollowTheRoleTable) {
  const LineupSituation s = Dressed();
  // The arguments after the situation are the focus team, the player for entry 5 and the scene
  // kind. Entries 11-15 give team 1's skaters in the slot order 4, 3, 5, 1, 2, so 23, 22, 24, 20,
  // 21; entries 36-40 give team 0's in the same order.
  LINEUP_BuildFrom(s, 1, 23, 0, random);
  struct Row {
    int index;
    int32_t handle;
  };
  // Focus team 1, other team 0.
  const Row rows[] = {{5, 23},   {8, 38},   {9, 39},   {11, 23},  {12, 22},  {13, 24},  {14, 20},  {15, 21},
                      {16, 43},  {34, 18},  {35, 19},  {36, 3},   {37, 2},   {38, 4},   {39, 0},   {40, 1},
                      {41, 42},  {57, 42},  {68, 3},   {69, 2},   {70, 4},   {71, 0},   {72, 1},   {73, 18},
                      {74, -1},  {76, 43},  {87, 23},  {88, 22},  {89, 24},  {90, 20},  {91, 21},  {92, 38},
                      {93, -1},  {95, 40},  {96, 41},  {97, 46},  {147, 0},  {148, 0},  {149, -1}, {150, -1},
                      {6, 21},   {7, 22},   {31, 0},   {32, 1},   {33, 2},   {238, -1}, {242, -1}};
  for (const Row& row : rows) EXPECT_EQ(LINEUP_GetEntry(row.index), row.handle) << "entry " << row.index;
  for (int unlisted : {26, 51, 67, 86, 172, 189, 199, 214, 227, 237, 239, 260})
    EXPECT_EQ(LINEUP_GetEntry(unlisted), -1) << "entry " << unlisted;
  // An index just below or just past the table reads as -1, the same value as an entry that names
  // nobody.
  EXPECT_EQ(LINEUP_GetEntry(-1), -1);
  EXPECT_EQ(LINEUP_GetEntry(LINEUP_ENTRIES), -1);
  // 130-146: skaters 20..37 without entry 147 (0: none of team 1, so all of 20..36).
  for (int k = 0; k < 17; ++k) EXPECT_EQ(LINEUP_GetEntry(130 + k), 20 + k);
}

TEST_F(LineupTest, WithoutAFightEveryFightEntryIsNoneAndEntryFiveKeepsThePlayer) {
  const LineupSituation s = Dressed();
  for (int focus : {0, 1}) {
    LINEUP_BuildFrom(s, focus, 7, 0, random);
    for (int index : {75, 94, 240, 167, 168}) EXPECT_EQ(LINEUP_GetEntry(index), -1) << index;
    EXPECT_EQ(LINEUP_GetEntry(5), 7);
  }
  // Neither argument is usable here. Player -1 makes entry 5 fall back to 1, and focus -3 gives
  // entry 16 the value 42 instead of the 43 that focus team 1 gets.
  LINEUP_BuildFrom(s, -3, -1, 0, random);
  EXPECT_EQ(LINEUP_GetEntry(5), 1);
  EXPECT_EQ(LINEUP_GetEntry(16), 42);
}

// Entries 75 and 94 hold fighters A and B whatever the focus is. Entry 5 takes the focus team's
// fighter in place of the player passed in, here 9, and entry 240 takes his opponent. Entries 167
// and 168 stay -1 until one of the two flags is set: the exchange flag gives A then B (3, 24), the
// second flag B then A (24, 3).
TEST_F(LineupTest, AFightNamesBothFightersByFocusAndExchangeRule) {
  struct Case {
    int focus;
    bool exchange, second;
    int32_t e5, e240, e167, e168;
  };
  const Case cases[] = {{0, false, false, 3, 24, -1, -1}, {1, false, false, 24, 3, -1, -1},
                        {0, true, false, 3, 24, 3, 24},   {0, false, true, 3, 24, 24, 3}};
  for (const Case& c : cases) {
    LineupSituation s = Dressed();
    s.fight = true;
    s.fighterA = 3;
    s.fighterB = 24;
    s.fightExchange = c.exchange;
    s.fightSecondFlag = c.second;
    LINEUP_BuildFrom(s, c.focus, 9, 0, random);
    EXPECT_EQ(LINEUP_GetEntry(75), 3);
    EXPECT_EQ(LINEUP_GetEntry(94), 24);
    EXPECT_EQ(LINEUP_GetEntry(5), c.e5);
    EXPECT_EQ(LINEUP_GetEntry(240), c.e240);
    EXPECT_EQ(LINEUP_GetEntry(167), c.e167);
    EXPECT_EQ(LINEUP_GetEntry(168), c.e168);
  }
}

TEST_F(LineupTest, BenchListSkipsOnIceSkatersAndCountsOnlyNineSeats) {
  LineupSituation s = Dressed();
  LineupTeam& team = s.teams[0];
  // A skater on the ice sits in the first seat too.
  team.benchSeats[0] = 2;
  int32_t list[LINEUP_BENCH_LIST];
  // Seats are read in order until nine positions are filled. Player 2 is skipped, so 6 to 14 fill
  // the list; then goalie 19 overwrites position 0 and player 6 drops out.
  LINEUP_BenchList(team, 0, nullptr, 0, list);
  // Goalie 19 sits beyond the ninth bench player: the off-ice goalie 19
  // replaces position 0.
  const int32_t expected[LINEUP_BENCH_LIST] = {19, 7, 8, 9, 10, 11, 12, 13, 14};
  EXPECT_TRUE(std::equal(list, list + 9, expected));
  // Exclusions leave gaps filled from later seats; a goalie at position 8 swaps with 0.
  const int32_t exclusions[2] = {6, 7};
  team.benchSeats[0] = 5;
  team.benchSeats[10] = 19;
  team.benchSeats[13] = 15;
  // With 6 and 7 excluded the seats give 5, 8 to 14 and then goalie 19 from seat 10, at position
  // 8. Swapping positions 0 and 8 keeps player 5, who ends up last.
  LINEUP_BenchList(team, 0, exclusions, 2, list);
  const int32_t swapped[LINEUP_BENCH_LIST] = {19, 8, 9, 10, 11, 12, 13, 14, 5};
  EXPECT_TRUE(std::equal(list, list + 9, swapped));
  // Fewer players than seats: padded with -1, the last goalie among 1-7 to position 0.
  for (int32_t& seat : team.benchSeats) seat = -1;
  team.benchSeats[0] = 5;
  team.benchSeats[1] = 19;
  team.benchSeats[2] = 3;  // on the ice
  // Skater 3 is on the ice and skipped, which leaves 5 and 19. The goalie at position 1 changes
  // places with 5, and the other seven positions become -1.
  LINEUP_BenchList(team, 0, nullptr, 0, list);
  const int32_t padded[LINEUP_BENCH_LIST] = {19, 5, -1, -1, -1, -1, -1, -1, -1};
  EXPECT_TRUE(std::equal(list, list + 9, padded));
}

TEST_F(LineupTest, BenchListsOfABuildNeverHoldAnOnIceSkater) {
  std::mt19937 gen(3);
  for (int round = 0; round < 50; ++round) {
    LineupSituation s = Dressed();
    for (int t = 0; t < 2; ++t) {
      std::vector<int32_t> players(20);
      // The seats are drawn from all twenty players of a team, so on-ice skaters and goalie 18
      // often sit on the bench too and the build has to leave them out. This needs
      // LINEUP_BENCH_SEATS to be no more than 20.
      for (int k = 0; k < 20; ++k) players[k] = 20 * t + k;
      std::shuffle(players.begin(), players.end(), gen);
      for (int seat = 0; seat < LINEUP_BENCH_SEATS; ++seat) s.teams[t].benchSeats[seat] = players[seat];
    }
    LINEUP_BuildFrom(s, round & 1, 2, 0, random);
    for (int first : {17, 42, 58, 77, 205, 218}) {
      std::set<int32_t> seen;
      for (int k = 0; k < LINEUP_BENCH_LIST; ++k) {
        const int32_t h = LINEUP_GetEntry(first + k);
        // Padding has to be skipped first, since a second -1 in the same list would fail the
        // duplicate check below.
        if (h == -1) continue;
        const LineupTeam& team = s.teams[h / 20];
        EXPECT_EQ(std::count(team.slots, team.slots + 7, h), 0) << "entry " << first + k;
        EXPECT_TRUE(seen.insert(h).second) << "entry " << first + k;
      }
    }
  }
}

// Both builds use the same situation and differ in the seed alone. An entry outside the listed
// random ones that changes between them would therefore depend on the generator, or on state left
// over from the first build.
TEST_F(LineupTest, TwoBuildsDifferOnlyInTheRandomEntries) {
  const LineupSituation s = Dressed();
  random.Seed(1);
  LINEUP_BuildFrom(s, 0, 3, 0, random);
  const std::vector<int32_t> first = Table();
  random.Seed(99991);
  LINEUP_BuildFrom(s, 0, 3, 0, random);
  const std::vector<int32_t> second = Table();
  std::set<int> randomEntries = {0, 1, 241};
  for (int k = 98; k <= 129; ++k) randomEntries.insert(k);
  for (int k = 151; k <= 166; ++k) randomEntries.insert(k);
  int differing = 0;
  for (int k = 0; k < LINEUP_ENTRIES; ++k) {
    if (randomEntries.count(k)) {
      // A single random entry may come out the same for both seeds, so the differences are counted
      // and one is enough.
      differing += first[k] != second[k];
      continue;
    }
    EXPECT_EQ(first[k], second[k]) << "entry " << k;
  }
  EXPECT_GT(differing, 0);
  // Random groups hold eight distinct players of their team.
  struct Group {
    int first, team;
  };
  for (const Group g : {Group{98, 0}, Group{106, 0}, Group{114, 1}, Group{122, 1}, Group{151, 0}, Group{159, 1}}) {
    std::set<int32_t> group(second.begin() + g.first, second.begin() + g.first + 8);
    EXPECT_EQ(group.size(), 8u);
    // The upper bound is index 18, which keeps both goalies of the team, indices 18 and 19, out of
    // the random groups.
    for (int32_t h : group) EXPECT_TRUE(h >= 20 * g.team && h < 20 * g.team + 18) << h;
  }
  EXPECT_NE(second[241], 3);
}

TEST_F(LineupTest, RandomPlayersEndWhenTooFewRemain) {
  LineupTeam team = Dressed().teams[1];
  // State 4 takes a player out of the draw, which leaves 20 to 24. All five are drawn and the last
  // three positions become -1, so the draw has to stop when nobody is left. The goalies keep their
  // states from Dressed, yet the group does not hold them.
  for (int index = 0; index < 18; ++index) team.offIce[index] = index < 5 ? 0 : 4;
  int32_t group[8];
  LINEUP_RandomPlayers(team, 1, random, group);
  std::set<int32_t> drawn(group, group + 5);
  EXPECT_EQ(drawn, (std::set<int32_t>{20, 21, 22, 23, 24}));
  EXPECT_TRUE(std::all_of(group + 5, group + 8, [](int32_t h) { return h == -1; }));
  for (int& state : team.offIce) state = 4;
  LINEUP_RandomPlayers(team, 1, random, group);
  EXPECT_TRUE(std::all_of(group, group + 8, [](int32_t h) { return h == -1; }));
}

TEST_F(LineupTest, LatchWithAStoryPlayerMovesHimIntoThePenalisedEntries) {
  LineupSituation s = Dressed();
  s.penalties[0] = {1, 0, 2, 3};   // team 0's skater 3, a minor
  s.penalties[1] = {1, 1, 2, 22};  // team 1's skater 22
  s.teams[1].offIce[7] = 3;        // team 1's player 27 in the box
  LINEUP_SetStoryPlayer(11);
  // A story player alone changes nothing. After LINEUP_SetLatch the next build empties entries
  // 27-29 and puts him, 11, at the head of the list from entry 52, which moves 22 and 27 one place
  // down.
  LINEUP_BuildFrom(s, 0, 3, 0, random);
  EXPECT_EQ(LINEUP_GetEntry(27), 3);
  EXPECT_EQ(LINEUP_GetEntry(52), 22);
  EXPECT_EQ(LINEUP_GetEntry(53), 27);
  LINEUP_SetLatch();
  LINEUP_BuildFrom(s, 0, 3, 0, random);
  for (int index : {27, 28, 29}) EXPECT_EQ(LINEUP_GetEntry(index), -1);
  EXPECT_EQ(LINEUP_GetEntry(52), 11);
  EXPECT_EQ(LINEUP_GetEntry(53), 22);
  EXPECT_EQ(LINEUP_GetEntry(54), 27);
  // The build cleared the latch; without a story player a latch changes nothing.
  LINEUP_BuildFrom(s, 0, 3, 0, random);
  EXPECT_EQ(LINEUP_GetEntry(27), 3);
  LINEUP_SetStoryPlayer(-1);
  LINEUP_SetLatch();
  LINEUP_BuildFrom(s, 0, 3, 0, random);
  EXPECT_EQ(LINEUP_GetEntry(27), 3);
  EXPECT_EQ(LINEUP_GetEntry(52), 22);
}

// Penalty records are gone through first, in their order, and players whose off-ice state is 3
// follow by index. For team 0 the first five records leave only skater 2, then 9 and 12 come from
// the box, and position 3 is past the end and gives -1.
TEST_F(LineupTest, PenalisedPlayersSkipGoaliesGameMisconductsAndPlayersAway) {
  LineupSituation s = Dressed();
  s.penalties[0] = {1, 0, 16, 4};  // severity 16: not counted
  s.penalties[1] = {1, 0, 2, 18};  // a goalie
  s.penalties[2] = {0, 0, 2, 1};   // no kind
  s.penalties[3] = {1, 0, 8, 2};
  s.penalties[4] = {1, 0, 2, 6};   // sent away
  s.teams[0].offIce[6] = 4;
  s.penalties[5] = {1, 1, 2, 21};  // the other team
  s.teams[0].offIce[9] = 3;
  s.teams[0].offIce[12] = 3;
  EXPECT_EQ(LINEUP_PenalisedPlayer(s, 0, 0), 2);
  EXPECT_EQ(LINEUP_PenalisedPlayer(s, 0, 1), 9);
  EXPECT_EQ(LINEUP_PenalisedPlayer(s, 0, 2), 12);
  EXPECT_EQ(LINEUP_PenalisedPlayer(s, 0, 3), -1);
  EXPECT_EQ(LINEUP_PenalisedPlayer(s, 1, 0), 21);
}

// An independent model: players off the current line, a stable sort by
// rating (players resting on the bench rate 0), highest first.
TEST_F(LineupTest, BestOffTheLineMatchesASortOnRandomTeams) {
  std::mt19937 gen(11);
  for (int round = 0; round < 300; ++round) {
    LineupTeam team;
    const int t = round & 1;
    for (auto& line : team.lines)
      for (int32_t& h : line) h = gen() % 5 == 0 ? -1 : 20 * t + int(gen() % 20);
    team.currentLine = int(gen() % 5);
    for (int index = 0; index < 20; ++index) {
      // Twenty players share six rating values, so ties are frequent. The stable sort keeps tied
      // players in index order, which means the lower index has to win in LINEUP_BestOffLine as
      // well.
      team.rating14[index] = int(gen() % 6);
      team.offIce[index] = int(gen() % 3);
    }
    std::vector<std::pair<int, int32_t>> candidates;
    for (int index = 0; index < 20; ++index) {
      const int32_t h = 20 * t + index;
      const int32_t* line = team.lines[team.currentLine];
      if (std::find(line, line + 7, h) != line + 7) continue;
      candidates.push_back({team.offIce[index] == 1 ? 0 : team.rating14[index], h});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](auto& a, auto& b) { return a.first > b.first; });
    // The last argument asks for the second best instead of the best. When the line leaves too few
    // candidates, the answer is -1.
    EXPECT_EQ(LINEUP_BestOffLine(team, t, false), candidates.size() > 0 ? candidates[0].second : -1);
    EXPECT_EQ(LINEUP_BestOffLine(team, t, true), candidates.size() > 1 ? candidates[1].second : -1);
  }
}

TEST_F(LineupTest, OffIceListsPairArrivalsWithDeparturesAndPutAGoalieFirst) {
  LineupSituation s = Dressed();
  LineupTeam& team = s.teams[0];
  // Clears the bench marks that Dressed set, so that the players marked below are the only ones in
  // motion.
  for (int& state : team.offIce) state = 0;
  for (int& status : team.placement) status = 0;
  // Leaving: changed off and still on the ice.
  team.placement[1] = team.placement[2] = team.placement[3] = 1;
  // Arriving: seated, placed on the ice; goalie 19 among them.
  team.offIce[7] = team.offIce[19] = 1;
  // Resting: seated and changed off.
  team.offIce[10] = team.offIce[11] = 2;
  team.placement[10] = team.placement[11] = 1;
  LINEUP_BuildFrom(s, 0, 3, 0, random);
  // Goalie 19 comes before skater 7 although his index is higher, because a goalie is moved to the
  // first position.
  EXPECT_EQ(LINEUP_GetEntry(177), 19);
  EXPECT_EQ(LINEUP_GetEntry(178), 7);
  EXPECT_EQ(LINEUP_GetEntry(179), -1);
  // Three players are leaving but only two arrive. Departures are listed just as far as there are
  // arrivals, so player 3 is missing and entry 185 is -1.
  EXPECT_EQ(LINEUP_GetEntry(183), 1);
  EXPECT_EQ(LINEUP_GetEntry(184), 2);
  EXPECT_EQ(LINEUP_GetEntry(185), -1);
  // No resting goalie: 19 (off the ice) takes position 0 over the first resting player.
  EXPECT_EQ(LINEUP_GetEntry(190), 19);
  EXPECT_EQ(LINEUP_GetEntry(191), 11);
  EXPECT_EQ(LINEUP_GetEntry(192), -1);
}

// The third argument of LINEUP_SetShotPair is the latch: once set, calls with 0 are refused until
// a build clears it. The build leaves the pair itself in place, so entries 200 and 201 still show
// 38 and 5, and the next call with 0 is accepted.
TEST_F(LineupTest, SetShotPairHonoursTheLatchAndTheBuildClearsIt) {
  LINEUP_SetShotPair(38, 5, 1);
  LINEUP_SetShotPair(18, 25, 0);  // refused while latched
  EXPECT_EQ(LINEUP_GetActor(LINEUP_SHOT_GOALIE), 38);
  LINEUP_SetShotPair(-1, 25, 1);  // latched call: a pair with none keeps the words
  EXPECT_EQ(LINEUP_GetActor(LINEUP_SHOT_SHOOTER), 5);
  LINEUP_BuildFrom(Dressed(), 0, 3, 0, random);
  EXPECT_EQ(LINEUP_GetEntry(200), 38);
  EXPECT_EQ(LINEUP_GetEntry(201), 5);
  LINEUP_SetShotPair(18, 25, 0);
  EXPECT_EQ(LINEUP_GetActor(LINEUP_SHOT_GOALIE), 18);
  EXPECT_EQ(LINEUP_GetActor(LINEUP_SHOT_SHOOTER), 25);
  LINEUP_SetNetDislodger(4);
  LINEUP_SetPlayerPair(6, 26);
  LINEUP_SetNetHitPlayer(8);
  LINEUP_SetInjured(12);
  LINEUP_BuildFrom(Dressed(), 0, 3, 0, random);
  EXPECT_EQ((std::vector<int32_t>{LINEUP_GetEntry(173), LINEUP_GetEntry(174), LINEUP_GetEntry(175),
                                  LINEUP_GetEntry(176), LINEUP_GetEntry(56), LINEUP_GetEntry(242)}),
            (std::vector<int32_t>{4, 6, 26, 8, 26, 12}));
  // This call writes the table at once, without a build, and also replaces the second player of
  // the stored pair. The first player, 6, is kept.
  LINEUP_SetSecondPlayer(31);
  EXPECT_EQ(LINEUP_GetEntry(56), 31);
  EXPECT_EQ(LINEUP_GetActor(LINEUP_PAIR_SECOND), 31);
  EXPECT_EQ(LINEUP_GetActor(LINEUP_PAIR_FIRST), 6);
}

TEST_F(LineupTest, LastToucherAndSceneKindTwentyFour) {
  struct Case {
    int32_t toucher, owner, whistle;
    int kind;
    int32_t expected;
  };
  const Case cases[] = {
      {22, -1, -1, 0, 22},  // a skater touched it last
      {18, -1, -1, 0, 0},   // a goalie: team 0's first occupant not a goalie to play
      {-1, -1, -1, 0, 0},   // none
      {22, 3, 1, 24, 3},    // the owner is of the whistle player's team
      {22, -1, 1, 24, 1},   // 171's team differs from the whistle player's
      {2, -1, 1, 24, 2},    // same team: kept
      {22, 3, 1, 0, 22},    // another scene kind
  };
  // A skater who touched the puck last is taken as he is. Otherwise the choice falls back to team
  // 0's occupants, where Dressed puts goalie 18 first and skater 0 next, hence 0. Scene kind 24
  // then compares that choice's team with the whistle player's: 22 against 1 differ, so 1 is used
  // unless the owner is of the whistle player's team.
  for (const Case& c : cases) {
    LineupSituation s = Dressed();
    s.lastPuckToucher = c.toucher;
    s.puckOwner = c.owner;
    s.whistlePlayer = c.whistle;
    LINEUP_BuildFrom(s, 0, 3, c.kind, random);
    EXPECT_EQ(LINEUP_GetEntry(171), c.expected) << c.toucher << " " << c.owner << " " << c.kind;
  }
}

TEST_F(LineupTest, ShootoutAndSideEntries) {
  LineupSituation s = Dressed();
  const uint8_t shooters0[5] = {4, 3, 2, 1, 0}, shooters1[5] = {10, 11, 12, 13, 14};
  std::copy(shooters0, shooters0 + 5, s.teams[0].shootoutShooters);
  std::copy(shooters1, shooters1 + 5, s.teams[1].shootoutShooters);
  s.shootout = true;
  s.sideByte = 1;
  s.shootoutAttempt = 2;  // next attempt 3: team 1, round 1
  LINEUP_BuildFrom(s, 0, 3, 0, random);
  // Attempt 3 is odd, so team 1 shoots, and 3 / 2 is round 1: shooters1[1] is 11, handle 31.
  EXPECT_EQ(LINEUP_GetEntry(215), 31);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(LINEUP_GetEntry(228 + k), shooters0[k]);
  EXPECT_EQ(LINEUP_GetEntry(202), 20);  // S = side 1 in the shootout
  EXPECT_EQ(LINEUP_GetEntry(204), 43);
  EXPECT_EQ(LINEUP_GetEntry(217), 42);
  EXPECT_EQ(LINEUP_GetEntry(169), 18);  // the goalie of the team opposite the side byte
  s.shootout = false;
  LINEUP_BuildFrom(s, 0, 3, 0, random);
  EXPECT_EQ(LINEUP_GetEntry(202), 0);  // exchanged outside the shootout
  EXPECT_EQ(LINEUP_GetEntry(204), 42);
}

}  // namespace

namespace {

// This test has no fixture, so it resets the actors itself and clears the table at the end. Player
// -1 falls back to 1 in entry 5, as in a build from a prepared situation.
TEST(LineupMatch, BuildReadsTheMatchBeforeItsWorldExists) {
  LINEUP_ResetActors();
  LINEUP_Build(1, -1, 0);
  EXPECT_EQ(LINEUP_GetEntry(5), 1);
  EXPECT_EQ(LINEUP_GetEntry(16), 43);
  EXPECT_EQ(LINEUP_GetEntry(41), 42);
  EXPECT_EQ(LINEUP_GetEntry(97), 46);
  for (int k = 0; k < LINEUP_ENTRIES; ++k) EXPECT_GE(LINEUP_GetEntry(k), -1) << k;
  LINEUP_Reset();
}

TEST(LineupMatch, TheTyingGoalEntriesNameTheSkatersTheStatisticsMarked) {
  auto setWord12 = [](int handle, uint32_t bits) {
    uint8_t* record = STATS_PlayerRecord(handle);
    // ASSERT_NE leaves the lambda and not the test, so with no record the copy is skipped and the
    // checks below still run.
    ASSERT_NE(record, nullptr);
    std::memcpy(record + SKATERSTAT_WORD12, &bits, sizeof bits);
  };
  setWord12(23, SKATERSTAT_TYING_GOAL);
  setWord12(38, SKATERSTAT_TYING_GOAL);  // a goalie's word 12 is his own counter
  LINEUP_Build(1, -1, 0);
  EXPECT_EQ(LINEUP_GetEntry(149), -1);
  EXPECT_EQ(LINEUP_GetEntry(150), 23);
  // The statistics records are global, so the marks are removed again for the tests that follow.
  setWord12(23, 0);
  setWord12(38, 0);
  LINEUP_Reset();
}

}  // namespace
