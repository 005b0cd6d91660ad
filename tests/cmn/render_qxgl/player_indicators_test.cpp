// The player indicators: the records, the label's fade, the meter's boxes,
// the pulse and the arrow's edge point, then the ring, label and meter drawn
// over a player on the ice.
#include "cmn/render_qxgl/player_indicators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "character_archive.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/scene_factories.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/memory/memory.h"
#include "render_world_fixture.h"

namespace {


// These tests work on the records directly, without a scene or a world. The indicators come from
// the same factory function the scene uses, and Instance must point at them from creation until
// they are deleted.
class CHRIndicatorsRecords : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    indicators = static_cast<CHRIndicators*>(RENDER_MakeIndicators(nullptr));
    ASSERT_NE(indicators, nullptr);
    ASSERT_EQ(CHRIndicators::Instance(), indicators);
  }
  void TearDown() override {
    // Deleting the object must also clear Instance, or the next test would begin with a pointer to
    // a freed object.
    CRenderObj::Delete(indicators);
    EXPECT_EQ(CHRIndicators::Instance(), nullptr);
  }
  // Hands out a reference into the live object, so what a test writes here is what the indicators
  // themselves see.
  CHRIndicator& Record(int k) { return indicators->records[k]; }
  CHRIndicators* indicators = nullptr;
};

TEST_F(CHRIndicatorsRecords, ThirteenClearedRecordsInTheirColours) {
  // Each row is alpha, red, green, blue, packed with alpha in the top byte: row 0 becomes
  // 0xFFCC3333. Rows 5, 11 and 12 share one grey, so a colour doesn't identify its record.
  const uint8_t argb[13][4] = {{255, 204, 51, 51},  {255, 51, 255, 51},  {255, 51, 255, 255}, {255, 204, 51, 255},
                               {255, 255, 204, 153}, {255, 102, 102, 102}, {255, 0, 102, 255},  {255, 255, 255, 0},
                               {255, 255, 102, 0},   {255, 255, 102, 204}, {255, 102, 153, 0},  {255, 102, 102, 102},
                               {255, 102, 102, 102}};
  for (int k = 0; k < 13; ++k) {
    const CHRIndicator& r = Record(k);
    EXPECT_EQ(r.colourIndex, k);
    EXPECT_EQ(r.Colour(), uint32_t(argb[k][0]) << 24 | argb[k][1] << 16 | argb[k][2] << 8 | argb[k][3]) << k;
    EXPECT_EQ(r.playerIndex, -1);
    EXPECT_EQ(r.labelPlayer, -1);
    EXPECT_EQ(r.visible, 1);
    EXPECT_EQ(r.name[0], 0);
  }
}

TEST_F(CHRIndicatorsRecords, SetCopiesTheNameAndMapsTheFlagBits) {
  struct Case {
    uint32_t source;
    uint8_t record;
  };
  // Source bits and record bits are numbered differently, so Set maps them one by one. Bits 4 and
  // 5 have no counterpart and are dropped, which is why a source of 0xFF gives the six bits 0x3F.
  for (const Case& c : {Case{1u << 0, kIndicatorHighlight}, Case{1u << 1, kIndicatorBigHitter},
                        Case{1u << 2, kIndicatorBigShot}, Case{1u << 6, kIndicatorAccurate},
                        Case{1u << 3, kIndicatorHero}, Case{1u << 7, kIndicatorSpeed}, Case{1u << 4 | 1u << 5, 0},
                        Case{0xFFu, 0x3F}}) {
    const HRIndicatorSource source{"A NAME THAT RUNS WELL PAST THIRTY-ONE LETTERS", c.source, 0.25f, 0.75f};
    // The same record is set again for each case without clearing it between, so Set has to
    // replace the flags; bits left from the case before would fail the comparison.
    Record(2).Set(&source, 7, 1, 3, 40, 90);
    EXPECT_EQ(Record(2).flags, c.record) << std::hex << c.source;
  }
  const CHRIndicator& r = Record(2);
  // A longer name is cut to 31 characters and still ends in a zero.
  EXPECT_EQ(std::strlen(r.name), 31u);
  EXPECT_EQ(std::strncmp(r.name, "A NAME THAT RUNS WELL PAST THIR", 31), 0);
  EXPECT_EQ(r.playerIndex, 7);
  EXPECT_EQ(r.flashLevel, 0.25f);
  EXPECT_EQ(r.meterLevel, 0.75f);
  EXPECT_EQ(r.showMeter, 1);
  EXPECT_EQ(r.meterMode, 3);
  EXPECT_EQ(r.meterValues[0], 40);
  EXPECT_EQ(r.meterValues[1], 90);
  // A null source is allowed: it must wipe the name and flags left by the earlier calls rather
  // than keep them.
  Record(2).Set(nullptr, 4, 0, 0, 0, 0);
  EXPECT_EQ(r.name[0], 0) << "no source, no name";
  EXPECT_EQ(r.flags, 0);
  RENDER_HideIndicatorRecords();
  EXPECT_EQ(r.playerIndex, -1);
}

