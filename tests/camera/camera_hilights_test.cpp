/*
 * Tests the effects layered on gameplay coverage: timed zoom highlights, highlighted players,
 * effect switches per slot, grading of scene detail, and game events passed on to the behaviour
 * system. A highlight takes over the field of view of a slot in coverage, reports through a
 * callback when it ends, and leaves the zoom-out to the motion filter. The tests share global
 * state such as the render options and the last target code, so they set what they depend on.
 */
#include "camera/camera_hilights.h"

#include <gtest/gtest.h>

#include "camera_fixture.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_options.h"

namespace {

// Puts slot 0 into coverage and runs one frame, because highlights start only in coverage and
// their zoom is relative to the row's wide field of view.
class CamHilightTest : public CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    CM_GameplayCoverage(0);
    Frame(330);
  }
  void TearDown() override {
    CM_ClearDetail();
    CameraFixture::TearDown();
  }
};

int finished = 0;
// Adds the caller's number instead of counting, so the total shows both that the right data
// arrived and how often: 5 means one call with 5, and 10 would mean two.
void Finished(void* data) { finished += *static_cast<int*>(data); }

TEST_F(CamHilightTest, KindOneZoomsInAtOnceAndOutOver240Units) {
  const float base = CM_GetRow(0)->fovWide;
  int data = 5;
  finished = 0;
  ASSERT_NE(CM_StartHilight(0, 1, Finished, &data), nullptr);
  EXPECT_FLOAT_EQ(CM_GetRow(0)->filter.value[FLT_FOV], base / 2.0f) << "no zoom-in time";
  EXPECT_EQ(CM_FovMode(*CM_GetRow(0)), 1);
  EXPECT_EQ(CM_StartHilight(0, 2, nullptr, nullptr), nullptr) << "one at a time";
  Frame(330);
  EXPECT_EQ(CM_GetSlot(0)->hilight, nullptr);
  EXPECT_EQ(finished, 5);
  const MotionFilter& filter = CM_GetRow(0)->filter;
  EXPECT_EQ(filter.state[FLT_FOV], FLT_CUBIC);
  // 20,000 / 83 is about 240.96, and the move keeps whole units only.
  EXPECT_EQ(filter.cubic[FLT_FOV].duration, 240.0f) << "20,000 ticks / 83";
  EXPECT_EQ(CM_LimitMode(*CM_GetRow(0)), 6);
}

TEST_F(CamHilightTest, KindTwoZoomsInOverItsZoomInTime) {
  const float base = CM_GetRow(0)->fovWide;
  CamHilight* hilight = CM_StartHilight(0, 2, nullptr, nullptr);
  ASSERT_NE(hilight, nullptr);
  EXPECT_EQ(hilight->remaining, 36600);
  EXPECT_EQ(CM_GetRow(0)->filter.cubic[FLT_FOV].duration, 200.0f) << "16,600 / 83";
  EXPECT_FLOAT_EQ(CM_GetRow(0)->desiredFov, base / 1.45f);
}

TEST_F(CamHilightTest, KindSixHoldsUntilTheKindChanges) {
  int data = 1;
  finished = 0;
  ASSERT_NE(CM_StartHilight(0, 6, Finished, &data), nullptr);
  // 200 frames of 3300 ticks are 660,000 ticks, more than a minute on this clock, so no ordinary
  // duration could still be running.
  for (int i = 0; i < 200; ++i) Frame(3300);
  EXPECT_NE(CM_GetSlot(0)->hilight, nullptr);
  EXPECT_EQ(finished, 0);
  // The shot takes the slot out of coverage. That ends the highlight and calls its callback once.
  CM_StartShot(0);
  EXPECT_EQ(CM_GetSlot(0)->hilight, nullptr);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(CM_StartHilight(0, 6, nullptr, nullptr), nullptr) << "only in coverage";
}

