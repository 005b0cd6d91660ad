/*
 * Creates the host's device and carries it through loss, reset and destruction. CreateHostDevice
 * makes the shared core with its GL context first, then the device, whose Start checks the
 * presentation and makes the GL objects and surfaces. Lose starts a countdown that
 * TestCooperativeLevel runs down until the device asks for a reset, and a successful Reset makes
 * it operational again. Kept instance draws are drawn before a loss or reset changes what they
 * use, and the device's own references are dropped before Reset counts those of others.
 */
#include "host/d3d8/host_device.h"

#include <memory>

#include "host/d3d8/host_device_class.h"
#include "host/window/video.h"
#include "host/window/window.h"

namespace D3D8 {

HostDevice::~HostDevice() {
  // Dropped undrawn, before the buffers and states they refer to go.
  keptDraws.clear();
  DropBindings();
  if (renderTarget) renderTarget->Release();
  if (depthStencil) depthStencil->Release();
  // The core is shared and may outlive the device, so its pointer back is cleared.
  core->device = nullptr;
  // Deleting GL names needs the context current. Names still 0, as after a Start that failed
  // early, are ignored by OpenGL.
  if (core->MakeCurrent()) {
    program.Destroy();
    shaderPrograms.Destroy();
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteFramebuffers(1, &presentFramebuffer);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteBuffers(1, &streamingVertices);
    glDeleteBuffers(1, &streamingIndices);
    glDeleteBuffers(1, &instanceMatrices);
  }
  // Null when Start failed before making the surfaces; such a device logs no release.
  if (backBuffer) {
    backBuffer->Release();
    DebugPrint("device released\n");
  }
  if (autoDepthStencil) autoDepthStencil->Release();
  // The context goes after the programs, buffers and surfaces released above.
  core->gl.reset();
  owner->Release();
}

// The caller gets a reference of its own to release. With nothing held, *out becomes null and the
// answer is D3DERR_NOTFOUND.
Result HostDevice::Hand(Surface* held, Surface** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = held;
  if (held) held->AddRef();
  return held ? D3D_OK : D3DERR_NOTFOUND;
}

Result HostDevice::Start(PresentParameters* parameters) {
  const Result checked = CheckPresentation(parameters);
  if (checked != D3D_OK) return checked;
  core->MakeCurrent();
  if (!program.Build()) return D3DERR_NOTAVAILABLE;
  glGenFramebuffers(1, &framebuffer);
  glGenFramebuffers(1, &presentFramebuffer);
  glGenVertexArrays(1, &vertexArray);
  glGenBuffers(1, &streamingVertices);
  glGenBuffers(1, &streamingIndices);
  MakeSurfaces(*parameters);
  DebugPrint("device created: %ux%u, back buffer format %u, %s, depth-stencil format %u, interval 0x%x\n",
             present.BackBufferWidth, present.BackBufferHeight, present.BackBufferFormat,
             present.Windowed ? "windowed" : "full screen",
             present.EnableAutoDepthStencil ? present.AutoDepthStencilFormat : 0,
             present.FullScreen_PresentationInterval);
  return D3D_OK;
}

// Each pointer is cleared after its release, so a second call, as from the destructor after a
// Reset, releases nothing twice.
void HostDevice::DropBindings() {
  for (BaseTexture*& texture : textures) {
    if (texture) texture->Release();
    texture = nullptr;
  }
  for (HostVertexBuffer*& stream : streams) {
    if (stream) stream->Release();
    stream = nullptr;
  }
  if (indices) indices->Release();
  indices = nullptr;
}

Result HostDevice::TestCooperativeLevel() {
  switch (cooperation) {
    case Cooperation::kOperational: return D3D_OK;
    case Cooperation::kLost:
      // With lostAnswers 2, two calls answer D3DERR_DEVICELOST, and the third moves on to
      // D3DERR_DEVICENOTRESET, which stays the answer until a Reset succeeds.
      if (lostAnswers > 0) {
        --lostAnswers;
        return D3DERR_DEVICELOST;
      }
      cooperation = Cooperation::kNotReset;
      DebugPrint("device can be reset\n");
      return D3DERR_DEVICENOTRESET;
    case Cooperation::kNotReset: return D3DERR_DEVICENOTRESET;
  }
  return D3D_OK;
}

void HostDevice::Lose(uint32_t answers, uint32_t failures) {
  BeforeChange();
  cooperation = Cooperation::kLost;
  lostAnswers = answers;
  failingResets = failures;
  inScene = false;
  DebugPrint("device lost\n");
}

Result HostDevice::GetDisplayMode(DisplayMode* mode) {
  if (!mode) return D3DERR_INVALIDCALL;
  if (present.Windowed) {
    *mode = profile.currentMode;
    return D3D_OK;
  }
  // Full screen, the display format is the first one the profile pairs with the back buffer's
  // format, or that format itself when no pair matches.
  Format display = present.BackBufferFormat;
  for (const auto& pair : profile.fullScreenPairs)
    if (pair.second == present.BackBufferFormat) {
      display = pair.first;
      break;
    }
  *mode = {present.BackBufferWidth, present.BackBufferHeight, 60, display};
  return D3D_OK;
}

Result HostDevice::Reset(PresentParameters* parameters) {
  if (!parameters) return D3DERR_INVALIDCALL;
  // Refused this early, a reset changes nothing. Any refusal further down leaves the device
  // without bindings and targets, waiting for another Reset.
  if (cooperation == Cooperation::kLost && lostAnswers > 0) return D3DERR_DEVICELOST;
  BeforeChange();
  // A reset returns every state to its default, bindings included.
  DropBindings();
  if (renderTarget) renderTarget->Release();
  renderTarget = nullptr;
  if (depthStencil) depthStencil->Release();
  depthStencil = nullptr;
  attachedColour = attachedDepth = nullptr;
  const auto refuse = [this](const char* why) {
    cooperation = Cooperation::kNotReset;
    DebugPrint("Reset: refused, %s\n", why);
    return D3DERR_INVALIDCALL;
  };
  // The targets released above may be these same surfaces, so the count is taken only now: 1 is
  // the device's own reference, and more means that someone else holds the surface.
  if (backBuffer->References() > 1 || (autoDepthStencil && autoDepthStencil->References() > 1))
    return refuse("the back buffer or the depth-stencil surface is still held");
  if (core->defaultPoolResources > 0) return refuse("default-pool resources are still alive");
  // Lose sets this count: with 1, the first reset to get this far is refused and the next can
  // pass.
  if (failingResets > 0) {
    --failingResets;
    return refuse("the driver failed it");
  }
  // Checked as a copy, so a refused reset leaves the caller's parameters as they were.
  PresentParameters checked = *parameters;
  if (CheckPresentation(&checked) != D3D_OK) return refuse("the presentation is not offered");
  *parameters = checked;
  backBuffer->Release();
  backBuffer = nullptr;
  if (autoDepthStencil) autoDepthStencil->Release();
  autoDepthStencil = nullptr;
  core->MakeCurrent();
  MakeSurfaces(checked);
  cooperation = Cooperation::kOperational;
  DebugPrint("device reset: %ux%u, back buffer format %u, %s\n", present.BackBufferWidth, present.BackBufferHeight,
             present.BackBufferFormat, present.Windowed ? "windowed" : "full screen");
  return D3D_OK;
}

Result CreateHostDevice(Direct3D* owner, const AdapterProfile& profile, const CreationParameters& creation,
                        PresentParameters* parameters, Device** device) {
  const uint32_t processing = creation.BehaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                                        D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                                        D3DCREATE_MIXED_VERTEXPROCESSING);
  // Exactly one processing flag must be set: clearing the lowest set bit with processing - 1
  // leaves something only when there were two or more.
  if (processing == 0 || (processing & (processing - 1)) != 0) return D3DERR_INVALIDCALL;
  auto core = std::make_shared<DeviceCore>();
  core->compressedUpload = profile.compressedUpload;
  // With a display the device draws into its window's own surface; without
  // one (or when the window has none) into a context of its own.
  host::Window* window = parameters->hDeviceWindow ? parameters->hDeviceWindow : creation.hFocusWindow;
  if (host::isWindow(window) && !host::videoIsHeadless()) core->gl.reset(GlContext::CreateForWindow(window));
  if (!core->gl) core->gl.reset(GlContext::Create());
  if (!core->gl) return D3DERR_NOTAVAILABLE;
  auto* made = new HostDevice(owner, profile, creation, core);
  const Result result = made->Start(parameters);
  if (result != D3D_OK) {
    // Releasing the device undoes a partial start through its destructor, and *device is left
    // unwritten.
    made->Release();
    return result;
  }
  *device = made;
  return D3D_OK;
}

void LoseDevice(Device* device, uint32_t lostAnswers, uint32_t failingResets) {
  // A device of another class, or null, is left alone.
  if (auto* host = dynamic_cast<HostDevice*>(device)) host->Lose(lostAnswers, failingResets);
}

}  // namespace D3D8
