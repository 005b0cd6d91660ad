#pragma once
// Menu items for the toolkit's tests: a column of buttons 200 x 20, 30
// apart, each a hit-tested rectangle, with ids from firstId.

#include "gamemenu/menu_graphics.h"
#include "gamemenu/menu_toolkit.h"

inline GMItem* MenuRigColumn(int count, int x, int y, GMHandler handler, int firstId, int page = 0) {
  GMItem* items = GMAllocItems(count, 0, page);
  for (int i = 0; i < count; ++i) {
    GMItem& item = items[i];
    item.tag[0] = 'B';
    item.tag[1] = 'T';
    item.tag[2] = 'N';
    item.state = GM_STATE_NORMAL;
    item.soundRow = 27;
    item.flags |= GM_VISIBLE | GM_SELECTABLE | static_cast<uint32_t>((firstId + i) & 0xFF);
    item.x = static_cast<int16_t>(x);
    item.y = static_cast<int16_t>(y + 30 * i);
    item.userHandler = handler;
    item.graphics = GMAllocGraphics(1, 0);
    item.graphicCount = 1;
    GMInitRectItem(item.graphics, 0, 0, 0, GMG_MASK_ALWAYS, 1, 200, 20, 0xFF2040A0u);
  }
  return items;
}
