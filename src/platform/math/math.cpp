/*
 * Vector and 4x4 matrix arithmetic on plain float arrays. Vectors are rows multiplied from the
 * left, so a matrix keeps its translation in elements 12 to 14. Angles are counted in turns, not
 * radians: the trigonometric functions convert on the way in or out, and the rotations go through
 * MATH_sincos. MATH_start sets the floating-point mode and installs the matrix-product hook, which
 * is null before that.
 */
#include "platform/math/math.h"

#include <algorithm>
#include <cmath>

#include "platform/math/math_constants.h"
#include "platform/math/math_kernels.h"
#include "platform/runtime/print.h"

namespace {

MatrixProductHook matrixProductHook = nullptr;

// The hook takes the result first and the factors in reverse: x becomes z times y.
void matrixProduct(float* x, const float* y, const float* z) { MATH_matmul(z, y, x); }

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void scale3(const float* v, float factor, float* out) {
  out[0] = v[0] * factor;
  out[1] = v[1] * factor;
  out[2] = v[2] * factor;
}

// The first columns of the row (v0, v1, v2, w) times m; v may be out.
void transform(const float* v, float w, const float* m, int columns, float* out) {
  // Read before the loop writes, which is what lets v be out; m must not overlap out.
  const float x = v[0], y = v[1], z = v[2];
  for (int c = 0; c < columns; ++c) out[c] = x * m[c] + y * m[4 + c] + z * m[8 + c] + w * m[12 + c];
}

// Rotates columns (p, q) of every row: p' = p·c - q·s, q' = p·s + q·c.
void rotateColumns(const float* m, float t, int p, int q, float* out) {
  float s, c;
  MATH_sincos(&t, &s, &c);
  for (int r = 0; r < 4; ++r) {
    const float* row = m + 4 * r;
    float* to = out + 4 * r;
    // Both are saved before the row is written, so out may be m itself. For a quarter turn with p
    // = 0 and q = 1, the row (1, 0, 0, 0) becomes (0, 1, 0, 0).
    const float mp = row[p], mq = row[q];
    for (int k = 0; k < 4; ++k) to[k] = row[k];
    to[p] = mp * c - mq * s;
    to[q] = mp * s + mq * c;
  }
}

}  // namespace

void MATH_start() {
  FPU_setmode();
  matrixProductHook = matrixProduct;
  PRINT_print(PRINT_MATH, "MATH_start - MXCSR %04X\n", FPU_getmode());
}

MatrixProductHook MATH_matrixproducthook() { return matrixProductHook; }

void MATH_matmul(const float* a, const float* b, float* out) {
  if (FPU_hassse())
    mathkernel::MatmulSse(a, b, out);
  else
    mathkernel::MatmulPlain(a, b, out);
}

// A w of 1 adds the matrix's translation in full.
void MATH_transformpoint(const float* point, const float* m, float* out) { transform(point, 1.0f, m, 3, out); }

void MATH_transformpointh(const float* point, const float* m, float* out) { transform(point, 1.0f, m, 4, out); }

// The vector's own fourth element weighs the translation: 0 leaves it out, as a direction needs.
void MATH_transformvector(const float* vector4, const float* m, float* out) {
  transform(vector4, vector4[3], m, 4, out);
}

// Writes three floats but still reads four from the input.
void MATH_transformvector3(const float* vector4, const float* m, float* out) {
  transform(vector4, vector4[3], m, 3, out);
}

// The vectors are packed three floats apart, with no padding; this holds for the other array
// functions too.
void MATH_addarray(int count, const float* vectors, const float* v, float* out) {
  for (int i = 0; i < count; ++i) MATH_add(vectors + 3 * i, v, out + 3 * i);
}

void MATH_subarray(int count, const float* vectors, const float* v, float* out) {
  for (int i = 0; i < count; ++i) MATH_sub(vectors + 3 * i, v, out + 3 * i);
}

void MATH_scalearray(int count, const float* vectors, float factor, float* out) {
  for (int i = 0; i < count; ++i) scale3(vectors + 3 * i, factor, out + 3 * i);
}

// Writes one float for each vector, its dot product with v.
void MATH_maparray(int count, const float* vectors, const float* v, float* out) {
  for (int i = 0; i < count; ++i) out[i] = dot3(vectors + 3 * i, v);
}

const float* MATH_add(const float* a, const float* b, float* out) {
  for (int k = 0; k < 3; ++k) out[k] = a[k] + b[k];
  // Points just past the vector read, so a caller can walk a packed array.
  return a + 3;
}

