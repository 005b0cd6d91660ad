// The exhibition manager's own members: the interfaces it answers, its fixed
// answers and lists, the highlight members over a recording highlight load,
// the league roster grid and the custom-team members that do nothing.
#include "automation/exhibition_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "automation/fe_text.h"
#include "automation/type_library.h"
#include "cmn/ai/game_setup.h"
#include "cmn/league/records/records_fixture.h"
#include "host/components/grid_control.h"
#include "platform/files/fileloc.h"
#include "platform/text/wordapi.h"
#include "replay/highlight_load.h"
#include "replay/replay_manager.h"
#include "hltgen/hlt_writer.h"
#include "host/files/file_path.h"
#include "platform/files/file.h"
#include "page_object.h"
#include "settings_fixture.h"
#include "word_table.h"

namespace {

using namespace host::com;

// The highlight load as the manager calls it: names recorded, answer given.
struct RecordingLoad {
  // Static, so that the plain function Load can reach them without an object. They outlive each
  // test: SetUp empties names but leaves answer as it was, so a test that depends on the answer
  // sets it first.
  static inline std::vector<std::string> names;
  static inline bool answer = false;
  // Has the shape SetHighlightLoader takes. The name is copied into a std::string, so the record
  // stays good after the caller frees its text; a null name must not come here.
  static bool Load(const char* name) {
    names.push_back(name);
    return answer;
  }
};

// Each test gets a fresh manager and grid over the records database. Call goes through dispatch as
// a page would, List does the same for members that answer a text, and Direct asks the list
// builder itself, to give the expected value.
class ExhibitionManagerTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // The tests expect texts such as "w403", so a caption shows which word number the manager
    // asked for.
    ASSERT_TRUE(loadNumberedWords());
    FILELOC_initfolders();
    events.Open();
    manager = ExhibitionManager::Create();
    ASSERT_NE(manager, nullptr);
    RecordingLoad::names.clear();
    // The recorder takes the place of the file loader before any test body runs. A test that wants
    // the real load sets it again.
    manager->SetHighlightLoader(RecordingLoad::Load);
    grid = host::GridControl::Create();
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the objects go before the words and the database they
    // were made over.
    grid->Release();
    manager->Release();
    events.Close();
    WORDAPI_freetables();
    RecordsTest::TearDown();
  }
  // Looks the name up first and then invokes by the id found. The arguments are handed over in the
  // order written, not reversed, and args is held by value so that the pointer in params stays
  // good for the whole call.
  HRESULT Call(const char* name, std::vector<Variant> args, uint16_t kind, Variant* result) {
    DISPID id = 0;
    EXPECT_EQ(dispatchIdOf(manager, name, LOCALE_USER_DEFAULT, &id), S_OK) << name;
    DispParams params{args.data(), static_cast<uint32_t>(args.size())};
    // VariantInit only resets the type and frees nothing. A member that writes no result therefore
    // leaves VT_EMPTY, which FixedAnswers relies on, and a text from an earlier call has to be
    // taken out before the same result is used again.
    VariantInit(result);
    return manager->Invoke(id, LOCALE_USER_DEFAULT, kind, &params, result);
  }
  std::string List(const char* name, std::vector<Variant> args = {}) {
    Variant result;
    EXPECT_EQ(Call(name, std::move(args), DISPATCH_METHOD, &result), S_OK) << name;
    // bstrVal may be read only when the type says it is a text; any other type gives a marker that
    // matches none of the expected lists.
    return result.vt == VT_BSTR ? takeAnsi(result.bstrVal) : "(not a text)";
  }
  // An exclude of -1 leaves no team out. The list starts null in case the builder writes nothing.
  std::string Direct(int32_t group, bool skipAllStars, bool skipCreated, bool addAll, int32_t exclude) {
    BSTR list = nullptr;
    BuildTeamListText(group, &list, skipAllStars, skipCreated, addAll, exclude);
    return takeAnsi(list);
  }

  PageEvents events;
  ExhibitionManager* manager = nullptr;
  host::GridControl* grid = nullptr;
};

