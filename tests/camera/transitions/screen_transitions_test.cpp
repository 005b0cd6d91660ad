// The screen transitions on the host's device, headless, over the default
// data's transition archive (built as mkdata builds it), its member loads
// completed by the test: the capture into the texture viewport, the models
// and fades drawn over a frame of the main viewport, the sounds posted and
// the loads made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "anim/skeleton/anim_buffer.h"
#include "camera/camera_hilights.h"
#include "camera/camera_manager.h"
#include "camera/camera_memory.h"
#include "camera/camera_rows.h"
#include "camera/screen_transitions.h"
#include "cmn/game/model_manager.h"
#include "cmn/render_qxgl/crowd.h"
#include "facade_game.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/events/event_dispatcher.h"
#include "platform/files/bigfile.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"
#include "qxgl/back_buffer.h"
#include "qxgl/methods/golden_png.h"
#include "trans_source.h"
#include "transition_frame.h"

namespace transitions_test {

constexpr int kSize = 128;
// At this rate the default frame of 330 ticks lasts a thirtieth of a second.
constexpr int32_t kTicksPerSecond = 9900;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kRed = 0xFFFF0000u;

// Built on first use and shared by the tests, since the bytes never change. A failed build is
// reported here, and SetUp then refuses to go on with an empty archive.
const std::vector<uint8_t>& ArchiveBytes() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> built;
    std::string error;
    EXPECT_TRUE(tools::buildTransitionArchive(std::string(GELVARO_DATA_DIR) + "/ugi/trans.trans.txt", &built, &error))
        << error;
    return built;
  }();
  return bytes;
}

// Member loads of the archive that finish when the test says so (or when waited for).
class ManualLoads final : public TransitionLoadSource {
 public:
  struct Request {
    std::string member;
    bool done = false;
  };
  // The returned request serves as the opaque handle for the other calls. It stays in live, which
  // owns it, until it is cancelled or the source is destroyed.
  void* Start(const char* name, uint32_t, int) override {
    started.emplace_back(name);
    auto* request = new Request{name};
    live.push_back(request);
    return request;
  }
  bool Finished(const void* request) const override { return static_cast<const Request*>(request)->done; }
  // Waiting completes the load on the spot and is counted, so a test can tell a start that had to
  // wait from one that found its load finished.
  void Wait(void* request) override {
    ++waits;
    static_cast<Request*>(request)->done = true;
  }
  uint8_t* Take(void* request, int32_t* size) override {
    const std::string& name = static_cast<Request*>(request)->member;
    // Keeps the part after the bar, so ugi/trans.viv|wiped.viv becomes wiped.viv. Without a bar,
    // npos + 1 wraps to 0 and the whole name is used.
    const std::string member = name.substr(name.find('|') + 1);
    const std::vector<uint8_t>& archive = ArchiveBytes();
    uint32_t length = 0;
    const uint8_t* data = BIGF_databyname(archive.data(), archive.size(), member.c_str(), &length);
    // An unknown member gives null and leaves size unwritten.
    if (!data) return nullptr;
    // The member is copied into a block from the game's own allocator, which goes to the caller,
    // so the shared archive bytes are never handed out.
    auto* block = static_cast<uint8_t*>(NSMEM_alloc("TransitionMember", static_cast<int32_t>(length), 0));
    std::memcpy(block, data, length);
    *size = static_cast<int32_t>(length);
    return block;
  }
  void Cancel(void* request) override {
    ++cancels;
    // The request leaves the list before it is deleted, or the destructor would delete it a second
    // time.
    std::erase(live, static_cast<Request*>(request));
    delete static_cast<Request*>(request);
  }
  void CompleteAll() {
    for (Request* request : live) request->done = true;
  }
  ~ManualLoads() override {
    for (Request* request : live) delete request;
  }

  std::vector<std::string> started;
  std::vector<Request*> live;
  int waits = 0;
  int cancels = 0;
};

std::vector<intptr_t> sounds;
// The third argument carries the sound's number, and the fourth is expected to be 0.
void RecordSound(EVArg, EVArg, EVArg value, EVArg second) {
  sounds.push_back(value);
  EXPECT_EQ(second, 0);
}

// The game render states the draws push (value) and pop (-1), in order.
std::vector<std::pair<int, int>> stateCalls;
void RecordStateCall(int state, int value) { stateCalls.emplace_back(state, value); }

