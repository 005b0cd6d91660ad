/*
 * Exercises the step from a game file name to loaded bytes: which of two root folders a path
 * resolves to, which archive a table row lives in, and when a block comes from an archive held in
 * memory. The settings, the current archive and the preloaded archives are global state, so the
 * fixture resets them around each of its tests. Tests that load or locate files lay them out in a
 * scratch home first and call FILELOC_start afterwards, then judge the source of a block by its
 * distinct contents. The table test runs without the fixture because it reads only fixed rows.
 */
#include "platform/files/fileloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "archive_files.h"
#include "captured_errors.h"
#include "platform/files/file.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/files/preloaded_archive.h"
#include "platform/settings/settings.h"
#include "temp_home.h"

namespace {

namespace fs = std::filesystem;

class FilelocTest : public ::testing::Test {
 protected:
  // The heap comes up first because loaded blocks are heap blocks that the tests hand to MEM_free.
  // Both folder strings end in a slash, so a relative name can be appended as it stands: the game
  // folder plus DB/here.tdb gives the path the translate test expects. Zeroing g_Settings keeps a
  // language chosen by one test from reaching the next.
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    captureErrors();
    game = home.root / "game";
    install = home.root / "cd";
    fs::create_directories(install);
    std::memset(&g_Settings, 0, sizeof(g_Settings));
    std::snprintf(g_Settings.gameFolder, SETTINGS_PATH, "%s/", game.c_str());
    std::snprintf(g_Settings.installFolder, SETTINGS_PATH, "%s/", install.c_str());
    g_Settings.installType = 1;
  }
  // The open archive and the preloaded ones outlive the calls that loaded them, so they are let go
  // here while the file layer is still up; FILE_shutdown has to come last.
  void TearDown() override {
    FILELOC_openarchive(nullptr);
    FILELOC_purgepreload();
    FILE_shutdown();
  }

  TempHome home;
  fs::path game;
  fs::path install;
};

// A name is tried under the game folder and the install folder, and the output is the folder that
// holds it plus the name as typed: DB\there.tdb keeps its backslash after the install path. A name
// found in neither comes back unchanged with false, while a full drive path comes back unchanged
// with true. For archive|member only the part before the bar has to exist, since this BG.VIV holds
// a single byte and no logo.fsh; with nothing before the bar the answer is false.
TEST_F(FilelocTest, TranslateOneRowPerCase) {
  writeFile(game / "DB" / "here.tdb", {1});
  writeFile(install / "DB" / "there.tdb", {2});
  writeFile(install / "GUI" / "BG.VIV", {3});
  FILELOC_start();
  struct Row {
    const char* path;
    std::string expected;
    bool resolved;
  };
  const Row rows[] = {
      {"DB/here.tdb", game.string() + "/DB/here.tdb", true},
      {"DB\\there.tdb", install.string() + "/DB\\there.tdb", true},
      {"DB/nowhere.tdb", "DB/nowhere.tdb", false},
      {"C:\\GAME\\DB\\here.tdb", "C:\\GAME\\DB\\here.tdb", true},
      {"GUI/BG.VIV|logo.fsh", install.string() + "/GUI/BG.VIV|logo.fsh", true},
      {"|logo.fsh", "|logo.fsh", false},
  };
  for (const Row& row : rows) {
    std::string out;
    EXPECT_EQ(FILELOC_translate(&out, row.path), row.resolved) << row.path;
    EXPECT_EQ(out, row.expected) << row.path;
  }
}

// Languages 0 to 4 give the same letters here, E for a single marker and ENG for a run of three.
// Only the first marker is replaced, so a$b$c becomes aEb$c. A language outside the known range, 7
// here, leaves the name as it was instead of failing.
TEST_F(FilelocTest, LanguageMarkers) {
  for (int language = 0; language <= 4; ++language) {
    g_Settings.language = language;
    EXPECT_EQ(FILELOC_languagepath(FILELOC_row(1)->name), "small_E.FFN") << language;
    EXPECT_EQ(FILELOC_languagepath("words_$$$.txt"), "words_ENG.txt") << language;
    EXPECT_EQ(FILELOC_languagepath("a$b$c"), "aEb$c") << language;
  }
  g_Settings.language = 7;
  EXPECT_EQ(FILELOC_languagepath("small_$.FFN"), "small_$.FFN");
  EXPECT_EQ(FILELOC_languagepath("words_$$$.txt"), "words_$$$.txt");
}

