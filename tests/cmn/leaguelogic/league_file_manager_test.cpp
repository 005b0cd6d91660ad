/*
 * Checks saving, loading, deleting and listing of league files against real files in the database
 * folder. The fixture prepares the records tables and that folder, and the tests read file bytes
 * directly to see whether a save touched them. Listing takes two steps: CountLeagues picks a file
 * type and remembers it, then the name and info calls go by index within that type, so a count has
 * to come first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "cmn/db_/db_league_file.h"
#include "cmn/league/records/records_fixture.h"
#include "cmn/leaguelogic/league_file_manager.h"
#include "platform/files/fileloc.h"

namespace {

class LeagueFileManagerTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    FILELOC_initfolders();
    folder = FILELOC_makepath(FILELOC_DB, false);
    std::filesystem::create_directories(folder);
  }
  // Joins without a separator, so the folder from FILELOC_makepath has to end in one.
  std::string Path(const std::string& file) const { return folder + file; }
  std::string Bytes(const std::string& file) const {
    std::ifstream in(Path(file), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Counts first, because GetLeagueName takes only an index and answers for the type counted last.
  // Returning a set keeps the tests independent of the order in which files are found.
  std::set<std::string> Names(LeagueFileManager& manager, int32_t type) {
    int32_t count = -1;
    EXPECT_EQ(manager.CountLeagues(type, &count), 0);
    std::set<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
      char name[64] = {};
      manager.GetLeagueName(i, name, sizeof name);
      names.insert(name);
    }
    return names;
  }
  std::string folder;
};

// A manager whose kinds lie past the last one.
class PastTheKinds : public LeagueFileManager {
 public:
  // The mapping test below goes no higher than kind 8, so 9 lies just past the end.
  int32_t MapLeagueType(int32_t) const override { return 9; }
};

}  // namespace

// The mapping is no plain offset: types 1 and 2 swap to kinds 2 and 1, type 3 goes to 5 and type 4
// to 3. Types outside 1 to 7, negative ones included, give kind 0.
TEST_F(LeagueFileManagerTest, FileTypesMapToTheirKinds) {
  LeagueFileManager manager;
  const int32_t kinds[12] = {0, 2, 1, 5, 3, 6, 7, 8, 0, 0, 0, 0};  // file types 0..9, -1, 40
  const int32_t types[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, 40};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(manager.MapLeagueType(types[i]), kinds[i]) << types[i];
  // League types 2..8 pass their type minus one: the playoffs-only league saves ".pla".
  EXPECT_EQ(manager.MapLeagueType(LeagueFileManager_FileTypeOf(2)), 2);
  EXPECT_EQ(manager.MapLeagueType(LeagueFileManager_FileTypeOf(3)), 1);
}

TEST_F(LeagueFileManagerTest, SaveModeOneKeepsAnExistingFileAndModeZeroRewritesIt) {
  LeagueFileManager manager;
  ASSERT_EQ(manager.SaveLeague(3, "Dynasty", 0), 0);
  const std::string first = Bytes("Dynasty.dyn");
  ASSERT_FALSE(first.empty());
  // A change to a saved table: mode 1 leaves the file, mode 0 takes it.
  Run("insert into 'ERFL' set 'ERFL'.'XDNI' = %d4\n", 4321);
  // The result is 0 although nothing is written, so it doesn't tell a caller that the old file
  // stayed.
  EXPECT_EQ(manager.SaveLeague(3, "Dynasty", 1), 0);
  EXPECT_EQ(Bytes("Dynasty.dyn"), first);
  EXPECT_EQ(manager.SaveLeague(3, "Dynasty", 0), 0);
  EXPECT_NE(Bytes("Dynasty.dyn"), first);
  // Read back: the table as saved.
  Empty("'ERFL'");
  // With the table empty here, the row counted after the load can only come from the file.
  ASSERT_EQ(CountRows("ERFL"), 0);
  EXPECT_EQ(manager.LoadLeague(3, "Dynasty"), 0);
  EXPECT_EQ(CountRows("ERFL"), 1);
  EXPECT_EQ(manager.DeleteLeague(3, "Dynasty"), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("Dynasty.dyn")));
  EXPECT_NE(manager.LoadLeague(3, "Dynasty"), 0) << "a missing file is reported";
}

TEST_F(LeagueFileManagerTest, CountThenNameListsTheRememberedTypesFiles) {
  LeagueFileManager manager;
  ASSERT_EQ(manager.SaveLeague(4, "Cup A", 0), 0);
  ASSERT_EQ(manager.SaveLeague(4, "Cup B", 0), 0);
  ASSERT_EQ(manager.SaveLeague(2, "Season", 0), 0);
  EXPECT_EQ(Names(manager, 4), (std::set<std::string>{"Cup A", "Cup B"}));
  EXPECT_EQ(LeagueFileManager::RememberedType(), 4);
  EXPECT_EQ(Names(manager, 2), (std::set<std::string>{"Season"}));
  EXPECT_EQ(Names(manager, 5), (std::set<std::string>{}));
  // Type 5 was counted last and has no files, so index 3 is past the end.
  char untouched[8] = "kept";
  manager.GetLeagueName(3, untouched, sizeof untouched);
  EXPECT_STREQ(untouched, "kept") << "fewer files leave the buffer";
  LeagueFileInfo info{};
  int32_t count = 0;
  // Makes type 4 the remembered type again; its two cups then have indices 0 and 1.
  manager.CountLeagues(4, &count);
  ASSERT_TRUE(manager.GetLeagueInfo(0, &info));
  EXPECT_GT(info.size, 516u);
  EXPECT_GT(info.modified, 1600000000);
  EXPECT_TRUE(std::string(info.name) == "Cup A" || std::string(info.name) == "Cup B");
  EXPECT_FALSE(manager.GetLeagueInfo(2, &info)) << "no third file";
  EXPECT_FALSE(manager.GetLeagueInfo(0, nullptr));
}

TEST_F(LeagueFileManagerTest, KindsPastTheLastCountNothing) {
  LeagueFileManager manager;
  ASSERT_EQ(manager.SaveLeague(0, "Exhibition", 0), 0);
  PastTheKinds past;
  // A type 0 file exists, yet the count must be 0. Starting from -1 shows that the 0 is really
  // written.
  int32_t count = -1;
  EXPECT_EQ(past.CountLeagues(0, &count), 0);
  EXPECT_EQ(count, 0);
  char name[16] = "kept";
  past.GetLeagueName(0, name, sizeof name);
  EXPECT_STREQ(name, "kept");
  LeagueFileInfo info{};
  EXPECT_FALSE(past.GetLeagueInfo(0, &info));
}
