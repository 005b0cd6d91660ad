// The chat window over an in-process session: ping bars by the table, the
// last five messages with their names, colours and places, sending only when
// every listed user is a recipient, the user list with the host's entry and
// its cut at 14, the own entry fixed, one window at a time; typing through
// the in-game key ring, and the front-end form on the window toolkit's page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/ai/game_setup.h"
#include "gamemenu/menu_graphics.h"
#include "gamemenu/menu_panels.h"
#include "gamemenu/menu_toolkit.h"
#include "gamemenu/menu_widgets.h"
#include "gamemenu/window/window_edit.h"
#include "gamemenu/window/window_fonts.h"
#include "gamemenu/window/window_items.h"
#include "gamemenu/window/window_page.h"
#include "gamemenu/window/window_rig.h"
#include "net/nil/address.h"
#include "net/play/chat_script.h"
#include "net/play/chat_window.h"
#include "net/play/comm.h"
#include "net/play/text_editor.h"
#include "captured_prints.h"
#include "fuzz_seed.h"
#include "nil_test_session.h"
#include "gamemenu/window/window_draw.h"
#include "platform/image/font.h"
#include "platform/image/shape.h"
#include "platform/image/surface.h"
#include "qxgl/methods/golden_png.h"
#include "platform/memory/memory.h"

namespace {

constexpr int kChatParts = CChatWindow::kPartEntry | CChatWindow::kPartMessages | CChatWindow::kPartToggle |
                           CChatWindow::kPartUsers;

// A session seen from user 0 (the host by default) with the comm object's chat, installed.
struct ChatSession {
  // The session is built in the initialiser list, so it exists before comm takes a pointer to it.
  // A host reaches it through a hosting part; a joined player gets it directly.
  explicit ChatSession(int users, int hostUser = 0) : session(users, hostUser) {
    comm = hostUser == 0 ? new CZYVComm(COMM_HOSTING, nullptr, nullptr, new CZYVHostingPart(&session.session))
                         : new CZYVComm(COMM_JOINED, &session.session, nullptr, nullptr);
    CZYVComm::Install(comm);
    created = comm->CreateChat();
  }
  // Uninstalled before it is deleted, so the installed pointer never refers to a dead object. The
  // session member is destroyed after this body, and so outlives comm.
  ~ChatSession() {
    CZYVComm::Install(nullptr);
    delete comm;
  }
  // A line from user (or from any address) to everyone.
  void Receive(int user, int type, const char* text) { ReceiveFrom(session.address(user), type, text); }
  // Every line enters by the stream received from user 1, whoever the sender is; the name shown
  // comes from the sender's address. The length counts the terminator, so "hello" goes as 6 bytes.
  void ReceiveFrom(NILAddress* sender, int type, const char* text) {
    NILXStream* in = session.peer(1)->receives[CNetChat::kChannel].stream;
    ASSERT_NE(in, nullptr);
    const auto length = static_cast<int32_t>(std::strlen(text) + 1);
    in->Send(sender, session.address(0), type, text, length, length, nullptr);
  }
  // The chat lines that went out to user 1.
  std::vector<std::string> Sent() {
    std::vector<std::string> lines;
    for (const NilTestSession::Sent& sent : session.sent[1])
      if (sent.channel == CNetChat::kChannel) lines.emplace_back(sent.bytes.c_str());
    return lines;
  }
  NilTestSession session;
  CZYVComm* comm = nullptr;
  bool created = false;
};

class ChatWindow : public ::testing::Test {
 protected:
  // Brings the toolkit to a known state: no events left from an earlier test, no sound, and a
  // clock that stands still at 0.
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    GMStartToolkit();
    GMClearEventRing();
    GMSetSoundSink([](int, int, int) {});
    // Tests overwrite this global, so TearDown puts the old value back.
    savedGameMode = g_GameSetup.data.networkSessionKind;
    savedTicks = 0;
    // The choice of recipients is static and outlasts a window, so a toggle turned off in one test
    // would otherwise carry into the next.
    CChatWindow::ResetRecipients();
    GMSetTickClock([] { return savedTicks; });
  }
  // A test's ChatSession is a local and is gone by now, so a window still on the screen is
  // released here with no comm installed.
  void TearDown() override {
    NETCHAT_StopScript();
    GMCloseScreen(0);
    GMReleaseScreen(0);
    GMSetTickClock(nullptr);
    GMSetSoundSink(nullptr);
    g_GameSetup.data.networkSessionKind = savedGameMode;
    GMTextEditorSetMeasure(nullptr);
  }
  // The window over a screen's root item, laid out as the network pause screen does.
  CChatWindow* Open(int mode = 1, int partsMask = kChatParts) {
    root = GMAllocItems(1, 0, 0);
    GMInitTextItem(root, 0, 0, 0, nullptr);
    GMOpenScreen(root, 1, 0);
    auto* window = new CChatWindow(root, true, mode, partsMask);
    root->data.owned = window;
    GMSetReleaseHandler(root, CHAT_ReleaseItemWindow);
    window->LayoutPart01(36, 369, 263, 16);
    window->LayoutPart02(36, 307, 283, 57);
    window->LayoutPart10(352, 307, 164, 16);
    window->LayoutPart20(352, 323, 164, 57);
    window->Activate(0);
    return window;
  }
  // Only queues the keys; nothing reacts until a frame runs. In the tests \r confirms a line and
  // \x1b cancels it.
  static void Type(const char* keys) {
    for (const char* k = keys; *k; ++k) ASSERT_TRUE(GMQueueKeyEvent(static_cast<uint8_t>(*k)));
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) GMFrameUpdate();
  }
  GMItem* root = nullptr;
  uint8_t savedGameMode = 0;
  // Static because the clock is a lambda without captures, which could not reach a member of the
  // fixture.
  static inline uint32_t savedTicks = 0;
};

