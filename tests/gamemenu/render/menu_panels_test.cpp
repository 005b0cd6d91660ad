// The menu panels: comparison and shootout rows, the title line, the message
// box, and the standard screen with a message box over it drawn against
// golden pictures.
#include "gamemenu/menu_panels.h"

#include <cstring>
#include <map>
#include <vector>
#include <string>

#include "gamemenu/ingame_input.h"
#include "gamemenu/menu_graphics.h"
#include "gamemenu/pause_background.h"
#include "menu_render_rig.h"
#include "platform/memory/heap.h"

namespace {

// The panels ask for their data through plain function pointers, which cannot carry a test's
// variables. The tests therefore fill these globals and the functions below answer from them, with
// the team as the first index.
int32_t panelStats[2][32];
int panelMarks[2][7];
GMUTILMatchView panelView;
std::string panelLongWord;

int32_t panelStat(int team, int index) { return panelStats[team][index]; }
int panelMark(int team, int round) { return panelMarks[team][round]; }
GMUTILMatchView panelMatch() { return panelView; }
// Words stay where they are, as the word table's do.
const char* panelWord(int n) {
  static std::map<int, std::string> words;
  // Only word 145, a period's word in the title, can be swapped for a long one.
  if (n == 145 && !panelLongWord.empty()) return panelLongWord.c_str();
  // A std::map does not move its entries and emplace keeps one that exists, so the pointer for a
  // number stays valid for later calls. Number 272 gives "W272", which lets a test name the word
  // it expects.
  return words.emplace(n, "W" + std::to_string(n)).first->second.c_str();
}

class GMUtil : public MenuRenderRig {
 protected:
  void SetUp() override {
    MenuRenderRig::SetUp();
    MakeMenuArt();
    std::memset(panelStats, 0, sizeof(panelStats));
    std::memset(panelMarks, 0, sizeof(panelMarks));
    // A neutral view, for which the title is "W494"; tests that care about the match replace it.
    panelView = GMUTILMatchView{false, false, false, 0, 1200, 1200};
    panelLongWord.clear();
    GMUTILSetTeamStats(panelStat);
    GMUTILSetShootoutMarks(panelMark);
    GMUTILSetMatchView(panelMatch);
    GMUTILSetWordSource(panelWord);
    MenuDemoLayout();
    // These fields must follow MenuDemoLayout(), which resets the whole layout before it fills in
    // the comparison panel.
    GMLayout& layout = GMUTILLayout();
    layout.HintFrameX = 40;
    layout.HintFrameY = 380;
    layout.HintTitleTextColor = 0xFFFFFF00u;
    layout.HintTextColor = 0xFFFFFFFFu;
    layout.HintTextY = 16;
    layout.HintTextLineYINC = 14;
  }
  void TearDown() override {
    // The sources point into this file and the layout is global, so both go back to their defaults
    // before the rig is taken down.
    GMUTILSetTeamStats(nullptr);
    GMUTILSetShootoutMarks(nullptr);
    GMUTILSetMatchView(nullptr);
    GMUTILSetWordSource(nullptr);
    GMUTILLayout() = GMLayout{};
    MenuRenderRig::TearDown();
  }
  // In a row's graphics 0 is the left value, 1 the label and 2 the right value. A std::string is
  // returned so that the tests compare text and not addresses.
  static std::string Side(GMItem* row, int side) { return GMGetGraphicData(&row->graphics[side == 0 ? 0 : 2]); }
  static std::string Label(GMItem* row) { return GMGetGraphicData(&row->graphics[1]); }
};

TEST_F(GMUtil, StatisticsRowsShowEachTeamAndADivisorOfZeroShowsZero) {
  // Left the second team, right the first.
  panelStats[1][1] = 21;
  panelStats[0][1] = 17;
  // Entry 26 is shown as a percentage of entry 25: 2 of 8 gives 25 on the right, and 3 of 0 gives
  // 0 on the left instead of a division by zero.
  panelStats[1][26] = 3;
  panelStats[1][25] = 0;
  panelStats[0][26] = 2;
  panelStats[0][25] = 8;
  // Shown in whole sixties, rounded down: 119 gives 1 and 600 gives 10.
  panelStats[1][15] = 119;
  panelStats[0][15] = 600;
  // Entries 11 and 10 are joined as "1/4". A negative entry 10 drops the second part, so the right
  // side reads just "2".
  panelStats[1][11] = 1;
  panelStats[1][10] = 4;
  panelStats[0][11] = 2;
  panelStats[0][10] = -1;
  GMItem* panel = GMAllocItems(1, 0, 0);
  GMUTILStatsPanel(panel);
  ASSERT_EQ(panel->childCount, 7);
  struct Row {
    int row;
    const char *label, *left, *right;
  };
  const Row rows[] = {{0, "W272", "21", "17"}, {1, "W74", "0", "0"},     {4, "W1069", "0", "25"},
                      {5, "W274", "1", "10"},  {6, "W142", "1/4", "2"}};
  for (const Row& r : rows) {
    GMItem* row = &panel->children[r.row];
    EXPECT_EQ(Label(row), r.label);
    EXPECT_EQ(Side(row, 0), r.left) << r.label;
    EXPECT_EQ(Side(row, 1), r.right) << r.label;
    EXPECT_EQ(row->y, r.row * 20);
  }
  GMReleaseItems(panel, 1);
}

TEST_F(GMUtil, TheSixthShootoutRowAppearsWhenEitherTeamHasASixthMark) {
  // With -1 neither team has a sixth mark and five attempt rows are expected; with 0 or 1 that
  // team alone brings in the sixth.
  for (int team : {-1, 0, 1}) {
    std::memset(panelMarks, 0, sizeof(panelMarks));
    // A mark of 1 reads "1", 2 reads "0", and a round still at 0 reads "-".
    panelMarks[1][0] = 1;
    panelMarks[1][1] = 2;
    panelMarks[0][0] = 2;
    // Set in every round of the loop, yet it adds no row when the sixth marks are empty. The total
    // of 1 to 0 agrees with this entry and is not a sum over the rounds: with team 1, the marks in
    // rounds 0 and 5 would already make 2.
    panelMarks[1][6] = 1;
    if (team >= 0) panelMarks[team][5] = 1;
    GMItem* panel = GMAllocItems(1, 0, 0);
    GMUTILShootoutPanel(panel);
    const int attempts = team >= 0 ? 6 : 5;
    ASSERT_EQ(panel->childCount, attempts + 1) << "team " << team;
    EXPECT_EQ(Label(&panel->children[0]), "W153");
    EXPECT_EQ(Side(&panel->children[0], 0), "1");
    EXPECT_EQ(Side(&panel->children[0], 1), "0");
    EXPECT_EQ(Side(&panel->children[1], 0), "0") << "any mark but 1 reads 0";
    EXPECT_EQ(Side(&panel->children[2], 0), "-");
    if (team >= 0) {
      EXPECT_EQ(Label(&panel->children[5]), "W137");
    }
    // The total comes right after the attempts, at index 5 or 6.
    GMItem* total = &panel->children[attempts];
    EXPECT_EQ(Label(total), "W138");
    EXPECT_EQ(Side(total, 0), "1");
    EXPECT_EQ(Side(total, 1), "0");
    GMReleaseItems(panel, 1);
  }
}

TEST_F(GMUtil, TheTitleFollowsTheMatchAndALongPeriodWordIsCutToItsBlock) {
  struct Case {
    GMUTILMatchView view;
    const char* title;
  };
  // The clock shows only while a period is under way: 754 is 12 * 60 + 34, so "12:34", and 65
  // gives "1:05" with a padded second part. At 0 or at the full length the title is a word alone,
  // and the end of one period shares it with the start of the next: period 1 at 0 and period 2 at
  // 1200 both give "W851".
  const Case cases[] = {
      {{true, false, false, 1, 300, 1200}, "W973"},  {{false, true, false, 3, 0, 300}, "W479"},
      {{false, true, true, 3, 0, 300}, "W44"},       {{false, false, true, 2, 0, 1200}, "W44"},
      {{false, false, false, 0, 1200, 1200}, "W494"}, {{false, false, false, 2, 1200, 1200}, "W851"},
      {{false, false, false, 3, 300, 300}, "W853"},  {{false, false, false, 1, 754, 1200}, "12:34 W145"},
      {{false, false, false, 4, 65, 300}, "1:05 W131"}, {{false, false, false, 1, 0, 1200}, "W851"},
      {{false, false, false, 2, 0, 1200}, "W853"},
  };
  for (const Case& c : cases) {
    panelView = c.view;
    char* title = GMUTILTitle(nullptr);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, c.title);
    // Each title is a heap block that the caller frees, and so is the one made from a given text
    // below.
    MEM_free(title);
  }
  panelLongWord = std::string(40, 'P');
  panelView = GMUTILMatchView{false, false, false, 1, 754, 1200};
  char* title = GMUTILTitle(nullptr);
  // "12:34 " takes six bytes and the closing zero one, which leaves GMUTIL_TITLE_BYTES - 7 for the
  // word.
  EXPECT_EQ(std::string(title), "12:34 " + std::string(GMUTIL_TITLE_BYTES - 7, 'P'));
  MEM_free(title);
  char* given = GMUTILTitle("Settings");
  EXPECT_STREQ(given, "Settings");
  MEM_free(given);
}

