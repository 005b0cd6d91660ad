#pragma once
// What the menu demonstrations share: the render world of the tests over the
// default rink, started and stopped by hand, and their one option,
// "--shot file", which has the last frame written as a TGA screenshot.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "render_world_fixture.h"

// In the fixture's own unnamed namespace: each demonstration is one file.
namespace {

class DemoWorld : public RenderWorldFixture {
 public:
  void TestBody() override {}
  bool Begin() {
    SetUp();
    if (HasFatalFailure()) return false;
    Start(640, 480);
    return !HasFatalFailure();
  }
  void Draw() { Frame(); }
  void End() { TearDown(); }
};

}  // namespace

// Reads the options; with "--shot file" frame `frames` is written to file.
// False (with the usage printed) for anything else.
inline bool DemoOptions(int argc, char** argv, const char* program, int frames, std::string* shot) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option != "--shot" || i + 1 >= argc) {
      std::fprintf(stderr, "usage: %s [--shot file]\n", program);
      return false;
    }
    *shot = argv[++i];
  }
  if (!shot->empty()) setenv("GELVARO_SCREENSHOT", (std::to_string(frames) + ":" + *shot).c_str(), 1);
  return true;
}
