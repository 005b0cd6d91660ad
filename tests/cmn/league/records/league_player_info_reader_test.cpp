/*
 * Checks how a player index becomes a filled LeaguePlayerRecord, how players are listed, and how
 * they are found by name. The tests insert rows, call the reader and compare fields: the index
 * leads to a link, and the link's kind and id lead to a bio and ratings, with stored numbers
 * turned into full years, weights and heights. EnterLeague switches the same calls to the league's
 * tables, so it comes before a read wherever league data is meant. Lookup by name differs in
 * leaving the fields in stored form.
 */
#include "cmn/league/records/league_player_info_reader.h"

#include <cstring>

#include "cmn/league/records/league_player_links.h"
#include "cmn/league/records/league_player_rating.h"
#include "player_rows.h"

class LeaguePlayerInfo : public PlayerRowsTest {};

namespace {

// What every created bio and skater rating row of player_rows.h reads as.
void expectCreatedPlayer(const LeaguePlayerRecord& r, const char* city) {
  // The city is the one value that varies, so it tells which bio table was read: callers pass
  // Ilsby for 'TBPC' and Juniper for 'TPCL'.
  EXPECT_STREQ(r.birthCity, city);
  // Stored numbers gain a fixed base on reading: 44 + 1959 = 2003 here, 50 + 150 for the weight,
  // 20 + 54 for the height and 40 + 1959 for the draft year. The draft round has no base.
  EXPECT_EQ(r.birthYear, 2003);
  EXPECT_EQ(r.weight, 200);
  EXPECT_EQ(r.height, 74);
  EXPECT_EQ(r.draftYear, 1999);
  EXPECT_EQ(r.draftRound, 3);
  EXPECT_EQ(r.birthPlace, 53);
  EXPECT_EQ(r.jersey, 17);
  EXPECT_EQ(r.helmetA, 0);
  EXPECT_EQ(r.helmetB, 1);
  EXPECT_EQ(r.Rating(SkaterRating::SPEE), 23);
  EXPECT_EQ(r.Rating(SkaterRating::ACCE), 49);
  EXPECT_EQ(r.Rating(SkaterRating::FIGH), 0);
  // (2.5 x 23 + 49) x 10/187 + 0.5 = 6.2
  EXPECT_EQ(r.overall, 6);
  EXPECT_EQ(r.source, 1);
}

}  // namespace

TEST_F(LeaguePlayerInfo, ACreatedPlayerOutsideALeague) {
  // Index 4000 links to kind 1, a created player, with id 7; outside a league both the bio and the
  // ratings are keyed by that id.
  InsertPlay(4000, 1, 7);
  InsertCreatedBio("TBPC", 7, "Tove", "Created", "Ilsby");
  InsertSkaterRatings("IAPC", 7);
  LeaguePlayerInfoReader reader;
  LeaguePlayerRecord record{};
  record.rookie = 1;
  reader.ReadPlayer(4000, &record);
  EXPECT_STREQ(record.firstName, "Tove");
  EXPECT_STREQ(record.lastName, "Created");
  expectCreatedPlayer(record, "Ilsby");
  EXPECT_EQ(record.playerIndex, 4000);
  EXPECT_EQ(record.rookie, 0);
  EXPECT_EQ(record.money, 0);
  EXPECT_EQ(record.modifiers[0], 0);
}

TEST_F(LeaguePlayerInfo, ACreatedGoalieTakesGoalieRatings) {
  InsertPlay(4003, 1, 9);
  InsertCreatedBio("TBPC", 9, "Gus", "Keeper", "Ilsby", LEAGUE_POSITION_GOALIE);
  // The stored 60 reads as 10, because values from 50 up lose 50; 33 and 27 stay as they are.
  Run("insert into 'IAGC' set 'IAGC'.'XDNI' = %d4 and 'IAGC'.'EEPS' = %d1 and 'IAGC'.'ETOP' = %d1 and "
      "'IAGC'.'AKRB' = %d1\n",
      9, 60, 33, 27);
  LeaguePlayerInfoReader reader;
  LeaguePlayerRecord record{};
  reader.ReadPlayer(4003, &record);
  EXPECT_EQ(record.position, LEAGUE_POSITION_GOALIE);
  EXPECT_EQ(record.Rating(GoalieRating::SPEE), 10);
  EXPECT_EQ(record.Rating(GoalieRating::POTE), 33);
  EXPECT_EQ(record.Rating(GoalieRating::BRKA), 27);
  // SPEE alone counts: 10 x 2/27 + 0.5 = 1.24
  EXPECT_EQ(record.overall, 1);
}

