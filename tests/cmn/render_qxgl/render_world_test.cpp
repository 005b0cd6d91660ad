// The render world's game side without a render device: set-up, accessors,
// the frame's delta, letterbox ramp, scene switches, light show and flashes,
// and CHRInterface's views of it.
#include "cmn/render_qxgl/render_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "camera/camera_rows.h"
#include "camera/scene_detail.h"
#include "cmn/ai/director/director_init.h"
#include "cmn/ai/director/director_services.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/match_script_state.h"
#include "cmn/ai/play_records.h"
#include "cmn/ai/player_query.h"
#include "cmn/feng_support/ingame_menus.h"
#include "camera/camera_manager.h"
#include "cmn/render_qxgl/delayed_prim.h"
#include "cue_record.h"
#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/render_options.h"
#include "cmn/render_qxgl/render_trajectory.h"
#include "cmn/render_qxgl/render_tune.h"
#include "cmn/render_qxgl/render_world_services.h"
#include "cmn/render_qxgl/player_objects.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "net/play/comm.h"
#include "platform/events/event_dispatcher.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/math/rand.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/timer.h"
#include "platform/runtime/game_timer.h"
#include "replay/data_provider.h"

namespace {

constexpr int kLiveFlowState = 4;  // live play
constexpr int kOutsideFlowState = 0;

// Stands in for the match's choice of spot light players: under kind 4 it answers nonzero for
// players 3 and 17 and 0 for the others.
int spotQuery(int player, int kind) { return kind == 4 && (player == 3 || player == 17) ? 2 : 0; }

// The four arguments of the last flash seen and the number of flashes since the record was last
// reset.
struct Posted {
  intptr_t a, b, c, d;
  int count;
};
// Global because the event handler is a plain function with no place for a pointer to the test.
Posted posted;
// Counts the flashes the handler posts (those carry data; the sends here do not).
void recordFlash(intptr_t a, intptr_t b, intptr_t c, intptr_t d) {
  // The right side is built from the old count before the assignment replaces the record, so the
  // count goes on while the arguments are those of the newest flash.
  if (b != 0) posted = Posted{a, b, c, d, posted.count + 1};
}


// Sets up the services the render world needs but creates no device, so the tests drive its state
// through the clocks, the events and the global settings. SetUp leaves the world unmade, and a
// test calls Start, or a part of its steps, when it wants one.
class RenderWorld : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    FILELOC_start();
    EVInit();
    DataProviderManager::Init();
    ASSERT_NE(TUNER_CreateRegistry(), nullptr);
    // Modifiers and flow state are globals shared by the tests in this process, so they are reset
    // before a test as well as after it.
    for (int32_t& modifier : g_GameModifiers) modifier = 0;
    g_GameFlow.state = kOutsideFlowState;
    frameClock.rateB = 1000;
    frameClock.SetTime(0);
    effects.SetTime(0);
    RENDER_SetFrameClock(&frameClock);
    // The allocator's block count before any world exists. The shutdown test expects to come back
    // to exactly this number.
    blocksBefore = RenderAllocator().BlockCount();
    TIMER_getticks();  // the timer's state, made once on first use
    DataProviderManager::Active();  // the providers' recorder without a replay manager, made once on first use
    // Taken after the two first-use calls above. Their lasting allocations would otherwise be
    // counted as blocks the world failed to give back.
    heapBlocksBefore = MEM_totalfree(2);
    std::memset(words, 0, sizeof(words));
    // The world reports these two words as the uniform ids of teams 0 and 1; 7 and 9 differ so
    // that a swap would show.
    words[1] = 7;
    words[2] = 9;
    // The setup refers to words instead of copying it, so a test may still change a word between
    // SetUp and Start, as the rink test does with words[8].
    setup = RenderSetup{words, &effects, &cameraClock};
  }
  // The world goes first, while its clocks, events and tuner registry still exist. Some tests have
  // already shut it down or never made it, so RENDER_Shutdown must stand being called with no
  // world.
  void TearDown() override {
    RENDER_Shutdown();
    // The clock is a member of this fixture and dies with it, so the renderer must not keep its
    // address.
    RENDER_SetFrameClock(nullptr);
    RENDER_SetPlayerQueryHook(nullptr);
    TUNER_DestroyRegistry();
    EVShutdown();
    DataProviderManager::Init();
    for (int32_t& modifier : g_GameModifiers) modifier = 0;
    // Camera effects, flow state and detail settings outlive the world and would otherwise change
    // the scene switches of the next test.
    CM_SetEffects(0, 0);
    g_GameFlow.state = kOutsideFlowState;
    std::memset(&g_RenderDetailSettings, 0, sizeof(g_RenderDetailSettings));
    FILE_shutdown();
  }
  // The order is fixed: the pre-init and init steps make the world, RMLoad fills its scene, and
  // ICInit comes last. A failed assertion here returns from Start alone, and the test that called
  // it goes on.
  void Start() {
    RENDER_PreInit(setup);
    RENDER_Init(setup);
    RMLoad(setup);
    ICInit();
    ASSERT_NE(CHRInterface::Instance(), nullptr);
  }
  // One frame ms milliseconds after the previous.
  void FrameAfter(int ms) {
    // The clock moves before the frame runs, so RENDER_Frame finds ms as the time since the
    // previous frame.
    frameClock.Advance(ms);
    RENDER_Frame();
  }
  CValueClock frameClock;
  CValueClock effects;
  CValueClock cameraClock;
  int32_t words[ENGINE_PREFS_WORDS];
  RenderSetup setup{};
  int blocksBefore = 0;
  int heapBlocksBefore = 0;
};

