// gelvaro-feplayer: the create-player screen's 3D player without the page.
// Reads a script of the player's setter calls, runs the front-end player on
// the headless render device for a number of frames over the default data
// set and writes the last frame as a TGA picture.
//
// Usage: gelvaro-feplayer SCRIPT [--frames N] [--out FILE] [--goalie]
//                         [--size WIDTHxHEIGHT] [--data FOLDER] [--verbose]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cmn/fesystem/fe_player_manager.h"
#include "cmn/fesystem/fe_player_script.h"
#include "cmn/fesystem/fe_player_view.h"
#include "cmn/render_qxgl/screenshot.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"

namespace {

struct Options {
  std::string script;
  std::string out = "player.tga";
  std::string data = GELVARO_GAMEDATA_DIR;
  int frames = 120;
  int width = 640;
  int height = 480;
  bool goalie = false;
  bool verbose = false;
};

int Usage(const char* why) {
  std::fprintf(stderr, "gelvaro-feplayer: %s\n", why);
  std::fprintf(stderr,
               "usage: gelvaro-feplayer SCRIPT [--frames N] [--out FILE] [--goalie] [--size WxH] [--data FOLDER] [--verbose]\n");
  return 2;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--frames" && more) options->frames = std::atoi(argv[++i]);
    else if (a == "--out" && more) options->out = argv[++i];
    else if (a == "--data" && more) options->data = argv[++i];
    else if (a == "--goalie") options->goalie = true;
    else if (a == "--verbose") options->verbose = true;
    else if (a == "--size" && more) {
      if (std::sscanf(argv[++i], "%dx%d", &options->width, &options->height) != 2) return false;
    } else if (a.rfind("--", 0) != 0 && options->script.empty()) options->script = a;
    else return false;
  }
  return !options->script.empty() && options->frames > 0 && options->width >= 16 && options->height >= 16 &&
         options->width <= 4096 && options->height <= 4096;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) return Usage("bad arguments");
  std::ifstream file(options.script);
  if (!file) return Usage(("cannot read " + options.script).c_str());
  std::stringstream text;
  text << file.rdbuf();
  std::vector<FEPlayerCall> calls;
  std::string error;
  if (!FEPLAYER_ParseScript(text.str(), &calls, &error)) {
    std::fprintf(stderr, "gelvaro-feplayer: %s: %s\n", options.script.c_str(), error.c_str());
    return 1;
  }
  if (options.verbose) {
    PRINT_init();
    PRINT_setchannel(PRINT_GENERAL, true);
    PRINT_setchannel(PRINT_GRAPHICS, true);
    PRINT_setdevice(PRINT_DEVICE_CONSOLE, true);
  }
  if (!FEPLAYER_StartHeadless(options.data.c_str(), options.width, options.height)) {
    std::fprintf(stderr, "gelvaro-feplayer: no render device\n");
    return 1;
  }
  CValueClock clock;
  clock.rateA = clock.rateB = FEPlayerManager::kTicksPerSecond;
  FEPlayerManager* manager = FEPlayerManager::Create(0, nullptr, &clock);
  if (!manager) return 1;
  FEPLAYER_Apply(*manager, calls);
  if (options.goalie) manager->SetShownModel(4);
  // The loads arrive in the background; the picture waits for them (10 s at most).
  for (int wait = 0; wait < 1000 && (manager->UniformPending() || manager->FacePending()); ++wait) {
    manager->Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  for (int frame = 0; frame < options.frames; ++frame) {
    // 60 front-end frames a second on the 120-tick clock.
    clock.Advance(FEPlayerManager::kTicksPerSecond / 60);
    manager->Update();
    FEPLAYER_DrawFrame(*manager, options.width, options.height, frame + 1 < options.frames);
  }
  const bool written = SCREENSHOT_Write(options.out);
  FEPLAYER_StopHeadless();
  if (!written) std::fprintf(stderr, "gelvaro-feplayer: %s not written\n", options.out.c_str());
  return written ? 0 : 1;
}
