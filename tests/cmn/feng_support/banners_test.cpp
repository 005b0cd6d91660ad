// The goal, penalty and player banners: what the builders write into the
// message block and the banner's objects, the banner's life on screen, the
// statistics requests, and the formatting of words taken from data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cmn/feng_support/overlay_banner.h"
#include "cmn/feng_support/overlay_text.h"
#include "overlay_fixture.h"
#include "strict_golden.h"

namespace {

using overlayfix::OverlayTest;

// Starts the overlays on a made-up match and keeps the master overlay's package. A test sets
// fields of match, calls a builder, then reads the banner's objects, the message block or both.
class Banners : public OverlayTest {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    Start();
    banner = CMasterOverlayPackage::Instance();
    ASSERT_NE(banner, nullptr);
  }
  static std::string Word(int n) { return WORDAPI_text(OVERLAY_WORD_TABLE, n); }
  std::string Banner(const char* object) { return Text("Master_Overlay.fng", object); }
  CMasterOverlayPackage* banner = nullptr;
};

// The count after the name includes the new goal, and a first goal shows none. Totals of 3 and 6
// show word 1009 in place of the kind's own: kind 0 gives 207 at one goal but 1009 at six. Kind 3
// shows no word.
TEST_F(Banners, AThirdGoalShowsTheHatTrickWordAndTheCountAfterTheName) {
  const struct {
    int goalsBefore, kind;
    std::string line1;
    int word;
  } rows[] = {{0, 0, "Ann Lund", 207}, {1, 1, "Ann Lund (2)", 205}, {2, 2, "Ann Lund (3)", 1009},
              {3, 3, "Ann Lund (4)", -1}, {5, 0, "Ann Lund (6)", 1009}};
  for (const auto& row : rows) {
    match.goals = row.goalsBefore;
    BANNER_Goal(0, 7, 9, -1, row.kind, 1000);
    EXPECT_EQ(Banner("LINE 1"), row.line1);
    const std::string word = row.word < 0 ? "" : Word(row.word);
    EXPECT_EQ(Banner("ARENA_NAME"), word) << row.goalsBefore;
    EXPECT_EQ(UGIMAN_Get()->line, word);
  }
}

TEST_F(Banners, TheGoalBannerFillsItsLinesTimeAndTotals) {
  match.goals = 1;
  match.assists = 2;
  // The banner takes its time from the builder's argument: 1200 - 1135 = 65 seconds, or 1:05. This
  // field would give 200 seconds, or 3:20.
  match.secondsLeft = 1000;
  BANNER_Goal(0, 7, 9, 4, 0, 1135);
  EXPECT_EQ(Banner("LINE 2"), "A. Lund");
  EXPECT_EQ(Banner("LINE 3"), "A. Lund");
  EXPECT_EQ(Banner("GOAL TIME"), "1:05");
  EXPECT_EQ(Banner("PLAYER NUMBER"), "#7");
  // The goals include the new one, 1 + 1 = 2; the assists stay at the 2 set above.
  EXPECT_EQ(Banner("GOALS AND ASSISTS"), "2 " + Word(53) + " - 2 " + Word(54));
  const UgimanMessage* block = UGIMAN_Get();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->kind, 0);
  EXPECT_STREQ(block->title, "#7 Ann Lund");
  EXPECT_STREQ(block->rows[0], "A. Lund");
  EXPECT_STREQ(block->rows[3], "1:05");
  EXPECT_TRUE(banner->bannerShown);
  EXPECT_FALSE(Asleep("Master_Overlay.fng"));
  EXPECT_TRUE(Playing("Master_Overlay.fng", "MENU GROUP", "APPEAR"));
}

TEST_F(Banners, UnassistedGoalsAndALoneSecondAssistant) {
  BANNER_Goal(1, 7, -1, -1, 0, 1000);
  EXPECT_EQ(Banner("LINE 2"), Word(208));
  EXPECT_EQ(Banner("LINE 3"), "");
  match.first = "Bo";
  BANNER_Goal(1, 7, -1, 5, 0, 1000);
  EXPECT_EQ(Banner("LINE 2"), "B. Lund") << "shown as the only assistant";
  EXPECT_EQ(Banner("LINE 3"), "");
}

TEST_F(Banners, TheNumberSignDependsOnTheLanguage) {
  const struct {
    int language;
    const char* number;
    const char* title;
  } rows[] = {{0, "#7", "#7 Ann Lund"}, {1, "7", "#7 Ann Lund"}, {3, "7", "7 Ann Lund"}, {4, "7", "#7 Ann Lund"}};
  // Two separate rules: among these languages the banner shows the sign only in 0, while the title
  // drops it only in 3.
  for (const auto& row : rows) {
    match.language = row.language;
    BANNER_Goal(0, 7, -1, -1, 0, 1000);
    EXPECT_EQ(Banner("PLAYER NUMBER"), row.number) << row.language;
    EXPECT_STREQ(UGIMAN_Get()->title, row.title) << row.language;
  }
}

