/*
 * Turns X server errors into a counter that callers compare before and after their requests, and
 * reads a window's pixels back from the screen. The handler, once installed, logs and counts each
 * error it receives. A caller takes xErrorCount, makes its requests, then asks xErrorSince, which
 * waits for the server before comparing. readXWindow follows the same pattern around its image
 * request.
 */
#include "host/window/x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstring>

namespace host {
namespace {

std::atomic<unsigned> errors{0};

// Xlib calls this while it reads from the connection, so it must send no requests of its own; Xlib
// ignores the result.
int reportXError(Display* display, XErrorEvent* event) {
  char text[128] = "";
  XGetErrorText(display, event->error_code, text, sizeof text);
  SDL_Log("X error - %s (request %u.%u, resource 0x%lx): the call fails", text, event->request_code,
          event->minor_code, event->resourceid);
  ++errors;
  return 0;
}

bool x11Of(SDL_Window* window, Display** display, ::Window* handle) {
  SDL_SysWMinfo info;
  // SDL checks this version before it fills the structure, so it must be set first.
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  *display = info.info.x11.display;
  *handle = info.info.x11.window;
  return true;
}

// The channel of a pixel under a mask, widened to 8 bits.
uint32_t channel(unsigned long pixel, unsigned long mask) {
  // Without this an empty mask would never end the search for its lowest bit.
  if (!mask) return 0;
  int shift = 0;
  while (!(mask >> shift & 1)) ++shift;
  const unsigned long top = mask >> shift;
  // Scales by the mask's largest value, so a full channel gives 255: for mask 0x07E0 the shift is
  // 5 and top is 63, and a value of 32 becomes 32 * 255 / 63 = 129.
  return static_cast<uint32_t>(((pixel & mask) >> shift) * 255 / top);
}

}  // namespace

void installXErrorHandler() {
  // Null until SDL's video has started, so a call before that installs nothing.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && std::strcmp(driver, "x11") == 0) XSetErrorHandler(reportXError);
}

unsigned xErrorCount() { return errors.load(); }

bool xErrorSince(SDL_Window* window, unsigned errorsBefore) {
  Display* display = nullptr;
  ::Window handle = 0;
  // Requests are buffered and errors come back later; without the sync a failure could be counted
  // after the comparison. The count is shared, so an error from another window in the same span
  // counts too.
  if (x11Of(window, &display, &handle)) XSync(display, False);
  return errors.load() != errorsBefore;
}

// The outputs are written only on success.
bool readXWindow(SDL_Window* window, std::vector<uint32_t>* pixels, int* width, int* height) {
  Display* display = nullptr;
  ::Window handle = 0;
  XWindowAttributes attributes;
  if (!x11Of(window, &display, &handle) || !XGetWindowAttributes(display, handle, &attributes)) return false;
  // What the screen shows where the window lies: read from the root window,
  // which also holds what covers the window.
  ::Window child = 0;
  int x = 0, y = 0;
  XWindowAttributes root;
  // XGetImage fails for an area reaching past the root window, so this is checked first: a window
  // 800 wide at x = 1200 ends at 2000 and is refused on a root 1920 wide.
  if (attributes.map_state != IsViewable || !XGetWindowAttributes(display, attributes.root, &root) ||
      !XTranslateCoordinates(display, handle, attributes.root, 0, 0, &x, &y, &child) || x < 0 || y < 0 ||
      x + attributes.width > root.width || y + attributes.height > root.height) {
    SDL_Log("readXWindow - the window is not wholly on the screen (%dx%d at %d,%d, state %d)", attributes.width,
            attributes.height, x, y, attributes.map_state);
    return false;
  }
  const unsigned errorsBefore = xErrorCount();
  XImage* image = XGetImage(display, attributes.root, x, y, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image || xErrorSince(window, errorsBefore)) {
    // An image can exist although an error was counted, and it must still be freed.
    if (image) XDestroyImage(image);
    SDL_Log("readXWindow - the screen cannot be read");
    return false;
  }
  *width = attributes.width;
  *height = attributes.height;
  pixels->resize(static_cast<size_t>(*width) * static_cast<size_t>(*height));
  for (int row = 0; row < *height; ++row)
    for (int column = 0; column < *width; ++column) {
      const unsigned long pixel = XGetPixel(image, column, row);
      (*pixels)[static_cast<size_t>(row) * static_cast<size_t>(*width) + static_cast<size_t>(column)] =
          channel(pixel, image->red_mask) << 16 | channel(pixel, image->green_mask) << 8 |
          channel(pixel, image->blue_mask);
    }
  XDestroyImage(image);
  return true;
}

}  // namespace host
