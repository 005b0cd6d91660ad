#include "host/window/window_gl.h"

#include <SDL.h>

#include "host/window/video.h"
#include "host/window/window_record.h"
#include "host/window/x11.h"

namespace host {

struct WindowGlContext {
  SDL_GLContext context;
  Window* window;  // null once the window is gone
  int interval;    // the swap interval last given to the driver, -1 before the first
};

namespace {

// SDL skips a make-current that its own record says is done; another EGL
// display's make-current (the device's surfaceless contexts) changes what is
// current behind its back, so the record is cleared first.
bool makeCurrent(SDL_Window* sdl, SDL_GLContext context) {
  SDL_GL_MakeCurrent(nullptr, nullptr);
  return SDL_GL_MakeCurrent(sdl, context) == 0;
}

}  // namespace

WindowGlContext* createWindowGlContext(Window* window) {
  if (!isWindow(window) || videoIsHeadless()) return nullptr;
  if (!(SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_OPENGL)) {
    SDL_Log("createWindowGlContext - the window has no OpenGL surface");
    return nullptr;
  }
  const unsigned errorsBefore = xErrorCount();
  SDL_GLContext context = SDL_GL_CreateContext(window->sdl);
  if (!context) {
    SDL_Log("createWindowGlContext - %s", SDL_GetError());
    return nullptr;
  }
  int major = 0, minor = 0, profile = 0;
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
  SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
  if (xErrorSince(window->sdl, errorsBefore) || major * 10 + minor < 33 || profile != SDL_GL_CONTEXT_PROFILE_CORE) {
    SDL_Log("createWindowGlContext - no OpenGL 3.3 core context for the window (%d.%d)", major, minor);
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(context);
    return nullptr;
  }
  WindowGlContext* made = new WindowGlContext{context, window, -1};
  window->gl = made;
  return made;
}

void destroyWindowGlContext(WindowGlContext* context) {
  if (!context) return;
  if (context->window) context->window->gl = nullptr;
  if (SDL_GL_GetCurrentContext() == context->context) SDL_GL_MakeCurrent(nullptr, nullptr);
  SDL_GL_DeleteContext(context->context);
  delete context;
}

void* nativeGlContext(const WindowGlContext* context) { return context ? context->context : nullptr; }

bool makeWindowGlCurrent(WindowGlContext* context) {
  if (!context) return false;
  SDL_Window* sdl = context->window ? context->window->sdl : nullptr;
  const unsigned errorsBefore = xErrorCount();
  if (!makeCurrent(sdl, context->context)) {
    SDL_Log("makeWindowGlCurrent - %s", SDL_GetError());
    return false;
  }
  return !xErrorSince(sdl, errorsBefore);
}

bool windowGlSize(const WindowGlContext* context, int* width, int* height) {
  if (!context || !context->window) return false;
  SDL_GL_GetDrawableSize(context->window->sdl, width, height);
  return *width > 0 && *height > 0;
}

bool swapWindowGl(WindowGlContext* context, int interval) {
  if (!context || !context->window) return false;
  SDL_Window* sdl = context->window->sdl;
  // Drivers without vertical sync refuse an interval; the frame still shows.
  if (interval != context->interval && SDL_GL_SetSwapInterval(interval) == 0) context->interval = interval;
  const unsigned errorsBefore = xErrorCount();
  SDL_GL_SwapWindow(sdl);
  if (!xErrorSince(sdl, errorsBefore)) return true;
  SDL_Log("swapWindowGl - the frame was not shown");
  return false;
}

void detachWindowGl(Window* window) {
  if (!window->gl) return;
  // The surface goes with the window: the context stays current without one.
  if (SDL_GL_GetCurrentWindow() == window->sdl) SDL_GL_MakeCurrent(nullptr, window->gl->context);
  window->gl->window = nullptr;
  window->gl = nullptr;
}

}  // namespace host