// Kinds 1 and 2 give the large rink, 360 wider on a side, and kinds 0 and 3 the normal one. The
// side line stays 136 outside the half width in both sizes.
TEST_F(RenderWorld, RinkExtentsFollowTheLargeRinkWord) {
  const struct {
    int32_t rinkKind;
    float halfWidth, sideLine;
  } cases[] = {{0, 2064, 2200}, {1, 2424, 2560}, {2, 2424, 2560}, {3, 2064, 2200}};
  for (const auto& c : cases) {
    // The kind is a two-bit field at bit 17, so kind 2 is 0x40000. GAMESETUP_TwoBitOption reads it
    // back and words[8] carries the result into Start.
    g_GameSetup.data.rulesWord = static_cast<uint32_t>(c.rinkKind) << 17;
    words[8] = GAMESETUP_TwoBitOption() ? 1 : 0;
    Start();
    EXPECT_EQ(RENDER_GetRinkHalfWidth(), c.halfWidth) << c.rinkKind;
    EXPECT_EQ(RENDER_GetRinkSideLine(), c.sideLine) << c.rinkKind;
    EXPECT_EQ(RENDER_IsLargeRink(), c.halfWidth > 2064) << c.rinkKind;
    // The rink size is taken up during Start, so the world is torn down before the next row makes
    // a new one.
    RENDER_Shutdown();
  }
  // TearDown does not touch this global, so the test puts it back itself.
  g_GameSetup.data.rulesWord = 0;
}

TEST_F(RenderWorld, ShutdownGivesBackEveryBlockTwiceInOneProcess) {
  // The second round shows that a world can be made again after a shutdown, and that it gives back
  // as much as the first one did.
  for (int round = 0; round < 2; ++round) {
    Start();
    FrameAfter(16);
    // Guards against an empty proof: the world must really hold blocks for their return to mean
    // something.
    EXPECT_GT(RenderAllocator().BlockCount(), blocksBefore);
    RENDER_Shutdown();
    EXPECT_EQ(RenderAllocator().BlockCount(), blocksBefore) << round;
    EXPECT_EQ(MEM_totalfree(2), heapBlocksBefore) << round;
    EXPECT_EQ(RENDER_GetWorld(), nullptr);
    EXPECT_EQ(CHRInterface::Instance(), nullptr);
  }
}

TEST_F(RenderWorld, TheWorldHoldsItsTrajectoriesAndAnswersNoneOutsideTheirRanges) {
  Start();
  CTrajectory puck, net0, net1;
  RENDER_SetPuckTraj(&puck);
  RENDER_SetNetTraj(&net0, 0);
  RENDER_SetNetTraj(&net1, 1);
  // Nets have the indices 0 and 1. A set at index 2 must be dropped and leave both nets and the
  // puck as they were.
  RENDER_SetNetTraj(&puck, 2);
  EXPECT_EQ(RENDER_GetPuckObject(), &puck);
  EXPECT_EQ(RENDER_GetNetTraj(0), &net0);
  EXPECT_EQ(RENDER_GetNetTraj(1), &net1);
  EXPECT_EQ(RENDER_GetNetTraj(2), nullptr);
  EXPECT_EQ(CHRInterface::Instance()->GetNetTrajectory(1), &net1);
  // The getters return different types, so captureless lambdas bring them to one signature and a
  // single loop can check them.
  const struct {
    const char* what;
    int count;
    void* (*get)(int);
  } tables[] = {
      {"prop", RENDER_PROP_SLOTS, [](int i) -> void* { return RENDER_GetPropTrajectory(i); }},
      {"light", 5, [](int i) -> void* { return RENDER_GetLightTrajectory(i); }},
      {"firework", RENDER_COLOUR1_TRAJECTORIES, [](int i) -> void* { return RENDER_GetColour1Trajectory(i); }},
      {"effect", RENDER_COLOUR3_TRAJECTORIES, [](int i) -> void* { return RENDER_GetColour3Trajectory(i); }},
      {"free", RENDER_FREE_TRAJECTORIES, [](int i) -> void* { return RENDER_GetFreeTrajectory(i); }},
  };
  for (const auto& t : tables) {
    for (int i = 0; i < t.count; ++i) EXPECT_NE(t.get(i), nullptr) << t.what << i;
    // Both neighbours of the valid range answer null, -1 below it and count above it. The last
    // check tells a real table from a getter that returns the same entry for every index.
    EXPECT_EQ(t.get(-1), nullptr) << t.what;
    EXPECT_EQ(t.get(t.count), nullptr) << t.what;
    EXPECT_NE(t.get(0), t.get(t.count - 1)) << t.what;
  }
  const RenderPropSlot* slot = RENDER_GetPropSlot(37);
  ASSERT_NE(slot, nullptr);
  // A fresh prop slot has no holder, written as -1, and no hand matrix, which is why GetPropHolder
  // answers false for it below. GetPropHolder is given null outputs, so it must not write to them
  // in that case.
  EXPECT_EQ(slot->holder, -1);
  EXPECT_EQ(slot->handMatrix, nullptr);
  EXPECT_FALSE(CHRInterface::Instance()->GetPropHolder(37, nullptr, nullptr, nullptr));
  EXPECT_FALSE(CHRInterface::Instance()->IsPropActive(38));
  EXPECT_EQ(CHRInterface::Instance()->GetPropMatrix(-1), nullptr);
  EXPECT_EQ(CHRInterface::Instance()->GetDoorRecord(6), nullptr);
  // Label 7 is the last one. The set at 8 must be ignored, and the get at 8 answers null.
  RENDER_SetIndicatorLabel(8, "x");
  RENDER_SetIndicatorLabel(7, "Pass");
  EXPECT_STREQ(RENDER_GetIndicatorLabel(7), "Pass");
  EXPECT_EQ(RENDER_GetIndicatorLabel(8), nullptr);
  RENDER_SetIndicatorLabel(7, nullptr);
  EXPECT_EQ(RENDER_GetUniformId(0), 7);
  EXPECT_EQ(RENDER_GetUniformId(1), 9);
  EXPECT_EQ(RENDER_GetEffectsClock(), &effects);
  EXPECT_EQ(CM_GetCameraClock(), &cameraClock);
  EXPECT_TRUE(RENDER_ArePlayerCuesOn());
  RENDER_SetPlayerCues(false);
  EXPECT_FALSE(RENDER_ArePlayerCuesOn());
  EXPECT_NE(RENDER_GetDebugFont(), nullptr);
  RENDER_ClearDebugFont();
  EXPECT_EQ(RENDER_GetDebugFont(), nullptr);
}

