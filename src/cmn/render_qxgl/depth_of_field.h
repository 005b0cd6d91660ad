#pragma once
// The depth-of-field placeholder in the scene: it keeps the main viewport and
// the five depth-of-field parameters (the last the focus player, -1 none)
// that the cameras, the scripts and render command 26 set; it draws nothing.

#include "lib/cmn/render_qxgl/render_obj.h"

class CRenderViewPort;

constexpr int DOF_PARAMS = 5;

class DepthOfFieldRenderObj : public CRenderObj {
 public:
  // Publishes itself and the viewport, and resets the parameters.
  explicit DepthOfFieldRenderObj(CRenderViewPort* viewport);
  // Clears both globals.
  ~DepthOfFieldRenderObj() override;
  void Render() override {}
  void Update() override {}
  int GetType() const override { return -1; }

  static DepthOfFieldRenderObj* Instance();
  static CRenderViewPort* Viewport();
};

// Back to 50.0, 2.0, 90.0, 1.0 and -1.
void DepthOfField_ResetParams();
// The parameters, DOF_PARAMS of them.
float* DepthOfField_Params();
