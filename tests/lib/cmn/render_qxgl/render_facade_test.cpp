/*
 * Checks the rendering facade against adapters described by profiles. A test installs a profile,
 * creates the device through CRender, usually calls Init for a window size, and then compares what
 * the facade answers with what the device itself reports. CRender, the front-end engine and the 2D
 * state are shared by the whole program, so each test has to leave them shut down for the next.
 * Tests that walk through several adapters therefore run the fixture's TearDown at the end of each
 * round.
 */
#include "lib/cmn/render_qxgl/render.h"

#include <gtest/gtest.h>

#include <vector>

#include "fake_feng_host.h"
#include "host/d3d8/device_fixture.h"
#include "lib/cmn/render_qxgl/render_2d_state.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/device/device_context.h"
#include "qxgl/state/call_cache.h"

namespace {

using namespace D3D8;

// SetUp prepares memory only. The adapter differs from test to test, so a test that needs a device
// calls Create with its own profile.
class RenderFacade : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);  // the rendering and library categories among others
  }
  // Runs once more after the tests that call it in their loops, so every step here has to accept
  // being repeated with no device left. Forgetting the caps makes the next device start without
  // the previous adapter's record.
  void TearDown() override {
    CRender::Shutdown();
    QXGL::SetAllocFunction(nullptr);
    QXGL::SetFreeFunction(nullptr);
    RemoveAdapterProfile();
    QXGL::ForgetCaps();
  }
  // The profile has to be installed first, since CreateDevice works with the adapter it finds at
  // that moment. Returns whether the device was created.
  bool Create(const AdapterProfile& profile) {
    InstallAdapterProfile(profile);
    return CRender::CreateDevice(false);
  }
};

// The negative values tell truncation from rounding down: -2.5 gives -2 where a floor would give
// -3, and -0.9 gives 0 rather than -1.
TEST_F(RenderFacade, FloatsBecomePixelCountsTowardZero) {
  const struct {
    float value;
    int pixels;
  } cases[] = {{799.9f, 799}, {-2.5f, -2}, {640.0f, 640}, {0.0f, 0}, {0.5f, 0}, {-0.9f, 0}, {-3.0f, -3}};
  for (const auto& c : cases) EXPECT_EQ(CRender::ToPixels(c.value), c.pixels) << c.value;
}

TEST_F(RenderFacade, LibraryBlocksComeFromTheLibraryCategory) {
  EXPECT_EQ(CRender::LibAlloc(0, "zero"), nullptr);
  void* block = CRender::LibAlloc(64, "QXGL block");
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(MEM_flags(block) & MEM_HEAP_MASK, MEMCAT_QXGL);
  EXPECT_EQ(MEM_size(block), 64);
  // The size passed differs from the block's 64 on purpose: the block has to be freed whatever
  // figure the caller names.
  CRender::LibFree(block, 12345);
  EXPECT_EQ(MEM_size(block), 0);
}

TEST_F(RenderFacade, CapabilityQuestionsFollowTheRecordsQuirksAndLights) {
  // Code 0 is answered with true for every adapter below, so false here can only come from the
  // missing record.
  EXPECT_FALSE(CRender::QueryCaps(0)) << "no record yet";
  struct Case {
    uint16_t vendor, device;
    uint32_t destBlend;  // 0: the profile's own
    uint32_t lights;
    bool answers[10];
  };
  // Code 8 follows the light count: 1, 8 and 256 lights give true, while 0 and 257 give false, so
  // the accepted range has an upper end as well. Code 5 turns false only in the row without
  // additive blending, and codes 3 and 9 are false in every row.
  const Case cases[] = {
      // No quirks: codes 1 and 4-7 ask for clear bits.
      {0x1234, 0x0001, 0, 8, {true, true, false, false, true, true, true, true, true, false}},
      // Quirk bits 0, 1 and 6.
      {0x5333, 0x9102, 0, 8, {true, false, true, false, true, true, true, false, true, false}},
      // Bit 4 (no additive alpha blending) and no lights.
      {0x1234, 0x0001, D3DPBLENDCAPS_ZERO, 0, {true, true, false, false, true, false, true, true, false, false}},
      {0x1234, 0x0001, 0, 1, {true, true, false, false, true, true, true, true, true, false}},
      {0x1234, 0x0001, 0, 256, {true, true, false, false, true, true, true, true, true, false}},
      {0x1234, 0x0001, 0, 257, {true, true, false, false, true, true, true, true, false, false}},
  };
  for (const Case& c : cases) {
    AdapterProfile profile = d3d8_test::TestProfile();
    profile.vendorId = c.vendor;
    profile.deviceId = c.device;
    profile.caps.SrcBlendCaps = D3DPBLENDCAPS_SRCALPHA;
    // A destBlend of 0 in the table selects D3DPBLENDCAPS_ONE. D3DPBLENDCAPS_ZERO is itself a
    // nonzero bit, so the third row really gets an adapter that lacks ONE.
    profile.caps.DestBlendCaps = c.destBlend ? c.destBlend : D3DPBLENDCAPS_ONE;
    profile.caps.MaxActiveLights = c.lights;
    ASSERT_TRUE(Create(profile));
    for (int code = 0; code < 10; ++code)
      EXPECT_EQ(CRender::QueryCaps(code), c.answers[code]) << std::hex << c.vendor << ":" << c.device << " lights "
                                                           << std::dec << c.lights << " code " << code;
    // Codes just outside 0 to 9 answer false instead of reading past the known questions.
    EXPECT_FALSE(CRender::QueryCaps(10));
    EXPECT_FALSE(CRender::QueryCaps(-1));
    // Drops the device and the caps record, so the next round's Create builds both from its own
    // profile. If an ASSERT leaves the loop early, the framework's own TearDown call does this
    // work.
    TearDown();
  }
}

