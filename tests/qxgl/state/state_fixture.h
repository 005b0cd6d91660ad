#pragma once
// An open window context over the in-memory device whose calls the tests
// count, with the logs emptied once the open has written its states.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "qxgl/caps/caps.h"
#include "qxgl/device/device.h"
#include "qxgl/state/call_cache.h"
#include "qxgl/fake_d3d8.h"

namespace statetest {

using namespace D3D8;
using qxgltest::Log;

class StateTest : public testing::Test {
 protected:
  virtual AdapterProfile Profile() {
    AdapterProfile profile = qxgltest::StandardProfile();
    profile.caps.MaxTextureBlendStages = 4;
    return profile;
  }
  // False: the context is made but left for the test to open.
  virtual bool OpensContext() const { return true; }
  void SetUp() override {
    Log() = {};
    InstallAdapterProfile(Profile());
    SetDirect3DCreateFunction(qxgltest::FakeDirect3D::Create);
    device.UseAlternateCaps();
    ASSERT_TRUE(device.Init());
    context = device.CreateContext();
    context->SetSize(64, 64);
    context->SetWindowMode(QXGL::DeviceContext::kOwnDesktopWindow);
    if (!OpensContext()) return;
    ASSERT_EQ(context->Open(), 1);
    ClearLogs();
  }
  // The call cache and the capability record outlive a device: each test
  // starts from the run's first values.
  void TearDown() override {
    device.Shutdown();
    SetDirect3DCreateFunction(nullptr);
    RemoveAdapterProfile();
    QXGL::TheCallCache() = QXGL::CallCache{};
    QXGL::ForgetCaps();
  }
  static void ClearLogs() {
    Log().states.clear();
    Log().calls.clear();
    Log().lights.clear();
    Log().worlds.clear();
    Log().userVertices.clear();
    Log().vertexConstants.clear();
  }
  static size_t CallsNamed(const std::string& name) {
    return static_cast<size_t>(std::count_if(Log().calls.begin(), Log().calls.end(),
                                             [&](const qxgltest::FakeDeviceCall& c) { return c.name == name; }));
  }
  // Writes of one render state, in order.
  static std::vector<uint32_t> StateWrites(RenderStateType state) {
    std::vector<uint32_t> values;
    for (const auto& [written, value] : Log().states)
      if (written == state) values.push_back(value);
    return values;
  }

  QXGL::Device device;
  QXGL::DeviceContext* context = nullptr;
};

}  // namespace statetest
