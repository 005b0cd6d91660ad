/*
 * Collects markers during a frame and draws them together when the queue is rendered.
 * RENDER_AddMarker reaches the queue through the one static instance, so a marker sent before
 * Create or after Destroy is dropped. Render empties the list, so a marker must be queued again
 * for each frame it should show.
 */
#include "cmn/render_qxgl/delayed_prim.h"

#include <cmath>

#include "lib/cmn/render_qxgl/render.h"

namespace {

constexpr int kStateViewMode = 4;
constexpr int kScreenView = 2;

CHRDelayedPrim* instance = nullptr;

}  // namespace

CHRDelayedPrim* CHRDelayedPrim::Instance() { return instance; }

CHRDelayedPrim* CHRDelayedPrim::Create() {
  if (!instance) instance = RENDER_New<CHRDelayedPrim>("CHRDelayedPrim");
  return instance;
}

void CHRDelayedPrim::Destroy() {
  CRenderObj::Delete(instance);
  instance = nullptr;
}

void CHRDelayedPrim::Add(const HRMarker& marker) {
  // Returning before the updates below means last and queued cover only accepted markers; a 61st
  // changes neither.
  if (count >= HR_DELAYED_MARKERS) return;
  markers[count++] = marker;
  last = marker;
  ++queued;
}

void CHRDelayedPrim::Render() {
  for (int i = 0; i < count; ++i) {
    const HRMarker& marker = markers[i];
    // The pop below tests the same flag, which keeps the state stack balanced.
    if (!marker.keepBlend) CRender::PushGameRenderState(kStateViewMode, kScreenView);
    const float c = std::cos(marker.yaw), s = std::sin(marker.yaw);
    const Matrix4 placement{{c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, marker.position.x, marker.position.y,
                             marker.position.z, 1}};
    CRender::DrawMarker(marker.model, Vector4{0, 0, 0, 1}, marker.scale, marker.colour, &placement);
    if (!marker.keepBlend) CRender::PopGameRenderState(kStateViewMode);
  }
  count = 0;
}

void RENDER_AddMarker(float yaw, const Vector4& position, float scale, uint32_t colour) {
  if (CHRDelayedPrim* queue = CHRDelayedPrim::Instance())
    queue->Add(HRMarker{position, colour, yaw, scale, HR_REPLAY_MARKER_MODEL, 1});
}