TEST_F(LeaguePlayerInfo, ACreatedLeaguePlayerTakesRatingsByLeagueIndexAndTheContract) {
  EnterLeague();
  Empty("'ALPL'");
  // With index 30 and id 8 apart, the test can tell the two keys: the bio is found by id 8 but the
  // ratings by index 30. Reading ratings by id would hit the row with SPEE 5 and fail the 23
  // expected by expectCreatedPlayer.
  InsertLeaguePlayer(30, 1, 8);
  InsertCreatedBio("TPCL", 8, "Lina", "League", "Juniper");
  InsertSkaterRatings("IAPL", 30);
  Run("insert into 'IAPL' set 'IAPL'.'XDNI' = %d4 and 'IAPL'.'EEPS' = %d1\n", 8, 5);  // by id: not read
  LeaguePlayerInfoReader reader;
  LeaguePlayerRecord record{};
  reader.ReadPlayer(30, &record);
  EXPECT_STREQ(record.lastName, "League");
  expectCreatedPlayer(record, "Juniper");
  EXPECT_EQ(record.playerIndex, 30);
  EXPECT_EQ(record.morale, -5);
  EXPECT_EQ(record.money, 1200000);
  EXPECT_EQ(record.contractYears, 2);
  EXPECT_EQ(record.rookie, 1);
  EXPECT_EQ(record.modifiers[2], 7);
  // The modifiers come from the league row and add 18 on top of the overall of 6, which the record
  // keeps unadjusted.
  EXPECT_EQ(LeaguePlayer_ComputeAdjustedRating(record), 6 + 18);
}

TEST_F(LeaguePlayerInfo, AShippedPlayerFromTheCache) {
  dbBioRecord bio{};
  ASSERT_TRUE(dbCachedTable::Get()->GetBioAt(0, &bio));
  // The bio carries the player's id while ReadPlayer wants an index, so the id is first turned
  // back into the index of the row that links to it.
  const int32_t id = int32_t(dbBio_Get(bio, dbBio::INDX));
  const int32_t index = LeaguePlayerLinks_FindShippedIndex(id);
  ASSERT_GE(index, 0);
  LeaguePlayerInfoReader reader;
  LeaguePlayerRecord shipped{};
  reader.ReadPlayer(index, &shipped);
  EXPECT_EQ(std::strncmp(shipped.firstName, bio.firstName, 16), 0);
  EXPECT_EQ(shipped.birthYear, int(dbBio_Get(bio, dbBio::YEAR)) + 1959);
  EXPECT_EQ(shipped.weight, int(dbBio_Get(bio, dbBio::WEIG)) + 150);
  EXPECT_EQ(shipped.height, int(dbBio_Get(bio, dbBio::HEIG)) + 54);
  EXPECT_EQ(shipped.position, int(dbBio_Get(bio, dbBio::POS_)));
  EXPECT_EQ(shipped.jersey, int(dbBio_Get(bio, dbBio::JERS)));
  EXPECT_EQ(shipped.birthPlace, int(dbBio_Get(bio, dbBio::STAT)));
  EXPECT_EQ(shipped.art, int(dbBio_Get(bio, dbBio::ART_)));
  EXPECT_EQ(shipped.audi, int(dbBio_Get(bio, dbBio::AUDI)));
  EXPECT_EQ(shipped.source, 0);
  EXPECT_EQ(shipped.rookie, int(dbBio_Get(bio, dbBio::ROOK)));
  EXPECT_EQ(shipped.playerIndex, index);
  EXPECT_EQ(shipped.overall, LeaguePlayer_ComputeOverall(shipped));
  int sum = 0;
  for (uint8_t rating : shipped.ratings) {
    EXPECT_LT(rating, 50);
    sum += rating;
  }
  EXPECT_GT(sum, 0);

  // The same player linked from a league row reads alike, with the contract.
  EnterLeague();
  Empty("'ALPL'");
  // The reader was built before the league was entered and still picks this league row, so the
  // choice is made on each read, not in the constructor.
  InsertLeaguePlayer(31, 0, id);
  LeaguePlayerRecord league{};
  reader.ReadPlayer(31, &league);
  EXPECT_STREQ(league.lastName, shipped.lastName);
  EXPECT_EQ(league.birthYear, shipped.birthYear);
  EXPECT_EQ(std::memcmp(league.ratings, shipped.ratings, sizeof league.ratings), 0);
  EXPECT_EQ(league.overall, shipped.overall);
  EXPECT_EQ(league.money, 1200000);
  EXPECT_EQ(league.rookie, 1);  // the link's flag
  EXPECT_EQ(league.playerIndex, 31);
}

