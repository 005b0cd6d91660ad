/*
 * Opens, resets, presents and destroys a device context over the fake Direct3D device, and checks
 * what reaches the device and what the context reports back. Start installs an adapter profile and
 * creates the context, the test sets window mode and formats, and Open picks the formats and
 * creates the device, or resets one that is already live. The fakes record presentation
 * parameters, render states and live resources in Log(), which tests clear to count the writes of
 * one step. Present also leads into the recovery of a lost device, with callbacks along the way.
 */
#include "qxgl/device/device_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/window/window.h"
#include "platform/window/window.h"
#include "qxgl/buffers/buffer_manager.h"
#include "qxgl/caps/caps.h"
#include "qxgl/device/device.h"
#include "qxgl/fake_d3d8.h"

namespace {

using namespace D3D8;
using QXGL::DeviceContext;
using qxgltest::Log;

class DeviceContextTest : public testing::Test {
 protected:
  void SetUp() override { Log() = {}; }
  // Deletes the context before shutting the device down, and destroys the outside window after
  // both because the context only borrows it. The pointers keep their values, so a test that calls
  // this in its body must null them itself, or the second run would release the same objects
  // again.
  void TearDown() override {
    if (context) device.DeleteContext(context);
    device.Shutdown();
    SetDirect3DCreateFunction(nullptr);
    RemoveAdapterProfile();
    if (outside) host::destroyWindow(outside);
    QXGL::ForgetCaps();
  }
  // The device and a window context over the profile; the capability
  // survey opens a window of the windowed kind.
  void Start(const AdapterProfile& profile) {
    InstallAdapterProfile(profile);
    device.UseAlternateCaps();
    SetDirect3DCreateFunction(qxgltest::FakeDirect3D::Create);
    ASSERT_TRUE(device.Init());
    context = device.CreateContext();
    context->SetSize(320, 240);
  }
  // Needs Start first, which creates the context. The window belongs to the fixture, not to the
  // context that draws in it.
  void UseOutsideWindow(int32_t mode) {
    outside = host::createWindow("outside", 0, 0, 320, 240, false, host::defaultWindowProcedure);
    ASSERT_NE(outside, nullptr);
    context->SetOutsideWindow(outside);
    context->SetWindowMode(mode);
  }
  // Counts writes since the log was last cleared, repeats included and whatever their values.
  int WritesOf(RenderStateType state) const {
    return static_cast<int>(std::count_if(Log().states.begin(), Log().states.end(),
                                          [&](const auto& write) { return write.first == state; }));
  }

