/*
 * Runs the library's capability survey against a fake Direct3D adapter and checks the record it
 * leaves. Survey installs an adapter profile, starts the device, opens a window context and hands
 * back the caps record, so a test changes a few profile fields and reads the outcome. The profile,
 * the create function and the caps record are shared state, so tests that survey several adapters
 * in one body call TearDown between them.
 */
#include "qxgl/caps/caps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qxgl/caps/vendor_quirks.h"
#include "qxgl/device/device.h"
#include "qxgl/fake_d3d8.h"

namespace {

using namespace D3D8;
using qxgltest::Log;

// The survey of the game's device over the profile: the start-up's survey,
// then a window context's open, which surveys its live device again.
class CapsSurveyTest : public testing::Test {
 protected:
  // Runs after the test body and also by hand between two surveys, so it has to work on a device
  // already shut down. The device goes down first, while the fake create function and the profile
  // are still in place.
  void TearDown() override {
    device.Shutdown();
    SetDirect3DCreateFunction(nullptr);
    RemoveAdapterProfile();
    QXGL::ForgetCaps();
  }
  // Returns null when Init or Open fails, so callers assert on the pointer before reading through
  // it. The profile and the create function go in before Init, because starting the device already
  // surveys the adapter.
  const QXGL::CapsRecord* Survey(const AdapterProfile& profile) {
    InstallAdapterProfile(profile);
    SetDirect3DCreateFunction(qxgltest::FakeDirect3D::Create);
    device.UseAlternateCaps();
    if (!device.Init()) return nullptr;
    QXGL::DeviceContext* context = device.CreateContext();
    context->SetSize(320, 240);
    context->SetWindowMode(QXGL::DeviceContext::kOwnDesktopWindow);
    if (!context->Open()) return nullptr;
    return QXGL::QueryCaps();
  }
  AdapterProfile WithIds(uint32_t vendor, uint32_t deviceId) {
    AdapterProfile profile = qxgltest::StandardProfile();
    profile.vendorId = vendor;
    profile.deviceId = deviceId;
    return profile;
  }
  QXGL::Device device;
};

TEST_F(CapsSurveyTest, RecordsTheAdapterAndItsCurrentMode) {
  const QXGL::CapsRecord* record = Survey(qxgltest::StandardProfile());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->valid, 1);
  EXPECT_STREQ(record->description, "Test adapter");
  // The vendor fills the high 16 bits and the device the low 16: 0x1234 and 0x0001 give
  // 0x12340001.
  EXPECT_EQ(record->vendorAndDevice, 0x12340001u);
  EXPECT_EQ(record->currentMode.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(record->caps.MaxActiveLights, 8u);
  EXPECT_EQ(record->quirks, 0u);
  EXPECT_TRUE(QXGL::HasHardwareTransform());
  EXPECT_FALSE(QXGL::HasHardwareVertexShaders());  // not a pure device
  EXPECT_EQ(QXGL::GetVideoMemory(), 64u << 20);
}

TEST_F(CapsSurveyTest, ModesDifferingOnlyByRefreshRateCountOnce) {
  AdapterProfile profile = qxgltest::StandardProfile();
  // The first two share size and format and differ only in 60 against 75 Hz, so they make one
  // entry; the third has another format and stays.
  profile.modes = {{640, 480, 60, D3DFMT_R5G6B5}, {640, 480, 75, D3DFMT_R5G6B5}, {640, 480, 60, D3DFMT_X8R8G8B8}};
  const QXGL::CapsRecord* record = Survey(profile);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(record->modeCount, 2);
  EXPECT_EQ(record->modes[0].format, D3DFMT_R5G6B5);
  EXPECT_EQ(record->modes[1].format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(record->modes[1].used, 1);
}

TEST_F(CapsSurveyTest, KeepsTheFirst256DistinctModes) {
  AdapterProfile profile = qxgltest::StandardProfile();
  profile.modes.clear();
  // Widths run from 640 to 939, so 300 distinct modes compete for 256 entries. The last one kept
  // is index 255 with width 895.
  for (uint32_t k = 0; k < 300; ++k) profile.modes.push_back({640 + k, 480, 60, D3DFMT_X8R8G8B8});
  const QXGL::CapsRecord* record = Survey(profile);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->modeCount, 256);
  EXPECT_EQ(record->modes[255].width, 640u + 255);
}

TEST_F(CapsSurveyTest, TextureFormatsKeepTheirSlotOrZero) {
  AdapterProfile profile = qxgltest::StandardProfile();
  // Were the supported formats packed together, D16 would not land in slot 33.
  profile.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_D16};
  const QXGL::CapsRecord* record = Survey(profile);
  ASSERT_NE(record, nullptr);
  // The list's slots: A8R8G8B8 is 1, DXT1 24, D24S8 32, D16 33.
  EXPECT_EQ(record->textureFormats[1], D3DFMT_A8R8G8B8);
  EXPECT_EQ(record->textureFormats[24], 0u);
  EXPECT_EQ(record->textureFormats[32], 0u);
  EXPECT_EQ(record->textureFormats[33], D3DFMT_D16);
  EXPECT_EQ(record->textureFormats[0], 0u);
}

