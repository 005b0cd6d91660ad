// The run's change list: one change a line, refused whole at a malformed line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cmn/ai/setup/setup_file.h"
#include "net/play/local_setup.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "temp_home.h"

namespace {

TEST(SetupChangeList, LinesGiveChangesWithMissingArgumentsZero) {
  std::vector<SetupChangeLine> changes;
  // The text mixes what the parser must pass over: a comment line, an empty line, leading spaces,
  // a trailing comment and a carriage return. "5 2 -3 0" becomes type 5 with arguments 2, -3 and
  // 0.
  ASSERT_TRUE(NETSETUP_ParseChangeList("# teams\n0 3\n\n  5 2 -3 0  # bias\n12\n9 1 2 3\r\n", &changes));
  ASSERT_EQ(changes.size(), 4u);
  EXPECT_EQ(changes[0].type, 0);
  EXPECT_EQ(changes[0].args[0], 3);
  EXPECT_EQ(changes[0].args[1], 0);
  EXPECT_EQ(changes[1].args[1], -3);
  EXPECT_EQ(changes[2].type, 12);
  EXPECT_EQ(changes[3].args[2], 3);
}

TEST(SetupChangeList, AMalformedLineRefusesTheWholeList) {
  // In order: a fourth argument, a word for the type, letters after a number, a number too large
  // for 32 bits, and a lone minus sign after a good line.
  const char* const bad[] = {"0 1 2 3 4\n", "zero 1\n", "4 1x\n", "4 99999999999\n", "1 2\n3 -\n"};
  for (const char* text : bad) {
    // The list starts with one entry, so it is empty afterwards only if the parser cleared it.
    std::vector<SetupChangeLine> changes = {{1, {1, 1, 1}}};
    EXPECT_FALSE(NETSETUP_ParseChangeList(text, &changes)) << text;
    EXPECT_TRUE(changes.empty()) << text;
  }
  std::vector<SetupChangeLine> none;
  // Empty text succeeds with no changes. Only the return value tells this from a refusal, which
  // also leaves the list empty.
  EXPECT_TRUE(NETSETUP_ParseChangeList("", &none));
  EXPECT_TRUE(none.empty());
}

}  // namespace

namespace {

// A scratch game folder with a default exhibition image; GELVARO_SETUP cleared after.
class HeadlessSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes the framework skip the test body, so no test runs without its
    // memory set up.
    ASSERT_TRUE(NSMEM_ensureinit());
    GAMESETUP_Reset(&g_GameSetup);
    std::filesystem::create_directories("setup");
    Write(SETUPFILE_DEFAULT, Image("harbour city", "north bay"));
  }
  // A set-up image of two teams (short names their first words) with empty lines.
  static std::string Image(const char* home, const char* away) {
    GameSetupBlock image;
    GAMESETUP_Reset(&image);
    for (int t = 0; t < 2; ++t) {
      GameSetupTeam& team = image.data.teams[t];
      std::snprintf(team.fullName, sizeof(team.fullName), "%s", t == 0 ? home : away);
      const char* full = t == 0 ? home : away;
      // The precision cuts at the first space: "harbour city" has 7 characters before it and gives
      // "harbour". A name without a space is copied whole, within the field's size.
      std::snprintf(team.name, sizeof(team.name), "%.*s", static_cast<int>(std::strcspn(full, " ")), full);
      std::memset(team.lines, SETUPFILE_EMPTY_SLOT, sizeof(team.lines));
    }
    // The length is passed explicitly because the image holds zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(&image), sizeof(image));
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a setting left behind would choose the file
    // for the next test. The client is destroyed as well, in case a test stopped with a session
    // open.
    unsetenv(SETUPFILE_SETTING);
    ConClient::Destroy();
    GAMESETUP_Reset(&g_GameSetup);
  }
  static void Write(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next call reads it. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Constructed before SetUp and destroyed after TearDown, so it lasts through both.
  TempHome home;
};

TEST_F(HeadlessSetup, AChangeListIsPlayedOverTheExhibitionThroughASessionThatCloses) {
  Write("changes.txt", "4 3 1\n6 21 2 # soft dump height\n5 2 -3\n");
  setenv(SETUPFILE_SETTING, "changes.txt", 1);
  ASSERT_TRUE(NETSETUP_SetUpHeadlessMatch(&g_GameSetup));
  EXPECT_EQ(ConClient::Instance(), nullptr);
  // "4 3 1" is what sets bit 9 of the rules word; the default image has it clear.
  EXPECT_EQ(g_GameSetup.data.rulesWord & (1u << 9), 1u << 9);
  EXPECT_EQ(g_GameSetup.data.sliders[2] >> 28, 2u);
  // "5 2 -3" leaves the two low nibbles three apart, 7 for team 0 and 10 for team 1.
  EXPECT_EQ(g_GameSetup.data.teamSettings[0] & 0xF, 7u);
  EXPECT_EQ(g_GameSetup.data.teamSettings[1] & 0xF, 10u);
  EXPECT_STREQ(g_GameSetup.data.teams[0].fullName, "HARBOUR CITY") << "names normalised as the session closed";
}

