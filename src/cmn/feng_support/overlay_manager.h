#pragma once
// The match's overlays: scoreboard, clock, messages and other 2D items drawn over the scene.

void OverlayManagerInit();
bool OverlayManagerExists();

struct Font;
// The overlays' in-game font: until the overlays load theirs, the built-in font.
Font* OVERLAY_IngameFont();
