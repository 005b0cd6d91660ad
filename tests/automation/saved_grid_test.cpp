// Saving a statistics grid: the numbered names in the user folder's
// statistics folder, the messages, the file read back, and name words that
// would put the file elsewhere or read arguments never passed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/components/grid_control.h"
#include "host/files/file_path.h"
#include "page_object.h"
#include "platform/files/fileloc.h"
#include "platform/memory/memory.h"
#include "platform/text/wordapi.h"
#include "test_manager.h"
#include "word_table.h"

namespace {

using namespace host::com;
namespace fs = std::filesystem;

class SavedGrid : public ::testing::Test {
 protected:
  // Each test has a user folder of its own (tests may run side by side).
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    const char* previous = std::getenv("XDG_DATA_HOME");
    savedDataHome = previous ? previous : "";
    hadDataHome = previous != nullptr;
    char pattern[] = "/tmp/gelvaro-saved-grid-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dataHome = pattern;
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    host::setPathRoots("", "", "");
    FILELOC_initfolders();
    folder = FILELOC_makepath(FILELOC_USER, false) + "Saved Grids";
    fs::remove_all(folder);
    LoadWords("%s\\teams%d.txt");
    grid = host::GridControl::Create();
  }
  void TearDown() override {
    grid->Release();
    fs::remove_all(dataHome);
    if (hadDataHome)
      setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    host::setPathRoots("", "", "");
    WORDAPI_freetables();
  }
  void LoadWords(const std::string& teamNames) {
    WORDAPI_freetables();
    std::vector<tools::Word> words;
    for (int n = 0; n < 500; ++n) words.push_back({"WORD_" + std::to_string(n), "w" + std::to_string(n)});
    words[486].text = "Saved Grids";
    words[487].text = teamNames;
    words[488].text = "%s/players%d.txt";
    words[489].text = "No free player file";
    words[490].text = "No free team file";
    words[491].text = "Not saved";
    words[492].text = "Saved as %s.";
    std::vector<uint8_t> packed = tools::packWords(tools::buildKeyedWords(words));
    ASSERT_TRUE(WORDAPI_readmember(0, 0, packed.data(), packed.size()));
  }
  void Touch(const std::string& name) {
    fs::create_directories(folder);
    std::ofstream(folder + "/" + name) << "x";
  }
  std::string FreeName(int32_t kind) {
    char dir[SAVE_PATH_BYTES], name[SAVE_PATH_BYTES];
    const HRESULT found = manager.FindFreeSaveFileName(kind, dir, name);
    EXPECT_EQ(std::string(dir), folder);
    return found == S_OK ? std::string(name) : "(none)";
  }

  TestManager manager;
  host::GridControl* grid = nullptr;
  std::string folder;
  std::string dataHome, savedDataHome;
  bool hadDataHome = false;
};

TEST_F(SavedGrid, TheFirstNumberNotYetAFileIsFree) {
  EXPECT_EQ(FreeName(0), "teams1.txt");
  EXPECT_TRUE(fs::is_directory(folder)) << "the folder is made";
  for (const char* name : {"teams1.txt", "teams2.txt", "teams3.txt", "teams5.txt"}) Touch(name);
  EXPECT_EQ(FreeName(0), "teams4.txt");
  EXPECT_EQ(FreeName(1), "players1.txt");
}

TEST_F(SavedGrid, NinetyNineFilesLeaveNoNameAndSayWhichKind) {
  for (int n = 1; n <= 99; ++n) {
    Touch("teams" + std::to_string(n) + ".txt");
    Touch("players" + std::to_string(n) + ".txt");
  }
  EXPECT_EQ(FreeName(0), "(none)");
  BSTR message = nullptr;
  EXPECT_EQ(manager.SaveTeamStatsGrid(grid, &message), S_FALSE);
  EXPECT_EQ(ansi(message), "No free team file");
  EXPECT_EQ(manager.SavePlayerStatsGrid(grid, &message), S_FALSE);
  EXPECT_EQ(ansi(message), "No free player file");
  EXPECT_EQ(manager.SaveViewRosterStatsGrid(grid, &message), S_FALSE);
  EXPECT_EQ(ansi(message), "No free player file");
  PageHolder page;
  message = nullptr;
  EXPECT_EQ(manager.SaveTeamStatsGrid(page.page, &message), S_FALSE);
  EXPECT_EQ(message, nullptr);
}

// The file holds the captions and the rows' shown texts, tab-separated; the
// next save takes the next number.
TEST_F(SavedGrid, ASavedGridReadsBackAsItsRows) {
  grid->SetColumn(0, "", 1);
  grid->SetColumn(1, "Team", 0);
  grid->SetColumn(2, "GP", 1);
  const char* cells[][3] = {{"1", "Anchors", "82"}, {"2", "Bells", "81"}};
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 3; ++column) grid->SetCell(row, column, cells[row][column], host::GRID_SHOWN_TEXT);
  BSTR message = nullptr;
  ASSERT_EQ(manager.SaveTeamStatsGrid(grid, &message), S_OK);
  // The message names the file as this machine does.
  EXPECT_EQ(ansi(message), "Saved as teams1.txt.  " + folder + "/teams1.txt");
  std::stringstream text;
  text << std::ifstream(folder + "/teams1.txt").rdbuf();
  EXPECT_EQ(text.str(), "\tTeam\tGP\n1\tAnchors\t82\n2\tBells\t81\n");
  ASSERT_EQ(manager.SaveTeamStatsGrid(grid, &message), S_OK);
  EXPECT_EQ(ansi(message), "Saved as teams2.txt.  " + folder + "/teams2.txt");
  EXPECT_TRUE(fs::exists(folder + "/teams2.txt"));
}

// Name words with conversions the caller does not pass, or that name a file
// outside the folder, give way to the built-in name.
TEST_F(SavedGrid, HostileNameWordsFallBackToTheBuiltInName) {
  for (const char* word : {"%s\\%s%d", "%d%s", "%s%n%d", "/tmp/x%d", "%s\\..\\x%d.txt", "%s\\sub\\x%d", "plain"}) {
    LoadWords(word);
    EXPECT_EQ(FreeName(0), "teamstats1.txt") << word;
  }
}

}  // namespace
