/*
 * Sets up a Direct3D object and a device before each test, from a profile with fixed answers and
 * presentation parameters that fit it. Tests draw on the device with buffers and textures made by
 * the helpers, then copy the back buffer out as words and compare them exactly or through Near.
 * What the Make helpers return belongs to the test, which releases it before TearDown checks that
 * the counts fall to zero. The profile is shared state, installed first and removed last.
 */
#pragma once
// A device on a small full-screen back buffer of a known adapter profile,
// and helpers that fill buffers and read the back buffer's pixels.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/d3d8/adapter_profile.h"
#include "host/d3d8/direct3d.h"

namespace d3d8_test {

using namespace D3D8;

constexpr uint32_t kWidth = 32;
constexpr uint32_t kHeight = 24;

// Opaque colours the tests draw with (A8R8G8B8).
constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGrey = 0xFF404040u;

// The adapter tests rely on what these lists leave out as much as on what they hold: DXT5, D32 and
// a full-screen pair with an A8R8G8B8 back buffer are expected to be refused.
inline AdapterProfile TestProfile() {
  AdapterProfile profile;
  profile.description = "Test Adapter 9000";
  profile.vendorId = 0x10DE;
  profile.deviceId = 0x0171;
  profile.currentMode = {1024, 768, 60, D3DFMT_R5G6B5};
  profile.modes = {{640, 480, 60, D3DFMT_R5G6B5}, {640, 480, 75, D3DFMT_R5G6B5}, {800, 600, 60, D3DFMT_X8R8G8B8}};
  profile.fullScreenPairs = {{D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8}, {D3DFMT_R5G6B5, D3DFMT_R5G6B5}};
  profile.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_DXT1};
  profile.renderTargetFormats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A8R8G8B8};
  profile.depthStencilFormats = {D3DFMT_D16, D3DFMT_D24S8};
  // D24S8 is supported, but not beside an R5G6B5 target. FullScreen can use it because its back
  // buffer is X8R8G8B8.
  profile.depthStencilMismatches = {{D3DFMT_R5G6B5, D3DFMT_D24S8}};
  profile.caps.DeviceType = D3DDEVTYPE_HAL;
  profile.caps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE;
  profile.caps.MaxTextureWidth = 256;
  profile.caps.MaxTextureHeight = 256;
  profile.caps.MaxPrimitiveCount = 0xFFFF;
  profile.caps.MaxStreams = 16;
  profile.caps.MaxStreamStride = 255;
  profile.caps.MaxActiveLights = 8;
  return profile;
}

// These values must stay in step with TestProfile: the format has a full-screen pair, the depth
// format does not clash with it, and the interval is in the caps. Windowed stays 0 from the
// initialiser.
inline PresentParameters FullScreen(uint32_t width = kWidth, uint32_t height = kHeight) {
  PresentParameters p{};
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.EnableAutoDepthStencil = 1;
  p.AutoDepthStencilFormat = D3DFMT_D24S8;
  p.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_ONE;
  return p;
}

// Field order is the vertex layout of D3DFVF_XYZRHW | D3DFVF_DIFFUSE: four floats, then the packed
// colour, 20 bytes in all.
struct ColouredVertex {
  float x, y, z, rhw;
  uint32_t colour;
};

class DeviceFixture : public testing::Test {
 protected:
  void SetUp() override {
    InstallAdapterProfile(TestProfile());
    direct3D = Direct3DCreate8(kSdkVersion);
    ASSERT_NE(direct3D, nullptr);
    PresentParameters p = FullScreen();
    ASSERT_EQ(direct3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &p, &device),
              D3D_OK);
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp failed, so either pointer may still be null.
    if (device) {
      EXPECT_EQ(device->Release(), 0u);
    }
    if (direct3D) {
      EXPECT_EQ(direct3D->Release(), 0u);
    }
    RemoveAdapterProfile();
  }

  // The back buffer's pixels as 0xAARRGGBB words, alpha forced to 0xFF.
  std::vector<uint32_t> ReadBack(uint32_t width = kWidth, uint32_t height = kHeight) {
    std::vector<uint32_t> pixels;
    Surface* back = nullptr;
    EXPECT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    if (!back) return pixels;
    LockedRect locked{};
    EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // If the lock gave no pixels the loop is skipped and the result is empty.
    for (uint32_t y = 0; y < height && locked.pBits; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        uint32_t pixel;
        // Rows lie Pitch bytes apart, which may be more than 4 * width: pixel (2, 3) is at 3 *
        // Pitch + 8.
        std::memcpy(&pixel, static_cast<uint8_t*>(locked.pBits) + y * static_cast<size_t>(locked.Pitch) + 4 * x, 4);
        // The top byte of X8R8G8B8 carries no colour. Setting it lets pixels equal opaque
        // constants such as kRed.
        pixels.push_back(pixel | 0xFF000000u);
      }
    }
    EXPECT_EQ(back->UnlockRect(), D3D_OK);
    back->Release();
    return pixels;
  }

  template <class T>
  VertexBuffer* MakeVertexBuffer(const std::vector<T>& vertices, uint32_t fvf, Pool pool = D3DPOOL_DEFAULT) {
    VertexBuffer* buffer = nullptr;
    const auto bytes = static_cast<uint32_t>(vertices.size() * sizeof(T));
    EXPECT_EQ(device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, fvf, pool, &buffer), D3D_OK);
    uint8_t* data = nullptr;
    // Offset and size 0 lock the whole buffer, which the copy then fills exactly.
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, vertices.data(), bytes);
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    return buffer;
  }

  IndexBuffer* MakeIndexBuffer(const std::vector<uint16_t>& values) {
    IndexBuffer* buffer = nullptr;
    const auto bytes = static_cast<uint32_t>(values.size() * 2);
    EXPECT_EQ(device->CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &buffer), D3D_OK);
    uint8_t* data = nullptr;
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, values.data(), bytes);
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    return buffer;
  }

  // A 2 x 2 A8R8G8B8 texture whose left column is left and right column right.
  Texture* MakeColumnsTexture(uint32_t left, uint32_t right) {
    Texture* texture = nullptr;
    // A managed texture can be locked directly, unlike an ordinary one in the default pool.
    EXPECT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    LockedRect locked{};
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const uint32_t texels[2] = {left, right};
    // Each row takes 8 bytes, two texels, and starts at its own multiple of Pitch.
    for (int row = 0; row < 2; ++row) std::memcpy(static_cast<uint8_t*>(locked.pBits) + row * locked.Pitch, texels, 8);
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    return texture;
  }

  Direct3D* direct3D = nullptr;
  Device* device = nullptr;
};

// The shift binds before the mask: 0xFF336699 with shift 16 gives 0x33, the red.
inline int Channel(uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFF); }

// True when every channel lies within tolerance of the expected colour.
inline bool Near(uint32_t pixel, uint32_t expected, int tolerance = 2) {
  // Blue, green and red. Alpha is left out, as ReadBack forces it to 0xFF. With tolerance 2, an
  // expected 0x7F accepts 0x7D to 0x81, which absorbs rounding in blends.
  for (int shift : {0, 8, 16})
    if (std::abs(Channel(pixel, shift) - Channel(expected, shift)) > tolerance) return false;
  return true;
}

}  // namespace d3d8_test
