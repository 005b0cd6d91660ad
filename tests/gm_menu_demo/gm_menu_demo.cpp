// gm_menu_demo: the in-game menus over the default rink. The render world
// with the default data's rink draws its frames through the headless render
// device; the standard menu screen (title, comparison panel, button column,
// spinner, slider) is drawn over it, then a message box over both, and the
// last frame is written as a TGA screenshot.
//
//   gm_menu_demo [--shot file]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmn/render_qxgl/screen_2d.h"
#include "demo_world.h"
#include "gamemenu/menu_panels.h"
#include "gamemenu/menu_widgets.h"
#include "menu_demo_screen.h"

namespace {

constexpr int kFrames = 3;

int32_t demoStat(int team, int index) {
  const int32_t stats[2][2] = {{17, 12}, {21, 9}};
  return index < 2 ? stats[team][index] : index == 25 ? 40 : index == 26 ? 3 : 0;
}

// The comparison rows' words until word table 0 holds the menus' words.
const char* demoWord(int n) {
  switch (n) {
    case 272: return "Shots";
    case 74: return "Goals";
    case 525: return "Hits";
    case 305: return "Penalties";
    case 1069: return "Faceoffs won %";
    case 274: return "Penalty minutes";
    case 142: return "Power plays";
    default: return "";
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string shot;
  if (!DemoOptions(argc, argv, "gm_menu_demo", kFrames, &shot)) return 2;
  DemoWorld world;
  if (!world.Begin()) {
    std::fprintf(stderr, "gm_menu_demo - the render world could not start\n");
    return 1;
  }
  RENDER_Set2DMode(0);
  std::vector<CTexture*> textures;
  CTextureLibrary* art = MenuDemoArt(&textures);
  GMSetMenuArt(art);
  GMUTILSetTeamStats(demoStat);
  GMUTILSetWordSource(demoWord);
  MenuDemoLayout();
  GMStartToolkit();
  const bool built = MenuDemoScreen() != nullptr;
  for (int frame = 1; built && frame <= kFrames; ++frame) {
    if (frame == kFrames) MenuDemoMessageBox();
    world.Draw();
  }
  GMCloseScreen(0);
  GMReleaseScreen(0);
  GMResetToolkit();
  GMSetMenuArt(nullptr);
  GMUTILSetTeamStats(nullptr);
  GMUTILSetWordSource(nullptr);
  delete art;
  for (CTexture* texture : textures) delete texture;
  world.End();
  if (!built) {
    std::fprintf(stderr, "gm_menu_demo - the menu screen could not be built\n");
    return 1;
  }
  std::printf("gm_menu_demo - %d frames%s\n", kFrames, shot.empty() ? "" : ", screenshot written");
  return 0;
}