// Each limit belongs to the slower band: 124.9 gives four bars and 125 three. The next steps are
// at 250 and 375, and above that one bar stays however long the ping.
TEST(ChatPingBars, FollowTheTableAtItsEdges) {
  struct Row {
    float ping;
    const char* text;
    uint32_t colour;
  };
  const Row rows[] = {
      {0.0f, "IIII", 0xFF00AA00u},   {124.9f, "IIII", 0xFF00AA00u}, {125.0f, "III", 0xFFFFFF50u},
      {249.9f, "III", 0xFFFFFF50u},  {250.0f, "II", 0xFFAA0000u},   {374.9f, "II", 0xFFAA0000u},
      {375.0f, "I", 0xFF505050u},    {60000.0f, "I", 0xFF505050u},
  };
  for (const Row& row : rows) {
    const ChatPingBar bar = CHAT_PingBar(row.ping);
    EXPECT_STREQ(bar.text, row.text) << row.ping;
    EXPECT_EQ(bar.colour, row.colour) << row.ping;
  }
}

TEST_F(ChatWindow, SixStoredMessagesShowTheLastFiveWithNamesAndKindColours) {
  ChatSession chat(3);
  ASSERT_TRUE(chat.created);
  CChatWindow* window = Open();
  // Neither id belongs to one of the three users: 9 is past them and -5 is below the -1 of the
  // address for everyone. Both show as "?", and the name in the address is not used.
  NILAddress ghost("Ghost", 9);
  NILAddress below("Below", -5);
  chat.Receive(1, 0, "first, scrolled away");
  chat.Receive(1, 0, "hello");
  chat.ReceiveFrom(NILAll(), 0, "to all");
  chat.Receive(2, 1, "kind one");
  chat.Receive(1, 2, "greeting");
  chat.ReceiveFrom(&ghost, 0, "from nobody");
  // The window takes in new messages on a frame, not on arrival.
  Frames(1);
  struct Line {
    const char* name;
    const char* text;
    uint32_t colour;
  };
  const Line lines[] = {
      {"Second", "hello", 0xFFFFFF50u}, {"All", "to all", 0xFFFFFF50u},    {"Third", "kind one", 0xFFAA5000u},
      {"", "greeting", 0xFFAA0000u},    {"?", "from nobody", 0xFFFFFF50u},
  };
  ASSERT_EQ(window->LineCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(window->LineName(i), lines[i].name) << i;
    EXPECT_STREQ(window->LineText(i), lines[i].text) << i;
    EXPECT_EQ(window->LineColour(i), lines[i].colour) << i;
  }
  EXPECT_EQ(chat.comm->MainChat()->Received(), 0) << "the refresh takes the counter back";
  chat.ReceiveFrom(&below, 0, "below minus one");
  Frames(1);
  EXPECT_STREQ(window->LineName(4), "?");
  // The recorded items: kind 2 shows only its text, at x 0; named lines put the text 10 pixels on.
  GMItem* list = window->PartItem(1);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->x, 36);
  EXPECT_EQ(list->y, 307);
  const GMGraphic* greeting = &list->graphics[2 * 3];
  EXPECT_STREQ(greeting[2].text, "greeting") << "lines move up as messages arrive";
  // The name and colon of such a line are blanked and keep their slots, so the index arithmetic
  // holds for every line.
  EXPECT_EQ(greeting[0].mask, 0) << "no name";
  EXPECT_EQ(greeting[1].mask, 0) << "no colon";
  EXPECT_EQ(greeting[2].x, 0);
  EXPECT_EQ(greeting[2].y, 2 * CChatWindow::kRowHeight);
  const GMGraphic* named = &list->graphics[0];
  EXPECT_EQ(named[2].x, named[1].x + CChatWindow::kTextGap);
}

