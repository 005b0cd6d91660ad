#pragma once
// The floor the front end's player stands on: a flat textured quad drawn
// with blending on and depth writes and tests off, so the player's shadow
// and reflection lie on it. Its height follows the model's ground.

#include <cstdint>

#include "lib/cmn/render_qxgl/render_obj.h"

class CTexture;

class FEFloor : public CRenderObj {
 public:
  static constexpr int kType = 1036;
  static constexpr float kHalfWidth = 2000.0f;
  static constexpr float kHalfDepth = 4000.0f;
  static constexpr float kStartHeight = -150.0f;

  void Render() override;
  int GetType() const override { return kType; }
  // The stencil callbacks the player's shadow is drawn between: each floor
  // pixel takes at most one shadow a frame, and the frame's shadow draws
  // start a new allowance.
  static void BeforeShadow(CRenderObj* shadow);
  static void AfterShadow(CRenderObj* shadow);

  CTexture* texture = nullptr;  // none: the colour alone
  float height = kStartHeight;
  uint32_t colour = 0xB2FFFFFFu;  // ARGB: white at alpha 178
  // The two stored values of the floor's settings.
  float settingA = 0.3f;
  float settingB = 1.0f;
  uint8_t iceWear = 0;
};
