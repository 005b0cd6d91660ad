#pragma once
// A view: one rendering pass into a render context, with its viewport
// rectangle on the context's target, a projection, a view (camera) matrix
// and a clear colour. Beginning a view binds the context's target, begins
// the scene, sets the viewport and publishes the view's matrices as the
// library's current ones; views nest (beginning one while another is active
// suspends the other, which resumes when the new one ends). A viewport
// clipped by the context's edge keeps the projection the whole viewport
// would have had: the projection is scaled and shifted and the side planes
// move to the clipped edges. Main thread only.

#include <cstdint>

#include "host/d3d8/types.h"
#include "platform/math/vecmath.h"

namespace QXGL {

class RenderContext;

class View {
 public:
  enum ProjectionKind : int32_t { kPerspective = 0, kOrthographic = 1 };
  // The previous-view value of a view that began while none was active.
  static View* const kNoneActive;

  explicit View(RenderContext* owner);

  // Rectangle in pixels (clipped to the context), depth range.
  void SetViewport(float x, float y, float width, float height, float minZ, float maxZ);
  void GetViewport(float& x, float& y, float& width, float& height, float& minZ, float& maxZ) const;
  // Field of view in degrees.
  void SetPerspective(float fieldOfView, float aspect, float nearDistance, float farDistance);
  // x from 0 to the viewport's width, y downward from 0 to its height.
  void SetOrthographic(float nearDistance, float farDistance);
  // Stores the view matrix; an active view publishes it at once.
  void SetViewMatrix(const Matrix4& matrix);
  void GetProjectionParameters(float& fieldOfView, float& aspect, float& nearDistance, float& farDistance) const;
  float GetFieldOfView() const { return fieldOfView; }
  float GetAspect() const { return aspect; }
  float GetNear() const { return nearDistance; }
  float GetFar() const { return farDistance; }
  const Matrix4& GetProjectionMatrix() const { return projection; }
  const Matrix4& GetViewMatrix() const { return view; }
  const Matrix4& GetViewProjectionMatrix() const { return viewProjection; }
  ProjectionKind GetProjectionKind() const { return kind; }
  void SetClearColour(uint32_t colour) { clearColour = colour; }
  uint32_t GetClearColour() const { return clearColour; }
  // Clears the whole target: flags' low 3 bits (target 1, z-buffer 2,
  // stencil 4) with the clear colour, the clear depth and stencil 0.
  void Clear(uint32_t flags);

  void Begin();
  void End();
  bool IsActive() const { return active != 0; }

  // 1 when the sphere (world space) may be seen, 0 when it cannot.
  int32_t IsSphereVisible(const Vector3& centre, float radius) const;

  const D3D8::Viewport& GetDeviceViewport() const { return viewport; }
  RenderContext* GetOwner() const { return owner; }
  View* GetPreviousView() const { return previous; }
  // The clip adjustment and side planes, for the clip data and tests.
  float GetHorizontalScale() const { return horizontalScale; }
  float GetVerticalScale() const { return verticalScale; }
  float GetHorizontalShift() const { return horizontalShift; }
  float GetVerticalShift() const { return verticalShift; }
  // Slope and cosine of a side plane: 0 left, 1 right, 2 top, 3 bottom.
  float GetSideSlope(int side) const { return sidePlanes[side][0]; }
  float GetSideCosine(int side) const { return sidePlanes[side][1]; }
  float GetEdgeFraction(int side) const { return edgeFractions[side]; }

  View* previous = nullptr;
  // Not 0: model drawing tests each model's bounding sphere against this view.
  int32_t cull = 0;
  View* next = nullptr;  // in the context's view list

 private:
  void ResetClipAdjustment();
  void Publish();

  D3D8::Viewport viewport{};
  RenderContext* owner;
  ProjectionKind kind = kPerspective;
  uint32_t clearColour = 0;
  Matrix4 projection;
  Matrix4 view;
  Matrix4 viewProjection;
  float fieldOfView = 0.0f;
  float aspect = 1.0f;
  float nearDistance = 0.0f;
  float farDistance = 0.0f;
  float horizontalScale = 1.0f;
  float verticalScale = 1.0f;
  float horizontalShift = 0.0f;
  float verticalShift = 0.0f;
  float sidePlanes[4][2] = {};
  float edgeFractions[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float clearDepth = 1.0f;
  uint8_t active = 0;
};

// The view that most recently began and has not ended, library-wide (null none).
View* GetCurrentView();

}  // namespace QXGL
