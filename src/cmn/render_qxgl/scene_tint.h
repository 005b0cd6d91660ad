#pragma once
// The screen tint over the main viewport, as the camera manager asks for it
// through CHRInterface: mode 0 a vignette darkening toward the corners, mode
// 1 the "TINT" texture over the picture between the letterbox bars.

#include <cstdint>

#include "lib/cmn/render_qxgl/render_obj.h"
#include "platform/math/vecmath.h"

class CTexture;

constexpr int HRTINT_VERTICES = 25;

class HRTint : public CRenderObj {
 public:
  static constexpr int kType = 1055;

  explicit HRTint(CTexture* tint) : texture(tint) {}
  // Only while the tint is on and the main viewport is drawn.
  void Render() override;
  int GetType() const override { return kType; }

  CTexture* texture;
  // The vignette as last drawn: screen positions (x, y, 0, 1) and colours.
  Vector4 positions[HRTINT_VERTICES] = {};
  uint32_t colours[HRTINT_VERTICES] = {};
  // The vignette's triangles and quads as last drawn (vertex numbers).
  uint16_t fanIndices[36] = {};
  uint16_t ringIndices[48] = {};
  // The mode-1 quad as last drawn, corners in drawing order.
  Vector4 quad[4] = {};

 private:
  void DrawVignette(float width, float height, uint32_t colourA, uint32_t colourB);
  void DrawTexture(const class CRenderViewPort& viewport, float letterbox);
};
