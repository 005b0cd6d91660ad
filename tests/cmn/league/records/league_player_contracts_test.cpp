/*
 * Tests the writing and reading of league player contracts, along with the money history that
 * feeds newly assigned ones. A player in ALPL links by ELBT and __DI either to a shipped player (0
 * and his id) or to himself as a created one (1 and his own index), with his bio in TPCL and his
 * ratings in IAPL or IAGL. AddPlayer counts the next index inside the writer, which stores it as a
 * state value when destroyed, while AddCreatedPlayer reads and advances the stored value directly.
 * The money history is shared between readers.
 */
#include "cmn/league/records/league_player_contracts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "cmn/db_/db_manager.h"
#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/league/records/league_player_links.h"
#include "cmn/league/records/league_state_values.h"
#include "platform/math/rand.h"
#include "player_rows.h"

namespace {

class PlayerContracts : public PlayerRowsTest {
 protected:
  void SetUp() override {
    PlayerRowsTest::SetUp();
    EnterLeague();
    for (const char* table : {"'ALPL'", "'ATSL'", "'TPCL'", "'IAPL'", "'IAGL'"}) Empty(table);
  }
  int32_t State(int type, int32_t fallback = -99) {
    int32_t value = fallback;
    LeagueStateValueReader().Read(type, &value);
    return value;
  }
  // A PLAY row of a created player under an index no shipped player has.
  void InsertCreatedPlay(int32_t index, int32_t id) {
    RunOnAny("delete from 'YALP' where 'YALP'.'XDNI' = %d4\n", index);
    InsertPlay(index, 1, id);
  }
  int32_t LeagueValue(const char* field, int32_t index) {
    // -99 is a value no test expects here, so a query that fills nothing makes the comparison
    // fail.
    int32_t value = -99;
    TdbResult result{};
    TDB_Execute(&result, std::string("select 'ALPL'.'") + field + "' into %d4 from 'ALPL' where 'ALPL'.'XDNI' = %d4\n",
                &value, index);
    return value;
  }
  // A created player in real values, as the editor and the readers hold him.
  static LeaguePlayerRecord CreatedPlayer(int8_t position, bool helmetFlag) {
    LeaguePlayerRecord r{};
    std::strcpy(r.firstName, "Tova");
    std::strcpy(r.lastName, "Marsh");
    std::strcpy(r.birthCity, "Quillan");
    r.position = position;
    r.birthYear = 1984;
    r.draftYear = 2002;
    r.draftRound = 2;
    r.height = 73;
    r.weight = 190;
    r.jersey = 31;
    r.birthPlace = 53;
    if (position == LEAGUE_POSITION_GOALIE)
      r.helmetB = helmetFlag;
    else
      r.helmetA = helmetFlag;
    r.ratings[0] = 41;  // rating position 1 (SPEE) of either kind
    r.ratings[1] = 22;
    r.money = 700000;
    r.contractYears = 2;
    return r;
  }
};

TEST_F(PlayerContracts, MoneyIsStoredInTensAndRaisesTheTopSalaryOnlyUpwards) {
  InsertLeaguePlayer(4, 0, FirstShippedId());
  LeaguePlayerContractWriter writer;
  EXPECT_TRUE(writer.SetMoneyAndYears({1234567, 3, 4}));
  // 1234567 loses its last digit when stored in tens, 1234567 / 10 = 123456, and reads back as
  // 1234560. The top salary below keeps the exact amount.
  EXPECT_EQ(LeagueValue("ENOM", 4), 123456);
  LeagueContract read;
  ASSERT_TRUE(writer.ReadMoneyAndYears(4, &read));
  EXPECT_EQ(read.money, 1234560);
  EXPECT_EQ(read.years, 3);
  EXPECT_EQ(read.playerIndex, 4);
  EXPECT_EQ(State(LEAGUE_STATE_HIGHEST_MONEY), 1234567);

  struct Case {
    int32_t money, top;
  };
  // A smaller or equal amount leaves the top at 1234567; 2000000 replaces it. The order matters,
  // since each case starts from the top the last one left.
  for (const Case& c : {Case{500000, 1234567}, Case{1234567, 1234567}, Case{2000000, 2000000}}) {
    writer.SetMoneyAndYears({c.money, 1, 4});
    EXPECT_EQ(State(LEAGUE_STATE_HIGHEST_MONEY), c.top) << c.money;
  }
  EXPECT_FALSE(writer.SetMoneyAndYears({100, 1, 77}));
  EXPECT_FALSE(writer.ReadMoneyAndYears(77, &read));
}

TEST_F(PlayerContracts, MoraleIsStoredNegatedAndModifiersOnlyInALeague) {
  InsertLeaguePlayer(6, 0, FirstShippedId());
  LeaguePlayerRecord record{};
  record.playerIndex = 6;
  const int8_t modifiers[4] = {1, -2, 3, 4};
  std::memcpy(record.modifiers, modifiers, 4);
  record.morale = 5;
  record.rookie = 0;
  LeaguePlayerContractWriter writer;
  EXPECT_TRUE(writer.SetModifiers(record));
  // A morale of 5 becomes -5 in the row, and ReadPlayerLeague turns the sign back.
  EXPECT_EQ(LeagueValue("AROM", 6), -5);
  EXPECT_EQ(LeagueValue("2DOM", 6), -2);
  EXPECT_EQ(LeagueValue("KOOR", 6), 0);
  LeaguePlayerRecord read{};
  LeaguePlayerInfoReader().ReadPlayerLeague(6, &read);
  EXPECT_EQ(read.morale, 5);
  EXPECT_EQ(std::memcmp(read.modifiers, modifiers, 4), 0);

  LeaveLeague();
  record.morale = 9;
  // Outside a league the call still reports success but leaves the row alone: AROM stays -5
  // instead of becoming -9.
  EXPECT_TRUE(writer.SetModifiers(record));
  EnterLeague();
  EXPECT_EQ(LeagueValue("AROM", 6), -5);
}

TEST_F(PlayerContracts, ConditionKindAndEndDay) {
  InsertLeaguePlayer(2, 0, FirstShippedId());
  EXPECT_TRUE(LeaguePlayerContractWriter().SetCondition(2, 8, 38123));
  const LeaguePlayerLink link = LeaguePlayerLinks_ReadLeague(2);
  EXPECT_EQ(link.conditionKind, 8);
  // 38123 does not fit a signed 16-bit field, where it would read as -27413; the cast brings back
  // the unsigned day.
  EXPECT_EQ(uint16_t(link.conditionEnd), 38123);  // a 16-bit day number
}

TEST_F(PlayerContracts, ACreatedPlayerEntersWithBioRatingsAndALinkToItself) {
  struct Case {
    int8_t position;
    bool helmetFlag;
    int32_t helm;
    const char* ratings;
  };
  // MLEH packs the player's kind and his helmet flag into one number: 0 or 1 for a skater, 2 or 3
  // for a goalie.
  const Case cases[] = {{LEAGUE_POSITION_GOALIE, false, 2, "IAGL"},
                        {LEAGUE_POSITION_GOALIE, true, 3, "IAGL"},
                        {1, false, 0, "IAPL"},
                        {1, true, 1, "IAPL"}};
  int32_t playIndex = 4000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.helm);
    InsertCreatedPlay(playIndex, 5);
    LeaguePlayerRecord record = CreatedPlayer(c.position, c.helmetFlag);
    record.playerIndex = playIndex++;
    LeaguePlayerContractWriter writer;
    const int32_t index = writer.NextIndex();
    ASSERT_TRUE(writer.AddPlayer(&record));
    EXPECT_EQ(record.playerIndex, index);
    EXPECT_EQ(LeagueValue("ELBT", index), 1);
    EXPECT_EQ(LeagueValue("__DI", index), index);
    // CreatedPlayer leaves rookie and modifiers at zero, so the 1 in KOOR and the 3 in 1DOM are
    // start values set on entry.
    EXPECT_EQ(LeagueValue("KOOR", index), 1);
    EXPECT_EQ(LeagueValue("ENOM", index), 70000);
    EXPECT_EQ(LeagueValue("1DOM", index), 3);
    EXPECT_EQ(LeagueValue("4DOM", index), 0);
    int32_t helm = -1, birthYear = -1;
    TdbResult result{};
    TDB_Execute(&result,
                "select 'TPCL'.'MLEH' into %d4 and 'TPCL'.'RAEY' into %d4 from 'TPCL' where 'TPCL'.'XDNI' = %d4\n",
                &helm, &birthYear, index);
    EXPECT_EQ(helm, c.helm);
    // Birth years are stored as an offset from 1959: 1984 becomes 25.
    EXPECT_EQ(birthYear, 1984 - 1959);
    EXPECT_EQ(CountRows(c.ratings), 1);