TEST_F(CHRIndicatorsRecords, TheLabelFadesOutOverOneAndAHalfSecondsAndRestartsForANewPlayer) {
  CHRIndicator& r = Record(0);
  r.playerIndex = 5;
  // The clock counts 9900 ticks a second, so the fade lasts 14850 of them.
  const int32_t start = 10000, span = 14850;  // 1.5 x 9900
  EXPECT_FLOAT_EQ(r.LabelFade(start, true), 1.0f);
  EXPECT_EQ(r.labelPlayer, 5);
  EXPECT_EQ(r.labelStart, start);
  // The fade follows one minus the cube of the elapsed share: halfway, at 7425 ticks, it is 1 -
  // 0.5 x 0.5 x 0.5 = 0.875. The label stays bright for long and drops quickly near the end.
  EXPECT_NEAR(r.LabelFade(start + span / 2, true), 1.0 - 0.125, 1e-6);
  EXPECT_NEAR(r.LabelFade(start + span, true), 0.0, 1e-6);
  // One tick past the span the result is exactly 0; the curve would go negative if it weren't cut
  // off.
  EXPECT_EQ(r.LabelFade(start + span + 1, true), 0.0f);
  // Only playerIndex changes. LabelFade notices that it differs from labelPlayer and takes the
  // time of that call as the new start, so nobody has to reset the record.
  r.playerIndex = 6;
  EXPECT_FLOAT_EQ(r.LabelFade(start + 20000, true), 1.0f) << "a changed player restarts the fade";
  EXPECT_EQ(r.labelStart, start + 20000);
  // A call outside live play also sets labelPlayer to -1. The next live call then sees a changed
  // player, though it is still player 6, and starts the fade again.
  EXPECT_EQ(r.LabelFade(start + 20100, false), 0.0f) << "outside live play";
  EXPECT_EQ(r.labelPlayer, -1);
  EXPECT_FLOAT_EQ(r.LabelFade(start + 30000, true), 1.0f) << "play resumed: the label starts again";
}