  QXGL::Device device;
  DeviceContext* context = nullptr;
  host::Window* outside = nullptr;
};

TEST_F(DeviceContextTest, AColourDepthOf32WithoutA32BitPairOpensWith16BitFormats) {
  AdapterProfile profile = qxgltest::StandardProfile();
  // The only pair is 16 bit, so the request for 32 cannot be met and Open falls back. The colour
  // depth read afterwards is the one in use, not the one asked for.
  profile.fullScreenPairs = {{D3DFMT_R5G6B5, D3DFMT_R5G6B5}};
  Start(profile);
  UseOutsideWindow(DeviceContext::kOutsideFullScreen);
  context->SetColourDepth(32);
  context->SetDepthBits(16);
  ASSERT_EQ(context->Open(), 1);
  EXPECT_EQ(context->GetColourDepth(), 16);
  EXPECT_EQ(context->GetBackBufferFormat(), D3DFMT_R5G6B5);
  EXPECT_EQ(Log().present.Windowed, 0);
  EXPECT_EQ(Log().present.BackBufferFormat, D3DFMT_R5G6B5);
  EXPECT_EQ(Log().present.BackBufferWidth, 320u);
  EXPECT_EQ(Log().present.SwapEffect, D3DSWAPEFFECT_DISCARD);
  EXPECT_EQ(Log().behaviour, D3DCREATE_MIXED_VERTEXPROCESSING);
}

TEST_F(DeviceContextTest, NoFullScreenPairFailsTheOpen) {
  AdapterProfile profile = qxgltest::StandardProfile();
  // With no pair at all the 16-bit fallback has nothing to take either, so Open gives 0 and leaves
  // no device behind.
  profile.fullScreenPairs.clear();
  Start(profile);
  UseOutsideWindow(DeviceContext::kOutsideFullScreen);
  context->SetColourDepth(32);
  EXPECT_EQ(context->Open(), 0);
  EXPECT_EQ(QXGL::GetD3DDevice(), nullptr);
}

TEST_F(DeviceContextTest, AFailedMixedCreationFallsBackToSoftwareVertexProcessing) {
  Start(qxgltest::StandardProfile());
  UseOutsideWindow(DeviceContext::kOutsideWindowed);
  // Set after Start, because the survey there creates a device of its own and would use up the
  // failure. The first attempt of Open, with mixed processing, then fails and the next asks for
  // software processing.
  Log().failingCreates = 1;
  ASSERT_EQ(context->Open(), 1);
  EXPECT_EQ(Log().behaviour, D3DCREATE_SOFTWARE_VERTEXPROCESSING);
}

// Pairs what the caps offer and the VSync wish with the result expected from Open. The interval is
// compared only where opens is 1.
struct IntervalCase {
  uint32_t intervals;
  bool waitVSync;
  int opens;
  uint32_t interval;
};

// The fixture forgets the capability record after each case.
class PresentationInterval : public DeviceContextTest, public testing::WithParamInterface<IntervalCase> {};

TEST_P(PresentationInterval, FollowsVSyncAndTheCaps) {
  const IntervalCase& c = GetParam();
  AdapterProfile profile = qxgltest::StandardProfile();
  profile.caps.PresentationIntervals = c.intervals;
  Start(profile);
  UseOutsideWindow(DeviceContext::kOutsideFullScreen);
  context->SetColourDepth(32);
  context->SetWaitVSync(c.waitVSync);
  EXPECT_EQ(context->Open(), c.opens);
  if (c.opens) {
    EXPECT_EQ(QXGL::GetPresentParameters().FullScreen_PresentationInterval, c.interval);
  }
}

// With ONE and IMMEDIATE offered, the VSync wish decides between them. With ONE alone, switching
// VSync off still gives ONE, as there is nothing faster to take. With TWO alone, a wait for each
// refresh cannot be had and Open fails.
INSTANTIATE_TEST_SUITE_P(
    DeviceContext, PresentationInterval,
    testing::Values(
        IntervalCase{D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE, false, 1, D3DPRESENT_INTERVAL_IMMEDIATE},
        IntervalCase{D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE, true, 1, D3DPRESENT_INTERVAL_ONE},
        IntervalCase{D3DPRESENT_INTERVAL_ONE, false, 1, D3DPRESENT_INTERVAL_ONE},
        IntervalCase{D3DPRESENT_INTERVAL_TWO, true, 0, 0}));

// The sizes asked for and the sizes handed back travel through the same two arguments, hence depth
// and stencil beside chosenDepth and chosenStencil. A mismatch pairs a display format with a depth
// format that is offered but cannot be used with it.
struct DepthCase {
  const char* name;
  std::vector<Format> offered;
  std::vector<std::pair<Format, Format>> mismatches;
  int32_t depth, stencil;
  bool chosen;
  Format format;
  int32_t chosenDepth, chosenStencil;
};

// An exact fit is not always what comes back. Asking 24 + 4 gives D24S8 even with D24X4S4 on
// offer, and 24 + 8 without a stencil format ends at D32 with 0 stencil bits. A mismatched format
// is passed over, so 24 + 4 can drop to D16. The last three rows fail: the format stays 0 and the
// sizes are unchanged, such as 40 for the request above 32.
TEST_F(DeviceContextTest, DepthStencilChoiceFollowsItsOrder) {
  const Format display = D3DFMT_X8R8G8B8;
  const DepthCase cases[] = {
      {"24 + 8 with D24S8", {D3DFMT_D16, D3DFMT_D24S8}, {}, 24, 8, true, D3DFMT_D24S8, 24, 8},
      {"24 + 8 with D16 and D32 only", {D3DFMT_D16, D3DFMT_D32}, {}, 24, 8, true, D3DFMT_D32, 32, 0},
      {"24 + 4 takes D24S8", {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D16}, {}, 24, 4, true, D3DFMT_D24S8, 24, 8},
      {"24 + 4, D24X4S4 mismatched", {D3DFMT_D24X4S4, D3DFMT_D16}, {{display, D3DFMT_D24X4S4}}, 24, 4, true,
       D3DFMT_D16, 16, 0},
      {"16 + 0", {D3DFMT_D16, D3DFMT_D24X8}, {}, 16, 0, true, D3DFMT_D16, 16, 0},
      {"15 + 1", {D3DFMT_D15S1}, {}, 15, 1, true, D3DFMT_D15S1, 15, 1},
      {"24 + 0 prefers D24X8", {D3DFMT_D24S8, D3DFMT_D24X8}, {}, 24, 0, true, D3DFMT_D24X8, 24, 0},
      {"above 32", {D3DFMT_D32}, {}, 40, 0, false, 0, 40, 0},
      {"last resort mismatched", {D3DFMT_D32}, {{display, D3DFMT_D32}}, 32, 0, false, 0, 32, 0},
      {"nothing offered", {}, {}, 16, 0, false, 0, 16, 0},
  };
  for (const DepthCase& c : cases) {
    AdapterProfile profile = qxgltest::StandardProfile();
    profile.depthStencilFormats = c.offered;
    profile.depthStencilMismatches = c.mismatches;
    Start(profile);
    int32_t depth = c.depth, stencil = c.stencil;
    Format format = 0;
    EXPECT_EQ(DeviceContext::ChooseDepthStencilFormat(0, D3DDEVTYPE_HAL, depth, stencil, format, display), c.chosen)
        << c.name;
    EXPECT_EQ(format, c.format) << c.name;
    EXPECT_EQ(depth, c.chosenDepth) << c.name;
    EXPECT_EQ(stencil, c.chosenStencil) << c.name;
    TearDown();
    // TearDown has already deleted the context, and the fixture runs it once more at the end.
    context = nullptr;
  }
}

TEST_F(DeviceContextTest, AWindowOnA16BitDesktopLowersTheDepthTo16) {
  AdapterProfile profile = qxgltest::StandardProfile();
  // A window shares the desktop's format, R5G6B5 here, so the 32 bits asked for become 16. The
  // depth buffer is lowered along with it, from 24 to 16, and both getters report the new values.
  profile.currentMode = {800, 600, 60, D3DFMT_R5G6B5};
  Start(profile);
  UseOutsideWindow(DeviceContext::kOutsideWindowed);
  context->SetColourDepth(32);
  context->SetDepthBits(24);
  ASSERT_EQ(context->Open(), 1);
  EXPECT_EQ(context->GetDepthBits(), 16);
  EXPECT_EQ(context->GetColourDepth(), 16);
  EXPECT_EQ(Log().present.Windowed, 1);
  EXPECT_EQ(Log().present.EnableAutoDepthStencil, 1);
  EXPECT_EQ(Log().present.AutoDepthStencilFormat, D3DFMT_D16);
}

TEST_F(DeviceContextTest, SwitchingFromFullScreenToADesktopWindowMakesANewWindow) {
  Start(qxgltest::StandardProfile());
  context->SetColourDepth(32);
  context->SetWindowMode(DeviceContext::kOwnFullScreen);
  ASSERT_EQ(context->Open(), 1);
  ASSERT_NE(QXGL::GetDeviceWindow(), nullptr);
  EXPECT_TRUE(host::isFullScreen(QXGL::GetDeviceWindow()));
  context->SetWindowMode(DeviceContext::kOwnDesktopWindow);
  ASSERT_EQ(context->Open(), 1);
  ASSERT_TRUE(host::isWindow(QXGL::GetDeviceWindow()));
  EXPECT_FALSE(host::isFullScreen(QXGL::GetDeviceWindow()));
  // The main window has to follow the switch, or it would still name the full-screen window that
  // was replaced.
  EXPECT_EQ(WINDOW_getmainwindow(), QXGL::GetDeviceWindow());
  int width = 0, height = 0;
  // The size given to the context is that of the client area, without the window's borders.
  host::getClientSize(QXGL::GetDeviceWindow(), &width, &height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);
  EXPECT_EQ(Log().creates, 2);  // the survey's device, then the game's
  EXPECT_EQ(Log().resets, 1);   // the second open resets
}

TEST_F(DeviceContextTest, SwitchingFromAnOutsideWindowLeavesItAlone) {
  Start(qxgltest::StandardProfile());
  UseOutsideWindow(DeviceContext::kOutsideWindowed);
  ASSERT_EQ(context->Open(), 1);
  EXPECT_EQ(QXGL::GetDeviceWindow(), outside);
  context->SetColourDepth(32);
  context->SetWindowMode(DeviceContext::kOwnFullScreen);
  ASSERT_EQ(context->Open(), 1);
  // The context moved to a window of its own, but the borrowed one must survive, since the fixture
  // still has to destroy it.
  EXPECT_TRUE(host::isWindow(outside));
  EXPECT_NE(QXGL::GetDeviceWindow(), outside);
}

TEST_F(DeviceContextTest, AnOutsideModeWithoutAWindowFails) {
  Start(qxgltest::StandardProfile());
  // No outside window was set, and Open must fail without making one of its own in its place.
  context->SetWindowMode(DeviceContext::kOutsideWindowed);
  EXPECT_EQ(context->Open(), 0);
}

TEST_F(DeviceContextTest, OpenWritesTheStartingStatesAndClearsToOpaqueBlack) {
  Start(qxgltest::StandardProfile());
  UseOutsideWindow(DeviceContext::kOutsideWindowed);
  // Cleared so that index 0 is the first write made by Open, as the checks below go by position.
  Log().states.clear();
  ASSERT_EQ(context->Open(), 1);
  // Thirteen is the length of the list below; a fatal check here keeps the loop from reading past
  // the log.
  ASSERT_GE(Log().states.size(), 13u);
  const RenderStateType firstStates[] = {D3DRS_DITHERENABLE, D3DRS_ZWRITEENABLE, D3DRS_CULLMODE,
                                         D3DRS_STENCILZFAIL, D3DRS_STENCILPASS,  D3DRS_STENCILFAIL,
                                         D3DRS_STENCILFUNC,  D3DRS_STENCILREF,   D3DRS_STENCILMASK,
                                         D3DRS_STENCILWRITEMASK, D3DRS_STENCILENABLE, D3DRS_ALPHABLENDENABLE,
                                         D3DRS_ZENABLE};
  for (size_t k = 0; k < std::size(firstStates); ++k) EXPECT_EQ(Log().states[k].first, firstStates[k]) << k;
  // Indices 2 and 6 are the cull mode and the stencil function in the list above.
  EXPECT_EQ(Log().states[2].second, D3DCULL_CCW);
  EXPECT_EQ(Log().states[6].second, D3DCMP_ALWAYS);
  EXPECT_EQ(WritesOf(D3DRS_FOGTABLEMODE), 2);
  // The value is alpha 255 with red, green and blue 0.
  EXPECT_EQ(Log().clears.back(), 0xFF000000u);
  EXPECT_TRUE(QXGL::BufferManager::IsInitialised());
  EXPECT_EQ(QXGL::GetFrameCounter(), 0u);
  EXPECT_EQ(QXGL::GetScreenWidth(), 320);
  EXPECT_EQ(QXGL::GetScreenHeight(), 240);
}

TEST_F(DeviceContextTest, TableFogIsWrittenOnlyWhereTheDeviceHasIt) {
  AdapterProfile profile = qxgltest::StandardProfile();
  // Only vertex fog is left in the caps. Table fog must then get no write at all, while the vertex
  // fog mode still gets its two.
  profile.caps.RasterCaps = D3DPRASTERCAPS_FOGVERTEX;
  Start(profile);
  UseOutsideWindow(DeviceContext::kOutsideWindowed);
  Log().states.clear();
  ASSERT_EQ(context->Open(), 1);
  EXPECT_EQ(WritesOf(D3DRS_FOGTABLEMODE), 0);
  EXPECT_EQ(WritesOf(D3DRS_FOGVERTEXMODE), 2);
}

TEST_F(DeviceContextTest, ZWriteIsWrittenOnlyWhenItChanges) {
  Start(qxgltest::StandardProfile());
  UseOutsideWindow(DeviceContext::kOutsideWindowed);
  ASSERT_EQ(context->Open(), 1);
  // Open writes both of these states itself, so its writes are dropped before counting.
  Log().states.clear();
  context->SetZWriteEnable(false);
  context->SetZWriteEnable(false);
  EXPECT_EQ(WritesOf(D3DRS_ZWRITEENABLE), 1);
  EXPECT_EQ(context->GetZWriteEnable(), 0);
  context->SetStencilRef(5);
  context->SetStencilRef(5);
  // The stencil reference has no such check for an unchanged value: each call goes to the device,
  // the second 5 as well.
  EXPECT_EQ(WritesOf(D3DRS_STENCILREF), 2);
}

TEST_F(DeviceContextTest, ColourWriteMaskNeedsTheDeviceCap) {
  AdapterProfile profile = qxgltest::StandardProfile();
  profile.caps.PrimitiveMiscCaps = 0;
  Start(profile);
  UseOutsideWindow(DeviceContext::kOutsideWindowed);
  ASSERT_EQ(context->Open(), 1);
  EXPECT_FALSE(context->SetColourWriteEnable(7));
  // The log was not cleared after Open, so this also shows that Open leaves the state alone when
  // the cap is absent.
  EXPECT_EQ(WritesOf(D3DRS_COLORWRITEENABLE), 0);
}

TEST_F(DeviceContextTest, ColourWriteMaskAnswersWhetherItWasApplied) {
  AdapterProfile profile = qxgltest::StandardProfile();
  profile.caps.PrimitiveMiscCaps |= D3DPMISCCAPS_COLORWRITEENABLE;
  Start(profile);
  UseOutsideWindow(DeviceContext::kOutsideWindowed);
  ASSERT_EQ(context->Open(), 1);
  Log().states.clear();
  // A mask of 0 is a valid request and still answers true: the result tells whether the mask was
  // applied, not what it holds.
  EXPECT_TRUE(context->SetColourWriteMask(0));
  EXPECT_TRUE(context->SetColourWriteMask(0xFFFFFFFFu));
  EXPECT_EQ(WritesOf(D3DRS_COLORWRITEENABLE), 2);
}

TEST_F(DeviceContextTest, FormatBitsAndColourFormatsForRenderTargets) {
  const std::pair<Format, int32_t> bits[] = {{D3DFMT_R8G8B8, 24},   {D3DFMT_A8R8G8B8, 32}, {D3DFMT_X8R8G8B8, 32},
                                             {D3DFMT_R3G3B2, 8},    {D3DFMT_A8, 8},        {D3DFMT_R5G6B5, 16},
                                             {D3DFMT_X4R4G4B4, 16}, {D3DFMT_A8P8, 0},      {19, 0}};
  for (const auto& [format, expected] : bits) EXPECT_EQ(DeviceContext::FormatBits(format), expected) << format;
  AdapterProfile profile = qxgltest::StandardProfile();
  // The colour format for a depth must also work as a render target, so the choice depends on this
  // list. No 24-bit format is in it, and 24 gives 0 for none.
  profile.renderTargetFormats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
  Start(profile);
  UseOutsideWindow(DeviceContext::kOutsideWindowed);
  ASSERT_EQ(context->Open(), 1);
  EXPECT_EQ(context->ColourFormatForDepth(32), D3DFMT_X8R8G8B8);  // A8R8G8B8 makes no render target
  EXPECT_EQ(context->ColourFormatForDepth(16), D3DFMT_R5G6B5);
  EXPECT_EQ(context->ColourFormatForDepth(24), 0u);
}

// Callbacks count their calls.
int waits = 0, restores = 0, resetFailures = 0;
// Opens once, then resets twice, by a second Open and by a lost device. The first choice may have
// changed the context's own sizes, for example from 24 + 8 to 32 + 0, and each reset must still
// arrive at the same format.
TEST_F(DeviceContextTest, AWindowedResetKeepsTheDepthStencilFormatItOpenedWith) {
  struct Case {
    const char* name;
    std::vector<Format> depthFormats;
    Format chosen;
    int32_t depth, stencil;
  };
  // Both rows ask for 24 + 8. Without D24S8 the result is D32, although D24X8 is offered and has
  // the depth asked for.
  const Case cases[] = {
      {"with D24S8", {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32}, D3DFMT_D24S8, 24, 8},
      {"without stencil", {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32}, D3DFMT_D32, 32, 0},
  };
  for (const Case& c : cases) {
    AdapterProfile profile = qxgltest::StandardProfile();
    profile.depthStencilFormats = c.depthFormats;
    Start(profile);
    UseOutsideWindow(DeviceContext::kOutsideWindowed);
    context->SetDepthBits(24);
    context->SetStencilBits(8);
    ASSERT_EQ(context->Open(), 1) << c.name;
    EXPECT_EQ(Log().present.AutoDepthStencilFormat, c.chosen) << c.name;
    // A second open resets the live device, as does a lost device.
    ASSERT_EQ(context->Open(), 1) << c.name;
    Log().lost = true;
    context->Present();
    EXPECT_EQ(Log().resets, 2) << c.name;
    EXPECT_EQ(Log().present.AutoDepthStencilFormat, c.chosen) << c.name;
    EXPECT_EQ(context->GetDepthBits(), c.depth) << c.name;
    // HasStencil answers with the number of stencil bits, 8 or 0 here.
    EXPECT_EQ(context->HasStencil(), c.stencil) << c.name;
    TearDown();
    context = nullptr;
    outside = nullptr;
    // SetUp runs once per test and not per row, so the reset count has to be zeroed here.
    Log() = {};
  }
}

// The callbacks take no argument, so they count in shared variables, which the tests set to zero
// before use.
void CountWait() { ++waits; }
void CountRestore() { ++restores; }
void CountResetFailure() { ++resetFailures; }

TEST_F(DeviceContextTest, ALostDeviceIsWaitedOutResetAndItsBuffersRefilled) {
  Start(qxgltest::StandardProfile());
  UseOutsideWindow(DeviceContext::kOutsideWindowed);
  ASSERT_EQ(context->Open(), 1);
  waits = restores = resetFailures = 0;
  context->SetLostDeviceWait(CountWait);
  context->SetDeviceRestored(CountRestore);
  context->SetResetFailed(CountResetFailure);
  // The buffers are filled again from these arrays after the reset, so the arrays must live as
  // long as the buffers do. Static storage sees to that.
  static const uint8_t vertices[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  static const uint16_t indices[3] = {0, 1, 2};
  QXGL::VertexBuffer* vertexBuffer = QXGL::CreateStaticVertexBuffer(12, 4, D3DUSAGE_WRITEONLY, 0, vertices, false);
  QXGL::IndexBuffer* indexBuffer = QXGL::CreateStaticIndexBuffer(6, indices, D3DUSAGE_WRITEONLY, true);
  const uint32_t shaderDeclaration[] = {0x20000000, D3DVSD_END};
  const uint32_t shaderFunction[] = {0xFFFE0101, 0x0000FFFF};
  const int held = Log().liveShaders;  // the built-in render methods' shaders
  QXGL::VertexShaderObject* shader = QXGL::VertexShaderObject::Create(shaderDeclaration, shaderFunction, 2);
  ASSERT_NE(shader, nullptr);
  context->Present();
  context->Present();
  EXPECT_EQ(QXGL::GetFrameCounter(), 2u);

  Log().lost = true;
  // The fake reports the device as still lost three times, and the wait callback runs once for
  // each answer. Only then is the device reset, once, and all of it happens inside the one Present
  // call below.
  Log().lostAnswers = 3;
  context->Present();
  EXPECT_EQ(waits, 3);
  EXPECT_EQ(restores, 1);
  EXPECT_EQ(resetFailures, 0);
  EXPECT_EQ(Log().resets, 1);
  EXPECT_FALSE(Log().lost);
  // The two earlier presents had brought the counter to 2. Recovery starts it again, and it stands
  // at 1 when this call returns.
  EXPECT_EQ(QXGL::GetFrameCounter(), 1u);
  // The contents came back from where they were first filled.
  ASSERT_NE(vertexBuffer->buffer, nullptr);
  auto* restoredVertices = static_cast<qxgltest::FakeVertexBuffer*>(vertexBuffer->buffer);
  EXPECT_TRUE(std::equal(vertices, vertices + 12, restoredVertices->bytes.begin()));
  auto* restoredIndices = static_cast<qxgltest::FakeIndexBuffer*>(indexBuffer->buffer);
  EXPECT_EQ(std::memcmp(restoredIndices->bytes.data(), indices, 6), 0);
  EXPECT_NE(shader->handle, 0u);
  // One more than before the shader was made: its new handle exists and the old one was not left
  // behind.
  EXPECT_EQ(Log().liveShaders, held + 1);
  QXGL::ReleaseVertexBuffer(vertexBuffer, 0);
  QXGL::ReleaseIndexBuffer(indexBuffer);
  shader->Release();
  // The release call takes the pointer by reference and clears it.
  EXPECT_EQ(vertexBuffer, nullptr);
  EXPECT_EQ(Log().liveShaders, held);
}

TEST_F(DeviceContextTest, AResetThatFailsCallsTheResetFailedCallback) {
  Start(qxgltest::StandardProfile());
  UseOutsideWindow(DeviceContext::kOutsideWindowed);
  ASSERT_EQ(context->Open(), 1);
  waits = restores = resetFailures = 0;
  context->SetResetFailed(CountResetFailure);
  context->SetDeviceRestored(CountRestore);
  // A resource the library does not manage keeps the device from resetting.
  VertexBuffer* held = nullptr;
  // Made directly on the device, so the library does not know the buffer and cannot release it
  // before the reset. Direct3D 8 refuses to reset while a default-pool resource is still held.
  QXGL::GetD3DDevice()->CreateVertexBuffer(16, 0, 0, D3DPOOL_DEFAULT, &held);
  Log().lost = true;
  context->Present();
  EXPECT_EQ(resetFailures, 1);
  // The restored callback runs even though the reset failed, so it is no proof of a working
  // device.
  EXPECT_EQ(restores, 1);
  // Given back here, because nothing else would release it.
  held->Release();
}

TEST_F(DeviceContextTest, DestroyingTheContextReleasesTheDeviceAndItsWindow) {
  Start(qxgltest::StandardProfile());
  context->SetWindowMode(DeviceContext::kOwnDesktopWindow);
  ASSERT_EQ(context->Open(), 1);
  // Fetched now, as the device and its window are gone after the deletion and the check needs the
  // old pointer.
  host::Window* window = QXGL::GetDeviceWindow();
  // Left unreleased on purpose: deleting the context has to free the buffers still registered, or
  // the count of live resources below would not be 0.
  QXGL::CreateVertexBuffer(64, 16, 0, 0, false, 0);
  device.DeleteContext(context);
  // Keeps TearDown from deleting the context a second time.
  context = nullptr;
  EXPECT_EQ(QXGL::GetD3DDevice(), nullptr);
  EXPECT_FALSE(host::isWindow(window));
  EXPECT_EQ(WINDOW_getmainwindow(), nullptr);
  EXPECT_EQ(Log().liveResources, 0);
  EXPECT_FALSE(QXGL::BufferManager::IsInitialised());
}

}  // namespace
