#include "host/window/video.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/system/system.h"
#include "host/window/x11.h"

namespace host {
namespace {

std::string namedDisplay() {
  const char* x11 = environment("DISPLAY");
  const char* wayland = environment("WAYLAND_DISPLAY");
  std::string named;
  if (x11 && *x11) named = std::string("DISPLAY=") + x11;
  if (wayland && *wayland) named += (named.empty() ? "" : ", ") + std::string("WAYLAND_DISPLAY=") + wayland;
  return named;
}

// A hint the render device cannot do without: an environment variable of
// the same name must not undo it, as it would undo a hint of normal priority.
void requireHint(const char* name, const char* value) { SDL_SetHintWithPriority(name, value, SDL_HINT_OVERRIDE); }

bool startSubsystems(Uint32 flags, const char* caller) {
  if (!displayPresent()) {
    requireHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  }
  // Joystick events must reach the game while its window is in the background.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // Window surfaces get their OpenGL through EGL, as the render device's
  // other contexts do: GLX beside a current EGL context fails on X11.
  requireHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  // The device draws into the window's OpenGL surface itself: a surface of
  // SDL's own renderer would take the window's context from it.
  requireHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // SDL would turn SIGINT and SIGTERM into a quit event, which the game's
  // message loop has no use for: they keep their default action, so the
  // process can be stopped from outside at any time.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if ((SDL_WasInit(flags) & flags) == flags) return true;
  if (SDL_InitSubSystem(flags) != 0) {
    std::fprintf(stderr, "%s - %s\n", caller, SDL_GetError());
    return false;
  }
  if (flags & SDL_INIT_VIDEO) installXErrorHandler();
  // A display was named but none could be opened: SDL went on without one.
  if ((flags & SDL_INIT_VIDEO) && displayPresent() && videoIsHeadless())
    std::fprintf(stderr, "%s - no display could be opened (%s): the game runs headless\n", caller,
                 namedDisplay().c_str());
  return true;
}

}  // namespace

bool startVideo() { return startSubsystems(SDL_INIT_VIDEO, "startVideo"); }

bool startInputDevices() {
  return startSubsystems(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER, "startInputDevices");
}

bool videoIsHeadless() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "offscreen") == 0;
}

void stopVideo() {
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_VIDEO);
}

}  // namespace host
