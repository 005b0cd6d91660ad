#pragma once
// The check that a frame reaches the window unchanged, for the test of a
// player's first run: with GELVARO_WINDOW_CHECK naming a path prefix, the
// first frame shown after the process receives SIGUSR1 is written as the
// device's back buffer (prefix + "-back.ppm"), as the device put it into the
// window's surface, scaled to the window (prefix + "-presented.ppm"), and as
// the display shows the window after the swap (prefix + "-window.ppm"), each
// a binary PPM. Without the variable nothing is installed and nothing is
// written.

#include <string>

namespace host {
struct Window;
}

namespace D3D8 {

class HostSurface;

class WindowCheck {
 public:
  // Reads the variable and installs the signal handler when it is set.
  WindowCheck();
  // A signal came and nothing was written since.
  bool Requested() const;
  // Before the swap: writes the window surface's back buffer as OpenGL holds it.
  void WritePresented(int width, int height);
  // After the frame is shown: writes the back buffer and the window (a
  // failure goes to the debug output) and waits for the next signal.
  void Write(HostSurface& backBuffer, host::Window* window);

 private:
  std::string prefix;
};

}  // namespace D3D8