TEST_F(RenderWorld, TheCameraOverrideSetThenClearedRestoresTheLiveCamera) {
  Start();
  CRenderCamera* camera = RENDER_GetMainCamera();
  ASSERT_NE(camera, nullptr);
  // Row 3 of the matrix holds the translation, so the live camera stands at (10, 20, -30).
  Matrix4 live = g_IdentityMatrix4;
  live(3, 0) = 10.0f;
  live(3, 1) = 20.0f;
  live(3, 2) = -30.0f;
  camera->cameraToWorld = live;
  EXPECT_FALSE(RENDER_IsCameraOverridden());
  // Setting the override saves a copy of the live camera, and clearing it writes that copy back.
  // What moves the camera in between is lost: x goes from 10 to 500 and returns to 10.
  RENDER_SetCameraOverride();
  EXPECT_TRUE(RENDER_IsCameraOverridden());
  const Vector4 copied = RENDER_GetOverrideCameraPosition();
  EXPECT_EQ(copied.x, 10.0f);
  EXPECT_EQ(copied.z, -30.0f);
  camera->cameraToWorld(3, 0) = 500.0f;  // the panel moves the camera
  // A frame drawn under the override must not disturb the saved copy.
  FrameAfter(16);
  RENDER_ClearCameraOverride();
  EXPECT_FALSE(RENDER_IsCameraOverridden());
  EXPECT_EQ(camera->GetPosition().x, 10.0f);
  EXPECT_EQ(camera->GetPosition().y, 20.0f);
  camera->cameraToWorld(3, 0) = 7.0f;
  // With no override active there is nothing to restore. Writing the old copy back here would
  // throw the camera from x = 7 to x = 10.
  RENDER_ClearCameraOverride();
  EXPECT_EQ(camera->GetPosition().x, 7.0f) << "clearing without an override leaves the camera alone";
}

TEST_F(RenderWorld, ThePlayerListAnswersItsEntriesAndNonePastThem) {
  // The player table can be made without the rest of the world, so this test does not call Start.
  RENDER_CreatePlayerTable();
  std::snprintf(RENDER_GetPlayerObject(12)->name, sizeof(RENDER_GetPlayerObject(12)->name), "%s", "SKATER TWELVE");
  ASSERT_NE(RenderPlayerList(12), nullptr);
  EXPECT_STREQ(RenderPlayerList(12)->name, "SKATER TWELVE");
  EXPECT_EQ(RenderPlayerList(0), RENDER_GetPlayerObject(0));
  // The table has 65 entries, so 64 is the last valid index and 65 answers null.
  EXPECT_EQ(RenderPlayerList(64), RENDER_GetPlayerObject(64));
  EXPECT_EQ(RenderPlayerList(65), nullptr);
  EXPECT_EQ(RenderPlayerList(-1), nullptr);
  RENDER_SetHighlightState(3);
  EXPECT_EQ(RENDER_GetHighlightState(), 3);
  // The highlight state is put back by hand, since TearDown has no line for it.
  RENDER_SetHighlightState(0);
}

TEST_F(RenderWorld, TheFrameDeltaIsClampedToItsRange) {
  Start();
  WideScreenRamp& ramp = *RENDER_GetWorld()->wideScreen;
  // A ramp rising at one unit a second from 0 shows the frame's delta.
  const struct {
    int ms;
    float delta;
  } cases[] = {{5000, 0.1f}, {1, 0.008333334f}, {2000, 0.1f}, {50, 0.05f}, {8, 0.008333334f}, {9, 0.009f}};
  for (const auto& c : cases) {
    // The target of 1000 is far out of reach, so the ramp cannot stop early, and starting at 0
    // makes its value after one frame equal to the delta.
    ramp = WideScreenRamp{1, 1000.0f, 0.0f, 1.0f};
    FrameAfter(c.ms);
    EXPECT_EQ(ramp.current, c.delta) << c.ms;
  }
  EXPECT_EQ(0.008333334f, 1.0f / 120.0f);
}

TEST_F(RenderWorld, TheLetterboxRampMovesAtItsRateAndStopsAtItsTarget) {
  Start();
  WideScreenRamp& ramp = *RENDER_GetWorld()->wideScreen;
  // Setting a target only picks the direction. The value itself moves in the next frame, where a
  // rate of 0 jumps straight to 30.
  RENDER_SetLetterboxTarget(30, 0);
  EXPECT_EQ(ramp.direction, 1);
  FrameAfter(16);
  EXPECT_EQ(ramp.current, 30) << "rate 0 snaps on the next frame";
  EXPECT_EQ(ramp.direction, 0);
  RENDER_SetLetterboxTarget(30, 10);
  EXPECT_EQ(ramp.direction, 0) << "target equal to current";

  // Replay mode 5 asks for bars of 60 at a rate that covers the full 60 in 0.7 s, about 85.7 a
  // second. Starting from 30, a 40 ms frame adds about 3.43, so eight frames fall short and the
  // ninth is held at 60.
  DataProviderManager::BroadcastMode(5);
  EXPECT_EQ(RENDER_GetWideScreenTarget(), 60);
  EXPECT_FLOAT_EQ(ramp.rate, 60 / 0.7f);
  int frames = 0;
  // The bound of 100 keeps a ramp that never stops from hanging the test.
  while (ramp.direction != 0 && frames < 100) {
    FrameAfter(40);
    ++frames;
  }
  EXPECT_EQ(ramp.current, 60);
  EXPECT_EQ(frames, 9) << "(60 - 30) / (60 / 0.7) = 0.35 s: nine frames of 0.04 s";
  // The amount handed out is the whole part of the ramp: 59.9 reads as 59, not 60.
  ramp.current = 59.9f;
  EXPECT_EQ(RENDER_GetWideScreenAmount(), 59.0f);
  ramp.current = 60;
  DataProviderManager::BroadcastMode(3);
  EXPECT_EQ(RENDER_GetWideScreenTarget(), 60) << "other modes are ignored";
  // Mode 1 sends the bars back down, which is direction 2. Twenty frames of 50 ms give it a full
  // second, and the value must stop at 0 and not go below.
  DataProviderManager::BroadcastMode(1);
  EXPECT_EQ(ramp.direction, 2);
  for (int i = 0; i < 20; ++i) FrameAfter(50);
  EXPECT_EQ(ramp.current, 0);
  EXPECT_EQ(RENDER_GetWideScreenAmount(), 0.0f);
}

