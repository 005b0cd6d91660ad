#pragma once
// What the window layer keeps of each window (private to src/host/window).

#include <cstdint>
#include <vector>

#include "host/window/window.h"

struct SDL_Window;

namespace host {

struct WindowGlContext;

struct Window {
  SDL_Window* sdl;
  WindowProcedure procedure;
  bool fullScreen;
  bool shown;
  bool minimized;
  WindowGlContext* gl;  // the context drawing into the window's surface, if any
  // The last frame presented into the window (0x00RRGGBB, rows top first).
  std::vector<uint32_t> lastFrame;
  int lastFrameWidth = 0;
  int lastFrameHeight = 0;
};

// Called as the window goes: its context keeps working without a surface.
void detachWindowGl(Window* window);

}  // namespace host
