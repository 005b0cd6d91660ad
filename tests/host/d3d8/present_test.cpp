// Presenting to a device window that is not a live window of ours.
#include <gtest/gtest.h>

#include "device_fixture.h"

namespace d3d8_test {
namespace {

TEST(Present, AStaleDeviceWindowLeavesPresentingAsHeadless) {
  InstallAdapterProfile(TestProfile());
  Direct3D* direct3D = Direct3DCreate8(kSdkVersion);
  ASSERT_NE(direct3D, nullptr);
  // An address that was never a window, as a handle outliving its window is.
  int notAWindow = 0;
  host::Window* stale = reinterpret_cast<host::Window*>(&notAWindow);
  for (const bool windowed : {false, true}) {
    PresentParameters p = FullScreen();
    p.hDeviceWindow = stale;
    if (windowed) {
      p.Windowed = 1;
      p.BackBufferFormat = D3DFMT_R5G6B5;  // the test profile's desktop format
      p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
      p.AutoDepthStencilFormat = D3DFMT_D16;
    }
    Device* device = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, stale, D3DCREATE_MIXED_VERTEXPROCESSING, &p, &device), D3D_OK)
        << "windowed " << windowed;
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK) << "windowed " << windowed;
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK) << "windowed " << windowed;
    EXPECT_EQ(device->Release(), 0u);
  }
  EXPECT_EQ(direct3D->Release(), 0u);
  RemoveAdapterProfile();
}

}  // namespace
}  // namespace d3d8_test