class Transition : public ::testing::Test {
 protected:
  // An adapter whose driver cannot render into textures (its vendor's quirk table says so).
  static void WithoutRenderTargets(D3D8::AdapterProfile& profile) {
    profile.vendorId = 0x10DE;
    profile.deviceId = 0x0020;
  }
  // SetUp asks this instead of the constructor, so a derived fixture's answer is the one used.
  virtual bool RendersIntoTextures() const { return true; }
  void SetUp() override {
    StartFacadeGame(home, kSize, RendersIntoTextures() ? nullptr : WithoutRenderTargets);
    CAMTEST_OpenCameraCategories();
    ASSERT_TRUE(ANIM_HeapInit());
    ASSERT_FALSE(ArchiveBytes().empty());
    EVInit();
    EVAddKeyedHandler(146, TRANS_SOUND_EVENT, RecordSound);
    sounds.clear();
    // The source must be in place before CM_Init, because initialising the cameras already loads
    // kind 25.
    TRANS_SetLoadSource(&loads);
    clock.SetRate(kTicksPerSecond, 330);
    clock.SetTime(100000);
    CM_InitRows();
    CM_Init(&clock);
    // Without render targets there is no texture viewport, so its clear colour cannot be set.
    if (!RendersIntoTextures()) return;
    ASSERT_NE(TRANS_GetViewport(), nullptr) << "the headless device renders into textures";
    // The captured scene: the texture viewport's clear colour, red.
    TRANS_GetViewport()->clearRed = 1.0f;
  }
  void TearDown() override {
    TRANS_SetStateTrace(nullptr);
    // The cameras are shut down while the load source is still registered, so loads under way can
    // still be ended through it.
    CM_Shutdown();
    CM_ClearPlayerHighlights();
    CrowdControl::Shutdown();
    TRANS_SetLoadSource(nullptr);
    EVShutdown();
    ANIM_HeapShutdown();
    StopFacadeGame();
  }

  // One frame as the render frame draws it: the texture viewport while its
  // capture count is above 0, then the blue main viewport with the transition.
  std::vector<uint32_t> Frame(int32_t ticks = 330) {
    // Time moves before the drawing, so Frame(0) shows a transition exactly as it stands.
    clock.Advance(ticks);
    TRANSFRAME_Draw(kSize);
    return ReadLibraryBackBuffer(kSize);
  }
  // Pixels are stored row by row, so y picks the row and x the column.
  static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) { return pixels[static_cast<size_t>(y) * kSize + x]; }
  // Frames drawn until the running transition ends (at most 200).
  int FramesToEnd() {
    int frames = 0;
    // The limit of 200 makes a transition that never ends fail its count instead of hanging the
    // test.
    while (TRANS_GetType() != 0 && frames < 200) {
      Frame();
      ++frames;
    }
    return frames;
  }

  TempHome home;
  ManualLoads loads;
  CValueClock clock;
};

TEST_F(Transition, TheKindTableAndItsSoundsAreTheGamesOwn) {
  const struct {
    int kind;
    const char* base;
    const char* shape;
    uint32_t flags;
  } models[] = {{2, "wiped", nullptr, 0x802},  {3, "wipeu", nullptr, 0x802},  {4, "wipel", nullptr, 0x802},
                {5, "wiper", nullptr, 0x802},  {6, "star", nullptr, 0x806},   {7, "zip", nullptr, 0x802},
                {8, "w_dul", nullptr, 0x802},  {9, "w_dur", nullptr, 0x802},  {10, "w_ddl", nullptr, 0x802},
                {11, "w_ddr", nullptr, 0x802}, {12, "circl", nullptr, 0x806}, {13, "fly_l", nullptr, 0x802},
                {14, "fly_r", nullptr, 0x802}, {15, "lslir", "plgot", 0x802}, {16, "lflyr", "plgot", 0x802},
                {17, "lflyl", "plgot", 0x802}, {18, "slhor", nullptr, 0x802}, {19, "slver", nullptr, 0x802},
                {20, "puck", "plgot", 0x802},  {24, "clash", "plgot", 0x802}, {25, "pasby", "plgot", 0x802},
                {26, "glass", nullptr, 0x802}};
  std::map<int, bool> seen;
  for (const auto& row : models) {
    const TransitionKind* kind = TRANS_GetKind(row.kind);
    ASSERT_NE(kind, nullptr);
    EXPECT_STREQ(kind->base, row.base);
    // The member path follows from the base name: wiped gives ugi/trans.viv|wiped.viv, the file
    // inside the archive that the load source is asked for.
    EXPECT_EQ(std::string(kind->member), std::string("ugi/trans.viv|") + row.base + ".viv");
    EXPECT_EQ(kind->shape ? std::string(kind->shape) : "", row.shape ? std::string(row.shape) : "");
    EXPECT_EQ(kind->loadFlags, row.flags) << row.kind;
    seen[row.kind] = true;
  }
  // These kinds have no model, so they need no member and no load flags. Kinds 28 and -1 lie
  // outside the table and give no entry at all.
  for (int kind : {0, 1, 21, 22, 23, 27}) {
    EXPECT_EQ(TRANS_GetKind(kind)->member, nullptr) << kind;
    EXPECT_EQ(TRANS_GetKind(kind)->loadFlags, 0u) << kind;
  }
  EXPECT_EQ(TRANS_GetKind(28), nullptr);
  EXPECT_EQ(TRANS_GetKind(-1), nullptr);
  // Sounds: 15, 16, 17, 20, 27 post 0, 23 posts 1, the others nothing.
  const std::map<int, intptr_t> posting = {{15, 0}, {16, 0}, {17, 0}, {20, 0}, {23, 1}, {27, 0}};
  for (int kind = 0; kind < TRANS_KINDS; ++kind) {
    sounds.clear();
    const int result = TRANS_Start(kind);
    TRANS_Stop();
    // Starting a transition only queues its sound. The handler runs in this update, so the list
    // can be checked only afterwards.
    EVUpdate();
    const auto expected = posting.find(kind);
    if (expected == posting.end()) {
      EXPECT_EQ(result, -1) << kind;
      EXPECT_TRUE(sounds.empty()) << kind;
    } else {
      // The result tells the two cases apart as well: 1 when a sound was posted, -1 when the kind
      // has none.
      EXPECT_EQ(result, 1) << kind;
      EXPECT_EQ(sounds, std::vector<intptr_t>{expected->second}) << kind;
    }
  }
}

