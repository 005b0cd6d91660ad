// replay_demo: a goal's automatic replay in the game itself. The game starts
// headless as `make run` starts it, over the build's default data and with
// user folders of its own, and plays its match; once the first automatic
// replay has run for a while (by default half of a goal's five seconds), that
// frame is written as a TGA screenshot and the match ends. Prints the
// replay's shot kind, clip and speed and the frame written.
//
//   replay_demo [--shot file] [--after ms]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cmn/ai/director/director.h"
#include "cmn/ai/director/director_pacing.h"
#include "cmn/render_qxgl/render_scene.h"
#include "platform/app/game.h"
#include "platform/app/game_main.h"
#include "replay/auto_replay_manager.h"
#include "replay/auto_replay_shot.h"
#include "temp_home.h"

namespace {

struct Demo {
  std::string shot;
  int afterMs = 2500;
  // Frames of the replay so far; each plays a step's length of it in a run without a window.
  int replayFrames = 0;
  bool asked = false;
  // Frames since the screenshot was asked for.
  int waited = 0;
  bool written = false;
};
// A frame is drawn whenever a screenshot is due: one that never comes means no device.
constexpr int kMostFramesToShot = 10;
Demo demo;

// Before each frame of the match: counts the replay's frames, asks for the
// screenshot of the one after the set time, and ends the match once it is written.
void watchReplay() {
  if (demo.written) {
    g_MatchOver = 2;
    return;
  }
  if (demo.asked) {
    demo.written = !RENDER_ScreenshotDue();
    if (!demo.written && ++demo.waited > kMostFramesToShot) g_MatchOver = 2;
    return;
  }
  const CAutoReplayManager* manager = CAutoReplayManager::Get();
  const CAutoReplayShot* shot = manager ? manager->Shot() : nullptr;
  if (!shot || ++demo.replayFrames * DIR_STEP_MS < demo.afterMs) return;
  std::printf("replay_demo - replay shot kind %d, clip %d to %d at %.1f %%, camera mode %d; frame %d of the replay\n",
              shot->kind, shot->clipStart, shot->clipEnd, static_cast<double>(shot->clipSpeed), shot->cameraMode,
              demo.replayFrames);
  std::fflush(stdout);
  if (demo.shot.empty()) {
    demo.written = true;
    return;
  }
  RENDER_ScheduleScreenshot(1, demo.shot.c_str());
  demo.asked = true;
}

int usage() {
  std::fprintf(stderr, "usage: replay_demo [--shot file] [--after ms]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    if (option == "--shot") {
      demo.shot = std::filesystem::absolute(value).string();
    } else if (option == "--after") {
      char* end = nullptr;
      const long ms = std::strtol(value.c_str(), &end, 10);
      if (*end || ms < 0 || ms > 60000) return usage();
      demo.afterMs = static_cast<int>(ms);
    } else {
      return usage();
    }
  }
  // Headless, in user folders of its own, the game folder the build's data.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  TempHome home;
  setenv("HOME", home.root.c_str(), 1);
  std::filesystem::current_path(GELVARO_GAMEDATA_DIR);
  GAME_setframehook(watchReplay);
  char commandLine[] = "";
  const int result = WinMain(nullptr, nullptr, commandLine, 0);
  GAME_setframehook(nullptr);
  if (!demo.written) {
    std::fprintf(stderr, "replay_demo - the match ended without an automatic replay%s\n",
                 demo.asked ? " written" : "");
    return 1;
  }
  if (!demo.shot.empty()) {
    if (!std::filesystem::exists(demo.shot)) {
      std::fprintf(stderr, "replay_demo - the screenshot could not be written to %s\n", demo.shot.c_str());
      return 1;
    }
    std::printf("replay_demo - screenshot written to %s\n", demo.shot.c_str());
  }
  return result;
}
