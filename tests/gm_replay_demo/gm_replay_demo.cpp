// gm_replay_demo: the instant-replay panel over the default rink. The render
// world with the default data's rink draws its frames through the headless
// render device; the replay panel (a fixed replay clock, buttons from an
// OVART table of plain pictures) lies along the bottom, and the last frame
// is written as a TGA screenshot.
//
//   gm_replay_demo [--shot file]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmn/render_qxgl/screen_2d.h"
#include "demo_world.h"
#include "gamemenu/menu_widgets.h"
#include "replay_demo_panel.h"

namespace {

constexpr int kFrames = 3;

}  // namespace

int main(int argc, char** argv) {
  std::string shot;
  if (!DemoOptions(argc, argv, "gm_replay_demo", kFrames, &shot)) return 2;
  DemoWorld world;
  if (!world.Begin()) {
    std::fprintf(stderr, "gm_replay_demo - the render world could not start\n");
    return 1;
  }
  RENDER_Set2DMode(0);
  std::vector<CTexture*> textures;
  CTextureLibrary* art = MenuDemoArt(&textures);
  GMSetMenuArt(art);
  GMStartToolkit();
  ReplayDemoServices replay;
  const bool opened = ReplayDemoStart(&replay, &textures) && ReplayDemoOpen();
  for (int frame = 1; opened && frame <= kFrames; ++frame) world.Draw();
  ReplayDemoStop();
  GMResetToolkit();
  GMSetMenuArt(nullptr);
  delete art;
  for (CTexture* texture : textures) delete texture;
  world.End();
  if (!opened) {
    std::fprintf(stderr, "gm_replay_demo - the replay panel could not open\n");
    return 1;
  }
  std::printf("gm_replay_demo - %d frames%s\n", kFrames, shot.empty() ? "" : ", screenshot written");
  return 0;
}
