#pragma once
// What the window layer does through Xlib itself. Errors of the X server
// are reported, never fatal: Xlib's own handler ends the process on the
// first one. With the X11 video driver the window layer installs a handler
// that prints the error and counts it; a call into X fails when an error
// arrived while it ran.

#include <cstdint>
#include <vector>

struct SDL_Window;

namespace host {

// Installs the handler when the video runs on X11 (nothing otherwise).
void installXErrorHandler();

// The errors counted so far.
unsigned xErrorCount();

// Waits until the server has answered every request made for the window,
// then tells whether an error arrived since errorsBefore was read.
bool xErrorSince(SDL_Window* window, unsigned errorsBefore);

// The window's contents as the X server holds them, as 0x00RRGGBB words,
// rows top first; false when the window is not an X11 window or cannot be read.
bool readXWindow(SDL_Window* window, std::vector<uint32_t>* pixels, int* width, int* height);

}  // namespace host
