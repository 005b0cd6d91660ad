/*
 * Checks the control's members that serve texts, files, settings, leagues and executors to the
 * pages. The fixture points the game folder into a temporary home, so a test first writes an
 * archive or a text file there, or loads word tables, and then asks for the content by member
 * name. Memory, settings and file locations have to be ready before the host and the control are
 * created. Bad indexes, names and arguments mostly come back as an empty or fixed text with a
 * success code, so the tests compare the text itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive_files.h"
#include "automation/test_manager.h"
#include "automation/credits_text.h"
#include "automation/zyv_control.h"
#include "automation/zyv_executor.h"
#include "host/com/dispatch.h"
#include "platform/app/frontend.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/memory.h"
#include "platform/settings/registry.h"
#include "platform/settings/settings.h"
#include "platform/text/wordapi.h"
#include "temp_home.h"
#include "word_table.h"

namespace {

using namespace host::com;

// A page object holding one text property, "TeamID".
class SkinPage final : public DispatchObject {
 public:
  SkinPage();
  std::u16string teamId;

 private:
  static const Member kMembers[];
};

// One function serves both reading and writing, and tells them apart by kind.
const DispatchObject::Member SkinPage::kMembers[] = {
    {"TeamID", 1, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT,
     [](DispatchObject& self, uint16_t kind, const DispParams& params, Variant* result) {
       auto& page = static_cast<SkinPage&>(self);
       if (kind == DISPATCH_PROPERTYGET) {
         resultText(result, SysAllocStringLen(page.teamId.data(), static_cast<uint32_t>(page.teamId.size())));
         return S_OK;
       }
       BSTR text = nullptr;
       HRESULT read = argText(params, 0, &text);
       // A null text counts as empty, and its length is 0 as well. When the argument is not
       // readable, the old value stays and the error is returned.
       if (SUCCEEDED(read)) page.teamId.assign(text ? text : u"", SysStringLen(text));
       return read;
     }},
};

SkinPage::SkinPage() : DispatchObject(IID_IDispatch, kMembers, std::size(kMembers)) {}

class ZyvControl : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    // Starts from blank settings, so nothing from an earlier test remains; the game folder is then
    // filled in, with its closing slash, before FILELOC_start.
    std::memset(&g_Settings, 0, sizeof(g_Settings));
    std::snprintf(g_Settings.gameFolder, SETTINGS_PATH, "%s/", (home.root / "game").c_str());
    FILELOC_start();
    // Drops the registry values held in memory, which would otherwise carry over from the test
    // before.
    REG_forget();
    ASSERT_TRUE(FEHOST_create());
    FEHOST_get()->state = FEHOST_TITLE;
    control = CZYVControl::Create();
    ASSERT_NE(control, nullptr);
  }
  // Takes things down from the top: the control, the host under it, the word tables, and the file
  // system last.
  void TearDown() override {
    if (control) control->Release();
    FEHOST_destroy();
    WORDAPI_destroy();
    WORDAPI_freetables();
    REG_forget();
    FILE_shutdown();
  }

  std::string text(const char* member, std::initializer_list<Variant> args) {
    Variant result;
    VariantInit(&result);
    EXPECT_EQ(callMethod(control, member, args, &result), S_OK) << member;
    // A result that is not a text becomes a visible phrase, so it cannot be mistaken for an empty
    // text. The copy is made before the variant is cleared.
    std::string out = result.vt == VT_BSTR ? ansiOf(result.bstrVal) : "(not a text)";
    VariantClear(&result);
    return out;
  }

  // Word tables 0 and 2 as the front end loads them: "word <n>" in table 0 and
  // "plat <n>" in table 2, with a name to capitalise at 7.
  void loadWords() {
    std::vector<std::string> front;
    // The sizes set the limits tested later: ids 0 to 4731 exist in table 0, and 0 to 942 in table
    // 2.
    for (int n = 0; n < 4732; ++n) front.push_back("word " + std::to_string(n));
    front[7] = "mac lean";
    std::vector<std::string> plat;
    for (int n = 0; n < 943; ++n) plat.push_back("plat " + std::to_string(n));
    ASSERT_TRUE(WORDAPI_readmember(0, 0, tools::packWords(tools::buildUnkeyedWords(front)).data(),
                                   tools::packWords(tools::buildUnkeyedWords(front)).size()));
    Bytes packed = tools::packWords(tools::buildUnkeyedWords(plat));
    ASSERT_TRUE(WORDAPI_readmember(2, 0, packed.data(), packed.size()));
  }

  TempHome home;
  CZYVControl* control = nullptr;
};

TEST_F(ZyvControl, LocalizedTextsComeFromTheMapsTable) {
  loadWords();
  struct Row {
    int32_t map, id, upper;
    const char* text;
  };
  // Map 0 reads table 0 and map 1 reads table 2, each up to its last entry. Map 3 also reads table
  // 0 but ends at 29, although word 30 exists there. Map 2 finds nothing even for 5.
  const Row rows[] = {
      {0, 4732, 0, "Notfound"}, {2, 5, 0, "Notfound"}, {3, 29, 0, "word 29"},  {3, 30, 0, "Notfound"},
      {1, 942, 0, "plat 942"},  {1, 943, 0, "Notfound"}, {0, -1, 0, "Notfound"}, {0, 4731, 0, "word 4731"},
      {0, 7, 1, "MAC LEAN"},    {0, 7, 0, "mac lean"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(text("GetLocalizedText", {variantInt(row.map), variantInt(row.id), variantInt(row.upper)}), row.text)
        << row.map << "," << row.id;
}

TEST(ZyvControlCredits, TheMarkupIsRewrittenPatternByPattern) {
  struct Row {
    std::string in, out;
  };
  // "<T>" and "<H>" become "<P>", "<I>" becomes three spaces, and "<C>" becomes "<BR>" and
  // swallows the character after it, whatever that is. In "<<C>C>" the first "<" is kept, the tag
  // is replaced and the next "C" is lost, which leaves "<<BR>>". Replaced text is not scanned
  // again.
  const Row rows[] = {
      {"<T>Title<H>Head", "<P>Title<P>Head"},
      {"a<I>b", "a   b"},
      {"Line one<C>\nLine two", "Line one<BR>Line two"},
      {"Last<C>", "Last<BR>"},  // nothing after it: the text still ends there
      {"<C>", "<BR>"},
      {"<C><C>x", "<BR>C>x"},  // the second "<C>" loses its "<" to the first
      {"<<T>T>", "<<P>T>"},
      {"<<C>C>", "<<BR>>"},
      {"x<", "x<"},
      {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(CREDITS_rewrite(row.in), row.out) << row.in;
  // A packed header that asks for far more than its bytes can make is refused
  // before anything is allocated.
  const uint8_t hostile[] = {0xc7, 0xfb, 0x35, 0xfb, 0x60, 0x05, 0x63, 0x73};
  std::string refused = "kept";
  EXPECT_FALSE(CREDITS_membertext(hostile, sizeof(hostile), &refused));
  // Valid indexes run from 0 to 6, so both neighbours of that range are tried.
  EXPECT_EQ(CREDITS_membername(-1), nullptr);
  EXPECT_EQ(CREDITS_membername(7), nullptr);
  EXPECT_STREQ(CREDITS_membername(6), "credits_specialthanks.txt");
}

TEST_F(ZyvControl, CreditsComeFromTheTuningArchivePackedOrNot) {
  // The line break before "<C>" stays, and only the newline right after it is swallowed.
  std::string development = "<T>Development\r\n<C>\nLead<I>Ana Ferro<C>";
  // One member is packed and the others are plain, so both ways of reading are tested on the same
  // archive.
  writeArchive(home.root / "game" / "db" / "tuning.viv",
               {{"credits_development.txt", packedOf(textOf(development))},
                {"credits_qa.txt", textOf("Testing<C>")},
                {"credits_audio.txt", textOf("")}});
  EXPECT_EQ(text("GetCreditsText", {variantInt(0)}), "<P>Development\r\n<BR>Lead   Ana Ferro<BR>");
  EXPECT_EQ(text("GetCreditsText", {variantInt(1)}), "Testing<BR>");
  // Member 5 exists but is empty. The missing member and the two indexes out of range below give
  // the same empty text, so a page cannot tell these cases apart.
  EXPECT_EQ(text("GetCreditsText", {variantInt(5)}), "");
  EXPECT_EQ(text("GetCreditsText", {variantInt(2)}), "");  // missing member
  EXPECT_EQ(text("GetCreditsText", {variantInt(7)}), "");
  EXPECT_EQ(text("GetCreditsText", {variantInt(-1)}), "");
}

TEST_F(ZyvControl, TheFavouriteTeamIsKeptInTheRegistry) {
  auto* page = new SkinPage;
  ASSERT_EQ(callMethod(control, "LoadBrowserSkin", {variantObject(page)}), S_OK);
  // With nothing stored yet, the page receives "-1".
  EXPECT_EQ(page->teamId, u"-1");
  page->teamId = u"17";
  ASSERT_EQ(callMethod(control, "SaveBrowserSkin", {variantObject(page)}), S_OK);
  Variant none;
  VariantInit(&none);
  // Saving without a page object succeeds but must leave the stored team alone; the 17 read at the
  // end depends on it.
  EXPECT_EQ(callMethod(control, "SaveBrowserSkin", {none}), S_OK);
  EXPECT_EQ(callMethod(control, "LoadBrowserSkin", {none}), S_OK);
  control->Release();
  // Together with the new control this removes the values in memory, so the 17 below has to come
  // from what was saved.
  REG_forget();
  control = CZYVControl::Create();
  auto* next = new SkinPage;
  ASSERT_EQ(callMethod(control, "LoadBrowserSkin", {variantObject(next)}), S_OK);
  EXPECT_EQ(next->teamId, u"17");
  next->Release();
  page->Release();
}

TEST_F(ZyvControl, TextFilesAreReadOnlyInsideTheGameAndUserFolders) {
  writeFile(home.root / "game" / "fe" / "page.txt", textOf("hello\npage"));
  writeFile(home.root / "outside.txt", textOf("secret"));
  writeFile(home.root / "game" / "empty.txt", textOf(""));
  struct Row {
    std::string name, text;
  };
  // Upper case and backslashes reach the same file. The outside file exists, yet climbing out with
  // "..", even by way of a real subfolder, or giving its full path returns an empty text, just as
  // a missing file does.
  const Row rows[] = {
      {"fe/page.txt", "hello\npage"},
      {"FE\\PAGE.TXT", "hello\npage"},
      {"empty.txt", ""},
      {"", ""},
      {"missing.txt", ""},
      {"../outside.txt", ""},
      {(home.root / "outside.txt").string(), ""},
      {"fe/../../outside.txt", ""},
  };
  for (const Row& row : rows) {
    BSTR name = AnsiToWide(row.name.c_str());
    EXPECT_EQ(text("GetTextFile", {variantText(name)}), row.text) << row.name;
    SysFreeString(name);
  }
  Variant none;
  VariantInit(&none);
  EXPECT_EQ(text("GetTextFile", {none}), "");
}

TEST_F(ZyvControl, OnlineGameStateAndUserDirectory) {
  Variant read;
  ASSERT_EQ(getProperty(control, "OnlinGameState", &read), S_OK);
  EXPECT_EQ(ansiOf(read.bstrVal), "");
  // Before the first write the value is an empty text and not a null pointer; ansiOf alone would
  // not show the difference.
  EXPECT_NE(read.bstrVal, nullptr);
  VariantClear(&read);
  BSTR state = AnsiToWide("lobby");
  ASSERT_EQ(putProperty(control, "OnlinGameState", variantText(state)), S_OK);
  SysFreeString(state);
  ASSERT_EQ(getProperty(control, "OnlinGameState", &read), S_OK);
  EXPECT_EQ(ansiOf(read.bstrVal), "lobby");
  VariantClear(&read);
  Variant none;
  VariantInit(&none);
  // Writing an empty variant stores no text at all, so the next read gives null, unlike at the
  // start.
  ASSERT_EQ(putProperty(control, "OnlinGameState", none), S_OK);
  ASSERT_EQ(getProperty(control, "OnlinGameState", &read), S_OK);
  EXPECT_EQ(read.bstrVal, nullptr);
  EXPECT_EQ(text("GetUserDirectory", {}), FILELOC_userdir());
}

TEST_F(ZyvControl, TheLeagueServerAnswersWithNoGridAndNoLeague) {
  loadWords();
  Variant server;
  ASSERT_EQ(getProperty(control, "LeagueServerInterface", &server), S_OK);
  ASSERT_EQ(server.vt, VT_DISPATCH);
  // Borrowed from the variant, so it is valid only until server is cleared at the end.
  IDispatch* leagues = server.pdispVal;
  Variant result;
  ASSERT_EQ(getProperty(leagues, "leagueType", &result), S_OK);
  EXPECT_EQ(result.lVal, 11);
  ASSERT_EQ(getProperty(leagues, "LeagueDispatch", &result), S_OK);
  EXPECT_EQ(result.pdispVal, nullptr);
  EXPECT_EQ(callMethod(leagues, "LoadLeague", {}), E_NOTIMPL);
  // S_FALSE is a success code, so a SUCCEEDED test would not notice that there is no grid; the
  // exact value is compared.
  EXPECT_EQ(callMethod(leagues, "InitLocalLeagueGrid", {variantObject(nullptr), variantInt(3)}), S_FALSE);
  EXPECT_EQ(callMethod(leagues, "GetLocalSelectedLeagueID", {}, &result), S_FALSE);
  EXPECT_EQ(callMethod(leagues, "GetLeagueGridLabel", {variantInt(6), variantInt(0)}, &result), S_FALSE);
  // The label comes from word table 0, which is why the words are loaded first: grid 4 with index
  // 1 is word 2941.
  ASSERT_EQ(callMethod(leagues, "GetLeagueGridLabel", {variantInt(4), variantInt(1)}, &result), S_OK);
  EXPECT_EQ(ansiOf(result.bstrVal), "word 2941");
  VariantClear(&result);
  VariantClear(&server);
}

TEST_F(ZyvControl, ExecutorServerEdgeCases) {
  CZYVExecutorServer* server = control->ExecutorServer();
  ASSERT_EQ(server->LoadExecutorInternal(0), S_OK);
  IDispatch* executor = server->ExecutorDispatch();
  ASSERT_NE(executor, nullptr);
  // ExecutorDispatch returned a counted reference, and the test gives it back at once, leaving
  // only the server's own.
  executor->Release();
  // Loading by name drops the current executor.
  EXPECT_EQ(server->LoadExecutor(), E_NOTIMPL);
  EXPECT_EQ(server->ExecutorDispatch(), nullptr);
  ASSERT_EQ(server->LoadExecutorInternal(0), S_OK);
  // Type 1 replaces the executor of type 0 and leaves none, though the call itself succeeds.
  ASSERT_EQ(server->LoadExecutorInternal(1), S_OK);
  EXPECT_EQ(server->ExecutorDispatch(), nullptr);
  Variant stat;
  // Executor() can still be asked for properties after ExecutorDispatch() has turned null. The
  // answer has the dispatch type but a null pointer.
  ASSERT_EQ(getProperty(server->Executor(), "GameStatInterface", &stat), S_OK);
  EXPECT_EQ(stat.vt, VT_DISPATCH);
  EXPECT_EQ(stat.pdispVal, nullptr);
}

}  // namespace
