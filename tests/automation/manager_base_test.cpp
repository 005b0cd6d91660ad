// The manager base over a team written row by row through the league
// writers: every member reads back through a new roster brain after it
// returns. Line addresses, line edits, dressing, jerseys, captaincy, roster
// details and grids, strategies, and the page arguments it refuses.
#include "automation/manager_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "automation/exhibition_manager.h"
#include "automation/type_library.h"
#include "cmn/league/records/league_player_contracts.h"
#include "cmn/league/records/league_team_info_reader.h"
#include "cmn/leaguelogic/rated_roster.h"
#include "cmn/leaguelogic/season_modes.h"
#include "cmn/leaguelogic/team_ratings.h"
#include "cmn/leaguelogic/roster_fixture.h"
#include "host/components/grid_control.h"
#include "page_object.h"
#include "platform/text/wordapi.h"
#include "settings_fixture.h"
#include "grid_order_model.h"
#include "test_manager.h"
#include "word_table.h"

namespace {

using namespace host::com;

// The table of line types: the first slot kind of each and which of number
// and position picks the kind, typed from the line-address rule.
TEST(LineAddress, EveryTypeAtItsFirstAndLastPlaces) {
  // In types 1 to 6 the number picks the kind and the position the place: type 3, number 2,
  // position 5 is kind 7 + 1 = 8, place 4. Types 7, 8 and 10 have one kind each. Type 9 is turned
  // round: the position picks kind 16 or 17 and the number gives the place, so 9/5/2 and 10/1/5
  // both name kind 17, place 4.
  const struct {
    int32_t type, number, position, kind, place;
  } rows[] = {
      {1, 1, 1, 0, 0},  {1, 4, 3, 3, 2},  {2, 1, 1, 4, 0},   {2, 3, 2, 6, 1},   {3, 1, 1, 7, 0},
      {3, 2, 5, 8, 4},  {4, 1, 1, 9, 0},  {4, 2, 4, 10, 3},  {5, 1, 1, 11, 0},  {5, 2, 4, 12, 3},
      {6, 1, 1, 13, 0}, {6, 2, 3, 14, 2}, {7, 1, 1, 15, 0},  {7, 1, 2, 15, 1},  {8, 1, 1, 18, 0},
      {8, 1, 5, 18, 4}, {9, 1, 1, 16, 0}, {9, 2, 1, 16, 1},  {9, 1, 2, 17, 0},  {9, 5, 2, 17, 4},
      {10, 1, 1, 17, 0}, {10, 1, 5, 17, 4},
  };
  for (const auto& row : rows) {
    // Neither start value is a valid answer, so an output left unwritten fails the comparisons
    // below.
    int32_t kind = -1, place = -1;
    ASSERT_TRUE(ManagerBase_LineSlot(row.type, row.number, row.position, &kind, &place))
        << row.type << " " << row.number << " " << row.position;
    EXPECT_EQ(kind, row.kind) << row.type << " " << row.number << " " << row.position;
    EXPECT_EQ(place, row.place) << row.type << " " << row.number << " " << row.position;
  }
  // Past the type's kinds or the kind's places, and types outside 1..10.
  const struct {
    // The limits of type 9 depend on the kind: number 3 is refused at position 1, which has two
    // places, while position 2 takes numbers up to 5. The last row holds the smallest and largest
    // int, where arithmetic before the range check could overflow. The smallest is written as a
    // subtraction because 2147483648 does not fit an int.
    int32_t type, number, position;
  } refused[] = {{0, 1, 1},  {11, 1, 1}, {1, 5, 1}, {1, 1, 4}, {1, 0, 1}, {1, 1, 0}, {2, 4, 1}, {2, 1, 3},
                 {7, 2, 1},  {7, 1, 3},  {8, 1, 6}, {9, 3, 1}, {9, 1, 3}, {9, 6, 2}, {10, 2, 1}, {10, 1, 6},
                 {1, -2147483647 - 1, 1}, {1, 1, 2147483647}};
  for (const auto& row : refused) {
    int32_t kind = -7, place = -7;
    EXPECT_FALSE(ManagerBase_LineSlot(row.type, row.number, row.position, &kind, &place))
        << row.type << " " << row.number << " " << row.position;
    // A refusal leaves the caller's kind as it was.
    EXPECT_EQ(kind, -7);
  }
}

// Runs the manager on FIXTURE_TEAM. A test first writes its rows with WriteTeam; a roster position
// is then the zero-based index of a row. The helpers below wrap the manager's calls and turn their
// out values into plain ints and strings that can be compared directly.
class ManagerBaseTest : public RosterFixtureTest {
 protected:
  void SetUp() override {
    RosterFixtureTest::SetUp();
    std::vector<tools::Word> words;
    // Word n has the text "w" followed by n, so an expected text such as "w688" tells which word
    // the manager chose, whatever the wording of a real language table.
    for (int n = 0; n < 4600; ++n) words.push_back({"WORD_" + std::to_string(n), "w" + std::to_string(n)});
    std::vector<uint8_t> packed = tools::packWords(tools::buildKeyedWords(words));
    ASSERT_TRUE(WORDAPI_readmember(0, 0, packed.data(), packed.size()));
    events.Open();
    grid = host::GridControl::Create();
  }
  // Undoes SetUp in reverse order: the grid and the event capture go before the word tables, and
  // the base fixture goes last.
  void TearDown() override {
    grid->Release();
    events.Close();
    WORDAPI_freetables();
    RosterFixtureTest::TearDown();
  }

