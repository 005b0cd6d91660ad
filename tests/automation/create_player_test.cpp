// The create-player object through its dispatch members, as the page calls
// them, over a generated league database.

#include "automation/zyv_create_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "automation/type_library.h"
#include "cmn/league/records/league_player_rating.h"
#include "cmn/leaguelogic/custom_data_brain.h"
#include "cmn/leaguelogic/custom_data_lists.h"
#include "cmn/leaguelogic/free_agent_pool.h"
#include "cmn/leaguelogic/roster_fixture.h"
#include "host/components/grid_control.h"
#include "page_object.h"
#include "preview_recorder.h"
#include "settings_fixture.h"
#include "test_manager.h"

namespace {

using namespace host::com;
using preview_test::Journal;

// The created-data object in the league holder, its saves counted.
class CountingLeague final : public FakeLeague {
 public:
  CountingLeague() : FakeLeague(false) {}
  // Counts the call and reports success, so a test can tell from saves whether the editor really
  // reached the league, and not just what code it returned.
  bool Save() override {
    ++saves;
    return true;
  }
  int saves = 0;
};

// SetUp hands each test an entered editor with no events pending. Most helpers go through the
// dispatch interface by member name, as a script would, while Block() and object->Extras() look
// behind it at the stored bytes. A test can therefore compare the value the page puts with the
// byte that is kept.
class CreatePlayerTest : public RosterFixtureTest {
 protected:
  void SetUp() override {
    RosterFixtureTest::SetUp();
    // The holder gets the address of a fixture member, so saves made by the editor land in
    // createdData and its counter. It is set before the editor is created and entered.
    League_GetCurrent()->league = &createdData;
    // With the numbered words loaded, a text looked up by number comes out as that number, such as
    // w108. Expected lists can then be written without real wording. TearDown frees the tables
    // again.
    ASSERT_TRUE(loadNumberedWords());
    events.Open();
    object = CZYVCreatePlayer::Create();
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(Call("Enter", {}), S_OK);
    // Throws away what Enter fired, so the first Changed() of a test counts only events of the
    // test's own calls.
    events.Take();
  }
  // A test may have closed the editor itself, so this Exit can be the second one in a row. The
  // event receiver is closed only after the object has been released.
  void TearDown() override {
    object->Exit();
    object->Release();
    events.Close();
    WORDAPI_freetables();
    RosterFixtureTest::TearDown();
  }

  // Looks the member up by name and then calls it with the id found. Arguments go over in the
  // order written, so an indexed put has its index first and the value last. The status is
  // returned unchecked because several tests expect a refusal.
  HRESULT Invoke(const char* name, uint16_t kind, std::vector<Variant> args, Variant* result) {
    DISPID id = 0;
    EXPECT_EQ(dispatchIdOf(object, name, LOCALE_USER_DEFAULT, &id), S_OK) << name;
    DispParams params{args.data(), uint32_t(args.size())};
    return object->Invoke(id, LOCALE_USER_DEFAULT, kind, &params, result);
  }
  // For an indexed property the list is the index followed by the value: Put("PlayStyle", {0, 4})
  // puts style 4 for type 0.
  HRESULT Put(const char* name, std::vector<int32_t> args) {
    std::vector<Variant> values;
    for (int32_t a : args) values.push_back(variantInt(a));
    return Invoke(name, DISPATCH_PROPERTYPUT, values, nullptr);
  }
  // The wide string belongs to this helper and is freed right after the call, so a name read back
  // later must come from the editor's own copy.
  HRESULT PutText(const char* name, const char* text) {
    BSTR wide = AnsiToWide(text);
    Variant value{};
    value.vt = VT_BSTR;
    value.bstrVal = wide;
    const HRESULT status = Invoke(name, DISPATCH_PROPERTYPUT, {value}, nullptr);
    SysFreeString(wide);
    return status;
  }
  // Demands S_OK and an integer result. Another result type gives -9999, a value that none of the
  // expectations use, so it shows up as a mismatch.
  int32_t Get(const char* name, std::vector<int32_t> args = {}) {
    std::vector<Variant> values;
    for (int32_t a : args) values.push_back(variantInt(a));
    Variant result{};
    EXPECT_EQ(Invoke(name, DISPATCH_PROPERTYGET, values, &result), S_OK) << name;
    return result.vt == VT_I4 ? result.lVal : -9999;
  }
  // The status is not checked. A call that produces no string gives "(none)", which is how a test
  // recognises a list that was refused. Pass DISPATCH_PROPERTYGET as the kind to read a text
  // property.
  std::string Text(const char* name, std::vector<Variant> args = {}, uint16_t kind = DISPATCH_METHOD) {
    Variant result{};
    Invoke(name, kind, args, &result);
    std::string text = result.vt == VT_BSTR ? ansiOf(result.bstrVal) : "(none)";
    VariantClear(&result);
    return text;
  }
  // Clears the result before returning, so a string or object handed back by the member is not
  // leaked when a test only wants the status.
  HRESULT Call(const char* name, std::vector<Variant> args) {
    Variant result{};
    const HRESULT status = Invoke(name, DISPATCH_METHOD, args, &result);
    VariantClear(&result);
    return status;
  }
  // Taking the events also empties the record, so a second call counts only what was fired since
  // the first. Events with other names taken along the way are lost.
  int Changed() {
    const Events fired = events.Take();
    return int(std::count(fired.begin(), fired.end(), "PlayerInformationChanged"));
  }
  CustomPlayerBuffer& Block() { return *object->Block(); }
  // The "number,label" items of a list.
  static std::vector<std::string> listPairs(const std::string& list) {
    // Splits at every second comma. For "0,a,1,b" the first pass finds commas at 1 and 3, keeps
    // "0,a" and goes on at 4; the second finds no further comma and keeps "1,b". With a trailing
    // comma the position reaches the end of the list and no empty item is added. A label must not
    // contain a comma.
    std::vector<std::string> pairs;
    size_t at = 0;
    while (at < list.size()) {
      size_t comma = list.find(',', at);
      size_t next = comma == std::string::npos ? std::string::npos : list.find(',', comma + 1);
      pairs.push_back(list.substr(at, next == std::string::npos ? std::string::npos : next - at));
      at = next == std::string::npos ? list.size() : next + 1;
    }
    return pairs;
  }
  // Works with and without a trailing comma: "0,a,1,b" has 3 commas and gives 4 / 2 = 2, while
  // "0,a,1,b," has 4 and gives 5 / 2 = 2. An empty list gives 1 / 2 = 0.
  static int Items(const std::string& list) { return int(std::count(list.begin(), list.end(), ',') + 1) / 2; }

