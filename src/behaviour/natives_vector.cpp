// Vector, matrix and quaternion natives (library 896). Vectors are three
// floats, quaternions four (x, y, z, w), matrices sixteen row by row with
// the translation in the last row.
#include <algorithm>
#include <cmath>

#include "behaviour/matrix_helpers.h"
#include "behaviour/native_set.h"
#include "behaviour/natives.h"
#include "platform/math/math_constants.h"

namespace {

using Args = const void* const*;
using Quat = Vector4;

// The typed readers for this file: nothing checks that an argument really holds the type asked
// for, so each native must use the one that fits its input.
float F(Args a, int32_t i) { return NativeArgument<float>(a, i); }
Vector3 V(Args a, int32_t i) { return NativeArgument<Vector3>(a, i); }
Quat Q(Args a, int32_t i) { return NativeArgument<Quat>(a, i); }
Matrix4 M(Args a, int32_t i) { return NativeArgument<Matrix4>(a, i); }
void Bool(void* r, bool v) { NativeResult(r, static_cast<int32_t>(v ? 1 : 0)); }

float Length(const Vector3& v) { return std::sqrt(Dot(v, v)); }
float QuatDot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
Quat QuatScale(const Quat& q, float s) { return {q.x * s, q.y * s, q.z * s, q.w * s}; }
// A zero vector or quaternion comes back unchanged.
Vector3 Normalised(Vector3 v) {
  v.Normalise();
  return v;
}
Quat NormalisedQuat(const Quat& q) {
  const float length = std::sqrt(QuatDot(q, q));
  // The test avoids a division by zero, and a NaN length fails it too.
  return length > 0.0f ? QuatScale(q, 1.0f / length) : q;
}
// The arc cosine of a cosine that rounding may have pushed past 1.
float SafeAcos(float c) { return std::acos(std::clamp(c, -1.0f, 1.0f)); }
// The unsigned angle in radians, from 0 to pi. The vectors need not be normalised, and a zero
// vector gives 0 instead of 0 / 0.
float AngleBetween(const Vector3& a, const Vector3& b) {
  const float lengths = Length(a) * Length(b);
  return lengths > 0.0f ? SafeAcos(Dot(a, b) / lengths) : 0.0f;
}
// The quaternion product a * b. The order matters: as rotations applied by VecRotate, b acts first
// and a second.
Quat Hamilton(const Quat& a, const Quat& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
Matrix4 Identity() {
  Matrix4 m;
  m.Set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return m;
}
// Rows of the rotation matrix of a quaternion.
Vector3 QuatRow(const Quat& q, int row) {
  // The rows are the images of the x, y and z axes, which fits row vectors multiplied from the
  // left and agrees with VecRotate. A quarter turn about z, (0, 0, 0.7071, 0.7071), gives row 0 as
  // (0, 1, 0). The quaternion must have unit length, since nothing normalises it here.
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  if (row == 0) return {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)};
  if (row == 1) return {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)};
  return {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)};
}
Matrix4 QuatMatrix(const Quat& q) {
  // The loop fills only the upper 3 by 3 part, so the last row and column have to come from the
  // identity.
  Matrix4 m = Identity();
  for (int r = 0; r < 3; ++r) {
    const Vector3 row = QuatRow(q, r);
    m(r, 0) = row.x;
    m(r, 1) = row.y;
    m(r, 2) = row.z;
  }
  return m;
}
// Rotation about an axis (normalised here); a zero axis or an angle of
// exactly 0 gives the identity.
Matrix4 AxisRotation(Vector3 axis, float angle) {
  // The second test also normalises the axis in place, which the formula below depends on; it is
  // skipped only when the angle is 0 and the axis is not needed.
  if (angle == 0.0f || axis.Normalise() == 0.0f) return Identity();
  const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
  const float x = axis.x, y = axis.y, z = axis.z;
  Matrix4 m;
  // Follows the same row convention as QuatRow: a quarter turn about z has c = 0, s = 1 and t = 1,
  // so row 0 is (0, 1, 0) and x turns into y.
  m.Set(c + t * x * x, t * x * y + s * z, t * x * z - s * y, 0,  //
        t * x * y - s * z, c + t * y * y, t * y * z + s * x, 0,  //
        t * x * z + s * y, t * y * z - s * x, c + t * z * z, 0,  //
        0, 0, 0, 1);
  return m;
}
// A quaternion holds the sine and cosine of half the angle, so a turn of pi about z gives (0, 0,
// 1, 0).
Quat AxisAngle(const Vector3& axis, float angle) {
  const Vector3 n = Normalised(axis) * std::sin(angle * 0.5f);
  return {n.x, n.y, n.z, std::cos(angle * 0.5f)};
}
Quat Nlerp(const Quat& a, Quat b, float c) {
  // A quaternion and its negative describe the same rotation, so turning b to the side of a takes
  // the shorter way round.
  if (QuatDot(a, b) <= 0.0f) b = QuatScale(b, -1.0f);
  // A straight mix of two unit quaternions is shorter than 1 and needs normalising: halfway
  // between two at a right angle the length is about 0.707.
  return NormalisedQuat({(1 - c) * a.x + c * b.x, (1 - c) * a.y + c * b.y, (1 - c) * a.z + c * b.z,
                         (1 - c) * a.w + c * b.w});
}
Quat Slerp(Quat a, const Quat& b, float c) {
  float cosine = QuatDot(a, b);
  // The shorter way is chosen here by negating a, so at c = 0 the result may be -a, which is the
  // same rotation.
  if (cosine < 0.0f) {
    a = QuatScale(a, -1.0f);
    cosine = -cosine;
  }
  // Below this angle, about 5 degrees, the sine that divides the weights gets close to 0, and for
  // equal inputs it would be 0. Nlerp differs very little over so small an arc. Past this line the
  // angle is at most a quarter turn, so the divisor stays well above 0.
  if (cosine > std::cos(0.0872665f)) return Nlerp(a, b, c);
  const float angle = SafeAcos(cosine), s = std::sin(angle);
  // The weights keep unit inputs at unit length, so no normalising follows. At a right angle and c
  // = 0.5 both are about 0.707.
  const float wa = std::sin((1 - c) * angle) / s, wb = std::sin(c * angle) / s;
  return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}