    LeaguePlayerRecord read{};
    LeaguePlayerInfoReader().ReadPlayerLeague(index, &read);
    EXPECT_STREQ(read.lastName, "Marsh");
    EXPECT_STREQ(read.birthCity, "Quillan");
    EXPECT_EQ(read.birthYear, 1984);
    EXPECT_EQ(read.draftYear, 2002);
    EXPECT_EQ(read.height, 73);
    EXPECT_EQ(read.weight, 190);
    EXPECT_EQ(read.Rating(1), 41);
    EXPECT_EQ(read.helmetA, c.position != LEAGUE_POSITION_GOALIE && c.helmetFlag);
    EXPECT_EQ(read.helmetB, c.position == LEAGUE_POSITION_GOALIE && c.helmetFlag);
    // Two cases share each ratings table, so it is emptied to let the next one count a single row.
    Empty("'IAPL'");
    Empty("'IAGL'");
  }
}

TEST_F(PlayerContracts, AddedPlayersTakeConsecutiveIndexesAndTheNextIsStored) {
  const int32_t index = LeaguePlayerLinks_FindShippedIndex(FirstShippedId());
  ASSERT_GE(index, 0);
  {
    LeaguePlayerContractWriter writer;
    EXPECT_EQ(writer.NextIndex(), 0);
    for (int32_t expected : {0, 1}) {
      LeaguePlayerRecord record{};
      LeaguePlayerInfoReader().ReadPlayerShipped(index, &record);
      ASSERT_TRUE(writer.AddPlayer(&record));
      EXPECT_EQ(record.playerIndex, expected);
      EXPECT_EQ(LeagueValue("ELBT", expected), 0);
      EXPECT_EQ(LeagueValue("__DI", expected), FirstShippedId());
    }
    // The writer still counts on its own here; the state value appears when the block ends and the
    // writer is destroyed.
    EXPECT_EQ(State(LEAGUE_STATE_NEXT_PLAYER), -99);
  }
  EXPECT_EQ(State(LEAGUE_STATE_NEXT_PLAYER), 2);
  {
    LeaguePlayerContractWriter unused;
  }
  EXPECT_EQ(State(LEAGUE_STATE_NEXT_PLAYER), 2);
}

