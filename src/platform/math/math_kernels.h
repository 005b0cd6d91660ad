#pragma once
// The matrix product and the array transforms. Where a hand-written SSE form
// pays, a plain form stands beside it; both compute every element with the same
// operations in the same order, so they give the same bits, and the callers pick
// one by the processor's SSE support.

#include "platform/math/vecmath.h"

namespace mathkernel {

// out = a·b (16 floats each); out may be a or b.
void MatmulPlain(const float* a, const float* b, float* out);
void MatmulSse(const float* a, const float* b, float* out);

// out[i] = points[i]·m with translation, four points a loop pass; out may be
// points. Plain only: the compiler vectorises this loop better than a
// hand-written SSE form of three-float points did (bench/math_bench.cpp).
void TransformPoints(const Vector3* points, const Matrix4& m, Vector3* out, int count);

// out[i] = vectors[i]·m, four vectors a loop pass.
void TransformVectors4Plain(const Vector4* vectors, const Matrix4& m, Vector4* out, int count);
void TransformVectors4Sse(const Vector4* vectors, const Matrix4& m, Vector4* out, int count);

}  // namespace mathkernel