  // Returns the roster position at a line place, or -1 when the place is empty. The start value -9
  // sets an output that was not written apart from that -1. The result code is not looked at here.
  int32_t Entry(int32_t type, int32_t number, int32_t position) {
    int32_t pos = -9;
    manager.LineEntry(FIXTURE_TEAM, type, number, position, &pos);
    return pos;
  }
  // Returns the word of the refusal, or "(null)" when the change was made. A change the line rules
  // forbid still answers S_OK and reports through the error text; S_FALSE is kept for arguments
  // that name no place or player, so tests of those call the manager directly.
  std::string Change(int32_t type, int32_t number, int32_t position, int32_t rosterID) {
    BSTR error = nullptr;
    EXPECT_EQ(manager.ChangeLineEntry(FIXTURE_TEAM, type, number, position, rosterID, &error), S_OK);
    return ansi(error);
  }
  // Takes two complete line addresses, each as type, number and position, and reports in the same
  // way as Change.
  std::string Swap(int32_t ta, int32_t na, int32_t pa, int32_t tb, int32_t nb, int32_t pb) {
    BSTR error = nullptr;
    EXPECT_EQ(manager.SwapLineEntry(FIXTURE_TEAM, ta, na, pa, tb, nb, pb, &error), S_OK);
    return ansi(error);
  }
  // Takes the list member as a pointer, so one helper serves the lists that share the signature of
  // team, roster position and out text.
  template <typename Method>
  std::string List(Method method, int32_t rosterID) {
    BSTR list = nullptr;
    EXPECT_EQ((manager.*method)(FIXTURE_TEAM, rosterID, &list), S_OK);
    return ansi(list);
  }
  // Captain and alternate flags of every row, read through a new brain.
  std::vector<int> Captains() {
    // Each flagged row becomes position * 10 + 2 for a captain or + 1 for an alternate: captain 1
    // gives 12 and alternate 13 gives 131. The captain test comes first, so a row with both flags
    // shows as captain. Walking the roster upwards keeps the result in position order.
    RosterBrain roster(FIXTURE_TEAM);
    std::vector<int> flags;
    for (int32_t pos = 0; pos < roster.GetPlayerCount(); ++pos)
      if (roster.IsCaptain(pos) || roster.IsAlternateCaptain(pos))
        flags.push_back(pos * 10 + (roster.IsCaptain(pos) ? 2 : 1));
    return flags;
  }
  // The valid team with its players kept but nobody dressed, on a line or wearing a letter, which
  // gives the whole-team operations a roster where everything is still to be done.
  static std::vector<FixtureRow> Undressed() {
    std::vector<FixtureRow> rows = ValidTeam();
    for (FixtureRow& row : rows) {
      row.dressed = false;
      row.slots.clear();
      row.captaincy = NONE;
    }
    return rows;
  }

