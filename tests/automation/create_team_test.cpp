// The create-team object through its dispatch members, as the page calls
// them, over a generated league database.

#include "automation/zyv_create_team.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "automation/type_library.h"
#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/leaguelogic/custom_data_brain.h"
#include "cmn/leaguelogic/custom_data_lists.h"
#include "cmn/leaguelogic/free_agent_pool.h"
#include "cmn/leaguelogic/roster_brain.h"
#include "cmn/leaguelogic/roster_fixture.h"
#include "host/components/grid_control.h"
#include "page_object.h"
#include "settings_fixture.h"
#include "test_manager.h"

namespace {

using namespace host::com;

class CreateTeamLeague final : public FakeLeague {
 public:
  CreateTeamLeague() : FakeLeague(false) {}
  // Counts the call and reports success; ASavedTeamIsEditedBackByANewObject reads the counter.
  bool Save() override {
    ++saves;
    return true;
  }
  int saves = 0;
};

// The first two teams supply the players that are added to the created team. The players of the
// third are put into the free-agent pool.
constexpr int32_t kStockTeam = 5, kSecondTeam = 6, kAgentTeam = 7;

// Opens one editor per test over a fresh roster database. Text, data and list members are called
// by name through dispatch, while roster, grid and save members are called directly on the object.
// No created-data object is put in the league holder here; SaveTeam does that for the length of a
// save.
class ZyvCreateTeam : public RosterFixtureTest {
 protected:
  void SetUp() override {
    RosterFixtureTest::SetUp();
    // Loaded before the editor opens, so that captions and cells come out as word numbers such as
    // w106.
    ASSERT_TRUE(loadNumberedWords());
    object = Open();
  }
  void TearDown() override {
    object->Exit();
    object->Release();
    WORDAPI_freetables();
    RosterFixtureTest::TearDown();
  }
  // Static, so a test can open a second editor beside the fixture's. The caller owns what it gets
  // and must call Exit and Release on it.
  static CZYVCreateTeam* Open() {
    CZYVCreateTeam* o = CZYVCreateTeam::Create();
    EXPECT_NE(o, nullptr);
    EXPECT_EQ(o->Enter(), S_OK);
    return o;
  }

  // Arguments go over in the order written: for TeamData and TeamString the code or field comes
  // first and the value last.
  HRESULT Invoke(const char* name, uint16_t kind, std::vector<Variant> args, Variant* result) {
    DISPID id = 0;
    EXPECT_EQ(dispatchIdOf(object, name, LOCALE_USER_DEFAULT, &id), S_OK) << name;
    DispParams params{args.data(), uint32_t(args.size())};
    return object->Invoke(id, LOCALE_USER_DEFAULT, kind, &params, result);
  }
  // Only the status comes back. It is S_OK even for a code that stores nothing, so tests look at
  // the block or read the value back.
  HRESULT PutData(int32_t code, int32_t value) {
    return Invoke("TeamData", DISPATCH_PROPERTYPUT, {variantInt(code), variantInt(value)}, nullptr);
  }
  // The value TeamData reads, or empty when it writes nothing.
  std::optional<int32_t> GetData(int32_t code) {
    // A zeroed Variant is VT_EMPTY, so a get that writes no result can be told from one that
    // writes 0.
    Variant result{};
    EXPECT_EQ(Invoke("TeamData", DISPATCH_PROPERTYGET, {variantInt(code)}, &result), S_OK);
    if (result.vt == VT_EMPTY) return std::nullopt;
    EXPECT_EQ(result.vt, VT_I4);
    return result.lVal;
  }
  HRESULT PutString(int32_t field, const char* text) {
    // A null text is passed as a null string, which SysFreeString accepts. The string is freed
    // right after the call, so the editor needs its own copy.
    BSTR wide = text ? AnsiToWide(text) : nullptr;
    const HRESULT status =
        Invoke("TeamString", DISPATCH_PROPERTYPUT, {variantInt(field), variantText(wide)}, nullptr);
    SysFreeString(wide);
    return status;
  }
  // The text TeamString reads; "(null)" for a null text.
  std::string GetString(int32_t field) {
    Variant result{};
    EXPECT_EQ(Invoke("TeamString", DISPATCH_PROPERTYGET, {variantInt(field)}, &result), S_OK);
    // An empty string and a null one are different results here: a cleared field reads "", a field
    // without text reads "(null)".
    std::string text = result.vt == VT_BSTR && result.bstrVal ? ansiOf(result.bstrVal) : "(null)";
    VariantClear(&result);
    return text;
  }
  // The status must be S_OK even where a list is refused; the refusal shows only as "(null)".
  std::string List(const char* name, std::vector<Variant> args = {}) {
    Variant result{};
    EXPECT_EQ(Invoke(name, DISPATCH_METHOD, args, &result), S_OK) << name;
    std::string text = result.vt == VT_BSTR && result.bstrVal ? ansiOf(result.bstrVal) : "(null)";
    VariantClear(&result);
    return text;
  }
  // Counts right only for lists that end with a comma: "0,a,1,b," has 4 commas and gives 2, but
  // without the last one it would give 1.
  static int Items(const std::string& list) { return int(std::count(list.begin(), list.end(), ',')) / 2; }

