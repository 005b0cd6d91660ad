#pragma once
// Quaternion, vector and matrix helpers of the pose operations and channels.
// Quaternions are four floats x, y, z, w; matrices 16 floats, row-major, with
// points as row vectors and the translation in the last row.

#include "platform/math/math.h"
#include "platform/math/vecmath.h"  // QUAT_Multiply

namespace QXGLAnim {

// Writes b × a into out (out may be a or b): the platform's product hook
// shape. The platform replaces it with its own product; the default is a
// plain single-precision product.
using MatrixMultiplyHook = MatrixProductHook;
extern MatrixMultiplyHook MatrixMultiply;
void DefaultMatrixMultiply(float* out, const float* a, const float* b);

}  // namespace QXGLAnim

// Along the shorter way: a + t·(b − a) when a·b > 0, else a − t·(a + b);
// then normalised. out may be a or b.
void QUAT_Nlerp(float t, const float* a, const float* b, float* out);
// a + t·(b − a), normalised, without the sign test.
void QUAT_NlerpPlain(float t, const float* a, const float* b, float* out);
// Euler angles in radians, x applied first, then y, then z.
void EULER_ToQuatRadians(float x, float y, float z, float* out);
// The same with the angles in degrees.
void EULER_ToQuat(const float* degrees, float* out);
// out = a + t·(b − a) per component; returns a.
const float* VEC3_Lerp(float t, const float* a, const float* b, float* out);
// Scale rows, rotation and translation as one matrix.
void SQT_ToMatrix(const float* scale, const float* rotation, const float* translation, float* out);