  TestManager manager;
  PageEvents events;
  // Owned by the fixture: created in SetUp and released in TearDown. Tests fill it again as often
  // as they need.
  host::GridControl* grid = nullptr;
};

// The two refusals are checked together with the place they aimed at, which must still hold player
// 0. Dressing player 20 is then enough to make the same change succeed.
TEST_F(ManagerBaseTest, ChangeLineEntryRefusesUndressedAndDoubledPlayers) {
  WriteTeam(ValidTeam());
  // Discards what writing the team may have fired, so the check at the end sees just the manager's
  // own events.
  events.Take();
  EXPECT_EQ(Change(1, 1, 1, 20), "w688");  // the spare forward is not dressed
  EXPECT_EQ(Entry(1, 1, 1), 0);
  EXPECT_EQ(Change(1, 1, 1, 1), "w704");  // the centre already plays on the first line
  EXPECT_EQ(Entry(1, 1, 1), 0);
  EXPECT_EQ(manager.EditLinesSetDressed(FIXTURE_TEAM, 20, 1), S_OK);
  EXPECT_EQ(Change(1, 1, 1, 20), "(null)");
  EXPECT_EQ(Entry(1, 1, 1), 20);
  {
    // Player 0 gave up the one place that player 20 took.
    RosterBrain roster(FIXTURE_TEAM);
    EXPECT_FALSE(roster.IsOnLine(LINE_SC1, 0));
    EXPECT_TRUE(roster.IsOnLine(LINE_5PP1, 0));  // his other lines stay
  }
  // Dressing a player and changing one entry fire no page event, unlike the whole-team operations.
  EXPECT_TRUE(events.Take().empty());
}

// Each step starts from the lines the step before left, so the order of the swaps matters to the
// expected positions.
TEST_F(ManagerBaseTest, SwapWithinAKindAlwaysAcrossKindsOnlyWhenNeitherIsThere) {
  WriteTeam(ValidTeam());
  // Both places are on the same line, so the exchange cannot put a player there twice: 0 and 1
  // simply trade places.
  EXPECT_EQ(Swap(1, 1, 1, 1, 1, 2), "(null)");
  EXPECT_EQ(Entry(1, 1, 1), 1);
  EXPECT_EQ(Entry(1, 1, 2), 0);
  // The first power-play unit's centre already plays on the first line.
  EXPECT_EQ(Swap(1, 1, 2, 3, 1, 2), "w704");
  // The swap would have put player 1 on the first line a second time, beside his place at position
  // 1. The refusal leaves both ends as they were, not half exchanged.
  EXPECT_EQ(Entry(1, 1, 2), 0);
  EXPECT_EQ(Entry(3, 1, 2), 1);
  // The second line's left wing and the third line's: neither is on the other.
  EXPECT_EQ(Swap(1, 2, 1, 1, 3, 1), "(null)");
  // Players 3 and 6 have changed lines: 3 was on the second line and 6 on the third.
  EXPECT_EQ(Entry(1, 2, 1), 6);
  EXPECT_EQ(Entry(1, 3, 1), 3);
}

// Walks one team from no lines to the best lines, a partial clear, an automatic fill and a full
// clear. Each whole-team operation must fire exactly one event, however many places it changes.
TEST_F(ManagerBaseTest, WholeTeamLineOperationsFireAllLinesChangedOnce) {
  WriteTeam(Undressed());
  events.Take();
  int32_t code = -1;
  EXPECT_EQ(manager.CheckLinesAreValid(FIXTURE_TEAM, &code), S_OK);
  // Code 6 is the answer for valid lines, as the check after BestLines shows. Any other code will
  // do for a team with nobody dressed.
  EXPECT_NE(code, 6);
  EXPECT_EQ(manager.BestLines(FIXTURE_TEAM), S_OK);
  EXPECT_EQ(events.Take(), (Events{"AllLinesChanged"}));
  EXPECT_EQ(manager.CheckLinesAreValid(FIXTURE_TEAM, &code), S_OK);
  EXPECT_EQ(code, 6);

  // A hand-placed forward stays through an automatic fill, which fills the
  // place cleared beside him.
  EXPECT_EQ(manager.ClearLineEntry(FIXTURE_TEAM, 1, 1, 1), S_OK);
  EXPECT_EQ(manager.ClearLineEntry(FIXTURE_TEAM, 1, 1, 2), S_OK);
  // Clearing single places is silent; the pages hear only of the whole-team operations here.
  EXPECT_TRUE(events.Take().empty());
  EXPECT_EQ(Entry(1, 1, 1), -1);
  EXPECT_EQ(Entry(1, 1, 2), -1);
  int32_t spare = -1;
  {
    RosterBrain roster(FIXTURE_TEAM);
    // Positions below 3 are the forwards. The search stops at the first one BestLines left
    // undressed, who therefore has to be dressed before he can be placed.
    for (int32_t pos = 0; pos < roster.GetPlayerCount() && spare < 0; ++pos)
      if (roster.GetPosition(pos) < 3 && !roster.IsDressed(pos)) spare = pos;
  }
  // Without a spare forward the calls below would be given -1 and fail for a reason that has
  // nothing to do with filling lines.
  ASSERT_GE(spare, 0);
  EXPECT_EQ(manager.EditLinesSetDressed(FIXTURE_TEAM, spare, 1), S_OK);
  EXPECT_EQ(Change(1, 1, 1, spare), "(null)");
  EXPECT_EQ(manager.AutoFillLines(FIXTURE_TEAM), S_OK);
  EXPECT_EQ(events.Take(), (Events{"AllLinesChanged"}));
  // The fill must work around the player placed by hand. The cleared place beside him may take
  // anyone, so it is only checked for not being empty.
  EXPECT_EQ(Entry(1, 1, 1), spare);
  EXPECT_NE(Entry(1, 1, 2), -1);

  EXPECT_EQ(manager.ClearAllLines(FIXTURE_TEAM), S_OK);
  EXPECT_EQ(events.Take(), (Events{"AllLinesChanged"}));
  EXPECT_EQ(Entry(1, 1, 1), -1);
}

// Row n of the valid team wears n + 1, so its 23 players use 1 to 23. Moving row 0 to 99 frees
// number 1 and puts a number above the list's end on the roster.
TEST_F(ManagerBaseTest, JerseyListStopsAt98AndOffersThePlayersOwn) {
  std::vector<FixtureRow> rows = ValidTeam();
  rows[0].jersey = 99;
  WriteTeam(rows);
  const std::string list = List(&ManagerBase::GetAvailableJerseyNumberList, 1);
  // The list alternates value and label. For player 1 it offers the freed 1, his own 2, and then
  // 24, because 3 to 23 are worn by others.
  EXPECT_EQ(list.substr(0, 14), "1,1,2,2,24,24,") << list;
  EXPECT_EQ(list.substr(list.size() - 6), "98,98,");
  EXPECT_EQ(list.find("99"), std::string::npos);
  // Player 0 is not offered 2, which player 1 wears, so 24 follows 1 at once. The final 2 of the
  // expected text is the start of the second "24".
  EXPECT_EQ(List(&ManagerBase::GetAvailableJerseyNumberList, 0).substr(0, 8), "1,1,24,2");
  EXPECT_EQ(manager.EditLinesSetJerseyNumber(FIXTURE_TEAM, 1, 50), S_OK);
  EXPECT_EQ(RosterBrain(FIXTURE_TEAM).GetJersey(1), 50);
}

TEST_F(ManagerBaseTest, CaptaincyListsAndEdits) {
  WriteTeam(ValidTeam());  // captain 1, alternates 12 and 13
  // Player 20 holds no captaincy, so the list opens with an entry for himself, followed by the
  // present captain and alternates. Player 1 is the captain and gets no such extra entry.
  EXPECT_EQ(List(&ManagerBase::GetCaptaincyList, 20),
            "20,w2257,1,w1422 (F. Last1),12,w1423 (F. Last12),13,w1423 (F. Last13)");
  EXPECT_EQ(List(&ManagerBase::GetCaptaincyList, 1), "1,w1422 (F. Last1),12,w1423 (F. Last12),13,w1423 (F. Last13)");
  // The values 1 and 0 stay the same, but both labels change with the player's present state:
  // player 1 is dressed and player 20 is not.
  EXPECT_EQ(List(&ManagerBase::GetIsDressedList, 1), "1,w698,0,w697");
  EXPECT_EQ(List(&ManagerBase::GetIsDressedList, 20), "1,w696,0,w699");

  // The steps build on each other: each expected set is the state the next step starts from.
  // Captaincy 2 makes a captain, 1 an alternate and 0 clears the player. For example, making 5 an
  // alternate pushes out 12 and keeps 13, and making him captain then takes the letter from player
  // 1.
  const struct {
    int32_t pos, captaincy;
    std::vector<int> after;  // pos * 10 + 2 captain, + 1 alternate
  } steps[] = {
      {13, 1, {12, 121, 131}},  // the second alternate again: the first stays
      {5, 1, {12, 51, 131}},    // a new one pairs with the second
      {5, 2, {52, 131}},        // the only captain, no longer an alternate
      {13, 0, {52}},
      {2, 3, {52}},  // changes nothing
  };
  for (const auto& step : steps) {
    // The unknown captaincy 3 in the last step also answers S_OK, so only the flags read
    // afterwards show that nothing changed.
    EXPECT_EQ(manager.EditLinesSetCaptaincy(FIXTURE_TEAM, step.pos, step.captaincy), S_OK);
    EXPECT_EQ(Captains(), step.after) << step.pos << " " << step.captaincy;
  }
  // With player 5 as the one letter left, the list shrinks to player 20's own entry and the
  // captain's.
  EXPECT_EQ(List(&ManagerBase::GetCaptaincyList, 20), "20,w2257,5,w1422 (F. Last5)");
}

TEST_F(ManagerBaseTest, RosterInfoAndStatus) {
  WriteTeam(ValidTeam());
  PageHolder past;
  // The roster has rows 0 to 22, so 23 is the first position past its end. The page then gets a
  // single value, a player id of -1, and none of the others.
  EXPECT_EQ(manager.GetPlayerRosterInfo(FIXTURE_TEAM, 23, past.page), S_OK);
  EXPECT_EQ(past->order, std::vector<std::string>{"nPlayerID"});
  EXPECT_EQ(past->values["nPlayerID"], "-1");
  PageHolder centre;
  EXPECT_EQ(manager.GetPlayerRosterInfo(FIXTURE_TEAM, 1, centre.page), S_OK);
  EXPECT_EQ(centre->order.size(), 5u + 19u);
  // The fixture numbers its players in row order from FIXTURE_FIRST_INDEX, so the player id and
  // the roster position differ by that constant.
  EXPECT_EQ(centre->values["nPlayerID"], std::to_string(FIXTURE_FIRST_INDEX + 1));
  EXPECT_EQ(centre->values["sPosition"], "w143");
  // The same code as in EditLinesSetCaptaincy: 2 is the captain.
  EXPECT_EQ(centre->values["nCaptaincy"], "2");
  EXPECT_EQ(centre->values["bOnLineSC1"], "true");
  EXPECT_EQ(centre->values["bOnLine5PP1"], "true");
  EXPECT_EQ(centre->values["bOnLineSC2"], "false");
  EXPECT_EQ(centre->values["bOnLineHERO"], "false");
  PageHolder status;
  EXPECT_EQ(manager.GetTeamRosterStatus(FIXTURE_TEAM, status.page), S_OK);
  // The counts must agree with each other: 13 forwards and 7 defences make 20 skaters, and 3
  // goalies bring the roster to 23. Of these 12 + 6 = 18 skaters and 2 goalies are dressed. The
  // order of the values is checked as well as their content.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"nNumForwards", "13"}, {"nNumDefences", "7"}, {"nNumSkaters", "20"}, {"nNumGoalies", "3"},
      {"nNumEmpty", "0"}, {"bActiveChanged", "0"}, {"bIsActive", "0"}, {"nNumForwardsDressed", "12"},
      {"nNumDefencesDressed", "6"}, {"nNumSkatersDressed", "18"}, {"nNumGoaliesDressed", "2"}};
  ASSERT_EQ(status->order.size(), expected.size());
  for (size_t n = 0; n < expected.size(); ++n) {
    EXPECT_EQ(status->order[n], expected[n].first);
    EXPECT_EQ(status->values[expected[n].first], expected[n].second) << expected[n].first;
  }
  int32_t pos = -9;
  // The reverse lookup, from a player's index to his roster position. A player who is not on this
  // team gives -1 with S_OK, not a failure code.
  EXPECT_EQ(manager.GetRosterID(FIXTURE_TEAM, FIXTURE_FIRST_INDEX + 7, &pos), S_OK);
  EXPECT_EQ(pos, 7);
  EXPECT_EQ(manager.GetRosterID(FIXTURE_TEAM, 1, &pos), S_OK);
  EXPECT_EQ(pos, -1);
}