TEST_F(RenderWorld, LivePlayInsidePlayClearsTheScoreboardAndRoofSwitches) {
  Start();
  const struct {
    int flow;
    uint32_t effects;
    int scoreboard, roof, tunnel, backA, backB, livePlay;
  } cases[] = {
      {kOutsideFlowState, 0x03, 1, 1, 0, 0, 0, 0},
      {kLiveFlowState, 0x03, 0, 0, 0, 0, 0, 1},
      {kLiveFlowState, 0xF0, 0, 0, 1, 1, 1, 1},
      {kOutsideFlowState, 0x82, 0, 1, 0, 0, 1, 0},
  };
  for (const auto& c : cases) {
    g_GameFlow.state = c.flow;
    CM_SetEffects(0, c.effects);
    FrameAfter(16);
    const RenderSceneSettings& s = *CHRInterface::Instance()->sceneSettings;
    EXPECT_EQ(s.scoreboardSwitch, c.scoreboard) << c.flow << " " << c.effects;
    EXPECT_EQ(s.roofSwitch, c.roof) << c.effects;
    EXPECT_EQ(s.tunnelSwitch, c.tunnel) << c.effects;
    EXPECT_EQ(s.backBoardLight[0], c.backA) << c.effects;
    EXPECT_EQ(s.backBoardLight[1], c.backB) << c.effects;
    EXPECT_EQ(CHRInterface::Instance()->livePlay, c.livePlay);
  }
}

TEST_F(RenderWorld, TheLetterboxAndTheArenaEffectsRegisterAsReplayProvidersInOrder) {
  Start();
  const char* names[] = {"WideScreen", "Goal Lamps", "Ice", "Doors", "Soft Nets", "Glass", "GlassBreak"};
  // SetUp empties the provider list, so the index is the order of registration. The letterbox must
  // come first and the arena effects after it in this order.
  for (int i = 0; i < 7; ++i) {
    const DataProvider* provider = DataProviderManager::Find(names[i]);
    ASSERT_NE(provider, nullptr) << names[i];
    EXPECT_EQ(provider->index, i) << names[i];
  }
  EXPECT_NE(DataProviderManager::At(0)->mode, nullptr) << "the letterbox follows the replay mode";
  // The letterbox has no data of its own to record or play back; it just reacts to a change of
  // mode.
  EXPECT_EQ(DataProviderManager::At(0)->record, nullptr);
  EXPECT_EQ(DataProviderManager::At(0)->playback, nullptr);
}

TEST_F(RenderWorld, TheLightRigStartsAtPresetRowZero) {
  Start();
  // The getter returns a more general pointer. The cast relies on the light trajectories being
  // made as colour trajectories, and nothing checks that at run time.
  const auto* light1 = static_cast<const CRenderTrajectoryColour*>(RENDER_GetLightTrajectory(1));
  EXPECT_EQ(light1->keys[0].x, -21750);
  EXPECT_EQ(light1->keys[0].y, 17750);
  EXPECT_FLOAT_EQ(light1->colour.output.z, 0.6f);
}

TEST_F(RenderWorld, TheDetailItemsPointIntoTheRenderSettings) {
  Start();
  ASSERT_EQ(CM_DetailCount(), 4);
  const struct {
    const char* name;
    int32_t* setting;
    float weights[5];
  } items[] = {{"Scratch Texture", &g_RenderDetailSettings.scratchTexture, {0.2f, 0, 0, 0, 0.2f}},
               {"Crowd LOD", &g_RenderDetailSettings.scene.crowdLod, {0.2f, 0.2f, 0.1f, 0, 0.3f}},
               {"Arena Reflections", &g_RenderDetailSettings.scene.arenaReflections, {0.1f, 0.1f, 0, 0, 0.1f}},
               {"Glass Texture", &g_RenderDetailSettings.scene.glassTexture, {0.1f, 0, 0, 0, 0.1f}}};
  for (int i = 0; i < 4; ++i) {
    const DetailItem* item = CM_GetDetailItem(i);
    EXPECT_STREQ(item->name, items[i].name);
    // An item must hold the address of the live setting, not a copy, so that a change made through
    // the item reaches the renderer.
    EXPECT_EQ(item->setting, items[i].setting);
    for (int w = 0; w < 5; ++w) EXPECT_EQ(item->weights[w], items[i].weights[w]) << items[i].name;
    EXPECT_EQ(item->flags, 0);
  }
  CHRInterface& hri = *CHRInterface::Instance();
  // The interface and the detail items must share one storage, or a level chosen through an item
  // would not be seen by code that reads the interface.
  EXPECT_EQ(&hri.detailSettings->scratchTexture, &g_RenderDetailSettings.scratchTexture);
  EXPECT_EQ(&hri.sceneSettings->glassTexture, &g_RenderDetailSettings.scene.glassTexture);
}

TEST_F(RenderWorld, LockFrameRateReachesTheFacadeUnlessConnected) {
  // A link whose connected state the test can switch. The remaining calls do nothing.
  class Comm : public CZYVComm {
   public:
    void Poll() override {}
    bool IsConnected() override { return connected; }
    void GetMatchLink() override {}
    bool TestOnlineFlags(int) override { return false; }
    void OnTimeJump(int) override {}
    bool connected = true;
  } comm;
  Start();
  CRender::SetFrameParam(0);
  // The tuner's value is passed on during the frame, not when it is written, so a frame follows
  // before the check.
  TUNER_Entry(TUNER_GROUP_PERFORMANCE, 2)->value.integer = 45;
  FrameAfter(16);
  EXPECT_EQ(CRender::GetFrameParam(), 45);
  // The value goes back to 0 first, so that a frame which passes nothing on can be told from one
  // that writes 45 again.
  CRender::SetFrameParam(0);
  CZYVComm::Install(&comm);
  FrameAfter(16);
  EXPECT_EQ(CRender::GetFrameParam(), 0) << "connected";
  comm.connected = false;
  FrameAfter(16);
  EXPECT_EQ(CRender::GetFrameParam(), 45);
  // The link is a local object, so it is taken out before it goes out of scope.
  CZYVComm::Install(nullptr);
}

