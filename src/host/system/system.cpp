#include "host/system/system.h"

#include <sys/statvfs.h>

#include <cstdio>
#include <cstdlib>

#include "host/window/video.h"
#include "host/window/window.h"

namespace host {
namespace {

class RealSystem final : public System {
 public:
  // Headless runs use the dummy audio driver, which always opens.
  bool audioOutputAvailable() override { return true; }

  bool freeDiskBytes(const std::string& path, uint64_t* bytes) override {
    struct statvfs fs;
    if (statvfs(path.c_str(), &fs) != 0) return false;
    *bytes = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    return true;
  }

  // Headless runs use the off-screen display, so only a video system that
  // cannot start at all leaves the game without graphics.
  bool graphicsAvailable() override { return startVideo(); }

  std::vector<DisplayMode> displayModes() override { return listDisplayModes(); }

  void messageBox(const char* caption, const char* text) override {
    std::fprintf(stderr, "[%s] %s\n", caption, text);
  }

  [[noreturn]] void exitProcess(int code) override {
    std::fflush(nullptr);
    std::exit(code);
  }
};

RealSystem realSystem;
System* installed = &realSystem;

}  // namespace

System& system() { return *installed; }

void setSystem(System* replacement) { installed = replacement ? replacement : &realSystem; }

void exitProcess(int code) {
  installed->exitProcess(code);
  // A replacement that returned must not let the caller run on.
  std::abort();
}

const char* environment(const char* name) { return std::getenv(name); }

bool displayPresent() {
  const char* x11 = environment("DISPLAY");
  const char* wayland = environment("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace host