TEST_F(CHRIndicatorsRecords, TheMeterFillsItsBoxesByTheTwoValues) {
  struct Case {
    int value1, value2;
    float fills[3];  // widths, -1: no fill
  };
  for (const Case& c : {Case{100, 200, {22, 100 * 0.38f - 2, 6}}, Case{50, 80, {10, 36, -1}},
                        Case{0, 40, {-1, 50 * 0.38f - 2, -1}}, Case{10, 0, {0.4f, -1, -1}}, Case{0, 81, {-1, 36, 6}}}) {
    CHRIndicator& r = Record(3);
    r.meterValues[0] = c.value1;
    r.meterValues[1] = c.value2;
    // Six is the most that can come back: three backgrounds and a fill for each.
    HRMeterBox boxes[6];
    const int n = r.MeterBoxes(100, 50, boxes);
    ASSERT_GE(n, 3);
    // The boxes lie around x = 100 with gaps of 2: 68 to 92, 94 to 132 and 134 to 142.
    const float lefts[3] = {68, 94, 134}, widths[3] = {24, 38, 8};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(boxes[i].x, lefts[i]);
      EXPECT_EQ(boxes[i].y, 50);
      EXPECT_EQ(boxes[i].width, widths[i]);
      EXPECT_EQ(boxes[i].height, 10);
      EXPECT_EQ(boxes[i].colour, 0x8C646464u);
    }
    const uint32_t colours[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    // Fills follow the three backgrounds, and a box without one leaves no hole. With the values 0
    // and 40 only the middle box is filled, at index 3, and n is 4.
    int k = 3;
    for (int i = 0; i < 3; ++i) {
      if (c.fills[i] < 0) continue;
      ASSERT_LT(k, n) << c.value1 << " " << c.value2;
      EXPECT_EQ(boxes[k].x, lefts[i] + 1);
      EXPECT_EQ(boxes[k].y, 51);
      EXPECT_NEAR(boxes[k].width, c.fills[i], 1e-4) << c.value1 << " " << c.value2 << " fill " << i;
      EXPECT_EQ(boxes[k].height, 8);
      EXPECT_EQ(boxes[k].colour, colours[i]);
      ++k;
    }
    EXPECT_EQ(n, k) << c.value1 << " " << c.value2;
  }
}

TEST_F(CHRIndicatorsRecords, ThePulseStaysWithinItsBoundsAndTurnsOnTheFrameItWouldPass) {
  int turns = 0;
  for (int frame = 0; frame < 400; ++frame) {
    const float before = indicators->pulse;
    const uint8_t rising = indicators->pulseRising;
    indicators->StepPulse();
    ASSERT_GE(indicators->pulse, 0.0f);
    ASSERT_LE(indicators->pulse, 1.0f);
    // A step is 0.03 either way. From 0.98 rising it would reach 1.01, so the pulse is held at 1.0
    // and the direction turns in that same call; the next step already goes down.
    const float wanted = before + (rising ? 0.03f : -0.03f);
    if (wanted > 1.0f || wanted < 0.0f) {
      EXPECT_EQ(indicators->pulse, wanted > 1.0f ? 1.0f : 0.0f);
      EXPECT_NE(indicators->pulseRising, rising) << frame;
      ++turns;
    } else {
      EXPECT_FLOAT_EQ(indicators->pulse, wanted);
      EXPECT_EQ(indicators->pulseRising, rising);
    }
  }
  // A full crossing takes 34 steps, since 33 of them reach only 0.99. 400 frames therefore hold at
  // least 11 turns wherever the pulse starts.
  EXPECT_GE(turns, 11);
}

TEST_F(CHRIndicatorsRecords, TheArrowSitsWhereTheRayLeavesTheShrunkViewport) {
  struct Case {
    float x, y;
    bool behind;
    float ex, ey, angle, scale;
  };
  const float f = static_cast<float>(std::numbers::pi);
  // The ray runs from the centre (160, 120) to the target and ends 2 pixels inside the 320 by 240
  // view. The target (480, 440) leaves through the bottom at y = 238, 118 down and so 118 across,
  // at x = 278. Scale is 3 less a thousandth of the distance, never under 2: 840 away gives 2.16,
  // 3000 away gives 2. Behind the camera it is 2 even at a distance of 200.
  for (const Case& c : {Case{1000, 120, false, 318, 120, 0, 3 - 0.84f}, Case{-2840, 120, false, 2, 120, f, 2},
                        Case{160, -1000, false, 160, 2, -f / 2, 2}, Case{160, 600, false, 160, 238, f / 2, 3 - 0.48f},
                        Case{480, 440, false, 278, 238, f / 4, 3 - 0.001f * std::sqrt(2.0f) * 320}, 
                        Case{-40, 120, true, 2, 120, f, 2}}) {
    const CHRIndicators::Arrow a = CHRIndicators::ArrowToward(320, 240, c.x, c.y, c.behind);
    EXPECT_NEAR(a.x, c.ex, 1e-3) << c.x << "," << c.y;
    EXPECT_NEAR(a.y, c.ey, 1e-3) << c.x << "," << c.y;
    // Angles are compared without their sign because pi and -pi point the same way, and an arrow
    // to the left may come back as either.
    EXPECT_NEAR(std::abs(a.angle), std::abs(c.angle), 1e-5) << c.x << "," << c.y;
    EXPECT_NEAR(a.scale, c.scale, 1e-4) << c.x << "," << c.y;
  }
}