TEST_F(ExhibitionManagerTest, AnswersTheManagerInterfaceButNotItsOwnWhileEveryMemberHasItsName) {
  const struct {
    InterfaceId id;
    bool answered;
  } rows[] = {{IID_IUnknown, true}, {IID_IDispatch, true}, {IID_IZYVManager, true}, {IID_IZYVExhManager, false}};
  for (const auto& row : rows) {
    void* object = nullptr;
    const HRESULT status = manager->QueryInterface(row.id, &object);
    EXPECT_EQ(SUCCEEDED(status), row.answered) << std::hex << row.id;
    // A successful QueryInterface adds a reference. Without this Release the manager would outlive
    // the one in TearDown.
    if (object) static_cast<IUnknown*>(object)->Release();
  }
  const typelib::Interface* own = typelib::TYPELIB_find("IZYVExhManager");
  const typelib::Interface* base = typelib::TYPELIB_find("IZYVManager");
  ASSERT_NE(own, nullptr);
  ASSERT_NE(base, nullptr);
  // Pins the size of both tables together, so a member added to or dropped from either interface
  // has to change this number too.
  EXPECT_EQ(own->count + base->count, 128u);
  // The manager refuses its own interface id, but the names of that interface must still be found
  // through dispatch, along with those of the base.
  for (const typelib::Interface* in : {base, own})
    for (size_t n = 0; n < in->count; ++n) {
      DISPID id = 0;
      EXPECT_EQ(dispatchIdOf(manager, in->functions[n].name, LOCALE_USER_DEFAULT, &id), S_OK) << in->functions[n].name;
    }
}

TEST_F(ExhibitionManagerTest, FixedAnswers) {
  Variant result;
  for (const char* zero : {"IsInPlayoffs", "IsElite", "IsQXSO"}) {
    ASSERT_EQ(Call(zero, {}, DISPATCH_METHOD, &result), S_OK) << zero;
    EXPECT_EQ(result.lVal, 0) << zero;
  }
  ASSERT_EQ(Call("CurrentTeam", {}, DISPATCH_PROPERTYGET, &result), S_OK);
  EXPECT_EQ(result.lVal, 0);
  // Reading the property answers 0 while writing it is refused, so the two kinds of the same name
  // are checked apart.
  EXPECT_EQ(Call("CurrentTeam", {variantInt(4)}, DISPATCH_PROPERTYPUT, &result), E_NOTIMPL);
  EXPECT_EQ(Call("SaveGameSettings", {variantObject(nullptr)}, DISPATCH_METHOD, &result), E_NOTIMPL);
  EXPECT_EQ(Call("LoadGameSettings", {variantObject(nullptr)}, DISPATCH_METHOD, &result), S_OK);
  // 999 and -1 stand beside ordinary team numbers to show that the answer does not depend on the
  // team.
  for (int32_t team : {0, 4, 999, -1}) {
    ASSERT_EQ(Call("TeamCanTrade", {variantInt(team)}, DISPATCH_METHOD, &result), S_OK);
    EXPECT_EQ(result.lVal, 1) << team;
  }
  // Null lists.
  for (const char* name : {"GetPlayoffFormatList", "GetAllstarFormatList"}) {
    ASSERT_EQ(Call(name, {}, DISPATCH_METHOD, &result), S_OK) << name;
    // A null list may come back as an untouched result or as a text whose pointer is null; both
    // count as no list.
    EXPECT_TRUE(result.vt == VT_EMPTY || (result.vt == VT_BSTR && !result.bstrVal)) << name;
  }
  ASSERT_EQ(Call("GetAggregateTeamOptionsList", {variantInt(1), variantInt(1), variantInt(1), variantInt(1)},
                 DISPATCH_METHOD, &result),
            S_OK);
  EXPECT_TRUE(result.vt == VT_EMPTY || (result.vt == VT_BSTR && !result.bstrVal));
  // The custom-team members do nothing and write no result.
  const struct {
    const char* name;
    uint16_t kind;
    std::vector<Variant> args;
  } nothing[] = {
      {"AddPlayerToCustomTeam", DISPATCH_METHOD, {variantInt(1), variantInt(2), variantObject(nullptr)}},
      {"RemovePlayerFromCustomTeam", DISPATCH_METHOD, {variantInt(1), variantInt(2), variantObject(nullptr)}},
      {"GetCustomTeamCityList", DISPATCH_METHOD, {}},
      {"CustomTeamNickName", DISPATCH_PROPERTYGET, {variantInt(1)}},
      {"CustomTeamNickName", DISPATCH_PROPERTYPUT, {variantInt(1), variantText(nullptr)}},
      {"CustomTeamCity", DISPATCH_PROPERTYGET, {variantInt(1)}},
      {"CustomTeamCity", DISPATCH_PROPERTYPUT, {variantInt(1), variantInt(3)}},
      {"ResetTeamStrategy", DISPATCH_METHOD, {variantInt(4)}},
      {"ReportGame", DISPATCH_METHOD, {variantObject(nullptr)}},
  };
  for (const auto& row : nothing) {
    ASSERT_EQ(Call(row.name, row.args, row.kind, &result), S_OK) << row.name;
    // Call has just reset the result, so VT_EMPTY here means that the member wrote nothing.
    EXPECT_EQ(result.vt, VT_EMPTY) << row.name;
  }
}