TEST_F(GMUtil, ALongMessageBoxGrowsAndItsButtonsStayThirtyNarrower) {
  for (const char* text : {"Quit?", "Leaving now ends the match and loses what was not saved"}) {
    GMUTILMessageBoxBegin(0, 0, 640, 480, text, false, 2, nullptr);
    GMUTILMessageBoxAddButton(1, "Yes", false, false);
    GMUTILMessageBoxAddButton(2, "No", false, true);
    GMItem* box = GMUTILMessageBoxEnd();
    ASSERT_NE(box, nullptr);
    // The frame inside the box is 10 narrower and 10 lower than the box, so 10 is added to get the
    // outer size.
    const int boxWidth = box->children[1].graphics[0].width + 10;
    const int expected = std::max(GMUTIL_MESSAGE_MIN_WIDTH, GMTextWidth(nullptr, text) + 20);
    EXPECT_EQ(boxWidth, expected) << text;
    // Makes sure the second text really passes the minimum; otherwise the check above would hold
    // without any growth.
    if (std::strlen(text) > 20) {
      EXPECT_GT(boxWidth, GMUTIL_MESSAGE_MIN_WIDTH);
    }
    GMItem* yes = &box->children[3];
    GMItem* no = &box->children[4];
    EXPECT_EQ(yes->graphics[3].width, boxWidth - 30);
    EXPECT_EQ(no->graphics[3].width, boxWidth - 30);
    // Each button adds 22 to a fixed 43, so two buttons make 87.
    EXPECT_EQ(box->children[1].graphics[0].height + 10, 2 * 22 + 43);
    EXPECT_EQ(box->x, (640 - boxWidth) / 2);
    EXPECT_EQ(GMPageFocus(0), no) << "the focus button";
    // With two buttons, up from the first can reach the second only through the wrap.
    EXPECT_EQ(yes->links[GM_EV_UP], no) << "linked with wrap";
    EXPECT_EQ(yes->flags & GM_ID_MASK, 1u);
    EXPECT_EQ(GMPopupDepth(0), 1);
    // Also clears the box away, so that the next text starts with no popup open.
    GMSendEvent(no, GM_EV_BACK);
    EXPECT_EQ(GMPopupDepth(0), 0) << "back pops the box";
  }
  GMUTILMessageBoxBegin(0, 0, 640, 480, "None", false, 0, nullptr);
  EXPECT_EQ(GMUTILMessageBoxEnd(), nullptr) << "a box needs buttons";
}

