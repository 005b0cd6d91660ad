/*
 * Draws a textured rectangle by handing seven arguments to a copied library method. The
 * constructor fills the corners and texture coordinates, sets up the blend and depth state, and
 * ties method and arguments together in one parameter block that the draw model renders from. The
 * arguments refer to memory held by the quad, so later changes to rectangle or coordinates need no
 * new setup, while a new texture has to be put into the block again. If the method or the block
 * cannot be had, the quad exists but draws nothing.
 */
#include "lib/cmn/render_qxgl/render_quad.h"

#include <cstring>

#include "lib/cmn/render_qxgl/textures.h"
#include "platform/runtime/print.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/core/symbol_pool.h"
#include "qxgl/methods/render_method.h"
#include "qxgl/models/dynamic_model.h"
#include "qxgl/state/geo_prim_state.h"
#include "qxgl/textures/tar.h"

namespace {

constexpr char kMethodName[] = "SingleDrawTexture";
constexpr char kMvpSymbol[] = "QXGL::ViewPort::gpModelViewProjectionMatrix";
constexpr int32_t kTriangleStrip = 5;
constexpr int32_t kGouraud = 1;
constexpr int32_t kBlendBlend = 1;
constexpr int32_t kCompareLessEqual = 4;
// The arguments in the order of the method's parameter names.
enum Argument { kParameters, kMvp, kState, kTexture, kCoordinates, kColours, kStq };
// One leading 32-bit word, which takes the method's address word, and then the arguments.
constexpr size_t kParameterBytes = sizeof(uint32_t) + CRenderObjQuad::kArguments * sizeof(QXGL::MethodArgument);

void SetArgument(QXGL::ArgumentBlock* block, int argument, uint32_t count, const void* data) {
  block->arguments[argument].count = count;
  block->arguments[argument].data.Set(data);
}

}  // namespace

// The texture member is set before the body runs because SetRect reads it when width or height is
// -1.
CRenderObjQuad::CRenderObjQuad(float x, float y, float z, float width, float height, CTexture* quadTexture)
    : texture(quadTexture) {
  SetRect(x, y, z, width, height);
  TakeUVRect(quadTexture);
  state = RENDER_New<QXGL::GeoPrimState>("QXGL::GeoPrimState");
  if (state) {
    state->SetPrimitiveType(kTriangleStrip);
    state->SetShading(kGouraud);
    state->SetAlphaBlendMode(kBlendBlend);
    state->SetTransparencyMethod(1);
    state->SetTextureEnable(1);
    state->SetDepthTestMethod(kCompareLessEqual);
  }
  tar = quadTexture ? quadTexture->GetTAR() : nullptr;
  QXGL::RenderMethod* builtIn = QXGL::RenderMethod::FindBuiltIn(kMethodName);
  method = builtIn ? RENDER_New<QXGL::RenderMethod>(kMethodName, *builtIn) : nullptr;
  parameters = static_cast<QXGL::ArgumentBlock*>(RenderAllocator().Allocate("CRenderObjQuad parameters",
                                                                            static_cast<int32_t>(kParameterBytes), 0));
  // Leaving here keeps drawModel null, which Render tests; the destructor still releases whichever
  // of the two was made.
  if (!method || !parameters) {
    PRINT_print(PRINT_GRAPHICS, "CRenderObjQuad - no method or no room for its parameters\n");
    return;
  }
  std::memset(parameters, 0, kParameterBytes);
  parameters->reserved = QXGL::AddressWord(method);
  bool found = false;
  void* mvp = QXGL::FindGlobalSymbol(kMvpSymbol, found);
  SetArgument(parameters, kParameters, 1, parameterBlock);
  SetArgument(parameters, kMvp, 1, found ? mvp : nullptr);
  SetArgument(parameters, kState, 1, state);
  SetArgument(parameters, kTexture, 1, tar);
  // The count is 4 for these three, one entry for each corner, and all of them use the same corner
  // order.
  SetArgument(parameters, kCoordinates, 4, corners);
  SetArgument(parameters, kColours, 4, colours);
  SetArgument(parameters, kStq, 4, uv);
  drawModel = RENDER_New<QXGL::DynamicModel>("QXGL::DynamicModel");
  if (drawModel) drawModel->AddGeoprim(parameters);
}

CRenderObjQuad::~CRenderObjQuad() {
  RENDER_Delete(state);
  if (ownsTexture && tar) QXGL::TAR::Delete(tar);
  // The draw model goes before the parameters it was given. The method's address word is given up
  // while the method still exists, and the block is freed last because the loop and that call
  // still read it.
  RENDER_Delete(drawModel);
  if (parameters) {
    for (int a = 0; a < kArguments; ++a) parameters->arguments[a].data.Clear();
    QXGL::ForgetAddressWord(parameters->reserved);
  }
  RENDER_Delete(method);
  RENDER_HeapFree(parameters);
}

void CRenderObjQuad::Render() {
  if (drawModel) drawModel->RenderWithMatrix();
}

void CRenderObjQuad::SetRect(float x, float y, float z, float width, float height) {
  if (width == -1.0f) width = texture ? static_cast<float>(texture->GetWidth()) : 0.0f;
  if (height == -1.0f) height = texture ? static_cast<float>(texture->GetHeight()) : 0.0f;
  // For x 10, y 20, width 30 and height 40 the corners are (10, 20), (40, 20), (10, 60) and (40,
  // 60); the strip makes its two triangles from the first three and the last three.
  const float xs[4] = {x, x + width, x, x + width};
  const float ys[4] = {y, y, y + height, y + height};
  for (int i = 0; i < 4; ++i) {
    corners[i][0] = xs[i];
    corners[i][1] = ys[i];
    corners[i][2] = z;
    corners[i][3] = 1.0f;
  }
}

void CRenderObjQuad::SetUV(float u0, float v0, float u1, float v1) {
  const float us[4] = {u0, u1, u0, u1};
  const float vs[4] = {v0, v0, v1, v1};
  for (int i = 0; i < 4; ++i) {
    uv[i][0] = us[i];
    uv[i][1] = vs[i];
  }
}

void CRenderObjQuad::TakeUVRect(CTexture* from) {
  // Without a texture the full 0 to 1 range stays. The width and height are asked for only because
  // the call returns them.
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1, width = 0, height = 0;
  if (from) from->GetUVRect(&u0, &v0, &u1, &v1, &width, &height);
  SetUV(u0, v0, u1, v1);
}

// The corners keep their size; call SetRect with -1 afterwards to take the new texture's. The old
// library texture is deleted only when owned, and before tar is overwritten.
void CRenderObjQuad::SetTexture(CTexture* newTexture) {
  if (ownsTexture && tar) QXGL::TAR::Delete(tar);
  ownsTexture = false;
  texture = newTexture;
  TakeUVRect(newTexture);
  tar = newTexture ? newTexture->GetTAR() : nullptr;
  if (parameters) SetArgument(parameters, kTexture, 1, tar);
}
