// The trade screens: the trade grids of a team and of the free-agent pool,
// and proposals carried out between two teams or between a team and the
// pool, each checked by reading the rosters and the pool back afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "active_league.h"
#include "automation/exhibition_manager.h"
#include "automation/grid_data_source.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/records/league_player_contracts.h"
#include "cmn/league/records/league_team_info_reader.h"
#include "cmn/leaguelogic/free_agent_pool.h"
#include "cmn/leaguelogic/league_tuning_tables.h"
#include "cmn/leaguelogic/roster_fixture.h"
#include "cmn/leaguelogic/roster_line_builder.h"
#include "cmn/leaguelogic/season_modes.h"
#include "cmn/leaguelogic/trade_brain.h"
#include "host/com/dispatch.h"
#include "host/components/grid_control.h"
#include "page_object.h"
#include "platform/text/date.h"
#include "platform/text/wordapi.h"
#include "test_manager.h"
#include "word_table.h"

namespace {

using automation_test::PageObject;
using namespace host::com;

constexpr int32_t TEAM_A = 0, TEAM_B = 1, NO_TEAM = 77;
constexpr int32_t POOL = FREE_AGENT_TEAM;
// Rows of the fixture's valid team.
constexpr int32_t SPARE_FORWARD = 20, SPARE_DEFENCE = 21;

// One item of a proposal: a player id, or a pick (round, team).
struct Item {
  // The team decides what an item is: a pickTeam of 0 or more makes it a pick, whatever the round.
  // Pick(-1, TEAM_A) therefore stays a pick with an impossible round, which the refusal test uses.
  int32_t player = -1;
  int32_t round = -1, pickTeam = -1;
  static Item Pick(int32_t round, int32_t team) { return {-1, round, team}; }
};

// The trade page's proposal object: "TradeSide" with sides "0" and "1", each
// with "TeamID" and "Player" slots "0".."2". Owns every object it makes.
class ProposalPage {
 public:
  // Slots past the end of a side's list get Valid as false and nothing else, so a side with one
  // item has slot 0 filled and slots 1 and 2 marked invalid. A fourth item would be dropped
  // without notice.
  ProposalPage(int32_t teamA, std::vector<Item> itemsA, int32_t teamB, std::vector<Item> itemsB) {
    PageObject* sides = make();
    root->objects["TradeSide"] = sides;
    const int32_t teams[] = {teamA, teamB};
    const std::vector<Item>* items[] = {&itemsA, &itemsB};
    for (int s = 0; s < 2; ++s) {
      PageObject* side = make();
      sides->objects[std::to_string(s)] = side;
      side->readable["TeamID"] = teams[s];
      PageObject* players = make();
      side->objects["Player"] = players;
      for (size_t n = 0; n < 3; ++n) {
        PageObject* slot = make();
        players->objects[std::to_string(n)] = slot;
        slot->readable["Valid"] = n < items[s]->size();
        if (n >= items[s]->size()) continue;
        const Item& item = (*items[s])[n];
        slot->readable["IsDraftPick"] = item.pickTeam >= 0;
        if (item.pickTeam >= 0) {
          slot->readable["DraftRound"] = item.round;
          slot->readable["DraftTeamID"] = item.pickTeam;
        } else {
          slot->readable["PlayerID"] = item.player;
        }
      }
    }
  }
  // The destructor releases each pointer in owned, so a copy would release the same objects a
  // second time.
  ProposalPage(const ProposalPage&) = delete;
  ProposalPage& operator=(const ProposalPage&) = delete;
  ~ProposalPage() {
    for (PageObject* object : owned) object->Release();
  }
  IDispatch* get() const { return root; }

