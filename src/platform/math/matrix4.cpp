/*
 * Implements the 4x4 matrix operations: products, determinant and inverse, transposes,
 * orthonormalising and vector transforms. Points are rows multiplied from the left, so rows 0-2
 * hold the axes and row 3 the translation. Products and single transforms go through the MATH_
 * routines, while array transforms go to mathkernel. Invert and the array transforms leave their
 * destination untouched when they refuse their input.
 */
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/runtime/fpu.h"
#include "platform/math/math.h"
#include "platform/math/math_kernels.h"
#include "platform/runtime/print.h"
#include "platform/math/vecmath.h"

namespace {

// An absolute limit on the determinant, so it depends on scale: a uniform scale of 0.02 has
// determinant 0.000008 and is refused by Invert, while 0.03 gives 0.000027 and passes.
constexpr float kSingularLimit = 0.00001f;

// The 2x2 minors of rows 0-1 (s) and rows 2-3 (c); the determinant and every
// cofactor are sums of their products (expansion by complementary minors).
struct Minors {
  // Both arrays run over the column pairs 01, 02, 03, 12, 13, 23, so s[k] belongs with c[5 - k],
  // the minor on the other two columns.
  float s[6];
  float c[6];
};

Minors minorsOf(const Matrix4& a) {
  Minors n;
  n.s[0] = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
  n.s[1] = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
  n.s[2] = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
  n.s[3] = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
  n.s[4] = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
  n.s[5] = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
  n.c[5] = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
  n.c[4] = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
  n.c[3] = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
  n.c[2] = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
  n.c[1] = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
  n.c[0] = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
  return n;
}

// The minus signs fall where columns 0 and 2 are paired against 1 and 3, an odd permutation. For
// the identity only s[0] and c[5] are 1, giving 1.
float determinantOf(const Minors& n) {
  return n.s[0] * n.c[5] - n.s[1] * n.c[4] + n.s[2] * n.c[3] + n.s[3] * n.c[2] - n.s[4] * n.c[1] +
         n.s[5] * n.c[0];
}

}  // namespace

void Matrix4::Set(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
                  float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33) {
  *this = {{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33}};
}

void Matrix4::Copy(const Matrix4& source) { std::memcpy(m, source.m, sizeof m); }

void Matrix4::Multiply(Matrix4& out, const Matrix4& other) const {
  Matrix4 product;
  MATH_matmul(m, other.m, product.m);
  out.Copy(product);
}

// Sets this to this·other. Passing this matrix as the output works because Multiply builds its
// product in a local.
void Matrix4::MultiplyInPlace(const Matrix4& other) { Multiply(*this, other); }

void Matrix4::Scale(float factor) { ScaledCopy(*this, factor); }

// Scales all 16 elements, m(3, 3) included, so this is not a geometric scale: a factor of 2 on the
// identity leaves 2 in the corner.
void Matrix4::ScaledCopy(Matrix4& out, float factor) const {
  for (int k = 0; k < 16; ++k) out.m[k] = m[k] * factor;
}

float Matrix4::Determinant() const { return determinantOf(minorsOf(*this)); }

bool Matrix4::Invert() {
  const Minors n = minorsOf(*this);
  const float determinant = determinantOf(n);
  // Must come before the limit test: a NaN compares false there and would go on to the divide.
  if (!std::isfinite(determinant)) {
    PRINT_print(PRINT_MATH, "Matrix4::Invert - determinant is not a number\n");
    return false;
  }
  if (std::fabs(determinant) < kSingularLimit) return false;
  const float inverse = 1.0f / determinant;
  const Matrix4& a = *this;
  const float* s = n.s;
  const float* c = n.c;
  // The signed cofactors, already in transposed position, so dividing by the determinant gives the
  // inverse. They need their own matrix because each entry reads a, which is this matrix.
  const Matrix4 adjugate = {{
      a(1, 1) * c[5] - a(1, 2) * c[4] + a(1, 3) * c[3],
      -a(0, 1) * c[5] + a(0, 2) * c[4] - a(0, 3) * c[3],
      a(3, 1) * s[5] - a(3, 2) * s[4] + a(3, 3) * s[3],
      -a(2, 1) * s[5] + a(2, 2) * s[4] - a(2, 3) * s[3],
      -a(1, 0) * c[5] + a(1, 2) * c[2] - a(1, 3) * c[1],
      a(0, 0) * c[5] - a(0, 2) * c[2] + a(0, 3) * c[1],
      -a(3, 0) * s[5] + a(3, 2) * s[2] - a(3, 3) * s[1],
      a(2, 0) * s[5] - a(2, 2) * s[2] + a(2, 3) * s[1],
      a(1, 0) * c[4] - a(1, 1) * c[2] + a(1, 3) * c[0],
      -a(0, 0) * c[4] + a(0, 1) * c[2] - a(0, 3) * c[0],
      a(3, 0) * s[4] - a(3, 1) * s[2] + a(3, 3) * s[0],
      -a(2, 0) * s[4] + a(2, 1) * s[2] - a(2, 3) * s[0],
      -a(1, 0) * c[3] + a(1, 1) * c[1] - a(1, 2) * c[0],
      a(0, 0) * c[3] - a(0, 1) * c[1] + a(0, 2) * c[0],
      -a(3, 0) * s[3] + a(3, 1) * s[1] - a(3, 2) * s[0],
      a(2, 0) * s[3] - a(2, 1) * s[1] + a(2, 2) * s[0],
  }};
  adjugate.ScaledCopy(*this, inverse);
  return true;
}

