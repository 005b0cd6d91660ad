// The set-up writer's blocks read back through the executor's option tables
// and the roster-entry view; the reader refuses hostile files whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "cmn/ai/flow/match_rules.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/setup/setup_file.h"
#include "cmn/ai/strategy_word.h"
#include "cmn/db_/db_defaults.h"
#include "cmn/gameinterface/game_executor.h"
#include "fuzz_seed.h"
#include "setupgen/setup_writer.h"

namespace {

// A file that can't be opened gives an empty string rather than an error, so a wrong path shows up
// only when the writer refuses the empty text.
std::string readText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A description as the data build writes it, with the default tweaks.
std::vector<uint8_t> build(const char* description) {
  std::vector<uint8_t> image;
  std::string error;
  const std::string data = GELVARO_DATA_DIR;
  // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
  // After a failure the caller still gets the image, so tests check its size or the result of the
  // read before relying on it.
  EXPECT_TRUE(setupgen::BuildSetup(readText(data + "/setup/" + description), readText(data + "/db/db.viv/gelvaro.dbgen"),
                                   &image, &error, readText(data + "/db/tuning.viv/tweaksDefaults.txt")))
      << error;
  return image;
}

// The tests share the global g_GameSetup, which the executor and the GAMESETUP, RULESWORD and AI
// calls read without being handed it. Clearing it on both sides keeps one test's match out of the
// next, and LoadsTheNamedSetUpAndRefusesAMissingOne needs it clear at the start, since a match
// already set up changes what the load does.
class SetupFile : public ::testing::Test {
 protected:
  void SetUp() override { g_GameSetup = {}; }
  void TearDown() override { g_GameSetup = {}; }
};

TEST_F(SetupFile, TheExhibitionReadsBackThroughTheExecutorAndTheRosterView) {
  std::vector<uint8_t> image = build("exhibition.setup.txt");
  ASSERT_EQ(image.size(), 10164u);
  ASSERT_TRUE(SETUPFILE_Read(image.data(), image.size(), &g_GameSetup));
  CGameExecutor executor;
  EXPECT_EQ(executor.GetModeOption(1), 20261215);
  struct Rule {
    int type, value;
  };
  for (const Rule& rule : {Rule{0, 2}, Rule{9, 0}, Rule{2, 1}, Rule{7, 0}, Rule{3, 0}})
    EXPECT_EQ(executor.GetRuleOption(rule.type), rule.value) << rule.type;
  // Fighting 0 goes with the threshold of 100000000, the first entry of the table in
  // TheRulesWordsTwoReadings.
  EXPECT_EQ(RULESWORD_Fighting(), 0);
  EXPECT_EQ(AI_GetMomentumThreshold(), 100000000);
  EXPECT_STREQ(executor.GetTeamText(0, 0), "Anvaro Harriers");
  EXPECT_STREQ(executor.GetTeamText(1, 3), "ALT");
  EXPECT_EQ(executor.GetTeamOption(1, 2), 1);
  for (int team = 0; team < 2; ++team) {
    // The strategy word keeps two three-bit levels side by side: defence in bits 24-26 and offence
    // in bits 27-29.
    EXPECT_EQ((GAMESETUP_StrategyWord(team) >> 27) & 7, 2u) << "offence level";
    EXPECT_EQ((GAMESETUP_StrategyWord(team) >> 24) & 7, 2u) << "defence level";
    EXPECT_EQ(executor.GetTeamOption(team, 3), 1) << "line changes on, so players tire";
    // Line slots hold player indexes within the team. Forwards are 0-11, defence 12-17 and goalies
    // 18-19, so the goalie group names the last two players.
    EXPECT_EQ(executor.GetLineSlot(6, team, 0, 0), 18);
    EXPECT_EQ(executor.GetLineSlot(6, team, 0, 1), 19);
    std::set<int> jerseys;
    std::set<int> onLines;
    for (int line = 0; line < 4; ++line)
      for (int position = 0; position < 3; ++position) onLines.insert(executor.GetLineSlot(0, team, line, position));
    for (int pair = 0; pair < 3; ++pair)
      for (int position = 0; position < 2; ++position) onLines.insert(executor.GetLineSlot(1, team, pair, position));
    // Four lines of three and three pairs of two make 18 places. The set drops repeats, so a
    // player put in two places would leave fewer than 18.
    EXPECT_EQ(onLines.size(), 18u) << "every skater on one forward line or defence pair";
    for (int player = 0; player < 20; ++player) {
      // The same player is read in two ways, straight from the roster entry's packed words and
      // through the executor's option tables. The two must agree, or code using one would see a
      // different player from code using the other.
      const GameSetupPlayer& entry = g_GameSetup.data.teams[team].players[player];
      EXPECT_NE(executor.GetPlayerText(team, 0, player)[0], 0);
      EXPECT_NE(executor.GetPlayerText(team, 1, player)[0], 0);
      jerseys.insert(ROSTER_Jersey(entry));
      EXPECT_EQ(ROSTER_Jersey(entry), executor.GetPlayerOption(team, 9, player));
      EXPECT_EQ(ROSTER_Height(entry), executor.GetPlayerRating(team, 0, player));
      EXPECT_EQ(ROSTER_Weight(entry), executor.GetPlayerRating(team, 1, player));
      EXPECT_GE(ROSTER_Height(entry), 68);
      EXPECT_LE(ROSTER_Height(entry), 77);
      EXPECT_GE(ROSTER_Weight(entry), 175);
      EXPECT_LE(ROSTER_Weight(entry), 224);
      // Forwards take their position from the index modulo 3, so player 4 gets 1 and player 11
      // gets 2. Players 12-17 are defence and 18-19 goalies, in step with the line slots above.
      EXPECT_EQ(executor.GetPlayerOption(team, 1, player), player >= 18 ? setupgen::kGoalie
                                                                        : player >= 12 ? setupgen::kDefence : player % 3);
      // Kinds 0 and 1 are height and weight, which have their own ranges above, so the rating
      // range of 0 to 50 starts at kind 2.
      for (int kind = 2; kind < 27; ++kind) {
        EXPECT_GE(executor.GetPlayerRating(team, kind, player), 0);
        EXPECT_LE(executor.GetPlayerRating(team, kind, player), 50);
      }
      // Word indexes 0-4 select the ratings array and index 5 the separate word field, so the view
      // treats the six as one run.
      for (int word = 0; word < 5; ++word) EXPECT_EQ(ROSTER_Word(entry, word), entry.ratings[word]);
      EXPECT_EQ(ROSTER_Word(entry, 5), entry.word);
      EXPECT_FALSE(ROSTER_IsInstigator(entry));
      EXPECT_EQ(ROSTER_InjuryBodyPart(entry), 0);
    }
    EXPECT_EQ(jerseys.size(), 20u);
  }
}

TEST_F(SetupFile, TheRoughExhibitionTurnsInjuriesAndFightingOn) {
  std::vector<uint8_t> image = build("rough.setup.txt");
  ASSERT_TRUE(SETUPFILE_Read(image.data(), image.size(), &g_GameSetup));
  CGameExecutor executor;
  EXPECT_EQ(executor.GetRuleOption(7), 1);
  EXPECT_EQ(executor.GetRuleOption(3), 2);
  // Fighting level 2 gives 500, against 100000000 for the exhibition's level 0.
  EXPECT_EQ(AI_GetMomentumThreshold(), 500);
  // Brackfield (league team 2) at home wears uniform 20, Bellow Falls (3) away 31.
  for (const auto& [team, uniform] : {std::pair{0, 20}, std::pair{1, 31}}) {
    // Both start at 0, so the -1 expected for the logo has to come from the call.
    int32_t ids = 0, logo = 0;
    GAMESETUP_GetUniformIds(team, &ids, &logo);
    EXPECT_EQ(ids, uniform) << team;
    EXPECT_EQ(logo, -1) << team;
    // The mask 0x3F takes both three-bit levels at once, offence above defence: 2 << 3 | 2 is 18.
    EXPECT_EQ(GAMESETUP_StrategyWord(team) >> 24 & 0x3F, 2u << 3 | 2u) << "offence and defence levels 2";
    EXPECT_EQ(GAMESETUP_BaseStrategyWord(team) >> 24 & 0x3F, 2u << 3 | 2u) << "the base levels the same";
    EXPECT_EQ(executor.GetTeamOption(team, 9), 0) << "team option 9 is not the strategy word";
  }
  // The fuzz seed test compares whole files with the writer's output, which works only while equal
  // input gives equal bytes.
  EXPECT_EQ(build("rough.setup.txt"), image) << "a description always gives the same block";
}

// Fighting in bits 23-24 reads as the momentum threshold; the clock speed
// field is also the momentum slider.
TEST_F(SetupFile, TheRulesWordsTwoReadings) {
  const int32_t thresholds[4] = {100000000, 650, 500, 375};
  for (uint32_t fighting = 0; fighting < 4; ++fighting) {
    // For fighting 2 this is 0x01000024: the 2 lands in bits 23-24 and the 9 starts at bit 2. Both
    // readings of the 9 must return it whatever the fighting level is.
    g_GameSetup.data.rulesWord = fighting << 23 | 9u << 2;
    EXPECT_EQ(AI_GetMomentumThreshold(), thresholds[fighting]);
    EXPECT_EQ(RULESWORD_ClockSpeed(), 9);
    EXPECT_EQ(RULESWORD_MomentumSlider(), 9);
  }
}

TEST_F(SetupFile, HostileFilesAreRefusedAndLeaveTheBlockUnchanged) {
  const std::vector<uint8_t> good = build("exhibition.setup.txt");
  struct Row {
    const char* name;
    size_t offset;  // a byte to set, or SIZE_MAX for none
    uint8_t value;
    long sizeChange;
  };
  const size_t team1 = offsetof(GameData, teams) + sizeof(GameSetupTeam);
  const size_t player0 = offsetof(GameSetupTeam, players);
  // Each row breaks one thing in an otherwise good block. The names matter to the loop below: a
  // first letter u selects filling a text field instead of setting a byte, and the word team
  // selects the 28-byte length over 16. The 5 * 76 steps over five player entries, so it depends
  // on their size.
  const Row rows[] = {
      {"short", SIZE_MAX, 0, -1},
      {"long", SIZE_MAX, 0, 1},
      {"empty", SIZE_MAX, 0, -10164},
      {"unterminated team name", offsetof(GameSetupTeam, fullName), 0, 0},
      {"unterminated last name", team1 + player0 + 5 * 76 + offsetof(GameSetupPlayer, lastName), 0, 0},
      {"line slot 20", offsetof(GameSetupTeam, lines) + 3, 20, 0},
      {"goalie slot 200", team1 + 152, 200, 0},
      {"game mode 10", offsetof(GameData, gameMode), 10, 0},
      {"start kind 3", offsetof(GameData, saveKind), 3, 0},
  };
  for (const Row& row : rows) {
    std::vector<uint8_t> image = good;
    // The sum is done in signed long because the change may be negative; -10164 takes the block
    // down to nothing. Growth appends the byte 7.
    if (row.sizeChange != 0) image.resize(static_cast<size_t>(static_cast<long>(image.size()) + row.sizeChange), 7);
    if (row.offset != SIZE_MAX) {
      if (row.name[0] == 'u') {
        // Fill the whole text field so no terminator is left in it.
        size_t length = std::string(row.name).find("team") != std::string::npos ? 28 : 16;
        std::memset(image.data() + row.offset, 'x', length);
      } else {
        image[row.offset] = row.value;
      }
    }
    // A marker set before each read. A reader that copied first and checked afterwards would
    // overwrite the 99.
    g_GameSetup.data.matchSeed = 99;
    EXPECT_FALSE(SETUPFILE_Read(image.data(), image.size(), &g_GameSetup)) << row.name;
    EXPECT_EQ(g_GameSetup.data.matchSeed, 99u) << row.name;
  }
  // The unchanged block must still be accepted, which shows that the refusals come from the rows'
  // changes.
  EXPECT_TRUE(SETUPFILE_Read(good.data(), good.size(), &g_GameSetup));
}

TEST_F(SetupFile, TheWriterRefusesADescriptionItDoesNotUnderstand) {
  const std::string names = readText(std::string(GELVARO_DATA_DIR) + "/db/db.viv/gelvaro.dbgen");
  // In order: no second team, an unknown team, a fighting level past 3, an unknown keyword, a team
  // number past 1, a negative seed and a line change setting of 4.
  for (const char* description : {"team 0 ANV\n", "team 0 ANV\nteam 1 XXX\n", "team 0 ANV\nteam 1 ALT\nfighting 4\n",
                                  "team 0 ANV\nteam 1 ALT\ncolour red\n", "team 2 ANV\nteam 1 ALT\n",
                                  "team 0 ANV\nteam 1 ALT\nseed -1\n", "team 0 ANV\nteam 1 ALT\nlinechange 4\n"}) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_FALSE(setupgen::BuildSetup(description, names, &image, &error)) << description;
    EXPECT_FALSE(error.empty());
    // A refusal must give a message and no partial block, so a caller can't write out half a
    // set-up.
    EXPECT_TRUE(image.empty());
  }
}