TEST_F(CamHilightTest, TheTwentyFirstHighlightIsAppliedButNotListed) {
  // Players 0 to 20 make 21, and the list has 20 places. Player 20 still gets the value but has no
  // list index.
  for (int player = 0; player < 21; ++player) CM_SetPlayerHighlight(player, 0.5f);
  EXPECT_EQ(CM_GetHighlightedPlayer(19), 19);
  EXPECT_EQ(CM_GetHighlightedPlayer(20), -1);
  EXPECT_EQ(CM_GetHighlightedPlayer(-1), -1);
  EXPECT_EQ(CM_GetPlayerHighlight(20), 0.5f);
  // Saving follows the list, so after clearing and restoring, player 3 has 0.5 again while the
  // unlisted player 20 stays at 0.
  CM_SaveHighlights();
  CM_ClearPlayerHighlights();
  EXPECT_EQ(CM_GetPlayerHighlight(3), 0.0f);
  CM_RestoreHighlights();
  EXPECT_EQ(CM_GetPlayerHighlight(3), 0.5f);
  EXPECT_EQ(CM_GetPlayerHighlight(20), 0.0f) << "not restored after pause";
  // 65 lies outside the accepted player numbers, so the call leaves nothing to read back.
  CM_SetPlayerHighlight(65, 1.0f);
  EXPECT_EQ(CM_GetPlayerHighlight(65), 0.0f);
}

TEST_F(CamHilightTest, EffectSetsAndTheirSwitches) {
  const struct {
    void (*set)(int);
    uint32_t word;
    bool onPlay;
  } cases[] = {{CM_SetLiveEffects, 0, true}, {CM_SetReplayEffects, 3, false}, {CM_SetShotEffects, 2, false},
               {CM_ClearEffects, 0, false}};
  // The highlight is set again for each case, so that every setter, including the one that clears
  // effects, has something to remove.
  for (const auto& c : cases) {
    CM_SetPlayerHighlight(2, 1.0f);
    c.set(0);
    EXPECT_EQ(CM_GetEffects(0), c.word);
    EXPECT_EQ(CM_IsOnPlay(), c.onPlay);
    EXPECT_EQ(CM_GetHighlightedPlayer(0), -1) << "slot 0 clears the highlights";
  }
  // Live effects on slot 0 turn the on-play flag on first; otherwise the check that slot 1 leaves
  // it alone would prove nothing.
  CM_SetLiveEffects(0);
  CM_SetPlayerHighlight(2, 1.0f);
  CM_SetReplayEffects(1);
  EXPECT_EQ(CM_GetEffects(1), 3u);
  EXPECT_TRUE(CM_IsOnPlay()) << "slot 1 leaves the on-play flag";
  EXPECT_EQ(CM_GetHighlightedPlayer(0), 2);
  // Two bits are set, and switches without a bit must read 0. The B2 bit belongs to index 1 of the
  // backboard lights.
  CM_SetEffects(0, CM_EFFECT_TUNNEL | CM_EFFECT_BACKBOARD_B2);
  CM_ApplyEffects(0);
  EXPECT_EQ(g_RenderDetailSettings.scene.tunnelSwitch, 1);
  EXPECT_EQ(g_RenderDetailSettings.scene.backBoardLight[1], 1);
  EXPECT_EQ(g_RenderDetailSettings.scene.backBoardLight[0], 0);
  EXPECT_EQ(g_RenderDetailSettings.scene.scoreboardSwitch, 0);
}