TEST_F(ManagerBaseTest, RosterGridKeepsThePositionFilter) {
  WriteTeam(ValidTeam());
  // Filter 0 takes all skaters, 1 the forwards, 2 the defences and 3 the goalies, so the rows of
  // filters 1 and 2 add up to those of filter 0: 13 + 7 = 20.
  const struct {
    int32_t filter;
    size_t rows;
    std::vector<std::string> words;  // position words allowed
  } cases[] = {{0, 20, {"w143", "w144", "w145", "w148"}},
               {1, 13, {"w143", "w144", "w145"}},
               {2, 7, {"w148"}},
               {3, 3, {"w149"}}};
  for (const auto& c : cases) {
    // The grid is set up again for each filter because the columns depend on it: goalies have 20
    // and skaters 24.
    ASSERT_EQ(manager.InitRosterGrid(c.filter, grid), S_OK);
    ASSERT_EQ(manager.FillRosterGrid(FIXTURE_TEAM, c.filter, grid), S_OK);
    const host::GridSnapshot shot = grid->Snapshot();
    ASSERT_EQ(shot.rows.size(), c.rows) << c.filter;
    EXPECT_EQ(shot.columns.size(), c.filter == 3 ? 20u : 24u);
    for (size_t row = 0; row < shot.rows.size(); ++row) {
      // Column 0 counts the rows from 1 and column 4 holds the position word, which shows that no
      // player of another position slipped in.
      EXPECT_EQ(shot.rows[row][0].text, std::to_string(row + 1));
      EXPECT_NE(std::find(c.words.begin(), c.words.end(), shot.rows[row][4].text), c.words.end())
          << c.filter << " " << shot.rows[row][4].text;
    }
  }
}

// Page arguments that name no place, no roster position or no jersey are
// refused before the roster is touched: nothing is written.
TEST_F(ManagerBaseTest, PageArgumentsOutsideTheRosterAreRefused) {
  WriteTeam(ValidTeam());
  BSTR error = nullptr;
  int32_t pos = -9;
  const struct {
    int32_t type, number, position;
  } places[] = {{11, 1, 1}, {0, 1, 1}, {1, 5, 1}, {1, 1, 4}, {3, 1, 6}, {9, 3, 1}, {8, 1, 64}};
  for (const auto& place : places) {
    EXPECT_EQ(manager.LineEntry(FIXTURE_TEAM, place.type, place.number, place.position, &pos), S_FALSE);
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(manager.ClearLineEntry(FIXTURE_TEAM, place.type, place.number, place.position), S_FALSE);
    // Roster position 0 is valid, so the refusal can come only from the place. In the swap below
    // the first address is valid for the same reason: the second must be checked too.
    EXPECT_EQ(manager.ChangeLineEntry(FIXTURE_TEAM, place.type, place.number, place.position, 0, &error), S_FALSE);
    EXPECT_EQ(manager.SwapLineEntry(FIXTURE_TEAM, 1, 1, 1, place.type, place.number, place.position, &error), S_FALSE);
    // A refused argument gives no error text, unlike a change the line rules forbid.
    EXPECT_EQ(error, nullptr);
  }
  // With 23 players the last valid position is 22, so 23 tests the exact edge.
  for (int32_t bad : {-1, 23, 40, 2147483647}) {
    EXPECT_EQ(manager.ChangeLineEntry(FIXTURE_TEAM, 1, 1, 1, bad, &error), S_FALSE) << bad;
    EXPECT_EQ(manager.EditLinesSetDressed(FIXTURE_TEAM, bad, 1), S_FALSE);
    EXPECT_EQ(manager.EditLinesSetJerseyNumber(FIXTURE_TEAM, bad, 5), S_FALSE);
    EXPECT_EQ(manager.EditLinesSetCaptaincy(FIXTURE_TEAM, bad, 2), S_FALSE);
    BSTR list = nullptr;
    EXPECT_EQ(manager.GetCaptaincyList(FIXTURE_TEAM, bad, &list), S_FALSE);
    EXPECT_EQ(manager.GetAvailableJerseyNumberList(FIXTURE_TEAM, bad, &list), S_FALSE);
    EXPECT_EQ(manager.GetIsDressedList(FIXTURE_TEAM, bad, &list), S_FALSE);
    EXPECT_EQ(list, nullptr);
  }
  // 100 is the first number with three digits; 256 would turn into 0 if it were cut to eight bits
  // before the check.
  for (int32_t jersey : {-1, 100, 255, 256})
    EXPECT_EQ(manager.EditLinesSetJerseyNumber(FIXTURE_TEAM, 0, jersey), S_FALSE) << jersey;
  // These are values the refused calls would have changed: the place at 1/1/1, the jersey of
  // player 0 and the captaincy of player 1.
  RosterBrain roster(FIXTURE_TEAM);
  EXPECT_EQ(roster.GetLineEntry(LINE_SC1, 0), 0);
  EXPECT_EQ(roster.GetJersey(0), 1);
  EXPECT_EQ(roster.GetPlayerCount(), 23);
  EXPECT_TRUE(roster.IsCaptain(1));
}

