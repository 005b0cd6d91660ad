// The game-data object over a set-up block and a local set-up session: each
// put's check, the block bits afterwards read by a decoder written from the
// block's offset and bit tables, and the events in order; the info members
// into recording page objects; and the set-up provider.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "automation/level_sets.h"
#include "automation/setup_provider.h"
#include "automation/type_library.h"
#include "automation/zyv_gamedata.h"
#include "automation/zyv_settings.h"
#include "cmn/ai/game_setup.h"
#include "cmn/db_/db_manager.h"
#include "cmn/gameinterface/executor_manager.h"
#include "cmn/gameinterface/game_executor.h"
#include "cmn/league/records/league_team_info_reader.h"
#include "cmn/league/records/league_rules.h"
#include "cmn/league/records/records_fixture.h"
#include "net/play/con_client.h"
#include "platform/events/event_manager.h"
#include "platform/files/fileloc.h"
#include "platform/memory/memory.h"
#include "tdb/table_image.h"
#include "platform/text/wordapi.h"
#include "page_object.h"
#include "settings_fixture.h"
#include "word_table.h"

namespace {

using namespace host::com;

// ---- Decoder of the block, from the byte offsets and bit tables ----

uint8_t* raw() { return reinterpret_cast<uint8_t*>(&g_GameSetup); }
// Copies the four bytes instead of casting the pointer, so that reading the block at a plain byte
// offset breaks no alignment or aliasing rule.
uint32_t word(size_t offset) {
  uint32_t value;
  std::memcpy(&value, raw() + offset, 4);
  return value;
}
void setWord(size_t offset, uint32_t value) { std::memcpy(raw() + offset, &value, 4); }
// The width must stay below 32, since the mask is made by shifting 1 by it. For example, first 2
// and width 4 read bits 2 to 5.
uint32_t bits(size_t offset, int first, int width) { return (word(offset) >> first) & ((1u << width) - 1); }
// Leaves the neighbouring bits as they were and cuts a value that is too wide. With first 2, width
// 4 and value 9 the mask is 0x3C, and 36 is put into the word.
void setBits(size_t offset, int first, int width, uint32_t value) {
  uint32_t mask = ((1u << width) - 1) << first;
  setWord(offset, (word(offset) & ~mask) | ((value << first) & mask));
}

// These byte offsets describe the block a second time, apart from its struct, so that the tests do
// not read a field through the same definition as the code under test. A change of layout has to
// be repeated here by hand.
constexpr size_t kRules = 3568;
constexpr size_t kHomeWord = 3572;
constexpr size_t kAwayWord = 3576;
// First of four consecutive words that hold the tweaks, four bits each and eight to a word.
constexpr size_t kAIWords = 3412;
size_t team(int side) { return side == 0 ? 0 : 1704; }
// Player entries start 168 bytes into a team and take 76 bytes each. Entry 4 of the away team is
// at 1704 + 168 + 304 = 2176.
size_t entry(int side, int n) { return team(side) + 168 + 76 * static_cast<size_t>(n); }

// Gives each test a reset block, an open local session and the object under test. Puts reach the
// block through the session, so without it they would change nothing.
class ZyvGameData : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    GAMESETUP_Reset(&g_GameSetup);
    CZYVGameData::SetRealTimePenalties(0);
    events.Open();
    const uint8_t creator[CONCLIENT_CREATOR_BYTES] = {0, 1, 1, 1};
    ASSERT_TRUE(ConClient::Create(CONCLIENT_LOCAL, &g_GameSetup, creator));
    data = CZYVGameData::Create(&g_GameSetup);
    ASSERT_NE(data, nullptr);
    LoadWords();
    // Throws away events fired during the set-up, so that a test sees only its own.
    events.Take();
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp failed, and the object may not exist then. It
    // is released before the session it works through is destroyed.
    if (data) data->Release();
    ConClient::Destroy();
    events.Close();
    WORDAPI_freetables();
    GAMESETUP_Reset(&g_GameSetup);
    CZYVGameData::SetRealTimePenalties(0);
    RecordsTest::TearDown();
  }
  // Word n reads "wn", so an expected text such as "w1050" shows which word number was used. Words
  // 57 and 58 get real texts because the slot names are built from them.
  static void LoadWords() {
    std::vector<tools::Word> words;
    for (int n = 0; n < 4600; ++n) words.push_back({"WORD_" + std::to_string(n), "w" + std::to_string(n)});
    words[57].text = "Pad";
    words[58].text = "Keyboard";
    std::vector<uint8_t> packed = tools::packWords(tools::buildKeyedWords(words));
    ASSERT_TRUE(WORDAPI_readmember(0, 0, packed.data(), packed.size()));
  }

  // Sets a property by name, as a page does. The arguments are passed in the order written: for a
  // member with a side, the side comes first and the value last.
  HRESULT Put(const char* name, std::initializer_list<int32_t> args) {
    DISPID id = 0;
    EXPECT_EQ(dispatchIdOf(data, name, LOCALE_USER_DEFAULT, &id), S_OK) << name;
    std::vector<Variant> values;
    for (int32_t arg : args) values.push_back(variantInt(arg));
    DispParams params{values.data(), static_cast<uint32_t>(values.size())};
    return data->Invoke(id, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr);
  }
  // Returns the answer and keeps the result code in last, so a test can tell an S_OK with an empty
  // answer from a failure.
  Variant Call(const char* name, std::initializer_list<Variant> args, uint16_t kind = DISPATCH_METHOD) {
    DISPID id = 0;
    EXPECT_EQ(dispatchIdOf(data, name, LOCALE_USER_DEFAULT, &id), S_OK) << name;
    std::vector<Variant> values(args);
    DispParams params{values.data(), static_cast<uint32_t>(values.size())};
    Variant result;
    VariantInit(&result);
    last = data->Invoke(id, LOCALE_USER_DEFAULT, kind, &params, &result);
    return result;
  }
  int32_t Get(const char* name, std::initializer_list<Variant> args = {}) {
    Variant value = Call(name, args, DISPATCH_PROPERTYGET);
    // -9999 stands for an answer that is not an integer; no test expects it as a real value.
    return value.vt == VT_I4 ? value.lVal : -9999;
  }
  // An answer that is not a string also comes back as "". A test that must tell the two apart uses
  // Call and looks at the variant's type.
  std::string Text(const char* name, std::initializer_list<Variant> args) {
    Variant value = Call(name, args);
    std::string out;
    if (value.vt == VT_BSTR && value.bstrVal) {
      char text[256];
      WideToAnsi(value.bstrVal, SysStringLen(value.bstrVal), text, sizeof text);
      out = text;
    }
    VariantClear(&value);
    return out;
  }

  PageEvents events;
  CZYVGameData* data = nullptr;
  HRESULT last = S_OK;
};

