// The save on quit: the slot's file written from the match's snapshot with
// the save fields set for the write only, the saved-games list's entry, the
// message words, and the refusals that write nothing.
#include "gamemenu/pause_save.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cmn/ai/game_setup.h"
#include "cmn/ai/milestone/milestone.h"
#include "cmn/ai/milestone/savestate.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "menu_render_rig.h"
#include "platform/app/game_main.h"
#include "platform/files/fileloc.h"

namespace {

// Saves a prepared match through GMSaveMatch and checks the file, the saved-games list, the global
// set-up and the message word. The fixture builds the match state and takes the snapshot a save
// depends on, so a test can remove one condition and expect a refusal. The call returns 0 when the
// file was written and 1 when nothing was saved.
std::vector<int> pauseSaveWordsAsked;
// Records each number asked for, which shows the message chosen without reading the screen: 760
// after a save, 1079 after a refusal.
const char* pauseSaveWord(int n) {
  pauseSaveWordsAsked.push_back(n);
  return n == GM_SAVE_WORD_SAVED ? "Saved as %s" : "Not saved";
}

// A file that cannot be opened gives an empty vector, so the size check in the caller fails before
// any offset is read.
std::vector<uint8_t> pauseSaveFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class GMPauseSave : public MenuRenderRig {
 protected:
  // The order matters: the state and skaters exist before the snapshot is taken, and
  // Milestone_Create comes before it too. The globals are reset because they outlast a test.
  void SetUp() override {
    MenuRenderRig::SetUp();
    FILELOC_initfolders();
    g_GameSetup = {};
    GAME_ResetState();
    SKATER_CreateAll();
    Milestone_Create();
    Milestone_TakeSnapshot();
    g_SavedGames = {};
    pauseSaveWordsAsked.clear();
    GMUTILSetWordSource(pauseSaveWord);
  }
  void TearDown() override {
    GMUTILSetWordSource(nullptr);
    Milestone_Destroy();
    SKATER_DestroyAll();
    MenuRenderRig::TearDown();
  }
};

// Slot 0 asks for a new save: with 3 entries the number is 3 + 100 = 103 and the list entry is
// index 3. The count itself stays 3.
TEST_F(GMPauseSave, ANewSaveTakesCountPlus100AndWritesTheMatchWithTheSaveFieldsForTheWriteOnly) {
  g_SavedGames.count = 3;
  // These values differ from what the save writes, so the comparison with the copy proves that
  // each was put back.
  g_GameSetup.data.savedFileTag = 0x12345678;
  g_GameSetup.data.saveSlot = 7;
  g_GameSetup.data.networkSessionKind = 2;
  std::snprintf(g_GameSetup.data.description, sizeof g_GameSetup.data.description, "%s", "before");
  const GameData before = g_GameSetup.data;

  ASSERT_EQ(GMSaveMatch(0, "evening derby at home", 0), 0);

  EXPECT_EQ(std::memcmp(&before, &g_GameSetup.data, sizeof before), 0) << "the set-up is as it was";
  EXPECT_EQ(g_SavedGames.count, 3);
  // The list name is the description in capitals, cut to 12 characters.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_SavedGames.entries[3].data), 12), "EVENING DERB");
  EXPECT_EQ(g_SavedGames.entries[3].terminator, 0);
  const std::string path = FILELOC_makepath(3, false) + "ZYVSG103.GAM";
  EXPECT_EQ(std::string(GMSavedMatchPath(103)), path);
  const std::vector<uint8_t> file = pauseSaveFile(path);
  ASSERT_EQ(file.size(), static_cast<size_t>(SAVESTATE_BYTES));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + SAVESTATE_DESCRIPTION_OFFSET)),
            "evening derby at home");
  const uint8_t* setup = file.data() + SAVESTATE_SETUP_OFFSET;
  // The tag 0x47414D45 is stored low byte first, so its bytes read as EMAG. The 16-bit fields
  // below are put together in the same order.
  EXPECT_EQ(std::memcmp(setup + 3428, "EMAG", 4), 0) << "the kind word";
  EXPECT_EQ(setup[3432] | setup[3433] << 8, 1) << "the state";
  EXPECT_EQ(setup[3434] | setup[3435] << 8, 103) << "the slot";
  EXPECT_EQ(setup[3436], 1) << "the kind code";
  EXPECT_EQ(setup[3500], 0) << "no network mode";
  // The rest of the file is the match as it stands.
  std::vector<uint8_t> image;
  // Sets by hand the fields that the save sets for its write, then builds an image from the live
  // match. Equality over the whole file shows that nothing else differs.
  g_GameSetup.data.savedFileTag = 0x47414D45u;
  g_GameSetup.data.savedDataFlag = 1;
  g_GameSetup.data.saveSlot = 103;
  g_GameSetup.data.savedFileNumber = 1;
  std::snprintf(g_GameSetup.data.description, sizeof g_GameSetup.data.description, "%s", "evening derby at home");
  g_GameSetup.data.networkSessionKind = 0;
  ASSERT_TRUE(SAVESTATE_BuildImage(&image));
  EXPECT_TRUE(image == file);
  EXPECT_EQ(pauseSaveWordsAsked, std::vector<int>{760});
}

TEST_F(GMPauseSave, AGivenSlotKeepsItsNumberAndLeavesTheListAlone) {
  g_SavedGames.count = 2;
  ASSERT_EQ(GMSaveMatch(0, "Cup", 5), 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(FILELOC_makepath(3, false) + "ZYVSG005.GAM"));
  EXPECT_EQ(g_SavedGames.entries[2].data[0], 0);
}

// The first row uses slot 0, because only a new save needs room in the list. The other two name
// slot 9, so the list cannot be the cause of their refusal.
TEST_F(GMPauseSave, AFullListAFailedWriteOrNoSnapshotSaveNothingAndSayNotSaved) {
  struct Row {
    const char* failure;
    int slot;
  };
  const Row rows[] = {{"the list is full", 0}, {"the path is a folder", 9}, {"no snapshot", 9}};
  for (const Row& row : rows) {
    pauseSaveWordsAsked.clear();
    g_SavedGames.count = std::strcmp(row.failure, "the list is full") == 0 ? SAVEGAME_GAME_ENTRIES : 0;
    const std::string path = FILELOC_makepath(3, false) + "ZYVSG009.GAM";
    std::filesystem::remove_all(path);
    // A folder under the file's own name makes opening it for writing fail.
    if (std::strcmp(row.failure, "the path is a folder") == 0) std::filesystem::create_directory(path);
    if (std::strcmp(row.failure, "no snapshot") == 0) {
      // Creating the milestone state afresh discards the snapshot from SetUp. This row comes last
      // because no new snapshot is taken afterwards.
      Milestone_Destroy();
      Milestone_Create();
    }
    const auto listBefore = g_SavedGames;
    EXPECT_EQ(GMSaveMatch(0, "late", row.slot), 1) << row.failure;
    EXPECT_EQ(std::memcmp(&listBefore, &g_SavedGames, sizeof listBefore), 0) << row.failure;
    // Tests for a regular file and not for mere existence, since in the folder row the path does
    // exist.
    EXPECT_FALSE(std::filesystem::is_regular_file(path)) << row.failure;
    EXPECT_FALSE(std::filesystem::exists(FILELOC_makepath(3, false) + "ZYVSG199.GAM")) << row.failure;
    EXPECT_EQ(pauseSaveWordsAsked, std::vector<int>{1079}) << row.failure;
    std::filesystem::remove_all(path);
  }
}

}  // namespace