// The pages show a strategy value outside its list, or a team without
// jerseys, as a blank choice: every shipped team has its home and away
// jerseys, and its strategy values are among the entries of their lists.
TEST_F(ManagerBaseTest, EveryShippedTeamHasTwoJerseysAndStrategiesItsListsOffer) {
  using ListMember = HRESULT (ManagerBase::*)(BSTR*);
  const struct {
    int value;  // the team record's strategy value
    ListMember list;
  } lists[] = {{0, &ManagerBase::GetOffensiveStrategyList}, {1, &ManagerBase::GetOffensiveStrategyList},
               {2, &ManagerBase::GetOffensiveStrategyList}, {3, &ManagerBase::GetOffensiveStrategyList},
               {4, &ManagerBase::GetDefensiveStrategyList},  {5, &ManagerBase::GetPPStrategyList},
               {6, &ManagerBase::GetPKStrategyList},         {7, &ManagerBase::GetDefensiveForecheckList}};
  // The fixture's league must be left first, since the records read below have to be the shipped
  // ones.
  LeaveLeague();  // the shipped teams' strategy rows
  int teams = 0;
  for (int32_t team = 0; team < 128; ++team) {
    // Zeroed afresh for each id, so nothing of the team before can be taken for this one. Ids
    // without a team are skipped by their empty name.
    LeagueTeamRecord record{};
    LeagueTeamInfoReader().ReadTeam(team, &record);
    if (record.fullName[0] == 0) continue;
    ++teams;
    EXPECT_GE(record.jersey, 2) << "team " << team;
    for (const auto& entry : lists) {
      BSTR text = nullptr;
      ASSERT_EQ((manager.*entry.list)(&text), S_OK);
      // Items alternate value, label.
      std::stringstream items(ansi(text));
      std::string value, label;
      // The pair of reads takes a value and its label together, so a label that looks like a
      // number is not mistaken for a value. The comparison is between texts, with the record's
      // number written out in decimal.
      bool found = false;
      while (std::getline(items, value, ',') && std::getline(items, label, ','))
        found = found || value == std::to_string(record.strategy[entry.value]);
      EXPECT_TRUE(found) << "team " << team << " value " << entry.value << " = " << record.strategy[entry.value]
                         << " in " << ansi(text);
    }
  }
  // If the reader found no teams the loop would skip every id and pass, so a minimum count is
  // required.
  EXPECT_GT(teams, 30);
}

TEST_F(ManagerBaseTest, StrategiesComeBackAndStayWithTheirTeam) {
  using Get = HRESULT (ManagerBase::*)(int32_t, int32_t*);
  using Put = HRESULT (ManagerBase::*)(int32_t, int32_t);
  // Each entry pairs a getter and setter with the index their value has in the team record.
  // Writing 100 + index gives every member a value of its own, so two members sharing a place
  // would be noticed.
  const struct {
    Get get;
    Put put;
    int value;  // the team record's strategy value
  } single[] = {{&ManagerBase::get_OffensivePressure, &ManagerBase::put_OffensivePressure, 9},
                {&ManagerBase::get_DefensivePressure, &ManagerBase::put_DefensivePressure, 8},
                {&ManagerBase::get_DefensiveStrategy, &ManagerBase::put_DefensiveStrategy, 4},
                {&ManagerBase::get_DefensiveForecheck, &ManagerBase::put_DefensiveForecheck, 7},
                {&ManagerBase::get_PPStrategy, &ManagerBase::put_PPStrategy, 5},
                {&ManagerBase::get_PKStrategy, &ManagerBase::put_PKStrategy, 6}};
  LeaveLeague();  // the shipped teams' strategy rows
  LeagueTeamRecord before{};
  // Team 5 is read before any write as the neighbour that must not change.
  LeagueTeamInfoReader().ReadTeam(5, &before);
  for (const auto& c : single) {
    const int32_t value = 100 + c.value;
    EXPECT_EQ((manager.*c.put)(4, value), S_OK);
    int32_t back = -1;
    EXPECT_EQ((manager.*c.get)(4, &back), S_OK);
    EXPECT_EQ(back, value);
    // Reading the record itself shows where the value went. A getter and setter that agreed on the
    // wrong index would pass the check above.
    LeagueTeamRecord record{};
    LeagueTeamInfoReader().ReadTeam(4, &record);
    EXPECT_EQ(record.strategy[c.value], value);
  }
  for (int32_t line = 1; line <= 4; ++line) {
    EXPECT_EQ(manager.put_OffensiveStrategy(4, line, 200 + line), S_OK);
    int32_t back = -1;
    EXPECT_EQ(manager.get_OffensiveStrategy(4, line, &back), S_OK);
    EXPECT_EQ(back, 200 + line);
  }
  LeagueTeamRecord record{};
  LeagueTeamInfoReader().ReadTeam(4, &record);
  // The whole array is compared once all writes are done: the four lines fill 0 to 3 and the
  // single members 4 to 9, with none overwriting another.
  EXPECT_EQ(std::vector<int32_t>(record.strategy, record.strategy + 10),
            (std::vector<int32_t>{201, 202, 203, 204, 104, 105, 106, 107, 108, 109}));
  LeagueTeamRecord after{};
  LeagueTeamInfoReader().ReadTeam(5, &after);
  EXPECT_EQ(std::vector<int32_t>(after.strategy, after.strategy + 10),
            std::vector<int32_t>(before.strategy, before.strategy + 10));
  // A line outside 1..4 names no strategy value.
  EXPECT_EQ(manager.put_OffensiveStrategy(4, 5, 7), S_FALSE);
  EXPECT_EQ(manager.put_OffensiveStrategy(4, 0, 7), S_FALSE);
  LeagueTeamInfoReader().ReadTeam(4, &after);
  EXPECT_EQ(after.strategy[4], 104);
}

