/*
 * Runs the whole game main in a child process and checks the order of its start-up, match and
 * shut-down steps, its exit code, its message boxes and whether the exit handlers ran. A recorder
 * installed before each run appends step names to a shared vector, which the tests compare with
 * the expected lists or with a prefix of the start-up list. Environment variables choose what the
 * front end does, and the fake machine's fields make one start-up check fail at a time. The later
 * tests call single helpers directly, such as the resolution table, the free disk space and the
 * float conversion.
 */
#include "platform/app/game_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "anim/parts/anim_part_list.h"
#include "anim/pose/pose_math.h"
#include "platform/settings/settings.h"
#include "cmn/ai/director/director.h"
#include "fake_system.h"
#include "host/d3d8/adapter_profile.h"
#include "in_child.h"
#include "platform/math/math.h"
#include "platform/runtime/exit_handlers.h"
#include "temp_home.h"

namespace {

std::vector<std::string> steps;
// Set by a handler that SetUp registers, so it tells whether a run got as far as running the exit
// handlers.
bool testHandlerRan = false;

void recordStep(const char* step) { steps.push_back(step); }
void testExitHandler() { testHandlerRan = true; }

// Start-up up to the front end, in the order of the game main.
const std::vector<std::string> kStartUp = {
    "time", "CPU_detect", "SND_drivercheck", "SETTINGS_load", "ASYNCLOAD_setfolders",
    "APP_freedisk", "RAND_seed", "CNSMem::Init", "addexithandler(APP_exithandler)",
    "ASYNCLOAD_init", "screen format", "CRender::CreateDevice", "APP_startplatform",
    // The platform start-up's own steps.
    "PRINT_init", "PRINT_setdevice", "THREAD_setmain", "TIMER_init", "MATH_start",
    "FPU_setprecision", "APP_osversion", "APP_startdisplay", "GMInitPads", "FONT_start",
    "INPUT_start", "FILELOC_start",
    // Back in the game main.
    "faces folder", "APP_setwindowhandlers", "EVMGR_create", "RENDERTUNE_create",
    "dbManager_Create", "League_CreateHolder", "CGameExecutorManager::CreateInstance",
    "FEHOST_create", "CPU_detect", "CGameTimer::Init", "NILStartUp", "CNSMem::Get(1)",
    "EVMGR_post(4)", "APP_runfrontend"};

// Fits between the other two lists when the front end chooses a match. It ends as start-up does:
// Release(1) is followed by a new Get(1) and event 5 by event 4, so the same shut-down list holds
// with or without a match.
const std::vector<std::string> kMatch = {
    "ResolutionSize", "APP_setdisplaymode", "EVMGR_post(5)", "CNSMem::Release(1)", "GAME_start",
    "main loop", "GAME_end", "CNSMem::Get(1)", "APP_restoredisplay", "EVMGR_post(4)"};

// The closing "exit" is a step name only: in the runs that reach it GameMain still returns 0, and
// run() gives -1.
const std::vector<std::string> kShutDown = {
    "NILShutDown", "RENDERTUNE_destroy", "EVMGR_post(5)", "FILE_shutdown", "SETTINGS_save",
    "ASYNCLOAD_shutdown", "FEHOST_destroy", "CGameExecutorManager::DestroyInstance",
    "League_DestroyHolder", "dbManager_Destroy", "EVMGR_destroy", "ReplayManager::Shutdown",
    "CNSMem::Release", "ASYNCLOAD_destroy", "CNSMem::Destroy", "runexithandlers", "exit"};

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The start-up list through `last` inclusive, for runs that stop at that step. `last` must be in
// the list, as end + 1 would otherwise lie past its end. A name that occurs twice, such as
// CPU_detect, stops at its first place.
std::vector<std::string> upTo(const std::string& last) {
  auto end = std::find(kStartUp.begin(), kStartUp.end(), last);
  return {kStartUp.begin(), end + 1};
}

// A run of the game ends with its exit handlers, the memory system's shut-down
// among them: each test runs the game in a fresh process.
class GameMainRun : public ::testing::Test {
 protected:
  void SetUp() override {
    steps.clear();
    testHandlerRan = false;
    APP_setsteprecorder(recordStep);
    addexithandler(testExitHandler);
    setenv("GELVARO_MATCH_FRAMES", "3", 1);
  }
  void TearDown() override { APP_setsteprecorder(nullptr); }

  // The exit code of a run that ends the process, or -1 when GameMain returned.
  int run() {
    char* argv[] = {const_cast<char*>("hockey"), nullptr};
    // ProcessExit takes the place of the real end of the process, so the test can go on to check
    // what the run left behind.
    try {
      EXPECT_EQ(GameMain(1, argv), 0);
    } catch (const ProcessExit& exit) {
      return exit.code;
    }
    return -1;
  }