float AngleToward(float a, float b, float c) {
  // One full turn is added or removed so that the blend takes the short way: from 3 to -3, a
  // becomes about -3.283 and the midpoint about -3.142 instead of 0. The result may lie slightly
  // outside -pi to pi, and angles more than a turn and a half apart are not fully brought
  // together.
  if (a - b > kPi) a -= 2 * kPi;
  else if (a - b < -kPi) a += 2 * kPi;
  return (1 - c) * a + c * b;
}

template <int C>
void Component(Args a, void* r, int32_t, uint32_t) {
  const Vector3 v = V(a, 0);
  NativeResult(r, C == 0 ? v.x : (C == 1 ? v.y : v.z));
}
void Make(Args a, void* r, int32_t, uint32_t) { NativeResult(r, Vector3{F(a, 0), F(a, 1), F(a, 2)}); }
template <int C>
void WithComponent(Args a, void* r, int32_t, uint32_t) {
  // A copy is changed, so the argument keeps its value. The conditional expression below is an
  // lvalue, and C selects the member it assigns to.
  Vector3 v = V(a, 0);
  (C == 0 ? v.x : (C == 1 ? v.y : v.z)) = F(a, 1);
  NativeResult(r, v);
}
// An exact comparison without tolerance: 0 and -0 are equal, and a vector with a NaN component is
// not equal even to itself.
void VecEqual(Args a, void* r, int32_t, uint32_t) {
  const Vector3 p = V(a, 0), q = V(a, 1);
  Bool(r, p.x == q.x && p.y == q.y && p.z == q.z);
}
void VecAdd(Args a, void* r, int32_t, uint32_t) { NativeResult(r, V(a, 0) + V(a, 1)); }
void VecSub(Args a, void* r, int32_t, uint32_t) { NativeResult(r, V(a, 0) - V(a, 1)); }
void VecScale(Args a, void* r, int32_t, uint32_t) { NativeResult(r, V(a, 0) * F(a, 1)); }
void VecNegate(Args a, void* r, int32_t, uint32_t) { NativeResult(r, V(a, 0) * -1.0f); }
void VecNormalise(Args a, void* r, int32_t, uint32_t) { NativeResult(r, Normalised(V(a, 0))); }
void VecDot(Args a, void* r, int32_t, uint32_t) { NativeResult(r, Dot(V(a, 0), V(a, 1))); }
void VecCross(Args a, void* r, int32_t, uint32_t) { NativeResult(r, Cross(V(a, 0), V(a, 1))); }
void VecAngle(Args a, void* r, int32_t, uint32_t) { NativeResult(r, AngleBetween(V(a, 0), V(a, 1))); }
void VecLength(Args a, void* r, int32_t, uint32_t) { NativeResult(r, Length(V(a, 0))); }
// The weight in argument 2 is not clamped, so values outside 0 to 1 extrapolate along the line.
void VecLerp(Args a, void* r, int32_t, uint32_t) { NativeResult(r, V(a, 0) + (V(a, 1) - V(a, 0)) * F(a, 2)); }
void VecTransform(Args a, void* r, int32_t, uint32_t) {
  Vector3 out;
  // The point is argument 0 and the matrix argument 1; the result goes into a local vector first
  // and is then stored as a whole.
  M(a, 1).TransformPoint(out, V(a, 0));
  NativeResult(r, out);
}
void VecRotate(Args a, void* r, int32_t, uint32_t) {
  const Quat q = Q(a, 1);
  const Vector3 v = V(a, 0);
  // The vector becomes a quaternion with w = 0 and is placed between q and its conjugate. The
  // conjugate equals the inverse only at unit length: a q of length 2 would also scale the vector
  // by 4.
  const Quat turned = Hamilton(Hamilton(q, {v.x, v.y, v.z, 0.0f}), {-q.x, -q.y, -q.z, q.w});
  NativeResult(r, Vector3{turned.x, turned.y, turned.z});
}
void FirstTwoWords(Args a, void* r, int32_t, uint32_t) { std::memcpy(r, a[0], 8); }
// Mixes by weights where VecLerp adds a scaled difference: for finite inputs a weight of 1 gives
// the second vector exactly, which VecLerp can miss by rounding.
void VecBlend(Args a, void* r, int32_t, uint32_t) {
  const float c = F(a, 2);
  NativeResult(r, V(a, 1) * c + V(a, 0) * (1.0f - c));
}
void MatFromQuat(Args a, void* r, int32_t, uint32_t) { NativeResult(r, QuatMatrix(Q(a, 0))); }
void MatEqual(Args a, void* r, int32_t, uint32_t) {
  const Matrix4 p = M(a, 0), q = M(a, 1);
  // Compares values, not bytes, so 0 equals -0 and any NaN element makes the matrices unequal.
  Bool(r, std::equal(p.m, p.m + 16, q.m));
}
void MatWithTranslation(Args a, void* r, int32_t, uint32_t) {
  Matrix4 m = M(a, 0);
  const Vector3 t = V(a, 1);
  m(3, 0) = t.x;
  m(3, 1) = t.y;
  m(3, 2) = t.z;
  // The corner is set to 1 whatever the argument held; the first three rows are kept.
  m(3, 3) = 1.0f;
  NativeResult(r, m);
}
// The fourth column is dropped. Row 3 is the translation, rows 0 to 2 are the images of the axes.
template <int Row>
void MatRow(Args a, void* r, int32_t, uint32_t) {
  const Matrix4 m = M(a, 0);
  NativeResult(r, Vector3{m(Row, 0), m(Row, 1), m(Row, 2)});
}
void MatView(Args a, void* r, int32_t, uint32_t) {
  // The up vector (0, 1, 0) is first rolled about z by argument 1, so it must be ready before the
  // view is built. The origin and argument 0 are then passed on with it, so the view uses argument
  // 0 without any position of its own.
  Matrix4 roll, view;
  MATRIX4_RotationZ(roll, F(a, 1));
  Vector3 up;
  roll.TransformPoint(up, Vector3{0.0f, 1.0f, 0.0f});
  MATRIX4_LookAt(view, Vector3{0.0f, 0.0f, 0.0f}, V(a, 0), up);
  NativeResult(r, view);
}
template <void (*Rotation)(Matrix4&, float)>
void MatRotation(Args a, void* r, int32_t, uint32_t) {
  Matrix4 m;
  Rotation(m, F(a, 0));
  NativeResult(r, m);
}
void MatAxisRotation(Args a, void* r, int32_t, uint32_t) { NativeResult(r, AxisRotation(V(a, 0), F(a, 1))); }
// The cross product gives the axis and AngleBetween the angle of the turn from the first vector to
// the second: x and y give the axis z and a quarter turn. Two vectors of the same direction have a
// zero cross product and give the identity. Neither needs unit length.
void MatBetween(Args a, void* r, int32_t, uint32_t) {
  NativeResult(r, AxisRotation(Cross(V(a, 0), V(a, 1)), AngleBetween(V(a, 0), V(a, 1))));
}
void MatTranspose(Args a, void* r, int32_t, uint32_t) {
  Matrix4 m = M(a, 0);
  MATRIX4_Transpose(m);
  NativeResult(r, m);
}
void MatRigidInverse(Args a, void* r, int32_t, uint32_t) {
  Matrix4 m;
  MATRIX4_RigidInverse(m, M(a, 0));
  NativeResult(r, m);
}
void MatProduct(Args a, void* r, int32_t, uint32_t) {
  Matrix4 m;
  M(a, 0).Multiply(m, M(a, 1));
  NativeResult(r, m);
}
void MatScale(Args a, void* r, int32_t, uint32_t) {
  Matrix4 m = M(a, 0);
  // All sixteen elements are scaled, the corner included: the identity times 2 has a 2 at (3, 3),
  // so as a transform it is no plain scaling.
  for (float& e : m.m) e *= F(a, 1);
  NativeResult(r, m);
}
// Sign is 1 for the sum and -1 for the difference.
template <int Sign>
void MatAdd(Args a, void* r, int32_t, uint32_t) {
  Matrix4 m = M(a, 0);
  const Matrix4 b = M(a, 1);
  for (int i = 0; i < 16; ++i) m.m[i] += static_cast<float>(Sign) * b.m[i];
  NativeResult(r, m);
}
// Compares components, so q and -q are unequal although they describe the same rotation.
void QuatEqual(Args a, void* r, int32_t, uint32_t) {
  const Quat p = Q(a, 0), q = Q(a, 1);
  Bool(r, p.x == q.x && p.y == q.y && p.z == q.z && p.w == q.w);
}
template <int Row>
void QuatMatrixRow(Args a, void* r, int32_t, uint32_t) {
  NativeResult(r, QuatRow(Q(a, 0), Row));
}
void QuatLength(Args a, void* r, int32_t, uint32_t) { NativeResult(r, std::sqrt(QuatDot(Q(a, 0), Q(a, 0)))); }
void QuatProduct(Args a, void* r, int32_t, uint32_t) { NativeResult(r, Hamilton(Q(a, 0), Q(a, 1))); }
void QuatTimes(Args a, void* r, int32_t, uint32_t) { NativeResult(r, QuatScale(Q(a, 0), F(a, 1))); }
void QuatAxisAngle(Args a, void* r, int32_t, uint32_t) { NativeResult(r, AxisAngle(V(a, 0), F(a, 1))); }
// The quaternion counterpart of MatBetween: x and y give about (0, 0, 0.707, 0.707), a quarter
// turn about z.
void QuatBetween(Args a, void* r, int32_t, uint32_t) {
  NativeResult(r, AxisAngle(Cross(V(a, 0), V(a, 1)), AngleBetween(V(a, 0), V(a, 1))));
}
// A quaternion without a turn (w = ±1) has no axis: its vector part stands.
void QuatAxis(Args a, void* r, int32_t, uint32_t) {
  const Quat q = Q(a, 0);
  // For a unit quaternion w is the cosine of half the angle, so s is the length of the vector
  // part, and dividing by it gives the unit axis: (0, 0, 0.7071, 0.7071) gives (0, 0, 1).
  const float s = std::sin(SafeAcos(q.w));
  NativeResult(r, s != 0.0f ? Vector3{q.x / s, q.y / s, q.z / s} : Vector3{q.x, q.y, q.z});
}
// The result lies between 0 and 2 pi; a w of 0.7071 gives about 1.571. SafeAcos keeps a w slightly
// past 1 from giving NaN.
void QuatAngle(Args a, void* r, int32_t, uint32_t) { NativeResult(r, 2.0f * SafeAcos(Q(a, 0).w)); }
void QuatNormalise(Args a, void* r, int32_t, uint32_t) { NativeResult(r, NormalisedQuat(Q(a, 0))); }
// A zero quaternion has no inverse: it comes back unchanged.
void QuatInverse(Args a, void* r, int32_t, uint32_t) {
  const Quat q = Q(a, 0);
  const float n = QuatDot(q, q);
  // Dividing the conjugate by the squared length makes this right for any nonzero length: (0, 0,
  // 0, 2) has n = 4 and gives w = 0.5.
  NativeResult(r, n > 0.0f ? Quat{-q.x / n, -q.y / n, -q.z / n, q.w / n} : q);
}
void QuatDotNative(Args a, void* r, int32_t, uint32_t) { NativeResult(r, QuatDot(Q(a, 0), Q(a, 1))); }
void QuatNlerp(Args a, void* r, int32_t, uint32_t) { NativeResult(r, Nlerp(Q(a, 0), Q(a, 1), F(a, 2))); }
void QuatSlerp(Args a, void* r, int32_t, uint32_t) { NativeResult(r, Slerp(Q(a, 0), Q(a, 1), F(a, 2))); }
// Blends three angles in radians independently, each along its own shorter way, so this is no
// interpolation of the combined rotation.
void AnglesBlend(Args a, void* r, int32_t, uint32_t) {
  const Vector3 p = V(a, 0), q = V(a, 1);
  const float c = F(a, 2);
  NativeResult(r, Vector3{AngleToward(p.x, q.x, c), AngleToward(p.y, q.y, c), AngleToward(p.z, q.z, c)});
}

