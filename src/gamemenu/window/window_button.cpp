/*
 * Keeps a table of pictures by number and builds buttons that animate through a run of them.
 * GMSetWinArt has to come before GMInitWinButton, which checks the run against the table and gives
 * the animation a pointer into it. After that, winButtonHandler starts the animation in one
 * direction or the other as highlight events arrive.
 */
#include "gamemenu/window/window_button.h"

#include <cstring>

#include "gamemenu/menu_graphics.h"
#include "gamemenu/menu_toolkit.h"
#include "gamemenu/window/window_items.h"
#include "gamemenu/window/window_page.h"
#include "platform/runtime/print.h"

namespace {

Shape* const* artTable = nullptr;
int artCount = 0;

constexpr int kAnimationGraphic = 0;
constexpr int kHitGraphic = 1;
constexpr int kAnimBackwards = 1;

int winButtonHandler(GMItem* item, int event) {
  if (!item || item->graphicCount <= kAnimationGraphic) return 0;
  GMGraphic* animation = &item->graphics[kAnimationGraphic];
  if (event == GM_EV_HIGHLIGHT) {
    GMStartAnimation(animation, 0);
    return 1;
  }
  if (event == GM_EV_UNHIGHLIGHT) {
    GMStartAnimation(animation, kAnimBackwards);
    return 1;
  }
  return 0;
}

}  // namespace

void GMSetWinArt(Shape* const* pictures, int count) {
  // Pointer and count are emptied together, so a count above 0 implies a table and GMWinArt needs
  // to check only the index.
  artTable = pictures && count > 0 ? pictures : nullptr;
  artCount = artTable ? count : 0;
}

Shape* GMWinArt(int index) { return index >= 0 && index < artCount ? artTable[index] : nullptr; }

bool GMInitWinButton(GMItem* item, int artIndex, int frames, int x, int y, int hitX, int hitY, int hitWidth,
                     int hitHeight) {
  // Subtracting frames, instead of adding it to artIndex, avoids overflow with large numbers.
  // Pictures 300 with 8 frames need a count of at least 308.
  if (!item || frames < 1 || artIndex < 0 || artIndex > artCount - frames) {
    PRINT_print(PRINT_GENERAL, "GMInitWinButton - art %d to %d is not in the table\n", artIndex, artIndex + frames - 1);
    return false;
  }
  if (!GMInitButtonItem(item, x, y, 2, nullptr)) return false;
  std::memcpy(item->tag, "BTN", 4);
  item->soundRow = GM_WIN_BUTTON_SOUND_ROW;
  item->flags |= GM_AUTO_REPEAT;
  item->windowHandler = winButtonHandler;
  item->kindHandler = winButtonHandler;
  GMInitAnimation(&item->graphics[kAnimationGraphic], GMG_MASK_ALWAYS, 0, 0, 0, 0, frames, 0, &artTable[artIndex],
                  GM_WIN_BUTTON_TICKS, nullptr, item, 255, 1);
  // Mask 0: hit-tested, never drawn.
  GMInitRectItem2(&item->graphics[kHitGraphic], 0, 1, 0, hitX, hitY, hitWidth, hitHeight, 0, 0);
  GMRefreshItem(item);
  return true;
}
