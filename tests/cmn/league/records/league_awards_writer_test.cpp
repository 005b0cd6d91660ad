/*
 * Tests the award rows a season leaves behind, from the label text up to the season routines.
 * Those routines obtain an award brain through a factory, let it pick its candidates and write one
 * row for each award from a candidate slot. The tests install brains with known slot contents and
 * read the table back by award id. The factory is shared between tests, so the fixture resets it
 * after each one.
 */
#include "cmn/league/records/league_awards_writer.h"

#include <cstring>
#include <map>
#include <string>

#include "cmn/leaguelogic/award_brain.h"
#include "records_fixture.h"

namespace {

// Candidate slot s: player key 100 + s, second value s, name "P<s>", team 50 + s.
class NumberedAwardBrain : public AwardBrain {
 public:
  // Both picks fill every slot alike, so it does not matter which one a season routine calls.
  void PickPlayoffAwards(int32_t) override { Fill(); }
  void PickRegularSeasonAwards(int32_t) override { Fill(); }

 private:
  void Fill() {
    // Each field encodes the slot number, so a stored row shows which slot it came from.
    for (int s = 0; s < AWARD_SLOTS; ++s) {
      slots[s].playerKey = 100 + s;
      slots[s].secondValue = s;
      std::snprintf(slots[s].name, sizeof slots[s].name, "P%d", s);
      slots[s].team = 50 + s;
    }
  }
};

AwardBrain* makeNumbered() { return new NumberedAwardBrain; }

// Every slot's name fills its whole array, with no ending zero.
class FullNameAwardBrain : public AwardBrain {
 public:
  void PickPlayoffAwards(int32_t) override {}
  void PickRegularSeasonAwards(int32_t) override {
    for (AwardCandidate& slot : slots) {
      slot.playerKey = 1;
      slot.secondValue = 7;
      // Leaves no room for an ending zero, so code that reads the name must stop at the size of
      // the field.
      std::memset(slot.name, 'N', sizeof slot.name);
    }
  }
};

AwardBrain* makeFullName() { return new FullNameAwardBrain; }

struct AwardRow {
  int32_t team, year;
  std::string player, key;
};

}  // namespace

class LeagueAwards : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    Empty("'AWAL'");
  }
  void TearDown() override {
    // Without this the next test would still get its brain from this test's factory.
    AwardBrain_SetFactory(nullptr);
    RecordsTest::TearDown();
  }

  // The rows by award id.
  std::multimap<int32_t, AwardRow> rows() {
    std::multimap<int32_t, AwardRow> found;
    TdbCursorHandle cursor;
    TdbResult result{};
    TDB_Execute(&result, "declare %c cursor for select * from 'AWAL'\n", &cursor);
    // The row count is taken before the loop, since the fetches reuse the same result. A failed
    // statement counts as no rows.
    const int count = result.status == TDB_OK ? result.rows : 0;
    for (int i = 0; i < count; ++i) {
      int32_t id = 0, team = 0, year = 0;
      char player[64] = {}, key[32] = {};
      TDB_Execute(&result,
                  "fetch from %c 'AWAL'.'__DI' into %d4 and 'AWAL'.'MAET' into %d4 and 'AWAL'.'RAEY' into %d4 and "
                  "'AWAL'.'YALP' into %s and 'AWAL'.'_DIP' into %s\n",
                  &cursor, &id, &team, &year, TdbBuffer{player, sizeof player}, TdbBuffer{key, sizeof key});
      found.emplace(id, AwardRow{team, year, player, key});
    }
    TDB_CloseCursor(&cursor);
    return found;
  }
};

// The value takes exactly four characters: 7 is padded with three spaces and 12345 is cut to 1234.
// The name follows at once, and the whole label is cut at LEAGUE_AWARD_LABEL_CHARS.
TEST(LeagueAwardLabel, PadsOrCutsTheValueToFourCharacters) {
  const struct {
    int32_t value;
    const char* name;
    const char* label;
  } cases[] = {
      {7, "Ola Berg", "7   Ola Berg"},
      {12345, "Ola Berg", "1234Ola Berg"},
      {-1, "", "-1  "},
      {12, "An extremely long name that runs on past forty-six characters", "12  An extremely long name that runs on past forty-"},
  };
  for (const auto& c : cases) {
    char label[LEAGUE_AWARD_LABEL_CHARS + 1];
    LeagueAward_MakeLabel(c.value, c.name, label);
    EXPECT_STREQ(label, std::string(c.label).substr(0, LEAGUE_AWARD_LABEL_CHARS).c_str()) << c.value;
  }
}