TEST_F(RenderWorld, SpotlightModeRecordsItsStartOnceAndSwitchesTheLightShow) {
  Start();
  CHRInterface& hri = *CHRInterface::Instance();
  effects.SetTime(500);
  RENDER_SetSpotlightMode(true);
  // The second switch-on comes 400 ms later. If it restarted the show, the start would read 900
  // and the moving cones would jump back to their first angles.
  effects.SetTime(900);
  RENDER_SetSpotlightMode(true);
  EXPECT_EQ(RENDER_GetSpotlightStart(), 500) << "switching on twice records the start once";
  for (int i = 0; i < HRI_CONE_LIGHTS; ++i) EXPECT_EQ(hri.cones[i].on, 1) << i;
  const struct {
    float x, z, angle;
  } gels[] = {{-1050, -3300, 1.5707964f}, {-1050, 3300, 1.5707964f}, {1050, -3300, 4.712389f}, {1050, 3300, 4.712389f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(hri.gels[i].on, 1);
    EXPECT_EQ(hri.gels[i].position.x, gels[i].x);
    EXPECT_EQ(hri.gels[i].position.z, gels[i].z);
    EXPECT_EQ(hri.gels[i].position.w, 1.0f);
    EXPECT_FLOAT_EQ(hri.gels[i].angle, gels[i].angle);
    EXPECT_EQ(hri.gels[i].scale, 0.75f);
    EXPECT_EQ(hri.gels[i].range, 400.0f);
  }
  // A spot light is added first, so that the switch-off has one to clear along with the gels and
  // cones.
  RENDER_AddSpotLight(5);
  RENDER_SetSpotlightMode(false);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(hri.gels[i].on, 0);
  for (int i = 0; i < HRI_SPOT_LIGHTS; ++i) EXPECT_FALSE(hri.IsSpotLightUsed(i));
  for (int i = 0; i < HRI_CONE_LIGHTS; ++i) EXPECT_EQ(hri.cones[i].on, 0);
  // Switching off clears the lights but leaves the recorded start time alone.
  EXPECT_EQ(RENDER_GetSpotlightStart(), 500);
}

TEST_F(RenderWorld, SpotLightsFillTheFirstFreeSlotUntilAllSixteenAreUsed) {
  Start();
  CHRInterface& hri = *CHRInterface::Instance();
  // A target of 0 or more is a player and gets the wide range of 192; -1 is the puck and gets 48.
  RENDER_AddSpotLight(4);
  RENDER_AddSpotLight(-1);
  const HRSpotLight& player = hri.spots[0];
  EXPECT_EQ(player.range, 192.0f);
  EXPECT_EQ(player.target, 4);
  EXPECT_EQ(player.position.x, -1000);
  EXPECT_EQ(player.position.y, 3660);
  EXPECT_EQ(player.position.w, 1);
  uint32_t colour;
  // The colour is stored as four bytes. Copying them into a word allows one comparison, where
  // 0x80FFFFFF means the bytes FF FF FF 80 in memory.
  std::memcpy(&colour, player.colour, 4);
  EXPECT_EQ(colour, 0x80FFFFFFu);
  EXPECT_FLOAT_EQ(player.angle, 3.14159265f / 32);
  EXPECT_FLOAT_EQ(player.intensity, 0.67f);
  EXPECT_EQ(hri.spots[1].range, 48.0f);
  EXPECT_EQ(hri.spots[1].target, -1) << "the puck";
  // Slots 0 and 1 are taken, so these calls fill 2 to 15. The call for player 30 then finds no
  // free slot and must not overwrite an old one.
  for (int i = 2; i < HRI_SPOT_LIGHTS; ++i) RENDER_AddSpotLight(i);
  HRSpotLight before[HRI_SPOT_LIGHTS];
  std::memcpy(before, hri.spots, sizeof(before));
  RENDER_AddSpotLight(30);
  EXPECT_EQ(std::memcmp(before, hri.spots, sizeof(before)), 0) << "with 16 in use nothing changes";
}

TEST_F(RenderWorld, ModifierOneLightsThePlayersTheQueryChooses) {
  Start();
  RENDER_SetPlayerQueryHook(spotQuery);
  // The light on player 30 was put there by hand. It must outlast a frame without the modifier and
  // be gone after a frame with it.
  RENDER_AddSpotLight(30);
  FrameAfter(16);
  CHRInterface& hri = *CHRInterface::Instance();
  EXPECT_TRUE(hri.IsSpotLightUsed(0)) << "without the modifier the show stays";
  g_GameModifiers[1] = 1;
  FrameAfter(16);
  // The frame clears the old lights before it asks the query, or player 30 would still hold slot
  // 0. The chosen players then fill the slots in rising order.
  EXPECT_EQ(hri.spots[0].target, 3);
  EXPECT_EQ(hri.spots[1].target, 17);
  EXPECT_FALSE(hri.IsSpotLightUsed(2));
}

TEST_F(RenderWorld, TheFlashHandlerPostsOneFlashForPhaseTwoOfASkater) {
  Start();
  // The recorder listens to the same event that the test sends and the flash handler posts, so it
  // sees both. It tells them apart by the second argument, which is 0 in the sends.
  EVAddKeyedHandler(99, EV_PRESENTATION, recordFlash);
  const struct {
    intptr_t skater, phase;
    int posts;
  } cases[] = {{3, 2, 1}, {-1, 2, 0}, {3, 1, 0}, {0, 3, 0}, {0, 2, 1}};
  for (const auto& c : cases) {
    posted = Posted{};
    EVSend(c.skater, 0, EV_PRESENTATION, c.phase, 0);
    // The flash goes through the event queue, so it reaches the recorder when the queue is run,
    // not during the send.
    EVUpdate();
    EXPECT_EQ(posted.count, c.posts) << c.skater << " " << c.phase;
    if (c.posts == 0) continue;
    EXPECT_EQ(posted.a, -1);
    EXPECT_EQ(posted.c, 2);
    EXPECT_EQ(posted.d, 0);
    // The second argument carries the address of the flash's point. It is read here after
    // delivery, so the point must outlive the event.
    const auto* point = reinterpret_cast<const Vector4*>(posted.b);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->x, 0.0f) << "no match object: the skater's frame is the identity";
    // The height is not one fixed number but lies from 320 up to 330, so it is checked as a range.
    EXPECT_GE(point->y, 320.0f);
    EXPECT_LT(point->y, 330.0f);
    EXPECT_EQ(point->z, 50.0f);
  }
}