TEST_F(PlayerContracts, ADeletedPlayerDoesNotLetTheNextOneShareAnIndex) {
  for (int32_t i : {0, 1, 2}) InsertLeaguePlayer(i, 0, FirstShippedId());
  LeaguePlayerContractWriter().DeletePlayer(1);
  LeaguePlayerContractWriter writer;
  // Two rows are left, but index 2 is still taken. Using the row count as the next index would
  // give two players the same one; the answer has to be 3.
  EXPECT_EQ(writer.NextIndex(), 3);
  InsertCreatedPlay(4001, 5);
  LeaguePlayerRecord record = CreatedPlayer(1, false);
  record.playerIndex = 4001;
  ASSERT_TRUE(writer.AddPlayer(&record));
  EXPECT_EQ(record.playerIndex, 3);
  EXPECT_EQ(CountRows("ALPL"), 3);
}

TEST_F(PlayerContracts, DeletingACreatedPlayerRemovesHisOwnRows) {
  // A created player: his link names his own index, 12, and his bio and ratings use it too. Player
  // 13 is shipped and must survive the delete.
  InsertLeaguePlayer(12, 1, 12);
  InsertCreatedBio("TPCL", 12, "Ada", "Vell", "Orm");
  InsertSkaterRatings("IAPL", 12);
  InsertLeaguePlayer(13, 0, FirstShippedId());
  LeaguePlayerContractWriter writer;
  EXPECT_EQ(writer.DeletePlayer(12), TDB_OK);
  EXPECT_EQ(CountRows("TPCL"), 0);
  EXPECT_EQ(CountRows("IAPL"), 0);
  EXPECT_EQ(CountRows("ALPL"), 1);
  EXPECT_NE(writer.DeletePlayer(12), TDB_OK);
}

