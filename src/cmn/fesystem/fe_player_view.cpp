#include "cmn/fesystem/fe_player_view.h"

#include "cmn/fesystem/fe_player_manager.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/viewport.h"

namespace {

constexpr float kNear = 10.0f;
constexpr float kFar = 4000.0f;
constexpr float kBackground[3] = {0.18f, 0.22f, 0.30f};

}  // namespace

void FEPLAYER_DrawFrame(FEPlayerManager& manager, int width, int height, bool present) {
  CRenderCamera camera;
  // The camera's axes: x = -z of the world, y up, z (backwards) = +x of the
  // world, tilted down by about 11 degrees, standing at x = 560, y = 190.
  Matrix4 view{{0, 0, -1, 0, -0.19f, 0.98f, 0, 0, 0.98f, 0.19f, 0, 0, 560, 190, 0, 1}};
  view.Invert();
  camera.SetMatrix(view);
  CRenderViewPort viewport(0, 0, static_cast<float>(width), static_cast<float>(height), kNear, kFar, &camera, nullptr,
                           kBackground[0], kBackground[1], kBackground[2]);
  // A frame of its own, so the draw batches start afresh.
  CRender::BeginFrame(0);
  viewport.Begin();
  viewport.Clear();
  manager.Render();
  viewport.End();
  CRender::EndFrame(present ? 1 : 0);
}
