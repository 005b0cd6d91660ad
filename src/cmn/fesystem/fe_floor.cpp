/*
 * Draws the floor quad around the origin at the current height and supplies the pair of callbacks
 * that put a stencil mask around the shadow's draw.
 */
#include "cmn/fesystem/fe_floor.h"

#include "cmn/render_qxgl/shadow_object.h"
#include "lib/cmn/render_qxgl/render.h"

namespace {

constexpr int kStateZWrite = 0;
constexpr int kStateDepthTest = 1;
constexpr int kStateBlend = 2;
constexpr int kStateShadowShading = 5;

}  // namespace

void FEFloor::Render() {
  // The quad measures 4000 by 8000 units, and only its height moves.
  const Vector4 corners[4] = {{-kHalfWidth, height, -kHalfDepth, 1},
                              {kHalfWidth, height, -kHalfDepth, 1},
                              {kHalfWidth, height, kHalfDepth, 1},
                              {-kHalfWidth, height, kHalfDepth, 1}};
  CRender::PushGameRenderState(kStateBlend, 1);
  CRender::PushGameRenderState(kStateZWrite, 0);
  CRender::PushGameRenderState(kStateDepthTest, 0);
  if (texture) {
    CRender::DrawTexture(corners, colour, texture, nullptr);
  } else {
    const uint32_t colours[4] = {colour, colour, colour, colour};
    CRender::DrawQuad(corners, colours, nullptr);
  }
  CRender::PopGameRenderState(kStateDepthTest);
  CRender::PopGameRenderState(kStateZWrite);
  CRender::PopGameRenderState(kStateBlend);
}

// Must be paired with AfterShadow, which ends the mask and pops the state pushed here, in reverse
// order; otherwise both would leak into later draws.
void FEFloor::BeforeShadow(CRenderObj*) {
  SHADOW_ResetDrawCount();
  CRender::PushGameRenderState(kStateShadowShading, 0);
  CRender::NextStencilRef();
  CRender::BeginStencilMask();
}

void FEFloor::AfterShadow(CRenderObj*) {
  CRender::EndStencilMask();
  CRender::PopGameRenderState(kStateShadowShading);
}