// One row per member and value: the block field it lands in, the value
// there afterwards, the events in order.
TEST_F(ZyvGameData, EachPutChecksRequestsAndFiresItsEvents) {
  struct Row {
    const char* member;
    int32_t value;
    size_t offset;
    int first, width;
    uint32_t stored;
    // An out-of-range value still fires its event. Of these rows only EmotionEffect with 4 expects
    // none.
    Events fired;
  } rows[] = {
      {"ClockSpeed", 20, kRules, 2, 4, 15, {"ClockSpeedChanged"}},
      {"ClockSpeed", 21, kRules, 2, 4, 0, {"ClockSpeedChanged"}},
      {"ClockSpeed", 4, kRules, 2, 4, 0, {"ClockSpeedChanged"}},
      {"Penalties", 5, kRules, 6, 3, 5, {"PenaltiesChanged"}},
      {"Penalties", 6, kRules, 6, 3, 0, {"PenaltiesChanged"}},
      {"Fighting", 3, kRules, 23, 2, 3, {"FightingChanged"}},
      {"Fighting", 4, kRules, 23, 2, 0, {"FightingChanged"}},
      {"Offsides", 1, kRules, 9, 1, 1, {"OffsidesChanged"}},
      {"Icing", 1, kRules, 10, 1, 1, {"IcingChanged"}},
      {"TwoLinePass", 1, kRules, 11, 1, 1, {"TwoLinePassChanged"}},
      {"Injuries", 1, kRules, 12, 1, 1, {"InjuriesChanged"}},
      {"UseHero", 2, kRules, 13, 2, 2, {"UseHeroChanged"}},
      {"PreGame", 1, kRules, 15, 1, 1, {"PreGameChanged"}},
      {"RinkType", 2, kRules, 17, 2, 2, {"RinkTypeChanged"}},
      {"TieBreak", 5, kRules, 19, 3, 5, {"TieBreakChanged"}},
      {"MinorPenalty", 1, kRules, 22, 1, 1, {"MinorPenaltyChanged"}},
      {"RefType", 2, kRules, 25, 2, 2, {"RefTypeChanged"}},
      {"FatigueRecovery", 3, kAIWords, 24, 4, 3, {"FatigueRecoveryChanged"}},
      {"FatigueRecovery", 8, kAIWords, 24, 4, 0, {"FatigueRecoveryChanged"}},
      {"SoftDumpHeight", 5, kAIWords + 8, 28, 4, 5, {"SoftDumpHeightChanged"}},
      {"DumpHeight", 6, kAIWords + 8, 20, 4, 6, {"DumpHeightChanged"}},
      {"HitstickEffect", 4, kAIWords + 4, 8, 4, 4, {"HitStickEffectChanged"}},
      {"GlassBreak", 7, kAIWords + 12, 8, 4, 7, {"GlassBreakageChanged"}},
      {"HookEffect", 2, kAIWords + 12, 24, 4, 2, {"HookEffectChanged"}},
      {"Acceleration", 9, kAIWords, 28, 4, 0, {"PlayerAccelerationChanged"}},
      {"EmotionEffect", 4, kRules, 0, 1, 0, {}},
      {"EmotionEffect", -1, kRules, 0, 1, 0, {"EmotionEffectChanged"}},
      {"PlayerBias", 15, kHomeWord, 0, 4, 0, {"PlayerBiasChanged"}},
  };
  for (const Row& row : rows) {
    GAMESETUP_Reset(&g_GameSetup);
    // The words are cleared after the reset, so each row starts from the same bits and a stored 0
    // means that the value did not get in.
    setWord(kRules, 0);
    for (int n = 0; n < 4; ++n) setWord(kAIWords + 4 * n, 0);
    events.Take();
    EXPECT_EQ(Put(row.member, {row.value}), S_OK) << row.member;
    EXPECT_EQ(bits(row.offset, row.first, row.width), row.stored) << row.member << " " << row.value;
    EXPECT_EQ(events.Take(), row.fired) << row.member << " " << row.value;
    // A refused value cannot be read back, so the getter is compared only where something was
    // stored.
    if (row.stored != 0) {
      EXPECT_EQ(Get(row.member), row.value);
    }
  }
}

// Writes the bits directly and reads them through the getters, so the reading side is checked
// without help from the puts.
TEST_F(ZyvGameData, ReadsTheRulesAndOptionsWordsAtTheirBits) {
  setWord(kRules, 0);
  setBits(kRules, 0, 2, 3);
  setBits(kRules, 2, 4, 9);
  setBits(kRules, 16, 1, 1);
  // With eight tweaks to a word, number 23 falls in word 2 at bits 28 to 31, since 23 = 2 * 8 + 7
  // and 7 * 4 = 28.
  setBits(kAIWords + 8, 28, 4, 6);  // tweak 21 sits where 23 would
  setBits(kAIWords + 8, 20, 4, 2);
  setBits(kAIWords, 0, 4, 7);
  EXPECT_EQ(Get("Level"), 3);
  // The stored 9 is read as 14, the reverse of the subtraction of 5 made by the put.
  EXPECT_EQ(Get("ClockSpeed"), 14);
  // This bit has the opposite sense to its getter: set gives 0, and clear, further down, gives 1.
  EXPECT_EQ(Get("SpeedGame"), 0);
  EXPECT_EQ(Get("SoftDumpHeight"), 6);
  EXPECT_EQ(Get("DumpHeight"), 2);
  EXPECT_EQ(Get("GameSpeed"), 7);
  EXPECT_EQ(Get("EmotionEffect"), 0);
  setBits(kRules, 16, 1, 0);
  EXPECT_EQ(Get("SpeedGame"), 1);
}