  // The stock team's players (ValidTeam: 23) by position.
  std::vector<int32_t> StockPlayers(int32_t team, bool goalies) {
    // Returns the ids in roster order, which the grid tests rely on when they compare rows. The
    // team must have been written first.
    std::vector<int32_t> ids;
    RosterBrain roster(team);
    for (int32_t pos = 0; pos < roster.GetPlayerCount(); ++pos)
      if ((roster.GetPosition(pos) == LEAGUE_POSITION_GOALIE) == goalies) ids.push_back(roster.GetPlayerId(pos));
    return ids;
  }
  HRESULT Add(int32_t id, IDispatch* status = nullptr) {
    // Receives the status values when the caller passes no object of its own, and lives until the
    // call has returned.
    PageHolder page;
    return object->AddPlayerToCustomTeam(0, id, status ? status : page.page, 0);
  }
  // Signs the first skaters and goalies of the stock team. That team must be written beforehand,
  // and it has 20 skaters and 3 goalies, so larger numbers would run past the lists.
  void Staff(int skaters, int goalies) {
    const std::vector<int32_t> s = StockPlayers(kStockTeam, false), g = StockPlayers(kStockTeam, true);
    for (int i = 0; i < skaters; ++i) ASSERT_EQ(Add(s[size_t(i)]), S_OK);
    for (int i = 0; i < goalies; ++i) ASSERT_EQ(Add(g[size_t(i)]), S_OK);
  }
  // Counts over the whole table and not up to the first -1, because a removed player leaves a free
  // entry in the middle.
  int TableEntries() const {
    const int32_t* ids = object->RosterIds();
    return int(std::count_if(ids, ids + CZYVCreateTeam::kRosterIds, [](int32_t id) { return id != -1; }));
  }
  // The hidden player ids of a roster grid, in row order.
  static std::vector<int32_t> GridIds(host::GridControl* grid) {
    std::vector<int32_t> ids;
    // Column 1 shows the player's name and carries his id as its hidden value.
    for (const auto& row : grid->Snapshot().rows) ids.push_back(std::stoi(row[1].hidden));
    return ids;
  }

  // Save with the created-data object in the league holder only while it
  // saves (the roster readers take the holder's league for a season).
  int32_t SaveTeam() {
    League_GetCurrent()->league = &league;
    // Starts at -1, which is none of the expected codes, so a Save that wrote nothing would not
    // pass for a success. The status is S_OK for a refused team as well.
    int32_t code = -1;
    EXPECT_EQ(object->Save(&code), S_OK);
    League_GetCurrent()->league = nullptr;
    return code;
  }