// The status view of the line-editing grid: status pictures first, then the
// skater's strengths, at most four.
TEST_F(ManagerBaseTest, EditLinesGridShowsRatingsOrStatusIcons) {
  // Positions 0 to 7 are dressed forwards with statuses 0 to 7, position 8 is a goalie with status
  // 1 and position 9 an undressed forward. The strong winger added below becomes position 10.
  std::vector<FixtureRow> rows;
  for (int32_t status = 0; status <= 7; ++status) rows.push_back({0, status, 20, true});
  rows.push_back({4, 1, 20, true});
  rows.push_back({1, 0, 20, false});
  WriteTeam(rows);
  // A forward strong at checking, speed, accuracy and shot power.
  LeaguePlayerRecord strong{};
  std::snprintf(strong.firstName, sizeof strong.firstName, "Strong");
  std::snprintf(strong.lastName, sizeof strong.lastName, "Winger");
  strong.position = 1;
  strong.jersey = 77;
  // Every rating starts low so that only the four raised ones can earn a picture. The element
  // numbers count from 1, hence the - 1 for the array.
  for (uint8_t& rating : strong.ratings) rating = 20;
  strong.ratings[RatingKind_Element(false, RATING_CHKG) - 1] = 45;
  strong.ratings[RatingKind_Element(false, RATING_SPEE) - 1] = 41;
  strong.ratings[RatingKind_Element(false, RATING_ACCU) - 1] = 40;
  strong.ratings[RatingKind_Element(false, RATING_SHPW) - 1] = 40;
  ASSERT_TRUE(LeaguePlayerContractWriter().InsertLeaguePlayer(&strong, nextIndex, nextIndex, true));
  {
    RosterBrain roster(FIXTURE_TEAM);
    // A new player goes to the end of the roster, so he is found at the count minus one. The
    // brain's changes must be saved before the manager is called, which reads the team through a
    // brain of its own.
    ASSERT_TRUE(roster.AddPlayer(nextIndex));
    ASSERT_TRUE(roster.SetDressed(roster.GetPlayerCount() - 1, 1));
    ASSERT_TRUE(roster.SaveAndReload());
  }
  // Column 19 with 0 as the next argument is the status view for skaters.
  ASSERT_EQ(manager.InitEditLinesRosterGrid(19, 0, grid), S_OK);
  ASSERT_EQ(manager.FillEditLinesRosterGrid(FIXTURE_TEAM, 19, 0, grid), S_OK);
  host::GridSnapshot shot = grid->Snapshot();
  EXPECT_EQ(shot.icons.size(), 11u);
  EXPECT_EQ(shot.icons[1].second, "icon_shooter.gif");
  // Skaters only, the undressed forward too (no franchise here).
  ASSERT_EQ(shot.rows.size(), 10u);
  // One entry for each row: statuses 0 to 7 in order, where 0 has no picture and 5 and 7 share
  // one, then the undressed forward, then the winger, whose four high ratings give three pictures.
  const std::vector<std::vector<int32_t>> icons = {{}, {6}, {8}, {9}, {10}, {5}, {7}, {5}, {}, {3, 2, 1}};
  for (size_t row = 0; row < shot.rows.size(); ++row) {
    EXPECT_EQ(shot.rows[row][5].icons, icons[row]) << row;
    // The hidden text of column 0 is the roster position. The goalie at position 8 is left out, so
    // rows 8 and 9 are positions 9 and 10.
    EXPECT_EQ(shot.rows[row][0].hidden, std::to_string(row < 8 ? row : row + 1));
  }
  // Column 1 hides the dressed flag, which tells the undressed forward from the winger.
  EXPECT_EQ(shot.rows[8][1].hidden, "0");
  EXPECT_EQ(shot.rows[9][1].hidden, "1");
  EXPECT_EQ(shot.rows[9][3].text, "S. Winger");
  // A rating column instead: checking shows 45 + 50.
  ASSERT_EQ(manager.FillEditLinesRosterGrid(FIXTURE_TEAM, RATING_CHKG, 0, grid), S_OK);
  shot = grid->Snapshot();
  EXPECT_EQ(shot.rows[9][5].text, "95");
  EXPECT_TRUE(shot.rows[9][5].icons.empty());
  // The goalie grid and the undressed grid, which never shows icons.
  ASSERT_EQ(manager.FillEditLinesRosterGrid(FIXTURE_TEAM, 15, 1, grid), S_OK);
  shot = grid->Snapshot();
  ASSERT_EQ(shot.rows.size(), 1u);
  EXPECT_EQ(shot.rows[0][5].icons, std::vector<int32_t>{6});
  ASSERT_EQ(manager.FillEditUndressedRosterGrid(FIXTURE_TEAM, 19, 0, grid), S_OK);
  shot = grid->Snapshot();
  ASSERT_EQ(shot.rows.size(), 1u);
  // The one undressed player keeps his roster position 9, although he is the first row of this
  // grid.
  EXPECT_EQ(shot.rows[0][0].hidden, "9");
  EXPECT_TRUE(shot.rows[0][5].icons.empty());
  // Not a grid.
  PageHolder page;
  // An object that is no grid is refused with S_FALSE by both the fill and the set-up.
  EXPECT_EQ(manager.FillEditLinesRosterGrid(FIXTURE_TEAM, 19, 0, page.page), S_FALSE);
  EXPECT_EQ(manager.InitRosterGrid(0, page.page), S_FALSE);
}