TEST_F(Banners, OnlyTheFourSeveritiesMakeAPenaltyBanner) {
  // The fourth number is the severity. It is compared whole and not by bits, since 3 makes no
  // banner although it contains 2.
  match.penalties = {{1, 4, 25, 2, 255}, {1, 4, 25, 3, 255}, {1, 4, 25, 4, 255},  {1, 4, 25, 8, 255},
                     {1, 4, 25, 16, 255}, {1, 4, 25, 0, 255}, {1, 4, 25, 32, 255}};
  const int words[] = {661, -1, 662, 663, 444, -1, -1};
  for (int i = 0; i < 7; ++i) {
    // Clears the block, so a null afterwards means that this penalty wrote nothing, and an old
    // message cannot pass for a new one.
    UGIMAN_Init();
    BANNER_Penalty(i);
    if (words[i] < 0) {
      EXPECT_EQ(UGIMAN_Get(), nullptr) << "severity " << match.penalties[i].severity;
      continue;
    }
    ASSERT_NE(UGIMAN_Get(), nullptr);
    char expected[64];
    // The severity's word is a format with one gap, filled here with word 5: infraction 25 less
    // 20.
    OVERLAY_Format(expected, sizeof expected, Word(words[i]).c_str(), {Word(5).c_str()});
    EXPECT_STREQ(UGIMAN_Get()->rows[0], expected);
    EXPECT_EQ(Banner("LINE 2"), expected);
    EXPECT_STREQ(UGIMAN_Get()->line, Word(152).c_str());
  }
  UGIMAN_Init();
  BANNER_Penalty(7);
  BANNER_Penalty(-1);
  EXPECT_EQ(UGIMAN_Get(), nullptr) << "an index beyond the penalties";
}

TEST_F(Banners, AnInfractionBelowTwentyTakesNoWordAndASecondPlayerFillsRowThree) {
  // Infraction 4 is below 20, so the gap in the severity's word is filled with nothing. The last
  // number is the second player, here 11; the penalties with 255 there have none.
  match.penalties = {{0, 3, 4, 2, 11}};
  BANNER_Penalty(0);
  ASSERT_NE(UGIMAN_Get(), nullptr);
  char expected[64];
  OVERLAY_Format(expected, sizeof expected, Word(661).c_str(), {""});
  EXPECT_STREQ(UGIMAN_Get()->rows[0], expected);
  EXPECT_EQ(std::string(UGIMAN_Get()->rows[3]), Word(666) + " Ann Lund");
  EXPECT_TRUE(Playing("Master_Overlay.fng", "GOALS AND ASSISTS", "HIDE")) << "the long form";
}

TEST_F(Banners, TheBannerLeavesAfterFiveSecondsAndExpiresOnlyTwoUpdatesAfterShown) {
  BANNER_Goal(0, 7, -1, -1, 0, 1000);
  // Expiring at once does nothing; after two manager updates the same call hides the banner.
  banner->ExpireBanner();
  EXPECT_TRUE(banner->bannerShown) << "shown this update";
  manager->Update();
  manager->Update();
  banner->ExpireBanner();
  EXPECT_FALSE(banner->bannerShown);
  EXPECT_TRUE(Playing("Master_Overlay.fng", "MENU GROUP", "HIDE"));
  BANNER_Goal(0, 7, -1, -1, 0, 1000);
  // 0.125 is exact in binary, so 40 steps make exactly 5 seconds. The banner stays at the limit
  // and goes with the step to 5.125. Running out plays LEAVE, where expiry above played HIDE.
  for (int i = 0; i < 40; ++i) banner->Update(0.125f);
  EXPECT_TRUE(banner->bannerShown) << "5 s: not above";
  banner->Update(0.125f);
  EXPECT_FALSE(banner->bannerShown);
  EXPECT_TRUE(Playing("Master_Overlay.fng", "MENU GROUP", "LEAVE"));
}

