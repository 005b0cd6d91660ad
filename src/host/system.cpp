#include "host/system.h"

#include <sys/statvfs.h>

#include <cstdio>
#include <cstdlib>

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

  // Headless runs render off screen, so a device can always be made.
  bool graphicsAvailable() override { return true; }

  // The fixed mode list of the off-screen display.
  std::vector<DisplayMode> displayModes() override {
    return {{640, 480, 16},  {800, 600, 16},   {1024, 768, 16},  {1280, 1024, 16},
            {1600, 1200, 16}, {640, 480, 32},  {800, 600, 32},   {1024, 768, 32},
            {1280, 1024, 32}, {1600, 1200, 32}};
  }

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

}  // namespace host