// The exhibition manager reaches the base's operations by the pages' member
// names, with their arguments in call order and the out value as result.
TEST_F(ManagerBaseTest, TheExhibitionManagerAnswersByName) {
  WriteTeam(ValidTeam());
  // Create hands over a reference, which the release at the end of the test gives back.
  ExhibitionManager* exhibition = ExhibitionManager::Create();
  ASSERT_NE(exhibition, nullptr);
  // Every member of the managers' interface has its name.
  const typelib::Interface* managerInterface = typelib::TYPELIB_find("IZYVManager");
  ASSERT_NE(managerInterface, nullptr);
  // Walks the type library's own list, so a function added there without a name in the manager
  // fails here.
  for (size_t n = 0; n < managerInterface->count; ++n) {
    DISPID id = 0;
    EXPECT_EQ(dispatchIdOf(exhibition, managerInterface->functions[n].name, LOCALE_USER_DEFAULT, &id), S_OK)
        << managerInterface->functions[n].name;
  }
  void* object = nullptr;
  ASSERT_EQ(exhibition->QueryInterface(IID_IZYVManager, &object), S_OK);
  // A successful QueryInterface adds a reference that has to be released separately.
  static_cast<IDispatch*>(object)->Release();
  // Calls a member as a page would: name to id, then Invoke with the kind of access. The arguments
  // are copied into a vector because an initializer list holds constants, while the parameter
  // block needs a pointer it can write through. They stay in call order.
  auto call = [&](const char* name, std::initializer_list<Variant> args, uint16_t kind, Variant* result) {
    DISPID id = 0;
    EXPECT_EQ(dispatchIdOf(exhibition, name, LOCALE_USER_DEFAULT, &id), S_OK) << name;
    std::vector<Variant> values(args);
    DispParams params{values.data(), static_cast<uint32_t>(values.size())};
    VariantInit(result);
    return exhibition->Invoke(id, LOCALE_USER_DEFAULT, kind, &params, result);
  };
  Variant result;
  // Type 9, number 2, position 1 is place 1 of the goalies. The out parameter of the C++ method is
  // not passed but comes back as the result.
  EXPECT_EQ(call("LineEntry", {variantInt(FIXTURE_TEAM), variantInt(9), variantInt(2), variantInt(1)}, DISPATCH_METHOD,
                 &result),
            S_OK);
  EXPECT_EQ(result.lVal, 19);  // the second goalie
  // The same refusal as in the direct call: success as the code, and the word of the reason as the
  // result.
  EXPECT_EQ(call("ChangeLineEntry",
                 {variantInt(FIXTURE_TEAM), variantInt(1), variantInt(1), variantInt(1), variantInt(20)},
                 DISPATCH_METHOD, &result),
            S_OK);
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(ansi(result.bstrVal), "w688");
  LeaveLeague();  // the shipped teams' strategy rows
  // A put takes the new value as its last argument, after the team and the line; the get under the
  // same name leaves it out.
  EXPECT_EQ(call("OffensiveStrategy", {variantInt(4), variantInt(1), variantInt(3)}, DISPATCH_PROPERTYPUT, &result),
            S_OK);
  EXPECT_EQ(call("OffensiveStrategy", {variantInt(4), variantInt(1)}, DISPATCH_PROPERTYGET, &result), S_OK);
  EXPECT_EQ(result.lVal, 3);
  // The answer is 1 even for an id far outside the teams.
  EXPECT_EQ(call("TeamCanTrade", {variantInt(999)}, DISPATCH_METHOD, &result), S_OK);
  EXPECT_EQ(result.lVal, 1);
  for (const char* zero : {"IsElite", "IsQXSO", "IsInPlayoffs"}) {
    EXPECT_EQ(call(zero, {}, DISPATCH_METHOD, &result), S_OK) << zero;
    EXPECT_EQ(result.lVal, 0) << zero;
  }
  EXPECT_EQ(call("CurrentTeam", {}, DISPATCH_PROPERTYGET, &result), S_OK);
  EXPECT_EQ(result.lVal, 0);
  EXPECT_EQ(call("GetPlayoffFormatList", {}, DISPATCH_METHOD, &result), S_OK);
  // A list with nothing to offer may come back as no value at all or as a null string; both are
  // accepted.
  EXPECT_TRUE(result.vt == VT_EMPTY || (result.vt == VT_BSTR && !result.bstrVal));
  EXPECT_EQ(call("GetStatsModeList", {}, DISPATCH_METHOD, &result), S_OK);
  EXPECT_EQ(ansi(result.bstrVal), "1,w403,2,w404");
  EXPECT_EQ(call("InitTradeRosterGrid", {variantInt(0), variantInt(0), variantObject(nullptr)}, DISPATCH_METHOD, &result),
            S_FALSE);
  // Three arguments are missing, and the call must end before the method runs with values it was
  // not given.
  EXPECT_EQ(call("LineEntry", {variantInt(FIXTURE_TEAM)}, DISPATCH_METHOD, &result), DISP_E_BADPARAMCOUNT);
  IDispatch* createPlayer = nullptr;
  EXPECT_EQ(exhibition->get_CreatePlayerInterface(&createPlayer), S_OK);
  ASSERT_NE(createPlayer, nullptr);
  EXPECT_EQ(callMethod(createPlayer, "Enter", {}), S_OK);
  EXPECT_EQ(callMethod(createPlayer, "Exit", {}), S_OK);
  // The getter gave out a reference of its own, released apart from the manager's.
  createPlayer->Release();
  exhibition->Release();
}

// Sorting a shipped team's grids by every column both ways: adjacent rows
// in order by a model of each column's rule (the comparators' keys written
// here from their rules, the grid's own numeric-or-text order elsewhere).
TEST_F(ManagerBaseTest, EveryGridColumnSortsBothWaysByItsRule) {
  LeaveLeague();  // a shipped team: real spreads of ratings, heights and weights
  struct Grid {
    bool roster;
    std::vector<std::pair<int, Rule>> rules;  // columns with a comparator
  };
  // Columns named here need more than plain text order. Heights, for example, compare in inches:
  // 5'11 is 71 and 5'9 is 69, although as text 5'11 would come first. Columns not named fall back
  // to the grid's own order, Rule::kText.
  const Grid grids[] = {
      {true, {{1, Rule::kLastWord}, {4, Rule::kPosition}, {22, Rule::kHeight}, {23, Rule::kLeadingNumber}}},
      {false, {{3, Rule::kLastWord}, {2, Rule::kPosition}}},
  };
  for (const Grid& g : grids) {
    if (g.roster) {
      ASSERT_EQ(manager.InitRosterGrid(0, grid), S_OK);
      ASSERT_EQ(manager.FillRosterGrid(3, 0, grid), S_OK);
    } else {
      ASSERT_EQ(manager.InitEditLinesRosterGrid(1, 0, grid), S_OK);
      ASSERT_EQ(manager.FillEditLinesRosterGrid(3, 1, 0, grid), S_OK);
    }
    const size_t columns = grid->Snapshot().columns.size();
    // With fewer than two rows there would be no neighbours to compare and the sort checks would
    // pass without testing anything.
    ASSERT_GT(grid->Snapshot().rows.size(), 10u);
    for (size_t column = 0; column < columns; ++column) {
      Rule rule = Rule::kText;
      for (const auto& [index, r] : g.rules)
        if (static_cast<size_t>(index) == column) rule = r;
      for (bool descending : {false, true}) {
        ASSERT_EQ(grid->Sort(static_cast<int32_t>(column), descending), S_OK);
        const host::GridSnapshot shot = grid->Snapshot();
        for (size_t row = 1; row < shot.rows.size(); ++row) {
          // Comparing neighbours is enough, as the order carries over from row to row. Equal keys
          // are accepted in both directions, so the test does not depend on how ties are placed.
          const int order = modelOrder(rule, shot.rows[row - 1][column].text, shot.rows[row][column].text);
          EXPECT_TRUE(descending ? order >= 0 : order <= 0)
              << (g.roster ? "roster" : "lines") << " column " << column << " row " << row << ": "
              << shot.rows[row - 1][column].text << " / " << shot.rows[row][column].text;
        }
      }
    }
  }
}