TEST_F(Banners, PlayerMessagesShowTheLongFormOnlyWhileNoBannerIsUp) {
  BANNER_PlayerStatus(1, 4, 1, 2);
  EXPECT_EQ(std::string(UGIMAN_Get()->line), Word(802));
  EXPECT_EQ(std::string(UGIMAN_Get()->rows[0]), Word(783));
  EXPECT_EQ(std::string(UGIMAN_Get()->rows[3]), Word(785));
  EXPECT_EQ(Banner("LINE 1"), "Lund");
  EXPECT_TRUE(banner->bannerShown);
  match.last = "Berg";
  BANNER_PlayerNotice(1, 4);
  EXPECT_EQ(std::string(UGIMAN_Get()->line), Word(529));
  EXPECT_EQ(Banner("LINE 1"), "Lund") << "the banner up is kept";
  banner->bannerShown = false;
  BANNER_PlayerNotice(1, 4);
  EXPECT_EQ(Banner("LINE 1"), "Berg");
  // The time starts at 1 instead of 0, so 4 of the 5 seconds remain.
  EXPECT_FLOAT_EQ(banner->bannerTime, 1.0f) << "leaves a second earlier";
}

TEST_F(Banners, ADuelRequestWritesTheDuelAndPostsTheMessage) {
  match.outcome = 1;
  match.duel = true;
  STATREQ_Handle(0, 0, 0, 1);
  EXPECT_EQ(UGIMAN_Get(), nullptr) << "another index does nothing";
  STATREQ_Handle(0, 0, 0, 0);
  ASSERT_NE(UGIMAN_Get(), nullptr);
  EXPECT_EQ(UGIMAN_Get()->team, 1);
  EXPECT_EQ(UGIMAN_Get()->player, 7);
  EXPECT_EQ(std::string(UGIMAN_Get()->line), Word(13));
  ASSERT_EQ(match.broadcasts.size(), 1u);
  EXPECT_EQ(match.broadcasts[0], "52:27:18");
  manager->Update();
  EXPECT_EQ(manager->channels[3].kind, 17);
}

TEST_F(Banners, StatisticsRequestsPostTheirPanels) {
  const std::pair<int, int> rows[] = {{3, 26}, {4, 28}, {5, 27}, {6, 29}};
  for (const auto& [request, code] : rows) {
    STATREQ_Handle(0, 0, request, 1);
    ASSERT_EQ(manager->eventCount, 1);
    EXPECT_EQ(manager->events[0].code, code);
    // The update empties the event queue, so each request is seen with a count of 1.
    manager->Update();
  }
  STATREQ_Handle(0, 0, 10, 0);
  EXPECT_EQ(manager->eventCount, 0);
  match.outcome = 0;
  // Request 3 posted 26 in the loop; with outcome 0 it posts 35 instead.
  STATREQ_Handle(0, 0, 3, 0);
  ASSERT_EQ(manager->eventCount, 1);
  EXPECT_EQ(manager->events[0].code, 35) << "the period is over";
}

TEST_F(Banners, WordsUsedAsFormatsNeverReadArgumentsThatWereNotPassed) {
  // A gap without an argument prints nothing, and so do %n, an unknown letter and a lone % at the
  // end. A %d that meets text prints nothing either but uses the argument up, so in "%d %s" the 12
  // goes to %s and the result is " 12".
  const struct {
    const char* format;
    std::vector<OverlayArg> args;
    const char* text;
  } rows[] = {
      {"%s %n %d", {}, "  "},
      {"%s and %s", {"one"}, "one and "},
      {"%d%%", {50}, "50%"},
      {"%5s|%-4d|%03d", {"ab", 7, 5}, "   ab|7   |005"},
      {"%c. %s", {'A', "Lund"}, "A. Lund"},
      {"%d %s", {"text", 12}, " 12"},
      {"%.2d:%02d", {3, 4}, "03:04"},
      {"100%", {}, "100"},
      {"%-d %q %", {-12}, "-12  "},
  };
  for (const auto& row : rows) {
    char out[64];
    OVERLAY_Format(out, sizeof out, row.format, row.args.data(), row.args.size());
    EXPECT_STREQ(out, row.text) << row.format;
  }
  char small[6];
  // Five characters and the terminator fill the 6 bytes. The result is the length written, 5, and
  // not the 10 that snprintf would return.
  EXPECT_EQ(OVERLAY_Format(small, sizeof small, "%s", {"abcdefghij"}), 5u);
  EXPECT_STREQ(small, "abcde");
}