TEST_F(Transition, Event14StartsKindsZeroTo27AndIgnoresTheRest) {
  EVSend(0, 0, TRANS_START_EVENT, 21, 0);
  EXPECT_EQ(TRANS_GetType(), 21);
  for (intptr_t kind : {28, -1, 1000}) {
    // A kind out of range is dropped and leaves kind 21 running, whereas kind 0 below ends it.
    EVSend(0, 0, TRANS_START_EVENT, kind, 0);
    EXPECT_EQ(TRANS_GetType(), 21) << kind;
  }
  EVSend(0, 0, TRANS_START_EVENT, 0, 0);
  EXPECT_EQ(TRANS_GetType(), 0);
}

TEST_F(Transition, ACaptureShowsTheNextFramesSceneOnTheFollowingModelsSurface) {
  EXPECT_EQ(TRANS_GetCurrentKind(), 25) << "kind 25 is loaded at start";
  Frame();  // the start's own capture
  EXPECT_EQ(TRANS_GetViewport()->renderCount, 0);
  // Kind 1 only asks for one rendering of the texture viewport. The type stays 0 and the count of
  // 1 is used up by the next frame.
  TRANS_Start(1);
  EXPECT_EQ(TRANS_GetType(), 0) << "a capture starts nothing";
  EXPECT_EQ(TRANS_GetViewport()->renderCount, 1);
  std::vector<uint32_t> pixels = Frame();
  EXPECT_EQ(TRANS_GetViewport()->renderCount, 0) << "captured once";
  EXPECT_TRUE(ColourNear(At(pixels, kSize / 2, kSize / 2), kBlue, 8)) << "nothing drawn over the scene";
  TRANS_Start(2);
  // With no time passed the model is still in its first pose, where it fills the screen, so three
  // points along the diagonal are enough.
  pixels = Frame(0);
  // The captured red scene, lit by the model's white ambient, covers the screen.
  for (const auto& [x, y] : {std::pair{2, 2}, std::pair{kSize / 2, kSize / 2}, std::pair{kSize - 3, kSize - 3}}) {
    const uint32_t pixel = At(pixels, x, y);
    // Lighting may darken the red, so the check asks for clearly more red than green or blue and
    // not for an exact colour.
    EXPECT_GT(pixel >> 16 & 0xFF, 0x60u) << std::hex << pixel;
    EXPECT_LT(pixel >> 8 & 0xFF, 0x30u) << std::hex << pixel;
    EXPECT_LT(pixel & 0xFF, 0x30u) << std::hex << pixel;
  }
  // A second later the wipe has moved the picture half off the screen.
  pixels = Frame(kTicksPerSecond);
  EXPECT_EQ(goldentest::CompareWithGolden("wipe_half", pixels, kSize), "");
}

