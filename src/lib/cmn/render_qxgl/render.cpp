// Least render facade: the device is a record of the host's display modes and
// of the match's render start; nothing is drawn yet.
#include "lib/cmn/render_qxgl/render.h"

#include <vector>

#include "host/system/system.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kColourBits = 16;

struct Device {
  bool exists = false;
  bool fullScreen = false;
  bool frameOpen = false;
  bool initialised = false;
  RenderInitParams init = {0, 0, nullptr, false, 0};
  std::vector<host::DisplayMode> modes;
};

Device device;

}  // namespace

bool CRender::CreateDevice(bool fullScreen) {
  if (device.exists) return true;
  if (!host::system().graphicsAvailable()) {
    PRINT_print(PRINT_GRAPHICS, "CRender::CreateDevice - no graphics device\n");
    return false;
  }
  device.exists = true;
  device.fullScreen = fullScreen;
  device.modes = host::system().displayModes();
  return true;
}

bool CRender::FindDisplayMode(int width, int height) {
  if (!device.exists) return false;
  for (const host::DisplayMode& mode : device.modes)
    if (mode.width == width && mode.height == height && mode.bitsPerPixel == kColourBits) return true;
  return false;
}

void CRender::Shutdown() { device = Device(); }

bool CRender::Init(float width, float height, void* window, bool fullScreen, int flags) {
  if (!device.exists) {
    PRINT_print(PRINT_GRAPHICS, "CRender::Init - no device\n");
    return false;
  }
  device.init = {width, height, window, fullScreen, flags};
  device.initialised = true;
  return true;
}

bool CRender::IsInitialised() { return device.initialised; }

RenderInitParams CRender::InitParams() { return device.init; }

bool CRender::QueryCaps(int code) { return code == 0 && device.exists; }

bool CRender::IsFrameOpen() { return device.frameOpen; }

void CRender::BeginFrame(int) {
  if (device.exists) device.frameOpen = true;
}

void CRender::EndFrame(int) { device.frameOpen = false; }

bool CRender::HasDevice() { return device.exists; }
