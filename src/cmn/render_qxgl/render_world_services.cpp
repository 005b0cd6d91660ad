/*
 * Keeps the highlight state and a copy of the main camera's placement while an override runs.
 * Setting the override saves the live placement, and clearing it writes that copy back, so the two
 * calls belong in pairs.
 */
#include "cmn/render_qxgl/render_world_services.h"

#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_scene.h"
#include "lib/cmn/render_qxgl/viewport.h"

namespace {

struct CameraOverride {
  bool on = false;
  Matrix4 cameraToWorld = g_IdentityMatrix4;
};

CameraOverride g_cameraOverride;
int32_t g_highlightState = 0;

}  // namespace

int32_t RENDER_GetHighlightState() { return g_highlightState; }

void RENDER_SetHighlightState(int32_t state) { g_highlightState = state; }

void RENDER_SetCameraOverride() {
  g_cameraOverride.on = true;
  if (const CRenderCamera* camera = RENDER_GetMainCamera()) g_cameraOverride.cameraToWorld = camera->cameraToWorld;
}

void RENDER_ClearCameraOverride() {
  // Without this test, a clear with no override set would move the main camera to the identity
  // matrix.
  if (!g_cameraOverride.on) return;
  g_cameraOverride.on = false;
  if (CRenderCamera* camera = RENDER_GetMainCamera()) camera->cameraToWorld = g_cameraOverride.cameraToWorld;
  g_cameraOverride.cameraToWorld = g_IdentityMatrix4;
}

bool RENDER_IsCameraOverridden() { return g_cameraOverride.on; }

Vector4 RENDER_GetOverrideCameraPosition() {
  const Matrix4& m = g_cameraOverride.cameraToWorld;
  // Row 3 of the matrix holds the translation.
  return g_cameraOverride.on ? Vector4{m(3, 0), m(3, 1), m(3, 2), 1.0f} : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

PlayerRenderEntry* RenderPlayerList(int index) { return RENDER_GetPlayerObject(index); }