// Transposes only the 3x3 block; the translation is dropped and the last row and column become
// those of the identity.
void Matrix4::Transpose(const Matrix4& source) {
  const Matrix4 s = source;
  Set(s(0, 0), s(1, 0), s(2, 0), 0, s(0, 1), s(1, 1), s(2, 1), 0, s(0, 2), s(1, 2), s(2, 2), 0, 0, 0, 0, 1);
}

// Swaps the 3x3 block only. Unlike Transpose, it keeps row 3 and column 3 as they are.
void Matrix4::TransposeInPlace() {
  std::swap(m[1], m[4]);
  std::swap(m[2], m[8]);
  std::swap(m[6], m[9]);
}

// Gives the inverse of a rotation plus translation without a determinant, provided rows 0-2 are
// orthonormal. The new translation is the old one negated and dotted with each row: with no
// rotation, (5, 0, 0) becomes (-5, 0, 0).
void Matrix4::TransposedRotation(Matrix4& out) const {
  const Matrix4& r = *this;
  const float t0 = r(3, 0), t1 = r(3, 1), t2 = r(3, 2);
  out.Set(r(0, 0), r(1, 0), r(2, 0), 0,  //
          r(0, 1), r(1, 1), r(2, 1), 0,  //
          r(0, 2), r(1, 2), r(2, 2), 0,  //
          -(t0 * r(0, 0) + t1 * r(0, 1) + t2 * r(0, 2)), -(t0 * r(1, 0) + t1 * r(1, 1) + t2 * r(1, 2)),
          -(t0 * r(2, 0) + t1 * r(2, 1) + t2 * r(2, 2)), 1);
}

// z is row 0 × row 1 so that the rows keep their orientation: an orthonormal
// matrix comes back unchanged.
void Matrix4::Orthonormalise() {
  // Row 0 keeps its direction, row 1 loses its part along row 0, and row 2 is rebuilt without
  // reading its old values. Translation and column 3 stay as they are.
  Vector3 x = {m[0], m[1], m[2]};
  x.Normalise();
  Vector3 z = Cross(x, {m[4], m[5], m[6]});
  z.Normalise();
  // z and x are perpendicular unit vectors here, so their cross product already has length 1.
  const Vector3 y = Cross(z, x);
  const Vector3 rows[3] = {x, y, z};
  for (int r = 0; r < 3; ++r) {
    (*this)(r, 0) = rows[r].x;
    (*this)(r, 1) = rows[r].y;
    (*this)(r, 2) = rows[r].z;
  }
}

void Matrix4::TransformPoint(Vector3& out, const Vector3& point) const {
  const float in[3] = {point.x, point.y, point.z};
  float result[3];
  MATH_transformpoint(in, m, result);
  out = {result[0], result[1], result[2]};
}

void Matrix4::TransformVector4(Vector4& out, const Vector4& v) const {
  const float in[4] = {v.x, v.y, v.z, v.w};
  float result[4];
  MATH_transformvector(in, m, result);
  out = {result[0], result[1], result[2], result[3]};
}

// Ignores the translation in row 3 and sets w to 1 rather than computing it.
void Matrix4::RotateVector(Vector4& out, const Vector3& v) const {
  const Matrix4& r = *this;
  out = {v.x * r(0, 0) + v.y * r(1, 0) + v.z * r(2, 0), v.x * r(0, 1) + v.y * r(1, 1) + v.z * r(2, 1),
         v.x * r(0, 2) + v.y * r(1, 2) + v.z * r(2, 2), 1.0f};
}

// Dots v with the rows instead of the columns, which multiplies by the transpose; for an
// orthonormal rotation this undoes RotateVector.
void Matrix4::RotateVectorAlt(Vector4& out, const Vector3& v) const {
  const Matrix4& r = *this;
  out = {v.x * r(0, 0) + v.y * r(0, 1) + v.z * r(0, 2), v.x * r(1, 0) + v.y * r(1, 1) + v.z * r(1, 2),
         v.x * r(2, 0) + v.y * r(2, 1) + v.z * r(2, 2), 1.0f};
}

// The incoming w is discarded; out.w is 1 whatever v.w was.
void Matrix4::RotateVector4(Vector4& out, const Vector4& v) const { RotateVector(out, {v.x, v.y, v.z}); }

// Returns the position just past the last point read, so a caller can carry on from there. A
// negative count returns points itself.
const Vector3* Matrix4::TransformPoints(const Vector3* points, Vector3* out, int count) const {
  if (count < 0) {
    PRINT_print(PRINT_MATH, "Matrix4::TransformPoints - negative count %d\n", count);
    return points;
  }
  mathkernel::TransformPoints(points, *this, out, count);
  return points + count;
}

const Vector4* Matrix4::TransformVectors4(const Vector4* vectors, Vector4* out, int count) const {
  if (count < 0) {
    PRINT_print(PRINT_MATH, "Matrix4::TransformVectors4 - negative count %d\n", count);
    return vectors;
  }
  if (FPU_hassse())
    mathkernel::TransformVectors4Sse(vectors, *this, out, count);
  else
    mathkernel::TransformVectors4Plain(vectors, *this, out, count);
  return vectors + count;
}