std::vector<int> panelOpened;
int panelClosed = 0;
void panelOpenPause(int32_t a, int32_t, int32_t) { panelOpened.push_back(a); }
// The test passes a block that starts with 1, so the sum counts how often the callback ran.
void panelListClosed(int32_t* block) { panelClosed += block[0]; }

TEST_F(GMUtil, AListScreenLoopsThroughDoneAndBackClosesItAndReopensThePauseMenu) {
  panelOpened.clear();
  panelClosed = 0;
  GMUTILSetPauseMenuOpener(panelOpenPause);
  GMResetRequestRings();
  // The first round leaves with the back command from an entry, the second by confirming on Done.
  for (int back : {GM_CMD_BACK0, 12}) {
    GMUTILListBegin("Statistics", true, "Skaters", false, 1, 3, true, nullptr);
    GMUTILListAddEntry(7, "Goals", false, 0);
    GMUTILListAddEntry(8, "Assists", false, 0);
    GMUTILListAddEntry(9, "Points", true, 0);
    const int32_t block[4] = {1, 0, 0, 0};
    GMUTILListSetCloseCallback(panelListClosed, block);
    GMItem* items = GMUTILListEnd();
    ASSERT_NE(items, nullptr);
    EXPECT_STREQ(CPauseBackgroundPackage::Current().screenTitle, "Statistics");
    EXPECT_EQ(GMPageFocus(0), &items[0]);
    EXPECT_EQ(items[2].flags & GM_ID_MASK, 9u);
    GMItem* done = &items[3];
    EXPECT_EQ(Label(done), "W341");
    EXPECT_EQ(items[2].links[GM_EV_DOWN], done) << "Done sits between the last and the first";
    EXPECT_EQ(done->links[GM_EV_DOWN], &items[0]);
    EXPECT_EQ(items[0].links[GM_EV_UP], done);
    // Up from the first entry wraps to Done, which both ways out start from.
    GMPushCommand(GM_EV_UP);
    GMFrameUpdate();
    ASSERT_EQ(GMPageFocus(0), done);
    if (back == 12) {
      GMPushCommand(12);
      GMFrameUpdate();
      GMPushCommand(GM_CMD_CONFIRM_RELEASE0);
    } else {
      // Moves off Done to the first entry, so that back is seen to close the list from there too.
      GMPushCommand(GM_EV_DOWN);
      GMFrameUpdate();
      GMPushCommand(GM_CMD_BACK0);
    }
    GMFrameUpdate();
    EXPECT_FALSE(GMPageHasScreen(0));
    // One frame more after the close: the counts below must be exact, so a callback or a reopening
    // that repeated itself would show.
    GMFrameUpdate();
  }
  EXPECT_EQ(panelOpened, (std::vector<int>{2, 2})) << "the pause menu reopens once each time";
  EXPECT_EQ(panelClosed, 2) << "the extra close callback runs once a screen";
  GMUTILSetPauseMenuOpener(nullptr);
}

