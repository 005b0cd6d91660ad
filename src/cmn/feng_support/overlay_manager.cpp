// Least overlay manager: created for the match; only the clock is drawn yet.
#include "cmn/feng_support/overlay_manager.h"

#include "cmn/feng_support/overlay_clock.h"
#include "platform/image/font.h"

namespace {
bool created = false;
}

void OverlayManagerInit() {
  created = true;
  OVERLAY_ShowClock();
}

bool OverlayManagerExists() { return created; }

Font* OVERLAY_IngameFont() { return FONT_builtin(); }
