#pragma once
// The render device of the front-end and overlay tests: the headless GL
// device of a host adapter profile (32-bit back buffer unless a profile is
// given), opened at a size and taken down with everything the render library
// keeps between devices (textures, allocators, profile, capabilities).

#include <gtest/gtest.h>

#include "host/d3d8/adapter_profile.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"

// The host's adapter with a 32-bit desktop mode, so back buffers read back as X8R8G8B8.
inline D3D8::AdapterProfile RenderDevice_ScreenProfile() {
  D3D8::AdapterProfile profile = D3D8::HostAdapterProfile();
  profile.currentMode.Format = D3D8::D3DFMT_X8R8G8B8;
  return profile;
}

// Use with ASSERT_NO_FATAL_FAILURE.
inline void RenderDevice_Open(int width, int height,
                              const D3D8::AdapterProfile& profile = RenderDevice_ScreenProfile()) {
  D3D8::InstallAdapterProfile(profile);
  ASSERT_TRUE(CRender::CreateDevice(false));
  ASSERT_TRUE(CRender::Init(static_cast<float>(width), static_cast<float>(height), nullptr, false, 0));
}

inline void RenderDevice_Close() {
  CTextureManager::Destroy();
  CRender::Shutdown();
  QXGL::SetAllocFunction(nullptr);
  QXGL::SetFreeFunction(nullptr);
  D3D8::RemoveAdapterProfile();
  QXGL::ForgetCaps();
}