TEST_F(ChatWindow, ConfirmSendsToAllOnlyWhenEveryListedUserIsARecipient) {
  ChatSession chat(3);
  // With this kind the list leaves out the host's entry, here the local player's own. Three users
  // give two rows, "Second" and "Third", and both can be ticked.
  g_GameSetup.data.networkSessionKind = 3;
  CChatWindow* window = Open();
  ASSERT_EQ(window->UserCount(), 2);
  ASSERT_TRUE(CChatWindow::AllRecipients()) << "everyone until a player turns it off";
  // Turning the toggle off leaves the rows unticked, so the event for row 0 below ticks it and
  // leaves row 1 as it was.
  window->ToggleEvent(GM_EV_ACTIVATE);
  ASSERT_FALSE(CChatWindow::AllRecipients());
  // Toggle off, user "Third" unticked: nothing goes, the text is cleared.
  window->UserRowEvent(0, GM_EV_ACTIVATE);
  ASSERT_TRUE(window->UserTicked(0));
  ASSERT_FALSE(window->UserTicked(1));
  Type("gg");
  // The frame between the letters and the Enter is there to see the field open before it closes.
  Frames(1);
  ASSERT_TRUE(window->Editing());
  Type("\r");
  Frames(1);
  EXPECT_FALSE(window->Editing());
  EXPECT_STREQ(window->Text(), "");
  EXPECT_TRUE(chat.Sent().empty());
  // Every listed user ticked: the line goes to "All" with kind 0.
  window->UserRowEvent(1, GM_EV_ACTIVATE);
  Type("ok go\r");
  Frames(2);
  // The list holds every line sent so far, so this also shows that "gg" did not go out later.
  EXPECT_EQ(chat.Sent(), std::vector<std::string>{"ok go"});
  ASSERT_FALSE(chat.session.sent[1].empty());
  EXPECT_EQ(chat.session.sent[1].back().type, 0);
  // One message to the address for everyone, not one for each ticked user.
  EXPECT_EQ(chat.session.sent[1].back().destination, -1);
  // Unticked again, but the toggle on: sent.
  window->UserRowEvent(1, GM_EV_ACTIVATE);
  window->ToggleEvent(GM_EV_ACTIVATE);
  ASSERT_TRUE(CChatWindow::AllRecipients());
  EXPECT_EQ(window->PartItem(3)->children[0].flags & GM_SELECTABLE, 0u) << "users cannot be ticked while it is on";
  Type("b\r");
  Frames(2);
  EXPECT_EQ(chat.Sent(), (std::vector<std::string>{"ok go", "b"}));
}