TEST_F(CamHilightTest, DetailItemsAreGradedByScore) {
  const RenderOptions kept = g_RenderOptions;
  // On-play and off-play get the same values, so the outcome does not depend on the flag left by
  // other tests. The originals are put back at the end because the options are global.
  g_RenderOptions.onplayArena = g_RenderOptions.offplayArena = 200;
  g_RenderOptions.onplayPlayer = g_RenderOptions.offplayPlayer = 100;
  int32_t a = -1, b = -1, c = -1, d = -1;
  CM_ClearDetail();
  CM_AddDetailItem("b", &b, 0.4f, 0, 0, 0, 0, 0);
  CM_AddDetailItem("a", &a, 0.2f, 0, 0, 0, 0, 0);
  CM_AddDetailItem("c", &c, 0.3f, 0, 0, 0, 0, CM_DETAIL_ABSOLUTE);
  CM_AddDetailItem("d", &d, 0.9f, 0, 0, 0, 0, CM_DETAIL_ABSOLUTE | CM_DETAIL_PLAYER);
  CM_SelectDetail();
  // Relative items are scaled to the highest relative score: 0.2 / 0.4 x 255 gives 127. Absolute
  // items scale by 255 alone and do not raise that maximum; otherwise the 0.9 would push the 0.4
  // below 255.
  EXPECT_EQ(CM_GetDetailItem(1)->grade, 127);
  EXPECT_EQ(CM_GetDetailItem(0)->grade, 255);
  EXPECT_EQ(CM_GetDetailItem(2)->grade, 76) << "0.3 x 255";
  EXPECT_EQ(CM_GetDetailItem(3)->grade, 229);
  // The switch is 1 where the grade is below the detail value: 127 and 76 are under 200, 255 is
  // not, and 229 is over the player value of 100.
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(d, 0) << "player items go by the player detail";

  CM_ClearDetail();
  // A single relative item is its own maximum, so even a score of 0.05 gets the full grade.
  CM_AddDetailItem("one", &a, 0.05f, 0, 0, 0, 0, 0);
  CM_SelectDetail();
  EXPECT_EQ(CM_GetDetailItem(0)->grade, 255);
  EXPECT_EQ(a, 0);

  CM_ClearDetail();
  // With a highest score of zero there is no ratio to form, so both grades must come out as 0.
  CM_AddDetailItem("zero", &a, 0, 0, 0, 0, 0, 0);
  CM_AddDetailItem("none", &b, 0, 0, 0, 0, 0, 0);
  CM_SelectDetail();
  EXPECT_EQ(CM_GetDetailItem(0)->grade, 0);
  EXPECT_EQ(CM_GetDetailItem(1)->grade, 0);
  EXPECT_EQ(a, 1);
  g_RenderOptions = kept;
}

TEST_F(CamHilightTest, GameEventsReachTheBehaviourSystem) {
  ASSERT_NE(EVENTS_GroupListener(EVENT_GROUP_CAMERA), nullptr);
  const int32_t far[4] = {7, 0, 0, 0}, kept[4] = {7, 0, 10, 0};
  KORUND_LastTargetCode() = 7;
  CM_InstallEventHandlers();
  EVENTS_GroupListener(EVENT_GROUP_CAMERA)(GameEvent{0, 0, 0, nullptr});
  EXPECT_TRUE(CM_GetShotZoomFlag());
  EXPECT_EQ(KORUND_GetSubMode(), 3);
  EXPECT_FALSE(KORUND_IsIdle());
  EVENTS_GroupListener(EVENT_GROUP_CAMERA)(GameEvent{1, 0, 0, nullptr});
  EXPECT_FALSE(CM_GetShotZoomFlag());
  EXPECT_EQ(KORUND_GetSubMode(), 2);
  EVENTS_GroupListener(EVENT_GROUP_CAMERA)(GameEvent{48, 0, 0, far});
  EXPECT_EQ(KORUND_GetSubject(), 7);
  uint8_t record[72] = {};
  // The subject is read from byte 33 as a signed value, so 0xFE arrives as -2 and not 254.
  record[33] = 0xFE;
  EVENTS_GroupListener(EVENT_GROUP_CAMERA)(GameEvent{49, 0, 0, record});
  EXPECT_EQ(KORUND_GetSubject(), -2);
  EVENTS_GroupListener(EVENT_GROUP_CAMERA)(GameEvent{25, 0, 0, kept});
  EXPECT_TRUE(CM_GetShotZoomFlag());
  EXPECT_EQ(KORUND_GetSubMode(), 4);
  EXPECT_EQ(KORUND_LastTargetCode(), 7) << "third word 10 keeps the code";
}

}  // namespace
