/*
 * Drives the two line-change menus, side 0 for home and side 1 for away, and checks the choices
 * they post. A menu is opened directly or by a key that passes through the input task and the pad
 * events to the next menu frame. Number keys, Back, idle time and a whistle each make a choice,
 * which the tests take off the command queue as a side flag and a code. The coaches' fields and
 * the step counter are globals, set before each test.
 */
#include "gamemenu/side_menus.h"

#include <gtest/gtest.h>

#include <vector>

#include "cmn/ai/coach.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/world/play_queries.h"
#include "cmn/render_qxgl/screen_2d.h"
#include "fake_tick_source.h"
#include "gamemenu/menu_toolkit.h"
#include "gamemenu/pause_menu.h"
#include "input_rig.h"
#include "platform/runtime/timer.h"

namespace {

// Windows virtual-key codes, each paired with the keyboard's scan code because pressKey takes
// both.
constexpr uint8_t kVirtualF5 = 0x74, kScanF5 = 0x3F;
constexpr uint8_t kVirtualF8 = 0x77, kScanF8 = 0x42;

// The step count the menus measure idle time with; it moves only when a test changes it.
int sideMenuSteps = 0;
int sideMenuStep() { return sideMenuSteps; }

// The line-change menus over a live first period: the home keyboard and an
// away pad, both teams with manual line changes; F5 and F8 are the sides'
// line-change keys.
class GMSideMenu : public InputRig {
 protected:
  void SetUp() override {
    InputRig::SetUp();
    ASSERT_EQ(TIMER_init(120), 120);
    claim(0, GM_KEYBOARD_POSITION);
    claim(6, 1);
    g_GameSetup.data.teamSettings[0] = g_GameSetup.data.teamSettings[1] = 0x100;
    for (int team = 0; team < 2; ++team) {
      MATCH_GetCoach(team).skatersOnIce = 5;
      MATCH_GetCoach(team).goalieInNet = -1;
    }
    CLOCK_SetStopped(false);
    sideMenuSteps = 1000;
    GMSetSideMenuStepSource(sideMenuStep);
  }
  void TearDown() override {
    GMSetSideMenuStepSource(nullptr);
    for (int team = 0; team < 2; ++team) MATCH_GetCoach(team).skatersOnIce = 5;
    TIMER_stop();
    InputRig::TearDown();
  }

