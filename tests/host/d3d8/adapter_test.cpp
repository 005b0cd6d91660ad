// The adapter questions answer from the installed profile, and from the
// host's OpenGL driver without one.
#include <gtest/gtest.h>

#include <cstring>

#include "device_fixture.h"

namespace d3d8_test {
namespace {

// Each test runs with the profile installed before the Direct3D object is made and removed after
// it is released, so a question asked through direct3D meets the profile's fixed answers. No
// device is made here.
class Adapter : public testing::Test {
 protected:
  void SetUp() override {
    InstallAdapterProfile(TestProfile());
    direct3D = Direct3DCreate8(kSdkVersion);
    ASSERT_NE(direct3D, nullptr);
  }
  void TearDown() override {
    // Zero shows that the test gave back its references, and that a refused CreateDevice kept none
    // on direct3D.
    EXPECT_EQ(direct3D->Release(), 0u);
    // The installed profile is shared state. The HostAdapter test has no fixture and expects none
    // to be in place.
    RemoveAdapterProfile();
  }
  Direct3D* direct3D = nullptr;
};

TEST_F(Adapter, IdentifierModesAndCapsAreTheProfiles) {
  AdapterIdentifier identifier{};
  ASSERT_EQ(direct3D->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &identifier), D3D_OK);
  EXPECT_STREQ(identifier.Description, "Test Adapter 9000");
  EXPECT_EQ(identifier.VendorId, 0x10DEu);
  EXPECT_EQ(identifier.DeviceId, 0x0171u);

  // The profile lists 640 x 480 at 60, the same at 75, then 800 x 600, so index 1 gives the 75
  // below and index 3 is the first out of range.
  ASSERT_EQ(direct3D->GetAdapterModeCount(0), 3u);
  DisplayMode mode{};
  ASSERT_EQ(direct3D->EnumAdapterModes(0, 1, &mode), D3D_OK);
  EXPECT_EQ(mode.RefreshRate, 75u);  // modes differing only by rate are listed apart
  EXPECT_EQ(direct3D->EnumAdapterModes(0, 3, &mode), D3DERR_INVALIDCALL);
  // The desktop mode is a field of its own: 1024 x 768 is not among the listed modes, so the width
  // shows which one answered.
  ASSERT_EQ(direct3D->GetAdapterDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(mode.Width, 1024u);
  EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);

  Caps caps{};
  ASSERT_EQ(direct3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(caps.PresentationIntervals, D3DPRESENT_INTERVAL_ONE);
  EXPECT_EQ(caps.MaxTextureWidth, 256u);
  EXPECT_EQ(direct3D->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
}

// The rows follow from the lists in TestProfile. The desktop is R5G6B5, so a windowed X8R8G8B8 is
// refused although it is a valid full-screen pair. D24S8 passes as a depth format by itself, yet
// fails the match with R5G6B5 because that pair is listed as a mismatch.
TEST_F(Adapter, FormatChecksAnswerAsInstalled) {
  // The calls run while the table is built and the loop only compares, so a wrong row is reported
  // by name and the rest are still checked.
  struct Case {
    const char* what;
    Result result, expected;
  } cases[] = {
      {"full-screen pair", direct3D->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, 0), D3D_OK},
      {"pair not offered", direct3D->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, 0),
       D3DERR_NOTAVAILABLE},
      {"windowed on the desktop format",
       direct3D->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, 1), D3D_OK},
      {"windowed on another format",
       direct3D->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, 1), D3DERR_NOTAVAILABLE},
      {"texture", direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1),
       D3D_OK},
      {"texture not offered",
       direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT5),
       D3DERR_NOTAVAILABLE},
      {"render target", direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DUSAGE_RENDERTARGET,
                                                    D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
       D3D_OK},
      {"depth-stencil", direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DUSAGE_DEPTHSTENCIL,
                                                    D3DRTYPE_SURFACE, D3DFMT_D24S8),
       D3D_OK},
      {"depth-stencil not offered", direct3D->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5,
                                                                D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32),
       D3DERR_NOTAVAILABLE},
      {"depth match", direct3D->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, D3DFMT_D16),
       D3D_OK},
      {"depth mismatch",
       direct3D->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, D3DFMT_D24S8),
       D3DERR_NOTAVAILABLE},
      {"other adapter", direct3D->CheckDeviceType(1, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, 0),
       D3DERR_INVALIDCALL},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
}

