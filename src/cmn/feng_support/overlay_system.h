#pragma once
// The overlay system: the front-end engine set up for the match (the host
// with no pad or mouse input, the front-end renderer in in-game mode, the
// overlay art groups, the overlay package archive "ugi/overlay.viv", the
// in-game fonts, the overlay packages' code factories) and the per-frame
// steps the render frame calls: the packages' code, then the engine's
// update by the frame time x 1200 units and its render walk.

#include <cstdint>

#include "cmn/feng_support/fe_host.h"

constexpr const char* OVERLAY_ARCHIVE = "ugi/overlay.viv";
constexpr const char* OVERLAY_ART_ARCHIVE = "fe/OV_art.VIV";
constexpr int OVERLAY_START_PACKAGES = 7;
// The packages opened (hidden) at start-up, in order.
extern const char* const OVERLAY_StartPackages[OVERLAY_START_PACKAGES];

class OverlaySystem {
 public:
  // Starts the system once; later calls return the one there is.
  static OverlaySystem* Create();
  // The system, or null while the match has none.
  static OverlaySystem* Instance();
  // Shuts the system down (packages, fonts, archives, art groups, renderer,
  // host) and clears its slot; nothing when there is none.
  static void Destroy();

  // The packages' per-frame code step.
  void UpdatePackages(float delta);
  // Advances the engine by delta x 1200 units (truncated) and renders it.
  void Tick(float delta);
  // The render frame's names of the same two steps; Step does nothing while held.
  void UpdateObjects(float delta) { UpdatePackages(delta); }
  void Step(float delta) {
    if (!hold) Tick(delta);
  }

  uint8_t hold = 0;
  // The engine units of the last tick.
  int32_t lastUnits = 0;

 private:
  OverlaySystem();
  ~OverlaySystem();

  bool madeWords = false;
  bool madeArtGroups = false;
};

// The host's resource resolver for the overlays: the name after the last
// '/' or '\\', without its extension, as an image (art group 2, else 4, else
// 3), a font (the loaded font of that name, else the default font) or a
// model (none yet). The second handle becomes 0. Always true.
bool OverlayResolveResource(FEResourceRequest* request);
