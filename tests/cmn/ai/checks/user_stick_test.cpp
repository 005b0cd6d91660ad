// A user's sweep and poke played from a pad script through the user controls
// into the stick checks: the sweep holds while its buttons are held, the
// stick reaches the carrier and trips him (he reacts as from a light hit),
// the poke is announced (event 91) and trips him too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../usercontrols/user_controls_fixture.h"
#include "check_world_fixture.h"
#include "cmn/ai/checks/checks.h"
#include "cmn/ai/checks/stick_checks.h"
#include "cmn/ai/events/event_broadcaster.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/feng_support/scripted_pads.h"
#include "checked_file.h"

namespace {

constexpr int kCarrier = 22;
constexpr int kSweepKind = 9;
constexpr int kLightHitKind = 7;

class UserStick : public UserControlsWorld {
 protected:
  void SetUp() override {
    UserControlsWorld::SetUp();
    USERCTL_ResetActions();
    Events().clear();
    // The shipped check tables.
    std::string text, error;
    ASSERT_TRUE(tools::readFile(GELVARO_DATA_DIR "/gamedata/chkreact.bin.chk.txt", &text, &error)) << error;
    ASSERT_TRUE(CHECK_ParseReactions(ChkgenWords(text)));
    ASSERT_TRUE(tools::readFile(GELVARO_DATA_DIR "/gamedata/chkiddat.bin.chk.txt", &text, &error)) << error;
    ASSERT_TRUE(CHECK_ParseIdData(ChkgenWords(text)));
    ASSERT_TRUE(EVENTS_Init());
    EVENTS_Broadcaster()->AddListener(STICKCHECK_EVENT, Record, -1);
    // Everyone else parked along the far boards; the user skater faces the
    // carrier a stick's length ahead; the carrier cannot keep his feet
    // against the user's stick.
    for (int handle = 0; handle < 40; ++handle) Place(handle, 1900.0f, -4000.0f + 200.0f * handle);
    Place(kSkater, 0.0f, 0.0f, 0.0f);
    Place(kCarrier, 0.0f, 40.0f, kPi);
    GivePuck(kCarrier);
    SKATER_Get(kSkater)->ratings[11] = 99;
    SKATER_Get(kCarrier)->ratings[3] = 1;
  }
  void TearDown() override {
    GMStopScriptedPads();
    CHECK_FreeData();
    EVENTS_Shutdown();
    Events().clear();
    UserControlsWorld::TearDown();
  }
  // The players whose stick check or poke was announced.
  static std::vector<int>& Events() {
    static std::vector<int> events;
    return events;
  }
  static void Record(const GameEvent& event) {
    const auto* bytes = static_cast<const uint8_t*>(event.payload);
    Events().push_back(bytes ? bytes[0] : -1);
  }
  // The carrier reacts to a stick that reached him.
  static bool Tripped() {
    return ACTION_GetState(kCarrier)->stateKind == kLightHitKind && CheckOf(kCarrier).reactionFlag == 1;
  }
  static CheckState& CheckOf(int handle) { return ACTION_GetState(handle)->check; }
  // The script's steps from..to, the user's animation a step on after each.
  static void Play(int from, int to) {
    for (int step = from; step < to; ++step) {
      ScriptedStep(kSkater);
      if (Loco(kSkater).InState(LOCO_ANIMATION)) LOCO_AdvanceAnimation(kSkater);
      g_ZYVTimer.simClock.SetTime(g_ZYVTimer.simClock.Now() + kStep);
    }
  }
};

TEST_F(UserStick, TheModifierAndCheckButtonsSweepUntilReleasedAndTripTheCarrier) {
  ASSERT_TRUE(GMStartScriptedPads("0 0 modifier+check\n60 0 -\n200 0 -\n"));
  Play(0, 60);
  EXPECT_EQ(ACTION_GetState(kSkater)->stateKind, kSweepKind) << "still sweeping while held";
  EXPECT_TRUE(Loco(kSkater).InState(LOCO_ANIMATION));
  EXPECT_TRUE(Tripped()) << "the sweep trips the carrier";
  Play(60, 200);
  EXPECT_NE(ACTION_GetState(kSkater)->stateKind, kSweepKind) << "released: the sweep has ended";
}

TEST_F(UserStick, TheSaucerButtonWithoutThePuckPokesAndTripsTheCarrier) {
  ASSERT_TRUE(GMStartScriptedPads("0 0 saucer\n10 0 -\n60 0 -\n"));
  Play(0, 60);
  EXPECT_EQ(Events(), std::vector<int>{kSkater}) << "one poke announced";
  EXPECT_TRUE(Tripped()) << "the poke trips the carrier";
}

TEST_F(UserStick, AScriptedSweepAwayFromEveryoneTripsNobody) {
  Place(kCarrier, 0.0f, 1500.0f, kPi);
  ASSERT_TRUE(GMStartScriptedPads("0 0 modifier+check\n60 0 -\n200 0 -\n"));
  Play(0, 200);
  EXPECT_FALSE(Tripped());
}

}  // namespace