// A tweak-defaults text whose tweak i has the levels i, i + 1, i + 2 and
// i + 3 (modulo 8), leaving out the tweak at skip (none when negative) and
// giving the tweak at short only three levels.
std::string tweakDefaults(int skip = -1, int shortOne = -1) {
  std::string text = "// tweak defaults\n";
  for (int i = 0; i < DB_TWEAK_COUNT; ++i) {
    if (i == skip) continue;
    text += dbDefaults_TweakKey(i);
    // Tweak 6 gets the levels 6 7 0 1. Neighbouring tweaks and neighbouring levels differ, so a
    // reader that is off by one in either direction gets a wrong value.
    for (int level = 0; level < (i == shortOne ? 3 : 4); ++level) text += " " + std::to_string((i + level) % 8);
    text += "\n";
  }
  return text;
}

// The front end sets a match's sliders to the tweak defaults of its level and
// both teams' biases to their centre; a set-up from the writer does the same.
TEST_F(SetupFile, TheSlidersTakeTheTweakDefaultsOfTheLevelAndTheBiasesAreCentred) {
  const std::string names = readText(std::string(GELVARO_DATA_DIR) + "/db/db.viv/gelvaro.dbgen");
  for (int level = 0; level < 4; ++level) {
    const std::string description = "team 0 ANV\nteam 1 ALT\ndifficulty " + std::to_string(level) + "\n";
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(setupgen::BuildSetup(description, names, &image, &error, tweakDefaults())) << error;
    ASSERT_TRUE(SETUPFILE_Read(image.data(), image.size(), &g_GameSetup));
    CGameExecutor executor;
    // The difficulty picks the column of the defaults: tweak 7 at level 2 gives (7 + 2) % 8 = 1.
    for (int tweak = 0; tweak < 31; ++tweak) EXPECT_EQ(executor.GetSlider(tweak), (tweak + level) % 8) << tweak;
    for (int team = 0; team < 2; ++team) {
      EXPECT_EQ(executor.GetTeamOption(team, 12), 8) << "player bias of team " << team;
      EXPECT_EQ(executor.GetTeamOption(team, 13), 8) << "goalie bias of team " << team;
    }
  }
}

