/*
 * Tests the writer for created players and teams. A created player is a link row, in PLAY or in
 * the league's own table, whose id names a row in CPBT and one with the same index in CPAI for
 * skaters or CGAI for goalies. A created team likewise has a TEAM link, a data row and a strategy
 * row. Inserts choose the indexes, and updates and deletes follow the link and must leave shipped
 * rows alone. Statements spell table codes backwards, so 'YALP' is PLAY.
 */
#include "cmn/league/records/league_custom_team_writer.h"

#include <cstring>
#include <memory>

#include "cmn/db_/db_manager.h"
#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/league/records/league_player_record.h"
#include "records_fixture.h"
#include "tdb/code.h"

namespace {

// Fewer than the 2200 at which created players start, so that index cannot come from counting
// rows.
constexpr int32_t SHIPPED_PLAY_ROWS = 1200;

LeaguePlayerEditRecord skater() {
  LeaguePlayerEditRecord r{};
  std::strcpy(r.firstName, "Tarmo");
  std::strcpy(r.lastName, "Kello");
  std::strcpy(r.city, "Ilsby");
  r.birthPlace = 12;
  r.birthDay = 9;
  r.birthMonth = 3;
  r.birthYear = 1985;
  r.position = 2;
  r.hand = 1;
  r.jersey = 44;
  r.height = 72;
  r.weight = 190;
  r.helmetBrand = 3;
  r.stick = 5;
  r.skates = 2;
  // Slider i holds 10 + i, so a stored rating shows its source: 22 can only be slider 12.
  for (int i = 0; i < LEAGUE_SKATER_SLIDERS; ++i) r.skater[i] = uint8_t(10 + i);
  return r;
}

LeaguePlayerEditRecord goalie(bool cage) {
  // Keeps the skater's biography and sliders, and adds goalie sliders from 60 upwards so that the
  // two sets cannot be confused.
  LeaguePlayerEditRecord r = skater();
  r.position = LEAGUE_POSITION_GOALIE;
  r.cage = cage;
  r.neckGuard = 1;
  r.goalieStick = 4;
  for (int i = 0; i < LEAGUE_GOALIE_SLIDERS; ++i) r.goalie[i] = uint8_t(60 + i);
  return r;
}


}  // namespace

class CreatedWriter : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // Both the shipped and the created tables are emptied, so the row counts and first indexes in
    // the tests are exact.
    for (const char* table : {"'YALP'", "'ALPL'", "'TBPC'", "'IAPC'", "'IAGC'", "'AETC'", "'MAET'", "'TSTE'"})
      Empty(table);
    // Shipped links have table value 0 and an id equal to their index; created ones have table
    // value 1.
    for (int32_t i = 0; i < SHIPPED_PLAY_ROWS; ++i)
      Run("insert into 'YALP' set 'YALP'.'XDNI' = %d4 and 'YALP'.'ELBT' = %d4 and 'YALP'.'__DI' = %d4\n", i, 0, i);
    writer = std::make_unique<LeagueCustomTeamWriter>();
  }
  void TearDown() override {
    // The writer holds the manager, so it has to go before the base class tears things down.
    writer.reset();
    RecordsTest::TearDown();
  }

  template <typename T>
  T Select(const char* text, int32_t index) {
    T value{};
    TdbResult result{};
    EXPECT_EQ(TDB_Execute(&result, text, &value, index), TDB_OK) << text << index;
    return value;
  }
  bool Exists(const char* table, int32_t index) {
    int32_t found = -1;
    TdbResult result{};
    const std::string t = std::string("'") + table + "'";
    const int status =
        TDB_Execute(&result, "select " + t + ".'XDNI' into %d4 from " + t + " where " + t + ".'XDNI' = %d4\n", &found,
                    index);
    // A statement can succeed without finding a row, so the row count is checked too.
    return status == TDB_OK && result.rows > 0;
  }

  // Made once the manager runs: a writer holds it while it lives.
  std::unique_ptr<LeagueCustomTeamWriter> writer;
};