TEST_F(Transition, FadesLastTheirCountOfDrawnFramesAndTheGrowingOneScalesUp) {
  // The lengths are counted in drawn frames, not time: 60 for kind 22 and 10 for the others.
  const struct {
    int kind;
    int frames;
  } rows[] = {{21, 10}, {22, 60}, {23, 10}, {27, 10}};
  for (const auto& row : rows) {
    TRANS_Start(row.kind);
    EXPECT_EQ(TRANS_GetFade(), TRANS_FADE_START);
    EXPECT_EQ(FramesToEnd(), row.frames) << row.kind;
    EXPECT_EQ(TRANS_GetViewport()->renderCount, 0) << row.kind;
  }
  TRANS_Start(27);
  EXPECT_EQ(TRANS_GetViewport()->renderCount, 1) << "kind 27 captures first";
  // Three frames pass first, so the picture compared is that of the fourth.
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(goldentest::CompareWithGolden("fade_third", Frame(), kSize), "");
  TRANS_Stop();
  TRANS_Start(23);
  Frame();
  Frame();
  const std::vector<uint32_t> grown = Frame();
  EXPECT_EQ(goldentest::CompareWithGolden("fade_grow", grown, kSize), "");
}

TEST_F(Transition, TheDrawsPushTheirRenderStatesAndPopThemInReverseOrder) {
  using Calls = std::vector<std::pair<int, int>>;
  // States 2 alpha blend, 4 view mode (3 the screen), 5 culling.
  const Calls model = {{5, 0}, {4, 3}, {4, -1}, {5, -1}};
  const Calls fade = {{5, 0}, {2, 1}, {4, 3}, {4, -1}, {2, -1}, {5, -1}};
  const struct {
    int kind;
    const Calls& calls;
  } rows[] = {{2, model}, {21, fade}, {27, fade}};
  TRANS_SetStateTrace(RecordStateCall);
  for (const auto& row : rows) {
    TRANS_Start(1);
    // Draws off the capture, so the trace below holds the transition's own calls.
    Frame();
    TRANS_Start(row.kind);
    const int before[3] = {CRender::GetRenderState(2), CRender::GetRenderState(4), CRender::GetRenderState(5)};
    stateCalls.clear();
    Frame(0);
    EXPECT_EQ(stateCalls, row.calls) << row.kind;
    const int after[3] = {CRender::GetRenderState(2), CRender::GetRenderState(4), CRender::GetRenderState(5)};
    // Balanced calls are not enough; the three states must also read as they did before the draw.
    EXPECT_TRUE(std::equal(before, before + 3, after)) << row.kind << ": the states stand as before the draw";
    TRANS_Stop();
  }
  stateCalls.clear();
  Frame();
  EXPECT_TRUE(stateCalls.empty()) << "nothing running, nothing pushed";
}

TEST_F(Transition, WhileTheCamerasAreFrozenOrInReplayNothingIsDrawnAndTheFadeStands) {
  TRANS_Start(21);
  Frame();
  // Read after one drawn frame, so a fade that was reset would differ from one that stood still.
  const int fade = TRANS_GetFade();
  CM_Freeze();
  std::vector<uint32_t> pixels = Frame();
  EXPECT_EQ(TRANS_GetFade(), fade);
  EXPECT_TRUE(ColourNear(At(pixels, 5, 5), kBlue, 8));
  // The cameras resume before the replay begins, so each condition is shown to hold back the
  // drawing by itself.
  CM_Resume();
  CM_EnterReplay();
  pixels = Frame();
  EXPECT_EQ(TRANS_GetFade(), fade);
  CM_LeaveReplay();
  Frame();
  // The fade counts down, so a lower value means it is running again.
  EXPECT_LT(TRANS_GetFade(), fade);
}

TEST_F(Transition, PreloadsAreFinishedNotRepeatedAndStoppingKeepsTheModel) {
  const size_t startedAtInit = loads.started.size();
  TRANS_Start(25);
  EXPECT_EQ(loads.started.size(), startedAtInit) << "the loaded kind is not loaded again";
  TRANS_Stop();
  TRANS_SetPreload(2);
  // Setting a preload starts nothing by itself; the load begins in the next frame's update.
  Frame();
  EXPECT_EQ(TRANS_GetLoadingKind(), 2);
  ASSERT_EQ(loads.started.size(), startedAtInit + 1);
  EXPECT_EQ(loads.started.back(), "ugi/trans.viv|wiped.viv");
  Frame();
  EXPECT_EQ(loads.started.size(), startedAtInit + 1) << "a running preload is not started again";
  const int waits = loads.waits;
  TRANS_Start(2);
  // The preload was still running, so the start waits for it once and does not ask for the same
  // member again.
  EXPECT_EQ(loads.waits, waits + 1) << "the start waits for the preload";
  EXPECT_EQ(loads.started.size(), startedAtInit + 1);
  EXPECT_EQ(TRANS_GetCurrentKind(), 2);
  // A finished preload is taken without waiting.
  TRANS_Stop();
  TRANS_SetPreload(3);
  Frame();
  // The load is finished before the start asks for it, so the count of waits must not rise.
  loads.CompleteAll();
  TRANS_Start(3);
  EXPECT_EQ(loads.waits, waits + 1);
  TRANS_Stop();
  EXPECT_EQ(TRANS_GetCurrentKind(), 3) << "stopping keeps the model";
  EXPECT_NE(TRANS_GetImage(), nullptr);
  const size_t before = loads.started.size();
  // Kind 3 is still loaded, so starting it again must not cause another load.
  TRANS_Start(3);
  EXPECT_EQ(loads.started.size(), before);
}