// The home and away words have the same layout, and the side picks both the word and the event's
// name. Refused values fire the event here too.
TEST_F(ZyvGameData, SideValuesLandInTheirSideWord) {
  struct Row {
    const char* member;
    int32_t side, value;
    size_t offset;
    int first, width;
    uint32_t stored;
    Events fired;
  } rows[] = {
      {"StartingLine", 1, 3, kAwayWord, 17, 3, 3, {"AwayStartLineChanged"}},
      {"StartingLine", 0, 4, kHomeWord, 17, 3, 0, {"HomeStartLineChanged"}},
      {"LineChange", 0, 2, kHomeWord, 8, 2, 2, {"HomeLineChangesChanged"}},
      {"ShotAim", 1, 1, kAwayWord, 10, 1, 1, {"AwayShotAimChanged"}},
      {"TeamJersey", 1, 3, kAwayWord, 12, 4, 0, {"AwayJerseyChanged"}},  // 3 jerseys: 3 is not below 3
      {"TeamJersey", 1, 2, kAwayWord, 12, 4, 2, {"AwayJerseyChanged"}},
  };
  for (const Row& row : rows) {
    GAMESETUP_Reset(&g_GameSetup);
    // The low four bits of a team's first word hold its jersey count. With 3 jerseys the valid
    // numbers are 0 to 2.
    setBits(team(1), 0, 4, 3);
    events.Take();
    EXPECT_EQ(Put(row.member, {row.side, row.value}), S_OK);
    EXPECT_EQ(bits(row.offset, row.first, row.width), row.stored) << row.member << " " << row.value;
    EXPECT_EQ(events.Take(), row.fired) << row.member;
    if (row.stored) {
      EXPECT_EQ(Get(row.member, {variantInt(row.side)}), row.value);
    }
  }
}

// The side words lie between the rules word and the arena's name. An unchecked side 2 would land
// at 3572 + 2 * 4 = 3580, the first bytes of the name, and side -1 at 3568, the rules.
TEST_F(ZyvGameData, ASideOutsideHomeAndAwayIsRefusedWithoutTouchingTheArena) {
  std::strcpy(reinterpret_cast<char*>(raw() + 3580), "Arena");
  // A copy of the whole block is compared afterwards, so a stray write anywhere in it is caught,
  // not only one in the arena's name.
  std::vector<uint8_t> before(raw(), raw() + sizeof(GameSetupBlock));
  for (const char* member : {"StartingLine", "LineChange", "ShotAim", "TeamJersey"}) {
    // A bad side is answered with S_OK and no event, unlike a bad value for a good side, which
    // does fire its event.
    EXPECT_EQ(Put(member, {2, 1}), S_OK) << member;
    EXPECT_EQ(Put(member, {-1, 1}), S_OK) << member;
  }
  EXPECT_EQ(std::vector<uint8_t>(raw(), raw() + sizeof(GameSetupBlock)), before);
  EXPECT_TRUE(events.Take().empty());
}

// A bias is one signed number for the page, but the block keeps a separate four-bit amount for
// each side, and the getter subtracts the away amount from the home one.
TEST_F(ZyvGameData, BiasesAreHomeMinusAway) {
  EXPECT_EQ(Put("PlayerBias", {-14}), S_OK);
  EXPECT_EQ(Get("PlayerBias"), -14);
  EXPECT_EQ(events.Take(), (Events{"PlayerBiasChanged"}));
  EXPECT_EQ(Put("GoalieBias", {-15}), S_OK);
  EXPECT_EQ(events.Take(), (Events{"GoalieBiasChanged"}));
  // Sets both sides at once, 9 for home and 2 for away, so the getter must give 9 - 2 = 7 and not
  // just one of the two amounts.
  setBits(kHomeWord, 4, 4, 9);
  setBits(kAwayWord, 4, 4, 2);
  EXPECT_EQ(Get("GoalieBias"), 7);
}

// A team that is refused, by its number or because the side cannot be selected, still fires the
// side's event. SwapTeams needs both sides selectable and otherwise fires nothing.
TEST_F(ZyvGameData, TeamPutsNeedATeamAndASelectableSide) {
  EXPECT_EQ(Put("HomeTeam", {-1}), S_OK);
  EXPECT_EQ(events.Take(), (Events{"HomeTeamChanged"}));
  g_GameSetup.data.canSelectSide[1] = 0;
  const uint8_t before = g_GameSetup.data.awayTeamChoice;
  EXPECT_EQ(Put("AwayTeam", {3}), S_OK);
  EXPECT_EQ(g_GameSetup.data.awayTeamChoice, before);
  EXPECT_EQ(events.Take(), (Events{"AwayTeamChanged"}));
  Call("SwapTeams", {});  // not both selectable: nothing
  EXPECT_TRUE(events.Take().empty());
}

// Setting the level also sets the penalties to the new level's value and may touch the line
// changes, so the full list of events and their order is checked.
TEST_F(ZyvGameData, LevelPutsSendTheirFollowUps) {
  // Penalties start at 3, so that the 0 brought by level 0 is seen as a change.
  setBits(kRules, 6, 3, 3);
  EXPECT_EQ(Put("Level", {0}), S_OK);
  EXPECT_EQ(bits(kRules, 0, 2), 0u);
  EXPECT_EQ(bits(kRules, 6, 3), 0u);
  EXPECT_EQ(events.Take(), (Events{"AIOptionsChanged", "LevelChanged", "HomeLineChangesChanged",
                                   "AwayLineChangesChanged", "PenaltiesChanged"}));
  EXPECT_EQ(Put("Level", {2}), S_OK);
  EXPECT_EQ(bits(kRules, 0, 2), 2u);
  EXPECT_EQ(bits(kRules, 6, 3), 2u);
  // Level 2 fires no line change events, while level 0 above fires one for each side.
  EXPECT_EQ(events.Take(), (Events{"AIOptionsChanged", "LevelChanged", "PenaltiesChanged"}));
  RuleLevelSet rules;
  // Reads the rules back from the database, because a level put changes the stored settings as
  // well as the block.
  LeagueRulesReader().ReadLevels(&rules);
  EXPECT_EQ(rules.Get(0), 2);  // the settings object shows the same level
  EXPECT_EQ(Put("Level", {4}), S_OK);
  // Level 4 does not fit the two-bit field. It is refused: only LevelChanged fires, none of the
  // follow-ups, and the level stays 2.
  EXPECT_EQ(events.Take(), (Events{"LevelChanged"}));
  EXPECT_EQ(bits(kRules, 0, 2), 2u);
}

