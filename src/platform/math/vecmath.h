#pragma once
// The game's vector math. Vectors are row vectors multiplied on the left of a
// matrix (p' = p·M), so a product A·B applies A first, then B. A Matrix4 holds
// the images of the x, y and z axes in rows 0 to 2 and the translation in row 3;
// element (r, c) is at position 4r + c. All arithmetic is single precision.
// Functions that write an output take it by reference; input and output may not
// overlap unless the comment says so.

#include <cstdint>

struct Matrix3;
struct Matrix4;

struct Vector3 {
  float x, y, z;

  // Divides by the length and returns the former length; a zero vector stays.
  float Normalise();
  // Scales to length and returns the former length; a zero vector stays.
  float SetLength(float length);
  // this = v·m with translation (v may be this).
  void SetTransformed(const Vector3& v, const Matrix4& m);
  void TransformBy(Vector3& out, const Matrix4& m) const;
  // this = v·m (v may be this).
  void SetTransformed3(const Vector3& v, const Matrix3& m);
  void TransformByMatrix3(Vector3& out, const Matrix3& m) const;
};

inline Vector3 operator+(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator*(const Vector3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Cross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Four floats: a homogeneous point, a plane (normal in x, y, z and distance in
// w: points p on it satisfy n·p + w = 0, the front side is where it is
// positive), a quaternion (vector part x, y, z, scalar part w), or the
// coefficients of a cubic.
struct Vector4 {
  float x, y, z, w;

  // this = v·m, all four rows (v may be this).
  void SetTransformed(const Vector4& v, const Matrix4& m);
  void TransformBy(Vector4& out, const Matrix4& m) const;
  // (1 - t)·a + t·b per component.
  void Lerp(const Vector4& a, const Vector4& b, float t);
  // x + y·t + z·t² + w·t³.
  float EvalCubic(float t) const;

  // Planes.
  void PlaneFromPointNormal(const Vector3& point, const Vector3& normal);
  void PlaneFromNormalPoint(const Vector3& point, const Vector3& normal);
  // Normal (c - b) × (a - b), normalised.
  void PlaneFromTriangle(const Vector3& a, const Vector3& b, const Vector3& c);
  // The ray must run against the normal from in front of the plane.
  bool IntersectRay(const Vector3& origin, const Vector3& direction, Vector3& point, float& t) const;
  // Either direction, either side; fails only for a line (nearly) parallel to the plane.
  bool IntersectLine(const Vector3& origin, const Vector3& direction, Vector3& point, float& t) const;

  // Quaternions.
  void ToMatrix3(Matrix3& out) const;
  // Writes only the nine rotation elements.
  void ToMatrix4Rotation(Matrix4& out) const;
  // Also sets row 3 and column 3 to (0, 0, 0, 1).
  void ToMatrix4(Matrix4& out) const;
  // Row 1 of the rotation: the rotated y axis.
  void AxisY(Vector3& out) const;
  void FromMatrix3(const Matrix3& m);
  void FromMatrix4(const Matrix4& m);
  // Spherical interpolation along the shorter arc (a and b may be this).
  void Slerp(const Vector4& a, const Vector4& b, float t);
  // The rotation taking unit vector a toward unit vector b, by at most limitAngle.
  void FromTwoVectors(const Vector3& a, const Vector3& b, float limitAngle);
};

// Normalises a quaternion in place when its length is above 0.00001.
void QUAT_Normalise(Vector4& q);
// a ⊗ b of quaternions of four floats x, y, z, w (Hamilton product: b applied
// first). out may be a or b.
void QUAT_Multiply(const float* a, const float* b, float* out);

struct Plane : Vector4 {
  // Normal (nx, ny, nz) normalised, through point (px, py, pz).
  void Set(float px, float py, float pz, float nx, float ny, float nz);
  // The ray test of IntersectRay without the point.
  bool IntersectSegment(const Vector3& origin, const Vector3& direction, float& t) const;
};

struct Matrix3 {
  float m[9];

  float& operator()(int r, int c) { return m[3 * r + c]; }
  float operator()(int r, int c) const { return m[3 * r + c]; }

  void Set(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
           float m22);
  void Copy(const Matrix3& source);
  void SetIdentity();
  // The rotation part of m.
  void FromMatrix4(const Matrix4& m);
  // out = this·other (out may be this or other).
  void Multiply(Matrix3& out, const Matrix3& other) const;
  // this = a·(rotation part of m) (a may be this).
  void FromProduct(const Matrix3& a, const Matrix4& m);
  // out = this·v as a column, that is v·thisᵀ (v may be out).
  void Transform(Vector3& out, const Vector3& v) const;
  void Transpose(Matrix3& out) const;
  void TransposeInPlace();
};

struct Matrix4 {
  float m[16];

  float& operator()(int r, int c) { return m[4 * r + c]; }
  float operator()(int r, int c) const { return m[4 * r + c]; }

  void Set(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
           float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33);
  void Copy(const Matrix4& source);
  // out = this·other (out may be this or other).
  void Multiply(Matrix4& out, const Matrix4& other) const;
  // this = this·other.
  void MultiplyInPlace(const Matrix4& other);
  void Scale(float factor);
  void ScaledCopy(Matrix4& out, float factor) const;
  float Determinant() const;
  // False, and the matrix unchanged, when the determinant is below 0.00001 in
  // size (or not finite).
  bool Invert();
  // The rotation part of source transposed; row 3 and column 3 (0, 0, 0, 1).
  void Transpose(const Matrix4& source);
  // Transposes the rotation part; row 3 and column 3 unchanged.
  void TransposeInPlace();
  // The inverse of a rigid transform.
  void TransposedRotation(Matrix4& out) const;
  // Re-orthogonalises the rotation rows, keeping row 0's direction; translation unchanged.
  void Orthonormalise();
  // out = point·M with translation.
  void TransformPoint(Vector3& out, const Vector3& point) const;
  // out = v·M, all four rows.
  void TransformVector4(Vector4& out, const Vector4& v) const;
  // out = (v·R, 1) with R the rotation part.
  void RotateVector(Vector4& out, const Vector3& v) const;
  // out = (v·Rᵀ, 1): the inverse of a pure rotation.
  void RotateVectorAlt(Vector4& out, const Vector3& v) const;
  // out = (v·R, 1) from the first three floats of v.
  void RotateVector4(Vector4& out, const Vector4& v) const;
  // out[i] = points[i]·M with translation; returns points + count.
  const Vector3* TransformPoints(const Vector3* points, Vector3* out, int count) const;
  // out[i] = vectors[i]·M, all four rows; returns vectors + count.
  const Vector4* TransformVectors4(const Vector4* vectors, Vector4* out, int count) const;
};

// Angles in radians in the order of the axis-order code, and the code:
// bit 0 frame (0 static, 1 rotating axes), bit 1 repetition (the last axis
// repeats the first), bit 2 parity (1 odd), bits 3-4 the first axis (0 x, 1 y,
// 2 z; 3 counts as x). Codes 0 to 23 are the 24 distinct orders.
struct EulerAngles {
  float x, y, z;
  int32_t order;

  // h is the third axis when repetition is set, else the first.
  static void DecodeOrder(int32_t code, int& first, int& second, int& third, int& h, int& parity,
                          int& repetition, int& frame);
  void FromMatrix(const Matrix4& m, int32_t code);
  void FromMatrix3(const Matrix3& m, int32_t code);
  void FromQuaternion(const Vector4& q, int32_t code);
  void ToQuaternion(Vector4& out) const;
  void ToMatrix3(Matrix3& out) const;
  // Also sets row 3 and column 3 to (0, 0, 0, 1).
  void ToMatrix(Matrix4& out) const;
};

// out = v·m.
void MATH_mat3xvec3(const Vector3& v, const Matrix3& m, Vector3& out);

static_assert(sizeof(Vector3) == 12);
static_assert(sizeof(Vector4) == 16);
static_assert(sizeof(Plane) == 16);
static_assert(sizeof(Matrix3) == 36);
static_assert(sizeof(Matrix4) == 64);
static_assert(sizeof(EulerAngles) == 16);

// Shared constant matrices.
inline constexpr Matrix4 g_IdentityMatrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
inline constexpr Matrix4 g_ZeroMatrix4{};
inline constexpr Matrix3 g_IdentityMatrix3{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
inline constexpr Matrix3 g_ZeroMatrix3{};