TEST_F(ExhibitionManagerTest, ListsFollowTheirTeamGroupsAndWords) {
  // Lists are flat text of value and caption in turn: value 1 has caption w403, value 2 has w404.
  EXPECT_EQ(List("GetStatsModeList"), "1,w403,2,w404");
  EXPECT_EQ(List("GetTeamList"), Direct(0, false, false, false, -1));
  EXPECT_EQ(List("GetManageableTeamList"), Direct(7, false, false, false, -1));
  // These two lists leave out all-star and created teams, unlike GetTeamList over the same group
  // 0.
  EXPECT_EQ(List("GetPlayerStatsTeamList"), Direct(0, true, true, false, -1));
  EXPECT_EQ(List("GetTradeCreatorTeamList"), Direct(0, true, true, false, -1));
  EXPECT_EQ(List("GetCustomTeamList"), Direct(5, false, false, false, -1));
  EXPECT_NE(List("GetTeamList"), "(null)") << "the shipped teams are listed";
  // A trade partner: the originator's league group without the originator, "all" last.
  const std::string partners = List("GetTradePartnerTeamList", {variantInt(4)});
  EXPECT_EQ(partners, Direct(FindTeamLeagueGroup(4), true, true, true, 4));
  std::vector<std::string> items;
  // Splits at the commas. For "1,w403" the first pass takes "1" and moves to 2; the second finds
  // no comma and takes the rest. The step then wraps at to 0, but the npos test ends the loop
  // before it is used.
  for (size_t at = 0, next = 0; next != std::string::npos; at = next + 1) {
    next = partners.find(',', at);
    items.push_back(partners.substr(at, next == std::string::npos ? next : next - at));
  }
  // Two pairs at least: one real partner and the closing entry. With fewer, the loop below would
  // prove nothing.
  ASSERT_GE(items.size(), 4u);
  // Steps by two to look at the values only, since the odd places hold captions.
  for (size_t n = 0; n < items.size(); n += 2) EXPECT_NE(items[n], "4") << "the originator is left out";
  // The closing pair ",10000,w48" is exactly ten characters long.
  EXPECT_EQ(partners.substr(partners.size() - 10), ",10000,w48");
  const struct {
    int32_t value;
    HRESULT status;
    const char* text;
  } errors[] = {{1, S_OK, "w3569"}, {2, S_OK, "w3570"}, {3, S_OK, "w3418"},
                {4, S_FALSE, "Invalid error code!"}, {0, S_FALSE, "Invalid error code!"}};
  for (const auto& row : errors) {
    Variant result;
    // S_FALSE still counts as success for SUCCEEDED, so the exact status is compared. The unknown
    // values 4 and 0 also write a text.
    EXPECT_EQ(Call("GetCustomTeamAddErrorMessage", {variantInt(row.value)}, DISPATCH_METHOD, &result), row.status);
    EXPECT_EQ(takeAnsi(result.bstrVal), row.text) << row.value;
  }
}