TEST_F(RenderWorld, TheDebugMarkerIsQueuedInFrontOfTheCameraInTheFlowColour) {
  Start();
  ASSERT_NE(RENDER_GetHockeyRenderScene(), nullptr);
  // Without a device no viewport is drawn: the camera takes slot 0's view here.
  RENDER_GetMainCamera()->SetMatrix(CM_GetCameraMatrix(0));
  CM_GetRow(0)->targetPos = {100, 50, 200};
  FrameAfter(16);
  EXPECT_EQ(CHRDelayedPrim::Instance()->queued, 0) << "no marker before it is set";
  // Setting the marker freezes the point camera row 0 aims at. The marker is drawn at that point's
  // x and z, but at a height of 0.1 instead of 50.
  RENDER_SetMarker();
  EXPECT_TRUE(RENDER_IsMarkerSet());
  EXPECT_EQ(CM_GetRow(0)->fixedPoint.z, 200) << "the aimed point becomes the fixed point";
  const struct {
    int flow;
    uint32_t colour;
  } cases[] = {{0, 0xFF00FF00u}, {2, 0xFF00FF00u}, {9, 0xFF00FF00u}, {55, 0xFF00FF00u}, {4, 0xFFFF0000u},
               {56, 0xFFFF0000u}};
  int queued = 0;
  for (const auto& c : cases) {
    g_GameFlow.state = c.flow;
    FrameAfter(16);
    // queued is a running total that grows by one for each marker frame, while Count is what still
    // waits. A second marker in one frame would break the first check, and one left over would
    // break the last.
    EXPECT_EQ(CHRDelayedPrim::Instance()->queued, ++queued) << c.flow;
    EXPECT_EQ(CHRDelayedPrim::Instance()->last.colour, c.colour) << c.flow;
    EXPECT_EQ(CHRDelayedPrim::Instance()->last.position.x, 100);
    EXPECT_FLOAT_EQ(CHRDelayedPrim::Instance()->last.position.y, 0.1f) << "on the ice";
    EXPECT_EQ(CHRDelayedPrim::Instance()->last.position.z, 200);
    EXPECT_EQ(CHRDelayedPrim::Instance()->last.scale, 1.5f);
    EXPECT_EQ(CHRDelayedPrim::Instance()->last.yaw, 0.0f);
    EXPECT_EQ(CHRDelayedPrim::Instance()->Count(), 0) << "the frame empties its queue at its end";
  }
  // The same camera below the ice: the point lies behind it.
  Matrix4 below{{0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -9000, 0, 1}};
  // The matrix above places the camera in the world at y = -9000. SetMatrix takes the view, world
  // to camera, so it has to be inverted first.
  below.Invert();
  RENDER_GetMainCamera()->SetMatrix(below);
  FrameAfter(16);
  // The marker is still set; just its place behind the camera keeps it out of the queue, so the
  // total stands still.
  EXPECT_EQ(CHRDelayedPrim::Instance()->queued, queued) << "behind the camera";
  RENDER_ClearMarker();
  EXPECT_FALSE(RENDER_IsMarkerSet());
}

TEST_F(RenderWorld, ResetIndicatorSelectionClearsTheScoreboardRecord) {
  Start();
  // These fields and both selections get values that differ from their cleared state, so the reset
  // has something to undo.
  SCOREBOARD_GetData()->goals[0] = 3;
  SCOREBOARD_GetData()->penaltySeconds[9] = 44;
  CHRInterface::Instance()->selectionA = 2;
  CHRInterface::Instance()->selectionB = 3;
  RENDER_ResetIndicatorSelection();
  const DirectorScoreboard zero = {};
  // The whole record is compared with an empty one, which also covers fields the test does not
  // set. A selection of -1 means that nothing is selected.
  EXPECT_EQ(std::memcmp(DIR_GetScoreboardInfo(), &zero, sizeof(zero)), 0);
  EXPECT_EQ(CHRInterface::Instance()->selectionA, -1);
  EXPECT_EQ(CHRInterface::Instance()->selectionB, -1);
}

TEST_F(RenderWorld, RmLoadHandsEveryConeItsTableEntry) {
  Start();
  const CHRInterface& hri = *CHRInterface::Instance();
  const struct {
    float x, y, z;
    uint8_t colour[4];
    float angle, range;
  } cones[] = {{5117.65f, 2425, 2333.33f, {255, 136, 174, 255}, 0.157f, 2000},
               {-5117.65f, 2425, -2333.33f, {255, 136, 174, 255}, 0.157f, 2000},
               {500, 3670, 1600, {255, 48, 124, 255}, 0.185f, 400},
               {1600, 3670, 500, {255, 0, 115, 206}, 0.185f, 400},
               {-500, 3670, 1600, {255, 0, 115, 206}, 0.185f, 400}};
  // Maps the rows above to cone numbers. Cone 3 is cone 0 turned half way round centre ice, with x
  // and z negated and the same height, colour, angle and range.
  const int index[] = {0, 3, 4, 5, 11};
  for (int k = 0; k < 5; ++k) {
    const HRConeLight& cone = hri.cones[index[k]];
    SCOPED_TRACE(index[k]);
    EXPECT_EQ(cone.position.x, cones[k].x);
    EXPECT_EQ(cone.position.y, cones[k].y);
    EXPECT_EQ(cone.position.z, cones[k].z);
    EXPECT_EQ(cone.position.w, 1.0f);
    // The aim starts at the cone's own x; the sweep is worked out later by GetConeAim.
    EXPECT_EQ(cone.aimPosition.x, cones[k].x);
    EXPECT_EQ(std::memcmp(cone.colour, cones[k].colour, 4), 0)
        << int(cone.colour[0]) << " " << int(cone.colour[1]) << " " << int(cone.colour[2]) << " " << int(cone.colour[3]);
    EXPECT_FLOAT_EQ(cone.angle, cones[k].angle);
    EXPECT_EQ(cone.range, cones[k].range);
    EXPECT_EQ(cone.intensity, 1.0f);
  }
}

TEST_F(RenderWorld, WithoutItsSceneObjectsTheFrameDrawsNothing) {
  // Just the first set-up step is run, so there is no scene to draw. The frame has to return
  // early, twice in a row, and TearDown must cope with a half-made world.
  RENDER_PreInit(setup);
  CRender::SetFrameParam(0);
  RENDER_Frame();
  RENDER_Frame();
  EXPECT_EQ(CRender::GetFrameParam(), 0) << "the frame stopped before its last step";
}

