// The device's presentation: which back buffers, formats and intervals it
// takes, and how a frame reaches the window (through the window's OpenGL
// surface, or copied into the window's own), paced by the interval.

#include <algorithm>
#include <chrono>
#include <thread>

#include "host/d3d8/host_device_class.h"
#include "host/window/video.h"
#include "host/window/window.h"

namespace D3D8 {

Result HostDevice::CheckPresentation(PresentParameters* parameters) const {
  PresentParameters& p = *parameters;
  if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY_VSYNC || p.BackBufferCount > 3 ||
      p.MultiSampleType != D3DMULTISAMPLE_NONE)
    return D3DERR_INVALIDCALL;
  if (p.SwapEffect >= D3DSWAPEFFECT_COPY && p.BackBufferCount > 1) return D3DERR_INVALIDCALL;
  host::Window* window = p.hDeviceWindow ? p.hDeviceWindow : creation.hFocusWindow;
  if (p.Windowed) {
    if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = profile.currentMode.Format;
    if (p.BackBufferFormat != profile.currentMode.Format || p.FullScreen_RefreshRateInHz != 0 ||
        p.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT)
      return D3DERR_INVALIDCALL;
    int width = 0, height = 0;
    if ((p.BackBufferWidth == 0 || p.BackBufferHeight == 0) && host::getClientSize(window, &width, &height)) {
      if (p.BackBufferWidth == 0) p.BackBufferWidth = static_cast<uint32_t>(width);
      if (p.BackBufferHeight == 0) p.BackBufferHeight = static_cast<uint32_t>(height);
    }
  } else {
    const bool paired = std::any_of(profile.fullScreenPairs.begin(), profile.fullScreenPairs.end(),
                                    [&](const auto& pair) { return pair.second == p.BackBufferFormat; });
    const uint32_t interval = p.FullScreen_PresentationInterval;
    const bool intervalOffered = interval == D3DPRESENT_INTERVAL_DEFAULT ||
                                 ((interval & (interval - 1)) == 0 && (profile.caps.PresentationIntervals & interval));
    if (!paired || !intervalOffered) return D3DERR_INVALIDCALL;
  }
  if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0 || p.BackBufferWidth > 16384 ||
      p.BackBufferHeight > 16384 || !Contains(profile.renderTargetFormats, p.BackBufferFormat))
    return D3DERR_INVALIDCALL;
  if (p.EnableAutoDepthStencil) {
    const Format depth = p.AutoDepthStencilFormat;
    const bool mismatched =
        std::find(profile.depthStencilMismatches.begin(), profile.depthStencilMismatches.end(),
                  std::make_pair(p.BackBufferFormat, depth)) != profile.depthStencilMismatches.end();
    if (!Contains(profile.depthStencilFormats, depth) || mismatched) return D3DERR_INVALIDCALL;
  }
  if (p.BackBufferCount == 0) p.BackBufferCount = 1;
  return D3D_OK;
}

Result HostDevice::Present(const Rect* source, const Rect* destination, host::Window* windowOverride,
                           const void* dirtyRegion) {
  if (source || destination || windowOverride || dirtyRegion) return D3DERR_INVALIDCALL;
  BeforeChange();
  if (cooperation != Cooperation::kOperational) return D3DERR_DEVICELOST;
  if (inScene) return D3DERR_INVALIDCALL;
  if (core->MakeCurrent()) glFlush();
  ShowFrame();
  return D3D_OK;
}

host::Window* HostDevice::PresentationWindow() const {
  return present.hDeviceWindow ? present.hDeviceWindow : creation.hFocusWindow;
}

void HostDevice::ShowFrame() {
  host::Window* window = PresentationWindow();
  if (!host::isWindow(window) || host::videoIsHeadless()) return;
  // A request that comes during the frame waits for the next one.
  const bool check = windowCheck.Requested();
  const bool shown = core->gl->HasWindow() ? SwapIntoWindow(check) : CopyIntoWindow(window);
  if (!shown) return;
  if (check) windowCheck.Write(*backBuffer, window);
  Pace();
}

int HostDevice::SwapInterval() const {
  switch (present.Windowed ? D3DPRESENT_INTERVAL_DEFAULT : present.FullScreen_PresentationInterval) {
    case D3DPRESENT_INTERVAL_IMMEDIATE: return 0;
    case D3DPRESENT_INTERVAL_TWO: return 2;
    case D3DPRESENT_INTERVAL_THREE: return 3;
    case D3DPRESENT_INTERVAL_FOUR: return 4;
    default: return 1;  // one, and the default of windowed devices
  }
}

bool HostDevice::SwapIntoWindow(bool check) {
  int width = 0, height = 0;
  if (!core->MakeCurrent() || !core->gl->WindowSize(&width, &height)) return false;
  const GLint backWidth = static_cast<GLint>(present.BackBufferWidth);
  const GLint backHeight = static_cast<GLint>(present.BackBufferHeight);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, presentFramebuffer);
  backBuffer->Attach(GL_READ_FRAMEBUFFER);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Row 0 of the back buffer is the top; the window's is the bottom.
  const bool scaled = width != backWidth || height != backHeight;
  glBlitFramebuffer(0, 0, backWidth, backHeight, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                    scaled ? GL_LINEAR : GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  if (check) windowCheck.WritePresented(width, height);
  return core->gl->Show(SwapInterval());
}

bool HostDevice::CopyIntoWindow(host::Window* window) {
  int32_t pitch = 0;
  const bool wide = FormatBitsPerPixel(backBuffer->Desc().Format) == 32;
  return backBuffer->ReadPixels(&frame, &pitch) &&
         host::presentPixels(window, frame.data(), static_cast<int>(present.BackBufferWidth),
                             static_cast<int>(present.BackBufferHeight), pitch,
                             wide ? host::FrameFormat::kXrgb8888 : host::FrameFormat::kRgb565);
}

// Drivers without vertical sync (and the copy into a window surface) show a
// frame at once: the interval is kept by waiting out that many refreshes of
// the display since the last frame as well.
void HostDevice::Pace() {
  const int refreshes = SwapInterval();
  if (refreshes == 0) return;
  const uint32_t hertz = present.FullScreen_RefreshRateInHz ? present.FullScreen_RefreshRateInHz
                         : profile.currentMode.RefreshRate ? profile.currentMode.RefreshRate
                                                           : 60;
  const auto now = std::chrono::steady_clock::now();
  const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(static_cast<double>(refreshes) / hertz));
  // A frame that came late starts the count afresh rather than hurrying the next ones.
  if (nextFrame < now) nextFrame = now;
  std::this_thread::sleep_until(nextFrame);
  nextFrame += period;
}

}  // namespace D3D8