const float* MATH_sub(const float* a, const float* b, float* out) {
  for (int k = 0; k < 3; ++k) out[k] = a[k] - b[k];
  return a + 3;
}

const float* MATH_cross(const float* a, const float* b, float* out) {
  // The locals let out be a or b.
  const float x = a[1] * b[2] - a[2] * b[1];
  const float y = a[2] * b[0] - a[0] * b[2];
  const float z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
  return a + 3;
}

float MATH_dot(const float* a, const float* b) { return dot3(a, b); }

float MATH_length(const float* v) { return std::sqrt(dot3(v, v)); }

float MATH_distance(const float* a, const float* b) {
  float d[3];
  MATH_sub(b, a, d);
  return MATH_length(d);
}

// Needs a non-zero length: for a zero vector the factor is infinite, and 0 times infinity is not a
// number. The length is taken before anything is written, so v may be out.
void MATH_normalise(const float* v, float* out) { scale3(v, 1.0f / MATH_length(v), out); }

void MATH_setlength(const float* v, float length, float* out) {
  const float current = MATH_length(v);
  for (int k = 0; k < 3; ++k) out[k] = v[k] / current * length;
}

// Parallel inputs have a zero cross product, which MATH_normalise cannot scale to length 1.
void MATH_normalcross(const float* a, const float* b, float* out) {
  MATH_cross(a, b, out);
  MATH_normalise(out, out);
}

// The dot product of two unit vectors can round past ±1; it is clamped so that
// parallel vectors give 0 or a half turn rather than no number.
float MATH_anglebetween(const float* a, const float* b) {
  float ua[3], ub[3];
  MATH_normalise(a, ua);
  MATH_normalise(b, ub);
  const float cosine = std::clamp(dot3(ua, ub), -1.0f, 1.0f);
  // Lies between 0 and 0.5 turns; perpendicular vectors give 0.25.
  return std::acos(cosine) * kRevolutionsPerRadian;
}

float MATH_sqrt(float x) { return std::sqrt(x); }

float MATH_sin(float t) { return std::sin(t * kTwoPi); }

float MATH_cos(float t) { return std::cos(t * kTwoPi); }

float MATH_tan(float t) { return std::tan(t * kTwoPi); }

void MATH_sincos(const float* t, float* sine, float* cosine) {
  // Computed before either result is stored, so an output may share t's address.
  const float radians = *t * kTwoPi;
  *sine = std::sin(radians);
  *cosine = std::cos(radians);
}

// Gives -0.5 to 0.5 turns, so y = 1 with x = 0 is 0.25.
float MATH_atan2(float y, float x) { return std::atan2(y, x) * kRevolutionsPerRadian; }

void MATH_rotatex(const float* m, float t, float* out) { rotateColumns(m, t, 1, 2, out); }

// About y the sine enters with the other sign: (m0·c + m2·s, m2·c - m0·s).
void MATH_rotatey(const float* m, float t, float* out) { rotateColumns(m, t, 2, 0, out); }

void MATH_rotatez(const float* m, float t, float* out) { rotateColumns(m, t, 0, 1, out); }

// The same as multiplying m by an identity matrix whose last row is v. All four elements of v
// count: with v[3] = 1 the fourth column is kept.
void MATH_translatemat(const float* m, const float* v, float* out) {
  for (int r = 0; r < 4; ++r) {
    const float* row = m + 4 * r;
    float* to = out + 4 * r;
    const float w = row[3];
    for (int c = 0; c < 3; ++c) to[c] = row[c] + v[c] * w;
    to[3] = v[3] * w;
  }
}

void MATH_projectmat(const float* m, float a, float b, float* out) {
  for (int r = 0; r < 4; ++r) {
    const float* row = m + 4 * r;
    float* to = out + 4 * r;
    // Saved because to[2] and to[3] replace them when out is m. The old z becomes the new w, ready
    // for the perspective divide: with a = 1 and b = -1, the row (0, 0, 5, 1) gives z = 4 and w =
    // 5, a depth of 0.8.
    const float m2 = row[2], m3 = row[3];
    to[0] = row[0];
    to[1] = row[1];
    to[2] = a * m2 + b * m3;
    to[3] = m2;
  }
}

void MATH_scalecolumns(const float* m, const float* v, float* out) {
  // v holds four factors, one for each column; the last scales the w column.
  for (int k = 0; k < 16; ++k) out[k] = m[k] * v[k % 4];
}

void MATH_copymatrix(const float* source, float* out) {
  for (int k = 0; k < 16; ++k) out[k] = source[k];
}