// The same keys as in a window that sends. In mode 0 Enter still closes the line, but nothing
// reaches the session.
TEST_F(ChatWindow, EscapeCancelsAndTypingOnlyModeNeverSends) {
  ChatSession chat(2);
  CChatWindow* window = Open(0);
  // A hex escape takes in every hex digit that follows it, so \x1b has to stay at the end of the
  // literal.
  Type("abc\x1b");
  Frames(2);
  EXPECT_FALSE(window->Editing());
  EXPECT_STREQ(window->Text(), "");
  Type("abc\r");
  Frames(2);
  EXPECT_TRUE(chat.Sent().empty()) << "mode 0 types only";
}

TEST_F(ChatWindow, OnlyALetterOrDigitStartsALineAndNotWhileTypingIsSuppressed) {
  ChatSession chat(2);
  CChatWindow* window = Open();
  Type(" -!");
  Frames(3);
  EXPECT_FALSE(window->Editing());
  // Open(true) is the state in which typing is suppressed, and Open(false) lifts it.
  window->Open(true);
  Type("a");
  Frames(1);
  EXPECT_FALSE(window->Editing());
  window->Open(false);
  // Empties the ring, so the "a" typed while suppressed cannot open the field in place of the "7".
  GMClearEventRing();
  Type("7");
  Frames(1);
  EXPECT_TRUE(window->Editing());
  EXPECT_STREQ(GMTextEditorField()->text, "7");
}

// The host here is user 1 and the local player user 0. The list takes everyone but the host and
// then puts the host last: {0, 1} for kinds 1 and 2 before the match. Kind 3, or a set in-game
// flag, leaves the host out and gives {0}.
TEST_F(ChatWindow, TheUserListAddsTheHostBeforeTheMatchAndStopsAtFourteen) {
  struct Row {
    uint8_t gameMode;
    int32_t inGameFlag;
    std::vector<int32_t> ids;
  };
  const Row rows[] = {
      {1, 0, {0, 1}}, {2, 0, {0, 1}}, {3, 0, {0}}, {1, 1, {0}},
  };
  for (const Row& row : rows) {
    ChatSession chat(2, 1);
    g_GameSetup.data.networkSessionKind = row.gameMode;
    chat.comm->SetInGameFlag(row.inGameFlag);
    CChatWindow* window = Open();
    std::vector<int32_t> ids;
    for (int i = 0; i < window->UserCount(); ++i) ids.push_back(window->UserId(i));
    EXPECT_EQ(ids, row.ids) << int{row.gameMode} << " " << row.inGameFlag;
    if (ids.size() == 2) {
      EXPECT_STREQ(window->UserName(1), "Second");
      EXPECT_EQ(window->UserPing(1), 0u) << "the host's entry";
    }
    chat.comm->SetInGameFlag(0);
    // The window has to go before the next row opens its own, since a second one beside it would
    // build nothing.
    GMCloseScreen(0);
    GMReleaseScreen(0);
    EXPECT_EQ(CChatWindow::Current(), nullptr);
  }
}

// Built by hand to have 16 users. The 15 who are not the host and the host's entry are more than
// the list holds, so it must stop at 14 rows and not write past them.
TEST_F(ChatWindow, FourteenUsersAndTheHostListFourteenInAll) {
  // 16 entries: user 0 local, 15 the host, 14 others in between.
  constexpr int kEntries = 16;
  NILUserEntry entries[kEntries];
  for (int i = 0; i < kEntries; ++i) {
    entries[i].state = NILUserEntry::kPresent;
    entries[i].address.id = i;
    entries[i].address.SetName(("User" + std::to_string(i)).c_str());
  }
  NILXStreamTable table;
  NILSession session;
  session.userCount = kEntries;
  session.userEntryCount = kEntries;
  session.users = entries;
  session.localAddress = &entries[0].address;
  session.hostAddress = &entries[15].address;
  // The session and the stream table point at each other, so both links are set before comm gets
  // the session.
  session.streams = &table;
  table.session = &session;
  auto* comm = new CZYVComm(COMM_JOINED, &session, nullptr, nullptr);
  CZYVComm::Install(comm);
  g_GameSetup.data.networkSessionKind = 1;
  CChatWindow* window = Open();
  EXPECT_EQ(window->UserCount(), CChatWindow::kMostUsers);
  EXPECT_EQ(window->PartItem(3)->childCount, CChatWindow::kMostUsers);
  // The entries, table and session are locals of this test. The window and then comm are taken
  // down while these still exist, and not left to TearDown.
  GMCloseScreen(0);
  GMReleaseScreen(0);
  CZYVComm::Install(nullptr);
  delete comm;
}

