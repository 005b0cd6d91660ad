#include "cmn/ai/actions/user_controls.h"

#include <gtest/gtest.h>

#include "platform/app/ctrl.h"
#include "platform/input/input_frame.h"

namespace {

class SkipRequest : public testing::Test {
 protected:
  void TearDown() override {
    USER_SetSkipState(0);
    USER_SetNoSkipTeam(-1);
    USER_SetControllerLocks(0, 0, -1);
    CTRL_reset();
  }
  // The frame's connected mask, and the skip button held on the slots of pressing.
  static void Frame(uint16_t mask, uint16_t pressing) {
    uint8_t frame[INPUT_FRAME_BYTES] = {};
    INPUTFRAME_SetMask(frame, mask);
    for (int slot = 0; slot < INPUTFRAME_SLOTS; ++slot)
      if (pressing & (1u << slot)) INPUTFRAME_SetWords(frame, slot, USER_SKIP_BUTTON << 18, 0);
    CTRL_setframe(frame);
    USER_CheckSkipRequest();
  }
};

TEST_F(SkipRequest, AConnectedControllerHoldingTheSkipButtonAsks) {
  struct Row {
    uint16_t mask;
    uint16_t pressing;
    int noSkipTeam;
    int state;
  };
  const Row rows[] = {
      {0x001, 0x001, -1, 1},  // slot 0 asks
      {0x000, 0x001, -1, 0},  // not connected
      {0x001, 0x000, -1, 0},  // not pressing
      {0x800, 0x800, -1, 1},  // slot 11
      {0x800, 0x800, 1, 0},   // slot 11 is team 1, which may not skip
      {0x801, 0x801, 1, 1},   // slot 0 of team 0 still may
  };
  for (const Row& row : rows) {
    USER_SetNoSkipTeam(row.noSkipTeam);
    Frame(row.mask, row.pressing);
    EXPECT_EQ(USER_GetSkipState(), row.state) << row.mask << " " << row.noSkipTeam;
  }
}

TEST_F(SkipRequest, LockedControllersSkipOnlyForTheUserTeam) {
  USER_SetControllerLocks(1, 0, 0);
  Frame(0x040, 0x040);  // slot 6: team 1
  EXPECT_EQ(USER_GetSkipState(), 0);
  Frame(0x001, 0x001);
  EXPECT_EQ(USER_GetSkipState(), 1);
}

TEST_F(SkipRequest, AHeldStateStaysUntilNoRequest) {
  USER_SetSkipState(2);
  Frame(0x001, 0x001);
  EXPECT_EQ(USER_GetSkipState(), 2);
  Frame(0x001, 0x000);
  EXPECT_EQ(USER_GetSkipState(), 0);
}

}  // namespace