TEST_F(PlayerContracts, ACreatedPlayerAddedByStateValue32) {
  LeaguePlayerRecord record = CreatedPlayer(LEAGUE_POSITION_GOALIE, true);
  LeaguePlayerContractWriter writer;
  // With no next index stored there is nothing to number him by, so the call fails and adds no
  // ALPL row.
  EXPECT_FALSE(writer.AddCreatedPlayer(&record));
  EXPECT_EQ(CountRows("ALPL"), 0);

  LeagueStateValueWriter().Write(LEAGUE_STATE_NEXT_PLAYER, 40);
  ASSERT_TRUE(writer.AddCreatedPlayer(&record));
  EXPECT_EQ(record.playerIndex, 40);
  EXPECT_EQ(LeagueValue("__DI", 40), 40);
  EXPECT_EQ(LeagueValue("ELBT", 40), 1);
  EXPECT_EQ(State(LEAGUE_STATE_NEXT_PLAYER), 41);
  EXPECT_EQ(CountRows("IAGL"), 1);
}

TEST_F(PlayerContracts, AFullCreatedBioTableStopsTheEntryBeforeAnyRow) {
  const uint16_t capacity = dbManager::GetTableCapacity(TDB_StoredCode("LCPT"));
  ASSERT_GT(capacity, 0);
  // Indexes from 1000 up fill the table without touching 40, the one the new player would get.
  for (int32_t i = 0; i < capacity; ++i) Run("insert into 'TPCL' set 'TPCL'.'XDNI' = %d4\n", 1000 + i);
  LeagueStateValueWriter().Write(LEAGUE_STATE_NEXT_PLAYER, 40);
  LeaguePlayerRecord record = CreatedPlayer(1, false);
  LeaguePlayerContractWriter writer;
  // The check for room has to come before the first insert; a later failure would leave a player
  // in ALPL without his bio.
  EXPECT_FALSE(writer.InsertLeaguePlayer(&record, 40, 40, true));
  EXPECT_FALSE(writer.AddCreatedPlayer(&record));
  EXPECT_EQ(CountRows("ALPL"), 0);
  EXPECT_EQ(CountRows("IAPL"), 0);
  EXPECT_EQ(State(LEAGUE_STATE_NEXT_PLAYER), 40);
  // A shipped player needs no created rows.
  EXPECT_TRUE(writer.InsertLeaguePlayer(&record, 41, FirstShippedId(), false));
}

