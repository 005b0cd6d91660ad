#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "captured_prints.h"
#include "fuzz_seed.h"
#include "gamemenu/screenshot_request.h"
#include "input_rig.h"
#include "platform/input/input_frame.h"

namespace {

// A frame built from the layout table: byte 0 the fixed part's size 104,
// byte 1 bit 7 when a message follows, bytes 4-5 the slot mask, from byte 8
// word A and word B of each slot (side x 6 + slot), from byte 104 the message.
struct LayoutFrame {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(208, 0);
  LayoutFrame() { bytes[0] = 104; }
  void put32(int offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  void slot(int side, int slot, uint32_t a, uint32_t b) {
    const int entry = side * 6 + slot;
    bytes[4] |= static_cast<uint8_t>(1u << entry);
    bytes[5] |= static_cast<uint8_t>((1u << entry) >> 8);
    put32(8 + entry * 8, a);
    put32(12 + entry * 8, b);
  }
  void message(const std::vector<uint8_t>& chunk) {
    bytes[1] |= 0x80;
    for (size_t i = 0; i < chunk.size(); ++i) bytes[104 + i] = chunk[i];
  }
};

class InputFrame : public InputRig {
 protected:
  void SetUp() override {
    InputRig::SetUp();
    pad = &machine.addJoystick("Pad", {true, false, 6, 10, 1});
    for (int axis = 0; axis < 8; ++axis) pad->setAxis(axis, GM_PAD_AXIS_CENTRE);
    pad->setPov(0, 0xFFFFFFFF);
    ASSERT_EQ(plugPads(), 1);
    claim(1, GM_KEYBOARD_POSITION);  // side 0, slot 1
    claim(8, 1);                     // side 1, slot 2 on the pad
    GMPosition& keyboard = *GMGetPosition(0);
    for (int16_t& entry : keyboard.actionMap) entry = -1;
    const int16_t keys[5] = {200, 208, 203, 205, 46};  // up, down, left, right, action 4
    for (int action = 0; action < 5; ++action) keyboard.actionMap[action] = keys[action];
    GMPosition& padPosition = *GMGetPosition(1);
    for (int16_t& entry : padPosition.actionMap) entry = -1;
    padPosition.actionMap[4] = 2;     // button 1
    padPosition.actionMap[16] = 0x30;  // buttons 4 and 5 together
  }
  void TearDown() override {
    GMSetCameraHeading(0);
    InputRig::TearDown();
  }
  host::DeviceScript* pad = nullptr;
};

TEST_F(InputFrame, ScriptedKeyboardAndPadFillTheFrameByteForByte) {
  g_GameSetup.data.slotState = 0x2;  // slot 1's controller flag
  machine.keyboard().setKey(200, true);
  machine.keyboard().setKey(205, true);
  machine.keyboard().setKey(46, true);
  pad->setAxis(0, GM_PAD_AXIS_CENTRE - 20000);
  pad->setButton(1, true);
  pad->setButton(4, true);
  pad->setPov(0, 9000);
  GMPostMenuMode(1);
  LayoutFrame expected;
  // Up and right: direction 224 at full magnitude; at heading 0 the direction
  // byte is negated (32) and the camera-relative byte is 224 + 128.
  expected.slot(0, 1, (224 + 128) % 256 | 32 << 8 | 2 << 16 | 1 << 19, 0x1 | 0x2);
  // Left at half magnitude: 64, relative 192, negated 192; button 1 is
  // action 4; buttons 4 and 5 are not both down; the hat points right.
  expected.slot(1, 2, 192 | 192 << 8 | 1 << 16 | 1 << 19, 0x1 | 2 << 26);
  expected.message({8, 1, 14, 0, 1, 0, 0, 0});
  EXPECT_EQ(frame(), expected.bytes);
}

TEST_F(InputFrame, TheHeadingTurnsTheRelativeBytesAndDecidesTheNegation) {
  machine.keyboard().setKey(200, true);  // up: direction 0
  machine.keyboard().setKey(203, true);  // and left: 32
  struct Row {
    int heading;
    uint32_t relative, direction;
  };
  const Row rows[] = {{0, 160, 224}, {63, 97, 224}, {64, 96, 32}, {191, 225, 32}, {192, 224, 224}};
  for (const Row& row : rows) {
    GMSetCameraHeading(row.heading);
    const std::vector<uint8_t> bytes = frame();
    const uint32_t a = INPUTFRAME_Word(bytes.data(), 1, 0);
    EXPECT_EQ(a & 0xFF, row.relative) << "heading " << row.heading;
    EXPECT_EQ((a >> 8) & 0xFF, row.direction) << "heading " << row.heading;
  }
}

TEST_F(InputFrame, KeyboardDirectionsFollowTheEightWayTable) {
  // Bits 1 up, 2 down, 8 left, 4 right, by 4-bit value.
  const uint32_t direction[16] = {0, 0, 128, 0, 192, 224, 160, 192, 64, 32, 96, 64, 0, 0, 128, 0};
  const uint32_t magnitude[16] = {0, 2, 2, 0, 2, 2, 2, 2, 2, 2, 2, 2, 0, 2, 2, 0};
  const int keyOfBit[4] = {200, 208, 205, 203};  // bits 1, 2, 4, 8
  GMSetCameraHeading(128);  // no negation
  for (int bits = 0; bits < 16; ++bits) {
    for (int bit = 0; bit < 4; ++bit) machine.keyboard().setKey(keyOfBit[bit], (bits >> bit) & 1);
    const std::vector<uint8_t> bytes = frame();
    const uint32_t a = INPUTFRAME_Word(bytes.data(), 1, 0);
    EXPECT_EQ((a >> 8) & 0xFF, direction[bits]) << bits;
    EXPECT_EQ((a >> 16) & 3, magnitude[bits]) << bits;
  }
}

TEST_F(InputFrame, APositionInMenuModeSendsCommandsInsteadOfItsSlotsBit) {
  GMSetMenuMode(1, 2);
  pad->setAxis(1, GM_PAD_AXIS_CENTRE - 20000);  // up
  std::vector<uint8_t> bytes = frame();
  EXPECT_EQ(INPUTFRAME_Mask(bytes.data()), 0x2) << "only the keyboard's slot";
  EXPECT_EQ(commands(), std::vector<int>{26});
  pad->setAxis(1, GM_PAD_AXIS_CENTRE);
  pad->setButton(1, true);
  for (int sample = 0; sample < 4; ++sample) frame();
  EXPECT_TRUE(commands().empty()) << "four samples wait after a change";
  frame();
  EXPECT_EQ(commands(), std::vector<int>{30}) << "confirm pressed in menu mode 2";
  GMSetMenuMode(2, 0);
}

TEST_F(InputFrame, SpecialActionsFireOnAFreshPressAndAgainOnlyAfterFourReleasedSamples) {
  GMPosition& keyboard = *GMGetPosition(0);
  keyboard.actionMap[8] = 1;    // Escape pauses
  keyboard.actionMap[15] = 19;  // R asks for a line change
  machine.keyboard().setKey(19, true);
  frame();
  frame();
  EXPECT_EQ(padEvents(), (std::vector<int>{0, 1, 3}));
  machine.keyboard().setKey(19, false);
  for (int sample = 0; sample < 3; ++sample) frame();
  machine.keyboard().setKey(19, true);
  frame();
  EXPECT_TRUE(padEvents().empty()) << "pressed again three samples after the release";
  machine.keyboard().setKey(19, false);
  for (int sample = 0; sample < 5; ++sample) frame();  // the release's sample, then four more
  machine.keyboard().setKey(19, true);
  frame();
  EXPECT_EQ(padEvents(), (std::vector<int>{0, 1, 3}));
}

TEST_F(InputFrame, PrintScreenReleasedRequestsAScreenshot) {
  machine.keyboard().setKey(183, true);
  frame();
  EXPECT_FALSE(GMScreenshotRequested());
  machine.keyboard().setKey(183, false);
  frame();
  EXPECT_TRUE(GMScreenshotRequested());
}

TEST_F(InputFrame, AReceivedChainWithABadSideOrPayloadLengthIsDroppedWhole) {
  capturePrints(PRINT_INPUT);
  struct Row {
    std::vector<uint8_t> chain;
    int fault;
  };
  const Row rows[] = {
      {{8, 0x81, 20, 0, 1, 2, 3, 4, 8, 2, 21, 0, 1, 2, 3, 4}, -1},
      {{8, 0x81, 20, 0, 1, 2, 3, 4, 8, 3, 21, 0, 1, 2, 3, 4}, 8},   // side bits 3
      {{9, 0x01, 20, 0, 1, 2, 3, 4, 5}, 0},                           // rules one byte long
      {{4, 0x82, 29, 0, 4, 1, 6, 0}, 0},                              // an unknown kind
      {{8, 0x03, 18, 0, 1, 2, 3, 4}, -1},                             // the network's own record
      {{20, 0x01, 27, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -1},
      {{21, 0x01, 27, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0}};
  for (const Row& row : rows)
    EXPECT_EQ(CHUNK_receivedfault(row.chain.data(), static_cast<int>(row.chain.size())), row.fault)
        << "chain of " << row.chain.size();
  // The frame with a good chunk before the bad one applies neither.
  LayoutFrame bad;
  bad.message({8, 0x81, 20, 0, 0x44, 0x33, 0x22, 0x11, 8, 3, 20, 0, 1, 1, 1, 1});
  g_GameSetup.data.rulesWord = 7;
  CTRL_setframe(bad.bytes.data());
  CTRL_processframe();
  EXPECT_EQ(g_GameSetup.data.rulesWord, 7u);
  EXPECT_TRUE(printedLine("CTRL_processframe - chunk at 112 refused"));
  LayoutFrame good;
  good.message({8, 0x01, 20, 0, 0x44, 0x33, 0x22, 0x11});
  CTRL_setframe(good.bytes.data());
  CTRL_processframe();
  EXPECT_EQ(g_GameSetup.data.rulesWord, 0x11223344u);
}

// The frame decoder's seeds: a sampled frame carrying one menu action of each
// kind, its payload as long as the kind takes, posted for side 1 on odd kinds.
TEST_F(InputFrame, MenuActionsOfEveryKindAreTheFrameDecodersSeeds) {
  for (int kind = 2; kind <= CTRL_CMD_LAST; ++kind) {
    std::vector<uint8_t> payload(static_cast<size_t>(CHUNK_payloadsize(kind)));
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7 + kind);
    ASSERT_EQ(GMPostMenuAction(kind & 1, kind, payload.data(), static_cast<int>(payload.size())), 1) << kind;
    std::vector<uint8_t> bytes = frame();
    CtrlQueue::Take(GMCommandQueue());
    EXPECT_EQ(CHUNK_receivedfault(bytes.data()), -1) << kind;
    ExpectFuzzSeed("input_frame", "menu_action_" + std::to_string(kind) + ".bin", bytes);
  }
}

}  // namespace
