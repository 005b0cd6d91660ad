/*
 * Checks how SAVEGAME_scan turns the files of the user folder into the global lists g_SavedGames
 * and g_Highlights. Each test writes small header files, scans for one tag and reads that tag's
 * list. The lists outlive a scan, so a test must write its files first and then scan before it
 * reads any entry.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "cmn/ai/savegame.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/app/game_main.h"
#include "temp_home.h"

namespace {

// Writes a save header: kind tag, version 1, then the entry bytes at offset 12.
void writeSave(const std::string& name, uint32_t tag, const char* entry, size_t size = SAVEGAME_HEADER) {
  // The zero fill leaves every byte that is not set below at 0. The entry text must fit in what
  // remains after offset 12.
  uint8_t header[SAVEGAME_HEADER] = {};
  std::memcpy(header, &tag, sizeof(tag));
  header[4] = SAVEGAME_VERSION;
  std::memcpy(header + 12, entry, std::strlen(entry));
  std::ofstream file(FILELOC_makepath(FILELOC_USER, false) + name, std::ios::binary);
  // A size below SAVEGAME_HEADER cuts the file short: 20 keeps the 12 leading bytes and 8 of the
  // entry. A larger size would read past the array.
  file.write(reinterpret_cast<const char*>(header), static_cast<std::streamsize>(size));
}

// Takes the whole fixed field without stopping at a zero byte, so the expected texts are padded
// with dots to 12 characters.
std::string entryText(const SavedGameEntry& entry) {
  return std::string(reinterpret_cast<const char*>(entry.data), sizeof(entry.data));
}

class SaveScan : public ::testing::Test {
 protected:
  void SetUp() override { FILELOC_start(); }
  void TearDown() override { FILE_shutdown(); }
  TempHome home;
};

TEST_F(SaveScan, ListsMatchingSavesByTheirNumber) {
  writeSave("ZYVSG105.GAM", SAVEGAME_TAG_GAME, "first match!");
  // The lower-case name must be found too: 142 fills entry 42.
  writeSave("zyvsg142.gam", SAVEGAME_TAG_GAME, "second one..");
  writeSave("ZYVSG107.GAM", SAVEGAME_TAG_HLIT, "wrong kind..");  // kind differs: skipped
  writeSave("ZYVSG108.GAM", SAVEGAME_TAG_GAME, "too short...", 20);
  writeSave("ZYVSG012.GAM", SAVEGAME_TAG_GAME, "not 1??.....");  // outside the pattern
  writeSave("ZYVSG199.GAM", SAVEGAME_TAG_GAME, "past the end");  // entry 99 does not exist
  writeSave("ZYVSG1AB.GAM", SAVEGAME_TAG_GAME, "not a number");

  SAVEGAME_scan(SAVEGAME_TAG_GAME);

  EXPECT_EQ(g_SavedGames.count, 2);
  EXPECT_EQ(g_SavedGames.selection, -1);
  EXPECT_EQ(entryText(g_SavedGames.entries[5]), "first match!");
  EXPECT_EQ(entryText(g_SavedGames.entries[42]), "second one..");
  // A zero first byte marks an entry that no file filled.
  EXPECT_EQ(g_SavedGames.entries[7].data[0], 0);
  EXPECT_EQ(g_SavedGames.entries[98].data[0], 0);
}

// The last two digits choose the entry whatever the first digit is: 007 gives 7 and 249 gives 49,
// while 050 gives 50, one past the last entry.
TEST_F(SaveScan, HighlightsTakeAnyThreeDigitsUpToFortyNine) {
  writeSave("ZYVSG007.HLT", SAVEGAME_TAG_HLIT, "a highlight.");
  writeSave("ZYVSG249.HLT", SAVEGAME_TAG_HLIT, "last entry..");
  writeSave("ZYVSG050.HLT", SAVEGAME_TAG_HLIT, "past the end");
  writeSave("ZYVSG008.HLT", SAVEGAME_TAG_GAME, "wrong kind..");

  SAVEGAME_scan(SAVEGAME_TAG_HLIT);

  EXPECT_EQ(g_Highlights.count, 2);
  EXPECT_EQ(entryText(g_Highlights.entries[7]), "a highlight.");
  EXPECT_EQ(entryText(g_Highlights.entries[49]), "last entry..");
  EXPECT_EQ(g_Highlights.entries[8].data[0], 0);
}

TEST_F(SaveScan, AnEmptyFolderClearsAnEarlierList) {
  writeSave("ZYVSG101.GAM", SAVEGAME_TAG_GAME, "will go.....");
  SAVEGAME_scan(SAVEGAME_TAG_GAME);
  ASSERT_EQ(g_SavedGames.count, 1);
  std::remove((FILELOC_makepath(FILELOC_USER, false) + "ZYVSG101.GAM").c_str());
  // The second scan must reset both the count and the entry that the first one filled.
  SAVEGAME_scan(SAVEGAME_TAG_GAME);
  EXPECT_EQ(g_SavedGames.count, 0);
  EXPECT_EQ(g_SavedGames.entries[1].data[0], 0);
}

}  // namespace
