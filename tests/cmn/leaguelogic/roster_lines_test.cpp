/*
 * Tests how a team's lines are checked, repaired and edited. Each test starts from the fixture's
 * valid team, breaks one thing in its rows, writes the rows to the database and lets a
 * RosterLineBuilder validate or build. The result is then read through a RosterBrain of the same
 * team, which shares its roster block with the builder. Rows are named by their place in the
 * fixture list, and a line slot is a pair of line kind and slot number. The last two tests leave
 * the league and work on the default teams instead.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "cmn/league/records/league_custom_team_writer.h"
#include "cmn/leaguelogic/roster_line_builder.h"
#include "roster_fixture.h"

namespace {

// Rows of the valid team (see the fixture).
constexpr int32_t LINE1_LW = 0, LINE1_C = 1, LINE2_C = 4, FIRST_D = 12, LAST_D = 17, STARTER = 18, BACKUP = 19,
                  SPARE_C = 20, SPARE_D = 21, SPARE_G = 22;

// Wraps the builder calls that the tests repeat, and edits the slot flags of fixture rows before
// they are written.
class RosterLines : public RosterFixtureTest {
 protected:
  // Builds the team's lines once; the code.
  int32_t Build() {
    RosterLineBuilder builder(FIXTURE_TEAM);
    const int32_t code = builder.BuildLines();
    builder.ReleaseRoster();
    return code;
  }
  int32_t Check() {
    RosterLineBuilder builder(FIXTURE_TEAM);
    return builder.Validate();
  }
  // Takes a slot from row `from` and gives it to row `to`; a negative `to` leaves the slot empty.
  // The `from` row must hold the slot, because erasing the end iterator is undefined. The rows
  // change in memory only, so this has to come before WriteTeam.
  static void MoveFlag(std::vector<FixtureRow>& rows, int32_t from, int32_t to, std::pair<int32_t, int32_t> slot) {
    auto& flags = rows[size_t(from)].slots;
    flags.erase(std::find(flags.begin(), flags.end(), slot));
    if (to >= 0) rows[size_t(to)].slots.push_back(slot);
  }
};

}  // namespace

TEST_F(RosterLines, ValidateNamesTheFirstFault) {
  struct Case {
    const char* fault;
    std::function<void(std::vector<FixtureRow>&)> change;
    int32_t code;
  };
  // Code 0 stands for too little (an empty slot or too few skaters), 1 and 2 for too many skaters
  // or goalies, 3 to 5 for an injured, misplaced or missing man, and 6 for no fault. The valid
  // team dresses 18 skaters, so one spare more makes 19.
  const Case cases[] = {
      {"an empty slot", [](auto& rows) { MoveFlag(rows, LINE1_LW, -1, {LINE_SC1, 0}); }, 0},
      {"19 dressed skaters", [](auto& rows) { rows[SPARE_C].dressed = true; }, 1},
      {"17 dressed skaters", [](auto& rows) { rows[SPARE_C].dressed = false, rows[3].dressed = false; }, 0},
      {"3 dressed goalies", [](auto& rows) { rows[SPARE_G].dressed = true; }, 2},
      {"an injured line player", [](auto& rows) { rows[LINE1_LW].status = 7; }, 3},
      {"a skater in goal", [](auto& rows) { MoveFlag(rows, BACKUP, LINE1_LW, {LINE_GOAL, 1}); }, 4},
      {"two leaders", [](auto& rows) { rows[FIRST_D].captaincy = NONE; }, 5},
      {"nothing", [](auto&) {}, 6},
  };
  for (const Case& c : cases) {
    // A fresh valid team for each case keeps the faults from adding up; an earlier one could
    // otherwise hide the one under test.
    std::vector<FixtureRow> rows = ValidTeam();
    c.change(rows);
    WriteTeam(rows);
    EXPECT_EQ(Check(), c.code) << c.fault;
  }
}

TEST_F(RosterLines, AValidRosterIsLeftAsItIs) {
  WriteTeam(ValidTeam());
  RosterBrain brain(FIXTURE_TEAM);
  // This is a copy, not a reference: the build works on the same block, and a reference would
  // compare the block with itself.
  const LeagueTeamRoster before = brain.Block()->roster;
  EXPECT_EQ(Build(), ROSTER_CHECK_VALID);
  EXPECT_EQ(std::memcmp(before.lines, brain.Block()->roster.lines, sizeof before.lines), 0);
  EXPECT_EQ(std::memcmp(before.dressed, brain.Block()->roster.dressed, sizeof before.dressed), 0);
}

TEST_F(RosterLines, DressingFillsToEighteenSkatersAndTwoGoalies) {
  struct Case {
    const char* name;
    std::function<void(std::vector<FixtureRow>&)> change;
    // Rows whose state the case is about, not the whole lineup; the two counts below cover the
    // rest.
    std::vector<int32_t> dressed, undressed;
  };
  const Case cases[] = {
      // 17 dressed of whom 5 defencemen: the best undressed defenceman makes 18, no forward.
      {"five defencemen", [](auto& rows) { rows[LAST_D].dressed = false; }, {LAST_D}, {SPARE_C, SPARE_D}},
      // 20 dressed, 2 of them in no scoring line or pair: both go.
      {"two unslotted", [](auto& rows) { rows[SPARE_C].dressed = rows[SPARE_D].dressed = true; }, {}, {SPARE_C, SPARE_D}},
      // One line player is hurt as well: undressing the two leaves 17, and the
      // best healthy skater is dressed again.
      {"two unslotted and one hurt",
       [](auto& rows) {
         rows[SPARE_C].dressed = rows[SPARE_D].dressed = true;
         rows[LINE2_C].status = 7;
       },
       {SPARE_C},
       {LINE2_C, SPARE_D}},
      // Three healthy goalies: the weakest is undressed.
      {"three goalies", [](auto& rows) { rows[SPARE_G].dressed = true; }, {STARTER, BACKUP}, {SPARE_G}},
      // One goalie hurt: the spare is dressed.
      {"a hurt goalie", [](auto& rows) { rows[BACKUP].status = 7; }, {STARTER, SPARE_G}, {BACKUP}},
  };
  for (const Case& c : cases) {
    std::vector<FixtureRow> rows = ValidTeam();
    c.change(rows);
    WriteTeam(rows);
    EXPECT_EQ(Build(), ROSTER_CHECK_VALID) << c.name;
    // Opened after Build has released its roster, so these read the finished result.
    RosterBrain brain(FIXTURE_TEAM);
    RosterLineBuilder check(FIXTURE_TEAM);
    EXPECT_EQ(check.CountDressedSkaters(), 18) << c.name;
    EXPECT_EQ(check.CountDressedGoalies(), 2) << c.name;
    for (int32_t row : c.dressed) EXPECT_TRUE(brain.IsDressed(row)) << c.name << " " << row;
    for (int32_t row : c.undressed) EXPECT_FALSE(brain.IsDressed(row)) << c.name << " " << row;
  }
}

TEST_F(RosterLines, ASkaterInGoalMakesWayForTheBestUnusedGoalie) {
  std::vector<FixtureRow> rows = ValidTeam();
  // The starter stays dressed but now holds no goal slot, which makes him the unused goalie. The
  // backup still holds slot 1 and must not be moved up.
  MoveFlag(rows, STARTER, LINE1_LW, {LINE_GOAL, 0});
  WriteTeam(rows);
  EXPECT_EQ(Build(), ROSTER_CHECK_VALID);
  RosterBrain brain(FIXTURE_TEAM);
  EXPECT_EQ(brain.GetLineEntry(LINE_GOAL, 0), STARTER);
  EXPECT_EQ(brain.GetLineEntry(LINE_GOAL, 1), BACKUP);
}

TEST_F(RosterLines, CaptainsAreKeptOrAppointed) {
  struct Case {
    const char* name;
    std::function<void(std::vector<FixtureRow>&)> change;
    int32_t captain, alternate1, alternate2;
  };
  const Case cases[] = {
      {"nobody flagged: the best HERO ratings", [](auto& rows) { for (auto& r : rows) r.captaincy = NONE; }, 0, 1, 2},
      {"no captain: the best flagged player",
       [](auto& rows) {
         // The first centre was captain and the first two defencemen carry the other flags. With
         // 39 the second defenceman passes the first and becomes captain, the first stays
         // alternate, and the free place goes to the best unflagged player, row 0.
         rows[LINE1_C].captaincy = NONE;
         rows[FIRST_D + 1].rating = 39;
       },
       FIRST_D + 1, FIRST_D, LINE1_LW},
      {"an undressed captain loses the flag",
       [](auto& rows) {
         // The spare centre is not dressed, so his flag does not count. The two flagged defencemen
         // move up in their usual order, and row 0 fills the last place as above.
         rows[LINE1_C].captaincy = NONE;
         rows[SPARE_C].captaincy = CAPTAIN;
       },
       FIRST_D, FIRST_D + 1, LINE1_LW},
  };
  for (const Case& c : cases) {
    std::vector<FixtureRow> rows = ValidTeam();
    c.change(rows);
    WriteTeam(rows);
    EXPECT_EQ(Build(), ROSTER_CHECK_VALID) << c.name;
    RosterBrain brain(FIXTURE_TEAM);
    EXPECT_EQ(brain.FindCaptain(), c.captain) << c.name;
    // The alternates may come back in either order, so the smaller and the larger row are compared
    // separately.
    int32_t a = 0, b = 0;
    brain.FindAlternateCaptains(&a, &b);
    EXPECT_EQ(std::min(a, b), std::min(c.alternate1, c.alternate2)) << c.name;
    EXPECT_EQ(std::max(a, b), std::max(c.alternate1, c.alternate2)) << c.name;
  }
}

TEST_F(RosterLines, TheHeroCentreIsSwappedIntoTheMiddle) {
  std::vector<FixtureRow> rows = ValidTeam();
  rows[LINE1_C].rating = 45;  // first in the hero order, so first taken for slot 0
  WriteTeam(rows);
  {
    RosterLineBuilder builder(FIXTURE_TEAM);
    // Without the reset the valid team would be left as it is, and the hero line would not be
    // picked anew by the changed rating.
    builder.Reset();
    EXPECT_EQ(builder.BuildLines(), ROSTER_CHECK_VALID);
  }
  RosterBrain brain(FIXTURE_TEAM);
  EXPECT_EQ(brain.GetLineEntry(LINE_HERO, 1), LINE1_C);
  EXPECT_EQ(brain.GetPosition(brain.GetLineEntry(LINE_HERO, 0)), 1);
}

TEST_F(RosterLines, TheFiveBestDressedSkatersAreFeatured) {
  std::vector<FixtureRow> rows = ValidTeam();
  rows[SPARE_C].rating = 49;  // undressed: never featured
  WriteTeam(rows);
  RosterLineBuilder builder(FIXTURE_TEAM);
  // A stale mark on a player outside the best five; marking has to clear it as well as set the new
  // ones.
  builder.Roster()->SetFeatured(LAST_D, 1);
  builder.MarkFeatured();
  for (int32_t row : {0, 1, 2, FIRST_D, FIRST_D + 1}) EXPECT_TRUE(builder.Roster()->IsFeatured(row)) << row;
  for (int32_t row : {3, LAST_D, SPARE_C, STARTER}) EXPECT_FALSE(builder.Roster()->IsFeatured(row)) << row;
}

TEST_F(RosterLines, RepickStartingGoaliePutsTheBestGoalieInFront) {
  std::vector<FixtureRow> rows = ValidTeam();
  // Both moves are needed to exchange the goalies. After the first the backup holds both goal
  // slots; the second hands slot 1 to the starter.
  MoveFlag(rows, STARTER, BACKUP, {LINE_GOAL, 0});
  MoveFlag(rows, BACKUP, STARTER, {LINE_GOAL, 1});
  WriteTeam(rows);
  {
    RosterLineBuilder builder(FIXTURE_TEAM);
    // Having the weaker goalie in front is no fault, so validation alone would not put it right.
    EXPECT_EQ(builder.Validate(), ROSTER_CHECK_VALID);
    EXPECT_EQ(builder.RepickStartingGoalie(), ROSTER_CHECK_VALID);
    EXPECT_EQ(builder.Entry(LINE_GOAL, 0), STARTER);
    EXPECT_EQ(builder.RepickStartingGoalie(), ROSTER_CHECK_VALID) << "already in front";
  }
  RosterBrain brain(FIXTURE_TEAM);
  EXPECT_EQ(brain.GetLineEntry(LINE_GOAL, 0), STARTER);
  EXPECT_EQ(brain.GetLineEntry(LINE_GOAL, 1), BACKUP);
}

TEST_F(RosterLines, SlotEditsMoveSwapAndClear) {
  WriteTeam(ValidTeam());
  RosterBrain brain(FIXTURE_TEAM);
  // One kind only: the spare takes slot 0 of this line, while the winger keeps his places in the
  // other kinds.
  brain.SwapInLine(LINE_SC1, LINE1_LW, SPARE_C);
  brain.SetDressed(SPARE_C, 1);
  EXPECT_EQ(brain.GetLineEntry(LINE_SC1, 0), SPARE_C);
  EXPECT_TRUE(brain.IsOnLine(LINE_5PP1, LINE1_LW)) << "other kinds keep him";
  // The exchange runs both ways in every kind. The winger gets back the scoring slot that the
  // spare took above, and the spare receives the power play slot that the winger still held.
  brain.SwapInAllLines(LINE1_LW, SPARE_C);
  EXPECT_EQ(brain.GetLineEntry(LINE_SC1, 0), LINE1_LW);
  EXPECT_EQ(brain.GetLineEntry(LINE_5PP1, 0), SPARE_C);
  // Names the slot's present holder first, then the player who takes it over.
  EXPECT_TRUE(brain.MoveLineSlot(LINE_5PP1, 0, SPARE_C, LINE1_LW));
  EXPECT_EQ(brain.GetLineEntry(LINE_5PP1, 0), LINE1_LW);
  EXPECT_TRUE(brain.ClearLineSlot(LINE_5PP1, 0));
  EXPECT_EQ(brain.GetLineEntry(LINE_5PP1, 0), -1);
  brain.ClearAllLines();
  for (int32_t kind = 0; kind < LINE_KINDS; ++kind)
    for (int32_t slot = 0; slot < LineSlot_Count(kind); ++slot) EXPECT_EQ(brain.GetLineEntry(kind, slot), -1);
}

TEST_F(RosterLines, EveryDefaultTeamIsValidFromAReset) {
  LeaveLeague();
  for (int32_t team = 0; team < 30; ++team) {
    RosterLineBuilder builder(team);
    // Drops the lines a team comes with, so that every slot has to be filled from nothing.
    builder.Reset();
    EXPECT_EQ(builder.BuildLines(), ROSTER_CHECK_VALID) << team;
  }
}

TEST_F(RosterLines, AnExhibitionPrefersACreatedSkaterUpToNineteenPointsBehind) {
  LeaveLeague();
  LeaguePlayerEditRecord created{};
  std::snprintf(created.lastName, sizeof created.lastName, "Made");
  std::snprintf(created.firstName, sizeof created.firstName, "Self");
  created.position = 1;
  created.jersey = 99;
  int32_t createdIndex = -1;
  ASSERT_TRUE(LeagueCustomTeamWriter().InsertPlayer(created, &createdIndex));
  for (const int32_t behind : {19, 20}) {
    SCOPED_TRACE(behind);
    RosterBrain brain(FIXTURE_TEAM);
    ASSERT_EQ(brain.LeagueType(), 1);
    // On the first pass the player is new and will land behind the last row, so the old count is
    // his position. If the second pass finds him already there, he is not added twice.
    const int32_t pos = brain.FindPositionById(createdIndex) >= 0 ? brain.FindPositionById(createdIndex)
                                                                   : brain.GetPlayerCount();
    if (pos == brain.GetPlayerCount()) {
      ASSERT_TRUE(brain.AddPlayer(createdIndex));
    }
    ASSERT_TRUE(brain.IsCreatedPlayer(pos));
    // One dressed forward less; every other forward is a shipped one `behind` points ahead.
    RosterBlock* block = RosterBrain_FindCachedRoster(FIXTURE_TEAM);
    // `block` is still written to below, which relies on `brain` holding the team's block until
    // the end of the pass.
    RosterBrain_ReleaseBlock(FIXTURE_TEAM);
    brain.SetDressed(pos, 0);
    auto dressedSkaters = [&] {
      int32_t n = 0;
      for (int32_t p = 0; p < brain.GetPlayerCount(); ++p) n += brain.IsDressed(p) && brain.GetPosition(p) != 4;
      return n;
    };
    // Forwards are undressed from the front until 17 skaters remain, which leaves one place for
    // FillSkaters to give away.
    for (int32_t p = 0; p < brain.GetPlayerCount() && dressedSkaters() > 17; ++p)
      if (brain.GetPosition(p) < 3) brain.SetDressed(p, 0);
    for (int32_t p = 0; p < brain.GetPlayerCount(); ++p)
      if (brain.GetPosition(p) < 3) block->players[p].overall = uint8_t(p == pos ? 20 : 20 + behind);
    {
      RosterLineBuilder builder(FIXTURE_TEAM);
      ASSERT_EQ(builder.CountDressedSkaters(), 17);
      builder.FillSkaters();
    }
    // At 19 behind the created player counts 41 against 40 and gets the place. At 20 behind both
    // count 41, and the tie goes to the shipped player.
    EXPECT_EQ(brain.IsDressed(pos), behind < 20) << "created 20 + 21 against shipped " << 20 + behind << " + 1";
  }
}
