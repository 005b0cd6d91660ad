// The menu toolkit driven as a match drives it: commands and pointer
// requests through the in-game rings, the mouse through the platform's
// mouse state, one GMFrameUpdate a frame.
#include "gamemenu/menu_toolkit.h"

#include <string>
#include <utility>
#include <vector>

#include "gamemenu/menu_graphics.h"
#include "gamemenu/menu_pointer.h"
#include "input_rig.h"
#include "menu_rig.h"

namespace {

using ToolkitEvents = std::vector<std::pair<int, int>>;  // (item id, event)
// Log of what the items' handler receives, in order of arrival. The handlers are plain functions
// with no object behind them, so the three logs live at namespace scope, and SetUp empties them
// before a test starts.
ToolkitEvents toolkitEvents;
std::vector<int> toolkitSounds;
std::vector<std::string> toolkitCalls;
int toolkitConsume = -1;  // an event the user handler reports handled

// The item's id is the part of its flags under GM_ID_MASK, so an event can be compared by number
// and not by pointer. A return of 1 tells the toolkit that the item dealt with the event itself,
// which suppresses the default action such as moving the focus.
int toolkitRecordEvent(GMItem* item, int event) {
  toolkitEvents.emplace_back(static_cast<int>(item->flags & GM_ID_MASK), event);
  return event == toolkitConsume ? 1 : 0;
}

// Packs a sound with a parameter into one number so that a plain vector can hold both kinds: id
// 1001 with parameter 80 is logged as 1001080, while a count of 0 logs the bare id and drops the
// parameter.
void toolkitRecordSound(int id, int count, int parameter) {
  toolkitSounds.push_back(count ? id * 1000 + parameter : id);
}

// Fixture with one screen of four linked rows open on page 0 and the focus on row 0. The toolkit's
// state is global, so SetUp and TearDown must bring back the sound table, the sink and both pages,
// or one test would leak into the next.
class GMToolkit : public InputRig {
 protected:
  static constexpr int kRows = 4;
  void SetUp() override {
    InputRig::SetUp();
    toolkitEvents.clear();
    toolkitSounds.clear();
    toolkitCalls.clear();
    toolkitConsume = -1;
    GMSetSoundSink(toolkitRecordSound);
    GMSelectTable(1);
    MOUSE_init();
    // The mouse area spans the 640 x 480 menu space, 0 to 639 by 0 to 479, so the positions the
    // tests set are also menu coordinates.
    MOUSE_setarea(0, 0, 0, 639, 479, 0);
    items = MenuRigColumn(kRows, 100, 100, toolkitRecordEvent, 0);
    GMLinkVertical(items, kRows, false);
    GMOpenScreen(items, kRows, 0);
    GMSetPageFocus(&items[0], 0);
    // Drops whatever opening the screen and setting the focus played. The events are not cleared
    // again: the first test compares its log from the very start, so opening and focusing must
    // deliver none.
    toolkitSounds.clear();
  }
  // Page 1 is closed and released too, because one test opens a screen there. That test also
  // closes and releases both pages itself, so the calls here have to work on pages that are
  // already empty.
  void TearDown() override {
    GMHideCursor();
    GMCloseScreen(0);
    GMCloseScreen(1);
    GMReleaseScreen(0);
    GMReleaseScreen(1);
    GMSelectTable(-1);
    GMSetSoundSink(nullptr);
    InputRig::TearDown();
  }
  // The codes are queued before the single update. One command is taken a frame, so a list of two
  // codes would leave the second for the next Frame call.
  void Frame(std::initializer_list<int> codes = {}) {
    for (int code : codes) GMPushCommand(code);
    GMFrameUpdate();
  }
  // Writes the platform's mouse state and nothing else; the toolkit notices the new position when
  // the next Frame runs.
  void PointTo(int x, int y) {
    MOUSE_setstate(INPUT_STATE_X, x);
    MOUSE_setstate(INPUT_STATE_Y, y);
  }
  // Centre of row n.
  static int RowY(int n) { return 110 + 30 * n; }
  GMItem* items = nullptr;
};

TEST_F(GMToolkit, CommandsMoveTheFocusPressAndActivateOneAFrame) {
  EXPECT_TRUE(GMIsMenuActive()) << "an open screen keeps play paused";
  GMPushCommand(2);
  GMPushCommand(2);
  Frame();
  EXPECT_EQ(GMPageFocus(0), &items[1]) << "one command a frame";
  EXPECT_EQ(items[0].state, GM_STATE_NORMAL);
  EXPECT_EQ(items[1].state, GM_STATE_HIGHLIGHTED);
  // The direction is offered to the focus item first. Since the handler returned 0, the focus then
  // moves: the old item gets event 15 and the new one event 14.
  EXPECT_EQ(toolkitEvents, (ToolkitEvents{{0, 2}, {0, 15}, {1, 14}}));
  EXPECT_EQ(toolkitSounds, (std::vector<int>{72})) << "sound row 27 highlights with menu sound 20";
  Frame();
  EXPECT_EQ(GMPageFocus(0), &items[2]);
  toolkitEvents.clear();
  toolkitSounds.clear();
  Frame({12});
  EXPECT_EQ(items[2].state, GM_STATE_PRESSED);
  // The release needs its own frame, as one command is taken a frame. Between the two, the state
  // check sees the item held down; the event and sound logs below cover both frames together.
  Frame({GM_CMD_CONFIRM_RELEASE0});
  EXPECT_EQ(items[2].state, GM_STATE_HIGHLIGHTED);
  EXPECT_EQ(toolkitEvents, (ToolkitEvents{{2, GM_EV_PRESSED}, {2, GM_EV_ACTIVATE}}));
  EXPECT_EQ(toolkitSounds, (std::vector<int>{71})) << "row 27: silent press, release sound 21";
}

TEST_F(GMToolkit, NavigationSkipsUnselectableItemsAndStaysWhenOnlyTheyFollow) {
  struct Case {
    std::vector<int> unselectable;
    bool wrap;
    int from, direction, expected;
  };
  // With wrap, the search runs round the ring and may come back to its start: up from 3 with 0, 1
  // and 2 unselectable passes all three and ends at 3 again. Up from 0 with only 3 unselectable
  // wraps to 3, skips it and lands on 2.
  const Case cases[] = {
      {{1}, false, 0, GM_EV_DOWN, 2},
      {{1, 2, 3}, false, 0, GM_EV_DOWN, 0},
      {{1, 2, 3}, true, 0, GM_EV_DOWN, 0},
      {{0, 1, 2}, true, 3, GM_EV_UP, 3},
      {{}, false, 0, GM_EV_UP, 0},
      {{3}, true, 0, GM_EV_UP, 2},
  };
  for (const Case& c : cases) {
    // The cases share the same four items, so every row is made selectable again before this
    // case's own rows are switched off.
    for (int i = 0; i < kRows; ++i) items[i].flags |= GM_SELECTABLE;
    for (int i : c.unselectable) items[i].flags &= ~GM_SELECTABLE;
    GMLinkVertical(items, kRows, c.wrap);
    // Cuts both ends by hand, so that a ring linked by an earlier case cannot carry over. The
    // fifth case, up from row 0 without wrap, follows a wrapped one and depends on finding no link
    // there.
    if (!c.wrap) items[0].links[GM_EV_UP] = items[kRows - 1].links[GM_EV_DOWN] = nullptr;
    GMSetPageFocus(&items[c.from], 0);
    toolkitEvents.clear();
    Frame({c.direction});
    EXPECT_EQ(GMPageFocus(0), &items[c.expected]) << "from " << c.from << " wrap " << c.wrap;
    // Staying put must not look like a move: the item keeps its highlight and gets no leave and
    // enter events, just the direction it was offered.
    if (c.expected == c.from) {
      EXPECT_EQ(items[c.from].state, GM_STATE_HIGHLIGHTED);
      EXPECT_EQ(toolkitEvents.size(), 1u) << "only the direction itself was offered";
    }
  }
}

TEST_F(GMToolkit, AHandledDirectionKeepsTheFocus) {
  // The handler now returns 1 for this event, so the link to row 1 is not followed although row 1
  // is selectable.
  toolkitConsume = GM_EV_DOWN;
  Frame({GM_EV_DOWN});
  EXPECT_EQ(GMPageFocus(0), &items[0]);
  EXPECT_EQ(items[1].state, GM_STATE_NORMAL);
}

TEST_F(GMToolkit, ThePointerHighlightsWhatItIsOverAndACommandEndsPointerMode) {
  GMCentreCursor();
  PointTo(150, RowY(2));
  Frame();
  ASSERT_TRUE(GMPointerActive());
  EXPECT_TRUE(GMPointerShown());
  EXPECT_EQ(GMPageHover(0), &items[2]);
  EXPECT_EQ(GMPageFocus(0), &items[2]) << "a linked item takes the focus too";
  EXPECT_EQ(items[0].state, GM_STATE_NORMAL);
  EXPECT_EQ(items[2].state, GM_STATE_HIGHLIGHTED);
  EXPECT_EQ(toolkitSounds, (std::vector<int>{72})) << "entering an item";
  int x = 0, y = 0;
  // The hit position is the pointer's own place in menu coordinates, here y 170 for row 2.
  GMGetHitPos(&x, &y);
  EXPECT_EQ(y, RowY(2));
  toolkitEvents.clear();
  // The mouse has not moved since the last frame and no request is queued, so the direction both
  // leaves pointer mode and moves the focus in the same frame, from the hovered row 2 to row 3.
  Frame({GM_EV_DOWN});
  EXPECT_FALSE(GMPointerActive());
  EXPECT_FALSE(GMPointerShown());
  EXPECT_EQ(GMPageFocus(0), &items[3]) << "with a focus and no pointer event the command acts";
}

TEST_F(GMToolkit, ACommandInPointerModeIsDroppedAfterAPointerEventOrWithoutFocus) {
  GMCentreCursor();
  PointTo(150, RowY(1));
  Frame();
  ASSERT_EQ(GMPageFocus(0), &items[1]);
  // The request repeats the position the pointer already has. Its being dispatched in the same
  // frame is enough to drop the direction, yet the command still ends pointer mode.
  GMPushRequest(GM_CMD_POINTER_MOVED, 0, 150, RowY(1));
  Frame({GM_EV_DOWN});
  EXPECT_FALSE(GMPointerActive());
  EXPECT_EQ(GMPageFocus(0), &items[1]) << "a pointer event was dispatched this frame";
  // Back to pointer mode over empty space: no focus item any more.
  GMPushRequest(GM_CMD_POINTER_MOVED, 0, 10, 10);
  PointTo(10, 10);
  Frame();
  PointTo(11, 10);
  Frame();
  // The focus is cleared explicitly, so the check does not depend on whether leaving the rows
  // already did it. Without a focus item there is nobody to offer the direction to, and the log
  // stays empty.
  GMSetFocusItem(nullptr, 0);
  toolkitEvents.clear();
  Frame({GM_EV_DOWN});
  EXPECT_FALSE(GMPointerActive());
  EXPECT_TRUE(toolkitEvents.empty());
}

TEST_F(GMToolkit, AllPointerRequestsOfAFrameAreTaken) {
  GMCentreCursor();
  PointTo(150, RowY(0));
  Frame();
  // Pointer requests are drained in one update, unlike commands. Down, up, down must arrive as
  // press, activate, press in that order, so a fast click between two frames is not lost or
  // merged.
  GMPushRequest(GM_REQUEST_BUTTON_DOWN, 1, 150, RowY(0));
  GMPushRequest(GM_REQUEST_BUTTON_UP, 1, 150, RowY(0));
  GMPushRequest(GM_REQUEST_BUTTON_DOWN, 1, 150, RowY(0));
  toolkitEvents.clear();
  Frame();
  EXPECT_EQ(toolkitEvents, (ToolkitEvents{{0, GM_EV_POINTER_PRESSED}, {0, GM_EV_ACTIVATE}, {0, GM_EV_POINTER_PRESSED}}));
  GMRequest left;
  // A result of 0 means the ring is empty, so none of the three requests was held back for a later
  // frame.
  EXPECT_EQ(GMPopRequest(&left), 0);
}

TEST_F(GMToolkit, ReleasingOffAPressedButtonDoesNotActivateIt) {
  GMCentreCursor();
  PointTo(150, RowY(1));
  Frame();
  GMPushRequest(GM_REQUEST_BUTTON_DOWN, 1, 150, RowY(1));
  Frame();
  EXPECT_EQ(items[1].state, GM_STATE_PRESSED);
  // Only x changes, to a point right of the column, so the pointer leaves the pressed button
  // without crossing another row. The button drops back to normal before the release comes.
  PointTo(450, RowY(1));
  Frame();
  EXPECT_EQ(items[1].state, GM_STATE_NORMAL);
  EXPECT_EQ(GMPageHover(0), nullptr);
  toolkitEvents.clear();
  GMPushRequest(GM_REQUEST_BUTTON_UP, 1, 450, RowY(1));
  Frame();
  EXPECT_TRUE(toolkitEvents.empty());
  // Over the button, the same press and release activates it.
  PointTo(150, RowY(1));
  Frame();
  // Press and release are queued together this time. The last event logged must be the activation,
  // which follows the press within the same frame.
  GMPushRequest(GM_REQUEST_BUTTON_DOWN, 1, 150, RowY(1));
  GMPushRequest(GM_REQUEST_BUTTON_UP, 1, 150, RowY(1));
  toolkitEvents.clear();
  Frame();
  EXPECT_EQ(toolkitEvents.back(), std::make_pair(1, static_cast<int>(GM_EV_ACTIVATE)));
}

TEST_F(GMToolkit, SecondaryButtonsActOnlyOverTheHoverItem) {
  GMCentreCursor();
  PointTo(150, RowY(3));
  Frame();
  // Entering row 3 played sound 72, the same id as the did-nothing sound counted below, so it has
  // to be cleared first.
  toolkitSounds.clear();
  GMPushRequest(GM_REQUEST_BUTTON_DOWN, 2, 150, RowY(3));
  GMPushRequest(GM_REQUEST_BUTTON_UP, 2, 150, RowY(3));
  toolkitEvents.clear();
  Frame();
  // Button 2 gives its own pair of events and no activation. The handler returns 0 for both, so
  // the press and the release each play 72.
  EXPECT_EQ(toolkitEvents, (ToolkitEvents{{3, GM_EV_SECONDARY_PRESSED}, {3, GM_EV_SECONDARY_RELEASED}}));
  EXPECT_EQ(toolkitSounds, (std::vector<int>{72, 72})) << "unhandled: the did-nothing sound";
}

TEST_F(GMToolkit, PopupsStackOverTheScreenAndPoppingRestoresTheSavedFocus) {
  GMSetPageFocus(&items[2], 0);
  GMItem* popups[GM_MOST_POPUPS];
  for (int depth = 0; depth < GM_MOST_POPUPS; ++depth) {
    // The popups lie at the same place, so a hit test there can tell which one is on top only by
    // the item it returns. Their first ids are 10, 20 and so on, apart from the screen's 0 to 3.
    popups[depth] = MenuRigColumn(2, 300, 300, toolkitRecordEvent, 10 * (depth + 1));
    ASSERT_TRUE(GMPushPopup(popups[depth], 2, &popups[depth][0], depth, nullptr));
  }
  EXPECT_EQ(GMPopupDepth(0), GM_MOST_POPUPS);
  GMItem* sixth = MenuRigColumn(1, 0, 0, toolkitRecordEvent, 90);
  EXPECT_FALSE(GMPushPopup(sixth, 1, sixth, 0, nullptr));
  EXPECT_EQ(GMPopupDepth(0), GM_MOST_POPUPS);
  // A refused push does not take the items over, so the test has to release the column itself.
  GMReleaseItems(sixth, 1);
  EXPECT_EQ(GMHitTestPage(0, 150, RowY(0)), nullptr) << "the screen under a popup takes no pointer";
  EXPECT_EQ(GMHitTestPage(0, 350, 310), &popups[4][0]);
  // Pops every popup but the first. The remaining one must have its own focus and highlight back
  // and take the pointer again; its second row is centred at y 340.
  for (int depth = GM_MOST_POPUPS - 1; depth > 0; --depth) GMPopPopup(nullptr);
  EXPECT_EQ(GMPageFocus(0), &popups[0][0]);
  EXPECT_EQ(popups[0][0].state, GM_STATE_HIGHLIGHTED);
  EXPECT_EQ(GMHitTestPage(0, 350, 340), &popups[0][1]);
  GMPopPopup(nullptr);
  EXPECT_EQ(GMPageFocus(0), &items[2]) << "the focus saved with the first popup";
  EXPECT_EQ(items[2].state, GM_STATE_HIGHLIGHTED);
  EXPECT_EQ(GMHitTestPage(0, 150, RowY(0)), &items[0]) << "the screen with items is selectable again";
  GMPopPopup(nullptr);
  EXPECT_EQ(GMPopupDepth(0), 0) << "a pop with no popup does nothing";
  EXPECT_EQ(GMPageFocus(0), &items[2]);
}

// Page callbacks that note their calls.
void toolkitCallbackA(int32_t* block) { toolkitCalls.push_back("A" + std::to_string(block[0])); }
// Logs the fourth value of the block where the other callback logs the first. The block holds the
// four values given to GMAddPageCallback, and the first of them is also the key for duplicates and
// removal.
void toolkitCallbackB(int32_t* block) { toolkitCalls.push_back("B" + std::to_string(block[3])); }
// Changes the table it is being called from: it adds an entry and removes its own while the page's
// loop is still running.
void toolkitAddsAndLeaves(int32_t*) {
  toolkitCalls.push_back("adder");
  GMAddPageCallback(0, toolkitCallbackA, 7, 0, 0, 0);
  GMRemovePageCallback(0, toolkitAddsAndLeaves);
}
void toolkitClose(int32_t* block) { toolkitCalls.push_back("close" + std::to_string(block[0])); }
void toolkitDeferred(int32_t a, int32_t b, int32_t c) { toolkitCalls.push_back("deferred" + std::to_string(a + b + c)); }
// Asks for the close from inside the loop, so that callbacks later in the same page's table can be
// seen not to run.
void toolkitClosingCallback(int32_t*) {
  toolkitCalls.push_back("closer");
  GMRequestClose(0);
}
int toolkitDispatch(const GMRequest* command) {
  toolkitCalls.push_back("command" + std::to_string(command->code));
  return 1;
}

TEST_F(GMToolkit, TheFrameTakesACommandThenRunsEachPagesCallbacksCloseAndDeferredAction) {
  GMSetDispatcher(toolkitDispatch);
  // Page 1's callback is registered first but has to run last, which shows that the pages are run
  // by number and not by order of registration.
  GMAddPageCallback(1, toolkitCallbackB, 0, 0, 0, 1);
  GMAddPageCallback(0, toolkitCallbackA, 1, 0, 0, 0);
  GMAddPageCallback(0, toolkitClosingCallback, 2, 0, 0, 0);
  GMAddPageCallback(0, toolkitCallbackA, 3, 0, 0, 0);
  const int32_t block[4] = {9, 0, 0, 0};
  GMSetCloseCallback(toolkitClose, block);
  GMSetDeferredAction(toolkitDeferred, 1, 2, 3, 0);
  GMRequestDeferredAction(0);
  // The expected order is the command, page 0's callbacks up to the one that closes, the close
  // callback, the deferred action (1 + 2 + 3 = 6) and then page 1. A3 is missing because the close
  // cut page 0's loop short; page 1 is not affected.
  Frame({5});
  EXPECT_EQ(toolkitCalls,
            (std::vector<std::string>{"command5", "A1", "closer", "close9", "deferred6", "B1"}))
      << "a close request stops the page's callbacks";
  toolkitCalls.clear();
  GMRemovePageCallback(0, toolkitClosingCallback);
  Frame();
  EXPECT_EQ(toolkitCalls, (std::vector<std::string>{"A1", "A3", "B1"})) << "close and action ran once";
  // This names a function other than the installed one, so the call must change nothing. An owner
  // that clears late therefore cannot remove its successor's dispatcher.
  GMClearDispatcher(GMDispatchCommand);
  toolkitCalls.clear();
  Frame({5});
  EXPECT_EQ(toolkitCalls.front(), "command5") << "only the installed dispatcher is cleared";
  GMClearDispatcher(toolkitDispatch);
  toolkitCalls.clear();
  Frame({5});
  EXPECT_EQ(toolkitCalls.front(), "A1") << "a command without a dispatcher is dropped";
}

TEST_F(GMToolkit, ACallbackAddedDuringTheLoopRunsNextFrameAfterTheEarlierOnes) {
  GMAddPageCallback(0, toolkitAddsAndLeaves, 0, 0, 0, 0);
  GMAddPageCallback(0, toolkitCallbackA, 1, 0, 0, 0);
  Frame();
  // A7 already has an entry by the end of this frame but does not run: the loop does not reach
  // entries added while it is under way. A1 still runs although the entry before it was just
  // removed.
  EXPECT_EQ(toolkitCalls, (std::vector<std::string>{"adder", "A1"}));
  toolkitCalls.clear();
  Frame();
  EXPECT_EQ(toolkitCalls, (std::vector<std::string>{"A1", "A7"})) << "the adder removed itself";
  EXPECT_EQ(GMPageCallbackCount(0), 2);
}

TEST_F(GMToolkit, FullTablesAndDuplicateKeysAreIgnored) {
  for (int key = 0; key < GM_PAGE_CALLBACKS; ++key) GMAddPageCallback(0, toolkitCallbackA, key, 0, 0, 0);
  GMAddPageCallback(0, toolkitCallbackB, 99, 0, 0, 0);
  EXPECT_EQ(GMPageCallbackCount(0), GM_PAGE_CALLBACKS) << "the 21st is refused";
  // Removes one (function, key) pair; the second call finds nothing and must leave the count at
  // 19.
  GMRemovePageCallbackKey(0, toolkitCallbackA, 4);
  GMRemovePageCallbackKey(0, toolkitCallbackA, 4);
  EXPECT_EQ(GMPageCallbackCount(0), GM_PAGE_CALLBACKS - 1);
  GMAddPageCallback(0, toolkitCallbackA, 5, 0, 0, 0);
  EXPECT_EQ(GMPageCallbackCount(0), GM_PAGE_CALLBACKS - 1) << "a duplicate (function, key)";
  // A new entry goes after the last used slot. Key 4 left a hole in the middle, but slot 19 is
  // still occupied by key 19, so the add is refused although the count is only 19. The next frame
  // closes the hole and frees the last slot.
  GMAddPageCallback(0, toolkitCallbackB, 99, 0, 0, 0);
  EXPECT_EQ(GMPageCallbackCount(0), GM_PAGE_CALLBACKS - 1) << "slot 19 is still taken until compaction";
  Frame();
  GMAddPageCallback(0, toolkitCallbackB, 99, 0, 0, 0);
  EXPECT_EQ(GMPageCallbackCount(0), GM_PAGE_CALLBACKS);
  toolkitCalls.clear();
  Frame();
  EXPECT_EQ(toolkitCalls.size(), static_cast<size_t>(GM_PAGE_CALLBACKS));
  EXPECT_EQ(toolkitCalls[3], "A3");
  EXPECT_EQ(toolkitCalls[4], "A5") << "compaction keeps the order";
  EXPECT_EQ(toolkitCalls.back(), "B0");
  // Removal by function alone takes out that function's entries whatever their keys, 19 of them
  // here, and leaves the single B.
  GMRemovePageCallback(0, toolkitCallbackA);
  EXPECT_EQ(GMPageCallbackCount(0), 1);
}

TEST_F(GMToolkit, ClosingOnePageKeepsTheRingsWhileTheOtherShowsAScreen) {
  GMItem* side = MenuRigColumn(2, 100, 100, toolkitRecordEvent, 20, 1);
  GMLinkVertical(side, 2, false);
  GMOpenScreen(side, 2, 1);
  GMSetPageFocus(&side[0], 1);
  // Page 1's directions are numbered 26 above page 0's. The command is queued before page 0
  // closes, so it is lost if that close empties the shared rings.
  GMPushCommand(26 + GM_EV_DOWN);
  GMCloseScreen(0);
  EXPECT_TRUE(GMIsMenuActive());
  Frame();
  EXPECT_EQ(GMPageFocus(1), &side[1]) << "the command survived page 0's close";
  // Left in the ring on purpose: with page 0 already closed, closing page 1 must throw it away, so
  // the pop below returns 0.
  GMPushCommand(26 + GM_EV_UP);
  GMCloseScreen(1);
  GMReleaseScreen(1);
  int code = 0;
  EXPECT_EQ(GMPopCommand(&code), 0) << "the last close empties the rings";
  GMReleaseScreen(0);
  EXPECT_FALSE(GMIsMenuActive());
}

TEST_F(GMToolkit, BadSoundRequestsPlayNothing) {
  // In the in-game table 3, 11 and 14 are silent entries, while -1, 23 and 1000 lie outside its 23
  // sounds.
  for (int n : {-1, 3, 11, 14, 23, 1000}) GMPlayMenuSound(n);
  GMPlayMenuSoundParam(23, 5);
  // Table 2 does not exist. Sound 0 plays 71 in table 1, so silence here also shows that a bad
  // number does not leave the previous table in use.
  GMSelectTable(2);
  GMPlayMenuSound(0);
  EXPECT_TRUE(toolkitSounds.empty());
  GMSelectTable(1);
  // The parameter replaces the table's own: sound 6 is id 1001 with 50 by default and is played
  // with 80 here.
  GMPlayMenuSoundParam(6, 80);
  EXPECT_EQ(toolkitSounds, (std::vector<int>{1001080}));
}

TEST(GMToolkitTables, MenuSoundTablesAsSpecified) {
  std::vector<int> played;
  // The sink is a plain function pointer, so the lambda cannot capture anything; a static pointer
  // gives it access to the local vector. The sink must be taken out again before that vector goes
  // away.
  static std::vector<int>* sink;
  sink = &played;
  GMSetSoundSink([](int id, int count, int parameter) { sink->push_back(count ? id * 1000 + parameter : id); });
  // id, or id x 1000 + parameter in mode 1; -1 silent.
  const int inGame[GM_MENU_SOUNDS] = {71, 71, 72, -1, 71, 71, 1001050, 71, 1001, 69, 71, -1,
                                      -1, -1, -1, 70, 68, 68, 71000,  71001, 72, 71, 72};
  const int frontEnd[GM_MENU_SOUNDS] = {1, 5, -1, -1, -1, 11, 50, 9, 0, 4, 3, -1, -1, -1, -1, 6, 2, 2, 8000, 8001,
                                        -1, -1, -1};
  // The order follows GMSelectTable's numbers: 0 is the front end, 1 the in-game table the fixture
  // selects.
  const int* tables[2] = {frontEnd, inGame};
  for (int table = 0; table < 2; ++table) {
    GMSelectTable(table);
    for (int n = 0; n < GM_MENU_SOUNDS; ++n) {
      played.clear();
      GMPlayMenuSound(n);
      if (tables[table][n] == -1)
        EXPECT_TRUE(played.empty()) << table << ":" << n;
      else
        EXPECT_EQ(played, std::vector<int>{tables[table][n]}) << table << ":" << n;
    }
  }
  GMSelectTable(-1);
  GMSetSoundSink(nullptr);
  // The entries are menu sound numbers, not ids, and go through the selected table. Row 27 has 20
  // in the highlight column and 21 in the release column, which in game play 72 and 71; a dash is
  // a negative entry.
  const char* rows[GM_SOUND_ROWS] = {
      "- - - - -", "- 2 - - -",  "- 2 - 11 -", "- 2 - - -", "- 2 - 11 -", "- 2 - - -",  "- - 5 - -",
      "- 2 - - -", "12 6 - - -", "- 2 - - -",  "- 14 5 - -", "13 2 - - -", "- 2 - - -", "- 2 - - -",
      "- 2 - - -", "- 2 10 - -", "- 2 10 - -", "- 2 7 - -", "- 6 - - -",  "- 1 - - -",  "- 0 - - -",
      "- 2 - 11 -", "- - - - -", "- 11 2 - -", "- 11 2 11 -", "- - - - -", "20 - - - -", "20 - 21 - -"};
  for (int row = 0; row < GM_SOUND_ROWS; ++row) {
    std::string text;
    for (int column = 0; column < 5; ++column) {
      const int sound = GMItemKindSound(row, column);
      text += (column ? " " : "") + (sound < 0 ? std::string("-") : std::to_string(sound));
    }
    EXPECT_EQ(text, rows[row]) << "row " << row;
  }
  EXPECT_EQ(GMItemKindSound(28, 0), -1);
  EXPECT_EQ(GMItemKindSound(-1, 1), -1);
}

}  // namespace

