/*
 * Measures and draws the box that names a saved picture. The width measured here sizes a 2D item,
 * and the draw routine reads it back from that item to lay out the box. Both use the menu font, so
 * measuring and drawing agree.
 */
#include "gamemenu/screenshot_notice.h"

#include <algorithm>

#include "cmn/feng_support/hud_panels.h"
#include "cmn/feng_support/overlay_text.h"
#include "cmn/render_qxgl/screen_2d.h"
#include "gamemenu/menu_widgets.h"

namespace {

constexpr int kTitleWord = 838;
constexpr int kIconSize = 48;
constexpr float kItemDepth = -100.0f;
constexpr int kPathCapacity = 256;
constexpr int kBottomAligned = 0x20;

float textWidth(const char* text) { return RENDER_FontTextWidth(GMMenuFont(), text); }

}  // namespace

int GMScreenshotNoticeWidth(const char* path) {
  const float widest = std::max(textWidth(path ? path : ""), textWidth(OVERLAY_Word(kTitleWord)));
  // A path 100 wide with a title 80 wide gives 100 + 48 + 32 = 180.
  return static_cast<int>(widest) + kIconSize + 32;
}

void GMDrawScreenshotNotice(Screen2DItem* item, void* userData) {
  const char* path = static_cast<const char*>(userData);
  const float width = static_cast<float>(item ? item->width : 0);
  char shown[kPathCapacity];
  HUDPANEL_ShortenPath(path, textWidth, shown, sizeof shown);
  // The current font is shared renderer state, so the previous one is kept here and put back at
  // the end.
  CRenderFont* previousFont = RENDER_SetCurrentFont(GMMenuFont());
  RENDER_Set2DDepth(0.0f, 1);
  RENDER_DrawBox(0, 0, width + 32, 58, HUDPANEL_FILL, HUDPANEL_FILL, HUDPANEL_FILL, HUDPANEL_FILL, 0, 1);
  RENDER_FillRect(5, 5, width + 22, 48, HUDPANEL_FILL);
  RENDER_FillRect(5, 3, kIconSize, kIconSize, HUDPANEL_NAME_BLUE);
  RENDER_SetTextColour(HUDPANEL_HEADING_GOLD);
  RENDER_DrawText(kBottomAligned, 56, 27, OVERLAY_Word(kTitleWord));
  RENDER_SetTextColour(HUDPANEL_NAME_BLUE);
  RENDER_DrawText(0, 56, 32, shown);
  RENDER_Set2DDepth(kItemDepth, 1);
  RENDER_SetCurrentFont(previousFont);
}
