#pragma once
// 4x4 matrix helpers of the behaviour natives, on the game's row-vector
// matrices (vecmath.h: the translation in row 3).

#include "platform/math/vecmath.h"

void MATRIX4_Transpose(Matrix4& m);
// The right-handed view matrix: z = normalised (eye - target), x =
// normalised (up x z), y = z x x as the columns of the 3x3 part, and the
// translation -eye through that part.
void MATRIX4_LookAt(Matrix4& out, const Vector3& eye, const Vector3& target, const Vector3& up);
// The 3x3 part transposed, the translation negated, column 3 (0, 0, 0, 1).
void MATRIX4_RigidInverse(Matrix4& out, const Matrix4& m);
void MATRIX4_FromEuler(Matrix4& out, float ax, float ay, float az);
void MATRIX4_RotationX(Matrix4& out, float a);
void MATRIX4_RotationY(Matrix4& out, float a);
void MATRIX4_RotationZ(Matrix4& out, float a);