// The indicators drawn by the scene's own object over player 3 at centre ice.
class CHRIndicatorsPicture : public RenderWorldFixture {
 protected:
  void SetUp() override {
    RenderWorldFixture::SetUp();
    const std::vector<uint8_t> archive = CharacterArchive();
    std::ofstream out(home.root / "game" / "gamedata" / "characs.viv", std::ios::binary);
    out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    // The factories and the archive are put in place before Start, since the scene's load is what
    // makes the indicators.
    HRSceneFactories factories;
    factories.indicators = RENDER_MakeIndicators;
    HRS_SetFactories(factories);
    // The flow state is global, so the old value is kept and put back in TearDown. Live play is
    // needed here because the label fades to nothing outside it.
    keptState = g_GameFlow.state;
    g_GameFlow.state = GAMEFLOW_LIVE;
  }
  void TearDown() override {
    // The world is freed while the base fixture is still up, the reverse of the order in which
    // they were started.
    AI_FreeWorld();
    g_GameFlow.state = keptState;
    RenderWorldFixture::TearDown();
    HRS_SetFactories(HRSceneFactories{});
  }
  void StartWithPlayer() {
    Start();
    ASSERT_TRUE(AI_BuildWorld());
    ASSERT_NE(CHRIndicators::Instance(), nullptr) << "the scene's load made the indicators";
  }
  // Draws only the indicators into a cleared view and reads the pixels back before the viewport
  // and the frame are ended. It can be called again in one test, and pixels then holds the newest
  // picture.
  void Draw(const Matrix4& camera) {
    CRenderViewPort* viewport = RENDER_GetHockeyRenderScene()->viewports[0];
    CRender::BeginFrame(1);
    viewport->camera->SetMatrix(camera);
    viewport->Begin();
    viewport->Clear();
    CHRIndicators::Instance()->Render();
    int width = 0, height = 0;
    ASSERT_TRUE(SCREENSHOT_ReadBackBuffer(&pixels, &width, &height));
    // Alpha is forced to 255 so that the stored pixels differ by colour alone.
    for (uint32_t& pixel : pixels) pixel |= 0xFF000000u;
    viewport->End();
    CRender::EndFrame(1);
  }
  // 0x262626 is the colour of the cleared view, so this counts the pixels the indicators touched.
  // A frame with nothing drawn gives 0.
  int Differing() const {
    int n = 0;
    for (uint32_t pixel : pixels) n += (pixel & 0xFFFFFF) != 0x262626;
    return n;
  }
  int keptState = 0;
  std::vector<uint32_t> pixels;
};

TEST_F(CHRIndicatorsPicture, RingLabelAndMeterOverThePlayer) {
  StartWithPlayer();
  const HRIndicatorSource source{"SKATER", 1, 0.0f, 0.5f};
  // Record 1 goes to player 3 with the meter shown; the values 100 and 200 fill all three of its
  // boxes.
  RENDER_SetIndicatorRecord(1, &source, 3, 1, 0, 100, 200);
  const Matrix4 camera = LookAt({0, 300, -600}, {0, 0, 0});
  Draw(camera);
  ExpectGolden("indicators_ring_label_meter", 320, 240);
  EXPECT_GT(Differing(), 400);
}