  CZYVCreateTeam* object = nullptr;
  CreateTeamLeague league;
};

// Adds nothing to the fixture; it puts the tests of the TeamData codes in a suite of their own.
class TeamDataCodes : public ZyvCreateTeam {};

TEST_F(ZyvCreateTeam, EveryMemberOfTheInterfaceIsProvided) {
  EXPECT_TRUE(typelib::TYPELIB_checkmembers("IZYVCreateTeam", *object, true));
  for (const char* refused : {"Import", "Export", "Clone"})
    EXPECT_EQ(Invoke(refused, DISPATCH_METHOD, {variantInt(0)}, nullptr), S_FALSE) << refused;
  // Used for both calls below, so it has to be still empty after the first for the second check to
  // mean anything.
  Variant result{};
  EXPECT_EQ(Invoke("FindTeamIDByName", DISPATCH_METHOD, {variantInt(0)}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_EMPTY) << "no id is written";
  EXPECT_EQ(Invoke("GetDeleteErrorMessage", DISPATCH_METHOD, {variantInt(1)}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_EMPTY);
  EXPECT_EQ(List("GetCreateTeamViewList", {variantInt(0)}), "(null)");
}

// One row per code and page value: the value stored in the edited block and
// the value read back (nullopt: the get writes nothing).
struct DataRow {
  int32_t code, put;
  int stored;  // value index of the block; 0 none, 124/125 the flags
  int32_t storedValue;
  std::optional<int32_t> read;
};

// Codes 9, 10, 11, 12, 15 and 16 translate the page's choice: code 9 put 4 stores 27 and reads 4,
// and code 16 stores 91 plus the choice, so 7 becomes 98. A choice outside the map stores 0, which
// reads back as 0. Codes 2, 6, 18 and 23 keep the number as it is, even -3. Code 24 keeps only
// whether the value is nonzero, so 5 reads 1.
TEST_F(TeamDataCodes, MapsStoreAndReadBackTheirCodes) {
  const DataRow rows[] = {
      {9, -1, 9, 0, 0},    {9, 0, 9, 0, 0},    {9, 1, 9, 18, 1},   {9, 4, 9, 27, 4},     {9, 15, 9, 44, 15},
      {9, 16, 9, 0, 0},    {10, 2, 10, 34, 2}, {11, 3, 11, 46, 3}, {11, 13, 11, 48, 13}, {12, -1, 12, 0, 0},
      {12, 0, 12, 0, 0},   {12, 1, 12, 3, 1},  {12, 6, 12, 12, 6}, {12, 7, 12, 0, 0},    {15, 0, 15, 0, 0},
      {15, 1, 15, 19, 1},  {15, 8, 15, 18, 8}, {15, 9, 15, 0, 0},  {15, -1, 15, 0, 0},   {16, -1, 16, 0, 0},
      {16, 0, 16, 91, 0},  {16, 1, 16, 92, 1}, {16, 7, 16, 98, 7}, {16, 8, 16, 0, 0},    {1, 7, 1, 7, std::nullopt},
      {2, 5, 2, 5, 5},     {6, -3, 6, -3, -3}, {18, 40, 18, 40, 40}, {23, 9, 23, 9, 9},
      {24, 5, 124, 1, 1},  {24, 0, 124, 0, 0}, {25, 1, 125, 1, 1},
  };
  for (const DataRow& r : rows) {
    SCOPED_TRACE("code " + std::to_string(r.code) + " put " + std::to_string(r.put));
    ASSERT_EQ(PutData(r.code, r.put), S_OK);
    const CustomTeamBuffer& b = *object->Block();
    // Numbers from 124 on are flags: 124 is options[0] and 125 is options[1]. Lower ones index the
    // values directly.
    EXPECT_EQ(r.stored >= 124 ? int32_t(b.options[r.stored - 124]) : b.values[r.stored], r.storedValue);
    EXPECT_EQ(GetData(r.code), r.read);
  }
}

TEST_F(TeamDataCodes, SoundCodesStoreTheChoicesSoundIdAndReadItsIndex) {
  struct SoundRow {
    int32_t code, put, value;
    int32_t (*sound)(int32_t);
  };
  // Code 0 stores at value 1, the others at their own number. Choices 130, 8, 20 and 31 are the
  // last entries of their lists, so the upper end of each lookup is covered.
  for (const SoundRow& r : {SoundRow{0, 3, 1, CustomData_GetCitySound}, SoundRow{0, 130, 1, CustomData_GetCitySound},
                            SoundRow{5, 8, 5, CustomData_GetChantSound},
                            SoundRow{19, 20, 19, CustomData_GetPeriodHornSound},
                            SoundRow{20, 31, 20, CustomData_GetGoalHornSound},
                            SoundRow{20, 1, 20, CustomData_GetGoalHornSound}}) {
    SCOPED_TRACE(r.code);
    ASSERT_EQ(PutData(r.code, r.put), S_OK);
    EXPECT_EQ(object->Block()->values[r.value], r.sound(r.put));
    EXPECT_EQ(GetData(r.code), r.put);
  }
  // Code 0 reads the city sound it stored, not value 1.
  ASSERT_EQ(PutData(0, 7), S_OK);
  // Overwrites value 1 through its own code. Code 0 still has to read 7, so its index cannot come
  // from there.
  ASSERT_EQ(PutData(1, 99999), S_OK);
  EXPECT_EQ(GetData(0), 7);
  // A sound no choice has reads back as choice 0.
  ASSERT_EQ(PutData(5, 2), S_OK);
  // Written straight into the block, because a put could store only the sound of an existing
  // choice.
  object->Block()->values[5] = -12345;
  EXPECT_EQ(GetData(5), 0);
}

TEST_F(TeamDataCodes, CodesWithoutAValueStoreAndReadNothing) {
  const CustomTeamBuffer before = *object->Block();
  for (int32_t code : {17, 26, 40, -1}) {
    SCOPED_TRACE(code);
    // The put is accepted although nothing is kept, and the whole block is compared at the end to
    // prove it.
    EXPECT_EQ(PutData(code, 77), S_OK);
    EXPECT_EQ(GetData(code), std::nullopt);
  }
  EXPECT_EQ(std::memcmp(&before, object->Block(), sizeof before), 0);
}

TEST_F(ZyvCreateTeam, TeamStringsRoundTripAndAreCutToTheirFields) {
  ASSERT_EQ(PutString(0, "Lakeside Otters"), S_OK);
  ASSERT_EQ(PutString(1, "LKO"), S_OK);
  ASSERT_EQ(PutString(2, "The Lakeside Otters Hockey Club"), S_OK);
  EXPECT_EQ(GetString(0), "Lakeside Otters");
  EXPECT_STREQ(object->Block()->name, "Lakeside Otters");
  EXPECT_EQ(GetString(1), "LKO");
  EXPECT_EQ(GetString(2), "The Lakeside Otters Hockey Club");
  // A field number with no text behind it answers S_OK and stores nothing.
  EXPECT_EQ(PutString(3, "Nowhere"), S_OK);
  EXPECT_EQ(GetString(3), "(null)");
  // A null text clears the field to an empty string and does not leave the old name standing.
  EXPECT_EQ(PutString(0, nullptr), S_OK);
  EXPECT_EQ(GetString(0), "");

  struct Cut {
    int32_t field;
    size_t kept;
  };
  for (const Cut& c : {Cut{0, 29}, Cut{1, 3}, Cut{2, 37}}) {
    // Tries a text that just fits, one a single character too long and one far too long.
    for (size_t length : {c.kept, c.kept + 1, c.kept + 40}) {
      // Each field gets its own letter, a, b or c, so text that ended up in the wrong field would
      // show.
      const std::string text(length, char('a' + c.field));
      ASSERT_EQ(PutString(c.field, text.c_str()), S_OK);
      EXPECT_EQ(GetString(c.field), text.substr(0, c.kept)) << "field " << c.field << " length " << length;
    }
  }
}

TEST_F(ZyvCreateTeam, RosterTableFollowsAddsAndRemovesAndTheStatusCountsThem) {
  WriteTeam(ValidTeam(), kStockTeam);
  WriteTeam(ValidTeam(), kSecondTeam);
  // The stock team gives 20 skaters and 3 goalies, and the second team's skaters follow. Entry 40,
  // the 41st player, is thus a skater of the second team, who is still free when the 40 places are
  // taken.
  std::vector<int32_t> players = StockPlayers(kStockTeam, false);
  for (int32_t id : StockPlayers(kStockTeam, true)) players.push_back(id);
  for (int32_t id : StockPlayers(kSecondTeam, false)) players.push_back(id);
  ASSERT_GE(players.size(), 41u);
  for (size_t i = 0; i < 40; ++i) ASSERT_EQ(Add(players[i]), S_OK);
  EXPECT_EQ(TableEntries(), 40);

  PageHolder status;
  // The refusal is not reported in the status, so the roster size and the table are checked
  // instead.
  EXPECT_EQ(Add(players[40], status.page), S_OK);
  EXPECT_EQ(object->Editor()->RosterSize(), 40) << "the 41st is refused";
  EXPECT_EQ(TableEntries(), 40);
  EXPECT_FALSE(std::count(object->RosterIds(), object->RosterIds() + 40, players[40]));

  // Counts against the roster's own positions.
  int32_t byPosition[5] = {};
  for (size_t i = 0; i < 40; ++i) {
    LeaguePlayerRecord record{};
    LeaguePlayerInfoReader().ReadPlayer(players[i], &record);
    ++byPosition[record.position];
  }
  const int32_t forwards = byPosition[0] + byPosition[1] + byPosition[2];
  EXPECT_EQ(status->values["nNumForwards"], std::to_string(forwards));
  EXPECT_EQ(status->values["nNumDefences"], std::to_string(byPosition[3]));
  EXPECT_EQ(status->values["nNumSkaters"], std::to_string(forwards + byPosition[3]));
  EXPECT_EQ(status->values["nNumGoalies"], std::to_string(byPosition[4]));
  for (const char* zero : {"nNumEmpty", "bActiveChanged", "bIsActive"}) EXPECT_EQ(status->values[zero], "0") << zero;

  EXPECT_EQ(object->RemovePlayerFromCustomTeam(0, players[3], status.page), S_OK);
  // The entries behind a removed player do not move up, so an index into the table stays valid for
  // the others.
  EXPECT_EQ(object->RosterIds()[3], -1) << "its entry is freed";
  EXPECT_EQ(TableEntries(), 39);
  // Removing someone who is not on the roster is answered S_OK as well.
  EXPECT_EQ(object->RemovePlayerFromCustomTeam(0, players[40], status.page), S_OK);
  EXPECT_EQ(TableEntries(), 39) << "a player not on the roster leaves the table alone";
  ASSERT_EQ(Add(players[40]), S_OK);
  EXPECT_EQ(object->RosterIds()[3], players[40]) << "the first free entry";
}

TEST_F(ZyvCreateTeam, AnAddTheTableHasNoRoomForWritesNoEntry) {
  WriteTeam(ValidTeam(), kStockTeam);
  WriteTeam(ValidTeam(), kSecondTeam);
  std::vector<int32_t> players = StockPlayers(kStockTeam, false);
  for (int32_t id : StockPlayers(kStockTeam, true)) players.push_back(id);
  for (int32_t id : StockPlayers(kSecondTeam, false)) players.push_back(id);
  for (size_t i = 0; i < 40; ++i) ASSERT_EQ(Add(players[i]), S_OK);
  // The created-data logic makes room behind the table's back: it takes
  // the next player, the full table stays as it was.
  ASSERT_TRUE(object->Editor()->RemovePlayerFromCustomTeam(players[0]));
  // The editor's logic now holds 39 players while the table still lists 40, including the one just
  // removed. The add below brings the logic back to 40 but finds no free entry, so the new player
  // is on the roster without being in the table.
  const std::vector<int32_t> before(object->RosterIds(), object->RosterIds() + 40);
  EXPECT_EQ(Add(players[40]), S_OK);
  EXPECT_EQ(object->Editor()->RosterSize(), 40);
  EXPECT_EQ(std::vector<int32_t>(object->RosterIds(), object->RosterIds() + 40), before);
}

TEST_F(ZyvCreateTeam, LeagueRosterGridLeavesOutThePlayersTaken) {
  WriteTeam(ValidTeam(), kStockTeam);
  const std::vector<int32_t> skaters = StockPlayers(kStockTeam, false), goalies = StockPlayers(kStockTeam, true);
  ASSERT_EQ(skaters.size(), 20u);
  ASSERT_EQ(goalies.size(), 3u);
  host::GridControl* grid = host::GridControl::Create();
  ASSERT_EQ(object->InitLeagueRosterGrid(grid, 1), S_OK);
  const host::GridSnapshot init = grid->Snapshot();
  ASSERT_EQ(init.columns.size(), 4u);
  EXPECT_EQ(init.columns[0].caption, "w106");
  EXPECT_EQ(init.columns[1].caption, "w2521");
  EXPECT_EQ(init.columns[2].caption, "w398");
  EXPECT_EQ(init.columns[3].caption, "");

  ASSERT_EQ(Add(skaters[0]), S_OK);
  ASSERT_EQ(Add(skaters[5]), S_OK);
  ASSERT_EQ(Add(goalies[1]), S_OK);
  // Filter 0 asks for skaters, so the goalie taken above plays no part in this fill.
  ASSERT_EQ(object->FillLeagueRosterGrid(kStockTeam, 0, 1, grid), S_OK);
  std::vector<int32_t> expected(skaters);
  // Index 5 goes first; erasing the front first would shift the rest and take out the wrong
  // player.
  expected.erase(expected.begin() + 5);
  expected.erase(expected.begin());
  EXPECT_EQ(GridIds(grid), expected);
  const host::GridSnapshot shot = grid->Snapshot();
  // The column had no caption after the init; the fill sets it from the rating choice.
  EXPECT_EQ(shot.columns[3].caption, "w1096") << "rating choice 1: element 1";
  EXPECT_EQ(shot.rows[0][1].text, "F. Last1");
  EXPECT_EQ(shot.rows[0][0].text, "w143") << "the first row left is a centre";
  EXPECT_EQ(shot.rows[0][3].text, "90") << "rating 40 + 50";

  // Filter 3 asks for goalies, and the same rating number then picks from the goalies' own list.
  ASSERT_EQ(object->FillLeagueRosterGrid(kStockTeam, 3, 5, grid), S_OK);
  std::vector<int32_t> goaliesLeft(goalies);
  goaliesLeft.erase(goaliesLeft.begin() + 1);
  EXPECT_EQ(GridIds(grid), goaliesLeft);
  EXPECT_EQ(grid->Snapshot().columns[3].caption, "w2065") << "goalie choice 5: element 3";

  // The counterpart of the league grid: the skaters that were left out there are the rows here, in
  // the order they were added.
  ASSERT_EQ(object->FillCustomRosterGrid(0, 1, grid), S_OK);
  EXPECT_EQ(GridIds(grid), (std::vector<int32_t>{skaters[0], skaters[5]}));
  EXPECT_EQ(object->FillLeagueRosterGrid(kStockTeam, 0, 1, nullptr), S_FALSE);
  grid->Release();
}

TEST_F(ZyvCreateTeam, ARatingChoiceOutsideTheListsLeavesColumnThreeEmptyAndItsCaption) {
  WriteTeam(ValidTeam(), kStockTeam);
  ASSERT_EQ(Add(StockPlayers(kStockTeam, false)[0]), S_OK);
  host::GridControl* grid = host::GridControl::Create();
  ASSERT_EQ(object->InitLeagueRosterGrid(grid, 0), S_OK);
  struct Case {
    int32_t filter, rating;
  };
  // None of these numbers names a rating. 20 and -1 are tried with the skater filter, 16 and 1000
  // with the goalie filter.
  for (const Case& c : {Case{0, 20}, Case{0, -1}, Case{3, 16}, Case{3, 1000}}) {
    SCOPED_TRACE(std::to_string(c.filter) + "/" + std::to_string(c.rating));
    ASSERT_EQ(object->FillLeagueRosterGrid(kStockTeam, c.filter, c.rating, grid), S_OK);
    ASSERT_EQ(object->FillCustomRosterGrid(c.filter, c.rating, grid), S_OK);
    const host::GridSnapshot shot = grid->Snapshot();
    EXPECT_EQ(shot.columns[3].caption, "");
    for (const auto& row : shot.rows) EXPECT_EQ(row[3].text, "");
  }
  grid->Release();
}

TEST_F(ZyvCreateTeam, FreeAgentGridFiltersByPosition) {
  WriteTeam(ValidTeam(), kAgentTeam);
  FreeAgentPool pool;
  std::vector<int32_t> agents;
  RosterBrain roster(kAgentTeam);
  for (int32_t pos = 0; pos < roster.GetPlayerCount(); ++pos) {
    // The whole team goes into the pool, so that all the positions the filters ask for are
    // present.
    ASSERT_EQ(pool.AddFreeAgent(roster.GetPlayerId(pos)), FREE_AGENT_OK);
    agents.push_back(roster.GetPlayerId(pos));
  }
  ASSERT_EQ(Add(agents[0]), S_OK);
  host::GridControl* grid = host::GridControl::Create();
  ASSERT_EQ(object->InitLeagueRosterGrid(grid, 1), S_OK);
  for (int32_t filter : {0, 1, 2, 3}) {
    SCOPED_TRACE(filter);
    std::vector<int32_t> expected;
    for (int32_t id : agents) {
      LeaguePlayerRecord record{};
      LeaguePlayerInfoReader().ReadPlayer(id, &record);
      // Filter 3 keeps goalies, 2 defence, 1 forwards and 0 all skaters, that is positions 0 to 3.
      const bool wanted = filter == 3   ? record.position == 4
                          : filter == 2 ? record.position == 3
                          : filter == 1 ? record.position <= 2
                                        : record.position <= 3;
      if (wanted && id != agents[0]) expected.push_back(id);
    }
    ASSERT_EQ(object->FillLeagueRosterGrid(FREE_AGENT_TEAM, filter, 0, grid), S_OK);
    std::vector<int32_t> shown = GridIds(grid);
    // Both sides are sorted because the order of the pool is not what is being checked.
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    // Without this an empty grid and an empty expectation would agree and prove nothing.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(shown, expected);
  }
  grid->Release();
}

TEST_F(ZyvCreateTeam, SaveNeedsEighteenSkatersAndTwoGoalies) {
  WriteTeam(ValidTeam(), kStockTeam);
  struct Case {
    int skaters, goalies;
    int32_t code;
  };
  // The first two cases have 20 and 21 players, so the total alone cannot decide. 17 skaters give
  // code 1 in spite of three goalies, one goalie gives code 2 in spite of 20 skaters, and 18 with
  // 2 is just enough.
  for (const Case& c : {Case{17, 3, 1}, Case{20, 1, 2}, Case{18, 2, 0}}) {
    // Entering again starts an empty team, so the players signed in the round before do not count.
    ASSERT_EQ(object->Enter(), S_OK);
    Staff(c.skaters, c.goalies);
    EXPECT_EQ(SaveTeam(), c.code) << c.skaters << " skaters, " << c.goalies << " goalies";
  }
}

TEST_F(ZyvCreateTeam, ASavedTeamIsEditedBackByANewObject) {
  WriteTeam(ValidTeam(), kStockTeam);
  Staff(18, 2);
  ASSERT_EQ(PutString(0, "Lakeside Otters"), S_OK);
  ASSERT_EQ(PutString(2, "A city name longer than thirty characters"), S_OK);
  ASSERT_EQ(PutData(2, 7), S_OK);
  ASSERT_EQ(PutData(3, 12), S_OK);
  std::vector<int32_t> saved(object->RosterIds(), object->RosterIds() + 20);
  EXPECT_EQ(SaveTeam(), 0);
  EXPECT_EQ(league.saves, 1);

  CZYVCreateTeam* again = Open();
  // The helpers work on object, so the new editor is swapped in for the rest of the test. What it
  // reads must come from the saved league, since its own block was never filled by the puts above.
  std::swap(again, object);
  ASSERT_EQ(object->Editor()->CreatedTeamCount(), 1);
  // S_FALSE here does not mean a failure: the team is loaded and IsEditing reads 1.
  EXPECT_EQ(object->Edit(0), S_FALSE);
  Variant mode{};
  EXPECT_EQ(Invoke("IsEditing", DISPATCH_METHOD, {}, &mode), S_OK);
  EXPECT_EQ(mode.lVal, 1);
  EXPECT_EQ(GetString(0), "Lakeside Otters");
  EXPECT_EQ(GetString(1), "LAK") << "the abbreviation the rows hold";
  // The name is 41 characters long. The edited block keeps 37 of them and the saved arena only 29,
  // so the reopened team has less of it than the page showed before saving.
  EXPECT_EQ(GetString(2), "A city name longer than thirt") << "the arena's city holds 29";
  EXPECT_EQ(GetData(2), 7);
  EXPECT_EQ(GetData(3), 12);
  EXPECT_EQ(std::vector<int32_t>(object->RosterIds(), object->RosterIds() + 20), saved);
  // The 20 players come back in their old order from the start of the table, and the entry after
  // them is free.
  EXPECT_EQ(object->RosterIds()[20], -1);

  // Deleted, the team leaves the created teams; a team that is not there is
  // answered with the created-data logic's code.
  int32_t error = -1;
  // Delete answers S_FALSE whether or not it removed the team. The error value tells: 0 for a
  // removed team, a code for one that is not there.
  EXPECT_EQ(object->Delete(0, &error), S_FALSE);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(object->Editor()->CreatedTeamCount(), 0);
  // Deleting the team being edited also empties the roster table.
  EXPECT_EQ(std::count(object->RosterIds(), object->RosterIds() + 40, -1), 40);
  EXPECT_EQ(object->Delete(0, &error), S_FALSE);
  EXPECT_EQ(error, CUSTOM_ROSTER_NOT_REMOVED);
  // Puts the fixture's editor back for TearDown, so the second one has to be closed and released
  // here.
  std::swap(again, object);
  again->Exit();
  again->Release();
}

TEST_F(ZyvCreateTeam, CreatedTeamsGridListsEachTeamThenResetsTheBlock) {
  WriteTeam(ValidTeam(), kStockTeam);
  WriteTeam(ValidTeam(), kSecondTeam);
  for (int32_t team : {kStockTeam, kSecondTeam}) {
    // Starts a new team in each round; without it the second save would still hold the first
    // team's players.
    ASSERT_EQ(object->Enter(), S_OK);
    for (int32_t id : StockPlayers(team, false)) ASSERT_EQ(Add(id), S_OK);
    for (int32_t id : StockPlayers(team, true)) ASSERT_EQ(Add(id), S_OK);
    ASSERT_EQ(PutString(0, team == kStockTeam ? "Harbour Lynx" : "Quarry Owls"), S_OK);
    ASSERT_EQ(SaveTeam(), 0);
  }
  ASSERT_EQ(object->Enter(), S_OK);
  host::GridControl* grid = host::GridControl::Create();
  ASSERT_EQ(object->InitCreatedTeamsGrid(grid), S_OK);
  ASSERT_EQ(object->FillCreatedTeamsGrid(grid), S_OK);
  const host::GridSnapshot shot = grid->Snapshot();
  EXPECT_EQ(shot.columns[0].caption, "w1691");
  EXPECT_EQ(shot.columns[0].display, 1);
  ASSERT_EQ(shot.rows.size(), 2u);
  std::vector<std::string> cities;
  // No city was chosen for these teams, so the test accepts any name from the city list and does
  // not fix which one appears.
  for (int32_t n = 0; n < CUSTOM_CITIES; ++n) {
    const char* city = nullptr;
    CustomData_GetCityName(n, &city);
    cities.push_back(city);
  }
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_NE(std::find(cities.begin(), cities.end(), shot.rows[i][0].text), cities.end()) << shot.rows[i][0].text;
    // The hidden value is the team's index, counted from 0 in the order of saving.
    EXPECT_EQ(shot.rows[i][0].hidden, std::to_string(i));
  }
  EXPECT_EQ(shot.rows[0][1].text, "Harbour Lynx");
  EXPECT_EQ(shot.rows[1][1].text, "Quarry Owls");
  EXPECT_EQ(GetString(0), "") << "the block holds the new-team defaults";
  // Filling the grid goes through the created teams, yet none of their players may remain in the
  // editor afterwards.
  EXPECT_EQ(object->Editor()->RosterSize(), 0);
  EXPECT_EQ(object->Block()->editing, 0);
  EXPECT_EQ(object->FillCreatedTeamsGrid(nullptr), S_FALSE);
  grid->Release();
}

TEST_F(ZyvCreateTeam, ChoiceListsEndWithACommaAndTeamListsFollowTheLeagueChoice) {
  struct Case {
    const char* member;
    int items;
  };
  for (const Case& c : {Case{"GetCountryList", 82}, Case{"GetCityList", 131}, Case{"GetNickNameList", 50},
                        Case{"GetChantList", 9}, Case{"GetGoalHornList", 32}, Case{"GetPeriodHornList", 21}}) {
    const std::string list = List(c.member);
    // Items() is right only with the trailing comma, which the next check confirms.
    EXPECT_EQ(Items(list), c.items) << c.member;
    EXPECT_EQ(list.back(), ',') << c.member;
  }
  const char* nickname = nullptr;
  CustomData_GetNickName(0, &nickname);
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the list begins with this text.
  EXPECT_EQ(List("GetNickNameList").rfind(std::string("0,") + nickname + ",", 0), 0u);
  EXPECT_NE(List("GetTeamList", {variantInt(0)}), "(null)");
  // 6 and -1 are league choices without a list, and they give a null text with S_OK.
  EXPECT_EQ(List("GetTeamList", {variantInt(6)}), "(null)");
  EXPECT_EQ(List("GetTeamList", {variantInt(-1)}), "(null)");
}

TEST_F(ZyvCreateTeam, MembersOfAClosedEditorAreRefused) {
  object->Exit();
  // Has to be still -5 after the refused Save, so a closed editor does not touch the caller's
  // code.
  int32_t code = -5;
  EXPECT_EQ(object->Save(&code), S_FALSE);
  EXPECT_EQ(code, -5);
  EXPECT_EQ(PutData(2, 1), S_FALSE);
  EXPECT_EQ(Add(5000), S_FALSE);
  EXPECT_EQ(object->Edit(0), S_FALSE);
}

}  // namespace
