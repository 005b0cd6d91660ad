/*
 * Follows the Korund system from start to shutdown: delayed mode requests, the events its top
 * behaviours receive, the mirror, the camera it hands over, and what happens when data is absent.
 * Most event tests put a recorder in place of a mode's top behaviour, then request the mode and
 * step, since a request takes effect only in a step. In the recorder's log, input 0 is a start, 2
 * a step and 1 the stop sent at shutdown.
 */
#include <cmath>

#include "behaviour/runtime.h"
#include "fuzz_seed.h"
#include "korund_fixture.h"
#include "platform/settings/settings.h"

namespace {

// The ids that the mode table test expects for modes 3 and 2.
constexpr uint32_t kMode3Behaviour = 0x80e0000;
constexpr uint32_t kMode2Behaviour = 0x8100000;

// Stands in for a top behaviour: logs each event input, stays active.
class KorundRecorder : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t input) override {
    inputs.push_back(input);
    // Staying active keeps the recorder running, so a later switch or shutdown has something to
    // stop and the deactivation can be counted.
    activation->active = true;
  }
  void Deactivate(CBehaviourActivation*) override { ++deactivations; }
  std::vector<int32_t> inputs;
  int deactivations = 0;
};

class Korund : public KorundFixture {
 protected:
  void SetUp() override {
    KorundFixture::SetUp();
    WriteArchive(KorundArchive());
    startPrints = Start();
  }
  // Puts the recorder in place of a mode's top behaviour.
  void Record(uint32_t behaviour) { FindLibraryById(behaviour)->RegisterBehaviour(behaviour, &recorder); }

  std::string startPrints;
  KorundRecorder recorder;
};

TEST_F(Korund, StartsEveryLibraryWithoutAReport) {
  EXPECT_EQ(startPrints, "");
  EXPECT_TRUE(KORUND_IsRunning());
  EXPECT_FALSE(KORUND_IsActive());
  EXPECT_NE(KORUND_CameraHandle(), 0u);
  for (uint32_t id : {0x9c420000u, 0x9c490000u, 0x8100000u}) EXPECT_NE(FindBehaviour(id), nullptr) << std::hex << id;
  // The function has been given a handler of its own in place of the default one for unregistered
  // functions.
  EXPECT_NE(FindFunction(0x9c5d0000u)->handler.get(), UnregisteredFunction());
}

TEST_F(Korund, TopBehavioursFollowTheModeTable) {
  const uint32_t expected[17] = {0,         0x8010000, 0x8100000, 0x80e0000, 0x80f0000, 0x80d0000,
                                 0x8000000, 0x8060000, 0x8070000, 0x8090000, 0x80a0000, 0x8020000,
                                 0x8030000, 0x8080000, 0x8050000, 0x80b0000, 0x80c0000};
  for (int mode = 0; mode <= 16; ++mode) EXPECT_EQ(KORUND_TopBehaviour(mode), expected[mode]) << mode;
  // Modes outside 0 to 16 give 0, the same answer as mode 0.
  for (int mode : {-1, 17, 2048}) EXPECT_EQ(KORUND_TopBehaviour(mode), 0u);
}

TEST_F(Korund, ADelayedRequestSwitchesAtTheStepThatFindsItSpent) {
  Record(kMode3Behaviour);
  // Steps of 0.2 take the delay from 0.5 to 0.3, 0.1 and -0.1. The third step uses it up, but the
  // switch happens in the fourth, which finds it already spent.
  EXPECT_EQ(KORUND_RequestMode(3, 0.5f), 3);
  std::vector<int> active;
  for (int step = 0; step < 4; ++step) {
    KORUND_Step(0.2f);
    active.push_back(KORUND_GetActiveMode());
  }
  EXPECT_EQ(active, (std::vector<int>{0, 0, 0, 3}));
  // From mode 0: input 0 from the switch, 0 again as not yet started, then the step.
  EXPECT_EQ(recorder.inputs, (std::vector<int32_t>{0, 0, 2}));
}

TEST_F(Korund, TheRunningModeRequestedAgainChangesNothing) {
  Record(kMode3Behaviour);
  KORUND_RequestMode(3, 0.0f);
  KORUND_Step(1.0f);
  recorder.inputs.clear();
  KORUND_RequestMode(3, 0.0f);
  KORUND_Step(1.0f);
  // Only the step arrives: no second start and no deactivation, so the running shot is not
  // interrupted.
  EXPECT_EQ(recorder.inputs, (std::vector<int32_t>{2}));
  EXPECT_EQ(recorder.deactivations, 0);
}