TEST_F(RenderFacade, TheDeviceComesFromTheRenderAllocatorOnceAndGoesBackAtShutdown) {
  CRenderHeap* heap = CRender::GetAllocator();
  // Read before the device exists, so creation must add exactly one block and Shutdown must bring
  // both figures back.
  const int32_t blocks = heap->BlockCount(), bytes = heap->BytesInUse();
  ASSERT_TRUE(Create(d3d8_test::TestProfile()));
  QXGL::Device* device = CRender::GetDevice();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(heap->BlockCount(), blocks + 1);
  EXPECT_EQ(MEM_flags(device) & MEM_HEAP_MASK, MEMCAT_RENDERING);
  // With a device present, a second call reports success but keeps the same object and allocates
  // nothing, even with a different argument.
  EXPECT_TRUE(CRender::CreateDevice(true));
  EXPECT_EQ(CRender::GetDevice(), device);
  EXPECT_EQ(heap->BlockCount(), blocks + 1);
  CRender::Shutdown();
  EXPECT_FALSE(CRender::HasDevice());
  EXPECT_EQ(heap->BlockCount(), blocks);
  EXPECT_EQ(heap->BytesInUse(), bytes);
}

TEST_F(RenderFacade, ShutdownReleasesTheFrontEndPackagesThroughTheEnginesHost) {
  FakeFEngHost host;
  FEngine& engine = FEngine::Get();
  // The host has to be set before Shutdown, because the release of the package is reported through
  // it.
  engine.host = &host;
  auto* package = new FEPackage;
  package->SetName("menu.fng");
  engine.AddToDormant(package);
  ASSERT_TRUE(Create(d3d8_test::TestProfile()));
  CRender::Shutdown();
  // The engine outlives this test while the host is a local, so the pointer is cleared before the
  // host goes out of scope.
  engine.host = nullptr;
  EXPECT_EQ(engine.dormant.count, 0u);
  EXPECT_EQ(host.Calls("ReleaseResources"), std::vector<std::string>{"ReleaseResources menu.fng 0"});
}

TEST_F(RenderFacade, ShutdownClearsThe2DPassState) {
  ASSERT_TRUE(Create(d3d8_test::TestProfile()));
  CRender2DState& state = CRender2DState::Get();
  // Any value other than 1 will do here (this one is 0.003125): finding 1 on the diagonal
  // afterwards shows that the projection was reset.
  state.projection(0, 0) = 2.0f / 640.0f;
  state.defaultTexture = reinterpret_cast<CTexture*>(&state);  // any address: never dereferenced
  CRender::Shutdown();
  EXPECT_EQ(state.defaultTexture, nullptr);
  EXPECT_EQ(state.projection(0, 0), 1.0f);
  EXPECT_EQ(&CRender2DState::Get(), &state) << "one state for the program";
}

