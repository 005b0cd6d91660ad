/*
 * Exercises the in-game menus from posted command to played frame. Menu posts and scripted
 * commands become length-prefixed chains in one command queue, which the tests read back with
 * nextChain or let the input sampler copy into a frame. The pause tests drive the menus through
 * the input pacing hooks and watch the menu mode, the ready player and the restart count. Queue,
 * menus and hooks are global state, so the fixture builds the queue heap before it starts the
 * menus and shuts them down after each test. The parser's test works on text alone and needs no
 * fixture.
 */
#include "cmn/feng_support/ingame_menus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cmn/feng_support/scripted_commands.h"
#include "gamemenu/menu_toolkit.h"
#include "platform/input/input_pace.h"
#include "queue_heap.h"

namespace {

// Takes the oldest chain off the queue and cuts the buffer to the chain's own length, so a test
// can compare exact bytes. An empty queue gives an empty vector.
std::vector<uint8_t> nextChain() {
  uint8_t chain[GM_MESSAGE_BYTES] = {};
  if (!CtrlQueue::Pop(GMCommandQueue(), chain, sizeof(chain))) return {};
  return std::vector<uint8_t>(chain, chain + CHUNK_totallength(chain, sizeof(chain)));
}

class Menus : public ::testing::Test {
 protected:
  void SetUp() override {
    makeQueueHeap();
    GMInitMENU();
  }
  void TearDown() override { GMShutdownMENU(); }
};

// The eight bytes are the total length, the side's flag (1 for side 0), the command 14 and a zero,
// followed by the four bytes of the mode.
TEST_F(Menus, PostMenuModePostsTheFixedHeadAndTheModeLittleEndian) {
  GMPostMenuMode(0x01020304);
  EXPECT_TRUE(GMHasPendingMessage());
  EXPECT_EQ(nextChain(), (std::vector<uint8_t>{8, 1, 14, 0, 4, 3, 2, 1}));
  EXPECT_FALSE(GMHasPendingMessage());
}

TEST_F(Menus, PostMenuActionMarksSide1WithFlag2AndRefusesWhatCannotTravel) {
  const uint8_t payload[3] = {7, 8, 9};
  EXPECT_EQ(GMPostMenuAction(1, 5, payload, 3), 1);
  EXPECT_EQ(GMPostMenuAction(0, 6, nullptr, 0), 1);
  // The first byte counts the four-byte head and the payload, 4 + 3 = 7. Without a payload the
  // message is the head alone, as the next one shows.
  EXPECT_EQ(nextChain(), (std::vector<uint8_t>{7, 2, 5, 0, 7, 8, 9}));
  EXPECT_EQ(nextChain(), (std::vector<uint8_t>{4, 1, 6, 0}));
  uint8_t big[GM_MESSAGE_BYTES] = {};
  // With the four-byte head this payload comes to one byte more than GM_MESSAGE_BYTES. A negative
  // length and a null payload with a length are refused too, and nothing reaches the queue.
  EXPECT_EQ(GMPostMenuAction(0, 26, big, GM_MESSAGE_BYTES - 3), 0);
  EXPECT_EQ(GMPostMenuAction(0, 26, big, -1), 0);
  EXPECT_EQ(GMPostMenuAction(0, 26, nullptr, 4), 0);
  EXPECT_FALSE(GMHasPendingMessage());
}

TEST_F(Menus, TheSamplerInstalledByInitMenuFillsTheHeadAndTheMessageArea) {
  GMPostMenuMode(2);
  uint8_t frame[INPUT_FRAME_BYTES];
  // The filler makes unwritten bytes visible: the last byte must come back as 0, not 0xEE.
  std::memset(frame, 0xEE, sizeof(frame));
  ASSERT_TRUE(INPUTPACE_isstopped());
  GMSampleInputFrame(frame, 1);
  // The frame opens with a head chunk whose flag says another chunk follows, and the queued
  // message comes right after it. The mode's low byte is therefore four bytes past the head.
  EXPECT_EQ(frame[0], GM_FRAME_HEAD_BYTES);
  EXPECT_EQ(frame[1], CHUNK_MORE);
  EXPECT_EQ(CHUNK_totallength(frame), GM_FRAME_HEAD_BYTES + 8);
  EXPECT_EQ(CHUNK_find(CTRL_CMD_MENU_REQUEST, frame), CTRL_CMD_MENU_REQUEST);
  EXPECT_EQ(frame[GM_FRAME_HEAD_BYTES + 4], 2);
  EXPECT_EQ(frame[INPUT_FRAME_BYTES - 1], 0) << "the rest of the frame is cleared";
  EXPECT_TRUE(GMHasPendingMessage()) << "a frame the pacing does not keep leaves the command queued";
}

TEST_F(Menus, TheSamplerDropsAChainLongerThanTheMessageArea) {
  // One chain of two chunks, 100 and 50 bytes, which is 150 in total. Its first chunk alone does
  // not reveal that length, so the sampler has to measure the whole chain.
  std::vector<uint8_t> big(150, 0);
  big[0] = 100;
  big[1] = CHUNK_MORE;
  big[100] = 50;
  ASSERT_EQ(CtrlQueue::Push(GMCommandQueue(), big.data()), 1);
  GMPostMenuMode(3);
  uint8_t frame[INPUT_FRAME_BYTES];
  GMSampleInputFrame(frame, 1);
  // A single call both discards the long chain and goes on to the next one, so the mode command
  // behind it is not delayed by a frame.
  EXPECT_EQ(CHUNK_totallength(frame), GM_FRAME_HEAD_BYTES + 8);
  EXPECT_EQ(frame[GM_FRAME_HEAD_BYTES + 4], 3);
}

int pacingStarts = 0;
void countStart() { ++pacingStarts; }
void noStop() {}
int noFrame(uint8_t*) { return 0; }
int32_t noTime() { return 0; }

TEST_F(Menus, ThePauseKeysRequestOpensThePauseMenuAndRestartAndResumeGivePlayBack) {
  pacingStarts = 0;
  // The count is global and may be above zero from earlier tests, so the restart is checked as a
  // difference.
  const int restarts = GMGetRestartCount();
  INPUTPACE_install(countStart, noStop, noFrame, noTime);
  ASSERT_NE(g_InputPaceHooks.request, nullptr);
  g_InputPaceHooks.request(1);
  EXPECT_TRUE(GMIsPauseMenuOpen());
  EXPECT_TRUE(GMIsMenuActive());
  EXPECT_EQ(GMGetMenuMode(), 1);
  g_InputPaceHooks.pace(4);
  EXPECT_EQ(GMGetReadyPlayer(), 4);
  // This hook restarts play: the pause menu closes and the count goes up at once, but the menu
  // screen stays active until GMFrameUpdate.
  g_InputPaceHooks.pace1(1);
  EXPECT_FALSE(GMIsPauseMenuOpen());
  EXPECT_TRUE(GMIsPlayPaused()) << "until the menus' next frame closes the screen";
  GMFrameUpdate();
  EXPECT_FALSE(GMIsMenuActive());
  EXPECT_EQ(GMGetRestartCount(), restarts + 1);
  g_InputPaceHooks.request(2);
  EXPECT_FALSE(GMIsMenuActive()) << "the period's end opens no page";
  EXPECT_EQ(GMGetMenuMode(), 2);
  g_InputPaceHooks.request1(2);
  EXPECT_FALSE(GMIsMenuActive());
  EXPECT_EQ(GMGetMenuMode(), 0);
  // One start comes from the restart through pace1 and one from the resume through request1; the
  // two requests that stop play add none.
  EXPECT_EQ(pacingStarts, 2) << "resuming and restarting start the pacing";
  // Installing without arguments takes this test's stubs out again, so they do not stay behind for
  // later tests.
  INPUTPACE_install();
}

// An entry is frame:kind, then optionally team and value, with commas between entries; one
// trailing comma is accepted. The team must be 0 or 1, and kind 14 is refused without a value. Hex
// values may fill 32 bits, so 0xFFFFFFFF reads as -1, while 0x100000000 is too large. Any bad
// entry makes the whole text fail with -1.
TEST(ScriptedCommands, ParseRows) {
  struct Row {
    const char* text;
    int count;
    ScriptedCommand first;
  };
  const Row rows[] = {
      {"", 0, {}},
      {"10:3", 1, {10, 3, 0, false, 0}},
      {"12:21:1:0x409", 1, {12, 21, 1, true, 0x409}},
      {"0:14:0:1,5:8:1", 2, {0, 14, 0, true, 1}},
      {"7:24:0:-5", 1, {7, 24, 0, true, -5}},
      {"7:24:0:0xFFFFFFFF", 1, {7, 24, 0, true, -1}},
      {"5", -1, {}},
      {"x:3", -1, {}},
      {"5:3:2", -1, {}},
      {"5:3:0:1:9", -1, {}},
      {"5:14", -1, {}},
      {"5:22:0:1", -1, {}},
      {"5:300", -1, {}},
      {"-1:3", -1, {}},
      {"5:3,", 1, {5, 3, 0, false, 0}},
      {"5:3:0:0x100000000", -1, {}},
  };
  for (const Row& row : rows) {
    ScriptedCommand commands[4] = {};
    EXPECT_EQ(GMParseScriptedCommands(row.text, commands, 4), row.count) << row.text;
    // There is no first command to compare when the text is empty or refused.
    if (row.count <= 0) continue;
    EXPECT_EQ(commands[0].frame, row.first.frame) << row.text;
    EXPECT_EQ(commands[0].kind, row.first.kind) << row.text;
    EXPECT_EQ(commands[0].team, row.first.team) << row.text;
    EXPECT_EQ(commands[0].hasValue, row.first.hasValue) << row.text;
    EXPECT_EQ(commands[0].value, row.first.value) << row.text;
  }
  ScriptedCommand two[2];
  EXPECT_EQ(GMParseScriptedCommands("1:3,2:3,3:3", two, 2), -1) << "more than the room";
}

TEST_F(Menus, ScriptedCommandsArePostedOnceWhenTheirFrameHasCome) {
  ASSERT_TRUE(GMStartScriptedCommands("2:3,0:21:1:0x409,2:9:1"));
  // The frame decides, not the place in the text: the second entry is due at frame 0 and goes out
  // alone. Its value 0x409 travels low byte first, as 09 04 00 00.
  EXPECT_EQ(GMPostScriptedCommands(0), 1);
  EXPECT_EQ(nextChain(), (std::vector<uint8_t>{8, 2, 21, 0, 0x09, 0x04, 0, 0}));
  EXPECT_EQ(GMPostScriptedCommands(1), 0);
  // Frames 2 to 4 were not asked for, so both entries due at frame 2 are late. They go out
  // together, in the order of the text, and the call for frame 6 finds nothing left.
  EXPECT_EQ(GMPostScriptedCommands(5), 2);
  EXPECT_EQ(GMPostScriptedCommands(6), 0);
  EXPECT_EQ(nextChain(), (std::vector<uint8_t>{4, 1, 3, 0}));
  EXPECT_EQ(nextChain(), (std::vector<uint8_t>{4, 2, 9, 0}));
  // The first entry is well formed, yet it must not be kept once the second one fails.
  EXPECT_FALSE(GMStartScriptedCommands("2:3,oops"));
  EXPECT_EQ(GMPostScriptedCommands(9), 0) << "a malformed setting posts nothing";
}

}  // namespace
