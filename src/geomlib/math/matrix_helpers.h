#pragma once
// Small matrix and quaternion helpers next to the collision library. Matrix4
// is row by row with the translation in row 3; points are row vectors
// multiplied on the left.

#include "platform/math/vecmath.h"

// The rotation matrix of the unit quaternion q = (x, y, z, w); row 3 and
// column 3 are (0, 0, 0, 1).
void MATRIX4_FromQuaternion(const Vector4& q, Matrix4& out);
void MATRIX4_SetIdentity(Matrix4& m);
// out = b·a: a point transformed by out is transformed by b, then by a. out may
// be a or b.
void MATRIX4_Multiply(Matrix4& out, const Matrix4& a, const Matrix4& b);
// out = (p, 1)·m, its first three components.
void MATRIX4_TransformPoint(Vector3& out, const Matrix4& m, const Vector3& p);
// The rotation by angle radians about the vertical y axis, for row vectors on
// the left: rows (cos, 0, -sin), (0, 1, 0), (sin, 0, cos). Returns m.
Matrix3& MATRIX3_SetRotationY(Matrix3& m, float angle);