TEST_F(ChatWindow, TheOwnEntryCannotBeTickedOrUnticked) {
  ChatSession chat(3);
  g_GameSetup.data.networkSessionKind = 1;
  CChatWindow* window = Open();
  ASSERT_EQ(window->UserCount(), 3);
  ASSERT_EQ(window->UserId(2), 0) << "the host's entry is the local player's";
  EXPECT_TRUE(window->UserTicked(2));
  // The event is sent straight to the window, past the missing selectable flag, so the window
  // itself must refuse to change its own entry.
  window->UserRowEvent(2, GM_EV_ACTIVATE);
  EXPECT_TRUE(window->UserTicked(2));
  EXPECT_EQ(window->PartItem(3)->children[2].flags & GM_SELECTABLE, 0u);
  // Read first and then compared, so the test does not depend on whether the row starts ticked.
  const bool before = window->UserTicked(0);
  window->UserRowEvent(0, GM_EV_ACTIVATE);
  EXPECT_NE(window->UserTicked(0), before) << "another entry flips";
}

TEST_F(ChatWindow, ASecondWindowLeavesTheFirstInPlace) {
  ChatSession chat(2);
  CChatWindow* first = Open();
  // This item is on no screen, so the screen's release does not reach it and the test frees it at
  // the end.
  GMItem* other = GMAllocItems(1, 0, 0);
  {
    // Laying out, opening and destroying the second window must leave the current one alone. The
    // inner scope ends it before the first is tried again.
    CChatWindow second(other, true, 1, kChatParts);
    second.LayoutPart01(0, 0, 100, 16);
    second.Open(false);
    EXPECT_EQ(CChatWindow::Current(), first);
    EXPECT_EQ(other->children, nullptr) << "the second builds nothing";
    EXPECT_EQ(second.PartItem(0), nullptr);
  }
  EXPECT_EQ(CChatWindow::Current(), first);
  Type("x");
  Frames(1);
  EXPECT_TRUE(first->Editing()) << "the first still steps";
  GMReleaseItems(other, 1);
}

TEST_F(ChatWindow, UsersJoiningAndLeavingRefreshTheListAndPingsTheBars) {
  ChatSession chat(3);
  g_GameSetup.data.networkSessionKind = 3;
  CChatWindow* window = Open();
  ASSERT_EQ(window->UserCount(), 2);
  chat.session.RemoveUser(2);
  // A user leaving only asks for a new list. The rows are rebuilt in the next frame, so they do
  // not change under whoever is using them in between.
  EXPECT_EQ(window->UserCount(), 2) << "the list waits for the frame";
  Frames(1);
  EXPECT_EQ(window->UserCount(), 1);
  // Entry 1 is row 0, as the host at entry 0 is not listed. 300 lies between 250 and 375 and gives
  // two bars. The event that brings it in carries no address.
  chat.session.entries[1].latency = 300;
  window->UserEvent(2, nullptr);
  Frames(1);
  EXPECT_EQ(window->UserPing(0), 300u);
  EXPECT_STREQ(window->PartItem(3)->children[0].graphics[3].text, "II");
}