TEST_F(ExhibitionManagerTest, HighlightAndLeagueRosterGrids) {
  Variant result;
  ASSERT_EQ(Call("InitViewHighlightsGrid", {variantObject(grid)}, DISPATCH_METHOD, &result), S_OK);
  host::GridSnapshot shot = grid->Snapshot();
  ASSERT_EQ(shot.columns.size(), 3u);
  EXPECT_EQ(shot.columns[0].caption, "");
  EXPECT_EQ(shot.columns[1].caption, "w35");
  EXPECT_EQ(shot.columns[1].display, 0);
  EXPECT_EQ(shot.columns[2].caption, "w142");
  EXPECT_EQ(shot.sortColumn, 0);
  EXPECT_EQ(shot.sortFlag, 1);
  // Plants a cell so that the empty rows afterwards show that the fill cleared the grid; a fill
  // that did nothing would otherwise pass.
  grid->SetCell(2, 1, "stale", host::GRID_SHOWN_TEXT);
  ASSERT_EQ(Call("FillViewHighlightsGrid", {variantObject(grid)}, DISPATCH_METHOD, &result), S_OK);
  EXPECT_TRUE(grid->Snapshot().rows.empty());
  EXPECT_EQ(Call("RefreshViewHighlightsGrid", {variantObject(grid)}, DISPATCH_METHOD, &result), S_OK);

  ASSERT_EQ(Call("InitLeagueRosterGrid", {variantInt(3), variantInt(19), variantObject(grid)}, DISPATCH_METHOD,
                 &result),
            S_OK);
  shot = grid->Snapshot();
  ASSERT_EQ(shot.columns.size(), 6u);
  const char* captions[] = {"w1422", "w104", "w106", "w2521", "w398"};
  const int32_t displays[] = {1, 0, 1, 0, 0, 1};
  for (size_t n = 0; n < 5; ++n) EXPECT_EQ(shot.columns[n].caption, captions[n]) << n;
  for (size_t n = 0; n < 6; ++n) EXPECT_EQ(shot.columns[n].display, displays[n]) << n;
  // The sixth caption depends on the second argument, 19, so it is worked out with the same lookup
  // and not written in the table above.
  EXPECT_EQ(shot.columns[5].caption, std::string("w") + std::to_string(StatColumnWordId(true, 19)));
  ASSERT_EQ(shot.icons.size(), 4u);
  EXPECT_EQ(shot.icons[0].second, "HERO.gif");
  EXPECT_EQ(shot.icons[3].second, "BIGH.gif");
  grid->SetCell(0, 0, "stale", host::GRID_SHOWN_TEXT);
  ASSERT_EQ(Call("FillLeagueRosterGrid", {variantInt(3), variantInt(19), variantObject(grid)}, DISPATCH_METHOD,
                 &result),
            S_OK);
  EXPECT_TRUE(grid->Snapshot().rows.empty());
  // The fill drops the rows but must keep the columns that the init set up.
  EXPECT_EQ(grid->Snapshot().columns.size(), 6u);
  // A page object in place of a grid is answered with S_FALSE.
  PageHolder page;
  for (const char* name : {"InitViewHighlightsGrid", "FillViewHighlightsGrid"})
    EXPECT_EQ(Call(name, {variantObject(page.page)}, DISPATCH_METHOD, &result), S_FALSE) << name;
  EXPECT_EQ(Call("FillLeagueRosterGrid", {variantInt(0), variantInt(0), variantObject(page.page)}, DISPATCH_METHOD,
                 &result),
            S_FALSE);
}