TEST_F(CHRIndicatorsPicture, APlayerOffScreenGetsAnArrowAndNoPlayerDrawsNothing) {
  StartWithPlayer();
  CHRIndicator& r = CHRIndicators::Instance()->records[4];
  // Without a player the record draws nothing at all, so the first picture must be nothing but
  // background.
  r.playerIndex = -1;
  Draw(LookAt({0, 300, -600}, {0, 0, 0}));
  EXPECT_EQ(Differing(), 0);
  EXPECT_EQ(r.labelPlayer, -1) << "the state is kept";
  AI_GetObject(3)->Trajectory().world(3, 0) = -3000;  // far right of the view (x runs leftward)
  // No flags and no meter, so the arrow is the only thing expected in the picture.
  const HRIndicatorSource source{"", 0, 0.0f, 0.0f};
  RENDER_SetIndicatorRecord(4, &source, 3, 0, 0, 0, 0);
  Draw(LookAt({0, 300, -600}, {0, 0, 0}));
  ExpectGolden("indicators_arrow", 320, 240);
  int rightEdge = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 280; x < 320; ++x) rightEdge += (pixels[size_t(y) * 320 + x] & 0xFFFFFF) != 0x262626;
  EXPECT_GT(rightEdge, 10) << "the arrow at the right edge";
  // Everything drawn lies in the last 40 columns; a ring or a label left elsewhere would make the
  // two counts differ.
  EXPECT_EQ(Differing(), rightEdge);
}

TEST_F(CHRIndicatorsPicture, IconsBesideTheNameFollowTheSettingAndTheReplayFlag) {
  StartWithPlayer();
  const HRIndicatorSource source{"SKATER", 1u << 3 | 1u << 7, 0.0f, 0.0f};  // hero right, speed left
  RENDER_SetIndicatorRecord(5, &source, 3, 0, 0, 0, 0);
  CHRInterface* hri = CHRInterface::Instance();
  const Matrix4 camera = LookAt({0, 300, -600}, {0, 0, 0});
  // Icon pixels: the hero star's yellow and the speed arrows' white.
  const auto icons = [&] {
    int n = 0;
    // Icons are recognised by exact colour, so a blended or shaded pixel isn't counted.
    for (uint32_t p : pixels) n += (p & 0xFFFFFF) == 0xF8D830 || (p & 0xFFFFFF) == 0xF8F8F8;
    return n;
  };
  struct Case {
    uint8_t setting, replay;
    bool shown;
  };
  // Icons need the setting on and the replay flag off. The third case leaves the setting on to
  // show that the replay flag alone hides them.
  for (const Case& c : {Case{1, 0, true}, Case{0, 0, false}, Case{1, 1, false}}) {
    hri->showPlayerIcons = c.setting;
    hri->replayFlag = c.replay;
    Draw(camera);
    if (c.shown)
      EXPECT_GT(icons(), 40) << "setting " << int(c.setting) << " replay " << int(c.replay);
    else
      EXPECT_EQ(icons(), 0) << "setting " << int(c.setting) << " replay " << int(c.replay);
  }
  // These fields belong to the shared interface object, so they are set back to icons on and no
  // replay.
  hri->showPlayerIcons = 1;
  hri->replayFlag = 0;
}

TEST_F(CHRIndicatorsPicture, APlayerBehindTheCameraGetsAnArrowOfScaleTwo) {
  StartWithPlayer();
  // The camera stands at z = -600 and looks towards the origin, so this puts the player 900 behind
  // it.
  AI_GetObject(3)->Trajectory().world(3, 2) = -1500;  // behind the camera at z = -600
  const HRIndicatorSource source{"", 0, 0.0f, 0.0f};
  RENDER_SetIndicatorRecord(6, &source, 3, 0, 0, 0, 0);
  Draw(LookAt({0, 300, -600}, {0, 0, 0}));
  int lit = 0, bottom = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const bool on = (pixels[size_t(y) * 320 + x] & 0xFFFFFF) != 0x262626;
      lit += on;
      // Counts the lit pixels in the last 40 rows. When this equals the full count, nothing was
      // drawn higher up.
      bottom += on && y >= 200;
    }
  EXPECT_GT(lit, 20);
  EXPECT_EQ(bottom, lit) << "behind and below the view: the arrow at the bottom edge";
}

}  // namespace
