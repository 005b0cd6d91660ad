// The HUD panels' kind table, the bar's fill and colour, and the texts the
// draw routines choose.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cmn/feng_support/hud_panels.h"

namespace {

TEST(HudPanel, TheKindTableHoldsTheRowsEventsOpen) {
  using R = HudPanelRoutine;
  // Typed from the table: kind, origin, drawing position, size, routine, layer, flag, side.
  const struct {
    int kind;
    HudPanelKind row;
  } rows[] = {
      {0, {10, 10, 140, 70, 144, 69, R::kNone, -1, 0, 0}},      {9, {0, 0, 390, 45, -1, -1, R::kFatigue, 3, 0, 0}},
      {10, {0, 0, 70, 45, -1, -1, R::kFatigue, 3, 0, 1}},       {13, {0, 0, 390, 387, -1, -1, R::kNotice, 3, 0, 0}},
      {20, {0, 0, 115, 255, -1, -1, R::kShootoutLines, 3, 1, 2}}, {22, {0, 0, 380, 45, -1, -1, R::kNone, 3, 0, 1}},
      {23, {0, 0, 70, 200, -1, -1, R::kPeriodSummary, 3, 1, 2}}, {24, {30, 35, 100, 100, 550, 400, R::kNone, 3, 1, 2}},
      {26, {0, 0, 70, 305, -1, -1, R::kShootoutScore, 3, 1, 2}}, {32, {0, 0, 70, 387, -1, -1, R::kNotice, 3, 0, 2}},
      {33, {0, 0, 70, 326, -1, -1, R::kNone, 3, 1, 2}},         {34, {150, 300, 100, 100, 340, 62, R::kMessageBox, -1, 0, 0}},
  };
  for (const auto& r : rows) {
    const HudPanelKind* kind = HUDPANEL_Kind(r.kind);
    ASSERT_NE(kind, nullptr) << r.kind;
    // Compares the row as raw bytes, so a new or reordered field in HudPanelKind needs these rows
    // updated too. The message names the kind but not the field that differs.
    EXPECT_EQ(std::memcmp(kind, &r.row, sizeof(HudPanelKind)), 0) << r.kind;
  }
  // Kinds without a row, here inside the table's range as well as around it, give null, so a
  // caller has to test the pointer.
  for (int unopened : {1, 5, 8, 25, 35, -1}) EXPECT_EQ(HUDPANEL_Kind(unopened), nullptr) << unopened;
}

// The rows fit a fill of (inner - 2) * value / 100, rounded down, and a tick of a quarter of inner
// - 2. For 300 and 60 the fill is 178 and the tick 74: above two ticks (148) but not three (222),
// hence yellow. 119 lies between one and two ticks and is orange, 29 is below one and red. A value
// of 150 is held to the full 298, and an inner width of 1 gives 0 for both, not a negative width.
TEST(HudPanel, TheBarColourComparesTheFillsPixelsWithTheTicks) {
  const struct {
    int inner, value, fill, tick;
    uint32_t colour;
  } cases[] = {
      {60, 100, 58, 14, HUDPANEL_BAR_GREEN},  {60, 60, 34, 14, HUDPANEL_BAR_YELLOW},  {60, 10, 5, 14, HUDPANEL_BAR_RED},
      {300, 100, 298, 74, HUDPANEL_BAR_GREEN}, {300, 60, 178, 74, HUDPANEL_BAR_YELLOW}, {300, 10, 29, 74, HUDPANEL_BAR_RED},
      {300, 40, 119, 74, HUDPANEL_BAR_ORANGE}, {300, 150, 298, 74, HUDPANEL_BAR_GREEN}, {1, 50, 0, 0, HUDPANEL_BAR_RED},
  };
  for (const auto& c : cases) {
    const HudBarFill fill = HUDPANEL_BarFill(c.inner, c.value, nullptr);
    EXPECT_EQ(fill.fillWidth, c.fill) << c.inner << " " << c.value;
    EXPECT_EQ(fill.tick, c.tick) << c.inner;
    EXPECT_EQ(fill.colour, c.colour) << c.inner << " " << c.value;
  }
  const uint32_t blue = 0xFF0000FF;
  EXPECT_EQ(HUDPANEL_BarFill(300, 100, &blue).colour, blue) << "a given colour stays";
}

TEST(HudPanel, TheTextsTheRoutinesChoose) {
  const int lines[][2] = {{0, 114}, {3, 117}, {4, 985}, {7, 985}, {-1, 985}};
  for (const auto& l : lines) EXPECT_EQ(HUDPANEL_FatigueLineWord(l[0]), l[1]) << l[0];
  const struct {
    int speed, language, word, value;
  } speeds[] = {{95, 0, 958, 95}, {95, 1, 959, 152}, {101, 4, 959, 161}, {0, 2, 959, 0}};
  // Language 0 shows the speed as given. The others tried use word 959 and 1.6 times the speed,
  // rounded down: 101 gives 161.6 and so 161.
  for (const auto& s : speeds) {
    const HudShotSpeed shown = HUDPANEL_ShotSpeed(s.speed, s.language);
    EXPECT_EQ(shown.word, s.word);
    EXPECT_EQ(shown.value, s.value) << s.speed << " " << s.language;
  }
  const HudShootoutColumns five = HUDPANEL_ShootoutColumns(false, false);
  EXPECT_EQ(five.count, 5);
  EXPECT_EQ(five.firstX, 328);
  // Either mark alone is enough for the sixth column, and the first column then moves left from
  // 328 to 294 to make room.
  for (const auto& marks : {std::pair{true, false}, std::pair{false, true}}) {
    const HudShootoutColumns six = HUDPANEL_ShootoutColumns(marks.first, marks.second);
    EXPECT_EQ(six.count, 6);
    EXPECT_EQ(six.firstX, 294);
    EXPECT_EQ(six.spacing, 38);
  }
  // Headings 0 and 4 lie in a run from word 153; heading 5 leaves the run for word 137.
  EXPECT_EQ(HUDPANEL_ShootoutHeadingWord(0), 153);
  EXPECT_EQ(HUDPANEL_ShootoutHeadingWord(4), 157);
  EXPECT_EQ(HUDPANEL_ShootoutHeadingWord(5), 137);
  EXPECT_EQ(HUDPANEL_LeadingSide(3, 2), 0);
  EXPECT_EQ(HUDPANEL_LeadingSide(2, 2), 1) << "level scores name the away team";
  EXPECT_EQ(HUDPANEL_LeadingSide(1, 2), 1);
}

// Six pixels a character.
float HudPanelTestWidth(const char* text) { return 6.0f * static_cast<float>(std::strlen(text)); }

TEST(HudPanel, AWideNoticePathStartsWithDotsAndKeepsItsFileName) {
  char out[160];
  const std::string narrow = "C:\\shots\\ZYV001.TGA";
  HUDPANEL_ShortenPath(narrow.c_str(), HudPanelTestWidth, out, sizeof(out));
  EXPECT_EQ(std::string(out), narrow);
  const std::string wide =
      "C:\\Users\\somebody\\a very long folder name\\another rather long folder\\Gelvaro\\shots\\ZYV042.TGA";
  // Guards the test's own premise: the limit of 420 is 70 characters at six pixels, and this path
  // has 93, which makes 558.
  ASSERT_GT(HudPanelTestWidth(wide.c_str()), 420.0f);
  HUDPANEL_ShortenPath(wide.c_str(), HudPanelTestWidth, out, sizeof(out));
  const std::string shortened = out;
  EXPECT_EQ(shortened.rfind("...\\", 0), 0u) << shortened;
  EXPECT_EQ(shortened.substr(shortened.size() - 10), "ZYV042.TGA");
  EXPECT_LE(HudPanelTestWidth(out), 420.0f);
  // The slack of 20 characters allows for a cut at a folder's boundary, where a whole folder name
  // goes at once.
  EXPECT_GT(HudPanelTestWidth(out) + 6 * 20, 420.0f) << "no more than needed was dropped";
  const std::string noFolders(200, 'x');
  HUDPANEL_ShortenPath(noFolders.c_str(), HudPanelTestWidth, out, sizeof(out));
  // Without a backslash there is no folder to drop, so the text is cut by count. The result is
  // still 750 pixels wide, and the 160-byte buffer is not what limits it.
  EXPECT_EQ(std::strlen(out), 125u) << "the first 125 characters, nothing to shorten";
}

}  // namespace