TEST(RenderWorldServices, TheMatchServicesAnswerUnderTheNamesTheRenderSceneCalls) {
  const struct {
    int height, weight;
    float heightScale, weightScale;
  } sizes[] = {{68, 180, 1.0f, 1.0f}, {85, 400, 1.25f, 1.2f}, {72, 200, 72 / 68.0f, 1.0f}, {0, 300, 1.0f, 1.0f},
               {70, 100, 70 / 68.0f, 0.8f}};
  for (const auto& s : sizes) {
    EXPECT_FLOAT_EQ(PLAYER_HeightScale(s.height), s.heightScale) << s.height;
    EXPECT_FLOAT_EQ(PLAYER_WeightScale(s.height, s.weight), s.weightScale) << s.height << " " << s.weight;
  }
  EXPECT_EQ(SCOREBOARD_GetData(), DIR_GetScoreboardInfo());
  EXPECT_EQ(PlayerQueryHook(3, 4), 0) << "no player is chosen for a spot light yet";
  // This test has no fixture to clean up after it, so it sets the modifier back itself.
  g_GameModifiers[1] = 1;
  EXPECT_TRUE(DIR_IsModifierOn(1));
  g_GameModifiers[1] = 0;
  EXPECT_FALSE(DIR_IsModifierOn(1));
  MatchScriptState& script = MATCH_GetScriptState();
  // The flag is set first, so that the script start has something to clear.
  script.playerFlags[46] = 1;
  MATCH_ScriptStarted();
  EXPECT_EQ(script.scriptAnimationRunning, 1);
  EXPECT_EQ(script.playerFlags[46], 0) << "a script start clears every player's flag";
  MATCH_ScriptEnded();
  EXPECT_EQ(script.scriptAnimationRunning, 0);
  // The four answers are joined with a bitwise or, so the result is 0 just when each of them is 0.
  EXPECT_EQ(CURRENTPLAY_FocusPlayer() | MATCH_PlayState() | TEAM_RecordByte32(0) | TEAM_RecordByte32(1), 0);
  RAND_seed(5);
  // 0 may be drawn but 1 may not. Code that scales the value to an index relies on that, since 1
  // would give an index one past the end.
  for (int i = 0; i < 1000; ++i) {
    const float u = GMRandomUnit();
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
  }
}

// ---- CHRInterface ----

using CHRInterfaceTest = RenderWorld;

// The cone's aim in double precision: (0, -length, 0) rotated about x by the
// first angle, then about y by the second.
void ExpectedAim(int cone, double t, double out[3]) {
  const HRConeEntry& c = HRI_ConeEntry(cone);
  // Both angles swing about their base by a sine of the time, so at t = 0 they are the base angles
  // themselves.
  const double a = std::sin(t * c.frequency1) * c.amplitude1 + c.base1;
  const double b = std::sin(t * c.frequency2) * c.amplitude2 + c.base2;
  const double v[3] = {0, -c.length, 0};
  // For length L this gives (0, -L cos a, -L sin a), and the turn about y then gives (-L sin a sin
  // b, -L cos a, -L sin a cos b). With a = 0 the cone points straight down, and the length stays L
  // throughout.
  const double rx[3] = {v[0], v[1] * std::cos(a) - v[2] * std::sin(a), v[1] * std::sin(a) + v[2] * std::cos(a)};
  out[0] = rx[0] * std::cos(b) + rx[2] * std::sin(b);
  out[1] = rx[1];
  out[2] = -rx[0] * std::sin(b) + rx[2] * std::cos(b);
}

TEST_F(CHRInterfaceTest, ConeZeroAimsAtItsBaseAnglesWhenTheShowStarts) {
  Start();
  // The show starts at 1234 and the aim is asked at the same moment. The elapsed time is therefore
  // 0, which shows that the sweep counts from the start of the show and not from the clock's zero.
  effects.SetTime(1234);
  RENDER_SetSpotlightMode(true);
  Vector4 aim;
  ASSERT_TRUE(CHRInterface::Instance()->GetConeAim(0, &aim));
  double want[3];
  ExpectedAim(0, 0.0, want);
  EXPECT_NEAR(aim.x, want[0], 0.01);
  EXPECT_NEAR(aim.y, want[1], 0.01);
  EXPECT_NEAR(aim.z, want[2], 0.01);
  EXPECT_EQ(aim.w, 1.0f);
  // Rotation keeps the length, so the aim of cone 0 is as long as the length in its table entry.
  EXPECT_NEAR(std::sqrt(aim.x * aim.x + aim.y * aim.y + aim.z * aim.z), 3144, 0.01);
  EXPECT_FALSE(CHRInterface::Instance()->GetConeAim(12, &aim));
}

TEST_F(CHRInterfaceTest, ConeAimsFollowTheSweepOverTime) {
  Start();
  // The effects clock still stands at 0 from SetUp, so the times drawn below are also the times
  // since the show began.
  RENDER_SetSpotlightMode(true);
  // A fixed seed repeats the same 200 cones and times, so a failure can be run again.
  RAND_seed(77);
  for (int n = 0; n < 200; ++n) {
    const int cone = static_cast<int>(RAND_next() % HRI_CONE_LIGHTS);
    const int32_t now = static_cast<int32_t>(RAND_next() % 2000000);
    effects.SetTime(now);
    Vector4 aim;
    ASSERT_TRUE(CHRInterface::Instance()->GetConeAim(cone, &aim));
    double want[3];
    // The sweep's time runs at 0.00125 a clock tick, so 800 ticks make t = 1 and the longest time
    // drawn comes close to 2500.
    ExpectedAim(cone, now * 0.00125, want);
    // The error of a float angle grows with the time, so the allowance does too: 0.02 at the start
    // and about 2 near 2,000,000, small against a cone some thousands long.
    const double tolerance = 0.02 + 1e-6 * now;  // the sweep's angle is a float product
    EXPECT_NEAR(aim.x, want[0], tolerance) << cone << " at " << now;
    EXPECT_NEAR(aim.y, want[1], tolerance) << cone << " at " << now;
    EXPECT_NEAR(aim.z, want[2], tolerance) << cone << " at " << now;
  }
}