// Several functions stand under two numbers, such as 896 and 963, so changing one alters both
// natives. The result size has to match the type written: 4 for a number or a truth value, 12 for
// a vector, 16 for a quaternion and 64 for a matrix.
constexpr NativeFunctionEntry kVectorFunctions[] = {
    {896, 1, 4, Component<0>},       {897, 1, 4, Component<1>},       {898, 1, 4, Component<2>},
    {963, 1, 4, Component<0>},       {964, 1, 4, Component<1>},       {965, 1, 4, Component<2>},
    {899, 3, 12, Make},              {959, 3, 12, Make},              {900, 2, 12, WithComponent<0>},
    {901, 2, 12, WithComponent<1>},  {902, 2, 12, WithComponent<2>},  {960, 2, 12, WithComponent<0>},
    {961, 2, 12, WithComponent<1>},  {962, 2, 12, WithComponent<2>},  {903, 2, 4, VecEqual},
    {958, 2, 4, VecEqual},           {904, 2, 12, VecAdd},            {905, 2, 12, VecSub},
    {906, 2, 12, VecScale},          {907, 1, 12, VecNegate},         {908, 1, 12, VecNormalise},
    {909, 2, 4, VecDot},             {910, 2, 12, VecCross},          {911, 2, 4, VecAngle},
    {912, 1, 4, VecLength},          {913, 3, 12, VecLerp},           {914, 2, 12, VecTransform},
    {915, 2, 12, VecRotate},         {916, 1, 8, FirstTwoWords},      {917, 3, 12, VecBlend},
    {969, 3, 12, VecBlend},          {923, 1, 64, MatFromQuat},       {924, 2, 4, MatEqual},
    {925, 2, 64, MatWithTranslation}, {926, 1, 12, MatRow<3>},        {927, 1, 12, MatRow<0>},
    {928, 1, 12, MatRow<1>},         {929, 1, 12, MatRow<2>},         {930, 2, 64, MatView},
    {931, 1, 64, MatRotation<MATRIX4_RotationX>},                     {932, 1, 64, MatRotation<MATRIX4_RotationY>},
    {933, 1, 64, MatRotation<MATRIX4_RotationZ>},                     {934, 2, 64, MatAxisRotation},
    {935, 2, 64, MatBetween},        {936, 1, 64, MatTranspose},      {937, 1, 64, MatRigidInverse},
    {938, 2, 64, MatProduct},        {939, 2, 64, MatScale},          {940, 2, 64, MatAdd<1>},
    {941, 2, 64, MatAdd<-1>},        {942, 2, 4, QuatEqual},          {943, 1, 12, QuatMatrixRow<0>},
    {944, 1, 12, QuatMatrixRow<1>},  {945, 1, 12, QuatMatrixRow<2>},  {946, 1, 4, QuatLength},
    {947, 2, 16, QuatProduct},       {948, 2, 16, QuatTimes},         {949, 2, 16, QuatAxisAngle},
    {950, 2, 16, QuatBetween},       {951, 1, 12, QuatAxis},          {952, 1, 4, QuatAngle},
    {953, 1, 16, QuatNormalise},     {954, 1, 16, QuatInverse},       {955, 2, 4, QuatDotNative},
    {956, 3, 16, QuatNlerp},         {957, 3, 16, QuatSlerp},         {968, 3, 12, AnglesBlend},
};
// Catches a row lost or added by accident at compile time; the count has to be changed together
// with the table.
static_assert(std::size(kVectorFunctions) == 67);

NativeSet theVectorNatives;

}  // namespace

void RegisterVectorLibrary() { theVectorNatives.Register(896, {}, kVectorFunctions); }
void ReleaseVectorLibrary() { theVectorNatives.Release(); }