TEST_F(Korund, ModeZeroStopsTheTopBehaviourWithoutAStopEvent) {
  Record(kMode3Behaviour);
  KORUND_RequestMode(3, 0.0f);
  KORUND_Step(1.0f);
  recorder.inputs.clear();
  KORUND_RequestMode(0, 0.0f);
  KORUND_Step(1.0f);
  // The behaviour is deactivated directly; input 1, which shutdown does send, must not appear
  // here.
  EXPECT_TRUE(recorder.inputs.empty());
  EXPECT_EQ(recorder.deactivations, 1);
  EXPECT_FALSE(KORUND_IsActive());
}

TEST_F(Korund, TheMirrorFollowsModePolicyAndEnds) {
  // Policy 0 mirrors whatever the ends flag says, policy 1 while the flag is clear and policy 2
  // while it is set. This holds for modes 1 to 4; modes 5 and 6 are expected unmirrored under each
  // policy.
  struct Case {
    int policy;
    bool ends;
    bool mirror;
  } cases[] = {{0, false, true}, {0, true, true},  {1, false, true},
               {1, true, false}, {2, false, false}, {2, true, true}};
  for (const Case& c : cases) {
    for (int mode = 1; mode <= 6; ++mode) {
      KORUND_SetMirrorPolicy(c.policy);
      world.ends = c.ends;
      // Passing through mode 0 makes each mode start afresh under the new policy and flag.
      KORUND_RequestMode(0, 0.0f);
      KORUND_Step(1.0f);
      KORUND_RequestMode(mode, 0.0f);
      KORUND_Step(1.0f);
      EXPECT_EQ(KORUND_GetMirror(), mode <= 4 && c.mirror) << "policy " << c.policy << " ends " << c.ends << " mode " << mode;
    }
  }
}

TEST_F(Korund, EveryModeSixRequestSetsTheAlternateStart) {
  KORUND_TakeAlternateStart();
  KORUND_RequestMode(6, 0.0f);
  KORUND_Step(1.0f);
  ASSERT_EQ(KORUND_GetActiveMode(), 6);
  // Taking the flag also clears it, so the first request's mark is removed here. The repeated
  // request must then set it again at once, without a step, even though mode 6 is already running.
  KORUND_TakeAlternateStart();
  KORUND_RequestMode(6, 0.0f);
  EXPECT_TRUE(KORUND_TakeAlternateStart());
  EXPECT_FALSE(KORUND_TakeAlternateStart());
}

TEST_F(Korund, TheCameraOptionStoresThePolicyAndRestartsTheMode) {
  Record(kMode3Behaviour);
  KORUND_RequestMode(3, 0.0f);
  KORUND_Step(1.0f);
  recorder.inputs.clear();
  // The test makes no step of its own after this, so the deactivation and the three inputs checked
  // below come from within the call.
  CM_SetCameraOption(2);
  EXPECT_EQ(KORUND_GetMirrorPolicy(), 2);
  EXPECT_EQ(g_Settings.cameras.reverseCam, 2);
  EXPECT_EQ(recorder.deactivations, 1);
  EXPECT_EQ(recorder.inputs, (std::vector<int32_t>{0, 0, 2}));  // started afresh by the settling step
  EXPECT_EQ(KORUND_GetActiveMode(), 3);
  // The settings are global and outlive the fixture, so the default is put back by hand.
  g_Settings.cameras.reverseCam = 0;
}

TEST_F(Korund, RestartStopsNowAndStartsAgainAtTheNextStep) {
  Record(kMode3Behaviour);
  KORUND_RequestMode(3, 0.0f);
  KORUND_Step(1.0f);
  recorder.inputs.clear();
  KORUND_Restart();
  // The stop happens inside the call, while the start inputs wait for the next step.
  EXPECT_EQ(recorder.deactivations, 1);
  EXPECT_TRUE(recorder.inputs.empty());
  KORUND_Step(1.0f);
  EXPECT_EQ(recorder.inputs, (std::vector<int32_t>{0, 0, 2}));
}

