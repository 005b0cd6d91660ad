// The overlay message block: begin and clear, titles by language, the
// un-escaped texts, bounded fields, the layouts and the panel width.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cmn/feng_support/ugiman.h"
#include "overlay_fixture.h"

namespace {

using overlayfix::ScriptedMatch;

// Services go in before UGIMAN_Init and come out after the second one, because the block is
// global: the reset in TearDown keeps one test's message from reaching the next, and runs while
// the scripted match is still there to be asked.
class Ugiman : public testing::Test {
 protected:
  void SetUp() override {
    OVERLAY_SetServices(&match);
    UGIMAN_Init();
  }
  void TearDown() override {
    UGIMAN_Init();
    OVERLAY_SetServices(nullptr);
  }
  ScriptedMatch match;
};

TEST_F(Ugiman, BeginSetsTheHeaderThePresentFlagAndThePlayerKind) {
  EXPECT_EQ(UGIMAN_Get(), nullptr);
  // Players 0 to 17 give kind 1, 18 and 19 give kind 0, and -1, no player, gives kind 2, so the
  // rows sit on both sides of each border.
  const struct {
    int player, kind;
  } rows[] = {{-1, 2}, {0, 1}, {17, 1}, {18, 0}, {19, 0}};
  for (const auto& row : rows) {
    UGIMAN_Begin(2, 1, row.player);
    ASSERT_NE(UGIMAN_Get(), nullptr);
    EXPECT_EQ(UGIMAN_Get()->player, row.player);
    EXPECT_EQ(UGIMAN_PlayerKind(), row.kind) << row.player;
  }
  UGIMAN_SetLine("kept");
  // The fourth argument decides whether the old texts are cleared. With false the line survives a
  // new header, and without it the next Begin empties the line.
  UGIMAN_Begin(2, 0, 3, false);
  EXPECT_STREQ(UGIMAN_Get()->line, "kept");
  UGIMAN_Begin(2, 0, 3);
  EXPECT_STREQ(UGIMAN_Get()->line, "");
  UGIMAN_SetPresent(false);
  EXPECT_EQ(UGIMAN_Get(), nullptr);
  int team = 0, player = 0;
  // With no message present, the highlight is written as -1 and -1. Both variables start at 0 so
  // that a call that wrote nothing would show.
  UGIMAN_GetHighlight(&team, &player);
  EXPECT_EQ(team, -1);
  EXPECT_EQ(player, -1);
}

TEST_F(Ugiman, TextsComeInUnescapedAndCutToTheirFields) {
  UGIMAN_Begin(2, 0, 3);
  // A doubled percent sign becomes one and a single one is dropped, so "%%%" is one pair plus a
  // dropped leftover and comes out as "%". Rows run from 0 to 5, and writes to 6 and -1 are
  // ignored.
  UGIMAN_SetRow("50%% done", 0);
  UGIMAN_SetRow("a lone % goes", 1);
  UGIMAN_SetRow("%%%", 2);
  UGIMAN_SetRow("nowhere", 6);
  UGIMAN_SetRow("nowhere", -1);
  EXPECT_STREQ(UGIMAN_Get()->rows[0], "50% done");
  EXPECT_STREQ(UGIMAN_Get()->rows[1], "a lone  goes");
  EXPECT_STREQ(UGIMAN_Get()->rows[2], "%");
  const std::string longText(100, 'x');
  UGIMAN_SetLine(longText.c_str());
  EXPECT_EQ(std::strlen(UGIMAN_Get()->line), static_cast<size_t>(UGIMAN_TEXT - 1));
}

TEST_F(Ugiman, ASeventyCharacterNameIsCutAndTerminatedInTheTitle) {
  // "#7 Ann " and seventy letters make 77 characters, more than the title holds, and the cut must
  // leave room for the terminator.
  match.last = std::string(70, 'L');
  UGIMAN_Begin(2, 0, 3);
  UGIMAN_SetTitle(0, 3);
  const std::string title = UGIMAN_Get()->title;
  EXPECT_EQ(title.size(), static_cast<size_t>(UGIMAN_TEXT - 1));
  EXPECT_EQ(title.substr(0, 8), "#7 Ann L");
  EXPECT_STREQ(UGIMAN_Get()->line, "") << "the next field untouched";
  // With player -1 the title falls back to the name of the team.
  UGIMAN_SetTitle(1, -1);
  EXPECT_STREQ(UGIMAN_Get()->title, "Away Town");
}

TEST_F(Ugiman, TheLayoutFollowsTheRowsThatHoldText) {
  const struct {
    std::initializer_list<int> rows;
    int layout, columns;
  } table[] = {{{}, 0, 1},        {{0}, 0, 1},    {{3}, 1, 1},    {{1}, 3, 2},    {{4}, 2, 2},
               {{1, 4}, 4, 2},    {{5}, 5, 3},    {{2}, 6, 3},    {{2, 5}, 6, 3}, {{0, 3}, 1, 1}};
  for (const auto& row : table) {
    // Begin clears the rows of the previous case, so each layout depends on its own list alone.
    // Row 2 outranks row 5: {5} gives layout 5, but {2, 5} gives 6, the same as {2}.
    UGIMAN_Begin(2, 0, 3);
    for (int r : row.rows) UGIMAN_SetRow("x", r);
    EXPECT_EQ(UGIMAN_Layout(), row.layout);
    EXPECT_EQ(UGIMAN_Columns(), row.columns);
  }
}

float TenPerCharacter(const char* text) { return 10.0f * static_cast<float>(std::strlen(text)); }

TEST_F(Ugiman, ThePanelWidthKeepsItsMinimumAndItsLimit) {
  // Ten units a character keeps the widths countable by hand. The second member is the width of
  // the title's art, 0 until the last check.
  const UgimanMeasure measure{TenPerCharacter, 0};
  EXPECT_EQ(UGIMAN_PanelWidth(measure), 0) << "no message";
  match.number = 1;
  match.first = "A";
  match.last = "B";
  UGIMAN_Begin(2, 0, 3);
  UGIMAN_SetTitle(0, 3);
  EXPECT_EQ(UGIMAN_PanelWidth(measure), 346) << "one column's minimum";
  UGIMAN_SetRow("x", 2);
  EXPECT_EQ(UGIMAN_PanelWidth(measure), 406) << "three columns' minimum";
  UGIMAN_SetRow(std::string(40, 'w').c_str(), 0);
  // Layout 6: max(w4, w1) + 2 x 400 + 20 = 820, + 16 + 109: limited.
  EXPECT_EQ(UGIMAN_PanelWidth(measure), 620);
  UGIMAN_Begin(2, 0, 3);
  UGIMAN_SetRow(std::string(24, 'w').c_str(), 0);
  UGIMAN_SetRow("ww", 3);
  // Layout 1: max(240, 20) + 16 = 256 against the title's 70 and the line's 16: 256 + 109.
  EXPECT_EQ(UGIMAN_PanelWidth(measure), 365);
  // The title's art alone: 400 + 109.
  EXPECT_EQ(UGIMAN_PanelWidth({TenPerCharacter, 400}), 509);
}

}  // namespace
