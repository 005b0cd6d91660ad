// Least overlay manager: created for the match; no overlay is drawn yet.
#include "cmn/feng_support/overlay_manager.h"

#include "platform/image/font.h"

namespace {
bool created = false;
}

void OverlayManagerInit() { created = true; }

bool OverlayManagerExists() { return created; }

Font* OVERLAY_IngameFont() { return FONT_builtin(); }
