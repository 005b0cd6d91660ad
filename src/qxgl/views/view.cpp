/*
 * Turns a pixel rectangle, a projection and a camera matrix into device state and tests spheres
 * against the resulting volume. SetViewport derives the clip adjustment that SetPerspective reads,
 * and SetOrthographic reads the viewport size, so the viewport has to be set before the
 * projection. These setters only store values; Begin hands them to the device and, through
 * Publish, to the library-wide matrices. Begin and End share viewBeginning and the context's
 * current view to suspend one view and resume it later.
 */
#include "qxgl/views/view.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "geomlib/math/matrix_helpers.h"
#include "host/d3d8/direct3d.h"
#include "qxgl/device/device.h"
#include "qxgl/device/device_context.h"
#include "qxgl/device/render_method_constants.h"
#include "qxgl/effects/viewport.h"

namespace QXGL {
namespace {

// Set while a view begins, so that ending the view it suspends does not
// resume another.
bool viewBeginning = false;

constexpr float kPi = 3.14159265f;

}  // namespace

// A marker address that must not be dereferenced. It tells a view that began with none active
// apart from one whose previous is null because it has not begun or has ended.
View* const View::kNoneActive = reinterpret_cast<View*>(1);

View::View(RenderContext* owner) : owner(owner) {
  MATRIX4_SetIdentity(projection);
  MATRIX4_SetIdentity(view);
  MATRIX4_SetIdentity(viewProjection);
}

void View::ResetClipAdjustment() {
  horizontalScale = verticalScale = 1.0f;
  horizontalShift = verticalShift = 0.0f;
  for (float& fraction : edgeFractions) fraction = 1.0f;
}

// The edges are inclusive pixels. With a 640-wide context, x -100 and w 200 give left 0 and right
// 99, so X is 0 and Width is 100.
void View::SetViewport(float x, float y, float w, float h, float minZ, float maxZ) {
  float contextWidth = 0.0f, contextHeight = 0.0f;
  owner->GetSize(contextWidth, contextHeight);
  float left = x, top = y, right = x + w - 1.0f, bottom = y + h - 1.0f;
  for (float* edge : {&left, &top, &right, &bottom})
    if (*edge < 0.0f) *edge = 0.0f;
  left = std::min(left, contextWidth - 1.0f);
  right = std::min(right, contextWidth - 1.0f);
  top = std::min(top, contextHeight - 1.0f);
  bottom = std::min(bottom, contextHeight - 1.0f);

  viewport.X = static_cast<uint32_t>(left);
  viewport.Y = static_cast<uint32_t>(top);
  // Measured from the truncated X, so a fractional left edge does not lose a pixel: x 10.5 and w
  // 100 end at 109.5, which gives 100.5 and a width of 100.
  const float width = right - static_cast<float>(viewport.X) + 1.0f;
  const float height = bottom - static_cast<float>(viewport.Y) + 1.0f;
  viewport.Width = width > 0.0f ? static_cast<uint32_t>(width) : 0;
  viewport.Height = height > 0.0f ? static_cast<uint32_t>(height) : 0;
  viewport.MinZ = minZ;
  viewport.MaxZ = maxZ;

  if (viewport.Width == 0 || viewport.Height == 0) {
    viewport = {0, 0, 0, 0, 0.0f, 0.0f};
    ResetClipAdjustment();
    return;
  }
  const float spanX = right - left, spanY = bottom - top;
  // A one-pixel column or row has no span to scale by: keep the projection.
  if ((w == spanX && h == spanY) || spanX == 0.0f || spanY == 0.0f) {
    ResetClipAdjustment();
    return;
  }
  // For x -100 and w 200 clipped to 0-99, the scale is 200 / 99, the centre cx is 0 and the shift
  // is 2 * (0 - 49.5) / 99 = -1. The left edge fraction becomes 0 and the right one 0.99 of the
  // half width.
  horizontalScale = w / spanX;
  verticalScale = h / spanY;
  const float cx = x + w / 2.0f, cy = y + h / 2.0f;
  horizontalShift = 2.0f * (cx - (left + spanX / 2.0f)) / spanX;
  verticalShift = -2.0f * (cy - (top + spanY / 2.0f)) / spanY;
  edgeFractions[0] = (cx - left) / (w / 2.0f);
  edgeFractions[1] = (right - cx) / (w / 2.0f);
  edgeFractions[2] = (cy - top) / (h / 2.0f);
  edgeFractions[3] = (bottom - cy) / (h / 2.0f);
}

void View::GetViewport(float& x, float& y, float& width, float& height, float& minZ, float& maxZ) const {
  x = static_cast<float>(viewport.X);
  y = static_cast<float>(viewport.Y);
  width = static_cast<float>(viewport.Width);
  height = static_cast<float>(viewport.Height);
  minZ = viewport.MinZ;
  maxZ = viewport.MaxZ;
}

void View::SetPerspective(float fov, float aspectRatio, float nearZ, float farZ) {
  const float f = fov * kPi / 180.0f;
  // The right-handed perspective with aspect 1, then the clip adjustment.
  const float yScale = 1.0f / std::tan(f / 2.0f);
  // Maps the near plane to depth 0 and the far plane to 1, so the two distances must differ. Near
  // 1 and far 101 give -1.01: at z -101 the result is 102.01 - 1.01 = 101, divided by w 101.
  const float depth = farZ / (nearZ - farZ);
  projection.Set(yScale * horizontalScale, 0, 0, 0,  //
                 0, yScale * verticalScale * aspectRatio, 0, 0,  //
                 -horizontalShift, -verticalShift, depth, -1,  //
                 0, 0, nearZ * depth, 0);
  fieldOfView = fov;
  aspect = aspectRatio;
  nearDistance = nearZ;
  farDistance = farZ;
  kind = kPerspective;
  ViewPort::ComputeSideAngles(fov, aspectRatio, edgeFractions, sidePlanes);
}

void View::SetOrthographic(float nearZ, float farZ) {
  // Off-centre orthographic, right-handed: left 0, right the width, bottom
  // the height, top 0.
  const float width = static_cast<float>(viewport.Width), height = static_cast<float>(viewport.Height);
  // The side planes are left as they were, since IsSphereVisible returns before using them for
  // this kind.
  const float depth = 1.0f / (nearZ - farZ);
  projection.Set(width != 0.0f ? 2.0f / width : 0.0f, 0, 0, 0,  //
                 0, height != 0.0f ? -2.0f / height : 0.0f, 0, 0,  //
                 0, 0, depth, 0,  //
                 width != 0.0f ? -1.0f : 0.0f, height != 0.0f ? 1.0f : 0.0f, nearZ * depth, 1);
  fieldOfView = 0.0f;
  aspect = 1.0f;
  nearDistance = nearZ;
  farDistance = farZ;
  kind = kOrthographic;
}

void View::SetViewMatrix(const Matrix4& matrix) {
  view = matrix;
  if (!active) return;
  // Ending resumes the view this one had suspended, and beginning suspends it again, so the
  // nesting is the same afterwards.
  End();
  Begin();
}

void View::GetProjectionParameters(float& fov, float& aspectRatio, float& nearZ, float& farZ) const {
  fov = fieldOfView;
  aspectRatio = aspect;
  nearZ = nearDistance;
  farZ = farDistance;
}

void View::Clear(uint32_t flags) {
  if (D3D8::Device* device = GetD3DDevice()) device->Clear(0, nullptr, flags & 7, clearColour, clearDepth, 0);
}

void View::Begin() {
  viewBeginning = true;
  View* other = owner->GetCurrentView();
  if (other && other->active) {
    // End clears previous, so the suspended view's own link is saved here and put back.
    // viewBeginning stops that End from resuming a further view.
    View* kept = other->previous;
    other->End();
    other->previous = kept;
    previous = other;
  } else {
    previous = kNoneActive;
  }
  // Recorded after the other view's End, which sets the context's current view to null.
  owner->SetCurrentView(this);
  if (D3D8::Device* device = GetD3DDevice()) {
    // Direct3D 8 resets the viewport when a render target is set, so the viewport is sent after
    // the binding.
    owner->BindRenderTarget();
    device->BeginScene();
    device->SetViewport(&viewport);
  }
  active = 1;
  Publish();
  viewBeginning = false;
}

void View::Publish() {
  ViewPort::SetViewMatrices(view, projection);
  viewProjection = ViewPort::CurrentMatrices().viewProjection;
  RenderMethodConstants* constants = GetRenderMethodConstants();
  if (!constants) return;
  const float width = static_cast<float>(viewport.Width), height = static_cast<float>(viewport.Height);
  float* info = constants->gScreenInfo;
  // The other two values follow from the same width and height, so comparing these two is enough
  // to skip the write. A 640 by 480 viewport gives -320 and -240.
  if (info[0] == -width / 2.0f && info[1] == -height / 2.0f) return;
  info[0] = -width / 2.0f;
  info[1] = -height / 2.0f;
  info[2] = 2.0f / width;
  info[3] = -2.0f / height;
}

void View::End() {
  owner->SetCurrentView(nullptr);
  if (D3D8::Device* device = GetD3DDevice()) device->EndScene();
  active = 0;
  // Copied and cleared first, because the resumed view's Begin runs from here and must find this
  // view inactive. The marker is compared before the pointer is used.
  View* resume = previous;
  previous = nullptr;
  if (!viewBeginning && resume && resume != kNoneActive) resume->Begin();
}

// Works in camera space, with the camera looking along negative z. The matrix is the library's
// current one, not this view's own, so the answer holds for this view only while its matrices are
// the published ones.
int32_t View::IsSphereVisible(const Vector3& centre, float radius) const {
  Vector3 p;
  ViewPort::CurrentMatrices().view.TransformPoint(p, centre);
  if (p.z + nearDistance > radius || -(p.z + farDistance) > radius) return 0;
  if (kind == kOrthographic) return 1;
  // The slope gives the sideways distance past the plane and the cosine turns it into the
  // perpendicular one. With slope 1 and cosine 0.7071, x 10 at z -5 gives 5 * 0.7071 = 3.54, so a
  // radius of 3 is outside. A centre beyond the right plane skips the left test.
  const float a = p.z * sidePlanes[1][0] + p.x;
  if (a > 0.0f) {
    if (radius < a * sidePlanes[1][1]) return 0;
  } else {
    const float b = p.z * sidePlanes[0][0] + p.x;
    if (b < 0.0f && radius < -b * sidePlanes[0][1]) return 0;
  }
  const float c = p.z * sidePlanes[2][0] + p.y;
  if (c > 0.0f) return radius < c * sidePlanes[2][1] ? 0 : 1;
  const float e = p.z * sidePlanes[3][0] + p.y;
  if (e >= 0.0f) return 1;
  return radius < -e * sidePlanes[3][1] ? 0 : 1;
}

View* GetCurrentView() {
  Device* device = GetDevice();
  RenderContext* context = device ? device->GetActiveContext() : nullptr;
  return context ? context->GetCurrentView() : nullptr;
}

}  // namespace QXGL
