/*
 * Checks how profile counters spread over twelve slots, 0 to 5 for side 0 and 6 to 11 for side 1,
 * and how they reach the profile file. The tests share the global g_GameSetup, so the fixtures
 * reset it before and after each one to keep counts from carrying over. The write tests load a
 * user record into a slot, count a goal, call PROFILE_WriteAll and then look at the file again.
 */
#include "cmn/ai/listeners/profile_stats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "cmn/ai/game_setup.h"
#include "cmn/ai/state/match_state.h"
#include "file_fixture.h"
#include "platform/files/fileloc.h"
#include "platform/profiles/userlog.h"
#include "platform/settings/settings.h"

namespace {

class ProfileCounters : public ::testing::Test {
 protected:
  void SetUp() override { GAMESETUP_Reset(&g_GameSetup); }
  void TearDown() override { GAMESETUP_Reset(&g_GameSetup); }
  // Every slot's word, to compare whole.
  static std::vector<int32_t> words(int word) {
    std::vector<int32_t> values;
    for (int slot = 0; slot < PROFILE_SLOTS; ++slot) values.push_back(PROFILE_Word(slot, word));
    return values;
  }
};

TEST_F(ProfileCounters, PairsRaiseTheUsersWordAndTheSidesNextWord) {
  PROFILE_CountGoal(7);  // the user of slot 7, side 1
  EXPECT_EQ(words(10), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(words(11), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}));
  // A negative code names only a side, -1 for side 0 and -2 for side 1, so the user's word stays
  // zero while the side's six slots rise.
  PROFILE_CountShot(-1);  // a team-0 player without a user
  EXPECT_EQ(words(13), std::vector<int32_t>(12, 0));
  EXPECT_EQ(words(14), (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
  PROFILE_CountHit(-2);
  EXPECT_EQ(words(22), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}));
}

TEST_F(ProfileCounters, SideOnlyCountersAndPlusMinus) {
  struct Row {
    void (*count)(int);
    int argument, word, side;
  } rows[] = {
      {PROFILE_CountAssist, 1, 12, 1},
      {PROFILE_CountFaceoff, 3, 19, 0},
      {PROFILE_CountFaceoffWon, -2, 20, 1},
      {PROFILE_CountPowerPlayGoalAgainst, 0, 27, 0},
      {PROFILE_CountShortHandedGoalAgainst, 1, 30, 1},
      {PROFILE_CountShortHanded, 0, 31, 0},
      {PROFILE_CountPowerPlay, 1, 32, 1},
  };
  for (const Row& row : rows) {
    // Rows must start from zero because some words are neighbours: word 19, raised by the face-off
    // row, has to read 0 again when the next row checks the word before 20.
    SetUp();
    row.count(row.argument);
    for (int slot = 0; slot < PROFILE_SLOTS; ++slot) {
      EXPECT_EQ(PROFILE_Word(slot, row.word), slot / 6 == row.side ? 1 : 0) << "word " << row.word;
      EXPECT_EQ(PROFILE_Word(slot, row.word - 1), 0) << "word " << row.word;
    }
  }
  SetUp();
  PROFILE_AddPenaltyMinutes(1, 7);
  EXPECT_EQ(words(23), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 7, 7, 7, 7, 7, 7}));
  PROFILE_AddPlusMinus(3, -1);
  PROFILE_AddPlusMinus(-1, 1);  // no user: nothing
  EXPECT_EQ(words(24), (std::vector<int32_t>{0, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(words(25), std::vector<int32_t>(12, 0));
}

TEST_F(ProfileCounters, CodesOutsideTheSlotsCountNothing) {
  const GameDynamicStats before = g_GameSetup.stats;
  // 12 is one past the last slot, -3 lies below the two side codes, and 2 is no side. Comparing
  // the whole block also catches a stray count in a word no other test reads.
  PROFILE_CountGoal(12);
  PROFILE_CountGoal(-3);
  PROFILE_CountAssist(2);
  PROFILE_AddPlusMinus(12, 1);
  EXPECT_EQ(std::memcmp(&before, &g_GameSetup.stats, sizeof before), 0);
}

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ProfileWrite : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    host::setPathRoots("", "", "");
    std::memset(&g_Settings, 0, sizeof g_Settings);
    FILELOC_initfolders();
    GAMESETUP_Reset(&g_GameSetup);
    GAME_ResetState();
    UserLogRecord record{};
    ASSERT_TRUE(USERLOG_read(2, &record));
    // Record 2 goes into slot 4, so a write that used the slot number instead of the record's own
    // number would miss it.
    std::memcpy(g_GameSetup.stats.userRecords[4], &record, sizeof record);
    PROFILE_CountGoal(4);
  }
  void TearDown() override {
    GAMESETUP_Reset(&g_GameSetup);
    FileSystemTest::TearDown();
  }
};

TEST_F(ProfileWrite, TheSlotsWithARecordNumberAreWrittenAtTheirNumbers) {
  EXPECT_EQ(PROFILE_WriteAll(), 1);
  UserLogRecord read{};
  ASSERT_TRUE(USERLOG_read(2, &read));
  int32_t goals = 0;
  std::memcpy(&goals, reinterpret_cast<const uint8_t*>(&read) + 4 * PROFILE_WORD_GOALS, sizeof goals);
  EXPECT_EQ(goals, 1);
}

TEST_F(ProfileWrite, AHighlightNeverWritesTheProfileFile) {
  const std::vector<uint8_t> before = fileBytes(USERLOG_path());
  // fileBytes returns an empty vector for a file it cannot open, so without this check two failed
  // reads would compare as equal.
  ASSERT_FALSE(before.empty());
  // The setup is otherwise the one that writes one record in the test above, so only the save kind
  // can bring the result to 0.
  g_GameSetup.data.saveKind = GAMESETUP_HIGHLIGHT;
  EXPECT_EQ(PROFILE_WriteAll(), 0);
  EXPECT_EQ(fileBytes(USERLOG_path()), before);
}

}  // namespace