TEST_F(GMUtil, TheStandardScreenAndAMessageBoxOverItMatchTheirPictures) {
  panelStats[0][1] = 12;
  panelStats[1][1] = 9;
  // Resets the layout, so the hint fields from SetUp are gone for this screen.
  MenuDemoLayout();
  GMItem* items = MenuDemoScreen();
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(CPauseBackgroundPackage::Current().mode, 2);
  EXPECT_EQ(CPauseBackgroundPackage::Current().footer, 0);
  EXPECT_STREQ(CPauseBackgroundPackage::Current().screenTitle, "Pause");
  DrawLayer("menu_screen");
  // MenuDemoScreen gives the focus to its second button, at x 70 and y 90 + 26 = 116. Counting
  // yellow pixels around its text asks for colour and place without depending on the exact letter
  // shapes.
  int yellow = 0;
  for (int y = 112; y < 128; ++y)
    for (int x = 66; x < 130; ++x) yellow += At(x, y) == 0xFFFFFF00u ? 1 : 0;
  EXPECT_GT(yellow, 20) << "the highlighted button's text is yellow";
  ASSERT_NE(MenuDemoMessageBox(), nullptr);
  DrawLayer("menu_message_box");
  int focused = 0;
  for (int y = 244; y < 262; ++y)
    for (int x = 300; x < 340; ++x) focused += At(x, y) == 0xFFFFFF00u ? 1 : 0;
  EXPECT_GT(focused, 10) << "the focus button \"No\" is yellow";
  // A point in the box away from the text. Equal blue and green bytes stand for grey, and the
  // range asks for a dark tone that is not quite black.
  const uint32_t inside = At(190, 240);
  EXPECT_EQ(inside & 0xFF, (inside >> 8) & 0xFF) << "the box's grey background";
  EXPECT_GE(inside & 0xFF, 8u);
  EXPECT_LE(inside & 0xFF, 0x30u);
}

}  // namespace
