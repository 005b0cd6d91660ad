#pragma once
// The match's overlays: scoreboard, clock, messages and other 2D items drawn over the scene.

void OverlayManagerInit();
bool OverlayManagerExists();
