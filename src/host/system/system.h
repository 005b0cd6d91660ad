#pragma once
// The operating-system services that the shell reaches directly: the probes of
// start-up, message boxes and the end of the process. The real implementation
// asks the machine; tests install a fake to play a machine without audio, with
// a full disk or without graphics, and to see the process end as an exception.

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct DisplayMode {
  int width;
  int height;
  int bitsPerPixel;
};

class System {
 public:
  virtual ~System() = default;

  // True when an audio output device can be opened.
  virtual bool audioOutputAvailable() = 0;
  // Bytes available to this process on the file system holding path; false when
  // it cannot be measured.
  virtual bool freeDiskBytes(const std::string& path, uint64_t* bytes) = 0;
  // True when a graphics device can be created.
  virtual bool graphicsAvailable() = 0;
  // The display modes the graphics device offers.
  virtual std::vector<DisplayMode> displayModes() = 0;
  // A message box with an OK button: printed to stderr.
  virtual void messageBox(const char* caption, const char* text) = 0;
  // Ends the process with the code.
  [[noreturn]] virtual void exitProcess(int code) = 0;
};

// The installed system (the real one unless a test installed another).
System& system();
// Installs a system; null puts the real one back.
void setSystem(System* replacement);

// Ends the process through the installed system.
[[noreturn]] void exitProcess(int code);

// The value of an environment variable, or null.
const char* environment(const char* name);
// True when a display is named (DISPLAY or WAYLAND_DISPLAY): otherwise the
// host runs headless, on SDL's off-screen video and dummy audio drivers.
bool displayPresent();

}  // namespace host
