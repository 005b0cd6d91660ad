#include "host/d3d8/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "host/d3d8/gl.h"

namespace D3D8 {
namespace {

void StandardErrorOutput(const char* text) { std::fputs(text, stderr); }

DebugOutput debugOutput = StandardErrorOutput;

// The surfaceless display, initialised once per process and kept: Mesa keeps
// its driver loaded to the end anyway.
EGLDisplay Display() {
  static EGLDisplay display = [] {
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
    return made;
  }();
  return display;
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
  EGLDisplay display = Display();
  if (display == EGL_NO_DISPLAY) return nullptr;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    DebugPrint("GlContext::Create: no desktop OpenGL through EGL\n");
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
    return nullptr;
  }
  GlContext* made = new GlContext(context);
  if (!made->MakeCurrent()) {
    delete made;
    return nullptr;
  }
  return made;
}

GlContext::~GlContext() {
  EGLDisplay display = Display();
  if (eglGetCurrentContext() == context) eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display, context);
}

bool GlContext::MakeCurrent() {
  if (eglGetCurrentContext() == context) return true;
  if (eglMakeCurrent(Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, context)) return true;
  DebugPrint("GlContext::MakeCurrent: failed (0x%x)\n", eglGetError());
  return false;
}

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