  // A line-change key through the input task; its menu opens at the menus' next frame.
  void lineChangeKey(int side) {
    // Thirty ticks are a quarter of a second at the 120 a second set up above.
    for (int tick = 0; tick < 30; ++tick) ticks.tickOnce();
    if (side == 0)
      pressKey(kVirtualF5, kScanF5);
    else
      pressKey(kVirtualF8, kScanF8);
    // The order matters: the input task reads the key, the pad events carry the request on, and
    // the frame update opens the menu.
    GMInputTask(0, 0);
    GMProcessPadEvents();
    GMFrameUpdate();
  }
  void command(int code) {
    GMPushCommand(code);
    GMFrameUpdate();
  }
  // The menu actions posted, as {side flag, code} pairs.
  std::vector<int> actions() {
    // Popping empties the queue, so a second call returns only what was posted since the first.
    std::vector<int> posted;
    uint8_t chain[GM_MESSAGE_BYTES];
    while (CtrlQueue::Pop(GMCommandQueue(), chain, sizeof chain)) posted.insert(posted.end(), {chain[1], chain[2]});
    return posted;
  }
  FakeTickSource ticks;
};

TEST_F(GMSideMenu, RowsFollowTheStrengthsAndNumberKeysPastTheRowsDoNothing) {
  struct Row {
    int own, other;
    int goalie;  // the home goalie in net, -1 none
    int rows;
    int key;     // number-key event of row key - 35
    std::vector<int> posted;
  };
  // Number keys start at 35 for row 0, and a choice posts 2 plus the row: key 38 is row 3 and
  // posts 5. With two rows key 37 means row 2, which does not exist, so nothing is posted.
  const Row rows[] = {
      {5, 4, -1, 2, 37, {}},         {5, 4, -1, 2, 38, {}},        {4, 5, -1, 2, 39, {}},
      {4, 5, -1, 2, 36, {1, 3}},     {5, 5, 0, 4, 39, {}},         {5, 5, 0, 4, 38, {1, 5}},
      {5, 5, -1, 5, 39, {1, 6}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.own << " on " << row.other << ", key " << row.key);
    // Strengths and goalie are set before opening because the number of rows depends on them.
    MATCH_GetCoach(0).skatersOnIce = static_cast<uint8_t>(row.own);
    MATCH_GetCoach(1).skatersOnIce = static_cast<uint8_t>(row.other);
    MATCH_GetCoach(0).goalieInNet = row.goalie;
    GMOpenSideMenu(0);
    ASSERT_TRUE(GMIsSideMenuOpen(0));
    EXPECT_EQ(GMSideMenuRows(0), row.rows);
    command(row.key);
    EXPECT_EQ(actions(), row.posted);
    EXPECT_EQ(GMIsSideMenuOpen(0), row.posted.empty()) << "a choice closes the menu";
    // Rows whose key did nothing leave the menu open, and the next row needs to open it afresh.
    GMCloseSideMenu0(0);
  }
}

TEST_F(GMSideMenu, BackChoosesTheRowCurrentAtOpeningNotTheHighlightedOne) {
  GMOpenSideMenu(0);
  ASSERT_TRUE(GMIsSideMenuOpen(0));
  // The default row is kept because the highlight moves two rows on, while Back has to post the
  // row from the opening.
  const int opened = GMSideMenuDefaultRow(0);
  command(GM_EV_DOWN);
  command(GM_EV_DOWN);
  EXPECT_EQ(GMSideMenuFocusRow(0), opened + 2);
  command(GM_CMD_BACK0);
  EXPECT_EQ(actions(), (std::vector<int>{1, 2 + opened}));
  EXPECT_FALSE(GMIsSideMenuOpen(0));
  EXPECT_FALSE(GMPageHasScreen(0));
}

TEST_F(GMSideMenu, InputPostponesTheIdleConfirmAndThirtyFiveIdleStepsChooseTheHighlightedRow) {
  lineChangeKey(0);
  ASSERT_TRUE(GMIsSideMenuOpen(0)) << "the line-change key opens the home menu";
  // The menu opens at step 1000 and the second key comes at 1030. It must still be open at 1064
  // and choose at 1065, so the 35 steps run from the last input and not from the opening.
  sideMenuSteps += 30;
  lineChangeKey(0);  // again while the request is pending: the highlight moves down
  EXPECT_EQ(GMSideMenuFocusRow(0), 1);
  sideMenuSteps += 34;
  GMFrameUpdate();
  GMFrameUpdate();
  EXPECT_TRUE(GMIsSideMenuOpen(0)) << "34 steps after the last input";
  EXPECT_TRUE(actions().empty());
  ++sideMenuSteps;
  GMFrameUpdate();
  GMFrameUpdate();
  // Code 3 is row 1, where the second key press moved the highlight.
  EXPECT_EQ(actions(), (std::vector<int>{1, 3}));
  EXPECT_FALSE(GMIsSideMenuOpen(0));
}

TEST_F(GMSideMenu, PlayStoppingConfirmsTheHighlightedRow) {
  lineChangeKey(1);
  ASSERT_TRUE(GMIsSideMenuOpen(1)) << "the away line-change key opens the away menu";
  const int opened = GMSideMenuDefaultRow(1);
  GMFrameUpdate();
  EXPECT_TRUE(actions().empty()) << "no confirm while play runs";
  // The whistle stops play. It is a global, so it is cleared again before the checks.
  g_AD.whistle = 1;
  GMFrameUpdate();
  GMFrameUpdate();
  g_AD.whistle = 0;
  EXPECT_EQ(actions(), (std::vector<int>{2, 2 + opened}));
  EXPECT_FALSE(GMIsSideMenuOpen(1));
}

TEST_F(GMSideMenu, BothSidesOpenAtOnceOnTheirPagesAndSideOneMovesOutOfTheWay) {
  GMOpenSideMenu(0);
  GMOpenSideMenu(1);
  ASSERT_TRUE(GMIsSideMenuOpen(0));
  ASSERT_TRUE(GMIsSideMenuOpen(1));
  EXPECT_TRUE(GMPageHasScreen(0));
  EXPECT_TRUE(GMPageHasScreen(1));
  EXPECT_FALSE(GMIsMenuActive()) << "play goes on under the side menus";
  EXPECT_TRUE(GMPageItems(1)[0].flags & GM_PAGE1);
  int x = 0, y = 0;
  RENDER_Get2DItemPosition(GMSideMenuSlot(0), &x, &y);
  EXPECT_EQ(std::vector<int>({x, y}), std::vector<int>({364, 40}));
  GMMoveSideMenu1();
  // The second call finds the menu at y 100 instead of 40 and must leave it there.
  GMMoveSideMenu1();
  RENDER_Get2DItemPosition(GMSideMenuSlot(1), &x, &y);
  EXPECT_EQ(std::vector<int>({x, y}), std::vector<int>({40, 100})) << "moved once, from y 40 only";
  command(45);  // side 1's first number key
  // Side 1 posts flag 2, and its first row gives code 2.
  EXPECT_EQ(actions(), (std::vector<int>{2, 2}));
  EXPECT_TRUE(GMIsSideMenuOpen(0));
  EXPECT_FALSE(GMIsSideMenuOpen(1));
}

TEST_F(GMSideMenu, APauseClosesBothMenusWithoutAChoice) {
  GMOpenSideMenu(0);
  GMOpenSideMenu(1);
  GMPauseRequest(GM_PAUSE_KEY);
  EXPECT_FALSE(GMIsSideMenuOpen(0));
  EXPECT_FALSE(GMIsSideMenuOpen(1));
  EXPECT_TRUE(actions().empty());
  // The pause is still on, so this request has to be refused.
  GMOpenSideMenu(0);
  EXPECT_FALSE(GMIsSideMenuOpen(0)) << "not while the pause holds play";
  // Closes the pause menu so that it does not outlast the test.
  GMCloseAllMenus();
}

}  // namespace
