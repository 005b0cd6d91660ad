#pragma once
// The graphics library's small 4×4 matrix helpers (row vectors, translation
// in the last row), used by views, models and the animation code.

#include <cstdint>

#include "platform/math/vecmath.h"

namespace QXGL {

void CopyMatrix(Matrix4& destination, const Matrix4& source);
// The zero matrix with (x, y, z, w) on the diagonal.
void MakeScaleMatrix(Matrix4& matrix, float x, float y, float z, float w);
// The zero matrix whose last element is 1.
void MakeUnitW(Matrix4& matrix);
// The quaternion (x, y, z, w) of the upper 3×3 rotation.
void MatrixToQuaternion(const Matrix4& rotation, Vector4& quaternion);
// The quaternion of the upper 3×3 and the last row.
void DecomposeMatrix(const Matrix4& matrix, Vector4& quaternion, Vector4& translation);
// destination[k] = source[k] times the matrix without its translation row
// (destination may be source).
void TransformVectors(const Matrix4& matrix, int32_t count, const Vector4* source, Vector4* destination);
void TransposeMatrix(Matrix4& matrix);
// matrix = matrix × other.
void PostMultiply(Matrix4& matrix, const Matrix4& other);
// matrix = other × matrix.
void PreMultiply(Matrix4& matrix, const Matrix4& other);
// matrix = diag(x, y, z, w) × matrix.
void PreScale(Matrix4& matrix, float x, float y, float z, float w);
// matrix = translation(tx, ty, tz) × matrix.
void PreTranslate(Matrix4& matrix, float tx, float ty, float tz);

}  // namespace QXGL