TEST_F(ZyvGameData, WithoutASessionAChangeIsDroppedAndItsEventFires) {
  // A put asks the session to make the change, so with the session gone the block stays as it was
  // while the event still fires.
  ConClient::Destroy();
  EXPECT_EQ(Put("Penalties", {3}), S_OK);
  EXPECT_EQ(bits(kRules, 6, 3), 0u);
  EXPECT_EQ(events.Take(), (Events{"PenaltiesChanged"}));
}

// Copies without a length check, so the text and its terminator must fit the field. A first name
// has 16 bytes before the last name begins, which leaves 15 characters.
void setText(size_t at, const char* text) { std::strcpy(reinterpret_cast<char*>(raw() + at), text); }

// Writes only the fields the tests look at. Shooting and checking are six bits wide, so values
// above 63 would be cut.
void setPlayer(int side, int n, const char* first, const char* last, int shooting, int checking, bool hero) {
  setText(entry(side, n) + 16, first);
  setText(entry(side, n) + 32, last);
  setBits(entry(side, n) + 52, 18, 6, static_cast<uint32_t>(shooting));
  setBits(entry(side, n) + 60, 6, 6, static_cast<uint32_t>(checking));
  setBits(entry(side, n) + 68, 18, 1, hero ? 1 : 0);
}

// The scores fit 2 points for a hero, 2 for shooting of at least 40 and 1 for checking of at least
// 40. Entry 1 has all three and gets 5; entry 2, with 39 and 41, gets 1.
TEST_F(ZyvGameData, KeyPlayersAreTheBestFiveInRosterOrder) {
  EXPECT_EQ(Text("GetKeyPlayers", {variantInt(1)}), "");
  // Scores: 0:2, 1:5, 2:1, 3:3, 4:2, 5:2, 6:4; entry 19 is not looked at.
  setPlayer(1, 0, "A", "A", 40, 0, false);
  setPlayer(1, 1, "B", "B", 45, 40, true);
  setPlayer(1, 2, "C", "C", 39, 41, false);
  setPlayer(1, 3, "D", "D", 63, 63, false);
  setPlayer(1, 4, "E", "E", 0, 0, true);
  setPlayer(1, 5, "F", "F", 40, 39, false);
  setPlayer(1, 6, "G", "G", 50, 0, true);
  setPlayer(1, 19, "T", "T", 63, 63, true);
  // Entries 0, 4 and 5 tie at 2 points with only two places left. The lower numbers win, so 5 is
  // left out.
  EXPECT_EQ(Text("GetKeyPlayers", {variantInt(1)}), "1,6,3,0,4");
}

// Shooting 40 is just enough for both the big shooter and the sniper flag, while checking 12 is
// too low for the big hitter flag.
TEST_F(ZyvGameData, PlayerInfoDescribesOneOfTheTwentyEntries) {
  setPlayer(0, 3, "Ann", "Lee", 40, 12, true);
  setBits(entry(0, 3), 0, 3, 1);          // position code 1: position 0
  setBits(entry(0, 3) + 68, 1, 7, 27);     // jersey
  PageHolder page;
  EXPECT_EQ(data->GetPlayerInfo(0, 3, page.page), S_OK);
  EXPECT_EQ(page->values["nPlayerID"], "3");
  EXPECT_EQ(page->values["sFullName"], "Ann Lee");
  EXPECT_EQ(page->values["sName"], "A. Lee");
  EXPECT_EQ(page->values["nJersey"], "27");
  EXPECT_EQ(page->values["bIsHero"], "true");
  EXPECT_EQ(page->values["bIsBigShooter"], "true");
  EXPECT_EQ(page->values["bIsSniper"], "true");
  EXPECT_EQ(page->values["bIsBigHitter"], "false");
  // Valid entries are 0 to 19. Others give S_FALSE, and the page must receive nothing at all.
  for (int32_t outside : {20, -1, 255}) {
    PageHolder none;
    EXPECT_EQ(data->GetPlayerInfo(0, outside, none.page), S_FALSE);
    EXPECT_TRUE(none->order.empty());
  }
}

TEST_F(ZyvGameData, LineInfoShowsEntriesAndEmptyTextsForBadNumbers) {
  setPlayer(1, 4, "Bo", "Berg", 0, 0, false);
  // The picture's number is padded to four digits, so 321 becomes "0321.jpg".
  setWord(entry(1, 4) + 8, 321);
  // Each byte here is a roster entry number. Four lines of three positions fill offsets 100 to
  // 111, and the pairs start at 112; a byte of 20 or more names no player.
  raw()[team(1) + 100] = 4;    // line 0, position 0
  raw()[team(1) + 101] = 255;  // line 0, position 1: no entry
  raw()[team(1) + 112] = 20;   // pair 0, first: no entry
  raw()[team(1) + 152] = 4;    // goalie
  PageHolder page;
  EXPECT_EQ(data->GetLineInfo(1, page.page), S_OK);
  EXPECT_EQ(page->values["Line0Pos0Name"], "B. Berg");
  EXPECT_EQ(page->values["Line0Pos0Image"], "0321.jpg");
  EXPECT_EQ(page->values["Line0Pos1Name"], "");
  // Positions 0 to 2 come from the line and positions 3 and 4 from a pair, so this is the first
  // player of pair 0, whose byte was set to 20.
  EXPECT_EQ(page->values["Line0Pos3Name"], "");
  EXPECT_EQ(page->values["Line3Pos3Name"], "");  // line 3 shows pair 0 again
  EXPECT_EQ(page->values["GoalieImage"], "0321.jpg");
  // Four lines of five positions with a name and an image each make 40 entries, and the goalie
  // adds 2. Places without a player are still written, as empty texts.
  EXPECT_EQ(page->order.size(), 4u * 5u * 2u + 2u);
}

