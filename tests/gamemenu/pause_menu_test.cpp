/*
 * Checks the pause menu from opening to resume or quit. Some tests press keys on the rig's
 * keyboard and let pass() carry the effect through input, menus and commands; others call
 * GMPauseRequest or GMPauseRequestAnswer and look at the result at once. A choice made in the menu
 * is posted as a command and takes effect in a later pass, so the key tests poll with passUntil().
 * The menus, the match-over flag, the highlight mode and the replay flag are global, and the
 * fixture puts the last three back after a test.
 */
#include "gamemenu/pause_menu.h"

#include <gtest/gtest.h>

#include <vector>

#include "cmn/ai/director/director.h"
#include "cmn/ai/flow/game_flow.h"
#include "gamemenu/menu_toolkit.h"
#include "input_rig.h"
#include "platform/app/game.h"
#include "platform/input/input_pace.h"

namespace {

constexpr int kEscape = 1, kEnter = 28;

// Hooks for INPUTPACE_install that do nothing and answer 0, so time stands still for the input
// pacing while these tests run.
void pauseNoStart() {}
void pauseNoStop() {}
int pauseNoFrame(uint8_t*) { return 0; }
int32_t pauseNoTime() { return 0; }


// A match paused and resumed by the keys a player presses: each pass samples
// the input frame, works off the pad events, runs the menus' frame and then
// applies the frame's commands, as the match frame does.
class GMPause : public InputRig {
 protected:
  void SetUp() override {
    InputRig::SetUp();
    INPUTPACE_install(pauseNoStart, pauseNoStop, pauseNoFrame, pauseNoTime);
    claim(0, GM_KEYBOARD_POSITION);
    g_MatchOver = 0;
    // The mouse rests where the pointer starts: the keys keep the focus.
    MOUSE_setstate(INPUT_STATE_X, 0);
    MOUSE_setstate(INPUT_STATE_Y, 0);
  }
  // The highlight mode and the replay flag are switched on by single tests. They are cleared here
  // because a failing ASSERT leaves the test body at once, before its own clean-up.
  void TearDown() override {
    APP_sethighlightmode(0);
    GAMEFLOW_SetAutoReplayShowing(false);
    g_MatchOver = 0;
    INPUTPACE_install();
    InputRig::TearDown();
  }

