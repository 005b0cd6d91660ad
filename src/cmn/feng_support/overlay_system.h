#pragma once
// The overlay system and the front-end engine host as the match's render
// frame meets them: the host's 2D pass around the overlays, the host's
// per-frame object update, and the overlay step that advances and draws the
// front-end engine's packages.

#include <cstdint>

#include "cmn/feng_support/fe_host.h"

class OverlaySystem {
 public:
  // The overlay system; null while the match has none.
  static OverlaySystem* Instance();
  // The host's per-frame update of its objects.
  void UpdateObjects(float delta);
  // Unless held, advances the front-end engine by delta x 1200 ticks
  // (truncated) and draws its packages.
  void Step(float delta);

  uint8_t hold = 0;
};