TEST_F(CHRInterfaceTest, PlayerEffectCuesReachTheHookOnlyWhenSet) {
  Start();
  CHRInterface& hri = *CHRInterface::Instance();
  // The cue record is shared with other users of recordCue, so its count is cleared before the
  // test relies on it.
  cueRecord().count = 0;
  hri.CallPlayerEffect(3, true, 9);
  hri.CallPlayerEffectOff(3, false);
  EXPECT_EQ(cueRecord().count, 0) << "no hook: every cue dropped";
  hri.playerEffectHook = recordCue;
  hri.CallPlayerEffect(3, true, 9);
  EXPECT_EQ(cueRecord().last.player, 3);
  EXPECT_EQ(cueRecord().last.on, 1);
  EXPECT_EQ(cueRecord().last.amount, 9);
  // The off call goes through the same hook with an amount of 0, so the 9 of the cue before must
  // not show again.
  hri.CallPlayerEffectOff(4, true);
  EXPECT_EQ(cueRecord().last.player, 4);
  EXPECT_EQ(cueRecord().last.amount, 0);
  EXPECT_EQ(cueRecord().count, 2);
}

TEST_F(CHRInterfaceTest, RenderControlKindsOneRowEach) {
  Start();
  CHRInterface& hri = *CHRInterface::Instance();
  uint8_t puckVisible = 1;
  // The interface writes the puck's visibility through this address, so the test can watch the
  // byte itself as well as the queries.
  RENDER_BindPuckVisibility(&puckVisible);
  const struct {
    int kind, value;
    bool spotlight;
    int selectionA, selectionB;
    uint8_t puck;
  } rows[] = {
      {4, 1, true, -1, -1, 1},  {5, 6, true, 6, -1, 1},   {6, 2, true, 6, 2, 1},  {7, 0, true, 6, 2, 0},
      {7, 1, true, 6, 2, 1},    {2, 9, true, 6, 2, 1},    {3, 9, true, 6, 2, 1},  {8, 0, true, 6, 2, 1},
      {42, 0, true, 6, 2, 1},   {4, 0, false, 6, 2, 1},
  };
  for (const auto& r : rows) {
    // The send is handled at once; no queue is run before the checks.
    EVSend(0, 0, HRI_RENDER_CONTROL_EVENT, r.kind, r.value);
    EXPECT_EQ(RENDER_IsSpotlightMode(), r.spotlight) << r.kind;
    EXPECT_EQ(hri.selectionA, r.selectionA) << r.kind;
    EXPECT_EQ(hri.selectionB, r.selectionB) << r.kind;
    EXPECT_EQ(puckVisible, r.puck) << r.kind;
    EXPECT_EQ(RENDER_IsPuckVisible(), r.puck != 0);
    EXPECT_EQ(hri.GetPuckVisible(), r.puck != 0);
  }
  EXPECT_EQ(hri.GetCrowdAnimValue(0), 0u) << "no animation parts in this match";
  EXPECT_EQ(hri.GetActorAnimValue(-41), 0u);
  // The address of a local is withdrawn before the local ends. After that, hiding the puck has
  // nothing to write to and must do no harm.
  RENDER_BindPuckVisibility(nullptr);
  RENDER_HidePuck();
  hri.SetPuckVisible(false);
  EXPECT_TRUE(RENDER_IsPuckVisible()) << "without a puck object the query answers true";
  EXPECT_TRUE(hri.GetPuckVisible());
}

TEST_F(CHRInterfaceTest, RenderModeSetsTheReplayFlagAndLiveIsTheReplayManagersMode) {
  Start();
  CHRInterface& hri = *CHRInterface::Instance();
  // The argument and the flag are opposites: mode 0 sets the replay flag and mode 1 clears it.
  RENDER_Mode(0);
  EXPECT_EQ(hri.replayFlag, 1);
  RENDER_Mode(1);
  EXPECT_EQ(hri.replayFlag, 0);
  // Live or not is asked of the replay manager and not of the flag just set, so the two may
  // disagree.
  EXPECT_EQ(hri.IsNotLive(), RENDER_GameMode() != 1);
  g_GameFlow.state = kLiveFlowState;
  EXPECT_FALSE(hri.IsOutsidePlay());
  g_GameFlow.state = kOutsideFlowState;
  EXPECT_TRUE(hri.IsOutsidePlay());
}

TEST_F(CHRInterfaceTest, IndexedRecordsIgnoreIndicesOutsideTheirTables) {
  Start();
  CHRInterface& hri = *CHRInterface::Instance();
  // A full copy taken before the bad calls. The tables are compared byte by byte with it, so a
  // stray write into a neighbouring entry shows as well.
  const CHRInterface before = hri;
  const uint8_t colour[4] = {1, 2, 3, 4};
  // Each call uses -1 or the first index past its table, together with values that would change an
  // entry if it were written.
  hri.EnableGelLight(4, true);
  hri.SetGelLight(-1, Vector4{1, 2, 3, 1}, 1, 1);
  hri.EnableSpotLight(16, true);
  hri.SetSpotLight(16, Vector4{1, 2, 3, 1}, 0, 0xFFFFFFFF, 1, 1, 1);
  hri.EnableConeLight(12, true);
  hri.SetConeLight(-1, Vector4{}, Vector4{}, colour, 2, 1, 1, 1);
  hri.UseIndicatorRecord(13, 1);
  hri.SetIndicatorRecord(-1, 1, 1);
  EXPECT_FALSE(hri.IsSpotLightUsed(16));
  EXPECT_EQ(std::memcmp(&before.gels, &hri.gels, sizeof(hri.gels)), 0);
  EXPECT_EQ(std::memcmp(&before.spots, &hri.spots, sizeof(hri.spots)), 0);
  EXPECT_EQ(std::memcmp(&before.cones, &hri.cones, sizeof(hri.cones)), 0);
  EXPECT_EQ(std::memcmp(&before.indicators, &hri.indicators, sizeof(hri.indicators)), 0);
  hri.UseIndicatorRecord(12, 0);
  EXPECT_EQ(hri.indicators[12].used, 0) << "only on = 1 marks a record used";
  hri.UseIndicatorRecord(12, 1);
  // Filling in the request and the player leaves the used mark alone; that mark is set by
  // UseIndicatorRecord.
  hri.SetIndicatorRecord(12, 5, 7);
  EXPECT_EQ(hri.indicators[12].used, 1);
  EXPECT_EQ(hri.indicators[12].request, 5);
  EXPECT_EQ(hri.indicators[12].player, 7);
}

}  // namespace