TEST_F(ChatWindow, TheNetworkPauseScreenBuildsTheChatPanelAndItsReleaseDeletesTheWindow) {
  ChatSession chat(2);
  GMItem* items = GMAllocItems(GMUTIL_SCREEN_ITEMS, 0, 0);
  // The panel uses the item given and the one after it: the frames hang under item 5 and the
  // window is owned by item 6. A caller must pass an item that has another behind it.
  GMUTILChatPanel(&items[5]);
  CChatWindow* window = CChatWindow::Current();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(items[6].data.owned, window);
  EXPECT_EQ(items[5].childCount, 2) << "the two framed panels";
  EXPECT_EQ(items[5].children[1].x, 346);
  // The same places as in the fixture's Open, which must follow if the panel's layout changes.
  GMItem* entry = window->PartItem(0);
  EXPECT_EQ(entry->x, 36);
  EXPECT_EQ(entry->y, 369);
  EXPECT_EQ(window->PartItem(3)->x, 352);
  EXPECT_EQ(window->PartItem(3)->y, 323);
  EXPECT_EQ(GMPageCallbackCount(0), 1) << "activated";
  // Releasing the items alone is enough: it deletes the window and takes its step off the page, so
  // no callback is left for a dead window.
  GMReleaseItems(items, GMUTIL_SCREEN_ITEMS);
  EXPECT_EQ(CChatWindow::Current(), nullptr);
  EXPECT_EQ(GMPageCallbackCount(0), 0);
}

TEST_F(ChatWindow, AScriptedLineIsTypedOverTheMatchConfirmedAndTheListPrinted) {
  ChatSession chat(2);
  capturePrints(PRINT_NET);
  ASSERT_TRUE(NETCHAT_StartScript("gg 2"));
  // One frame short of the opening, to show that the window appears on exactly that frame.
  Frames(NETCHAT_OPEN_FRAME - 1);
  EXPECT_EQ(CChatWindow::Current(), nullptr);
  Frames(1);
  ASSERT_NE(CChatWindow::Current(), nullptr);
  EXPECT_TRUE(GMAnyPageOpen()) << "over the match";
  // Enough frames for the four characters of the line and its confirmation.
  Frames(8);
  EXPECT_EQ(chat.Sent(), std::vector<std::string>{"gg 2"});
  // Arrives while the script still runs, so the printed list must hold a line from the other
  // player with the name in front.
  chat.Receive(1, 0, "good game");
  Frames(2);
  EXPECT_TRUE(printedLine("chat: Second: good game")) << capturedPrints();
  Frames(NETCHAT_SCRIPT_FRAMES);
  EXPECT_FALSE(NETCHAT_ScriptRunning());
  EXPECT_EQ(CChatWindow::Current(), nullptr);
  EXPECT_FALSE(GMAnyPageOpen());
  EXPECT_FALSE(NETCHAT_StartScript("")) << "nothing to type without the run setting";
}

// The front-end form: window-toolkit items on the page, the step among the
// page's keyed callbacks, texts measured in the font the page prints with.

std::vector<int>& frontEndKeys() {
  static std::vector<int> keys;
  return keys;
}

// Here the fixture owns the window and deletes it itself; no item holds it as in the in-game form.
class ChatFrontEnd : public WindowRig {
 protected:
  void SetUp() override {
    WindowRig::SetUp();
    CChatWindow::ResetRecipients();
    frontEndKeys().clear();
    // Hands out one key for each poll, oldest first, and 0 when none is waiting.
    CChatWindow::SetFrontEndKeySource([] {
      if (frontEndKeys().empty()) return 0;
      const int key = frontEndKeys().front();
      frontEndKeys().erase(frontEndKeys().begin());
      return key;
    });
    root = GMAllocItemArray(1, 0);
    root->flags |= GM_VISIBLE;
    GMWinSetRootItems(root, 1);
  }
  // The window goes first, because it was built on the root item. The root is then taken off the
  // page before it is freed, so the page never holds freed items.
  void TearDown() override {
    delete window;
    window = nullptr;
    GMWinSetRootItems(nullptr, 0);
    GMFreeItems(root, 1);
    CChatWindow::SetFrontEndKeySource(nullptr);
    WindowRig::TearDown();
  }
  // The false makes this the front-end form. It starts with Open and not with Activate.
  void Build(int mode) {
    window = new CChatWindow(root, false, mode, kChatParts);
    window->LayoutPart01(10, 100, 263, 16);
    window->LayoutPart02(10, 20, 283, 57);
    window->LayoutPart10(300, 20, 164, 16);
    window->LayoutPart20(300, 40, 164, 57);
    window->Open(false);
  }
  GMItem* root = nullptr;
  CChatWindow* window = nullptr;
};