// Slots 0 to 5 are the home side and 6 to 11 the away side, so slot 7 is shown as awaySlot1. The
// member also writes: a slot without an owner loses a controller left in it.
TEST_F(ZyvGameData, SlotControllersRepairOwnerlessSlots) {
  g_GameSetup.data.slotOwners[0] = g_GameSetup.data.localPlayerId;
  g_GameSetup.data.slotControllers[0] = 2;
  g_GameSetup.data.slotOwners[1] = g_GameSetup.data.localPlayerId;
  g_GameSetup.data.slotControllers[1] = 0;
  // Owner 0 means that nobody holds the slot, yet controller 3 is still set. After the call the
  // block itself must hold GAMESETUP_NO_CONTROLLER.
  g_GameSetup.data.slotOwners[7] = 0;
  g_GameSetup.data.slotControllers[7] = 3;
  setBits(3692, 16 + 7, 1, 1);  // lock bit of away slot 1
  PageHolder page;
  EXPECT_EQ(data->GetSlotControllers(page.page), S_OK);
  // The name is word 57 with the pad's number; controller 0 is shown as word 58, the keyboard.
  EXPECT_EQ(page->values["homeSlot0Name"], "Pad 2");
  EXPECT_EQ(page->values["homeSlot0Local"], "true");
  EXPECT_EQ(page->values["homeSlot1Name"], "Keyboard");
  EXPECT_EQ(page->values["awaySlot1Control"], "6");
  EXPECT_EQ(page->values["awaySlot1Locked"], "true");
  EXPECT_EQ(g_GameSetup.data.slotControllers[7], GAMESETUP_NO_CONTROLLER);
  // Owners 2 and 200 (a block from a file): peer 2 is ready, 200 is beyond the mask.
  g_GameSetup.data.slotOwners[3] = 2;
  g_GameSetup.data.slotOwners[4] = 200;
  // All sixteen ready bits are set, so slot 4 can be shown as not ready only because owner 200 is
  // checked against the mask's size.
  g_GameSetup.data.slotState = 0xFFFF;
  PageHolder again;
  EXPECT_EQ(data->GetSlotControllers(again.page), S_OK);
  EXPECT_EQ(again->values["homeSlot3Ready"], "true");
  EXPECT_EQ(again->values["homeSlot4Ready"], "false");
  EXPECT_EQ(again->values["homeSlot4Name"], "");
}

TEST_F(ZyvGameData, SideQueries) {
  // A bad side gives S_OK with an empty answer, so the variant's type has to be checked as well as
  // the result code.
  Variant out = Call("CanSelectSide", {variantInt(2)});
  EXPECT_EQ(last, S_OK);
  EXPECT_EQ(out.vt, VT_EMPTY);
  out = Call("CanSelectSide", {variantInt(1)});
  EXPECT_EQ(out.lVal, 1);
  setBits(team(0), 0, 4, 5);
  EXPECT_EQ(Call("GetJerseyNumber", {variantInt(0)}).lVal, 5);
  EXPECT_EQ(Call("CanAlterSide", {variantInt(0)}).lVal, 0);
  // The local player takes a home slot with pad 1. Holding a slot on the side is what turns the
  // answer from 0 into 1.
  g_GameSetup.data.slotOwners[2] = g_GameSetup.data.localPlayerId;
  g_GameSetup.data.slotControllers[2] = 1;
  EXPECT_EQ(Call("CanAlterSide", {variantInt(0)}).lVal, 1);
  EXPECT_EQ(Call("CanChangeRules", {}).lVal, 1);
  EXPECT_EQ(Text("GetShotAimList", {}), "0,w1050,1,w1051");
}

// The object answers for the settings interface with its own dispatch part, so inherited members
// must keep the ids which that interface gives them.
TEST_F(ZyvGameData, AnswersTheSettingsInterfaceWithItsDispatchPart) {
  void* settings = nullptr;
  ASSERT_EQ(data->QueryInterface(IID_IZYVSettings, &settings), S_OK);
  EXPECT_EQ(settings, static_cast<IDispatch*>(data));
  // Gives back the reference that the successful QueryInterface added.
  data->Release();
  // Every inherited member answers by name with the settings interface's id.
  const typelib::Interface* inherited = typelib::TYPELIB_find("IZYVSettings");
  ASSERT_NE(inherited, nullptr);
  EXPECT_EQ(inherited->count, 158u);
  // Walks the whole inherited interface, so one inherited member that is missing or has moved to
  // another id fails under its own name.
  for (size_t n = 0; n < inherited->count; ++n) {
    DISPID id = 0;
    EXPECT_EQ(dispatchIdOf(data, inherited->functions[n].name, LOCALE_USER_DEFAULT, &id), S_OK)
        << inherited->functions[n].name;
    EXPECT_EQ(id, typelib::TYPELIB_dispid(*inherited, n)) << inherited->functions[n].name;
  }
}

// ---- The set-up provider ----

class SetupProviderTest : public ZyvGameData {};
using SetupProviderObject = SetupProviderTest;

TEST_F(SetupProviderObject, EntersOnceAndExitsWhatItOpened) {
  // Removes the fixture's session, so that any session seen below was opened by the provider.
  ConClient::Destroy();
  SetupProvider* provider = SetupProvider::Create(&g_GameSetup);
  ASSERT_NE(provider, nullptr);
  int32_t in = -1;
  EXPECT_EQ(provider->ExitSetup(0), S_OK);  // nothing open: the flag only
  EXPECT_EQ(ConClient::Instance(), nullptr);
  EXPECT_EQ(provider->EnterSetup(), S_OK);
  ConClient* session = ConClient::Instance();
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(provider->EnterSetup(), S_OK);
  // The same pointer shows that a second EnterSetup keeps the open session instead of replacing
  // it.
  EXPECT_EQ(ConClient::Instance(), session);
  provider->IsInSetup(&in);
  EXPECT_EQ(in, 1);
  provider->IsOnlineSetup(&in);
  EXPECT_EQ(in, 0);
  IDispatch* gameData = nullptr;
  ASSERT_EQ(provider->get_GameDataInterface(&gameData), S_OK);
  ASSERT_NE(gameData, nullptr);
  // This put can reach the block only through the session that EnterSetup opened, so it also shows
  // that the provider's data object works on the same block.
  EXPECT_EQ(putProperty(gameData, "Penalties", variantInt(4)), S_OK);
  // The shift binds tighter than the mask, so this reads the three penalty bits, 6 to 8.
  EXPECT_EQ(g_GameSetup.data.rulesWord >> 6 & 7, 4u);
  gameData->Release();
  IDispatch* glean = nullptr;
  ASSERT_EQ(provider->get_GleanDataInterface(&glean), S_OK);
  glean->Release();
  EXPECT_EQ(provider->ExitSetup(0), S_OK);
  EXPECT_EQ(ConClient::Instance(), nullptr);
  provider->IsInSetup(&in);
  EXPECT_EQ(in, 0);
  provider->Release();
}

// The session here was opened by the fixture. A provider closes only a session it entered itself,
// so the exit answers S_OK and leaves this one open.
TEST_F(SetupProviderObject, ExitWithoutEnterLeavesAnotherSessionAlone) {
  SetupProvider* provider = SetupProvider::Create(&g_GameSetup);
  ASSERT_NE(provider, nullptr);
  EXPECT_EQ(provider->ExitSetup(1), S_OK);
  EXPECT_NE(ConClient::Instance(), nullptr);
  provider->Release();
}

}  // namespace