class MoneyHistory : public PlayerContracts {
 protected:
  void SetUp() override {
    PlayerContracts::SetUp();
    Empty("'VYZS'");
    shippedId = FirstShippedId();
    playIndex = LeaguePlayerLinks_FindShippedIndex(shippedId);
    ASSERT_GE(playIndex, 0);
    // The history is looked up through an index over ids, and the tests need the shipped id to lie
    // within it; 5000 serves as one beyond.
    ASSERT_LT(shippedId, 4096);
  }
  void TearDown() override {
    // The history outlives the reader that loaded it, so a fresh reader can clear it here and keep
    // old entries from reaching the next test.
    LeaguePlayerContractReader().ClearMoneyHistory();
    PlayerContracts::TearDown();
  }
  void History(int32_t id, int32_t money, int32_t years) {
    Run("insert into 'VYZS' set 'VYZS'.'XDNI' = %d4 and 'VYZS'.'ENOM' = %d4 and 'VYZS'.'RAEY' = %d4\n", id, money,
        years);
  }
  int32_t shippedId = 0, playIndex = 0;
};

TEST_F(MoneyHistory, AShippedPlayerFindsHisEntryAndOthersDoNot) {
  History(shippedId, 150000, 4);
  History(5000, 1, 1);  // beyond the index: kept, not found
  LeaguePlayerContractReader reader;
  reader.ReadMoneyHistory();
  EXPECT_EQ(LeaguePlayerContractReader::MoneyHistoryCount(), 2);
  LeagueContract contract;
  // The lookup takes the play index, but the contract found carries the player's id. The money is
  // not in tens here: 150000 is stored and returned as it is.
  ASSERT_TRUE(reader.LookupMoney(playIndex, &contract));
  EXPECT_EQ(contract.money, 150000);
  EXPECT_EQ(contract.years, 4);
  EXPECT_EQ(contract.playerIndex, shippedId);

  InsertCreatedPlay(4002, shippedId);  // a created player with the same id
  // The id alone is not enough for a match: created and shipped ids can overlap, so the lookup
  // must also tell the kinds apart.
  EXPECT_FALSE(reader.LookupMoney(4002, &contract));
  reader.ClearMoneyHistory();
  EXPECT_EQ(LeaguePlayerContractReader::MoneyHistoryCount(), 0);
  EXPECT_FALSE(reader.LookupMoney(playIndex, &contract));
}

TEST_F(MoneyHistory, AssignedContractsByHistoryAndRule) {
  // Overall 0 earns a computed salary of 300,000.
  struct Case {
    int32_t money;
    bool apply;
    int32_t years;
  };
  // With the rule applied, 150000 keeps its four years while 149990, just below, gets 0; without
  // it, the same 149990 keeps four.
  const Case cases[] = {{150000, true, 4}, {149990, true, 0}, {149990, false, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.money);
    Empty("'VYZS'");
    History(shippedId, c.money, 4);
    LeaguePlayerContractReader reader;
    reader.ReadMoneyHistory();
    LeaguePlayerRecord player{};
    LeagueContract_Assign(&reader, &player, playIndex, c.apply);
    // The history's money, but never under the salary floor; its years as
    // the rule judges the history's money.
    EXPECT_EQ(player.money, std::max(c.money, LeagueContract_SalaryFloor()));
    EXPECT_EQ(player.contractYears, c.years);
  }
}

TEST_F(MoneyHistory, WithoutHistoryTheComputedSalaryAndOneToThreeYears) {
  LeaguePlayerContractReader reader;
  reader.ReadMoneyHistory();
  std::set<int> years;
  // A fixed seed repeats the same draws, so whether 24 tries reach all three lengths does not
  // change from run to run.
  RAND_seed(7);
  for (int i = 0; i < 24; ++i) {
    LeaguePlayerRecord player{};
    LeagueContract_Assign(&reader, &player, playIndex, true);
    EXPECT_EQ(player.money, 300000);
    years.insert(player.contractYears);
  }
  EXPECT_EQ(years, (std::set<int>{1, 2, 3}));
}

}  // namespace
