#pragma once
// One OpenGL 3.3 core context without a window surface: an EGL context on
// Mesa's surfaceless platform, which draws only into framebuffer objects.

#include <string>

#include "host/d3d8/direct3d.h"

namespace D3D8 {

class GlContext {
 public:
  // Null when EGL, the surfaceless platform or a 3.3 core context is missing
  // (the reason goes to the device's debug output).
  static GlContext* Create();
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  // Makes this context current on the calling thread (nothing when it is).
  bool MakeCurrent();

 private:
  explicit GlContext(void* context) : context(context) {}
  void* context;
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
