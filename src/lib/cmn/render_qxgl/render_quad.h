#pragma once
// CRenderObjQuad: a textured quad drawn through a private copy of the
// library's built-in "SingleDrawTexture" method, corners in strip order
// (top-left, top-right, bottom-left, bottom-right). Allocate it with
// RENDER_New so that the method's argument words hold plain addresses.

#include <cstdint>

#include "lib/cmn/render_qxgl/render_obj.h"

class CTexture;
namespace QXGL {
struct ArgumentBlock;
class DynamicModel;
class GeoPrimState;
class RenderMethod;
class TAR;
}  // namespace QXGL

class CRenderObjQuad : public CRenderObj {
 public:
  static constexpr int kArguments = 7;

  CRenderObjQuad() : CRenderObjQuad(0, 0, 0, 0, 0, nullptr) {}
  // The texture may be none.
  CRenderObjQuad(float x, float y, float z, float width, float height, CTexture* texture);
  // The state block, an owned library texture, the draw model, the copied
  // method and the parameters go, in this order.
  ~CRenderObjQuad() override;

  void Render() override;
  int GetType() const override { return kQuad; }

  // Width or height -1 takes the texture's.
  void SetRect(float x, float y, float z, float width, float height);
  void SetUV(float u0, float v0, float u1, float v1);
  // Releases an owned library texture; takes the texture's UV rectangle and
  // its library texture (not owned).
  void SetTexture(CTexture* texture);

  const float* Corner(int i) const { return corners[i]; }
  const float* UV(int i) const { return uv[i]; }
  QXGL::GeoPrimState* State() const { return state; }
  QXGL::ArgumentBlock* Parameters() const { return parameters; }
  QXGL::TAR* GetTAR() const { return tar; }

  uint32_t colours[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

 private:
  void TakeUVRect(CTexture* from);

  QXGL::ArgumentBlock* parameters = nullptr;
  QXGL::RenderMethod* method = nullptr;
  QXGL::GeoPrimState* state = nullptr;
  bool ownsTexture = false;
  QXGL::TAR* tar = nullptr;
  QXGL::DynamicModel* drawModel = nullptr;
  float corners[4][4] = {};
  CTexture* texture = nullptr;
  // Index count, vertex count, primitive count, data in place: the method's
  // draw takes its primitives from the vertex count, so both counts are 4.
  uint32_t parameterBlock[4] = {4, 4, 0, 0};
  float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
};