  CZYVCreatePlayer* object = nullptr;
  PageEvents events;
  CountingLeague createdData;
};

// The Invoke helper requires the name to resolve, so E_NOTIMPL and S_FALSE here are answers of
// members that exist, not of names the object does not know.
TEST_F(CreatePlayerTest, EveryMemberOfTheInterfaceIsProvided) {
  EXPECT_TRUE(typelib::TYPELIB_checkmembers("IZYVCreatePlayer", *object, true));
  EXPECT_EQ(Put("Overall", {70}), E_NOTIMPL);
  EXPECT_EQ(Call("Import", {variantInt(0)}), S_FALSE);
  EXPECT_EQ(Call("Export", {variantInt(0)}), S_FALSE);
}

// put value -> stored byte -> read value, one row per encoding.
struct EncodingRow {
  const char* property;
  int32_t put;
  // A plain function pointer, so the lambdas in the table cannot capture and get the object as
  // their argument.
  uint8_t (*stored)(CZYVCreatePlayer&);
  int32_t storedByte;
  const char* readBack;  // the property read back
  int32_t read;
};

// Ratings are stored less 50, so 80 becomes 30 and 99 becomes 49. Months and the two resist values
// are stored plus 1, so month 0 becomes 1 and a resist of 7 becomes 8. Fighting and Offense are
// stored as put. The Endurance rows show that a put under either name reaches the other one's
// value too, and StarPlayer 1 shares its byte with HeroRating, which reads 51.
TEST_F(CreatePlayerTest, PropertyEncodings) {
  const EncodingRow rows[] = {
      {"Endurance", 80, [](CZYVCreatePlayer& o) { return o.Extras().skater[SB_ENDURANCE]; }, 30, "SkatingEndurance", 80},
      {"Endurance", 80, [](CZYVCreatePlayer& o) { return o.Extras().skater[SB_SKATING_ENDURANCE]; }, 30,
       "Endurance", 80},
      {"SkatingEndurance", 61, [](CZYVCreatePlayer& o) { return o.Extras().skater[SB_ENDURANCE]; }, 11, "Endurance", 61},
      {"StarPlayer", 1, [](CZYVCreatePlayer& o) { return o.Extras().skater[SB_HERO]; }, 1,
       "HeroRating", 51},
      {"ResistInjury", 0, [](CZYVCreatePlayer& o) { return o.Extras().skater[SB_RESIST_INJURY]; }, 1,
       "ResistInjury", 0},
      {"ResistPenalties", 7, [](CZYVCreatePlayer& o) { return o.Extras().skater[SB_RESIST_PENALTIES]; }, 8,
       "ResistPenalties", 7},
      {"DOBMonth", 0, [](CZYVCreatePlayer& o) { return o.Block()->birthMonth; }, 1, "DOBMonth", 0},
      {"DOBMonth", 11, [](CZYVCreatePlayer& o) { return o.Block()->birthMonth; }, 12, "DOBMonth", 11},
      {"Fighting", 3, [](CZYVCreatePlayer& o) { return o.Extras().skater[SB_FIGHTING]; }, 3,
       "Fighting", 3},
      {"Speed", 99, [](CZYVCreatePlayer& o) { return o.Extras().skater[SB_SKATING_SPEED]; }, 49,
       "SkatingSpeed", 99},
      {"Control", 75, [](CZYVCreatePlayer& o) { return o.Extras().skater[SB_PUCK_CONTROL]; }, 25,
       "PuckControl", 75},
      {"Offense", 2, [](CZYVCreatePlayer& o) { return o.Extras().skater[SB_OFFENSE_DEFENSE]; }, 2,
       "OffenseDefense", 2},
      {"GloveLow", 60, [](CZYVCreatePlayer& o) { return o.Extras().goalie[GB_GLOVE_LOW]; }, 10,
       "GloveLow", 60},
      {"Consistency", 52, [](CZYVCreatePlayer& o) { return o.Extras().goalie[GB_CONSISTENCY]; }, 2,
       "Consistency", 52},
      {"Country", 3, [](CZYVCreatePlayer& o) { return uint8_t(o.Block()->nationality); },
       uint8_t(LeaguePlayer_BirthPlaceCodeByIndex(3)), "Country", 3},
      {"team", 10000, [](CZYVCreatePlayer& o) { return o.Block()->freeAgent; }, 1, "team", 10000},
      {"team", 1, [](CZYVCreatePlayer& o) { return o.Block()->freeAgent; }, 0, "team", 1},
  };
  for (const EncodingRow& row : rows) {
    // Drops the events of the row before, so the count below belongs to this row alone.
    events.Take();
    EXPECT_EQ(Put(row.property, {row.put}), S_OK) << row.property;
    EXPECT_EQ(row.stored(*object), row.storedByte) << row.property << " " << row.put;
    EXPECT_EQ(Get(row.readBack), row.read) << row.property << " " << row.put;
    // Counted after the read back as well, so a get that fired the event would fail here. The team
    // put is the exception that fires none.
    EXPECT_EQ(Changed(), std::strcmp(row.property, "team") == 0 ? 0 : 1) << row.property;
  }
}

// At position 4, the goalie, the byte holds the opposite of the page value: 1 is put, 0 is stored
// and the get turns it back to 1. At position 1 the same put stores 1. Handedness is put again
// after the position changes, so the test says nothing about a byte stored under the old position.
TEST_F(CreatePlayerTest, HandednessOfAGoalieIsStoredNegated) {
  ASSERT_EQ(Put("position", {4}), S_OK);
  ASSERT_EQ(Put("Handedness", {1}), S_OK);
  EXPECT_EQ(Block().attribute, 0);
  EXPECT_EQ(Get("Handedness"), 1);
  ASSERT_EQ(Put("position", {1}), S_OK);
  ASSERT_EQ(Put("Handedness", {1}), S_OK);
  EXPECT_EQ(Block().attribute, 1);
  EXPECT_EQ(Get("Handedness"), 1);
}

// All 26 letters are put and a to s, 19 of them, come back. The put still answers S_OK, so the
// page is not told about the cut.
TEST_F(CreatePlayerTest, NamesAreCutTo19Characters) {
  for (const char* property : {"FirstName", "LastName", "Birthplace"}) {
    ASSERT_EQ(PutText(property, "Abcdefghijklmnopqrstuvwxyz"), S_OK);
    EXPECT_EQ(Text(property, {}, DISPATCH_PROPERTYGET), "Abcdefghijklmnopqrs") << property;
  }
}

// A name put looks at both names again, not just at the one that changed. A matching first name
// decides; if it matches nothing, the last name does; if neither matches, the sound chosen earlier
// stays. Entries 7 and 3 are used so that the two sources can be told apart.
TEST_F(CreatePlayerTest, AnnouncerNameFromThePrefabricatedNames) {
  const char* first = nullptr;
  const char* last = nullptr;
  ASSERT_TRUE(CustomData_GetPrefabName(7, &first));
  ASSERT_TRUE(CustomData_GetPrefabName(3, &last));
  ASSERT_EQ(PutText("LastName", last), S_OK);
  EXPECT_EQ(Block().announcer, CustomData_GetPrefabNameSound(3));
  ASSERT_EQ(PutText("FirstName", first), S_OK);
  EXPECT_EQ(Block().announcer, CustomData_GetPrefabNameSound(7)) << "the first name wins";
  EXPECT_EQ(Get("PBPIndex"), 7);
  ASSERT_EQ(PutText("FirstName", "Zzqx"), S_OK);
  EXPECT_EQ(Block().announcer, CustomData_GetPrefabNameSound(3)) << "then the last name";
  ASSERT_EQ(PutText("LastName", "Qqzx"), S_OK);
  EXPECT_EQ(Block().announcer, CustomData_GetPrefabNameSound(3)) << "no match keeps the value";
}

// Skater styles as the page's rating bytes are stored: shot preference, puck
// control ... resist penalties.
constexpr uint8_t kSkaterStyles[11][23] = {
    {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
    {2, 28, 33, 31, 30, 27, 33, 6, 33, 1, 33, 33, 31, 31, 17, 0, 13, 8, 10, 2, 7, 4, 10},
    {0, 8, 16, 33, 17, 21, 18, 30, 21, 25, 30, 18, 18, 18, 22, 0, 9, 3, 4, 12, 9, 3, 10},
    {0, 10, 10, 9, 8, 2, 1, 1, 6, 33, 14, 10, 26, 2, 5, 3, 4, 1, 31, 9, 5, 12, 1},
    {1, 27, 32, 31, 33, 26, 34, 2, 32, 5, 31, 34, 32, 25, 9, 0, 9, 1, 4, 3, 6, 7, 6},
    {0, 22, 25, 24, 21, 27, 15, 21, 24, 14, 29, 24, 27, 27, 32, 1, 6, 12, 29, 5, 6, 8, 3},
    {0, 27, 17, 18, 28, 24, 9, 12, 26, 28, 22, 21, 30, 27, 21, 1, 9, 4, 28, 5, 5, 10, 3},
    {2, 25, 29, 21, 32, 30, 21, 12, 27, 27, 27, 29, 31, 27, 14, 1, 9, 3, 27, 2, 4, 11, 2},
    {0, 27, 34, 25, 34, 15, 31, 2, 34, 15, 34, 34, 25, 13, 10, 0, 11, 3, 3, 1, 3, 5, 6},
    {0, 26, 25, 27, 21, 4, 5, 3, 24, 27, 34, 26, 33, 24, 30, 1, 3, 5, 25, 9, 9, 9, 6},
    {0, 30, 22, 17, 20, 17, 1, 3, 24, 27, 33, 23, 30, 15, 31, 1, 3, 5, 29, 11, 11, 12, 2}};
// The page properties of those bytes and how each reads back a stored byte.
struct StyleField {
  const char* property;
  // A stored 28 with offset 50 reads 78, and a stored 4 with offset -1 reads 3, the reverse of the
  // encodings checked in PropertyEncodings.
  int32_t offset;  // read = stored + offset
};
// Paired with the columns of kSkaterStyles by position only, so the two must be kept in the same
// order.
constexpr StyleField kSkaterStyleFields[23] = {
    {"ShotPreference", 0}, {"PuckControl", 50}, {"SkatingSpeed", 50}, {"Passing", 50}, {"ShotPower", 50},
    {"ShotAccuracy", 50},  {"DekingAbility", 50}, {"Faceoffs", 50}, {"Agility", 50}, {"Toughness", 50},
    {"SkatingEndurance", 50}, {"Acceleration", 50}, {"Balance", 50}, {"HeroRating", 50}, {"Aggression", 50},
    {"Fighting", 0}, {"OffenseDefense", 0}, {"SkaterPotential", 50}, {"Checking", 50}, {"PassShoot", 0},
    {"PassCarry", 0}, {"ResistInjury", -1}, {"ResistPenalties", -1}};
// Goalie style 1's consistency is 2 (kept inside the 0-49 range).
constexpr uint8_t kGoalieStyles[6][12] = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                          {29, 27, 32, 34, 27, 27, 11, 29, 2, 26, 32, 30},
                                          {31, 32, 33, 32, 29, 32, 11, 32, 0, 22, 34, 24},
                                          {28, 29, 32, 35, 29, 28, 14, 27, 2, 33, 25, 29},
                                          {29, 26, 28, 27, 31, 24, 20, 23, 2, 22, 19, 24},
                                          {29, 29, 31, 31, 30, 22, 14, 20, 0, 20, 28, 27}};
// In the column order of kGoalieStyles. These read back as stored plus 50 without exception, so no
// offsets are listed.
constexpr const char* kGoalieStyleFields[12] = {"GloveLow",        "GloveHigh", "StickLow",        "StickHigh",
                                                "FiveHole",        "GoalieSpeed", "GoaliePotential", "GoalieAgility",
                                                "Consistency",     "GoalieEndurance", "Breakaway",   "ReboundControl"};

// Putting Endurance 72 sets SkatingEndurance as well, but a style then writes only
// SkatingEndurance. Style 1 stores 33 there, which reads 83, while Endurance still reads 72. A
// style must therefore not go through the ordinary endurance put.
TEST_F(CreatePlayerTest, SkaterPlayStylesWriteTheirTableAndLeaveStrengthAndEnduranceAlone) {
  ASSERT_EQ(Put("Strength", {71}), S_OK);
  ASSERT_EQ(Put("Endurance", {72}), S_OK);
  for (int32_t style = 0; style < 11; ++style) {
    events.Take();
    ASSERT_EQ(Put("PlayStyle", {0, style}), S_OK);
    // One style put changes many values but fires a single event.
    EXPECT_EQ(Changed(), 1);
    EXPECT_EQ(Get("PlayStyle", {0}), style);
    for (int f = 0; f < 23; ++f)
      EXPECT_EQ(Get(kSkaterStyleFields[f].property), kSkaterStyles[style][f] + kSkaterStyleFields[f].offset)
          << "style " << style << " " << kSkaterStyleFields[f].property;
    EXPECT_EQ(Get("Strength"), 71);
    EXPECT_EQ(Get("Endurance"), 72);
  }
}

TEST_F(CreatePlayerTest, GoaliePlayStylesWriteTheirTable) {
  // A marker value that differs from the 0 that style 0 writes, so a style that leaves this byte
  // alone can be told from one that clears it.
  object->Extras().goalieStyleByte = 9;
  // Runs downwards because style 0 clears goalieStyleByte. Taken first, it would wipe out the 9
  // that the other five styles are expected to leave.
  for (int32_t style = 5; style >= 0; --style) {
    ASSERT_EQ(Put("PlayStyle", {1, style}), S_OK);
    EXPECT_EQ(Get("PlayStyle", {1}), style);
    for (int f = 0; f < 12; ++f)
      EXPECT_EQ(Get(kGoalieStyleFields[f]), kGoalieStyles[style][f] + 50) << "style " << style << " "
                                                                          << kGoalieStyleFields[f];
    EXPECT_EQ(object->Extras().goalieStyleByte, style == 0 ? 0 : 9);
  }
}

TEST_F(CreatePlayerTest, AStyleOutsideTheTablesStoresItsNumberOnly) {
  ASSERT_EQ(Put("PlayStyle", {0, 4}), S_OK);
  ASSERT_EQ(Put("PlayStyle", {1, 2}), S_OK);
  // Copied after two valid styles have filled the ratings, so that a stray table write by the puts
  // below would be seen as a difference.
  const CreatePlayerExtras before = object->Extras();
  const uint8_t shot = object->Extras().shotPreference;
  // 11 and 6 are one past the last row of the skater and goalie tables, and -1 is one before the
  // first.
  for (const auto& [type, style] : std::vector<std::pair<int32_t, int32_t>>{{0, 11}, {0, -1}, {1, 6}, {1, -1}}) {
    events.Take();
    ASSERT_EQ(Put("PlayStyle", {type, style}), S_OK);
    EXPECT_EQ(Changed(), 1);
    // Compares only the bytes ahead of equipment; the shot preference is checked on its own below.
    EXPECT_EQ(std::memcmp(&before, &object->Extras(), offsetof(CreatePlayerExtras, equipment)), 0) << type << " " << style;
    EXPECT_EQ(object->Extras().shotPreference, shot);
    // The number is kept in one byte, so a put of -1 reads back as 255.
    EXPECT_EQ(Get("PlayStyle", {type}), uint8_t(style));
  }
}

// A choice put one past either end of its list stores nothing and still
// fires its event.
TEST_F(CreatePlayerTest, ChoicePutsOutsideTheirListsStoreNothing) {
  struct Row {
    const char* property;
    std::vector<int32_t> first, past;  // arguments (index first for indexed puts)
  };
  // The first column is an end of the valid range and the second is one step outside it: countries
  // run 0 to 81, head types 0 to 50, names 0 to 210 and equipment choices 0 to 4. For the indexed
  // rows the last number is the choice, so {2, 5} is choice 5 of index 2.
  const Row rows[] = {
      {"Country", {0}, {82}},          {"Country", {81}, {-1}},        {"HeadType", {0}, {51}},
      {"HeadType", {50}, {-1}},        {"PBPIndex", {0}, {211}},       {"PBPIndex", {210}, {-1}},
      {"Equipment", {2, 4}, {2, 5}},   {"Equipment", {0, 0}, {0, -1}}, {"GoalieEquipment", {1, 4}, {1, 5}},
      {"GoalieEquipment", {0, 0}, {0, -1}},
  };
  for (const Row& row : rows) {
    ASSERT_EQ(Put(row.property, row.first), S_OK) << row.property;
    // Taken after the valid put, so only the effect of the put outside the range is measured. That
    // put answers S_OK and fires its event like a good one, which leaves the bytes as the only
    // evidence.
    const CustomPlayerBuffer before = Block();
    const CreatePlayerExtras extras = object->Extras();
    events.Take();
    EXPECT_EQ(Put(row.property, row.past), S_OK) << row.property;
    EXPECT_EQ(Changed(), 1) << row.property;
    EXPECT_EQ(std::memcmp(&before, &Block(), sizeof before), 0) << row.property << " " << row.past.back();
    EXPECT_EQ(std::memcmp(&extras, &object->Extras(), sizeof extras), 0) << row.property << " " << row.past.back();
  }
}

TEST_F(CreatePlayerTest, ChoiceLists) {
  const std::string years = Text("GetDOBYearList");
  // 1940 to 2010 with both ends included makes 71 years.
  EXPECT_EQ(Items(years), 71);
  EXPECT_EQ(years.substr(0, 10), "1940,1940,");
  EXPECT_EQ(years.substr(years.size() - 9), "2010,2010") << "no trailing comma";
  // Whole lists are compared here, so the trailing comma counts: the position list ends with one
  // and the handedness list does not.
  EXPECT_EQ(Text("GetPositionList"), "0,w108,1,w109,2,w110,3,w92,4,w111,");
  EXPECT_EQ(Text("GetHandednessList"), "0,w118,1,w117");
  // The argument is a position: the goalie's list has view 4, while position 1 gets 2, 3 and 5
  // instead.
  EXPECT_EQ(Text("GetCreatePlayerViewList", {variantInt(4)}), "0,w2122,1,w2123,4,w2126");
  EXPECT_EQ(Text("GetCreatePlayerViewList", {variantInt(1)}), "0,w2122,1,w2123,2,w2124,3,w2129,5,w2130");
  EXPECT_EQ(Text("GetEquipmentList", {variantInt(0)}), "0,type 1,1,type 2,2,type 3,3,type 4,4,type 5,");
  EXPECT_EQ(Text("GetHeadTypeList"), "0,head 1,1,head 2,2,head 3,3,head 4,");
  EXPECT_EQ(Items(Text("GetCountryList")) , 82);
  EXPECT_EQ(Text("GetCountryList").back(), ',');
  EXPECT_EQ(Items(Text("GetPrefabNamesList")), 211);
  EXPECT_EQ(Items(Text("GetPlayStyleList", {variantInt(0)})), 11);
  const char* style = nullptr;
  ASSERT_TRUE(CustomData_GetPlayStyleNameB(2, &style));
  EXPECT_EQ(listPairs(Text("GetPlayStyleList", {variantInt(1)}))[2], "2," + std::string(style))
      << "without a word the list's own text";
  EXPECT_EQ(Items(Text("GetPlayStyleList", {variantInt(1)})), 6);
  struct DayRow {
    int32_t year, month, days;
  };
  // Months count from 0, so month 1 is February. 1900 is a century not divisible by 400 and has 28
  // days, 2000 is divisible by 400 and has 29, and month 10 is November with 30.
  for (const DayRow& row : {DayRow{1900, 1, 28}, DayRow{2000, 1, 29}, DayRow{2003, 1, 28}, DayRow{2003, 0, 31},
                            DayRow{2003, 10, 30}}) {
    const std::string days = Text("GetDOBDayList", {variantInt(row.year), variantInt(row.month)});
    EXPECT_EQ(Items(days), row.days) << row.year << " " << row.month;
    // The text after the last comma is the label of the last day. This works because the day list
    // has no trailing comma.
    EXPECT_EQ(days.substr(days.rfind(',') + 1), std::to_string(row.days));
  }
  EXPECT_EQ(Text("GetDOBDayList", {variantInt(2003), variantInt(12)}), "(none)") << "no month 12";
}

TEST_F(CreatePlayerTest, TheFreeAgentEntryLeadsTheTeamListWhileThePoolHoldsFewerThan200) {
  FreeAgentPool pool;
  ASSERT_LT(pool.Count(), 200);
  const std::string roomy = Text("GetTeamList");
  // The entry "10000,w48," is exactly 10 characters long, which is why the rest of the list is
  // compared from position 10 further down.
  EXPECT_EQ(roomy.substr(0, 10), "10000,w48,");
  // Adds made-up ids from 90000 upwards until the pool holds 200, the count at which the entry
  // disappears.
  for (int32_t id = 90000; pool.Count() < 200; ++id) ASSERT_EQ(pool.AddFreeAgent(id), FREE_AGENT_OK) << id;
  const std::string full = Text("GetTeamList");
  EXPECT_EQ(full.find("10000,"), std::string::npos);
  EXPECT_EQ(roomy.substr(10), full) << "the same teams follow";
  EXPECT_GT(Items(full), 0);
}

// The position is put to 4 first to show that Reset keeps it while the other values checked here
// go back to their defaults. Month and glove rating show the encodings again: stored 1 reads as
// month 0, and a stored 0 reads 50.
TEST_F(CreatePlayerTest, ResetGivesTheNewPlayerValues) {
  ASSERT_EQ(Put("position", {4}), S_OK);
  ASSERT_EQ(Call("Reset", {variantInt(-1)}), S_OK);
  EXPECT_EQ(Get("DOBDay"), 1);
  EXPECT_EQ(Get("DOBMonth"), 0) << "January, stored as 1";
  EXPECT_EQ(Block().nationality, 6);
  EXPECT_EQ(Block().headKey, CustomData_GetHeadTypeKey(0));
  EXPECT_EQ(Block().announcer, CustomData_GetPrefabNameSound(0));
  EXPECT_EQ(Get("ResistInjury"), 0);
  EXPECT_EQ(Get("ResistPenalties"), 0);
  EXPECT_EQ(Get("position"), 4);
  EXPECT_EQ(Get("GloveLow"), 50) << "goalie style 0";
}

TEST_F(CreatePlayerTest, SaveRefusesAFullTeamThenSavesAFreeAgentAndListsHim) {
  // Fills the team with 40 players, so there is no place left for the created one.
  WriteTeam(std::vector<FixtureRow>(40, FixtureRow{0}));
  ASSERT_EQ(PutText("FirstName", "Tobbe"), S_OK);
  ASSERT_EQ(PutText("LastName", "Kvarnlund"), S_OK);
  ASSERT_EQ(Put("team", {FIXTURE_TEAM}), S_OK);
  // 77 is not a result code the test expects. It shows whether Save wrote to the variable at all:
  // a refusal writes 2, a success leaves it untouched. The status is S_OK both times, so a caller
  // must set the code beforehand and look at it afterwards.
  int32_t code = 77;
  EXPECT_EQ(object->Save(&code), S_OK);
  EXPECT_EQ(code, 2) << "the team holds 40";
  EXPECT_EQ(createdData.saves, 0);
  // Put after the refused save, which shows that the player is still open for changes. These two
  // ratings are read back after Edit at the end.
  ASSERT_EQ(Put("Speed", {90}), S_OK);
  ASSERT_EQ(Put("SkatingEndurance", {77}), S_OK);

  ASSERT_EQ(Put("team", {10000}), S_OK);
  code = 77;
  EXPECT_EQ(object->Save(&code), S_OK);
  EXPECT_EQ(code, 77) << "written only on failure";
  EXPECT_EQ(object->EditMode(), 0);
  EXPECT_EQ(createdData.saves, 1);

  host::GridControl* grid = host::GridControl::Create();
  ASSERT_EQ(Call("InitCreatedPlayersGrid", {variantObject(grid)}), S_OK);
  ASSERT_EQ(Call("FillCreatedPlayersGrid", {variantObject(grid)}), S_OK);
  const host::GridSnapshot shot = grid->Snapshot();
  ASSERT_EQ(shot.rows.size(), 1u);
  EXPECT_EQ(shot.rows[0][0].text, "Kvarnlund, Tobbe");
  // The hidden value is the player's index, the number that Edit takes below.
  EXPECT_EQ(shot.rows[0][0].hidden, "0");
  EXPECT_EQ(shot.rows[0][1].text, "w48");
  EXPECT_EQ(Block().freeAgent, 1);
  EXPECT_EQ(Block().birthMonth, 1);
  EXPECT_EQ(Block().editing, 0);
  EXPECT_EQ(Call("FillCreatedPlayersGrid", {variantInt(3)}), DISP_E_TYPEMISMATCH);

  // Edited again, he has the ratings he was saved with.
  EXPECT_EQ(Call("Edit", {variantInt(0)}), S_FALSE);
  // Edit answered S_FALSE although it loaded the player, so EditMode is what tells that it worked.
  EXPECT_EQ(Get("EditMode"), 1);
  EXPECT_EQ(Text("LastName", {}, DISPATCH_PROPERTYGET), "Kvarnlund");
  EXPECT_EQ(Get("Speed"), 90);
  // Only SkatingEndurance was put before saving; Endurance follows it.
  EXPECT_EQ(Get("Endurance"), 77);
  EXPECT_EQ(Get("HeadType"), -1) << "read -1 while editing";
  grid->Release();
}

TEST_F(CreatePlayerTest, PutsUpdateThePreviewAsTheTableSays) {
  Journal journal;
  preview_test::RecordingSource players(journal);
  FEPlayerManager_CreatePreview(3);
  // Drops the calls made while the preview was created, so that the rows see only their own.
  journal.clear();
  struct Row {
    const char* property;
    std::vector<int32_t> args;
    Journal calls;
  };
  // The rows share one player and build on each other, so their order matters. A goalie equipment
  // index i goes to part i + 5, such as index 1 to part 6, and index 1 also sets the visor.
  // Equipment index 3 is stored without a preview call. Team 10000 reaches the preview as 54.
  const Row rows[] = {
      {"Handedness", {1}, {"SetStickSide(0)"}},
      {"JerseyNumber", {17}, {"SetJerseyNumber(17)"}},
      {"Height", {70}, {"SetHeight(70)"}},
      {"Weight", {201}, {"SetWeight(201)"}},
      {"team", {10000}, {"SetTeam(54)"}},
      {"MaskType", {2}, {"SetMaskShown(1)", "SetPart(5,54)"}},
      {"GoalieEquipment", {1, 3}, {"SetPart(6,3)", "SetVisor(1)"}},
      {"GoalieEquipment", {3, 2}, {"SetPart(8,2)"}},
      {"HeadType", {2}, {"SetHead(" + std::to_string(CustomData_GetHeadTypeKey(2)) + ")"}},
      {"Visor", {0}, {"SetVisor(0)"}},
      {"Equipment", {0, 3}, {"SetHelmet(3)"}},
      {"Equipment", {2, 1}, {"SetEquipment2(1)"}},
      {"Equipment", {4, 4}, {"SetEquipment4(4)"}},
      {"Equipment", {3, 1}, {}},
      {"position", {4}, {"SetPosition(4)", "SetPart(5,10000)"}},
      {"position", {2}, {"SetPosition(2)"}},
  };
  for (const Row& row : rows) {
    journal.clear();
    ASSERT_EQ(Put(row.property, row.args), S_OK) << row.property;
    EXPECT_EQ(journal, row.calls) << row.property;
  }
  journal.clear();
  ASSERT_EQ(PutText("LastName", "Vikstrom"), S_OK);
  EXPECT_EQ(journal, Journal{"SetName(Vikstrom)"});
  journal.clear();
  EXPECT_EQ(Get("team"), 10000);
  EXPECT_EQ(journal, Journal{"SetTeam(10000)"}) << "the get passes the team id";
  journal.clear();
  ASSERT_EQ(Call("UpdateModel", {}), S_OK);
  // UpdateModel sends the whole player again in this fixed order, using the values left by the
  // rows above. The position is 2 by then, so no mask or goalie part is sent, and equipment index
  // 3 is missing here too.
  EXPECT_EQ(journal, (Journal{"SetPosition(2)", "SetTeam(54)", "SetName(Vikstrom)", "SetHeight(70)", "SetWeight(201)",
                              "SetJerseyNumber(17)",
                              "SetHead(" + std::to_string(CustomData_GetHeadTypeKey(2)) + ")", "SetStickSide(0)",
                              "SetVisor(0)", "SetEquipment2(1)", "SetEquipment4(4)", "SetHelmet(3)"}));
  object->Exit();
  EXPECT_EQ(FEPlayerManager_GetPreview(), nullptr) << "no preview running: the exit destroys the player";
}

// While the preview is being rendered, Exit does not tear it down itself; the next run of the
// preview task does. Two task runs are enough here to get the one RenderedPlayerReady event.
TEST_F(CreatePlayerTest, ExitWhileRenderingFreesThePreviewThenRemovesItsTask) {
  Journal journal;
  preview_test::RecordingDevice device(journal);
  preview_test::RecordingSource players(journal);
  // The preview record is shared by the whole process, so it is reset before and after this test
  // to keep its state out of others.
  PLAYERPREVIEW_Reset();
  automation_test::PageObject* area = automation_test::PageObject::Make();
  area->readable["width"] = 320;
  area->readable["height"] = 400;
  ASSERT_EQ(Call("InitHWND", {variantObject(area)}), S_OK);
  PLAYERPREVIEW_Task(0, 0);
  PLAYERPREVIEW_Task(0, 0);
  const Events rendered = events.Take();
  EXPECT_EQ(std::count(rendered.begin(), rendered.end(), "RenderedPlayerReady"), 1);
  ASSERT_EQ(Call("Exit", {}), S_OK);
  // Cleared after Exit, so the three calls expected below must come from the task run and in that
  // order.
  journal.clear();
  PLAYERPREVIEW_Task(0, 0);
  EXPECT_EQ(journal, (Journal{"TearDown", "DestroyPreview()", "Shutdown"}));
  PLAYERPREVIEW_Task(0, 0);
  EXPECT_EQ(PLAYERPREVIEW_Record().state, PREVIEW_FINISHED);
  EXPECT_EQ(events.Take(), Events{}) << "no event after the exit";
  area->Release();
  PLAYERPREVIEW_Reset();
  ASSERT_EQ(Call("Enter", {}), S_OK);
}

// The placement follows the property put last: an equipment put turns the player one way, and the
// next Height put moves him to another place and angle.
TEST_F(CreatePlayerTest, EquipmentSidePutWithHandednessPlacesThePlayer) {
  ASSERT_EQ(Put("Handedness", {1}), S_OK);
  ASSERT_EQ(Put("Equipment", {2, 1}), S_OK);
  EXPECT_FLOAT_EQ(PLAYERPREVIEW_Record().x, 55.0f);
  EXPECT_FLOAT_EQ(PLAYERPREVIEW_Record().yaw, -2.05f);
  ASSERT_EQ(Put("Height", {70}), S_OK);
  EXPECT_FLOAT_EQ(PLAYERPREVIEW_Record().x, -50.0f);
  EXPECT_FLOAT_EQ(PLAYERPREVIEW_Record().yaw, 2.85f);
}

// Puts, gets and methods answer S_FALSE once the editor is closed. Edit gives the same answer when
// it works, so its status alone does not tell the two apart.
TEST_F(CreatePlayerTest, MembersOfAClosedEditorAreRefused) {
  object->Exit();
  EXPECT_EQ(Put("Height", {70}), S_FALSE);
  EXPECT_EQ(Put("PlayStyle", {0, 3}), S_FALSE);
  EXPECT_EQ(Call("Edit", {variantInt(0)}), S_FALSE);
  Variant result{};
  EXPECT_EQ(Invoke("Height", DISPATCH_PROPERTYGET, {}, &result), S_FALSE);
  ASSERT_EQ(Call("Enter", {}), S_OK);
}

}  // namespace