// The manager's highlight members over the recording load.
class HighlightLoad : public ExhibitionManagerTest {};

// The real load through the page bridge: a file hltgen wrote into the user
// folder is installed in the replay and stamps the block; a name that is not
// a highlight file's is refused before any file is touched.
TEST_F(HighlightLoad, ThePageLoadsAFileWrittenByHltgen) {
  manager->SetHighlightLoader(Highlight_LoadFile);
  host::setPathRoots("", "", "");
  // The file system is shared by the whole process, so it is started only if no earlier test has
  // done so.
  if (!FILESYS_isrunning()) {
    ASSERT_TRUE(FILESYS_init(0, 0, 0));
  }
  std::vector<uint8_t> file;
  std::string error;
  ASSERT_TRUE(hltgen::BuildHighlight("title Page\nprovider Clock\nframe 5 0:0:s:01000000\nframe 6 0:0:s:02000000\n",
                                     {}, &file, &error))
      << error;
  // Binary mode keeps the bytes unchanged, and the unnamed stream closes at the end of the
  // statement, so the file is complete before the load.
  std::ofstream(FILELOC_userdir() + "ZYVSG007.HLT", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  Variant result;
  BSTR outside = AnsiToWide("..\\ZYVSG007.HLT");
  // A refused name also answers S_OK, so only IsHighlight tells the two cases apart.
  EXPECT_EQ(Call("LoadHighlight", {variantText(outside)}, DISPATCH_METHOD, &result), S_OK);
  SysFreeString(outside);
  EXPECT_FALSE(ReplayManager::IsHighlight());
  BSTR name = AnsiToWide("ZYVSG007.HLT");
  EXPECT_EQ(Call("LoadHighlight", {variantText(name)}, DISPATCH_METHOD, &result), S_OK);
  SysFreeString(name);
  ASSERT_TRUE(ReplayManager::IsHighlight());
  // The last frame written is 6, so the newest closed entry stands at 6 * 330 = 1980.
  EXPECT_EQ(ReplayManager::Ring()->TimeOf(ReplayManager::Ring()->lastClosed), 6 * 330);
  EXPECT_EQ(g_GameSetup.data.saveKind, 2);
  // The replay and the set-up block are global; both are put back so that later tests do not see
  // this highlight.
  ReplayManager::Shutdown();
  GAMESETUP_Reset(&g_GameSetup);
}

// The set-up block is marked as a highlight start only after a load that
// worked; both answer S_OK.
TEST_F(HighlightLoad, LoadHighlightStampsTheBlockOnlyAfterALoad) {
  // A non-zero fill makes a stray write visible, even one that writes zero.
  std::memset(&g_GameSetup.data, 0x5A, sizeof g_GameSetup.data);
  const GameData before = g_GameSetup.data;
  BSTR name = AnsiToWide("ZYVSG001.HLT");
  RecordingLoad::answer = false;
  EXPECT_EQ(manager->LoadHighlight(name), S_OK);
  EXPECT_EQ(std::memcmp(&before, &g_GameSetup.data, sizeof before), 0) << "a failed load leaves the block";
  RecordingLoad::answer = true;
  Variant result;
  EXPECT_EQ(Call("LoadHighlight", {variantText(name)}, DISPATCH_METHOD, &result), S_OK);
  SysFreeString(name);
  EXPECT_EQ(RecordingLoad::names, (std::vector<std::string>{"ZYVSG001.HLT", "ZYVSG001.HLT"}));
  // Reads by byte offset and not by field name, so a change in the block's layout fails here even
  // though the names still compile.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&g_GameSetup.data);
  uint32_t tag = 0;
  uint32_t number = 0xFFFF;
  uint16_t kind = 0;
  std::memcpy(&tag, bytes + 3428, 4);
  std::memcpy(&number, bytes + 3436, 4);
  std::memcpy(&kind, bytes + 3498, 2);
  EXPECT_EQ(tag, 0x484C4954u);
  EXPECT_EQ(number, 0u);
  EXPECT_EQ(kind, 2);
  // Nothing else changed.
  GameData stamped = g_GameSetup.data;
  // Puts the three stamped fields back to their old values; the compare of the whole block then
  // finds any other byte that changed.
  stamped.savedFileTag = before.savedFileTag;
  stamped.savedFileNumber = before.savedFileNumber;
  stamped.saveKind = before.saveKind;
  EXPECT_EQ(std::memcmp(&before, &stamped, sizeof before), 0);
  GAMESETUP_Reset(&g_GameSetup);
}

// Only a highlight file's name in the user folder is deleted.
TEST_F(HighlightLoad, DeleteHighlightDeletesOnlyHighlightFilesOfTheUserFolder) {
  std::filesystem::path user = FILELOC_userdir();
  // Without this step, "a/b/" would give "a/b" as its parent, and the file meant to lie outside
  // would land in the user folder.
  if (!user.has_filename()) user = user.parent_path();  // a trailing separator
  std::filesystem::create_directories(user);
  const std::filesystem::path outside = user.parent_path() / "ZYVSG001.HLT";
  for (const auto& path : {user / "ZYVSG001.HLT", user / "ZYVSG1.HLT", outside}) std::ofstream(path) << "x";
  // The order matters: the good name deletes its file near the end, and the same name then fails
  // because the file is gone. ZYVSG1.HLT exists, so its refusal comes from the name.
  const struct {
    const char* name;
    HRESULT status;
  } rows[] = {{"ZYVSG002.HLT", E_FAIL},    {"../ZYVSG001.HLT", E_FAIL}, {"ZYVSG1.HLT", E_FAIL},
              {"ZYVSG001.HLT.x", E_FAIL}, {"ZYVSGabc.HLT", E_FAIL},    {"ZYVSG001.HLT", S_OK},
              {"ZYVSG001.HLT", E_FAIL}};
  std::string absolute = (user / "ZYVSG001.HLT").string();
  for (const auto& row : rows) {
    BSTR name = AnsiToWide(row.name);
    Variant result;
    EXPECT_EQ(Call("DeleteHighlight", {variantText(name)}, DISPATCH_METHOD, &result), row.status) << row.name;
    SysFreeString(name);
    // Runs once, after the first row, while the file still exists, so the absolute path is refused
    // for its form and not for a missing file.
    if (row.status == E_FAIL && std::string(row.name) == "ZYVSG002.HLT") {
      BSTR path = AnsiToWide(absolute.c_str());
      EXPECT_EQ(manager->DeleteHighlight(path), E_FAIL) << "an absolute path";
      SysFreeString(path);
      EXPECT_TRUE(std::filesystem::exists(user / "ZYVSG001.HLT"));
    }
  }
  EXPECT_FALSE(std::filesystem::exists(user / "ZYVSG001.HLT"));
  EXPECT_TRUE(std::filesystem::exists(user / "ZYVSG1.HLT"));
  EXPECT_TRUE(std::filesystem::exists(outside));
}

// Until the replay reads highlight files, the load answers false.
// Without a running file system, or without a name, nothing is read.
TEST(HighlightLoadFile, AnswersFalseWithNothingToReadFrom) {
  EXPECT_FALSE(Highlight_LoadFile("ZYVSG001.HLT"));
  EXPECT_FALSE(Highlight_LoadFile(nullptr));
}

}  // namespace