TEST_F(SetupFile, TheWriterRefusesTweakDefaultsThatLackATweakOrALevel) {
  const std::string names = readText(std::string(GELVARO_DATA_DIR) + "/db/db.viv/gelvaro.dbgen");
  // Leaving out tweak 0 and adding a line brings the number of tweak lines back to DB_TWEAK_COUNT,
  // so a writer that only counted lines would accept this text.
  const std::string twiceInsteadOfFirst = tweakDefaults(0) + "puckcontrollevel: 1 2 3 4\n";
  // The first three cases lack tweak 0, lack tweak 30 and give tweak 7 only the levels 7 0 1.
  for (const std::string& tweaks : {tweakDefaults(0), tweakDefaults(30), tweakDefaults(-1, 7), twiceInsteadOfFirst}) {
    std::vector<uint8_t> image;
    std::string error;
    EXPECT_FALSE(setupgen::BuildSetup("team 0 ANV\nteam 1 ALT\n", names, &image, &error, tweaks));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(image.empty());
  }
}

// The headless start: the run setting's file, else the default when nothing set a match up.
TEST_F(SetupFile, LoadsTheNamedSetUpAndRefusesAMissingOne) {
  const std::vector<uint8_t> image = build("rough.setup.txt");
  const std::string path = ::testing::TempDir() + "rough.set";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(image.data(), 1, image.size(), file);
  std::fclose(file);
  // The setting is an environment variable holding the file's path; the final 1 replaces a value
  // already set.
  ASSERT_EQ(setenv(SETUPFILE_SETTING, path.c_str(), 1), 0);
  EXPECT_TRUE(SETUPFILE_LoadForMatch(&g_GameSetup));
  EXPECT_STREQ(g_GameSetup.data.teams[0].abbreviation, "BRA");
  ASSERT_EQ(setenv(SETUPFILE_SETTING, (path + ".missing").c_str(), 1), 0);
  EXPECT_FALSE(SETUPFILE_LoadForMatch(&g_GameSetup));
  // The failed load must leave the earlier match in place.
  EXPECT_STREQ(g_GameSetup.data.teams[0].abbreviation, "BRA");
  // With the setting gone only the default is left, and that is used just when no match is set up,
  // so the load returns false. Unsetting it also keeps the path from later tests in this process.
  unsetenv(SETUPFILE_SETTING);
  EXPECT_FALSE(SETUPFILE_LoadForMatch(&g_GameSetup)) << "a match is set up already";
  std::remove(path.c_str());
}

}  // namespace

namespace {

// The fuzz target's seeds are what the writer makes of the default descriptions.
TEST(SetupFileSeeds, TheFuzzSeedsAreTheWritersOutput) {
  // The seeds are compared with fresh output, so a change to the writer, the descriptions, the
  // names or the tweak defaults that alters the block means the stored seeds must be renewed too.
  ExpectFuzzSeed("setup_file", "exhibition.set", build("exhibition.setup.txt"));
  ExpectFuzzSeed("setup_file", "rough.set", build("rough.setup.txt"));
}

}  // namespace
