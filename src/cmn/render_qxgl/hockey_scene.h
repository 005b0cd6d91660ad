#pragma once
// The least hockey render scene over the main viewport: the rink model and
// the people's figures under the viewport's scene, seen from above centre ice; an optional secondary
// viewport drawn first while its capture count is above 0; the markers and
// delayed primitives queued for the frame.

#include <cstdint>

#include "cmn/render_qxgl/scene_figures.h"
#include "platform/math/vecmath.h"

class CRenderCamera;
class CRenderFastModel;
class CRenderObjFastModel;
class CRenderObjNamedGroup;
class CRenderViewPort;

constexpr int HRS_MARKERS = 16;

struct HRMarker {
  float yaw;
  Vector4 point;
  float scale;
  uint32_t colour;
};

class HockeyRenderScene {
 public:
  HockeyRenderScene(CRenderViewPort* mainViewport, CRenderObjNamedGroup* scene, CRenderCamera* camera);
  ~HockeyRenderScene();
  HockeyRenderScene(const HockeyRenderScene&) = delete;
  HockeyRenderScene& operator=(const HockeyRenderScene&) = delete;

  // Loads the rink model and the figures under the scene and places the
  // camera above centre ice.
  void Load();
  // Frees what Load made (before the scene is deleted).
  void Release();
  // 0 the main viewport, 1 the secondary one; nothing for a missing one.
  void RenderViewport(int which);
  // Queues a marker on the ice for this frame; a full queue drops it.
  void AddMarker(float yaw, const Vector4& point, float scale, uint32_t colour);
  // Empties the frame's queues.
  void ClearDelayed() { markerCount = 0; }

  CRenderViewPort* mainViewport;
  CRenderViewPort* secondaryViewport = nullptr;
  int32_t captureCount = 0;
  HRMarker markers[HRS_MARKERS] = {};
  int markerCount = 0;
  // Markers handed to the scene since it was made, and the last one.
  int markersQueued = 0;
  // Viewports drawn since the scene was made: main, secondary.
  int viewportsDrawn[2] = {};
  HRMarker lastMarker = {};
  SceneFigures figures;

 private:
  CRenderObjNamedGroup* scene;
  CRenderCamera* camera;
  CRenderFastModel* rinkModel = nullptr;
  CRenderObjFastModel* rink = nullptr;
};
