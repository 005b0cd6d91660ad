#pragma once
// The standard menu screen of the tests and the demonstration: menu art in
// plain colours, a title, a button column with its middle button
// highlighted, a spinner, a slider, the comparison panel over fixed team
// statistics, and a message box to push over it.

#include <vector>

#include "gamemenu/menu_graphics.h"
#include "gamemenu/menu_panels.h"
#include "gamemenu/menu_toolkit.h"
#include "gamemenu/menu_widgets.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/image/shape.h"

// A 32-bit picture of one colour, kept in owned.
inline CTexture* MenuDemoPicture(std::vector<CTexture*>* owned, const char* name, int width, int height,
                                 uint32_t argb) {
  Shape* shape = SHAPE_create(width, height, 32, 0, 0, 0, 0, 64);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) SHAPE_setpixel(shape, x, y, 0, argb);
  auto* texture = new CTexture();
  texture->Init(shape, name, true);
  owned->push_back(texture);
  return texture;
}

// The menu art the widgets and panels name; entries 26 and 28 are the two logos.
inline CTextureLibrary* MenuDemoArt(std::vector<CTexture*>* owned) {
  struct Art {
    const char* name;
    int width, height;
    uint32_t argb;
  };
  const Art art[] = {{"AR00", 12, 12, 0xFF808080u}, {"AR01", 12, 12, 0xFFFFFF00u}, {"VL00", 10, 16, 0xFF606060u},
                     {"VL01", 8, 16, 0xFF404040u},  {"VL02", 10, 16, 0xFF606060u}, {"VL03", 10, 16, 0xFFFFFF00u},
                     {"VL05", 10, 16, 0xFFFFFF00u}, {"VK00", 12, 16, 0xFFC0C0C0u}, {"VK01", 12, 16, 0xFFFFD400u},
                     {"PB00", 6, 20, 0xFF3050A0u},  {"PB01", 8, 20, 0xFF203060u},  {"PB02", 6, 20, 0xFF3050A0u},
                     {"FR00", 8, 8, 0xFF5870C8u},   {"FR01", 8, 8, 0xFF5870C8u},   {"FR02", 8, 8, 0xFF5870C8u},
                     {"FR03", 8, 8, 0xFF5870C8u},   {"FR04", 8, 4, 0xFF3850A8u}};
  constexpr int kSlots = 32;
  auto* library = new CTextureLibrary(0, kSlots);
  int slot = 0;
  for (const Art& a : art) library->SetTexture(slot++, MenuDemoPicture(owned, a.name, a.width, a.height, a.argb), false);
  library->SetTexture(26, MenuDemoPicture(owned, "LOGH", 16, 16, 0xFFC02020u), false);
  library->SetTexture(28, MenuDemoPicture(owned, "LOGA", 16, 16, 0xFF20C020u), false);
  return library;
}

// The comparison panel's layout.
inline void MenuDemoLayout() {
  GMLayout& layout = GMUTILLayout();
  layout = GMLayout{};
  layout.MainComparisonGroupX = 330;
  layout.MainComparisonGroupY = 60;
  layout.MainComparisonGroupW = 280;
  layout.MainComparisonGroupH = 200;
  layout.MainComparisonTextYINC = 20;
  layout.MainComparisonSideColor = 0xFFFFFFFFu;
  layout.MainComparisonMiddleColor = 0xFF9FB4FFu;
  layout.MainComparisonTextCenterLine = 140;
  layout.MainComparisonTextSpread = 100;
}

constexpr int MENU_DEMO_BUTTONS = 3;
inline const char* const kMenuDemoOptions[] = {"Off", "Normal", "Fast"};

// Builds and opens the screen on page 0 with its 2D slot; its items.
inline GMItem* MenuDemoScreen() {
  constexpr int kItems = GMUTIL_SCREEN_ITEMS + MENU_DEMO_BUTTONS;
  GMItem* items = GMAllocItems(kItems, 0, 0);
  if (!items) return nullptr;
  GMUTILScreen(items, "Pause", "Main", false, true);
  GMInitLabel(&items[0], 40, 30, 0, "PAUSE", nullptr, 0xFFFFFF00u, false);
  GMUTILPanel(&items[1], 30, 60, 280, 200, true);
  GMInitSpinner(&items[2], 50, 180, 0, "Speed", 100, 0, kMenuDemoOptions, 3, 1, 140, nullptr);
  GMInitSlider(&items[4], 50, 215, 0, "Volume", 60, 12, 200, 11, 7, nullptr);
  for (int i = 5; i < GMUTIL_SCREEN_ITEMS; ++i) GMInitTextItem(&items[i], 0, 0, 0, nullptr);
  const char* words[MENU_DEMO_BUTTONS] = {"Resume", "Options", "Quit"};
  GMItem* buttons = &items[GMUTIL_SCREEN_ITEMS];
  for (int i = 0; i < MENU_DEMO_BUTTONS; ++i)
    GMInitTextButton(&buttons[i], 70, 90 + 26 * i, 0, 200, 20, words[i], false, nullptr, 0);
  GMLinkVertical(buttons, MENU_DEMO_BUTTONS, true);
  GMSetParents(items, kItems, nullptr);
  GMOpenScreen(items, kItems, 0);
  if (GMAddScreenSlot(0, 0, 0, 640, 480) < 0) return nullptr;
  GMSetPageFocus(&buttons[1], 0);
  return items;
}

inline GMItem* MenuDemoMessageBox() {
  GMUTILMessageBoxBegin(0, 0, 640, 480, "Leave the match?", false, 2, nullptr);
  GMUTILMessageBoxAddButton(1, "Yes", false, false);
  GMUTILMessageBoxAddButton(2, "No", false, true);
  return GMUTILMessageBoxEnd();
}