TEST_F(CapsSurveyTest, LaterNvidiaWithBrokenVertexShaders) {
  struct Case {
    uint32_t deviceId;
    bool shaders;
  } cases[] = {{0x0171, false}, {0x0100, true}};
  for (const Case& c : cases) {
    AdapterProfile profile = WithIds(0x10DE, c.deviceId);
    // Both caps are granted so that only the device id can turn vertex shaders off.
    profile.caps.DevCaps |= D3DDEVCAPS_PUREDEVICE;
    profile.caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    const QXGL::CapsRecord* record = Survey(profile);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->quirks, QXGL::kQuirkLaterNvidia) << std::hex << c.deviceId;
    EXPECT_EQ(QXGL::HasHardwareVertexShaders(), c.shaders) << std::hex << c.deviceId;
    TearDown();
  }
}

// The ids alone change the caps here: 0x5144 loses table fog where 0x5060 keeps it. The record is
// fetched again from each Survey, because TearDown forgets the caps behind the old pointer.
TEST_F(CapsSurveyTest, AdapterCorrectionsReachTheRecordedCaps) {
  const QXGL::CapsRecord* record = Survey(WithIds(0x1002, 0x5144));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->caps.RasterCaps, D3DPRASTERCAPS_FOGVERTEX);
  TearDown();
  record = Survey(WithIds(0x1002, 0x5060));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->caps.RasterCaps, D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE);
  TearDown();
  record = Survey(WithIds(0x5333, 0x9102));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->quirks, QXGL::kQuirkNoRenderTargets | QXGL::kQuirk1 | QXGL::kQuirk6);
  EXPECT_EQ(record->caps.GuardBandRight, 0.0f);
  TearDown();
  record = Survey(WithIds(0x121A, 0x0001));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->caps.MaxSimultaneousTextures, 1u);
}

TEST_F(CapsSurveyTest, BlendCapsWithoutAdditiveAlphaSetTheBlendQuirk) {
  AdapterProfile profile = qxgltest::StandardProfile();
  profile.caps.DestBlendCaps = D3DPBLENDCAPS_ZERO;
  const QXGL::CapsRecord* record = Survey(profile);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->quirks, QXGL::kQuirkNoAdditiveAlphaBlend);
}

TEST_F(CapsSurveyTest, ASurveyWithoutADeviceSaysWhy) {
  char message[256] = "";
  EXPECT_EQ(QXGL::QueryD3DDeviceCaps(nullptr, message), nullptr);
  EXPECT_STREQ(message, "pDevice is NULL\n");
}

TEST_F(CapsSurveyTest, NoDeviceMeansNoRecord) {
  Log().adapters = 0;
  EXPECT_EQ(Survey(qxgltest::StandardProfile()), nullptr);
  EXPECT_EQ(QXGL::CurrentCaps(), nullptr);
  // The log outlives the test and this fixture does not reset it, so the adapter count is put back
  // by hand. The checks above are non-fatal, which lets this line be reached.
  Log().adapters = 1;
}

}  // namespace