TEST_F(RenderFacade, FrameParameterAndScreenSize) {
  CRender::SetFrameParam(60);
  EXPECT_EQ(CRender::GetFrameParam(), 60);
  ASSERT_TRUE(Create(d3d8_test::TestProfile()));
  // Init replaces the frame parameter 60 with -1. The sizes keep their fractions as floats, and
  // only the pixel query truncates, 479.5 to 479.
  CRender::Init(639.9f, 479.5f, nullptr, false, 0);
  EXPECT_EQ(CRender::GetFrameParam(), -1);
  EXPECT_EQ(CRender::GetScreenWidth(), 639.9f);
  EXPECT_EQ(CRender::GetScreenHeight(), 479.5f);
  EXPECT_EQ(CRender::GetScreenHeightPixels(), 479);
}

// The maximum is the largest value the depth bits can hold, as a float: 65535 for 16 bits and
// 16777215 for 24. For 32 bits, 4294967295 has no exact float and becomes 4294967296. In the last
// row the 16-bit desktop leads to D16 although D32 is listed first.
TEST_F(RenderFacade, TheDepthClearMaximumFollowsTheDepthBufferOpened) {
  const struct {
    Format desktop;
    std::vector<Format> depthFormats;
    float clearMax;
  } cases[] = {{D3DFMT_X8R8G8B8, {D3DFMT_D32}, 4294967296.0f},
               {D3DFMT_X8R8G8B8, {D3DFMT_D24S8}, 16777215.0f},
               {D3DFMT_R5G6B5, {D3DFMT_D32, D3DFMT_D16}, 65535.0f}};
  for (const auto& c : cases) {
    AdapterProfile profile = d3d8_test::TestProfile();
    profile.currentMode.Format = c.desktop;
    profile.depthStencilFormats = c.depthFormats;
    ASSERT_TRUE(Create(profile));
    EXPECT_TRUE(CRender::Init(320, 240, nullptr, false, 0));
    EXPECT_EQ(CRender::GetDepthClearMax(), c.clearMax) << c.clearMax;
    TearDown();
  }
}

// Reads the state from the device rather than from the facade's record of it. The starting value
// matches none of the expected ones, so a call that writes nothing makes the check fail.
uint32_t DeviceState(RenderStateType state) {
  uint32_t value = 0xDEADBEEF;
  QXGL::GetD3DDevice()->GetRenderState(state, &value);
  return value;
}

TEST_F(RenderFacade, TheFirstInitSetsTheGameStatesAndEveryFrameAppliesThemAgain) {
  ASSERT_TRUE(Create(d3d8_test::TestProfile()));
  ASSERT_TRUE(CRender::Init(640, 480, nullptr, false, 0));
  ASSERT_NE(CRender::GetImmediateState(false, false), nullptr);
  EXPECT_EQ(DeviceState(D3DRS_ZWRITEENABLE), 1u);
  EXPECT_EQ(DeviceState(D3DRS_DITHERENABLE), 1u) << "state 10 at 0 dithers";

  // Both values are the opposite of what Init set. State 10 works inverted: 1 switches dithering
  // off.
  CRender::PushGameRenderState(0, 0);
  CRender::PushGameRenderState(10, 1);
  EXPECT_EQ(DeviceState(D3DRS_ZWRITEENABLE), 0u);
  EXPECT_EQ(DeviceState(D3DRS_DITHERENABLE), 0u);
  CRender::Init(800, 600, nullptr, false, 0);
  EXPECT_EQ(CRender::GetRenderState(0), 0) << "a second Init keeps the pushed state";

  // Nothing was popped, yet BeginFrame brings back the game's values, so a push left open in one
  // frame doesn't reach the next.
  CRender::BeginFrame(0);
  EXPECT_EQ(CRender::GetRenderState(0), 1);
  EXPECT_EQ(CRender::GetRenderState(10), 0);
  EXPECT_EQ(DeviceState(D3DRS_ZWRITEENABLE), 1u);
  EXPECT_EQ(DeviceState(D3DRS_DITHERENABLE), 1u);
  CRender::EndFrame(0);

  CRender::Shutdown();
  EXPECT_EQ(CRender::GetImmediateState(false, false), nullptr);
  EXPECT_EQ(CRender::GetLightParameters(), nullptr);
}