// Team ids that name no team leave empty answers and write nothing.
TEST_F(ManagerBaseTest, TeamsThatDoNotExistAnswerEmpty) {
  // Just below the valid ids, above them, far above them, and the smallest int.
  for (int32_t team : {-1, 250, 99999, -2147483647 - 1}) {
    int32_t value = -9;
    // The line place is valid, so the call succeeds and reports an empty place, where a wrong
    // place would answer S_FALSE.
    EXPECT_EQ(manager.LineEntry(team, 1, 1, 1, &value), S_OK);
    EXPECT_EQ(value, -1);
    EXPECT_EQ(manager.CheckLinesAreValid(team, &value), S_OK);
    EXPECT_EQ(manager.GetRosterID(team, 5, &value), S_OK);
    EXPECT_EQ(value, -1);
    // Writing to a team that does not exist is refused, but reading from it succeeds with 0.
    EXPECT_EQ(manager.put_DefensiveStrategy(team, 3), S_FALSE);
    EXPECT_EQ(manager.get_DefensiveStrategy(team, &value), S_OK);
    EXPECT_EQ(value, 0);
    BSTR text = nullptr;
    // An empty roster has no position 0, so this is refused like any position past the end.
    EXPECT_EQ(manager.GetCaptaincyList(team, 0, &text), S_FALSE);
    EXPECT_EQ(manager.GetTeamFullName(team, &text), S_OK);
    // An empty text, not a null one, which would read as "(null)".
    EXPECT_EQ(ansi(text), "");
    EXPECT_EQ(manager.BestLines(team), S_OK);
    EXPECT_EQ(manager.ClearAllLines(team), S_OK);
    PageHolder page;
    EXPECT_EQ(manager.GetPlayerRosterInfo(team, 0, page.page), S_OK);
    // The same single value as for a position past the end of a real roster.
    EXPECT_EQ(page->order, std::vector<std::string>{"nPlayerID"});
    EXPECT_EQ(manager.InitRosterGrid(0, grid), S_OK);
    EXPECT_EQ(manager.FillRosterGrid(team, 0, grid), S_OK);
    EXPECT_EQ(manager.FillEditLinesRosterGrid(team, 0, 0, grid), S_OK);
    EXPECT_TRUE(grid->Snapshot().rows.empty());
  }
}

// In a franchise the line-editing grid leaves out the players who are not
// dressed; the undressed grid lists them whatever the league.
TEST_F(ManagerBaseTest, AFranchiseGridLeavesOutUndressedPlayers) {
  WriteTeam(ValidTeam());  // 20 skaters, 18 of them dressed
  // A league object that differs for this test by its type, enough to switch the manager to the
  // franchise rule.
  class Franchise final : public LeagueSeasonMode {
   public:
    Franchise() : LeagueSeasonMode(LEAGUE_TYPE_FRANCHISE) {}
  } franchise;
  League* season = League_GetCurrent()->league;
  // The team is the same in both cases: 20 skaters with 2 of them undressed. The franchise
  // therefore lists 20 - 2 = 18 for line editing, and the undressed grid stays at 2.
  const struct {
    League* league;
    size_t lines, undressed;
  } cases[] = {{season, 20, 2}, {&franchise, 18, 2}};
  for (const auto& c : cases) {
    // The manager takes the league type from the current league, so changing this shared pointer
    // is all that differs between the cases.
    League_GetCurrent()->league = c.league;
    ASSERT_EQ(manager.InitEditLinesRosterGrid(0, 0, grid), S_OK);
    ASSERT_EQ(manager.FillEditLinesRosterGrid(FIXTURE_TEAM, 0, 0, grid), S_OK);
    EXPECT_EQ(grid->Snapshot().rows.size(), c.lines) << c.league->GetLeagueType();
    ASSERT_EQ(manager.FillEditUndressedRosterGrid(FIXTURE_TEAM, 0, 0, grid), S_OK);
    EXPECT_EQ(grid->Snapshot().rows.size(), c.undressed) << c.league->GetLeagueType();
  }
  // The franchise object lives on this function's stack, so the current league must not go on
  // pointing at it.
  League_GetCurrent()->league = season;
}

TEST_F(ManagerBaseTest, TeamNamesAndOverall) {
  LeaveLeague();
  LeagueTeamRecord record{};
  LeagueTeamInfoReader().ReadTeam(7, &record);
  // Makes sure the reader really filled the record for team 7 before its texts serve as expected
  // values.
  ASSERT_EQ(record.teamIndex, 7);
  BSTR text = nullptr;
  EXPECT_EQ(manager.GetTeamFullName(7, &text), S_OK);
  // The length is bounded by the array's size, so a name that fills its field without a closing
  // zero is still read correctly.
  EXPECT_EQ(ansi(text), std::string(record.fullName, strnlen(record.fullName, sizeof record.fullName)));
  EXPECT_EQ(manager.GetTeamAbbreviation(7, &text), S_OK);
  EXPECT_EQ(ansi(text), std::string(record.abbreviation, strnlen(record.abbreviation, sizeof record.abbreviation)));
  EXPECT_EQ(manager.GetTeamShortName(7, &text), S_OK);
  EXPECT_EQ(ansi(text), std::string(record.shortName, strnlen(record.shortName, sizeof record.shortName)));
  int32_t overall = -1;
  EXPECT_EQ(manager.GetTeamOverall(7, &overall), S_OK);
  // Works the expected value out separately from the manager: set up for the team, compute, read,
  // then release.
  TeamRatings ratings;
  ratings.Init(7);
  ratings.Compute();
  EXPECT_EQ(overall, ratings.overall);
  ratings.Release();
  // Two zeros would also be equal, so the rating must be a real one.
  EXPECT_GT(overall, 0);
}

}  // namespace