TEST_F(CreatedWriter, TheFirstCreatedPlayerTakesPlayIndex2200) {
  int32_t index = -1;
  ASSERT_TRUE(writer->InsertPlayer(skater(), &index));
  EXPECT_EQ(index, 2200);
  // The id is the index of the biography and rating rows, which starts at 0 independently of the
  // link index 2200.
  EXPECT_EQ(Select<int32_t>("select 'YALP'.'__DI' into %d4 from 'YALP' where 'YALP'.'XDNI' = %d4\n", 2200), 0);
  EXPECT_EQ(Select<int32_t>("select 'YALP'.'ELBT' into %d4 from 'YALP' where 'YALP'.'XDNI' = %d4\n", 2200), 1);
  EXPECT_TRUE(Exists("TBPC", 0));
  EXPECT_TRUE(Exists("IAPC", 0));
  EXPECT_EQ(storedRows("PLAY"), SHIPPED_PLAY_ROWS + 1);
}

TEST_F(CreatedWriter, BioValuesAreStoredWithTheirOffsets) {
  int32_t index = -1;
  ASSERT_TRUE(writer->InsertPlayer(skater(), &index));
  struct Case {
    const char* select;
    int32_t stored;
  };
  // Year, height and weight are stored less a fixed base, while the other columns hold the plain
  // value or 0.
  const Case cases[] = {
      {"select 'TBPC'.'RAEY' into %d4 from 'TBPC' where 'TBPC'.'XDNI' = %d4\n", 26},  // 1985 - 1959
      {"select 'TBPC'.'GIEH' into %d4 from 'TBPC' where 'TBPC'.'XDNI' = %d4\n", 18},  // 72 - 54
      {"select 'TBPC'.'GIEW' into %d4 from 'TBPC' where 'TBPC'.'XDNI' = %d4\n", 40},  // 190 - 150
      {"select 'TBPC'.'TATS' into %d4 from 'TBPC' where 'TBPC'.'XDNI' = %d4\n", 12},
      {"select 'TBPC'.'ARBH' into %d4 from 'TBPC' where 'TBPC'.'XDNI' = %d4\n", 3},
      {"select 'TBPC'.'KCEN' into %d4 from 'TBPC' where 'TBPC'.'XDNI' = %d4\n", 0},
      {"select 'TBPC'.'DAEY' into %d4 from 'TBPC' where 'TBPC'.'XDNI' = %d4\n", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Select<int32_t>(c.select, 0), c.stored) << c.select;
  char last[32] = {};
  TdbResult result{};
  ASSERT_EQ(TDB_Execute(&result, "select 'TBPC'.'EMNL' into %s from 'TBPC' where 'TBPC'.'XDNI' = %d4\n", last, 0),
            TDB_OK);
  EXPECT_STREQ(last, "Kello");
}

TEST_F(CreatedWriter, HelmetCodesFollowCageAndVisor) {
  struct Case {
    LeaguePlayerEditRecord record;
    int32_t helm;
    int8_t helmetA, helmetB;
  };
  LeaguePlayerEditRecord visor = skater();
  visor.visor = 1;
  // The stored code depends on the position as well: goalies get 3 with a cage and 2 without,
  // skaters 1 with a visor and 0 without. Reading turns 1 into helmet A and 3 into helmet B, and
  // both 0 and 2 leave the two flags clear.
  const Case cases[] = {
      {goalie(true), 3, 0, 1},  // a cage reads back as helmet B
      {goalie(false), 2, 0, 0},
      {visor, 1, 1, 0},
      {skater(), 0, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t index = -1;
    ASSERT_TRUE(writer->InsertPlayer(c.record, &index));
    // Each case adds another player, so the biography row has to be found through the link.
    const int32_t bio = Select<int32_t>("select 'YALP'.'__DI' into %d4 from 'YALP' where 'YALP'.'XDNI' = %d4\n", index);
    EXPECT_EQ(Select<int32_t>("select 'TBPC'.'MLEH' into %d4 from 'TBPC' where 'TBPC'.'XDNI' = %d4\n", bio), c.helm);
    LeaguePlayerInfoReader reader;
    LeaguePlayerRecord read{};
    reader.ReadPlayer(index, &read);
    EXPECT_STREQ(read.lastName, "Kello");
    EXPECT_EQ(read.helmetA, c.helmetA) << c.helm;
    EXPECT_EQ(read.helmetB, c.helmetB) << c.helm;
  }
}

TEST_F(CreatedWriter, SlidersBecomeRatings) {
  LeaguePlayerEditRecord player = skater();
  // Sliders 20 and 21 are the ones stored inverted, as 49 less three times the slider; a higher
  // slider gives a lower rating. The other skater ratings checked here are stored unchanged.
  player.skater[21] = 5;
  player.skater[20] = 0;
  int32_t index = -1;
  ASSERT_TRUE(writer->InsertPlayer(player, &index));
  struct Case {
    const char* select;
    int32_t stored;
  };
  const Case skaterCases[] = {
      {"select 'IAPC'.'ANEP' into %d4 from 'IAPC' where 'IAPC'.'XDNI' = %d4\n", 34},  // 49 - 3 x 5
      {"select 'IAPC'.'UJNI' into %d4 from 'IAPC' where 'IAPC'.'XDNI' = %d4\n", 49},  // 49 - 3 x 0
      {"select 'IAPC'.'OREH' into %d4 from 'IAPC' where 'IAPC'.'XDNI' = %d4\n", 22},  // S12
      {"select 'IAPC'.'KCUP' into %d4 from 'IAPC' where 'IAPC'.'XDNI' = %d4\n", 10},  // S0
      {"select 'IAPC'.'ETOP' into %d4 from 'IAPC' where 'IAPC'.'XDNI' = %d4\n", 26},  // S16
  };
  for (const Case& c : skaterCases) EXPECT_EQ(Select<int32_t>(c.select, 0), c.stored) << c.select;

  // The second player, so his rating row has index 1 although the goalie table was empty: it
  // shares its index with the biography row.
  ASSERT_TRUE(writer->InsertPlayer(goalie(true), &index));
  const Case goalieCases[] = {
      {"select 'IAGC'.'LIGA' into %d4 from 'IAGC' where 'IAGC'.'XDNI' = %d4\n", 67},  // G7
      {"select 'IAGC'.'CERS' into %d4 from 'IAGC' where 'IAGC'.'XDNI' = %d4\n", 67},  // G7
      {"select 'IAGC'.'_LSG' into %d4 from 'IAGC' where 'IAGC'.'XDNI' = %d4\n", 60},  // G0
      {"select 'IAGC'.'LYTS' into %d4 from 'IAGC' where 'IAGC'.'XDNI' = %d4\n", 0},
      {"select 'IAGC'.'CBER' into %d4 from 'IAGC' where 'IAGC'.'XDNI' = %d4\n", 71},  // G11
  };
  for (const Case& c : goalieCases) EXPECT_EQ(Select<int32_t>(c.select, 1), c.stored) << c.select;
}

TEST_F(CreatedWriter, DeletingAGoalieRemovesHisThreeRows) {
  int32_t index = -1;
  ASSERT_TRUE(writer->InsertPlayer(goalie(true), &index));
  const uint16_t before = storedRows("PLAY") + storedRows("CPBT") + storedRows("CGAI");
  LeaguePlayerEditRecord record = goalie(true);
  // The link index alone is added to the record; the delete finds the other two rows from it.
  record.playerIndex = index;
  EXPECT_TRUE(writer->DeletePlayer(record));
  EXPECT_EQ(storedRows("PLAY") + storedRows("CPBT") + storedRows("CGAI"), before - 3);
  EXPECT_FALSE(Exists("YALP", index));
  EXPECT_FALSE(Exists("TBPC", 0));
  EXPECT_FALSE(Exists("IAGC", 0));
}

// Indexes taken from row counts would name rows still held after a deletion.
TEST_F(CreatedWriter, NewIndexesStayUniqueAfterDeletes) {
  int32_t first = -1, second = -1, third = -1;
  ASSERT_TRUE(writer->InsertPlayer(skater(), &first));
  ASSERT_TRUE(writer->InsertPlayer(skater(), &second));
  LeaguePlayerEditRecord gone = skater();
  // Deleting the first of two players leaves a gap at 2200 and one created row, so a count would
  // suggest 2201, which is still in use.
  gone.playerIndex = first;
  ASSERT_TRUE(writer->DeletePlayer(gone));
  ASSERT_TRUE(writer->InsertPlayer(skater(), &third));
  EXPECT_EQ(third, 2202);  // not 2201, which the second player holds
  EXPECT_EQ(Select<int32_t>("select 'YALP'.'__DI' into %d4 from 'YALP' where 'YALP'.'XDNI' = %d4\n", second), 1);
  EXPECT_EQ(Select<int32_t>("select 'YALP'.'__DI' into %d4 from 'YALP' where 'YALP'.'XDNI' = %d4\n", third), 2);

  LeagueTeamEditRecord a{}, b{}, c{};
  writer->InsertTeam(&a);
  writer->InsertTeam(&b);
  ASSERT_TRUE(writer->DeleteTeam(a));
  writer->InsertTeam(&c);
  // InsertTeam writes the new id into the record it is given, and the id freed by deleting a is
  // not handed out again.
  EXPECT_EQ(a.id, 0);
  EXPECT_EQ(b.id, 1);
  EXPECT_EQ(c.id, 2);
}

TEST_F(CreatedWriter, AFullCreatedTableRefusesBeforeAnyRow) {
  const uint16_t capacity = dbManager::GetTableCapacity(TDB_StoredCode(std::string_view("CGAI")));
  // Fills the goalie table to its limit, with indexes from 500 up to stay clear of those the
  // writer would choose.
  for (int32_t i = 0; i < capacity; ++i) Run("insert into 'IAGC' set 'IAGC'.'XDNI' = %d4\n", 500 + i);
  int32_t index = -1;
  EXPECT_FALSE(writer->InsertPlayer(goalie(false), &index));
  // Neither a link nor a biography row may remain, or a refused goalie would leave a player
  // without ratings.
  EXPECT_EQ(storedRows("PLAY"), SHIPPED_PLAY_ROWS);
  EXPECT_EQ(storedRows("CPBT"), 0);
  EXPECT_TRUE(writer->InsertPlayer(skater(), &index));  // skaters go to CPAI
}

TEST_F(CreatedWriter, UpdatesReachOnlyCreatedPlayers) {
  int32_t index = -1;
  ASSERT_TRUE(writer->InsertPlayer(skater(), &index));
  LeaguePlayerEditRecord changed = skater();
  changed.weight = 200;
  changed.skater[1] = 77;
  EXPECT_TRUE(writer->UpdatePlayer(changed, index));
  // Weight 200 less the base of 150.
  EXPECT_EQ(Select<int32_t>("select 'TBPC'.'GIEW' into %d4 from 'TBPC' where 'TBPC'.'XDNI' = %d4\n", 0), 50);
  EXPECT_EQ(Select<int32_t>("select 'IAPC'.'EEPS' into %d4 from 'IAPC' where 'IAPC'.'XDNI' = %d4\n", 0), 77);
  // Shipped player 0 has id 0, the created player's bio index: he must stay as he is.
  changed.weight = 230;
  // If the update ignored the link's table value, id 0 would lead it to the created player's
  // biography and store 80 there, from 230 - 150.
  changed.playerIndex = 0;
  EXPECT_FALSE(writer->UpdatePlayer(changed, 0));
  EXPECT_FALSE(writer->DeletePlayer(changed));
  EXPECT_EQ(Select<int32_t>("select 'TBPC'.'GIEW' into %d4 from 'TBPC' where 'TBPC'.'XDNI' = %d4\n", 0), 50);
  EXPECT_TRUE(Exists("YALP", 0));
}

TEST_F(CreatedWriter, ALeaguePlayerIsLinkedAndUnlinkedInTheLeagueTable) {
  EnterLeague();
  int32_t index = -1;
  ASSERT_TRUE(writer->InsertPlayer(skater(), &index));
  // Indexes in the league's own link table start at 0, not at 2200.
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(Exists("ALPL", 0));
  LeaguePlayerEditRecord record = skater();
  record.playerIndex = index;
  // Must go through the league's link table. Shipped link 0 has the same number, so deleting from
  // PLAY would remove the wrong player.
  EXPECT_TRUE(writer->DeletePlayer(record));
  EXPECT_FALSE(Exists("ALPL", 0));
  EXPECT_TRUE(Exists("YALP", 0));  // the shipped link of the same number stays
  EXPECT_EQ(storedRows("PLAY"), SHIPPED_PLAY_ROWS);
}

TEST_F(CreatedWriter, TeamsAreLinkedWithTheirTemplatesStrategy) {
  // Shipped teams 0 and 2 leave a gap at 1 for the new team. Only team 2 has a strategy row, the
  // one to be copied.
  Run("insert into 'MAET' set 'MAET'.'XDNI' = %d4 and 'MAET'.'__DI' = %d4 and 'MAET'.'ELBT' = %d4\n", 0, 0, 0);
  Run("insert into 'MAET' set 'MAET'.'XDNI' = %d4 and 'MAET'.'__DI' = %d4 and 'MAET'.'ELBT' = %d4\n", 2, 2, 0);
  Run("insert into 'TSTE' set 'TSTE'.'XDNI' = %d4 and 'TSTE'.'1FFO' = %d4 and 'TSTE'.'ERPD' = %d4\n", 2, 7, 9);
  LeagueTeamEditRecord team{};
  std::strcpy(team.name, "Ilsby Otters");
  std::strcpy(team.abbreviation, "ILS");
  team.homeColour = 105;
  team.awayColour = 98;
  team.art = 200;
  team.templateTeam = 2;
  const int32_t index = writer->InsertTeam(&team);
  EXPECT_EQ(index, 1);  // the first TEAM index without a row
  // Two numbers are in play: the call returns the TEAM index, 1, while the record receives the
  // index of the data row, 0.
  EXPECT_EQ(team.id, 0);
  EXPECT_EQ(Select<int32_t>("select 'MAET'.'ELBT' into %d4 from 'MAET' where 'MAET'.'XDNI' = %d4\n", 1), 1);
  EXPECT_EQ(Select<int32_t>("select 'TSTE'.'1FFO' into %d4 from 'TSTE' where 'TSTE'.'XDNI' = %d4\n", 1), 7);
  EXPECT_EQ(Select<int32_t>("select 'TSTE'.'ERPD' into %d4 from 'TSTE' where 'TSTE'.'XDNI' = %d4\n", 1), 9);
  // Colours are stored less 100, so 105 becomes 5 and 98 becomes -2; art is stored as it is.
  EXPECT_EQ(Select<int32_t>("select 'AETC'.'KABH' into %d4 from 'AETC' where 'AETC'.'XDNI' = %d4\n", 0), 5);
  EXPECT_EQ(Select<int32_t>("select 'AETC'.'KABA' into %d4 from 'AETC' where 'AETC'.'XDNI' = %d4\n", 0), -2);
  EXPECT_EQ(Select<int32_t>("select 'AETC'.'_TRA' into %d4 from 'AETC' where 'AETC'.'XDNI' = %d4\n", 0), 200);

  LeagueTeamEditRecord update = team;
  // UpdateTeam expects the TEAM index in id, whereas DeleteTeam below is given the record as
  // InsertTeam left it, with the data row's id.
  update.id = index;
  update.homeColour = 110;
  EXPECT_TRUE(writer->UpdateTeam(update));
  EXPECT_EQ(Select<int32_t>("select 'AETC'.'KABH' into %d4 from 'AETC' where 'AETC'.'XDNI' = %d4\n", 0), 10);
  update.id = 2;  // a shipped team
  EXPECT_FALSE(writer->UpdateTeam(update));

  // Removes the data row, the link and the copied strategy; the template's own strategy row has to
  // stay.
  EXPECT_TRUE(writer->DeleteTeam(team));
  EXPECT_FALSE(Exists("AETC", 0));
  EXPECT_FALSE(Exists("MAET", 1));
  EXPECT_FALSE(Exists("TSTE", 1));
  EXPECT_TRUE(Exists("TSTE", 2));
}