TEST_F(LeagueAwards, AwardsOfTheFirstSeasonAreStoredWithYearZero) {
  LeagueAwardsWriter writer;
  LeagueTeamAwardRecord team;
  team.team = 12;
  EXPECT_EQ(writer.WriteTeamAward(3, 2003, team), TDB_OK);
  LeaguePlayerAwardRecord player;
  player.team = 4;
  LeagueAward_MakeLabel(27, "Ola Berg", player.label);
  player.playerKey = 812;
  // Years are stored as an offset from 2003, so 2005 becomes 2.
  EXPECT_EQ(writer.WritePlayerAward(6, 2005, player), TDB_OK);

  const auto found = rows();
  ASSERT_EQ(found.size(), 2u);
  const AwardRow& teamRow = found.find(3)->second;
  EXPECT_EQ(teamRow.team, 12);
  EXPECT_EQ(teamRow.year, 0);
  const AwardRow& playerRow = found.find(6)->second;
  EXPECT_EQ(playerRow.team, 4);
  EXPECT_EQ(playerRow.year, 2);
  EXPECT_EQ(playerRow.player, "27  Ola Berg");
  EXPECT_EQ(playerRow.key, "812");
}

TEST_F(LeagueAwards, TheSeasonRoutinesWriteEachAwardFromItsSlot) {
  // Must come before the season routines, which get their candidates from the brain this factory
  // makes.
  AwardBrain_SetFactory(makeNumbered);
  LeagueSeason_WriteTeamAwards(2004);
  LeagueSeason_WritePlayerAwards(2004);
  LeagueSeason_WriteTeamAwards(2004);  // nothing is replaced: stored twice

  // Award id: candidate slot, and whether it is a player award.
  const struct {
    int32_t award, slot;
    bool player;
  } expected[] = {{0, 0, false},  {1, 1, false},  {2, 2, false},  {3, 3, false},  {4, 4, true},   {5, 5, true},
                  {6, 6, true},   {7, 7, true},   {8, 8, true},   {9, 9, true},   {10, 10, true}, {11, 11, true},
                  {12, 12, true}, {13, 13, true}, {14, 17, true}, {15, 14, true}, {16, 15, true}, {17, 16, true}};
  const auto found = rows();
  // One row for each of the 18 awards, plus four more from the second call for the team awards.
  EXPECT_EQ(found.size(), 18u + 4u);
  for (const auto& e : expected) {
    SCOPED_TRACE(e.award);
    // The doubled ids show the split between the routines: the team routine writes 0, 2, 3 and
    // also player award 9, while the player routine writes the rest, including team award 1.
    ASSERT_EQ(found.count(e.award), e.award == 0 || e.award == 2 || e.award == 3 || e.award == 9 ? 2u : 1u);
    const AwardRow& row = found.find(e.award)->second;
    EXPECT_EQ(row.team, 50 + e.slot);
    EXPECT_EQ(row.year, 1);
    if (e.player) {
      EXPECT_EQ(row.key, std::to_string(100 + e.slot));
      char label[LEAGUE_AWARD_LABEL_CHARS + 1];
      LeagueAward_MakeLabel(e.slot, ("P" + std::to_string(e.slot)).c_str(), label);
      EXPECT_EQ(row.player, label);
    }
  }
}

TEST_F(LeagueAwards, ANameFillingItsWholeFieldIsCutInTheLabel) {
  AwardBrain_SetFactory(makeFullName);
  LeagueSeason_WritePlayerAwards(2004);
  const auto found = rows();
  ASSERT_EQ(found.count(4), 1u);
  // The stored text is as long as the column allows.
  const std::string& player = found.find(4)->second.player;
  ASSERT_GT(player.size(), 4u);
  // The second value 7 fills the first four characters, and what remains must be all N, with
  // nothing read from beyond the name.
  EXPECT_EQ(player, "7   " + std::string(player.size() - 4, 'N'));
}
