#pragma once
// A camera at the origin looking down +z (clip depth 0..w) for the
// level-of-detail tests.
#include "cmn/render_qxgl/lod_manager.h"

namespace {

constexpr float kViewScale = 2.0f, kViewNear = 1.0f, kViewFar = 10000.0f;

LodView AheadView() {
  LodView view;
  Matrix4& m = view.worldToClip;
  m = g_ZeroMatrix4;
  m(0, 0) = kViewScale;
  m(1, 1) = kViewScale;
  m(2, 2) = kViewFar / (kViewFar - kViewNear);
  m(2, 3) = 1.0f;
  m(3, 2) = -kViewNear * kViewFar / (kViewFar - kViewNear);
  view.nearPlane = kViewNear;
  return view;
}

}  // namespace
