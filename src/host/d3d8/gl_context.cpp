#include "host/d3d8/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>
#include <link.h>
#include <malloc.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/d3d8/gl.h"
#include "host/window/window_gl.h"

namespace D3D8 {
namespace {

void StandardErrorOutput(const char* text) { std::fputs(text, stderr); }

DebugOutput debugOutput = StandardErrorOutput;

// The surfaceless display: initialised while any context of it lives, and
// terminated with the last one, so that the driver's threads end with the
// devices rather than at the exit of the process.
EGLDisplay surfaceless = EGL_NO_DISPLAY;
int liveContexts = 0;

// The CPU rasteriser allocates its bins and the draws' vertex copies afresh
// every frame and frees them at its end. With glibc's default thresholds the
// heap's freed top goes back to the system and is taken again a frame later,
// each time stopping the rasteriser's threads to flush their address maps; a
// heap that keeps what it freed (up to 64 MiB) and serves blocks up to 16 MiB
// itself reuses the same memory frame after frame. Set once, before the first
// context; a heap that has no such thresholds (a sanitizer's) draws the same.
void KeepHeapAcrossFrames() {
  static const bool set = [] {
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    return true;
  }();
  (void)set;
}

// Keeps the driver's libraries loaded once the display is terminated: Mesa
// keeps allocations of its own to the end of the process, which the leak
// checker must still find in a loaded library to pass them over, and the
// next display starts faster.
void PinDriverLibraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const char* name = info->dlpi_name;
        if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium") || std::strstr(name, "libLLVM")))
          dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

EGLDisplay Display() {
  if (surfaceless != EGL_NO_DISPLAY) return surfaceless;
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) {
    DebugPrint("GlContext: EGL has no platform displays\n");
    return EGL_NO_DISPLAY;
  }
  EGLDisplay made = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (made == EGL_NO_DISPLAY || !eglInitialize(made, &major, &minor)) {
    DebugPrint("GlContext: no surfaceless EGL display (0x%x)\n", eglGetError());
    return EGL_NO_DISPLAY;
  }
  PinDriverLibraries();
  surfaceless = made;
  return surfaceless;
}

// After the last context goes the display lets its driver go, and the
// thread its EGL state unless a window's context is still current on it.
void ReleaseDisplay() {
  if (--liveContexts > 0 || surfaceless == EGL_NO_DISPLAY) return;
  eglTerminate(surfaceless);
  if (eglGetCurrentContext() == EGL_NO_CONTEXT) eglReleaseThread();
  surfaceless = EGL_NO_DISPLAY;
}

}  // namespace

void SetDebugOutput(DebugOutput output) { debugOutput = output ? output : StandardErrorOutput; }

void DebugPrint(const char* format, ...) {
  char text[512];
  std::snprintf(text, sizeof text, "d3d8: ");
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text + 6, sizeof text - 6, format, arguments);
  va_end(arguments);
  debugOutput(text);
}

GlContext* GlContext::Create() {
  KeepHeapAcrossFrames();
  EGLDisplay display = Display();
  if (display == EGL_NO_DISPLAY) return nullptr;
  ++liveContexts;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    DebugPrint("GlContext::Create: no desktop OpenGL through EGL\n");
    ReleaseDisplay();
    return nullptr;
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               3,
                               EGL_CONTEXT_MINOR_VERSION,
                               3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) {
    DebugPrint("GlContext::Create: no OpenGL 3.3 core context (0x%x)\n", eglGetError());
    ReleaseDisplay();
    return nullptr;
  }
  GlContext* made = new GlContext(context, nullptr);
  if (!made->MakeCurrent()) {
    delete made;
    return nullptr;
  }
  return made;
}

GlContext* GlContext::CreateForWindow(host::Window* window) {
  KeepHeapAcrossFrames();
  host::WindowGlContext* made = host::createWindowGlContext(window);
  if (!made) return nullptr;
  return new GlContext(host::nativeGlContext(made), made);
}

GlContext::~GlContext() {
  if (window) {
    host::destroyWindowGlContext(window);
    return;
  }
  if (eglGetCurrentContext() == context) eglMakeCurrent(surfaceless, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(surfaceless, context);
  ReleaseDisplay();
}

bool GlContext::MakeCurrent() {
  if (eglGetCurrentContext() == context) return true;
  if (window) return host::makeWindowGlCurrent(window);
  if (eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, context)) return true;
  DebugPrint("GlContext::MakeCurrent: failed (0x%x)\n", eglGetError());
  return false;
}

bool GlContext::WindowSize(int* width, int* height) const {
  if (!window || !host::windowGlSize(window, width, height)) return false;
  // The surface's own size where EGL knows it: the window system may have
  // given the window another size than the one asked for.
  EGLDisplay display = eglGetCurrentDisplay();
  EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
  EGLint surfaceWidth = 0, surfaceHeight = 0;
  if (eglGetCurrentContext() == context && surface != EGL_NO_SURFACE &&
      eglQuerySurface(display, surface, EGL_WIDTH, &surfaceWidth) &&
      eglQuerySurface(display, surface, EGL_HEIGHT, &surfaceHeight) && surfaceWidth > 0 && surfaceHeight > 0) {
    *width = surfaceWidth;
    *height = surfaceHeight;
  }
  return true;
}

bool GlContext::Show(int interval) { return window && host::swapWindowGl(window, interval); }

GlDriverInfo ProbeGlDriver() {
  GlDriverInfo info;
  GlContext* context = GlContext::Create();
  if (!context) return info;
  auto text = [](GLenum name) {
    const GLubyte* value = glGetString(name);
    return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
  };
  info.vendor = text(GL_VENDOR);
  info.renderer = text(GL_RENDERER);
  info.version = text(GL_VERSION);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &info.maxTextureSize);
  GLint extensions = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
  for (GLint i = 0; i < extensions; ++i) {
    const GLubyte* name = glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
    if (name && std::strcmp(reinterpret_cast<const char*>(name), "GL_EXT_texture_compression_s3tc") == 0)
      info.s3tc = true;
  }
  delete context;
  return info;
}

}  // namespace D3D8