// Index 4500 has no link row: the source becomes -1 and the index is recorded, but the bio fields
// keep what the caller had, so source must be checked before they are used.
TEST_F(LeaguePlayerInfo, AMissingLinkReadsNoBio) {
  LeaguePlayerInfoReader reader;
  LeaguePlayerRecord record{};
  std::strcpy(record.firstName, "Kept");
  reader.ReadPlayer(4500, &record);
  EXPECT_STREQ(record.firstName, "Kept");
  EXPECT_EQ(record.source, -1);
  EXPECT_EQ(record.playerIndex, 4500);
}

TEST_F(LeaguePlayerInfo, ListsPlayersByKind) {
  LeaguePlayerInfoReader reader;
  reader.ListPlayers(0);
  const int32_t all = CountRows("YALP");
  ASSERT_GT(all, 0);
  EXPECT_EQ(reader.ListedCount(), all);
  EXPECT_GE(reader.GetListedIndex(all - 1), 0);
  EXPECT_EQ(reader.GetListedIndex(all), -1);
  EXPECT_EQ(reader.GetListedIndex(-1), -1);
  reader.ListPlayers(LEAGUE_PLAYERS_CREATED);
  EXPECT_EQ(reader.ListedCount(), 0);
  EXPECT_EQ(reader.GetListedIndex(0), -1);
  InsertPlay(4001, 1, 1);
  InsertPlay(4002, 1, 2);
  reader.ListPlayers(LEAGUE_PLAYERS_CREATED);
  ASSERT_EQ(reader.ListedCount(), 2);
  EXPECT_EQ(reader.GetListedIndex(0) + reader.GetListedIndex(1), 4001 + 4002);

  EnterLeague();
  Empty("'ALPL'");
  InsertLeaguePlayer(40, 0, 1, 2, 100);
  InsertLeaguePlayer(41, 1, 2, 1, 50);
  InsertLeaguePlayer(42, 1, 3);
  reader.ListPlayers(0);
  EXPECT_EQ(reader.ListedCount(), 3);
}

TEST_F(LeaguePlayerInfo, ListsConditionsOnlyInALeague) {
  Empty("'ALPL'");
  InsertLeaguePlayer(40, 0, 1, 2, 100);
  InsertLeaguePlayer(41, 1, 2, 1, 50);
  InsertLeaguePlayer(42, 1, 3);
  LeaguePlayerInfoReader reader;
  reader.ListPlayersWithCondition(0);
  EXPECT_EQ(reader.ConditionCount(), 0);
  EnterLeague();
  reader.ListPlayersWithCondition(0);
  // Player 42 was inserted without a condition, so two of the three rows qualify.
  EXPECT_EQ(reader.ConditionCount(), 2);
  reader.ListPlayersWithCondition(LEAGUE_PLAYERS_CREATED);
  ASSERT_EQ(reader.ConditionCount(), 1);
  int32_t index = 0, kind = 0, end = 0;
  ASSERT_TRUE(reader.GetCondition(0, &index, &kind, &end));
  EXPECT_EQ(index, 41);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(end, 50);
  EXPECT_FALSE(reader.GetCondition(1, &index, &kind, &end));
  EXPECT_EQ(index, 41);
}

TEST_F(LeaguePlayerInfo, ListsTheMoneyTable) {
  Empty("'VYZS'");
  for (int32_t index : {5, 9})
    Run("insert into 'VYZS' set 'VYZS'.'XDNI' = %d4 and 'VYZS'.'ENOM' = %d4 and 'VYZS'.'RAEY' = %d4\n", index, 1000, 1);
  LeaguePlayerInfoReader reader;
  reader.ListMoneyTableIndexes();
  ASSERT_EQ(reader.MoneyTableCount(), 2);
  int32_t index = -1;
  ASSERT_TRUE(reader.GetMoneyTableIndex(0, &index));
  EXPECT_EQ(index, 5);
  ASSERT_TRUE(reader.GetMoneyTableIndex(1, &index));
  EXPECT_EQ(index, 9);
  EXPECT_FALSE(reader.GetMoneyTableIndex(2, &index));
}