TEST_F(Transition, ThreeLoadsBetweenTwoUpdatesFreeTheOldestAtOnce) {
  ASSERT_TRUE(TRANS_Load(3, true));
  // This update frees the image that loading kind 3 replaced, leaving the waiting slot empty.
  Frame();
  EXPECT_EQ(TRANS_GetImageToFree(), nullptr);
  const void* third = TRANS_GetImage();
  ASSERT_TRUE(TRANS_Load(4, true));
  EXPECT_EQ(TRANS_GetImageToFree(), third) << "the old image waits for the next update";
  const void* fourth = TRANS_GetImage();
  // Only one image can wait. Loading kind 4 put kind 3's image there, so loading kind 5 must free
  // that one at once to make room for kind 4's.
  ASSERT_TRUE(TRANS_Load(5, true));
  EXPECT_EQ(TRANS_GetImageToFree(), fourth) << "the older one was freed at once: one image waits";
  EXPECT_EQ(TRANS_GetCurrentKind(), 5);
  EXPECT_NE(CModelManager::Get().GetModel(0, 0), nullptr) << "row 0 holds the current kind's model";
  Frame();
  EXPECT_EQ(TRANS_GetImageToFree(), nullptr);
}

TEST_F(Transition, AFlyingPuckDrawsNothingThenCapturesAndFadesOverTenFrames) {
  TRANS_Start(16);
  std::vector<uint32_t> pixels = Frame();
  EXPECT_TRUE(ColourNear(At(pixels, kSize / 2, kSize / 2), kBlue, 8)) << "nothing drawn while it flies";
  // Kind 16's own sound is dropped here, so the 0 checked below can only come from kind 27.
  sounds.clear();
  // Its two-second animation ends; kind 27 follows.
  Frame(3 * kTicksPerSecond);
  EXPECT_EQ(TRANS_GetType(), 27);
  EXPECT_EQ(sounds, std::vector<intptr_t>{0}) << "kind 27's sound";
  // The frame that switched to kind 27 does not shorten it: ten more frames are still drawn before
  // it ends.
  EXPECT_EQ(FramesToEnd(), 10 - 1 + 1);
}

// Runs the same set-up on the adapter that cannot render into textures. SetUp then passes the
// changed profile and skips the viewport.
class TransitionWithoutRenderTargets : public Transition {
 protected:
  bool RendersIntoTextures() const override { return false; }
};

TEST_F(TransitionWithoutRenderTargets, KindsStillLoadAnimateAndPostTheirSoundsButNothingIsDrawn) {
  EXPECT_EQ(TRANS_GetViewport(), nullptr);
  EXPECT_EQ(TRANS_GetCurrentKind(), 25);
  sounds.clear();
  TRANS_Start(16);
  EXPECT_EQ(TRANS_GetCurrentKind(), 16);
  std::vector<uint32_t> pixels = Frame();
  EXPECT_TRUE(ColourNear(At(pixels, kSize / 2, kSize / 2), kBlue, 8));
  Frame(3 * kTicksPerSecond);
  EXPECT_EQ(TRANS_GetType(), 27) << "the flight ran to its end";
  // With no captured picture the fade takes a single frame, not the ten it needs when there is
  // one.
  Frame();
  EXPECT_EQ(TRANS_GetType(), 0) << "a fade of no picture ends at once";
  EXPECT_EQ(sounds, (std::vector<intptr_t>{0, 0})) << "kind 16's sound, then kind 27's";
  TRANS_Start(2);
  pixels = Frame();
  EXPECT_TRUE(ColourNear(At(pixels, kSize / 2, kSize / 2), kBlue, 8)) << "no picture to show, nothing drawn";
  // The model is loaded all the same, so the blue pixel above comes from the missing picture and
  // not from a failed load.
  EXPECT_NE(CModelManager::Get().GetModel(0, 0), nullptr);
}

}  // namespace transitions_test