TEST_F(ChatFrontEnd, OpensWithEveryoneAndTheLocalPlayerTickedAndLaysLinesOutByTheFont) {
  ChatSession chat(3);
  Build(1);
  // Turned off first, so that the later true must come from opening the second window and not from
  // the reset in SetUp.
  window->ToggleEvent(GM_EV_ACTIVATE);
  ASSERT_FALSE(CChatWindow::AllRecipients());
  // Deleted before the next Build, since two windows cannot be in place together. Build sets the
  // pointer again at once.
  delete window;
  Build(1);
  EXPECT_TRUE(CChatWindow::AllRecipients()) << "a front-end window opens with everyone";
  EXPECT_EQ(GMWinCallbackCount(), 1) << "the step is a keyed callback of the page";
  chat.Receive(1, 0, "hi");
  GMWinServiceFrame();
  ASSERT_EQ(window->LineCount(), 1);
  const GMGraphic* line = window->PartItem(1)->graphics;
  // Measured in the font the text boxes print with.
  float width = 0.0f, height = 0.0f;
  FONT_measure(FONT_builtin(), "Second", nullptr, nullptr, &width, &height);
  ASSERT_GT(width, 0.0f);
  // Rounds to the nearest pixel: a width of 41.6 gives 42 and one of 41.4 gives 41.
  const int nameEnd = static_cast<int>(width + 0.5f);
  EXPECT_EQ(line[1].x, nameEnd) << "the colon where the name ends";
  EXPECT_EQ(line[2].x, nameEnd + CChatWindow::kTextGap);
  EXPECT_STREQ(line[0].tag, "TXT");
  EXPECT_EQ(line[2].fontKey, 0);
}

TEST_F(ChatFrontEnd, ALetterFromThePollOpensTheEditFieldAndEnterSendsIt) {
  ChatSession chat(2);
  Build(1);
  // The polled letter both opens the field and becomes its first character. The queued keys add "g
  // g", so the line sent is "gg g".
  frontEndKeys() = {'g'};
  GMWinServiceFrame();
  ASSERT_TRUE(window->Editing());
  // The braces turn the characters into int, so that the list has one element type together with
  // 0x0D.
  for (int key : {int{'g'}, int{' '}, int{'g'}, 0x0D}) ASSERT_TRUE(GMQueueWinEvent(GM_WIN_EVENT_KEY, key, 0, 0, 0));
  GMWinServiceFrame();
  EXPECT_FALSE(window->Editing());
  EXPECT_EQ(GMWinPopupDepth(), 0);
  EXPECT_EQ(chat.Sent(), std::vector<std::string>{"gg g"});
}