// The HUD's words are the in-game member's, not the front end's words of the
// same numbers (207 is a key name there): texts typed from the data.
TEST_F(Banners, TheHudTakesItsWordsFromTheInGameTableAndLeavesTheFrontEndsAlone) {
  match.goals = 1;
  BANNER_Goal(0, 7, -1, -1, 0, 1000);
  // The texts are spelled out, because a comparison with Word() would pass even if the wrong words
  // had been loaded into the HUD's table.
  EXPECT_EQ(Banner("ARENA_NAME"), "Goal");
  EXPECT_EQ(Banner("LINE 2"), "Unassisted");
  EXPECT_EQ(Banner("GOALS AND ASSISTS"), "2 Goals - 0 Assists");
  EXPECT_STREQ(WORDAPI_text(0, 207), "8") << "the front end's key name";
  EXPECT_STREQ(WORDAPI_text(0, 53), "English");

  // Freed, the HUD's table is read again from the word file's "game" member on first use.
  WORDAPI_freetable(OVERLAY_WORD_TABLE);
  std::vector<uint8_t> archive;
  ASSERT_TRUE(BIGF_build({}, {{"game.eng", OverlayData_PackedWords("game.eng.words")}}, &archive));
  file("FE/local.viv", archive);
  EXPECT_STREQ(OVERLAY_Word(207), "Goal");
  EXPECT_STREQ(OVERLAY_Word(134), "1st");
  EXPECT_STREQ(WORDAPI_text(0, 207), "8");
}

// Every word number the HUD reads (clock, banners, message block, panels),
// typed from their tables, holds a text in each language's in-game member as
// the data build makes it (a language's source lists only what it translates).
class HudWords : public OverlayTest {};

TEST_F(HudWords, EveryWordTheHudReadsHoldsATextInEveryLanguage) {
  std::vector<int> numbers = {13,  53,  54,  142, 143, 152, 205, 206, 207, 208, 266, 272, 273, 275, 370,
                              444, 476, 479, 529, 535, 536, 556, 761, 802, 838, 850, 851, 853, 974, 985,
                              1009, 1073, 1075, 1106, 1107, 1110};
  for (int n = 114; n <= 117; ++n) numbers.push_back(n);   // line names
  for (int n = 134; n <= 138; ++n) numbers.push_back(n);   // periods, overtime, totals
  for (int n = 147; n <= 157; ++n) numbers.push_back(n);   // clock messages, shootout columns
  for (int n : {661, 662, 663, 666, 667, 668, 669}) numbers.push_back(n);  // severities, served by, stars
  for (int n : {776, 777, 778}) numbers.push_back(n);                       // notices
  for (int n = 781; n <= 786; ++n) numbers.push_back(n);                    // player status
  for (int n = 957; n <= 959; ++n) numbers.push_back(n);   // hits, shot speeds
  std::vector<BigfMember> members;
  std::string error;
  ASSERT_TRUE(OverlayData_InGameMembers(&members, &error)) << error;
  // The members are in language order, so one index serves both the selection and the member.
  for (int language = 0; language < 5; ++language) {
    WORDAPI_selectlanguage(language);
    const BigfMember& member = members[static_cast<size_t>(language)];
    ASSERT_TRUE(WORDAPI_readmember(OVERLAY_WORD_TABLE, g_Settings.language, member.data.data(), member.data.size()))
        << member.name;
    for (int n : numbers) {
      const std::string text = WORDAPI_text(OVERLAY_WORD_TABLE, n);
      // A gap can show as no text or as the WORDAPI_MISSING text, so both are refused.
      EXPECT_TRUE(!text.empty() && text != WORDAPI_MISSING) << member.name << " word " << n;
    }
  }
  // The selected language outlasts the test, so the first one is put back.
  WORDAPI_selectlanguage(0);
}

TEST_F(Banners, PicturesOfTheGoalAndPenaltyBanners) {
  OpenScreen(640, 480);
  banner = CMasterOverlayPackage::Instance();
  ASSERT_NE(banner, nullptr);
  match.goals = 1;
  BANNER_Goal(0, 7, 9, 4, 0, 1135);
  // Ten frames let the banner's entrance advance before the picture is taken.
  for (int i = 0; i < 10; ++i) Frame();
  int width = 0, height = 0;
  std::vector<uint32_t> pixels = Picture(&width, &height);
  ASSERT_EQ(width, 640);
  EXPECT_EQ(strictgolden::Compare("overlay_goal_banner", pixels, width, height), "");
  match.penalties = {{1, 4, 25, 2, 255}};
  match.last = "Berg";
  for (int i = 0; i < 3; ++i) Frame();
  BANNER_Penalty(0);
  EXPECT_EQ(Banner("ARENA_NAME"), "Penalty");
  EXPECT_EQ(Banner("LINE 1"), "Ann Berg");
  EXPECT_EQ(Banner("LINE 3"), "");
  for (int i = 0; i < 10; ++i) Frame();
  pixels = Picture(&width, &height);
  EXPECT_EQ(strictgolden::Compare("overlay_penalty_banner", pixels, width, height), "");
}

}  // namespace
