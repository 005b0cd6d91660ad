/*
 * Keeps the depth-of-field parameters in one file-level array, apart from the object, so they can
 * be read and set while no object exists. DepthOfField_Params hands out that array itself, not a
 * copy. A value written through it lasts until the next reset, which constructing the object also
 * performs.
 */
#include "cmn/render_qxgl/depth_of_field.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr float kDefaults[DOF_PARAMS] = {50.0f, 2.0f, 90.0f, 1.0f, -1.0f};

float params[DOF_PARAMS] = {50.0f, 2.0f, 90.0f, 1.0f, -1.0f};
DepthOfFieldRenderObj* instance = nullptr;
CRenderViewPort* mainViewport = nullptr;

}  // namespace

DepthOfFieldRenderObj::DepthOfFieldRenderObj(CRenderViewPort* viewport) {
  instance = this;
  mainViewport = viewport;
  DepthOfField_ResetParams();
}

DepthOfFieldRenderObj::~DepthOfFieldRenderObj() {
  if (instance == this) instance = nullptr;
  mainViewport = nullptr;
}

DepthOfFieldRenderObj* DepthOfFieldRenderObj::Instance() { return instance; }

CRenderViewPort* DepthOfFieldRenderObj::Viewport() { return mainViewport; }

void DepthOfField_ResetParams() { std::copy(std::begin(kDefaults), std::end(kDefaults), params); }

float* DepthOfField_Params() { return params; }