// Pins the row and location tables, whose numbers other code passes around as plain integers.
// Names can't be worked out from ids: row 80 is crt0001.FSH and row 81 is crt0010.FSH, so
// inserting or dropping a row would shift the names after it.
TEST(FilelocTables, RowsAsListed) {
  struct Row {
    int id;
    const char* name;
    int location;
  };
  const Row rows[] = {
      {0, "x", 22},           {1, "small_$.FFN", 36},    {3, "standard_$.FFN", 36}, {5, "btnshape.fsh", 35},
      {11, "loading.fsh", 35}, {12, "cardbook.viv", 17},  {16, "fe_home.fsh", 28},   {22, "0080.FSH", 28},
      {36, "0094.FSH", 28},   {37, "tbar_100.FSH", 28},  {78, "tbar_141.FSH", 28},  {79, "crt0000.FSH", 28},
      {80, "crt0001.FSH", 28}, {81, "crt0010.FSH", 28},  {186, "crt0531.FSH", 28},  {189, "ig_team.FSH", 28},
      {190, "facegui0.FSH", 37}, {200, "hair.FSH", 37},  {201, "FRONT.ENG", 20},    {206, "FRONT.ENG", 20},
      {211, "GAMETEXT.FRE", 20}, {230, "SPORTS.ENG", 20}, {231, "JERSEYS.VIV", 6},  {232, "GAMEDATA.TMP", 0},
      {233, "PLYRSPCH.BIG", 10}, {234, "PLYRSPCH.IDX", 21}, {238, "REVENTE.EVT", 21}, {239, "AUDPBPE.BIG", 13},
      {242, "SWEDISH.BIG", 8}, {253, "FINNISH.EVT", 21}, {254, "MENU01.ASF", 11},   {265, "MENU7.ASF", 11},
      {266, "DITTIES.VIV", 18}, {268, "DITTIES.NFO", 21}, {272, "MENULOOP.AST", 16}, {273, "FEBANK_P.ABK", 21},
      {274, "FEBANK_P.AST", 16}, {285, "MONORINK.FX", 21}, {287, "BPHOTO.VIV", 15},  {289, "SCHED_M.DAT", 27},
      {292, "XSELL.MAD", 5},  {293, "CITIES.FSH", 34},   {294, "DRILL.BIN", 4},     {312, "UNIFORMS.VIV", 4},
      {316, "POTATO.VIV", 12}, {320, "gamechat_$.ffn", 31}, {329, "network.fsh", 29}, {330, "PSTATS.PC", 12},
      {333, "TEAM.UGG", 16},
  };
  for (const Row& row : rows) {
    const FileRow* found = FILELOC_row(row.id);
    // An assertion that stops the test, because the next lines read through the pointer.
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->id, row.id);
    EXPECT_STREQ(found->name, row.name) << row.id;
    EXPECT_EQ(found->location, row.location) << row.id;
  }
  // Row 333 is the last one, so the first id past it has to give null and not the memory after the
  // table.
  EXPECT_EQ(FILELOC_row(334), nullptr);
  struct Location {
    int code;
    const char* name;
    int parent;
  };
  // An archive names the location it sits in as its parent, as BG.VIV (23) does with 6, while a
  // top location names itself, as 0, 21 and 22 do. Code that climbs the parents must stop when a
  // location is its own parent, or it would loop.
  const Location locations[] = {{0, ".", 0},          {21, "REQUIRED\\AUDMISC", 21}, {22, "", 22},
                                {23, "BG.VIV", 6},    {27, "LEG_SCHEDS.VIV", 12},    {30, "GAMEDATA.VIV", 7},
                                {35, "REQUIRED.VIV", 16}, {38, "KORUND.VIV", 4}};
  for (const Location& location : locations) {
    EXPECT_STREQ(FILELOC_location(location.code)->name, location.name);
    EXPECT_EQ(FILELOC_location(location.code)->parent, location.parent);
  }
}