  TempHome home;
  FakeSystem machine;
};

TEST_F(GameMainRun, QuitFromTheFrontEndShutsDownWithoutAMatch) {
  RunInChild([&] {
    setenv("GELVARO_FRONTEND", "quit", 1);
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(steps, concat({kStartUp, kShutDown}));
    EXPECT_TRUE(testHandlerRan);
    EXPECT_EQ(DIR_FrameCount(), 0);
    // The two run-time words the start-up sets behind "GFX Mode".
    EXPECT_EQ(g_Settings.startWords[0], 1);
    EXPECT_EQ(g_Settings.startWords[1], 0);
    // The animation library multiplies through the platform's matrix product.
    EXPECT_EQ(QXGLAnim::MatrixMultiply, MATH_matrixproducthook());
    // Without this, the check above would also pass if both sides still held the library's default
    // function.
    EXPECT_NE(QXGLAnim::MatrixMultiply, &QXGLAnim::DefaultMatrixMultiply);
  });
}

TEST_F(GameMainRun, PlayAMatchRunsOneMoreFrameAfterTheMatchIsOver) {
  RunInChild([&] {
    setenv("GELVARO_FRONTEND", "match", 1);
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(steps, concat({kStartUp, kMatch, kShutDown}));
    // The match-over word is set in frame 3; the loop tests it before each frame.
    EXPECT_EQ(DIR_FrameCount(), 4);
    EXPECT_TRUE(machine.boxes.empty());
  });
}

TEST_F(GameMainRun, NoAudioDeviceEndsWithCodeOneAndNoHandlers) {
  RunInChild([&] {
    machine.audio = false;
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(steps, upTo("SND_drivercheck"));
    // The run stops before the game adds its own handler and ends without walking the list, so
    // even the handler added in SetUp stays silent.
    EXPECT_FALSE(testHandlerRan);
    ASSERT_EQ(machine.boxes.size(), 1u);
    EXPECT_EQ(machine.boxes[0], "Gelvaro: Gelvaro could not initialize a\n required audio device");
  });
}

TEST_F(GameMainRun, DiskFullEndsWithCodeOneAndNoHandlers) {
  RunInChild([&] {
    machine.diskBytes = 99900 * 1024;  // 99.9 MB
    EXPECT_EQ(run(), 1);
    // The measured space is acted on only after RAND_seed, so that step still belongs to the
    // expected prefix.
    EXPECT_EQ(steps, upTo("RAND_seed"));
    EXPECT_FALSE(testHandlerRan);
    ASSERT_EQ(machine.boxes.size(), 1u);
    // With start position 0, rfind can match only at the beginning: a prefix test that leaves the
    // rest of the message open.
    EXPECT_EQ(machine.boxes[0].rfind("Gelvaro: There is not enough space", 0), 0u);
  });
}

TEST_F(GameMainRun, UnmeasurableDiskPasses) {
  RunInChild([&] {
    // APP_freedisk returns 0 for such a disk, and the start-up has to take that as unknown, not as
    // full.
    machine.diskMeasurable = false;
    setenv("GELVARO_FRONTEND", "quit", 1);
    EXPECT_EQ(run(), -1);
    EXPECT_EQ(steps.back(), "exit");
  });
}

TEST_F(GameMainRun, NoGraphicsRunsTheExitHandlersAndEndsWithCodeOne) {
  RunInChild([&] {
    machine.graphics = false;
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(steps, upTo("CRender::CreateDevice"));
    // Unlike the audio and disk failures, this one comes after the game has added its exit
    // handler, and it does run the list.
    EXPECT_TRUE(testHandlerRan);
    ASSERT_EQ(machine.boxes.size(), 1u);
    EXPECT_EQ(machine.boxes[0].rfind("Gelvaro: Your 3D accelerator card", 0), 0u);
  });
}

// The adapter's modes in the render device's colour depth (32 bits) count.
TEST_F(GameMainRun, StartUpRecordsWhichResolutionsTheDeviceOffers) {
  RunInChild([&] {
    D3D8::AdapterProfile profile = D3D8::HostAdapterProfile();
    profile.modes = {{640, 480, 60, D3D8::D3DFMT_X8R8G8B8},
                     {800, 600, 75, D3D8::D3DFMT_A8R8G8B8},
                     {1024, 768, 60, D3D8::D3DFMT_R5G6B5},
                     {1280, 1024, 60, D3D8::D3DFMT_X8R8G8B8}};
    D3D8::InstallAdapterProfile(profile);
    setenv("GELVARO_FRONTEND", "quit", 1);
    run();
    D3D8::RemoveAdapterProfile();
    // 1024x768 is listed only in a 16-bit format and 1600x1200 not at all, so entries 2 and 4 are
    // false. X8R8G8B8 and A8R8G8B8 both count as 32 bits.
    const bool expected[RESOLUTION_COUNT] = {true, true, false, true, false};
    for (int n = 0; n < RESOLUTION_COUNT; ++n) EXPECT_EQ(ResolutionAvailable(n), expected[n]) << n;
  });
}

TEST(Resolution, SizesByIndexWithAnUnknownIndexReadingAs640x480) {
  struct Row {
    int index, width, height;
  };
  const Row rows[] = {{0, 640, 480},   {1, 800, 600},   {2, 1024, 768}, {3, 1280, 1024},
                      {4, 1600, 1200}, {5, 640, 480},   {-1, 640, 480}, {1000, 640, 480}};
  for (const Row& row : rows) {
    // Zero is no valid size, so a call that writes nothing fails the check.
    int width = 0;
    int height = 0;
    ResolutionSize(row.index, &width, &height);
    EXPECT_EQ(width, row.width) << row.index;
    EXPECT_EQ(height, row.height) << row.index;
  }
}

TEST(Resolution, AnIndexOutsideTheListIsNotAvailable) {
  for (int index : {-1, RESOLUTION_COUNT, 1000}) EXPECT_FALSE(ResolutionAvailable(index)) << index;
}

TEST(FreeDisk, CapsAtTwoGigabytes) {
  FakeSystem machine;
  struct Row {
    uint64_t bytes;
    uint32_t kilobytes;
  };
  // 0x7FFFFFFF bytes divided by 1024 give 2,097,151 kilobytes, or 0x1FFFFF, which is also the cap
  // that 5 GB runs into. 102400 * 1024 lies below it and comes back as 102,400.
  const Row rows[] = {{uint64_t{5} << 30, 0x1FFFFF}, {0x7FFFFFFF, 0x1FFFFF}, {102400 * 1024, 102400}};
  for (const Row& row : rows) {
    machine.diskBytes = row.bytes;
    EXPECT_EQ(APP_freedisk('c'), row.kilobytes) << row.bytes;
  }
  machine.diskMeasurable = false;
  EXPECT_EQ(APP_freedisk('C'), 0u);
}

TEST(FloatToInt, TruncatesTowardZero) {
  struct Row {
    float value;
    int result;
  };
  const Row rows[] = {{2.7f, 2},         {-2.7f, -2},       {0.5f, 0},           {-0.5f, 0},
                      {3.0f, 3},         {0.0f, 0},         {0.999f, 0},         {-0.999f, 0},
                      {32.0f, 32},       {33.0f, 33},       {35.0f, 35},         {-33.0f, -33},
                      {-35.0f, -35},     {1001.0f, 1001},   {-1001.0f, -1001},   {33.5f, 33},
                      {-33.5f, -33},     {1000.75f, 1000},  {-1000.75f, -1000},  {65535.9f, 65535},
                      {8388607.5f, 8388607}, {-8388607.5f, -8388607}, {16777216.0f, 16777216},
                      {-16777216.0f, -16777216}};
  for (const Row& row : rows) EXPECT_EQ(FloatToInt(row.value), row.result) << row.value;
  // Every whole number up to 2^24 comes back as itself, of both signs, and
  // just above it truncates back to it.
  for (int n = 0; n <= (1 << 24); ++n) {
    const float whole = static_cast<float>(n);
    // The target 2n + 1 lies above n, so this is the next float up: for 3 about 3.0000002. From
    // 2^23 on, neighbouring floats are at least 1 apart and the next one is a whole number itself,
    // so that check stops there.
    const float above = std::nextafter(whole, 2.0f * whole + 1.0f);
    if (FloatToInt(whole) != n || FloatToInt(-whole) != -n || (n < (1 << 23) && FloatToInt(above) != n)) {
      ADD_FAILURE() << "FloatToInt wrong at " << n;
      // One report is enough; a broken conversion could otherwise add millions.
      break;
    }
  }
  EXPECT_EQ(ReturnZero(), 0);
}

TEST(AnimPartAccessor, GivesPartsByIndexAndNullOutsideTheList) {
  // The parts are never dereferenced: the addresses of the two array slots, cast, serve as
  // distinct non-null values to compare.
  CAnimPart* parts[2] = {reinterpret_cast<CAnimPart*>(&parts[0]), reinterpret_cast<CAnimPart*>(&parts[1])};
  CAnimPartList list;
  list.count = 2;
  list.parts = parts;
  EXPECT_EQ(APP_getanimpart(0), nullptr);  // no global list yet
  g_AnimPartList = &list;
  EXPECT_EQ(APP_getanimpart(0), parts[0]);
  EXPECT_EQ(APP_getanimpart(1), parts[1]);
  EXPECT_EQ(APP_getanimpart(2), nullptr);
  EXPECT_EQ(APP_getanimpart(-1), nullptr);
  // The global must not keep pointing at the local list once the test returns.
  g_AnimPartList = nullptr;
  list.parts = nullptr;  // the stand-ins are not the list's to destroy
  list.count = 0;
}

}  // namespace