namespace {

// The counter is static and shared by the whole process, so the test compares against its value at
// the start and takes its 3 away again. Each change, up or down, fires HomeTeamChanged.
TEST_F(ZyvGameData, GleanDataCountsAndAnnouncesTheHomeTeam) {
  CZYVGleanData* glean = CZYVGleanData::Create();
  ASSERT_NE(glean, nullptr);
  void* answer = nullptr;
  ASSERT_EQ(glean->QueryInterface(IID_IZYVGleanData, &answer), S_OK);
  // Drops the reference added by QueryInterface; the one from Create is released at the end.
  glean->Release();
  DISPID id = 0;
  // The counter is for the program's own use and must not be reachable by name from a page.
  EXPECT_EQ(dispatchIdOf(glean, "Counter", LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
  const int32_t before = CZYVGleanData::Counter();
  CZYVGleanData::AddToCounter(3);
  EXPECT_EQ(CZYVGleanData::Counter(), before + 3);
  CZYVGleanData::AddToCounter(-3);
  EXPECT_EQ(events.Take(), (Events{"HomeTeamChanged", "HomeTeamChanged"}));
  glean->Release();
}

}  // namespace

namespace {

// Compares the order in which the names are written as well as their values, so a reordered or
// missing entry fails even when the texts are right.
TEST_F(ZyvGameData, TeamInfoNamesFilesAndRatingsInOrder) {
  setWord(team(1) + 4, 5);
  std::strcpy(reinterpret_cast<char*>(raw() + team(1) + 20), "Harbour City Gulls");
  std::strcpy(reinterpret_cast<char*>(raw() + team(1) + 48), "HCG");
  std::strcpy(reinterpret_cast<char*>(raw() + team(1) + 56), "Gulls");
  std::strcpy(reinterpret_cast<char*>(raw() + 3580), "Pier Arena");
  std::strcpy(reinterpret_cast<char*>(raw() + 3614), "Harbour");
  // File numbers are padded to two digits: picture 7 gives "city07.jpg", and the team's art id 5
  // gives "logo05.gif" and "pog05.gif".
  g_GameSetup.data.cityPicture = 7;
  PageHolder page;
  EXPECT_EQ(data->GetTeamInfo(1, page.page), S_OK);
  EXPECT_EQ(page->order, (std::vector<std::string>{"OwnerID", "Name", "FullName", "AbbrName", "ArenaName", "CityName",
                                                   "sArenaFile", "sLogoFile", "sPOGFile", "ArtID", "Overall",
                                                   "Scoring", "Defense", "Checking", "Powerplay", "Goaltending"}));
  EXPECT_EQ(page->values["Name"], "Gulls");
  EXPECT_EQ(page->values["FullName"], "Harbour City Gulls");
  EXPECT_EQ(page->values["AbbrName"], "HCG");
  EXPECT_EQ(page->values["ArenaName"], "Pier Arena");
  EXPECT_EQ(page->values["CityName"], "Harbour");
  EXPECT_EQ(page->values["sArenaFile"], "city07.jpg");
  EXPECT_EQ(page->values["sLogoFile"], "logo05.gif");
  EXPECT_EQ(page->values["sPOGFile"], "pog05.gif");
  EXPECT_EQ(page->values["ArtID"], "5");
  PageHolder none;
  EXPECT_EQ(data->GetTeamInfo(2, none.page), S_FALSE);
  EXPECT_TRUE(none->order.empty());
}

}  // namespace

namespace {

// The jersey names the rule gives for a count, the team value 10 and the
// alternate jersey's number.
std::string expectedNames(int count, bool homeFirst, int alternate) {
  std::string out;
  // Names from the third jersey on count up from word 4524, and the alternate jersey takes word
  // 1061 without using a number. Four jerseys, home first, with alternate 2 give 1059, 1060, 1061,
  // 4524.
  int next = 4524;
  for (int i = 0; i < count; ++i) {
    int word = i == 0 ? (homeFirst ? 1059 : 1060) : i == 1 ? (homeFirst ? 1060 : 1059) : i == alternate ? 1061 : next++;
    out += (i ? "," : "") + std::string("w") + std::to_string(word);
  }
  return out;
}

// Team value 10 decides which of the first two jerseys is listed first, and the names and logos
// must follow it together. The test first reads them without an executor and then with one that
// sets the value.
TEST_F(ZyvGameData, JerseyNamesAndLogosFollowTheTeamRecordAndTeamValue10) {
  g_GameSetup.data.homeTeamChoice = 2;
  LeagueTeamRecord record{};
  LeagueTeamInfoReader().ReadTeam(2, &record);
  ASSERT_GE(record.jersey, 2);
  // The count is cleared first, so finding it in the block afterwards shows that GetJerseyNames
  // wrote it.
  setBits(team(0), 0, 4, 0);
  setWord(team(0) + 4, 7);  // a shipped team's art id
  EXPECT_EQ(Text("GetJerseyNames", {variantInt(0)}), expectedNames(record.jersey, false, record.inau));
  EXPECT_EQ(bits(team(0), 0, 4), record.jersey);  // the count is written into the team block
  std::string padded;  // "%04d"
  for (int i = 0; i < record.jersey; ++i) {
    char item[32];
    // A shipped team's logos are numbered from ten times its art id, with the first two swapped.
    // Art id 7 gives 0071, 0070, 0072 and so on.
    std::snprintf(item, sizeof item, "%storf%04d.gif", i ? "," : "", 70 + (i == 0 ? 1 : i == 1 ? 0 : i));
    padded += item;
  }
  EXPECT_EQ(Text("GetJerseyLogos", {variantInt(0)}), padded);

  ASSERT_TRUE(CGameExecutorManager::CreateInstance());
  CGameExecutorManager::Get()->CreateExecutor(2);
  IGameExecutor* executor = CGameExecutorManager::Get()->GetExecutor();
  ASSERT_NE(executor, nullptr);
  // Sets team value 10 of the home team to 1, which puts word 1059 before 1060 in the names.
  executor->GetTeams()->SetTeamOption(0, 10, 1);
  EXPECT_EQ(Text("GetJerseyNames", {variantInt(0)}), expectedNames(record.jersey, true, record.inau));
  // A created team: two custom pictures from the jersey art numbers at 12 and 16.
  setWord(team(0) + 4, 100);
  setWord(team(0) + 12, 101);
  setWord(team(0) + 16, 150);
  // The numbers fit twice the art number less 100, plus 1 for the picture listed first. Art 150
  // gives 100 + 1 = 101 and art 101 gives 2; with the value back at 0 they become 3 and 100.
  EXPECT_EQ(Text("GetJerseyLogos", {variantInt(0)}), "custom\\torf0101.gif,custom\\torf0002.gif");
  executor->GetTeams()->SetTeamOption(0, 10, 0);
  EXPECT_EQ(Text("GetJerseyLogos", {variantInt(0)}), "custom\\torf0003.gif,custom\\torf0100.gif");
  // The manager is a global instance, so it is removed before the fixture's own TearDown and the
  // next test.
  CGameExecutorManager::DestroyInstance();
}

}  // namespace

namespace {

// These parameters take another way than the puts: they change the stored rules and tweaks in the
// database, leave the block untouched and fire no event.
TEST_F(ZyvGameData, QxsoParamsGoToTheDatabaseUncheckedAndSilently) {
  RuleLevelSet rules;
  LeagueRulesReader().ReadLevels(&rules);
  // The stored level is set to 1 first, so the 2 read from the page is a real change and moves the
  // tweaks to another level's row.
  rules.Set(0, 1);
  LeagueRulesWriter().WriteLevels(&rules);
  TweakLevelSet before;
  LeagueTweaksReader().ReadLevels(1, &before);
  std::vector<uint8_t> block(raw(), raw() + sizeof(GameSetupBlock));
  PageHolder page;
  page->readable = {{"nLevel", 2}, {"nClockSpeed", 12}, {"nPenalties", 4}, {"nSoftDumpHeight", 6},
                    {"nAcceleration", 3}, {"nUseHero", 2}};
  page->texts = {{"nGameSpeed", "fast"}};  // not an integer: left as read
  EXPECT_EQ(data->SetQXSOGameParams(page.page), S_OK);
  LeagueRulesReader().ReadLevels(&rules);
  EXPECT_EQ(rules.Get(0), 2);
  // The page's clock speed 12 is stored as 12 - 5 = 7, the same shift as in the block.
  EXPECT_EQ(rules.Get(1), 7);
  EXPECT_EQ(rules.Get(2), 4);
  EXPECT_EQ(rules.Get(12), 2);
  TweakLevelSet after;
  LeagueTweaksReader().ReadLevels(2, &after);  // the row of the new level
  for (int i = 0; i < 31; ++i) {
    // Compares the new level's row with the old level's: apart from tweaks 21 and 7, which the
    // page sets, the values read under level 1 must have been carried over to level 2.
    const int32_t expected = i == 21 ? 6 : i == 7 ? 3 : before.Get(i);
    EXPECT_EQ(after.Get(i), expected) << "tweak " << i;
  }
  EXPECT_EQ(std::vector<uint8_t>(raw(), raw() + sizeof(GameSetupBlock)), block);
  EXPECT_TRUE(events.Take().empty());
}

TEST_F(ZyvGameData, ReloadTeamsReloadsTheSidesWhoseTeamChanged) {
  g_GameSetup.data.homeTeamChoice = 3;
  g_GameSetup.data.awayTeamChoice = 4;
  PageHolder list;
  list->readable = {{"0", 9}, {"1", 3}};
  PageHolder changed;
  changed->objects = {{"aTeams", list.page}};
  // Only the first list entry counts here. It is team 9, which neither side plays, so nothing is
  // reloaded.
  changed->readable = {{"nNumChanged", 1}};
  EXPECT_EQ(data->ReloadTeams(changed.page), S_OK);
  EXPECT_TRUE(events.Take().empty());
  changed->readable = {{"nNumChanged", 2000000000}};  // more than there are: the list ends at what it holds
  EXPECT_EQ(data->ReloadTeams(changed.page), S_OK);
  // Now the second entry, team 3, is reached as well. It is the home team, so only the home event
  // fires; the away team 4 is not in the list.
  EXPECT_EQ(events.Take(), (Events{"HomeTeamChanged"}));
  EXPECT_EQ(g_GameSetup.data.homeTeamChoice, 3);
}

TEST_F(ZyvGameData, ChangeRosterListNamesTheRosterFiles) {
  const std::string folder = FILELOC_makepath(1, false);
  // Files left by an earlier run would be listed as if they belonged to the user folder, so they
  // are removed before the first list is read.
  for (const char* name : {"Early.ros", "Late.ros"}) std::remove((folder + name).c_str());
  const std::string fixed = "-1,w16,0,w15,";
  const std::string none = Text("GetChangeRosterList", {});
  ASSERT_EQ(none.substr(0, fixed.size()), fixed);
  const std::string others = none.substr(fixed.size());  // roster files the user folder already had
  for (const char* name : {"Early.ros", "Late.ros"}) {
    std::FILE* file = std::fopen((folder + name).c_str(), "wb");
    ASSERT_NE(file, nullptr) << folder;
    std::fclose(file);
  }
  const std::string two = Text("GetChangeRosterList", {});
  // The commas on both sides make the search match a whole name and not part of a longer one.
  EXPECT_NE(two.find(",Early,"), std::string::npos) << two;
  EXPECT_NE(two.find(",Late,"), std::string::npos) << two;
  EXPECT_EQ(two.back(), ',');
  for (const char* name : {"Early.ros", "Late.ros"}) std::remove((folder + name).c_str());
  EXPECT_TRUE(others.empty()) << others;
}

}  // namespace

namespace {

TEST_F(ZyvGameData, LeagueAndOptionLists) {
  EXPECT_EQ(Text("GetLeagueList", {}), "w484,w4473,w3582,w3583,w3584");
  EXPECT_EQ(Text("GetLineChangeList", {}), "0,w943,1,w944,2,w945");
  // A league number outside the list gives S_OK with an empty answer, not an error.
  Variant none = Call("GetLeagueTeamList", {variantInt(6)});
  EXPECT_EQ(last, S_OK);
  EXPECT_EQ(none.vt, VT_EMPTY);
  none = Call("GetAllStarTeamList", {});
  EXPECT_EQ(none.vt, VT_EMPTY);
  EXPECT_EQ(Call("IsAllStarGame", {}).lVal, 0);
  const std::string all = Text("GetLeagueTeamList", {variantInt(0)});
  // League 0 stands for the complete list, so it must match the general team list.
  EXPECT_EQ(all, Text("GetTeamList", {variantInt(1)}));
  EXPECT_FALSE(all.empty());
}

}  // namespace

namespace {

// The roster change through the application's event manager: index 0 reloads
// the shipped rosters, n >= 1 imports the n-th roster file, a file that cannot
// be read whole (or is larger than any image) is refused with no event.
class ZyvChangeRoster : public ZyvGameData {
 protected:
  void SetUp() override {
    ZyvGameData::SetUp();
    folder = FILELOC_makepath(1, false);
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    EVMGR_create();
    ASSERT_TRUE(EVMGR_get()->AddHandler(Record, 0));
    ASSERT_TRUE(EVMGR_get()->AddHandler(dbManager::OnEvent, 1));
    // The record is static, because the handler is a plain function without access to the fixture.
    // It therefore outlives a test and has to be emptied here.
    posted.clear();
  }
  void TearDown() override {
    EVMGR_destroy();
    for (const char* name : {"Import.ros", "Short.ros", "Huge.ros"}) std::remove((folder + name).c_str());
    ZyvGameData::TearDown();
  }
  // The event's type and, for an import, the first bytes of the image it
  // points to while it is handled.
  static void Record(EventNode* event) {
    std::string image;
    if (event->type == DB_EVENT_IMPORT_ROSTER) {
      dbImageRef ref{};
      std::memcpy(&ref, event->Data(), sizeof ref);
      // Copies at most four bytes into a string of its own. The image is read only while the event
      // is handled, so a pointer kept for later could be stale.
      image.assign(static_cast<const char*>(ref.data), std::min<uint32_t>(ref.size, 4));
    }
    posted.push_back({event->type, image});
  }
  void WriteFile(const char* name, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen((folder + name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // An empty vector leaves a file of length zero, which the test for unreadable files relies on.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  // The roster image the default data ships.
  static std::vector<uint8_t> RosterImage() {
    tools::DatabaseSource source;
    std::string error;
    std::vector<BigfMember> images;
    EXPECT_TRUE(tools::readDatabaseSource(DefaultSource(), &source, &error));
    EXPECT_TRUE(tools::buildDatabaseImages(source, &images, &error)) << error;
    for (const BigfMember& member : images)
      if (member.name == "zyvrost.tdb") return member.data;
    // An empty result means that the image was not built; the caller's size check stops the test
    // then.
    return {};
  }
  // The list number of a roster file, from the change list.
  int32_t NumberOf(const std::string& name) {
    const std::string list = Text("GetChangeRosterList", {});
    const size_t at = list.find("," + name + ",");
    if (at == std::string::npos) return -1;
    // Starts one place before the match, or the search would find the comma at the match itself.
    // In "-1,w16,0,w15,1,Import," the match is at 14 and the comma before it at 12, which leaves
    // "1".
    const size_t start = list.rfind(',', at - 1);
    return std::stoi(list.substr(start + 1, at - start - 1));
  }

  std::string folder;
  static inline std::vector<std::pair<int, std::string>> posted;
};

TEST_F(ZyvChangeRoster, TheShippedRostersComeBackThroughEventEight) {
  const int32_t rows = CountRows("TSOR");
  // Emptying the table first means that the old row count can come back only if the shipped
  // rosters were really loaded.
  Empty("'TSOR'");
  EXPECT_EQ(data->ExecuteChangeRoster(0), S_OK);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].first, DB_EVENT_ROSTER_DB);
  EXPECT_EQ(CountRows("TSOR"), rows);
  EXPECT_EQ(events.Take(), (Events{"RosterChanged"}));
}

TEST_F(ZyvChangeRoster, ARosterFileIsImportedWhileItsBufferLives) {
  const std::vector<uint8_t> image = RosterImage();
  ASSERT_GT(image.size(), 4u);
  WriteFile("Import.ros", image);
  const int32_t rows = CountRows("TSOR");
  Empty("'TSOR'");
  const int32_t number = NumberOf("Import");
  ASSERT_GE(number, 1);
  EXPECT_EQ(data->ExecuteChangeRoster(number), S_OK);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].first, DB_EVENT_IMPORT_ROSTER);
  // The handler saw the file's first four bytes, so the buffer was still filled while the event
  // was being handled.
  EXPECT_EQ(posted[0].second, std::string(image.begin(), image.begin() + 4));
  EXPECT_EQ(CountRows("TSOR"), rows);
  EXPECT_EQ(events.Take(), (Events{"RosterChanged"}));
}

TEST_F(ZyvChangeRoster, UnreadableOrOversizedFilesAndOtherIndexes) {
  WriteFile("Short.ros", {});  // nothing to read
  std::FILE* huge = std::fopen((folder + "Huge.ros").c_str(), "wb");
  ASSERT_NE(huge, nullptr);
  std::fclose(huge);
  // One byte over the largest image allowed. Resizing sets the length without writing the data, so
  // the test stays quick.
  std::filesystem::resize_file(folder + "Huge.ros", TDB_MAX_IMAGE_BLOCK + 1);  // sparse
  for (const char* name : {"Short", "Huge"}) {
    const int32_t number = NumberOf(name);
    ASSERT_GE(number, 1) << name;
    EXPECT_EQ(data->ExecuteChangeRoster(number), S_FALSE) << name;
  }
  // With two files in the folder the valid file numbers are 1 and 2, so 3 is the first one past
  // them.
  EXPECT_EQ(data->ExecuteChangeRoster(3), S_FALSE);  // past the files
  EXPECT_TRUE(posted.empty());
  EXPECT_TRUE(events.Take().empty());
  // -1 is the first entry of the change list. It loads nothing, yet counts as a change and fires
  // RosterChanged, unlike the refused numbers above.
  EXPECT_EQ(data->ExecuteChangeRoster(-1), S_OK);  // posts nothing, still a change
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(events.Take(), (Events{"RosterChanged"}));
}

// The other tests call the method directly; this one goes through the name and the dispatch call,
// and the one posted event shows that it arrived.
TEST_F(ZyvChangeRoster, ThePageCallsItByName) {
  Call("ExecuteChangeRoster", {variantInt(0)});
  EXPECT_EQ(last, S_OK);
  EXPECT_EQ(posted.size(), 1u);
}

}  // namespace
