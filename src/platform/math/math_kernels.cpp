/*
 * Multiplies 4x4 matrices and carries arrays of vectors through one, treating a vector as a row on
 * the left of the matrix. The plain forms work component by component. The SSE forms load the
 * right-hand matrix's rows once, then build each result row as a sum of those rows weighted by the
 * broadcast components of the input. No state is kept between calls, and loads and stores are
 * unaligned, so the float arrays need no 16-byte alignment.
 */
#include "platform/math/math_kernels.h"

#include <cstring>
#include <xmmintrin.h>

namespace mathkernel {

namespace {

// Takes w as 1 and never reads column 3, so a projection's w is neither computed nor divided out.
Vector3 transformPoint(const Vector3& p, const Matrix4& m) {
  return {p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0) + m(3, 0),
          p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1) + m(3, 1),
          p.x * m(0, 2) + p.y * m(1, 2) + p.z * m(2, 2) + m(3, 2)};
}

Vector4 transformVector4(const Vector4& v, const Matrix4& m) {
  return {v.x * m(0, 0) + v.y * m(1, 0) + v.z * m(2, 0) + v.w * m(3, 0),
          v.x * m(0, 1) + v.y * m(1, 1) + v.z * m(2, 1) + v.w * m(3, 1),
          v.x * m(0, 2) + v.y * m(1, 2) + v.z * m(2, 2) + v.w * m(3, 2),
          v.x * m(0, 3) + v.y * m(1, 3) + v.z * m(2, 3) + v.w * m(3, 3)};
}

template <int lane>
__m128 broadcast(__m128 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(lane, lane, lane, lane));
}

// ((x·row0 + y·row1) + z·row2) + w·row3: the plain forms' order, lane by lane.
__m128 combine(__m128 x, __m128 y, __m128 z, __m128 w, const __m128* rows) {
  __m128 sum = _mm_add_ps(_mm_mul_ps(x, rows[0]), _mm_mul_ps(y, rows[1]));
  sum = _mm_add_ps(sum, _mm_mul_ps(z, rows[2]));
  return _mm_add_ps(sum, _mm_mul_ps(w, rows[3]));
}

void loadRows(const float* m, __m128* rows) {
  for (int r = 0; r < 4; ++r) rows[r] = _mm_loadu_ps(m + 4 * r);
}

}  // namespace

void MatmulPlain(const float* a, const float* b, float* out) {
  float copy[16];
  // Each output row needs the whole of b, so writing in place would spoil b after the first row. a
  // needs no copy: its row r is read into a0-a3 before row r of out is written.
  if (b == out) {
    std::memcpy(copy, b, sizeof copy);
    b = copy;
  }
  for (int r = 0; r < 4; ++r) {
    const float a0 = a[4 * r], a1 = a[4 * r + 1], a2 = a[4 * r + 2], a3 = a[4 * r + 3];
    for (int c = 0; c < 4; ++c) out[4 * r + c] = a0 * b[c] + a1 * b[4 + c] + a2 * b[8 + c] + a3 * b[12 + c];
  }
}

void MatmulSse(const float* a, const float* b, float* out) {
  __m128 rows[4];
  loadRows(b, rows);
  for (int r = 0; r < 4; ++r) {
    // Row r of a is loaded before row r of out is stored, and b is already held in rows, so out
    // may overwrite either input.
    const __m128 row = _mm_loadu_ps(a + 4 * r);
    _mm_storeu_ps(out + 4 * r, combine(broadcast<0>(row), broadcast<1>(row), broadcast<2>(row),
                                        broadcast<3>(row), rows));
  }
}

void TransformPoints(const Vector3* points, const Matrix4& m, Vector3* out, int count) {
  int i = 0;
  for (; i + 4 <= count; i += 4)
    for (int k = 0; k < 4; ++k) out[i + k] = transformPoint(points[i + k], m);
  // Takes the remainder: a count of 6 makes one pass of four and leaves indices 4 and 5 for here.
  for (; i < count; ++i) out[i] = transformPoint(points[i], m);
}

void TransformVectors4Plain(const Vector4* vectors, const Matrix4& m, Vector4* out, int count) {
  int i = 0;
  for (; i + 4 <= count; i += 4)
    for (int k = 0; k < 4; ++k) out[i + k] = transformVector4(vectors[i + k], m);
  for (; i < count; ++i) out[i] = transformVector4(vectors[i], m);
}

void TransformVectors4Sse(const Vector4* vectors, const Matrix4& m, Vector4* out, int count) {
  __m128 rows[4];
  loadRows(m.m, rows);
  auto one = [&](int i) {
    const __m128 v = _mm_loadu_ps(&vectors[i].x);
    _mm_storeu_ps(&out[i].x, combine(broadcast<0>(v), broadcast<1>(v), broadcast<2>(v), broadcast<3>(v), rows));
  };
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    one(i);
    one(i + 1);
    one(i + 2);
    one(i + 3);
  }
  for (; i < count; ++i) one(i);
}

}  // namespace mathkernel