 private:
  PageObject* make() {
    owned.push_back(PageObject::Make());
    return owned.back();
  }
  // Must stay declared before root. Members are initialised in declaration order, and root's
  // initialiser calls make(), which appends to this vector.
  std::vector<PageObject*> owned;
  PageObject* root = make();
};

// Sorted by id, so two results compare equal when the same players are there, wherever they stand
// in the roster; the binary searches of the two-team test need the order too.
std::vector<int32_t> playersOf(int32_t team) {
  RosterBrain roster(team);
  std::vector<int32_t> ids;
  for (int32_t pos = 0; pos < roster.GetPlayerCount(); ++pos) ids.push_back(roster.GetPlayerId(pos));
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::vector<int32_t> poolIds() {
  FreeAgentPool pool;
  std::vector<int32_t> ids;
  for (int32_t n = 0; n < pool.Count(); ++n) {
    int32_t id = -1;
    pool.GetPlayerField(n, FREE_AGENT_PLAYER_ID, &id);
    ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

int32_t idAt(int32_t team, int32_t pos) { return RosterBrain(team).GetPlayerId(pos); }

class TradeScreens : public RosterFixtureTest {
 protected:
  // The base fixture comes first, since the steps after it work on its league and tables. The
  // trade brain is destroyed here and again in TearDown so that no state of it passes from one
  // test to the next.
  void SetUp() override {
    RosterFixtureTest::SetUp();
    TradeBrain_Destroy();
    LeagueTuning_ResetTrading();
    Empty("'ERFL'");
    std::vector<tools::Word> words;
    // Word n reads "w" and its number, so an expected caption such as "w2295" names the word the
    // grid must have fetched. 4600 words reach past the highest number checked.
    for (int n = 0; n < 4600; ++n) words.push_back({"WORD_" + std::to_string(n), "w" + std::to_string(n)});
    words[1665].text = "%s R%d";
    std::vector<uint8_t> packed = tools::packWords(tools::buildKeyedWords(words));
    ASSERT_TRUE(WORDAPI_readmember(0, 0, packed.data(), packed.size()));
    // Team A is the user's, team B the computer's.
    league->teamCount = 2;
    league->teams[0] = TEAM_A;
    league->teams[1] = TEAM_B;
    league->computerFlags[0] = 0;
    league->computerFlags[1] = 1;
    // The league's own team table names the two teams (shipped teams 0 and 1).
    Empty("'AETL'");
    for (int32_t team : {TEAM_A, TEAM_B})
      Run("insert into 'AETL' set 'AETL'.'XDNI' = %d4 and 'AETL'.'__DI' = %d4 and 'AETL'.'ELBT' = %d4\n", team, team, 0);
    grid = host::GridControl::Create();
  }
  void TearDown() override {
    grid->Release();
    TradeBrain_Destroy();
    WORDAPI_freetables();
    RosterFixtureTest::TearDown();
  }

  // New league players of the position, entered into the pool; their ids.
  std::vector<int32_t> AddFreeAgents(int32_t count, int32_t position) {
    std::vector<int32_t> ids;
    LeaguePlayerContractWriter writer;
    for (int32_t i = 0; i < count; ++i) {
      // nextIndex goes up by one per player, so the returned ids ascend and can be compared with
      // the sorted poolIds() as they are. It lives outside this function, so a second call goes on
      // with new ids, while names and jerseys start again at Free0, Agent0 and 60.
      const int32_t index = nextIndex++;
      LeaguePlayerRecord record{};
      std::snprintf(record.firstName, sizeof record.firstName, "Free%d", int(i));
      std::snprintf(record.lastName, sizeof record.lastName, "Agent%d", int(i));
      record.position = int8_t(position);
      record.jersey = int8_t(60 + i);
      for (uint8_t& rating : record.ratings) rating = uint8_t(10 + i);
      EXPECT_TRUE(writer.InsertLeaguePlayer(&record, index, index, true));
      Run("insert into 'ERFL' set 'ERFL'.'XDNI' = %d4\n", index);
      ids.push_back(index);
    }
    return ids;
  }

  int32_t Propose(const ProposalPage& page, int32_t flag = 0) {
    // The call answers twice: S_OK says that it ran, even for a refused proposal, and result holds
    // the verdict, 0 when carried out. Starting at -1 tells an unwritten result from that 0.
    int32_t result = -1;
    EXPECT_EQ(manager.ProposeTrade(page.get(), &result, flag), S_OK);
    return result;
  }

  // A cell has two contents, the shown text and a hidden value such as a player id; kind picks
  // which one is read.
  std::string Cell(int32_t row, int32_t column, int32_t kind = host::GRID_SHOWN_TEXT) {
    char text[256];
    grid->GetCell(row, column, text, sizeof text, kind);
    return text;
  }
  static std::string Abbreviation(int32_t team) {
    LeagueTeamRecord record{};
    LeagueTeamInfoReader().ReadTeam(team, &record);
    // strnlen stops at the array's size, so an abbreviation that fills the field without a closing
    // zero is still read within bounds.
    return std::string(record.abbreviation, strnlen(record.abbreviation, sizeof record.abbreviation));
  }
  int32_t Rows() {
    int32_t rows = 0;
    grid->GetRowCount(&rows);
    return rows;
  }

  TestManager manager;
  host::GridControl* grid = nullptr;
};

// Moves between a team and the pool: the answer, and who is where afterwards.
TEST_F(TradeScreens, PoolMovesSignReleaseAndUndoWhatTheyCannotFinish) {
  WriteTeam(ValidTeam(), TEAM_A);
  const std::vector<int32_t> agents = AddFreeAgents(3, 0);
  const std::vector<int32_t> team = playersOf(TEAM_A);
  const std::vector<int32_t> pool = poolIds();
  const int32_t spare = idAt(TEAM_A, SPARE_FORWARD);

  // Draft picks never go to or come from the pool: nothing changes.
  EXPECT_EQ(Propose(ProposalPage(POOL, {{agents[0]}}, TEAM_A, {Item::Pick(0, TEAM_A)})), 9);
  EXPECT_EQ(Propose(ProposalPage(TEAM_A, {Item::Pick(0, TEAM_A)}, POOL, {})), 9);
  EXPECT_EQ(playersOf(TEAM_A), team);
  EXPECT_EQ(poolIds(), pool);

  // One signing for one release: both done.
  EXPECT_EQ(Propose(ProposalPage(POOL, {{agents[0]}}, TEAM_A, {{spare}})), 0);
  std::vector<int32_t> expectedTeam = team;
  expectedTeam.erase(std::find(expectedTeam.begin(), expectedTeam.end(), spare));
  expectedTeam.push_back(agents[0]);
  std::sort(expectedTeam.begin(), expectedTeam.end());
  EXPECT_EQ(playersOf(TEAM_A), expectedTeam);
  std::vector<int32_t> expectedPool = {agents[1], agents[2], spare};
  std::sort(expectedPool.begin(), expectedPool.end());
  EXPECT_EQ(poolIds(), expectedPool);
}

TEST_F(TradeScreens, SigningsPastFortyAreAllUndone) {
  // Thirty-nine players leave room for one more. Of the three signings the first would fit and the
  // second would not, and the answer 5 must leave the roster and the pool as they were, the first
  // signing included.
  std::vector<FixtureRow> rows = ValidTeam();
  while (rows.size() < 39) rows.push_back({0, 0, 10});
  WriteTeam(rows, TEAM_A);
  const std::vector<int32_t> agents = AddFreeAgents(3, 1);
  const std::vector<int32_t> team = playersOf(TEAM_A);
  EXPECT_EQ(Propose(ProposalPage(POOL, {{agents[0]}, {agents[1]}, {agents[2]}}, TEAM_A, {})), 5);
  EXPECT_EQ(playersOf(TEAM_A), team);
  EXPECT_EQ(poolIds(), agents);
}

// A release the roster cannot afford answers 2 for a goalie, 1 for a skater;
// releases done before it are taken back, signings stay.
TEST_F(TradeScreens, ReleasesTheRosterCannotAffordAreRefusedAndTakenBack) {
  std::vector<FixtureRow> rows = ValidTeam();
  rows.pop_back();  // two goalies left: none may go
  WriteTeam(rows, TEAM_A);
  const std::vector<int32_t> agents = AddFreeAgents(1, 3);
  const int32_t goalie = idAt(TEAM_A, 18), forward = idAt(TEAM_A, SPARE_FORWARD);
  const std::vector<int32_t> team = playersOf(TEAM_A);
  // The forward can be spared and is listed first; the goalie is the one refused, and gives the 2.
  // The forward then returns while the signed agent stays, so the team ends one larger and the
  // pool empty.
  EXPECT_EQ(Propose(ProposalPage(TEAM_A, {{forward}, {goalie}}, POOL, {{agents[0]}})), 2);
  std::vector<int32_t> expected = team;
  expected.push_back(agents[0]);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(playersOf(TEAM_A), expected) << "the signing stays, the forward is back";
  EXPECT_TRUE(poolIds().empty());

  // Eighteen skaters: no skater may go.
  std::vector<FixtureRow> few = ValidTeam();
  // The end of an erase range is exclusive, hence the + 1: rows 20 and 21 go, and 23 - 2 leaves
  // the 21 players counted below, eighteen skaters and three goalies.
  few.erase(few.begin() + SPARE_FORWARD, few.begin() + SPARE_DEFENCE + 1);
  WriteTeam(few, TEAM_B);
  EXPECT_EQ(Propose(ProposalPage(TEAM_B, {{idAt(TEAM_B, 0)}}, POOL, {})), 1);
  EXPECT_EQ(RosterBrain(TEAM_B).GetPlayerCount(), 21);
}

// The page's values are outside input: no roster is touched for a team, a
// round or a player that does not exist, nor for a player offered by a side
// that does not hold him.
TEST_F(TradeScreens, ProposalsNamingNothingRealAreRefused) {
  WriteTeam(ValidTeam(), TEAM_A);
  WriteTeam(ValidTeam(), TEAM_B);
  const std::vector<int32_t> agents = AddFreeAgents(1, 0);
  const int32_t a = idAt(TEAM_A, SPARE_FORWARD), b = idAt(TEAM_B, SPARE_FORWARD);
  const std::vector<int32_t> teamA = playersOf(TEAM_A), teamB = playersOf(TEAM_B), pool = poolIds();
  // Rounds count from 0, which makes LEAGUE_PICK_ROUNDS the first one past the end. The pages are
  // built in place as array elements; since their copying is deleted, this form relies on C++17's
  // guaranteed elision.
  const ProposalPage refused[] = {
      ProposalPage(NO_TEAM, {{a}}, TEAM_B, {{b}}),
      ProposalPage(-1, {{a}}, TEAM_B, {{b}}),
      ProposalPage(TEAM_A, {Item::Pick(LEAGUE_PICK_ROUNDS, TEAM_A)}, TEAM_B, {{b}}),
      ProposalPage(TEAM_A, {Item::Pick(-1, TEAM_A)}, TEAM_B, {{b}}),
      ProposalPage(TEAM_A, {Item::Pick(0, NO_TEAM)}, TEAM_B, {{b}}),
      ProposalPage(TEAM_A, {{999999}}, TEAM_B, {{b}}),
      ProposalPage(TEAM_A, {{-7}}, TEAM_B, {{b}}),
      ProposalPage(POOL, {{a}}, TEAM_B, {}),        // a is no free agent
      ProposalPage(TEAM_B, {{a}}, POOL, {}),        // a does not play for B
      ProposalPage(POOL, {{agents[0]}}, POOL, {}),  // no team at all
  };
  for (const ProposalPage& page : refused) EXPECT_EQ(Propose(page, 0), 9);
  // A page object without sides, slots or values.
  PageHolder empty;
  int32_t result = -1;
  EXPECT_EQ(manager.ProposeTrade(empty.page, &result, 0), S_OK);
  EXPECT_EQ(result, 9);
  EXPECT_EQ(playersOf(TEAM_A), teamA);
  EXPECT_EQ(playersOf(TEAM_B), teamB);
  EXPECT_EQ(poolIds(), pool);
}

// Two teams: the trade brain decides. An empty proposal gets its answer for
// an empty side; the exhibition's proposals are carried out unjudged.
TEST_F(TradeScreens, TradesBetweenTeamsGoToTheTradeBrain) {
  WriteTeam(ValidTeam(), TEAM_A);
  WriteTeam(ValidTeam(), TEAM_B);
  // The expected answer is asked of the brain itself instead of being written as a number, so the
  // test checks that the manager passes it on. End closes this direct use before the manager's
  // proposal.
  TradeBrain* brain = TradeBrain_Get();
  brain->Begin(TEAM_A, TEAM_B);
  const int32_t emptyAnswer = brain->ProposeTrade();
  brain->End();
  EXPECT_EQ(Propose(ProposalPage(TEAM_A, {}, TEAM_B, {}), 1), emptyAnswer);

  const int32_t a = idAt(TEAM_A, SPARE_FORWARD), b1 = idAt(TEAM_B, 0), b2 = idAt(TEAM_B, SPARE_DEFENCE);
  ExhibitionManager* exhibition = ExhibitionManager::Create();
  ASSERT_NE(exhibition, nullptr);
  ProposalPage page(TEAM_A, {{a}}, TEAM_B, {{b1}, {b2}});
  Variant result;
  VariantInit(&result);
  // Called by name with variant arguments, as a script on a page would do it, so the lookup of the
  // member and the passing of its arguments are exercised too; the answer arrives in lVal.
  ASSERT_EQ(callMethod(exhibition, "ProposeTrade", {variantObject(page.get())}, &result), S_OK);
  exhibition->Release();
  EXPECT_EQ(result.lVal, 0);
  const std::vector<int32_t> teamA = playersOf(TEAM_A), teamB = playersOf(TEAM_B);
  EXPECT_TRUE(std::binary_search(teamA.begin(), teamA.end(), b1));
  EXPECT_TRUE(std::binary_search(teamA.begin(), teamA.end(), b2));
  EXPECT_TRUE(std::binary_search(teamB.begin(), teamB.end(), a));
  EXPECT_EQ(RosterLineBuilder(TEAM_A).Validate(), 6);
  EXPECT_EQ(RosterLineBuilder(TEAM_B).Validate(), 6);
}

// The pool's grid: one row per agent of the filter, in pool order.
TEST_F(TradeScreens, ThePoolsGridListsTheAgentsOfTheFilter) {
  const std::vector<int32_t> forwards = AddFreeAgents(2, 0);
  // Position 4 falls under filter 3 and position 0 under filter 1, as the row counts below show:
  // one goalie, then two forwards.
  const std::vector<int32_t> goalies = AddFreeAgents(1, 4);
  ASSERT_EQ(manager.InitTradeRosterGrid(3, 0, grid), S_OK);
  ASSERT_EQ(manager.FillTradeRosterGrid(POOL, 3, 0, grid), S_OK);
  ASSERT_EQ(Rows(), 1);
  // Column 1 shows the jersey number but hides the player id; column 0 hides 1 for a player, where
  // the franchise test finds 0 for a pick.
  EXPECT_EQ(Cell(0, 1, host::GRID_HIDDEN_VALUE), std::to_string(goalies[0]));
  EXPECT_EQ(Cell(0, 0, host::GRID_HIDDEN_VALUE), "1");
  EXPECT_EQ(Cell(0, 2), "w149");
  EXPECT_EQ(Cell(0, 3), "F. Agent0");
  EXPECT_EQ(Cell(0, 1), "60");
  EXPECT_EQ(grid->Snapshot().columns[5].caption, "w1095") << "the goalie caption of rating 0";
  // Filled again without another Init: two rows, not three, show that a fill replaces the earlier
  // rows.
  ASSERT_EQ(manager.FillTradeRosterGrid(POOL, 1, 0, grid), S_OK);
  ASSERT_EQ(Rows(), 2);
  EXPECT_EQ(Cell(1, 1, host::GRID_HIDDEN_VALUE), std::to_string(forwards[1]));
  EXPECT_EQ(Cell(1, 3), "F. Agent1");
  // Not a grid.
  PageHolder page;
  EXPECT_EQ(manager.FillTradeRosterGrid(POOL, 1, 0, page.page), S_FALSE);
  EXPECT_EQ(manager.InitTradeRosterGrid(1, 0, page.page), S_FALSE);
}

TEST_F(TradeScreens, FillTradeGridPlayerRowChangesOnlyTheName) {
  WriteTeam(ValidTeam(), TEAM_A);
  ASSERT_EQ(manager.InitTradeRosterGrid(1, 0, grid), S_OK);
  ASSERT_EQ(manager.FillTradeRosterGrid(TEAM_A, 1, 0, grid), S_OK);
  const host::GridSnapshot before = grid->Snapshot();
  const int32_t other = idAt(TEAM_A, 5);
  // Row 2 gets the name of the player in row 5. The team and the two values after the player
  // differ from those of the fill above, and still nothing but the name may change.
  ASSERT_EQ(manager.FillTradeGridPlayerRow(2, TEAM_B, other, 3, 7, grid, 0), S_OK);
  const host::GridSnapshot after = grid->Snapshot();
  ASSERT_EQ(after.rows.size(), before.rows.size());
  for (size_t row = 0; row < after.rows.size(); ++row)
    for (size_t column = 0; column < after.columns.size(); ++column) {
      const auto& cell = after.rows[row][column];
      const auto& was = before.rows[row][column];
      if (row == 2 && column == 3) {
        EXPECT_EQ(cell.text, "F. Last5");
        EXPECT_EQ(cell.hidden, was.hidden);
      } else {
        EXPECT_EQ(cell.text, was.text) << row << " " << column;
        EXPECT_EQ(cell.hidden, was.hidden) << row << " " << column;
      }
    }
  // An unknown player answers S_FALSE and leaves the name from the call before, not an empty cell.
  EXPECT_EQ(manager.FillTradeGridPlayerRow(2, TEAM_A, 999999, 1, 0, grid, 0), S_FALSE);
  EXPECT_EQ(grid->Snapshot().rows[2][3].text, "F. Last5");
}

// Page arguments outside every team, row and round fill nothing wrong.
TEST_F(TradeScreens, GridArgumentsOutsideTheirRangesAreHarmless) {
  WriteTeam(ValidTeam(), TEAM_A);
  ASSERT_EQ(manager.InitTradeRosterGrid(1, 0, grid), S_OK);
  // The last value is the lowest int32_t; it is written as a subtraction because 2147483648 does
  // not fit in an int.
  for (int32_t team : {-1, NO_TEAM, 99999, -2147483647 - 1}) {
    EXPECT_EQ(manager.FillTradeRosterGrid(team, 1, 0, grid), S_OK) << team;
    EXPECT_EQ(Rows(), 0) << team;
  }
  for (int32_t row : {-1, 2147483647})
    for (int32_t pick : {-1, 300, 2147483647}) {
      // The answers are not checked: the calls have to return and add no row to a grid that the
      // last fill left empty.
      manager.FillTradeGridDraftRow(row, 99, pick, grid);
      manager.FillTradeGridPlayerRow(row, TEAM_A, idAt(TEAM_A, 0), 0, 0, grid, 0);
    }
  EXPECT_EQ(Rows(), 0);
}

// A franchise team's trade grid: its unused picks first, then its players.
TEST_F(TradeScreens, ATeamsPicksComeFirstThenItsPlayers) {
  // The positions are 0, 3, 4 and 1. The filter used below keeps 0 and 1, so fixture rows 0 and 3
  // are listed and the middle two are not.
  std::vector<FixtureRow> rows = {{0, 0, 30}, {3, 0, 20}, {4, 0, 25}, {1, 0, 15}};
  WriteTeam(rows, TEAM_A);
  WriteTeam(ValidTeam(), TEAM_B);
  Empty("'_PDL'");
  const struct {
    // A player value of 255 marks a pick as unused; the one with 42 is left out. The other two
    // picks and two players make the four rows expected.
    int32_t index, team, round, player;
  } picks[] = {{1, TEAM_A, 0, 255}, {2, TEAM_B, 2, 255}, {3, TEAM_A, 1, 42}};
  for (const auto& pick : picks)
    Run("insert into '_PDL' set '_PDL'.'XDNI' = %d4 and '_PDL'.'MAET' = %d4 and '_PDL'.'NUOR' = %d4 and "
        "'_PDL'.'_NWO' = %d4 and '_PDL'.'YALP' = %d4\n",
        pick.index, pick.team, pick.round, TEAM_A, pick.player);
  auto franchise = std::make_unique<FranchiseLeague>();
  DATE_fromymd(&franchise->currentDay, 2003, 9, 20);
  // The franchise object is made current for the fill. The fixture's league is put back before the
  // local object that this pointer names is destroyed.
  League_GetCurrent()->league = franchise.get();

  ASSERT_EQ(manager.InitTradeRosterGrid(1, 4, grid), S_OK);
  ASSERT_EQ(manager.FillTradeRosterGrid(TEAM_A, 1, 4, grid), S_OK);
  League_GetCurrent()->league = league.get();
  ASSERT_EQ(Rows(), 4);
  EXPECT_EQ(Cell(0, 0, host::GRID_HIDDEN_VALUE), "0");
  EXPECT_EQ(Cell(0, 1, host::GRID_HIDDEN_VALUE), "0");
  EXPECT_EQ(Cell(0, 2, host::GRID_HIDDEN_VALUE), "0");
  EXPECT_EQ(Cell(1, 0, host::GRID_HIDDEN_VALUE), "0");
  // For a pick, column 1 hides the round and column 2 the team whose pick it is: here round 2 of
  // team 1. Shown rounds are one higher, so this row reads R3.
  EXPECT_EQ(Cell(1, 1, host::GRID_HIDDEN_VALUE), "2");
  EXPECT_EQ(Cell(1, 2, host::GRID_HIDDEN_VALUE), "1");
  EXPECT_EQ(Cell(0, 3), Abbreviation(TEAM_A) + " R1");
  EXPECT_EQ(Cell(1, 3), Abbreviation(TEAM_B) + " R3");
  EXPECT_EQ(Cell(2, 0, host::GRID_HIDDEN_VALUE), "1");
  EXPECT_EQ(Cell(2, 1, host::GRID_HIDDEN_VALUE), std::to_string(FIXTURE_FIRST_INDEX));
  EXPECT_EQ(Cell(2, 3), "F. Last0");
  EXPECT_EQ(Cell(3, 3), "F. Last3");
  // The first fixture row carries 30, shown as 30 + 50 = 80.
  EXPECT_EQ(Cell(2, 5), "80") << "rating kind 4 + 50";
  EXPECT_EQ(grid->Snapshot().columns[5].caption, "w2295");
  franchise.reset();
}

}  // namespace
