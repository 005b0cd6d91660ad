#pragma once
// An open window context over the in-memory device, on an adapter whose
// capabilities each test may change before the open, and the shader tokens
// the effects of the tests use.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "qxgl/device/device.h"
#include "qxgl/effects/effect.h"
#include "qxgl/effects/effect_writer.h"
#include "qxgl/fake_d3d8.h"

namespace effecttest {

using namespace D3D8;
using qxgltest::Log;

const std::vector<uint32_t> kDeclaration = {0x20000000, 0x40020000, 0xFFFFFFFF};
const std::vector<uint32_t> kVertexShader11 = {0xFFFE0101, 0x00000001, 0x800F0000, 0x90E40000, 0x0000FFFF};
const std::vector<uint32_t> kPixelShader11 = {0xFFFF0101, 0x00000001, 0x800F0000, 0x90E40000, 0x0000FFFF};
const std::vector<uint32_t> kPixelShader14 = {0xFFFF0104, 0x00000001, 0x800F0000, 0x90E40000, 0x0000FFFF};
constexpr uint32_t kFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// A card with vertex and pixel shaders 1.1 and four blend stages.
inline AdapterProfile ShaderCard() {
  AdapterProfile profile = qxgltest::StandardProfile();
  profile.caps.MaxTextureBlendStages = 4;
  profile.caps.TextureOpCaps = (1u << 26) - 1;
  profile.caps.ZCmpCaps = profile.caps.AlphaCmpCaps = 0xFF;
  profile.caps.SrcBlendCaps = profile.caps.DestBlendCaps = 0x1FFF;
  profile.caps.VertexShaderVersion = 0xFFFE0101;
  profile.caps.PixelShaderVersion = 0xFFFF0101;
  profile.caps.MaxStreams = 16;
  return profile;
}

// The same card without any shaders.
inline AdapterProfile FixedFunctionCard() {
  AdapterProfile profile = ShaderCard();
  profile.caps.VertexShaderVersion = 0;
  profile.caps.PixelShaderVersion = 0;
  return profile;
}

// The shader card with the vendor and device ids of the adapter whose pixel
// shaders do not work.
inline AdapterProfile NoWorkingPixelShaderCard() {
  AdapterProfile profile = ShaderCard();
  profile.vendorId = 0x1039;
  profile.deviceId = 0x0330;
  return profile;
}

class EffectTest : public testing::Test {
 protected:
  // Each test opens the device on the card it needs.
  void Open(const AdapterProfile& profile) {
    Log() = {};
    InstallAdapterProfile(profile);
    SetDirect3DCreateFunction(qxgltest::FakeDirect3D::Create);
    ASSERT_TRUE(device.Init());
    context = device.CreateContext();
    context->SetSize(64, 64);
    context->SetWindowMode(QXGL::DeviceContext::kOwnDesktopWindow);
    ASSERT_EQ(context->Open(), 1);
    Log().calls.clear();
    Log().states.clear();
  }
  void TearDown() override {
    device.Shutdown();
    SetDirect3DCreateFunction(nullptr);
    RemoveAdapterProfile();
  }
  static QXGL::ETTObject Build(const std::vector<uint32_t>& words) { return QXGL::ETTObject(words.data(), words.size()); }

  QXGL::Device device;
  QXGL::DeviceContext* context = nullptr;
};

}  // namespace effecttest