// Every shipped player is "Aldo Blackwaterstone" (the generator's names hold
// at most 15 characters).
class LeaguePlayerNames : public PlayerRowsTest {
 protected:
  // The single place line gives shipped players the birth city Ilsby, which is how the tests tell
  // them from a created player of the same name.
  std::string Source() override {
    return "team 0 AAA 0 Ashby | Anchors\nteam 1 BBB 0 Brindle | Bells\n"
           "first Aldo\nlast Blackwaterstone\nplace Ilsby\n";
  }
};

TEST_F(LeaguePlayerNames, AShippedNameWinsOverACreatedOne) {
  InsertCreatedBio("TBPC", 7, "Aldo", "Blackwaterstone", "Createdtown");
  LeaguePlayerInfoReader reader;
  LeaguePlayerRecord record{};
  // Case is ignored, but both names must match in full: the shorter and longer spellings below
  // fail.
  ASSERT_TRUE(reader.FindPlayerIdByName("ALDO", "blackwaterSTONE", &record));
  EXPECT_STREQ(record.lastName, "Blackwaterstone");
  EXPECT_STREQ(record.birthCity, "Ilsby");
  EXPECT_LT(record.birthYear, 100);  // stored form
  EXPECT_EQ(record.overall, LeaguePlayer_ComputeOverall(record));
  EXPECT_GT(record.overall, 0);
  EXPECT_TRUE(reader.FindPlayerIdByName("Aldo", "Blackwaterstone", nullptr));
  EXPECT_FALSE(reader.FindPlayerIdByName("Ald", "Blackwaterstone", nullptr));
  EXPECT_FALSE(reader.FindPlayerIdByName("Aldo", "Blackwaterstones", nullptr));
  EXPECT_FALSE(reader.FindPlayerIdByName("Aldo", "Blackwater", nullptr));
}

TEST_F(LeaguePlayerNames, ACreatedNameNeedsARecord) {
  InsertCreatedBio("TBPC", 7, "Zed", "Nobody", "Createdtown");
  // Same id as the row above but another last name, which shows how the lookup works in a league:
  // the name Nobody is matched in 'TBPC', then the bio comes from the 'TPCL' row with id 7, hence
  // Leaguetown.
  InsertCreatedBio("TPCL", 7, "Zed", "Leagueside", "Leaguetown");
  LeaguePlayerInfoReader reader;
  LeaguePlayerRecord record{};
  // Without a record to fill, a created name counts as not found, though a shipped one is found
  // that way.
  EXPECT_FALSE(reader.FindPlayerIdByName("Zed", "Nobody", nullptr));
  EXPECT_FALSE(reader.FindPlayerIdByName("Zed", "Somebody", &record));
  ASSERT_TRUE(reader.FindPlayerIdByName("Zed", "Nobody", &record));
  EXPECT_STREQ(record.birthCity, "Createdtown");
  EXPECT_EQ(record.birthYear, 44);  // stored form
  EXPECT_EQ(record.overall, 0);
  EnterLeague();
  ASSERT_TRUE(reader.FindPlayerIdByName("Zed", "Nobody", &record));
  EXPECT_STREQ(record.birthCity, "Leaguetown");
}

TEST_F(LeaguePlayerInfo, DisplayNamesJoinFirstAndLast) {
  InsertPlay(4000, 1, 7);
  InsertCreatedBio("TBPC", 7, "Tove", "Created", "Ilsby");
  EXPECT_EQ(LeaguePlayer_DisplayName(4000), "Tove Created");
  EXPECT_EQ(LeaguePlayer_DisplayName(4500), "player 4500");

  LeaguePlayerRecord record{};
  std::memset(record.lastName, 'x', sizeof record.lastName);  // no terminator: cut at the field's end
  // An empty first name adds no space; with Ana the length is three letters, one space and the
  // whole last name field, which gives the 4 below.
  EXPECT_EQ(LeaguePlayer_DisplayName(record), std::string(sizeof record.lastName, 'x'));
  std::strcpy(record.firstName, "Ana");
  EXPECT_EQ(LeaguePlayer_DisplayName(record).size(), 4 + sizeof record.lastName);
}
