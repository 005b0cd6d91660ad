#pragma once
// A machine for tests: its probes answer what the test sets, its message boxes
// are recorded, and ending the process throws ProcessExit instead.

#include <cstdint>
#include <string>
#include <vector>

#include "host/system/system.h"

struct ProcessExit {
  int code;
};

class FakeSystem : public host::System {
 public:
  bool audio = true;
  bool diskMeasurable = true;
  uint64_t diskBytes = uint64_t{10} << 30;
  bool graphics = true;
  std::vector<host::DisplayMode> modes = {{640, 480, 16},   {800, 600, 16},  {1024, 768, 16},
                                          {1280, 1024, 16}, {1600, 1200, 16}};
  std::vector<std::string> boxes;

  FakeSystem() { host::setSystem(this); }
  ~FakeSystem() override { host::setSystem(nullptr); }

  bool audioOutputAvailable() override { return audio; }
  bool freeDiskBytes(const std::string&, uint64_t* bytes) override {
    *bytes = diskBytes;
    return diskMeasurable;
  }
  bool graphicsAvailable() override { return graphics; }
  std::vector<host::DisplayMode> displayModes() override { return modes; }
  void messageBox(const char* caption, const char* text) override {
    boxes.push_back(std::string(caption) + ": " + text);
  }
  [[noreturn]] void exitProcess(int code) override { throw ProcessExit{code}; }
};