TEST_F(RenderFacade, StencilReferencesSkipZeroAndTheMaskBracketsDepthWrites) {
  ASSERT_TRUE(Create(d3d8_test::TestProfile()));
  ASSERT_TRUE(CRender::Init(640, 480, nullptr, false, 0));
  // Asking for stencil bits changes nothing on the open window by itself; ApplyDisplayMode then
  // opens it again with them.
  QXGL::CurrentWindowContext()->SetStencilBits(8);
  ASSERT_TRUE(CRender::ApplyDisplayMode());
  ASSERT_NE(QXGL::CurrentWindowContext()->HasStencil(), 0);
  EXPECT_EQ(CRender::GetStencilRef(), 1);
  // The reference starts at 1, so 254 steps reach 255 and the 255th has to pass over 0 and land on
  // 1. Zero is skipped because it is the value of a freshly cleared stencil buffer.
  for (int call = 1; call <= 255; ++call) {
    CRender::NextStencilRef();
    ASSERT_NE(CRender::GetStencilRef(), 0) << call;
    ASSERT_EQ(DeviceState(D3DRS_STENCILREF), CRender::GetStencilRef()) << call;
  }
  EXPECT_EQ(CRender::GetStencilRef(), 1) << "255 steps come round to 1";
  EXPECT_EQ(DeviceState(D3DRS_STENCILMASK), 255u);

  // One more step makes the reference 2, which tells it apart from the starting value when the
  // device is read below.
  CRender::NextStencilRef();
  // Not-equal together with replace lets a pixel through once per reference: the first draw stores
  // 2 there, and a second draw finds 2 and fails. EndStencilMask has to switch the test off and
  // restore depth writes as well.
  CRender::BeginStencilMask();
  EXPECT_EQ(CRender::GetRenderState(0), 0);
  EXPECT_EQ(DeviceState(D3DRS_ZWRITEENABLE), 0u);
  EXPECT_EQ(DeviceState(D3DRS_STENCILENABLE), 1u);
  EXPECT_EQ(DeviceState(D3DRS_STENCILFUNC), 6u);  // not-equal
  EXPECT_EQ(DeviceState(D3DRS_STENCILFAIL), 1u);  // keep
  EXPECT_EQ(DeviceState(D3DRS_STENCILZFAIL), 1u);
  EXPECT_EQ(DeviceState(D3DRS_STENCILPASS), 3u);  // replace
  EXPECT_EQ(DeviceState(D3DRS_STENCILREF), 2u);
  CRender::EndStencilMask();
  EXPECT_EQ(DeviceState(D3DRS_STENCILENABLE), 0u);
  EXPECT_EQ(CRender::GetRenderState(0), 1);
  EXPECT_EQ(DeviceState(D3DRS_ZWRITEENABLE), 1u);
}

TEST_F(RenderFacade, TheWindowOpensWithAStencilBufferWhereTheAdapterHasOne) {
  struct Case {
    const char* name;
    std::vector<Format> depthFormats;
    int32_t stencil;
    float clearMax;
  };
  // The second row ends up with 32-bit depth and the third with 24-bit, although D16 comes first
  // in both lists, so the position in the list doesn't decide. Without a stencil format the window
  // must still open.
  const Case cases[] = {
      {"the host's adapter", HostAdapterProfile().depthStencilFormats, 8, 16777215.0f},
      {"no stencil format", {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32}, 0, 4294967296.0f},
      {"24-bit depth without stencil", {D3DFMT_D16, D3DFMT_D24X8}, 0, 16777215.0f},
  };
  for (const Case& c : cases) {
    AdapterProfile profile = HostAdapterProfile();
    profile.depthStencilFormats = c.depthFormats;
    ASSERT_TRUE(Create(profile)) << c.name;
    ASSERT_TRUE(CRender::Init(640, 480, nullptr, false, 0)) << c.name;
    // The pointer is taken before the second open and read after it, so resetting the device has
    // to keep the same context object.
    QXGL::DeviceContext* context = QXGL::CurrentWindowContext();
    EXPECT_EQ(context->HasStencil(), c.stencil) << c.name;
    EXPECT_EQ(CRender::GetDepthClearMax(), c.clearMax) << c.name;
    // The device's depth surface takes a stencil clear only when it has stencil bits.
    const Result cleared = QXGL::GetD3DDevice()->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    EXPECT_EQ(Succeeded(cleared), c.stencil != 0) << c.name;
    // A second open resets the device with the same buffer.
    ASSERT_TRUE(CRender::ApplyDisplayMode()) << c.name;
    EXPECT_EQ(context->HasStencil(), c.stencil) << c.name;
    TearDown();
  }
}

}  // namespace