TEST_F(HeadlessSetup, AMalformedListOrAMissingExhibitionSetsNothingUp) {
  Write("changes.txt", "4 3 1\n6 x\n");
  setenv(SETUPFILE_SETTING, "changes.txt", 1);
  EXPECT_FALSE(NETSETUP_SetUpHeadlessMatch(&g_GameSetup));
  EXPECT_EQ(ConClient::Instance(), nullptr);
  // The first line is valid and would set this bit. It stays clear because the list is parsed
  // whole before a change is applied.
  EXPECT_EQ(g_GameSetup.data.rulesWord & (1u << 9), 0u);
  std::filesystem::remove(SETUPFILE_DEFAULT);
  // The refused run above can leave the exhibition's names in the block, so they are cleared
  // before checking that a missing image loads none.
  GAMESETUP_Reset(&g_GameSetup);
  Write("changes.txt", "4 3 1\n");
  EXPECT_FALSE(NETSETUP_SetUpHeadlessMatch(&g_GameSetup));
  EXPECT_EQ(g_GameSetup.data.teams[0].fullName[0], 0);
}

// Lines of the general channel, while a test listens.
std::string generalText;
void captureGeneral(int channel, const char* text) {
  // Pieces are joined in one string, so the test can search for both messages whatever the number
  // of calls.
  if (channel == PRINT_GENERAL) generalText += text;
}

TEST_F(HeadlessSetup, AFileThatIsNoSetupIsRefusedByNameAndTheExhibitionStays) {
  // A set-up description (words where a change list has numbers), and a name that opens nothing.
  Write("rough.setup.txt", "# played rough\nseed 20261216\ninjuries 1\n");
  struct Row {
    const char* path;
    const char* detail;
  } rows[] = {{"rough.setup.txt", "line 2 is not a change: seed 20261216"}, {"missing.set", "cannot open missing.set"}};
  for (const Row& r : rows) {
    GAMESETUP_Reset(&g_GameSetup);
    generalText.clear();
    // The reset comes before the capture device is installed, and again after the run so that
    // later output no longer reaches it.
    PRINT_reset();
    PRINT_installdevice(4, "capture", captureGeneral);
    PRINT_setdevice(PRINT_DEVICE_CONSOLE, false);
    PRINT_setdevice(4, true);
    PRINT_setchannel(PRINT_GENERAL, true);
    setenv(SETUPFILE_SETTING, r.path, 1);
    // This check is not fatal, so the reset below still runs when it fails.
    EXPECT_FALSE(NETSETUP_SetUpHeadlessMatch(&g_GameSetup)) << r.path;
    PRINT_reset();
    EXPECT_NE(generalText.find(r.detail), std::string::npos) << generalText;
    EXPECT_NE(generalText.find(std::string(r.path) + " is neither a set-up nor a change list: refused"), std::string::npos)
        << generalText;
    // Lower case shows that the image was loaded but no session closed over it, since closing one
    // would give "HARBOUR CITY".
    EXPECT_STREQ(g_GameSetup.data.teams[0].fullName, "harbour city") << r.path << ": the default exhibition is played";
    EXPECT_EQ(ConClient::Instance(), nullptr);
  }
}

// The named file is told by its content, whatever its size: a change list
// exactly as long as a set-up image is a change list, an image is an image,
// and garbage of that size is refused and the exhibition played.
TEST_F(HeadlessSetup, AFileIsToldByItsContentNotItsSize) {
  std::string list = "4 3 1\n# ";
  // The start is 8 characters and the newline 1, so SETUPFILE_BYTES - 9 letters fill the rest.
  // They sit in a comment, which leaves "4 3 1" as the only change.
  list += std::string(SETUPFILE_BYTES - list.size() - 1, 'x') + "\n";
  ASSERT_EQ(list.size(), SETUPFILE_BYTES);
  std::string garbage(SETUPFILE_BYTES, '\0');
  std::mt19937 random(7);
  for (char& c : garbage) c = static_cast<char>(random());
  struct Row {
    const char* what;
    // A std::string keeps the zero bytes of the image and the garbage, which a C string would cut
    // short.
    std::string bytes;
    bool played;
    const char* homeTeam;
  } rows[] = {{"a change list", list, true, "HARBOUR CITY"},
              {"an image", Image("east end", "west end"), true, "EAST END"},
              {"garbage", garbage, false, "harbour city"}};
  for (const Row& r : rows) {
    GAMESETUP_Reset(&g_GameSetup);
    Write("named", r.bytes);
    setenv(SETUPFILE_SETTING, "named", 1);
    EXPECT_EQ(NETSETUP_SetUpHeadlessMatch(&g_GameSetup), r.played) << r.what;
    EXPECT_STREQ(g_GameSetup.data.teams[0].fullName, r.homeTeam) << r.what;
    // Only the change list sets bit 9. This tells a list that was applied from an image that was
    // merely loaded.
    EXPECT_EQ((g_GameSetup.data.rulesWord & (1u << 9)) != 0, r.bytes == list) << r.what;
  }
}

TEST_F(HeadlessSetup, WithoutASettingTheExhibitionImageIsPlayed) {
  ASSERT_TRUE(NETSETUP_SetUpHeadlessMatch(&g_GameSetup));
  // Upper case shows that a session is opened and closed even when there are no changes to play.
  EXPECT_STREQ(g_GameSetup.data.teams[1].fullName, "NORTH BAY");
}

}  // namespace
