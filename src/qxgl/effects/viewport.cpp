/*
 * Holds the current view and model matrices and derives clipping planes from the current view. The
 * matrices sit in one block reached through a single pointer, which InitMatrices moves to library
 * memory and RemoveMatrices moves back. SetViewMatrices must run before SetModelMatrix, because
 * the model products are built from the stored view. ComputeClipData makes view-space planes, and
 * BoxInView brings world-space boxes into that space with the current view matrix before testing
 * them.
 */
#include "qxgl/effects/viewport.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "geomlib/math/matrix_helpers.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/core/symbol_pool.h"
#include "qxgl/device/device.h"
#include "qxgl/device/render_context.h"
#include "qxgl/views/view.h"

namespace QXGL::ViewPort {
namespace {

// Identity values make the matrices usable before InitMatrices has run.
Matrices ownBlock = [] {
  Matrices block;
  for (Matrix4* m : {&block.projection, &block.view, &block.viewProjection, &block.model, &block.modelView,
                     &block.modelViewProjection})
    MATRIX4_SetIdentity(*m);
  return block;
}();
// Points at ownBlock or at the library's block, never at null; comparing it with ownBlock tells
// whether memory has to be allocated or freed.
Matrices* current = &ownBlock;

struct MatrixSymbol {
  const char* name;
  std::size_t offset;
};

const MatrixSymbol kSymbols[] = {
    {"QXGL::ViewPort::gpProjectionMatrix", offsetof(Matrices, projection)},
    {"QXGL::ViewPort::gpViewMatrix", offsetof(Matrices, view)},
    {"QXGL::ViewPort::gpViewProjectionMatrix", offsetof(Matrices, viewProjection)},
    {"QXGL::ViewPort::gpModelMatrix", offsetof(Matrices, model)},
    {"QXGL::ViewPort::gpModelViewMatrix", offsetof(Matrices, modelView)},
    {"QXGL::ViewPort::gpModelViewProjectionMatrix", offsetof(Matrices, modelViewProjection)},
};

// The plane through a, b and c, turned so that inside holds.
ClipPlane PlaneThrough(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& inside) {
  // The sign of the cross product depends on the order of the corners, so the normal is flipped
  // below when the inside point lies behind it. Callers can then pass corners in either winding.
  Vector3 normal = Cross(b - a, c - a);
  normal.Normalise();
  if (Dot(normal, inside - a) < 0.0f) normal = normal * -1.0f;
  return {normal.x, normal.y, normal.z, -Dot(normal, a)};
}

}  // namespace

// Do not keep the reference across InitMatrices or RemoveMatrices: both can move the block.
Matrices& CurrentMatrices() { return *current; }

bool InitMatrices() {
  if (current == &ownBlock) {
    void* memory = Alloc(sizeof(Matrices), "QXGL::ViewPort matrices");
    if (!memory) {
      Print(0, "QXGL::ViewPort::InitMatrices - no room for the viewport matrices\n");
      return false;
    }
    // The copy carries over the values set so far.
    current = new (memory) Matrices(ownBlock);
  }
  for (const MatrixSymbol& symbol : kSymbols) {
    bool found = false;
    FindGlobalSymbol(symbol.name, found);
    // A name already in the pool is left alone, so a repeated call adds just the ones that are
    // absent.
    if (found) continue;
    if (AddGlobalSymbol(symbol.name, reinterpret_cast<char*>(current) + symbol.offset)) continue;
    Print(0, "QXGL::ViewPort::InitMatrices - could not publish %s\n", symbol.name);
    // One failed symbol undoes the whole set, and the matrices go back to the program's own block.
    RemoveMatrices();
    return false;
  }
  return true;
}

void RemoveMatrices() {
  // The symbols go first because they point into the block freed below.
  for (const MatrixSymbol& symbol : kSymbols) RemoveGlobalSymbol(symbol.name);
  if (current == &ownBlock) return;
  // The values must be saved before the block is freed.
  ownBlock = *current;
  Free(current, sizeof(Matrices));
  current = &ownBlock;
}

// The model products are not refreshed here and still belong to the previous view until
// SetModelMatrix runs.
void SetViewMatrices(const Matrix4& view, const Matrix4& projection) {
  Matrices& m = *current;
  m.view = view;
  m.projection = projection;
  view.Multiply(m.viewProjection, projection);
}

void SetModelMatrix(const Matrix4& model) {
  Matrices& m = *current;
  m.model = model;
  model.Multiply(m.modelView, m.view);
  model.Multiply(m.modelViewProjection, m.viewProjection);
}

void ComputeSideAngles(float fieldOfView, float aspect, const float fractions[4], float angles[4][2]) {
  // The factor is pi / 360, which halves the angle and turns degrees into radians. A field of view
  // of 90 gives t = 1; with an aspect of 2 and full fractions the slopes are -1, 1, 0.5 and -0.5,
  // so the angle spans the width.
  const float t = std::tan(fieldOfView * 0.008726646f);
  const float slopes[4] = {-t * fractions[ClipData::kLeft], t * fractions[ClipData::kRight],
                           t * fractions[ClipData::kTop] / aspect, -t * fractions[ClipData::kBottom] / aspect};
  for (int side = 0; side < 4; ++side) {
    angles[side][0] = slopes[side];
    angles[side][1] = std::cos(std::atan(slopes[side]));
  }
}

bool ComputeClipData(ClipData& data) {
  const View* view = GetCurrentView();
  if (!view) {
    Print(1, "QXGL::ViewPort::ComputeClipData - no current view\n");
    return false;
  }
  ClipView parameters{};
  float minZ = 0.0f, maxZ = 0.0f;
  // The depth range is fetched only because the call returns it; the clip data does not use it.
  view->GetViewport(parameters.x, parameters.y, parameters.width, parameters.height, minZ, maxZ);
  view->GetProjectionParameters(parameters.fieldOfView, parameters.aspect, parameters.nearDistance,
                                parameters.farDistance);
  view->GetOwner()->GetSize(parameters.screenWidth, parameters.screenHeight);
  ComputeClipData(data, parameters);
  return true;
}

void ComputeClipData(ClipData& data, const ClipView& view) {
  const float x0 = std::clamp(view.x, 0.0f, view.screenWidth);
  const float y0 = std::clamp(view.y, 0.0f, view.screenHeight);
  const float x1 = std::clamp(view.x + view.width, 0.0f, view.screenWidth);
  const float y1 = std::clamp(view.y + view.height, 0.0f, view.screenHeight);
  const int clippedWidth = static_cast<int>(x1 - x0);
  const int clippedHeight = static_cast<int>(y1 - y0);
  float* fraction = data.screenFractions;
  // Sizes are compared in whole pixels. A rectangle that fits the screen, or lies wholly off it,
  // keeps full fractions.
  if ((clippedWidth != static_cast<int>(view.width) || clippedHeight != static_cast<int>(view.height)) &&
      clippedWidth > 0 && clippedHeight > 0) {
    const float halfWidth = view.width / 2.0f;
    const float halfHeight = view.height / 2.0f;
    // Each fraction is the distance from the rectangle's centre to the visible edge over half its
    // size. With x = -100, width 400 and a 640 wide screen, the visible part is 0 to 300 and the
    // centre 100, giving left 0.5 and right 1. A fraction turns negative when the cut passes the
    // centre, which moves that edge across the view axis.
    fraction[ClipData::kLeft] = (halfWidth + view.x - x0) / halfWidth;
    fraction[ClipData::kRight] = (x1 - (halfWidth + view.x)) / halfWidth;
    fraction[ClipData::kTop] = (halfHeight + view.y - y0) / halfHeight;
    fraction[ClipData::kBottom] = (y1 - (halfHeight + view.y)) / halfHeight;
  } else {
    for (int side = 0; side < 4; ++side) fraction[side] = 1.0f;
  }

  ComputeSideAngles(view.fieldOfView, view.aspect, fraction, data.sideAngles);

  // Corners top-left, top-right, bottom-right, bottom-left of the near and
  // the far rectangle; the far one is the near one pushed out along the same
  // side angles, so a clipped edge moves both.
  const float left = data.sideAngles[ClipData::kLeft][0];
  const float right = data.sideAngles[ClipData::kRight][0];
  const float top = data.sideAngles[ClipData::kTop][0];
  const float bottom = data.sideAngles[ClipData::kBottom][0];
  // The view looks down negative z, so a corner at a given distance has z = -distance and its
  // slopes scaled by that distance.
  auto corners = [&](float distance, Vector3 (&out)[4]) {
    out[0] = {left * distance, top * distance, -distance};
    out[1] = {right * distance, top * distance, -distance};
    out[2] = {right * distance, bottom * distance, -distance};
    out[3] = {left * distance, bottom * distance, -distance};
  };
  Vector3 nearCorners[4], farCorners[4];
  corners(view.nearDistance, nearCorners);
  corners(view.farDistance, farCorners);
  Vector3 inside{0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 4; ++i) inside = inside + nearCorners[i] + farCorners[i];
  // The mean of the eight corners lies within the frustum and serves to orient all six planes.
  inside = inside * 0.125f;

  ClipPlane* planes = data.planes;
  // Each side plane takes two near corners and one far corner. The near distance must not be 0:
  // the near corners would coincide and leave no normal.
  planes[ClipData::kTopPlane] = PlaneThrough(nearCorners[0], nearCorners[1], farCorners[0], inside);
  planes[ClipData::kBottomPlane] = PlaneThrough(nearCorners[2], nearCorners[3], farCorners[2], inside);
  planes[ClipData::kLeftPlane] = PlaneThrough(nearCorners[3], nearCorners[0], farCorners[0], inside);
  planes[ClipData::kRightPlane] = PlaneThrough(nearCorners[1], nearCorners[2], farCorners[1], inside);
  planes[ClipData::kNearPlane] = PlaneThrough(nearCorners[0], nearCorners[1], nearCorners[2], inside);
  planes[ClipData::kFarPlane] = PlaneThrough(farCorners[0], farCorners[1], farCorners[2], inside);
}

bool AllOutside(int32_t count, const Vector3* points, const ClipPlane& plane) {
  // A point exactly on the plane counts as inside.
  for (int32_t i = 0; i < count; ++i)
    if (plane.x * points[i].x + plane.y * points[i].y + plane.z * points[i].z + plane.d >= 0.0f) return false;
  return true;
}

bool BoxInView(const ClipData& data, const Vector3& minimum, const Vector3& maximum) {
  Vector3 corners[8];
  for (int i = 0; i < 8; ++i) {
    // The three bits of i choose maximum or minimum per axis; i = 5 takes maximum x, minimum y and
    // maximum z.
    const Vector3 corner{(i & 1) ? maximum.x : minimum.x, (i & 2) ? maximum.y : minimum.y,
                         (i & 4) ? maximum.z : minimum.z};
    // The current view matrix has to be the one of the view the clip data came from.
    current->view.TransformPoint(corners[i], corner);
  }
  static constexpr int kOrder[6] = {ClipData::kNearPlane, ClipData::kFarPlane,  ClipData::kTopPlane,
                                    ClipData::kBottomPlane, ClipData::kLeftPlane, ClipData::kRightPlane};
  // The test is conservative: a box outside the frustum but not wholly beyond any single plane
  // still returns true. The order of the planes affects only how early the loop ends.
  for (int plane : kOrder)
    if (AllOutside(8, corners, data.planes[plane])) return false;
  return true;
}

}  // namespace QXGL::ViewPort