namespace {

// A clock the test moves by hand, so the time-out can be checked to the exact tick.
uint32_t toolkitClock = 0;
uint32_t toolkitTicks() { return toolkitClock; }
std::vector<int> toolkitIdleCalls;
void toolkitIdle(int shown) { toolkitIdleCalls.push_back(shown); }

TEST_F(GMToolkit, AnIdlePointerHidesAndTheInputThatWakesItIsNotActedOn) {
  GMSetTickClock(toolkitTicks);
  toolkitClock = 1000;
  toolkitIdleCalls.clear();
  GMCentreCursor();
  GMSetIdleTimeout(500);  // 60 ticks
  GMSetIdleCallback(toolkitIdle);
  PointTo(150, RowY(1));
  Frame();
  ASSERT_TRUE(GMPointerShown());
  // 1060 is exactly 60 ticks after the start and still within the time-out; 1061 is the first tick
  // beyond it.
  toolkitClock = 1060;
  Frame();
  EXPECT_TRUE(GMPointerShown()) << "not older than the time-out yet";
  toolkitClock = 1061;
  Frame();
  EXPECT_FALSE(GMPointerShown());
  EXPECT_EQ(toolkitIdleCalls, std::vector<int>{0});
  int x = 0, y = 0;
  EXPECT_FALSE(GMGetPointerPos(&x, &y)) << "no position while idle-hidden";
  toolkitEvents.clear();
  GMPushRequest(GM_REQUEST_BUTTON_DOWN, 1, 150, RowY(1));
  Frame();
  EXPECT_TRUE(toolkitEvents.empty()) << "the press only woke the pointer";
  EXPECT_TRUE(GMPointerShown());
  EXPECT_EQ(toolkitIdleCalls, (std::vector<int>{0, 1}));
  // The same press again, now with the pointer shown, reaches the item. The earlier one was used
  // up by the waking and is not delivered late.
  GMPushRequest(GM_REQUEST_BUTTON_DOWN, 1, 150, RowY(1));
  Frame();
  EXPECT_EQ(toolkitEvents, (ToolkitEvents{{1, GM_EV_POINTER_PRESSED}}));
  // Takes the hand-set clock out again; otherwise time would stand still at 1061 for whatever runs
  // next.
  GMSetTickClock(nullptr);
}

TEST_F(GMToolkit, ACaptureAccumulatesMotionAndPutsTheMouseBack) {
  GMCentreCursor();
  PointTo(150, RowY(0));
  Frame();
  GMBeginCapture();
  PointTo(160, RowY(0) + 3);
  toolkitEvents.clear();
  Frame();
  EXPECT_EQ(toolkitEvents, (ToolkitEvents{{0, GM_EV_CAPTURE_MOTION}}));
  // The mouse is put back to the origin after each captured frame, so this is 5 left of 150, not
  // 15 left of 160. The sums are 10 - 5 = 5 across and 3 + 0 = 3 down.
  PointTo(145, RowY(0));
  Frame();
  int dx = 0, dy = 0;
  GMTakeCaptureDelta(&dx, &dy);
  EXPECT_EQ(dx, 10 - 5);
  EXPECT_EQ(dy, 3);
  GMTakeCaptureDelta(&dx, &dy);
  EXPECT_EQ(dx, 0) << "taken once";
  int x = 0, y = 0;
  ASSERT_TRUE(GMGetPointerPos(&x, &y));
  EXPECT_EQ(x, 150) << "the stored position during a capture";
  GMSetIdleCallback(toolkitIdle);
  GMEndCapture();
  const auto* mouse = reinterpret_cast<const MouseStateRecord*>(MOUSE_getstate(INPUT_STATE_READ));
  EXPECT_EQ(mouse->x, 150) << "the mouse is back at the origin";
  toolkitEvents.clear();
  Frame({GM_EV_DOWN});
  EXPECT_FALSE(GMPointerActive());
}

TEST_F(GMToolkit, EachItemKindPlaysItsHighlightPressAndReleaseSounds) {
  struct Case {
    int row;
    std::vector<int> sounds;  // the ids of highlight, press and release that play
  };
  // Rows 25 (plain), 26 (spinner), 27 (buttons); 10 (press 14 silent in game,
  // release 5) and 17 (press 2, release 7).
  const Case cases[] = {{25, {}}, {26, {72}}, {27, {72, 71}}, {10, {71}}, {17, {72, 71}}};
  for (const Case& c : cases) {
    // The row number on the item chooses its sounds. The focus starts on row 0 of the column, and
    // the sounds are cleared after that, so what is logged comes from entering, pressing and
    // releasing item 1 alone.
    items[1].soundRow = static_cast<uint8_t>(c.row);
    GMSetPageFocus(&items[0], 0);
    toolkitSounds.clear();
    Frame({GM_EV_DOWN});
    Frame({12});
    Frame({GM_CMD_CONFIRM_RELEASE0});
    EXPECT_EQ(toolkitSounds, c.sounds) << "row " << c.row;
  }
}

}  // namespace