// Each row starts from parameters the profile accepts and spoils one thing, so a refusal can be
// put down to that change.
TEST_F(Adapter, APresentationTheProfileDoesNotOfferMakesNoDevice) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(PresentParameters*);
    // The last row leaves the parameters alone and fails through these flags, which ask for mixed
    // and software processing together.
    uint32_t behaviour;
  } cases[] = {
      {"back-buffer format without a pair", [](PresentParameters* p) { p->BackBufferFormat = D3DFMT_A8R8G8B8; },
       D3DCREATE_MIXED_VERTEXPROCESSING},
      {"interval not in the caps",
       [](PresentParameters* p) { p->FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE; },
       D3DCREATE_MIXED_VERTEXPROCESSING},
      {"depth format refused with the colour",
       [](PresentParameters* p) { p->BackBufferFormat = D3DFMT_R5G6B5; },  // D24S8 mismatches R5G6B5
       D3DCREATE_MIXED_VERTEXPROCESSING},
      {"windowed in another format than the desktop's", [](PresentParameters* p) {
         p->Windowed = 1;
         // A windowed device takes no full-screen interval. Clearing it leaves the format as the
         // reason for refusal: X8R8G8B8 against an R5G6B5 desktop.
         p->FullScreen_PresentationInterval = 0;
       },
       D3DCREATE_MIXED_VERTEXPROCESSING},
      {"zero width", [](PresentParameters* p) { p->BackBufferWidth = 0; }, D3DCREATE_MIXED_VERTEXPROCESSING},
      {"two kinds of vertex processing", [](PresentParameters*) {},
       D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING},
  };
  for (const Case& c : cases) {
    // A fresh copy for each row keeps one row's change from reaching the next.
    PresentParameters p = FullScreen();
    c.change(&p);
    // Any non-null value will do, and it is not dereferenced here. It shows that a failed call
    // writes null to the pointer, which a null start could not tell apart from leaving it
    // untouched.
    Device* device = reinterpret_cast<Device*>(this);
    EXPECT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, c.behaviour, &p, &device), D3DERR_INVALIDCALL)
        << c.what;
    EXPECT_EQ(device, nullptr) << c.what;
  }
}

TEST(HostAdapter, AnswersFromTheOpenGlDriverAndMakesAWindowedDevice) {
  const AdapterProfile& host = HostAdapterProfile();
  EXPECT_FALSE(host.description.empty());
  EXPECT_FALSE(host.modes.empty());
  // A bit test, not equality, since a real driver may offer more intervals. The other expectations
  // are likewise lower bounds that do not depend on the machine.
  EXPECT_TRUE(host.caps.PresentationIntervals & D3DPRESENT_INTERVAL_ONE);
  EXPECT_GE(host.caps.MaxTextureWidth, 1024u);

  Direct3D* direct3D = Direct3DCreate8(kSdkVersion);
  ASSERT_NE(direct3D, nullptr);
  DisplayMode desktop{};
  ASSERT_EQ(direct3D->GetAdapterDisplayMode(0, &desktop), D3D_OK);
  // Zeroed fields matter here: the automatic depth buffer stays off, so the depth clear below is
  // refused, and the interval stays 0 for a windowed device.
  PresentParameters p{};
  p.BackBufferWidth = 8;
  p.BackBufferHeight = 8;
  // A windowed back buffer has to match the desktop format, which differs between hosts, so it is
  // asked for and not fixed.
  p.BackBufferFormat = desktop.Format;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = 1;
  Device* device = nullptr;
  ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device),
            D3D_OK);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);  // no depth buffer
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // Releasing the device first means nothing it may hold on direct3D can keep the next count above
  // zero.
  EXPECT_EQ(device->Release(), 0u);
  EXPECT_EQ(direct3D->Release(), 0u);
}

}  // namespace
}  // namespace d3d8_test