// The base flag is 0 for a file in the game folder and 1 for one in the install folder. Members
// follow their archive: row 5 belongs to location 35 and row 1 to location 36, so each row shows
// the same flag as its location. Row 294 is a loose file and is judged by itself. Row 295 reads 1
// although the test writes only the three files above, so a 1 does not prove that the file exists.
TEST_F(FilelocTest, BaseFlagsFollowWhereFilesLie) {
  writeArchive(game / "REQUIRED" / "REQUIRED.VIV", {{"btnshape.fsh", {1}}});
  writeArchive(install / "REQUIRED" / "FONT.VIV", {{"small_E.FFN", {2}}});
  writeFile(game / "GAMEDATA" / "DRILL.BIN", {3});
  FILELOC_start();
  EXPECT_EQ(FILELOC_location(35)->base, 0);
  EXPECT_EQ(FILELOC_location(36)->base, 1);
  EXPECT_EQ(FILELOC_row(5)->base, 0);
  EXPECT_EQ(FILELOC_row(1)->base, 1);
  EXPECT_EQ(FILELOC_row(294)->base, 0);
  EXPECT_EQ(FILELOC_row(295)->base, 1);
}

// Rows 5 and 6 share one archive and row 1 lives in another, so the sequence covers staying in an
// archive and then switching. The font member is stored under the table's own spelling,
// small_$.FFN, with the marker not replaced, and row 1 still finds it.
TEST_F(FilelocTest, RowsOfOneArchiveOpenItOnce) {
  writeArchive(game / "REQUIRED" / "REQUIRED.VIV", {{"btnshape.fsh", {1}}, {"btnframe.fsh", {2}}});
  writeArchive(game / "REQUIRED" / "FONT.VIV", {{"small_$.FFN", {3}}});
  FILELOC_start();
  void* first = FILELOC_loadrow(5, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*static_cast<uint8_t*>(first), 1);
  // Kept as a string of its own so that it can be compared with the current archive after later
  // loads.
  const std::string opened = FILELOC_currentarchive();
  // Kept open (and mapped): the second row is read without opening the file again.
  fs::remove(game / "REQUIRED" / "REQUIRED.VIV");
  void* second = FILELOC_loadrow(6, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(*static_cast<uint8_t*>(second), 2);
  EXPECT_EQ(FILELOC_currentarchive(), opened);
  void* font = FILELOC_loadrow(1, 0);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(*static_cast<uint8_t*>(font), 3);
  EXPECT_NE(FILELOC_currentarchive(), opened);
  // A row with no file behind it gives null and leaves the decision to the caller.
  EXPECT_EQ(FILELOC_loadrow(7, 0), nullptr);
  // Each load gives the caller a block of its own, which stays valid after another archive has
  // been opened and must be freed with MEM_free.
  MEM_free(first);
  MEM_free(second);
  MEM_free(font);
}

// Opening plain finds plain.viv, and the current archive is then recorded with the extension. A
// failed open does not fall back to the archive opened before: the recorded name becomes empty, so
// later member lookups can't read from the old one by mistake.
TEST_F(FilelocTest, OpenArchiveAppendsItsExtension) {
  writeArchive(game / "plain.viv", {{"m", {1}}});
  FILELOC_start();
  ASSERT_NE(FILELOC_openarchive((game / "plain").c_str()), nullptr);
  EXPECT_EQ(FILELOC_currentarchive(), (game / "plain.viv").string());
  EXPECT_EQ(FILELOC_openarchive((game / "none").c_str()), nullptr);
  EXPECT_EQ(FILELOC_currentarchive(), "");
}

// Loaded text can be used as a C string, even by code that reads a few bytes ahead, because four
// zero bytes follow the last character. The block is exactly that much longer: abc takes 7 bytes
// and defg takes 8. For a packed member the zeros follow the unpacked text, not the packed bytes.
TEST_F(FilelocTest, TextMembersEndInFourZeroBytes) {
  writeArchive(game / "DB" / "tuning.viv", {{"plain.txt", textOf("abc")}, {"packed.txt", packedOf(textOf("defg"))}});
  FILELOC_start();
  for (const char* member : {"plain.txt", "packed.txt"}) {
    char* text = FILELOC_loadtext(member, "DB/tuning.viv", 0);
    ASSERT_NE(text, nullptr) << member;
    size_t length = std::strlen(text);
    EXPECT_EQ(MEM_size(text), static_cast<int32_t>(length) + 4);
    EXPECT_EQ(bytesAt(text + length, 4), Bytes(4, 0));
    MEM_free(text);
  }
  EXPECT_EQ(FILELOC_loadtext("missing.txt", "DB/tuning.viv", 0), nullptr);
  EXPECT_EQ(FILELOC_loadtext("plain.txt", "DB/none.viv", 0), nullptr);
  // The archive is preloaded under one spelling and asked for with other case and slashes. The
  // text must end in the same four zeros as when it was read from disk.
  FILELOC_preload("DB/tuning.viv");
  char* text = FILELOC_loadtext("plain.txt", "DB\\TUNING.VIV", 0);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(bytesAt(text + 3, 4), Bytes(4, 0));
  MEM_free(text);
}

// The same name exists in both places with different text, so the contents tell which copy was
// served. The archive's copy is stored packed and arrives unpacked, 16 bytes long. Once the
// archives are purged, slot 0 shows the empty name again and the same call reads the 13 bytes on
// disk.
TEST_F(FilelocTest, LoadsLookInThePreloadedArchivesFirst) {
  writeArchive(game / "pre.viv", {{"shared.txt", packedOf(textOf("from the archive"))}});
  writeFile(game / "shared.txt", textOf("from the disk"));
  FILELOC_start();
  FILELOC_preload("pre.viv");
  EXPECT_EQ(FILELOC_preloaded(0).Name(), "pre.viv");
  void* block = FILELOC_load("shared.txt", 0);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(bytesAt(block, 16), textOf("from the archive"));
  MEM_free(block);
  FILELOC_purgepreload();
  EXPECT_EQ(FILELOC_preloaded(0).Name(), CPreloadedArchive::kEmptyName);
  block = FILELOC_load("shared.txt", 0);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(bytesAt(block, 13), textOf("from the disk"));
  MEM_free(block);
}

// Opening an archive makes its members reachable by bare name, with no archive given in the call.
// For a name found nowhere both loaders return null; FILELOC_load is the one whose error message
// is expected, and the message contains the requested name.
TEST_F(FilelocTest, MembersOfOpenArchivesAreFoundByName) {
  writeArchive(game / "GUI" / "BG.VIV", {{"backdrop.fsh", packedOf(textOf("backdrop"))}});
  FILELOC_start();
  ASSERT_NE(FILELOC_openarchive("GUI/BG.VIV"), nullptr);
  void* packed = FILELOC_loadpack("backdrop.fsh", 0);
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(bytesAt(packed, 8), textOf("backdrop"));
  MEM_free(packed);
  EXPECT_EQ(FILELOC_loadquiet("nothing.fsh", 0), nullptr);
  EXPECT_EQ(FILELOC_load("nothing.fsh", 0), nullptr);
  EXPECT_NE(capturedErrors().find("FILE_load - unable to open file nothing.fsh"), std::string::npos);
}

// The user's folders are built from FILELOC_userdir, which already ends in a slash. For location
// 4, the folder DRILL.BIN is read from, the second argument picks the root: true gives the install
// folder and false the game folder. The loop checks that the user's subfolders are on disk, since
// this test creates none of them itself.
TEST_F(FilelocTest, FoldersOfTheUser) {
  FILELOC_start();
  const std::string user = FILELOC_userdir();
  EXPECT_EQ(FILELOC_makepath(FILELOC_USER, true), user + "USER/");
  EXPECT_EQ(FILELOC_makepath(FILELOC_DB, false), user + "DB/");
  EXPECT_EQ(FILELOC_makepath(4, true), install.string() + "/GAMEDATA/");
  EXPECT_EQ(FILELOC_makepath(4, false), game.string() + "/GAMEDATA/");
  for (const char* folder : {"USER/menu tunes", "USER/ditties/FIGHT", "USER/ditties/TIME_RUNNING_OUT", "DB"})
    EXPECT_TRUE(fs::is_directory(user + folder)) << folder;
}

}  // namespace
