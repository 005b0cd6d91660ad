// The pad script the default data ships drives one user skater through a
// faceoff draw, a skate, passes, a shot let go as a one-timer, a deke, a side
// deke, a switch and a body check; each action is seen with its arguments.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cmn/ai/dekes/deke.h"
#include "cmn/ai/usercontrols/user_aim.h"
#include "cmn/feng_support/scripted_pads.h"
#include "user_controls_fixture.h"

namespace {

class ScriptedPad : public UserControlsWorld {
 protected:
  void SetUp() override {
    UserControlsWorld::SetUp();
    std::ifstream file(GELVARO_DATA_DIR "/pads/one_skater.pad");
    std::ostringstream text;
    text << file.rdbuf();
    ASSERT_TRUE(GMStartScriptedPads(text.str()));
    DEKE_Record().directionalMove = -1;
    USERAIM_InitSectors();
  }
  void TearDown() override {
    GMStopScriptedPads();
    UserControlsWorld::TearDown();
  }
  // The script's steps from..to through the input frames, as the director
  // hands them to the controller slots and the player.
  static void Play(int from, int to) {
    for (int step = from; step < to; ++step) {
      ScriptedStep(kSkater);
      g_ZYVTimer.simClock.SetTime(g_ZYVTimer.simClock.Now() + kStep);
    }
  }
  static std::vector<SeenAction> Named(const std::string& name) {
    std::vector<SeenAction> found;
    for (const SeenAction& s : Seen())
      if (s.name == name) found.push_back(s);
    return found;
  }
};

TEST_F(ScriptedPad, OneSkaterThroughTheShippedScript) {
  // The opening faceoff: the centre draws toward the aim's eighth (64 / 32).
  SKATER_GetRole(kSkater)->faceoffPosition = 4;
  FACEOFF_SetState(2);
  Play(0, 44);
  EXPECT_EQ(Controller().SwitchMode(), -1);
  ASSERT_EQ(Named("faceoffDraw").size(), 1u);
  EXPECT_EQ(Named("faceoffDraw")[0].a, 2.0f);
  FACEOFF_SetState(0);

  // He carries the puck: a skate along the aim (a quarter turn, the middle
  // band), then the shot held and let go: armed while held, a one-timer
  // with the aim octant at the release.
  Place(kSkater, 200.0f, 0.0f, 0.0f);
  GivePuck(kSkater);
  Seen().clear();
  Play(44, 70);
  ASSERT_FALSE(Named("skateStep").empty());
  EXPECT_EQ(Named("skateStep")[0].a, 1.0f);
  EXPECT_FLOAT_EQ(Named("skateStep")[0].b, kPi / 2);
  Seen().clear();
  Play(70, 90);
  EXPECT_EQ(Named("machineShot").size(), 10u);
  ASSERT_EQ(Named("oneTimer").size(), 1u);
  EXPECT_EQ(Named("oneTimer")[0].a, 0.0f);

  // The check button of the carrier: the button deke, steered by the aim.
  Seen().clear();
  Play(90, 100);
  EXPECT_EQ(Named("shootOrDeke").size(), 1u);
  ASSERT_FALSE(Named("setDekeMove").empty());
  EXPECT_EQ(Named("setDekeMove")[0].a, 11.0f);  // an eighth of a turn: sector 1
  EXPECT_EQ(Controller().Flags() & USERCTL_DEKE, 0u);  // he could not go on: ended
  // The right stick: the stick deke; the modifier with the check: the side deke to his side.
  Seen().clear();
  Play(100, 120);
  EXPECT_EQ(Named("stickDeke").size(), 1u);
  ASSERT_EQ(Named("sideDeke").size(), 1u);
  EXPECT_EQ(Named("sideDeke")[0].a, 1.0f);

  // Saucer passes held 10 and 4 steps and let go.
  Seen().clear();
  Play(120, 160);
  ASSERT_EQ(Named("releasePuck").size() + Named("passTo").size(), 2u);
  if (Named("releasePuck").size() == 2) {
    EXPECT_EQ(Named("releasePuck")[0].a, 10.0f * 330.0f);
    EXPECT_EQ(Named("releasePuck")[0].b, 1.0f);
    EXPECT_EQ(Named("releasePuck")[1].a, 4.0f * 330.0f);
  }

  // Without the puck: a tap of the switch button switches to the next
  // skater; the check button body-checks along the aim.
  SKATER_ReleasePuck();
  AI_GetPuck()->SetOwner(-1);
  Seen().clear();
  Play(160, 240);
  ASSERT_EQ(Named("switchNext").size(), 1u);
  EXPECT_EQ(Named("switchNext")[0].a, 0.0f);
  EXPECT_TRUE(Named("switchToMarked").empty());
  ASSERT_FALSE(Named("checkStart").empty());
  EXPECT_FLOAT_EQ(Named("checkStart")[0].a, kPi / 4);
  EXPECT_EQ(Named("checkStart")[0].b, 0.0f);
}

TEST_F(ScriptedPad, AMalformedScriptPlaysNothing) {
  EXPECT_FALSE(GMStartScriptedPads("0 0 pass\n1 0 bogus\n"));
  EXPECT_FALSE(GMScriptedPadsActive());
  uint8_t frame[INPUT_FRAME_BYTES] = {};
  GMFillScriptedPads(frame, true);
  for (uint8_t byte : frame) EXPECT_EQ(byte, 0);
}

}  // namespace