TEST_F(ChatFrontEnd, TheFormDrawnIntoASoftwareSurfaceIsItsPictureExactly) {
  ChatSession chat(3);
  const uint8_t savedMode = g_GameSetup.data.networkSessionKind;
  g_GameSetup.data.networkSessionKind = 1;
  // A ping of 260 gives this user two bars, so the picture holds more than one bar colour.
  chat.session.entries[2].latency = 260;
  Build(1);
  window->UserRowEvent(0, GM_EV_ACTIVATE);
  chat.Receive(1, 0, "hi all");
  chat.Receive(2, 2, "Welcome");
  chat.Receive(2, 1, "ready");
  GMWinServiceFrame();
  // Put back before the first ASSERT below, which would leave the test and skip any later line.
  g_GameSetup.data.networkSessionKind = savedMode;
  // A cut from the top left of the surface that still holds every part: the user list ends at 300
  // + 164 = 464 across and the entry at 100 + 16 = 116 down.
  constexpr int kShotWidth = 480, kShotHeight = 130;
  Surface* surface = SURFACE_openmode(kWidth, kHeight, 32, 0);
  ASSERT_NE(surface, nullptr);
  ASSERT_TRUE(SURFACE_select(surface));
  // The hooks are in place just for the redraw and removed before the pixels are read.
  GMWinInstallFontHooks();
  GMWinRedrawAll(0xFF101018u);
  GMWinRemoveFontHooks();
  std::vector<uint32_t> pixels;
  for (int y = 0; y < kShotHeight; ++y)
    for (int x = 0; x < kShotWidth; ++x) {
      uint32_t stored = 0;
      // Rows lie pitch bytes apart, which may be more than width * 4. The copy avoids reading the
      // bytes through a pointer of another type.
      std::memcpy(&stored, surface->pixels + static_cast<ptrdiff_t>(y) * surface->pitch + x * 4, sizeof stored);
      // The top byte is forced to full, so whatever the surface keeps there cannot count as a
      // difference.
      pixels.push_back(SURFACE_unpackcolour(stored) | 0xFF000000u);
    }
  SURFACE_deselect();
  SURFACE_destroy(surface);
  const std::string path = goldentest::GoldenPath("chat_front_end");
  const char* update = std::getenv("GELVARO_UPDATE_GOLDEN");
  // With the setting at "1" the picture is written first and then read back and compared like any
  // other, so an updating run also checks the file.
  if (update && std::string(update) == "1") {
    ASSERT_TRUE(goldentest::WritePng(path, pixels, kShotWidth, kShotHeight));
  }
  std::vector<uint32_t> golden;
  int goldenWidth = 0, goldenHeight = 0;
  ASSERT_TRUE(goldentest::ReadPng(path, &golden, &goldenWidth, &goldenHeight)) << path;
  ASSERT_EQ(goldenWidth, kShotWidth);
  ASSERT_EQ(goldenHeight, kShotHeight);
  EXPECT_EQ(goldentest::DifferingPixels(golden, pixels), 0u) << "the software surface is exact";
}

// The chat window target's records (fuzz/chat_window_fuzz.cpp): a message
// carries the bytes the chat sends for a line.
std::vector<uint8_t> chatRecord(uint8_t op, uint8_t b1, uint8_t b2, const std::string& payload = {}) {
  std::vector<uint8_t> record{op, b1, b2, static_cast<uint8_t>(payload.size())};
  record.insert(record.end(), payload.begin(), payload.end());
  return record;
}

TEST(ChatWindowFuzzSeeds, AreLinesTheChatSendsWithUsersAndKeys) {
  ChatSession chat(2);
  ASSERT_TRUE(chat.created);
  // Sends through the real chat and takes the bytes that reached user 1, so the seeds follow the
  // chat's own format if that changes.
  const auto sent = [&chat](int type, const char* text) {
    EXPECT_TRUE(chat.comm->MainChat()->Chat()->SendText(NILAll(), type, text));
    return chat.session.sent[1].back().bytes;
  };
  const std::string line = sent(0, "good game");
  const std::string greeting = sent(2, "Welcome!");
  const std::string second = sent(1, "see you");
  ASSERT_EQ(line.size(), 10u) << "the text and its terminator";
  std::vector<uint8_t> lines;
  // In the message records the second argument repeats the kind the line was sent with: 0, 2 and
  // 1. The records with op 2 carry a key: 'g' twice and then Enter.
  for (const auto& record :
       {chatRecord(0, 1, 0, line), chatRecord(0, 0xFF, 2, greeting), chatRecord(0, 2, 1, second),
        chatRecord(3, 10, 0), chatRecord(2, 'g', 0), chatRecord(3, 10, 0), chatRecord(2, 'g', 0),
        chatRecord(2, 0x0D, 0), chatRecord(3, 10, 0)})
    lines.insert(lines.end(), record.begin(), record.end());
  ExpectFuzzSeed("chat_window", "lines_and_keys.bin", lines);
  std::vector<uint8_t> users;
  // The line comes between the user and ping records, so a message also arrives after the list has
  // changed.
  for (const auto& record : {chatRecord(1, 1, 0), chatRecord(3, 20, 0), chatRecord(1, 1, 0), chatRecord(3, 50, 1),
                             chatRecord(0, 1, 0, line), chatRecord(3, 100, 1)})
    users.insert(users.end(), record.begin(), record.end());
  ExpectFuzzSeed("chat_window", "users_and_pings.bin", users);
}

}  // namespace
