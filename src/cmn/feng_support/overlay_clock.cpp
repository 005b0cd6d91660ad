// Only the clock: the scoreboard, messages and menus come with the overlays.
#include "cmn/feng_support/overlay_clock.h"

#include <cstdio>

#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/render_qxgl/screen_2d.h"
#include "lib/cmn/render_qxgl/render.h"

namespace {

constexpr int kClockX = 32;
constexpr int kClockY = 20;
constexpr int kClockWidth = 120;
constexpr int kClockHeight = 16;
constexpr uint32_t kClockColour = 0xFFFFFFFFu;

int clockSlot = -1;

void DrawClock(Screen2DItem*, void*) {
  if (!AI_WorldExists()) return;
  if (!RENDER_GetCurrentFont()) RENDER_SetCurrentFont(CRender::GetDefaultFont());
  char text[32];
  OVERLAY_FormatClock(text, sizeof text);
  RENDER_SetTextColour(kClockColour);
  RENDER_DrawText(0, 0.0f, 0.0f, text);
}

// The layer frees every item at its shutdown: forget the slot then.
void ClockNotify(Screen2DItem*, int removed) {
  if (removed) clockSlot = -1;
}

}  // namespace

int OVERLAY_ShowClock() {
  const Screen2DItem* item = RENDER_Get2DItem(clockSlot);
  if (item && item->draw == DrawClock && item->state != kItemFree && item->state != kItemReleased) return clockSlot;
  clockSlot = RENDER_Add2DItem(kClockX, kClockY, kClockWidth, kClockHeight, DrawClock, ClockNotify, -1, nullptr,
                               SCREEN2D_CLASS_GENERAL, 0);
  return clockSlot;
}

void OVERLAY_HideClock() {
  RENDER_Remove2DItem(clockSlot);
  clockSlot = -1;
}

void OVERLAY_FormatClock(char* text, int size) {
  const int seconds = CLOCK_GetSeconds() < 0 ? 0 : CLOCK_GetSeconds();
  std::snprintf(text, static_cast<size_t>(size), "P%d %d:%02d", CLOCK_GetPeriod() + 1, seconds / 60, seconds % 60);
}