TEST_F(Korund, OverrideLeavesTheManagersValuesBeforeAModesFirstStep) {
  Vector3 eye = {1, 2, 3};
  float angles[3] = {4, 5, 6};
  float fov = 7;
  EXPECT_FALSE(Camera(&eye, angles, &fov));
  KORUND_RequestMode(2, 1.0f);
  KORUND_Step(0.5f);
  // Half of the delay is still left, so the camera manager's values must come through unchanged.
  EXPECT_FALSE(Camera(&eye, angles, &fov));
  EXPECT_EQ(eye.x, 1.0f);
  EXPECT_EQ(angles[2], 6.0f);
  EXPECT_EQ(fov, 7.0f);
  // This step uses up the rest of the delay, and the next one starts mode 2, after which the
  // override supplies the camera.
  KORUND_Step(0.5f);
  KORUND_Step(4.0f);
  EXPECT_TRUE(Camera(&eye, angles, &fov));
  EXPECT_NEAR(fov, 0.52f, 1e-6f);
  EXPECT_EQ(KORUND_GetLastEye().y, eye.y);
}

TEST_F(Korund, ShutdownSendsOneStopAndReturnsEveryBlock) {
  Record(kMode2Behaviour);
  KORUND_RequestMode(2, 0.0f);
  KORUND_Step(1.0f);
  recorder.inputs.clear();
  // Proves that the running mode holds memory, so the zero after shutdown means something.
  EXPECT_GT(KORUND_LiveBlocks(), 0);
  KORUND_End();
  EXPECT_EQ(recorder.inputs, (std::vector<int32_t>{1}));
  EXPECT_FALSE(KORUND_IsActive());
  EXPECT_FALSE(KORUND_IsRunning());
  EXPECT_EQ(KORUND_LiveBlocks(), 0);
  EXPECT_EQ(KORUND_AllocatedBytes(), 0);
  EXPECT_EQ(OXAENGINE_GetRegistry()->libraries, nullptr);
}

// Unlike Korund, this fixture neither writes an archive nor starts the system, so each test
// chooses the data before calling Start.
class KorundMissingData : public KorundFixture {};

TEST_F(KorundMissingData, NoArchivePrintsEveryLoadErrorAndStaysInactive) {
  const std::string prints = Start();
  std::string expected;
  for (const KorundMemberSource& entry : kKorundMembers) {
    if (std::string(entry.member).ends_with(".blb")) expected += std::string("Error loading BLB file ") + entry.member + "\n";
  }
  expected += "Error loading Korlib.mgd\n";
  EXPECT_EQ(prints, expected);
  // A request and further steps must stay harmless without data: no mode becomes active and the
  // caller's eye is not overwritten.
  KORUND_RequestMode(2, 0.0f);
  for (int step = 0; step < 3; ++step) KORUND_Step(4.0f);
  EXPECT_FALSE(KORUND_IsActive());
  Vector3 eye = {1, 2, 3};
  float angles[3] = {0, 0, 0};
  float fov = 0.5f;
  EXPECT_FALSE(KORUND_OverrideCamera(&eye, angles, &fov));
  EXPECT_EQ(eye.z, 3.0f);
  KORUND_End();
  EXPECT_EQ(KORUND_LiveBlocks(), 0);
}

TEST_F(KorundMissingData, OneMissingLibraryLeavesItsNativesUnregistered) {
  WriteArchive(KorundArchive({"OxaTime.blb"}));
  const std::string prints = Start();
  EXPECT_EQ(prints, "Error loading BLB file OxaTime.blb\n");
  EXPECT_TRUE(KORUND_IsRunning());
  // The id is 0x3000000. With OxaTime.blb left out nothing is found under it, yet the system still
  // counts as running.
  EXPECT_EQ(FindBehaviour(768u << 16), nullptr);
}

TEST_F(KorundMissingData, AMissingGraphFileKeepsTheSystemOff) {
  WriteArchive(KorundArchive({"Korlib.mgd"}));
  EXPECT_EQ(Start(), "Error loading Korlib.mgd\n");
  // The graph file is required: without it the system stays off, whereas a missing library only
  // costs that library's contents.
  EXPECT_FALSE(KORUND_IsRunning());
  KORUND_RequestMode(1, 0.0f);
  KORUND_Step(4.0f);
  EXPECT_FALSE(KORUND_IsActive());
}

// The archive fuzz target starts from the archive mkdata builds.
TEST(KorundFuzzSeeds, IsTheDefaultArchive) { ExpectFuzzSeed("korund_archive", "KORUND.VIV", KorundArchive()); }

}  // namespace
