/*
 * Exercises match start-up helpers by calling each one and checking what it prints or leaves in
 * globals. The statistics line is read back from captured stdout, while the saved-game tests write
 * small files into a temporary home and look at the resulting path and scan counts. The setup
 * record, modifier array and random state belong to the whole process, so a test that changes one
 * either puts it back or sets it before relying on it.
 */
#include "cmn/ai/director/director_init.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "cmn/ai/ai_random.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/savegame.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/app/game_main.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "temp_home.h"

namespace {

std::string printedLine(const char* tag, int32_t freeBefore) {
  testing::internal::CaptureStdout();
  DIR_PrintMemoryStats(tag, 0, freeBefore, 0);
  return testing::internal::GetCapturedStdout();
}

// The dot count is 26 less the tag's length, but never below 1: "EVInit" has 6 characters and gets
// 20 dots, while 26 or 30 characters still get one. Long tags are not cut.
TEST(DirPrintMemoryStats, PadsTheTagWithDotsToTwentySixColumnsAndAtLeastOne) {
  ASSERT_TRUE(CNSMem::Init());
  struct Row {
    std::string tag;
    int dots;
  };
  const Row rows[] = {{"EVInit", 20},
                      {std::string(24, 'a'), 2},
                      {std::string(25, 'b'), 1},
                      {std::string(26, 'c'), 1},
                      {std::string(30, 'd'), 1},
                      {"", 26}};
  for (const Row& row : rows) {
    std::string line = printedLine(row.tag.c_str(), 0);
    std::string head = "** " + row.tag + std::string(row.dots, '.') + "\tUsed = ";
    // rfind from position 0 matches only at the start of the line, and the tab in head proves that
    // no further dot follows.
    EXPECT_EQ(line.rfind(head, 0), 0u) << line;
  }
}

TEST(DirPrintMemoryStats, PrintsTheBytesUsedTheFreeBytesAndTheLargestBlockAfterTheStep) {
  ASSERT_TRUE(CNSMem::Init());
  // The extra 1234 makes the bytes used differ from zero, so a line that ignored freeBefore would
  // fail the sum below.
  int32_t freeBefore = MEM_totalfree(0) + 1234;
  std::string line = printedLine("DIR_Init", freeBefore);
  int used = 0;
  int freeAfter = 0;
  int block = 0;
  int time = -1;
  ASSERT_EQ(std::sscanf(line.c_str(), "** DIR_Init..................\tUsed = %d\tFree = %d\tblock = %d\ttime = %d\n",
                        &used, &freeAfter, &block, &time),
            4)
      << line;
  EXPECT_EQ(used + freeAfter, freeBefore);
  EXPECT_GT(block, 0);
  EXPECT_LE(block, freeAfter + MEM_HEADER_BYTES);
  EXPECT_GE(time, 0);
  // Whitespace at the end of a sscanf format also matches nothing, so the newline needs its own
  // check.
  EXPECT_EQ(line.back(), '\n');
}

// Writes a header and no body: the tag in bytes 0 to 3 in the machine's byte order, then the
// version in byte 4.
void writeSave(const std::string& name, uint32_t tag) {
  uint8_t header[SAVEGAME_HEADER] = {};
  std::memcpy(header, &tag, sizeof(tag));
  header[4] = SAVEGAME_VERSION;
  std::ofstream file(FILELOC_makepath(FILELOC_USER, false) + name, std::ios::binary);
  file.write(reinterpret_cast<const char*>(header), sizeof(header));
}

TEST(DirPrepareSavedGames, FormsThePathAndScansByStartKindAndNetworkSession) {
  TempHome home;
  FILELOC_start();
  writeSave("ZYVSG101.GAM", SAVEGAME_TAG_GAME);
  writeSave("ZYVSG001.HLT", SAVEGAME_TAG_HLIT);
  struct Row {
    uint16_t kind;
    uint8_t network;
    const char* file;
    bool gamesScanned;
    bool highlightsScanned;
  };
  // A highlight start scans nothing, and a network session drops only the saved games' scan. Slot
  // 42 appears as three digits, 042, and a new match has an empty path.
  const Row rows[] = {{GAMESETUP_NEW_MATCH, 0, "", true, true},
                      {GAMESETUP_SAVED_MATCH, 0, "ZYVSG042.GAM", true, true},
                      {GAMESETUP_HIGHLIGHT, 0, "ZYVSG042.HLT", false, false},
                      {GAMESETUP_NEW_MATCH, 1, "", false, true},
                      {GAMESETUP_HIGHLIGHT, 1, "ZYVSG042.HLT", false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.kind << " " << int(row.network));
    g_GameSetup.data.saveKind = row.kind;
    g_GameSetup.data.networkSessionKind = row.network;
    g_GameSetup.data.saveSlot = 42;
    // A count no scan leaves behind.
    g_SavedGames.count = -7;
    g_Highlights.count = -7;
    DIR_PrepareSavedGames();
    std::string expected = *row.file ? FILELOC_makepath(FILELOC_USER, false) + row.file : "";
    EXPECT_EQ(DIR_SavedGamePath(), expected);
    EXPECT_EQ(g_SavedGames.count, row.gamesScanned ? 1 : -7);
    EXPECT_EQ(g_Highlights.count, row.highlightsScanned ? 1 : -7);
  }
  // A network session byte left behind would put the frame step on network stepping.
  g_GameSetup = {};
  FILE_shutdown();
}

TEST(DirModifiers, AreOffUntilSetAndOutsideTheArray) {
  // Runs from one below the array to one past its end, so both out-of-range indexes must read as
  // off.
  for (int n = -1; n <= DIR_MODIFIERS; ++n) EXPECT_FALSE(DIR_IsModifierOn(n)) << n;
  g_GameModifiers[10] = 5;
  EXPECT_TRUE(DIR_IsModifierOn(10));
  g_GameModifiers[10] = 0;
}

TEST(CopyGameSettingWord, SeedsTheGameplayGeneratorSoTheSequenceRepeats) {
  g_GameSetup.data.matchSeed = 0x12345678;
  CopyGameSettingWord();
  EXPECT_EQ(g_AIRandomState, 0x12345678u);
  int first[8];
  for (int& value : first) value = AI_Random(32767);
  // Seeding again must rewind the generator, so the same eight draws come back in order.
  CopyGameSettingWord();
  for (int value : first) EXPECT_EQ(AI_Random(32767), value);
}

TEST(AIRandom, StepsTheStateAndScalesItsMiddleBitsIntoTheRange) {
  // From state 1: 1 x 0xBB40E62D + 1 = 0xBB40E62E; bits 8-23 are 0x40E6.
  g_AIRandomState = 1;
  // 0x40E6 is 16614; times 1000 and shifted right by 16 gives 253. The same scaling keeps a result
  // below its range, and a range of 1 can only give 0.
  EXPECT_EQ(AI_Random(1000), (0x40E6 * 1000) >> 16);
  EXPECT_EQ(g_AIRandomState, 0xBB40E62Eu);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(AI_Random(1), 0);
    int32_t value = AI_Random(7);
    EXPECT_GE(value, 0);
    EXPECT_LT(value, 7);
  }
}

}  // namespace
