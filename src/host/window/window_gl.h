#pragma once
// An OpenGL 3.3 core context that draws into a window's own surface, made
// through EGL on X11 as on Wayland (never GLX, which cannot share a thread
// with the render device's other EGL contexts). The render device draws
// with it when a display exists and shows its back buffer by swapping. The
// off-screen display has none: there the device draws without a window.

namespace host {

struct Window;
struct WindowGlContext;

// A context for the window, current on return; null on the off-screen
// display, for a window made without an OpenGL surface, or when the driver
// offers no 3.3 core context (the reason on the debug output).
WindowGlContext* createWindowGlContext(Window* window);
void destroyWindowGlContext(WindowGlContext* context);
// The driver's handle of the context (an EGLContext), to tell whether it is current.
void* nativeGlContext(const WindowGlContext* context);
// Makes the context current with its window's surface, or without a surface
// once the window is gone; false on failure (an X error included).
bool makeWindowGlCurrent(WindowGlContext* context);
// The size in pixels of the window's surface; false once the window is gone.
bool windowGlSize(const WindowGlContext* context, int* width, int* height);
// Shows what was drawn into the window's surface, synchronised to every
// interval-th refresh of the display (0: at once) where the driver can;
// false when the window is gone or the swap fails.
bool swapWindowGl(WindowGlContext* context, int interval);

}  // namespace host