  // The frame is copied before the menus run and applied after them. A command that GMFrameUpdate
  // posts is therefore not in this pass's copy and can act in the next pass at the earliest.
  void pass() {
    std::vector<uint8_t> sampled = frame(0);
    CtrlQueue::Take(GMCommandQueue());
    GMProcessPadEvents();
    GMFrameUpdate();
    CTRL_setframe(sampled.data());
    CTRL_processframe();
  }
  // A key held for one pass and released in the next.
  void tap(int key) {
    machine.keyboard().setKey(key, true);
    pass();
    machine.keyboard().setKey(key, false);
    pass();
  }
  // An arrow key through the input task.
  void arrow(uint8_t virtualKey, uint8_t scanCode) {
    // The input task runs before the pass, so the focus has already moved when arrow() returns and
    // the tests can read focusId() straight away.
    pressKey(virtualKey, scanCode);
    GMInputTask(0, 0);
    pass();
  }
  // Passes until the condition holds, at most ten.
  template <typename Condition>
  bool passUntil(Condition condition) {
    // The condition is asked before each pass, so nothing runs if it already holds. It is asked
    // once more at the end, which lets the tenth pass count.
    for (int i = 0; i < 10 && !condition(); ++i) pass();
    return condition();
  }
  std::vector<int> buttonIds() {
    int count = 0;
    GMItem* buttons = GMPauseButtons(&count);
    std::vector<int> ids;
    // The id shares the flags word with bits such as GM_SELECTABLE, so it has to be masked out
    // before it is compared.
    for (int i = 0; i < count; ++i) ids.push_back(static_cast<int>(buttons[i].flags & GM_ID_MASK));
    return ids;
  }
  int focusId() {
    const GMItem* focus = GMPageFocus(0);
    // No focus gives -1 and not 0, because 0 is a real id: the yes button of the quit box has it.
    return focus ? static_cast<int>(focus->flags & GM_ID_MASK) : -1;
  }
};

TEST_F(GMPause, EscapeOpensTheMenuOverAPausedMatchAndEscapeAgainResumes) {
  tap(kEscape);
  ASSERT_TRUE(passUntil([] { return GMIsPauseMenuOpen(); })) << "the pause key's request opens the menu";
  EXPECT_TRUE(GMIsPlayPaused());
  EXPECT_TRUE(GMIsMenuActive());
  EXPECT_TRUE(GMPageHasScreen(0));
  EXPECT_EQ(GMGetPauseState().mode, GM_PAUSE_KEY);
  EXPECT_EQ(buttonIds(), (std::vector<int>{GM_PAUSE_BUTTON_RESUME, GM_PAUSE_BUTTON_OPTIONS, GM_PAUSE_BUTTON_CAMERA,
                                           GM_PAUSE_BUTTON_AWAY_TEAM, GM_PAUSE_BUTTON_HOME_TEAM, GM_PAUSE_BUTTON_QUIT}));
  EXPECT_EQ(focusId(), GM_PAUSE_BUTTON_RESUME);
  EXPECT_GT(GMGetMenuUsers(0), 0) << "the keyboard is on the menus";

  tap(kEscape);
  ASSERT_TRUE(passUntil([] { return !GMIsPlayPaused(); })) << "back on the menu resumes";
  EXPECT_FALSE(GMIsPauseMenuOpen());
  EXPECT_FALSE(GMIsMenuActive());
  EXPECT_FALSE(GMPageHasScreen(0));
  EXPECT_EQ(GMGetMenuUsers(0), 0) << "the pads are back in the game";
  EXPECT_EQ(g_MatchOver, 0);

  // A third press shows that opening and resuming once leaves nothing behind that would block the
  // next pause.
  tap(kEscape);
  EXPECT_TRUE(passUntil([] { return GMIsPauseMenuOpen(); })) << "a second pause opens again";
}

TEST_F(GMPause, EnterOnResumeResumesAndArrowsWrapThroughTheColumn) {
  tap(kEscape);
  ASSERT_TRUE(passUntil([] { return GMIsPauseMenuOpen(); }));
  arrow(VK_UP, 0x48);
  EXPECT_EQ(focusId(), GM_PAUSE_BUTTON_QUIT) << "up from the first button wraps to the last";
  arrow(VK_DOWN, 0x50);
  EXPECT_EQ(focusId(), GM_PAUSE_BUTTON_RESUME);
  tap(kEnter);
  EXPECT_TRUE(passUntil([] { return !GMIsPlayPaused(); }));
}

TEST_F(GMPause, QuitAsksFirstAndYesEndsTheMatchWhileNoKeepsTheMenu) {
  struct Row {
    bool network;
    bool yes;
    bool saveOnQuit;
  };
  // The clock is at the whole first period: no match to save, whatever the flag.
  CLOCK_SetSeconds(CLOCK_GetPeriodLength());
  // A quit with yes is expected to set saveOnQuit in the local match and to leave it 0 in the
  // network match. The row that answers no never reaches that check.
  for (const Row& row : {Row{false, false, false}, Row{false, true, true}, Row{true, true, false}}) {
    SCOPED_TRACE(::testing::Message() << "network " << row.network << ", yes " << row.yes);
    g_GameSetup.data.networkSessionKind = row.network ? 1 : 0;
    g_MatchOver = 0;
    // The hook is called directly, so the menu is open without a pass in between.
    g_InputPaceHooks.request(GM_PAUSE_KEY);
    ASSERT_TRUE(GMIsPauseMenuOpen());
    arrow(VK_UP, 0x48);
    ASSERT_EQ(focusId(), GM_PAUSE_BUTTON_QUIT);
    tap(kEnter);
    ASSERT_EQ(GMPopupDepth(0), 1) << "the quit box";
    EXPECT_EQ(focusId(), 0) << "yes has the focus";
    if (!row.yes) arrow(VK_DOWN, 0x50);
    tap(kEnter);
    EXPECT_EQ(GMPopupDepth(0), 0);
    if (!row.yes) {
      EXPECT_TRUE(GMIsPauseMenuOpen());
      // The menu is still open after no, and a request made while it is open is ignored, so it
      // must be closed before the next row.
      GMCloseAllMenus();
      continue;
    }
    ASSERT_TRUE(passUntil([] { return g_MatchOver != 0; }));
    EXPECT_EQ(g_MatchOver, 2);
    EXPECT_EQ(GMGetPauseState().saveOnQuit, row.saveOnQuit ? 1 : 0);
    EXPECT_EQ(GMGetPauseState().endState, GM_END_UNSAVED) << "nothing saved at the very start";
    EXPECT_FALSE(GMIsPauseMenuOpen());
    GMCloseAllMenus();
    // Clears what this row left, so that the saveOnQuit of 1 from the local match cannot be read
    // in the network row.
    GMResetPauseState();
  }
  g_GameSetup.data.networkSessionKind = 0;
}

TEST_F(GMPause, RequestsAreIgnoredWhileOpenOrDuringAnAutomaticReplay) {
  GAMEFLOW_SetAutoReplayShowing(true);
  GMPauseRequest(GM_PAUSE_KEY);
  EXPECT_FALSE(GMIsPauseMenuOpen());
  GAMEFLOW_SetAutoReplayShowing(false);
  GMPauseRequest(GM_PAUSE_PERIOD_END);
  EXPECT_FALSE(GMIsPauseMenuOpen()) << "the period's end has no page: the game flow answers it";
  EXPECT_FALSE(GMIsPlayPaused());
  GMPauseRequest(GM_PAUSE_KEY);
  ASSERT_TRUE(GMIsPauseMenuOpen());
  // The address of the button array stands for the menu here: the second request must leave the
  // same array in place.
  GMItem* first = GMPauseButtons(nullptr);
  GMPauseRequest(GM_PAUSE_KEY);
  EXPECT_EQ(GMPauseButtons(nullptr), first) << "a second request leaves the open menu alone";
  GMCloseAllMenus();
  EXPECT_FALSE(GMIsPlayPaused());
  EXPECT_FALSE(GMPageHasScreen(0));
}

TEST_F(GMPause, AWatchedHighlightLeavesOnlyQuit) {
  APP_sethighlightmode(1);
  GMPauseRequest(GM_PAUSE_KEY);
  EXPECT_EQ(buttonIds(), std::vector<int>{GM_PAUSE_BUTTON_QUIT});
  EXPECT_EQ(focusId(), GM_PAUSE_BUTTON_QUIT);
}

TEST_F(GMPause, ButtonsIgnoreTheirKeysWhileAMenuActionWaitsToTravel) {
  GMPauseRequest(GM_PAUSE_KEY);
  ASSERT_TRUE(GMIsPauseMenuOpen());
  // Puts an action in the queue first, so that the confirm below meets a queue that is already
  // occupied.
  ASSERT_EQ(GMPostMenuAction(0, CTRL_CMD_TACTICS, "abcd", 4), 1);
  GMPushCommand(GM_CMD_CONFIRM_RELEASE0);
  GMFrameUpdate();
  // Takes the waiting action out. With that gone, an empty queue proves that the confirm added
  // nothing behind it.
  ASSERT_TRUE(CtrlQueue::Take(GMCommandQueue()));
  EXPECT_FALSE(GMHasPendingMessage()) << "no resume was posted behind the waiting action";
  // The same command as before now finds the queue empty, and this time the resume is posted.
  GMPushCommand(GM_CMD_CONFIRM_RELEASE0);
  GMFrameUpdate();
  uint8_t chain[GM_MESSAGE_BYTES] = {};
  ASSERT_TRUE(CtrlQueue::Pop(GMCommandQueue(), chain, sizeof chain));
  EXPECT_EQ(std::vector<uint8_t>(chain, chain + 4), (std::vector<uint8_t>{4, 1, CTRL_CMD_RESUME, 0}));
}

TEST_F(GMPause, ANetworkResumeWaitsForThePlayersAndAnotherPlayersEndOfWaitIsIgnored) {
  g_GameSetup.data.networkSessionKind = 1;
  g_GameSetup.data.localPlayerId = 3;
  GMPauseRequest(GM_PAUSE_KEY);
  ASSERT_TRUE(GMIsPauseMenuOpen());
  int count = 0;
  GMItem* buttons = GMPauseButtons(&count);
  GMPauseRequestAnswer(GM_PAUSE_RESUME);
  EXPECT_TRUE(GMGetPauseState().waiting);
  EXPECT_FALSE(GMHasPendingMessage()) << "the players agree first";
  // Starts at 1 because the first button is left out of this check; after the wait the loop below
  // covers the whole column from 0.
  for (int i = 1; i < count; ++i) EXPECT_FALSE(buttons[i].flags & GM_SELECTABLE) << "button " << i;
  // Answering again during the wait neither ends it nor starts anything else that the state shows.
  GMPauseRequestAnswer(GM_PAUSE_RESUME);
  EXPECT_TRUE(GMGetPauseState().waiting);
  // The local player's id is 3, so 4 must leave the wait as it is and only the call with 3 ends
  // it.
  GMPeerRequestHook(4);
  EXPECT_TRUE(GMGetPauseState().waiting) << "another player's id";
  GMPeerRequestHook(3);
  EXPECT_FALSE(GMGetPauseState().waiting);
  for (int i = 0; i < count; ++i) EXPECT_TRUE(buttons[i].flags & GM_SELECTABLE) << "button " << i;
  g_GameSetup.data.networkSessionKind = 0;
}

}  // namespace
