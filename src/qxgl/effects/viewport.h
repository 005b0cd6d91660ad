#pragma once
// The library's current matrices and the view clipping data. The six
// matrices (4 x 4, translation in the last row, a point a row vector) are
// published in the global symbol pool so that data modules and render-method
// arguments point at them: views write projection, view and their product
// when they begin, model draws write the model matrix and its products. The
// clip data turns the current view into six planes for box tests.

#include <cstdint>

#include "platform/math/vecmath.h"

namespace QXGL::ViewPort {

// The six matrices, in one block. Data modules address them with 32-bit
// words, so once published the block lives in the library's memory; before
// that (and after RemoveMatrices) a block of the program's own holds them.
struct Matrices {
  Matrix4 projection;
  Matrix4 view;
  Matrix4 viewProjection;
  Matrix4 model;
  Matrix4 modelView;
  Matrix4 modelViewProjection;
};
Matrices& CurrentMatrices();

// Moves the matrices into the library's memory and adds the six symbols
// ("QXGL::ViewPort::gpProjectionMatrix" and so on, each the address of its
// matrix) to the global symbol pool; false (reported) when there is no room.
bool InitMatrices();
// Withdraws the six symbols and gives the block back (the values stay).
void RemoveMatrices();

// Publishes a view's matrices as the current ones (the product is
// view x projection).
void SetViewMatrices(const Matrix4& view, const Matrix4& projection);
// Publishes the model matrix and its products with the current view.
void SetModelMatrix(const Matrix4& model);

// A plane: inside when normal . p + d >= 0.
struct ClipPlane {
  float x, y, z, d;
};

// The current view as side angles, screen fractions and six view-space planes.
struct ClipData {
  enum Side { kLeft, kRight, kTop, kBottom };
  enum PlaneIndex { kTopPlane, kBottomPlane, kLeftPlane, kRightPlane, kNearPlane, kFarPlane };
  // Per side: tangent, then cosine of its angle.
  float sideAngles[4][2];
  float screenFractions[4];
  ClipPlane planes[6];
};
static_assert(sizeof(ClipData) == 36 * sizeof(float));

// The parameters the clip data is computed from (those of the current view,
// or any rectangle for tests).
struct ClipView {
  float x, y, width, height;
  float nearDistance, farDistance;
  float fieldOfView;  // degrees
  float aspect;
  float screenWidth, screenHeight;
};

// Per side (left, right, top, bottom) of a perspective of the field of view
// (degrees) and aspect ratio, each side's half-extent scaled by its fraction:
// the tangent of the side's angle (a slope of x or y over z), then its cosine.
void ComputeSideAngles(float fieldOfView, float aspect, const float fractions[4], float angles[4][2]);

// Fills the clip data from the current view of the current context; false
// (data untouched) when there is none.
bool ComputeClipData(ClipData& data);
void ComputeClipData(ClipData& data, const ClipView& view);

// False when the world-space box lies wholly outside one plane (the corners
// are taken into view space by the current view matrix).
bool BoxInView(const ClipData& data, const Vector3& minimum, const Vector3& maximum);
// True when every point is outside the plane (true for none).
bool AllOutside(int32_t count, const Vector3* points, const ClipPlane& plane);

}  // namespace QXGL::ViewPort
