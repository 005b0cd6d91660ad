#pragma once
// One OpenGL 3.3 core context: without a window, an EGL context on Mesa's
// surfaceless platform, which draws only into framebuffer objects; with a
// window on a display, the window's own context, which also shows frames.

#include <string>

#include "host/d3d8/direct3d.h"

namespace host {
struct WindowGlContext;
}

namespace D3D8 {

class GlContext {
 public:
  // Null when EGL, the surfaceless platform or a 3.3 core context is missing
  // (the reason goes to the device's debug output).
  static GlContext* Create();
  // The window's context; null on the off-screen display or when the window
  // has none (the window layer says why).
  static GlContext* CreateForWindow(host::Window* window);
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  // Makes this context current on the calling thread (nothing when it is).
  bool MakeCurrent();
  // Whether the context draws into a window, which Show then updates.
  bool HasWindow() const { return window != nullptr; }
  // The size of the window's surface; false without a window or once it is gone.
  bool WindowSize(int* width, int* height) const;
  // Shows the window's surface at every interval-th refresh (0: at once).
  bool Show(int interval);

 private:
  GlContext(void* context, host::WindowGlContext* window) : context(context), window(window) {}
  void* context;
  host::WindowGlContext* window;
};

// The driver's names and limits, from a short-lived context; empty names and
// a zero size when no context can be made.
struct GlDriverInfo {
  std::string vendor, renderer, version;
  int maxTextureSize = 0;
  bool s3tc = false;
};
GlDriverInfo ProbeGlDriver();

// A line on the device's debug output (direct3d.h), prefixed "d3d8: ".
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace D3D8
