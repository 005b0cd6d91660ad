// Euler angles after Shoemake's scheme (Graphics Gems IV). That scheme works on
// column-vector matrices, so its element [i][j] is element (j, i) here.
#include <utility>

#include "platform/math/mathf.h"
#include "platform/math/vecmath.h"

namespace {

// The fourth entry catches the unused two-bit value 3, which reads as axis 0.
constexpr int kInnerAxis[4] = {0, 1, 2, 0};
// The axis after the index, cyclically. DecodeOrder looks up first + 1 as well, which can be 3,
// hence the fourth entry.
constexpr int kNextAxis[4] = {1, 2, 0, 1};
// Below this the sine or cosine of the middle angle counts as zero: the two outer axes line up and
// only their combined turn can be recovered.
constexpr float kSingularLimit = 0.00001f;

struct Order {
  int i, j, k, h, parity, repetition, frame;
};

Order decode(int32_t code) {
  Order o;
  EulerAngles::DecodeOrder(code, o.i, o.j, o.k, o.h, o.parity, o.repetition, o.frame);
  return o;
}

}  // namespace

// Parity picks the direction in which the axes follow the first: code 0 gives axes 0, 1, 2, and
// code 4, with just the parity bit set, gives 0, 2, 1.
void EulerAngles::DecodeOrder(int32_t code, int& first, int& second, int& third, int& h, int& parity,
                              int& repetition, int& frame) {
  const uint32_t bits = static_cast<uint32_t>(code);
  frame = bits & 1;
  repetition = (bits >> 1) & 1;
  parity = (bits >> 2) & 1;
  first = kInnerAxis[(bits >> 3) & 3];
  second = kNextAxis[first + parity];
  third = kNextAxis[first + 1 - parity];
  h = repetition ? third : first;
}

void EulerAngles::FromMatrix(const Matrix4& m, int32_t code) {
  Matrix3 rotation;
  rotation.FromMatrix4(m);
  FromMatrix3(rotation, code);
}

void EulerAngles::FromMatrix3(const Matrix3& m, int32_t code) {
  const Order o = decode(code);
  const int i = o.i, j = o.j, k = o.k;
  // Swaps the indices so that the formulas below keep their column-vector form.
  auto M = [&m](int r, int c) { return m(c, r); };
  float a, b, c;
  if (o.repetition) {
    // The root is never negative, so the middle angle of a repeated-axis order comes out between 0
    // and half a turn.
    const float sy = SqrtF(M(i, j) * M(i, j) + M(i, k) * M(i, k));
    if (sy > kSingularLimit) {
      a = Atan2F(M(i, j), M(i, k));
      b = Atan2F(sy, M(i, i));
      c = Atan2F(M(j, i), -M(k, i));
    } else {
      a = Atan2F(-M(j, k), M(j, j));
      b = Atan2F(sy, M(i, i));
      c = 0.0f;
    }
  } else {
    const float cy = SqrtF(M(i, i) * M(i, i) + M(j, i) * M(j, i));
    if (cy > kSingularLimit) {
      a = Atan2F(M(k, j), M(k, k));
      b = Atan2F(-M(k, i), cy);
      c = Atan2F(M(j, i), M(i, i));
    } else {
      // The third angle is fixed at 0 and the first takes the whole remaining turn: ToMatrix3 then
      // has M(j, k) = -si and M(j, j) = ci, which gives the first angle back.
      a = Atan2F(-M(j, k), M(j, j));
      b = Atan2F(-M(k, i), cy);
      c = 0.0f;
    }
  }
  if (o.parity) {
    a = -a;
    b = -b;
    c = -c;
  }
  // A rotating-frame order is the static one with its outer angles exchanged; ToQuaternion and
  // ToMatrix3 undo this with the same swap.
  if (o.frame) std::swap(a, c);
  *this = {a, b, c, code};
}

// Goes through a matrix so that the singular cases are handled in one place.
void EulerAngles::FromQuaternion(const Vector4& q, int32_t code) {
  Matrix3 rotation;
  q.ToMatrix3(rotation);
  FromMatrix3(rotation, code);
}

void EulerAngles::ToQuaternion(Vector4& out) const {
  const Order o = decode(order);
  float ti = x, tj = y, th = z;
  if (o.frame) std::swap(ti, th);
  // Odd parity negates the middle angle here and the j component at the end, where ToMatrix3
  // negates all three angles instead.
  if (o.parity) tj = -tj;
  float si, ci, sj, cj, sh, ch;
  SinCosF(ti * 0.5f, si, ci);
  SinCosF(tj * 0.5f, sj, cj);
  SinCosF(th * 0.5f, sh, ch);
  const float cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
  float v[3];
  float w;
  if (o.repetition) {
    v[o.i] = cj * (cs + sc);
    v[o.j] = sj * (cc + ss);
    v[o.k] = sj * (cs - sc);
    w = cj * (cc - ss);
  } else {
    // A half turn about the first axis alone has si = ch = cj = 1 and the rest 0, which gives 1 on
    // axis i and w = 0.
    v[o.i] = cj * sc - sj * cs;
    v[o.j] = cj * ss + sj * cc;
    v[o.k] = cj * cs - sj * sc;
    w = cj * cc + sj * ss;
  }
  if (o.parity) v[o.j] = -v[o.j];
  out = {v[0], v[1], v[2], w};
}

void EulerAngles::ToMatrix3(Matrix3& out) const {
  const Order o = decode(order);
  const int i = o.i, j = o.j, k = o.k;
  float ti = x, tj = y, th = z;
  if (o.frame) std::swap(ti, th);
  if (o.parity) {
    ti = -ti;
    tj = -tj;
    th = -th;
  }
  float si, ci, sj, cj, sh, ch;
  SinCosF(ti, si, ci);
  SinCosF(tj, sj, cj);
  SinCosF(th, sh, ch);
  const float cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
  auto M = [&out](int r, int c) -> float& { return out(c, r); };
  if (o.repetition) {
    M(i, i) = cj;
    M(i, j) = sj * si;
    M(i, k) = sj * ci;
    M(j, i) = sj * sh;
    M(j, j) = -cj * ss + cc;
    M(j, k) = -cj * cs - sc;
    M(k, i) = -sj * ch;
    M(k, j) = cj * sc + cs;
    M(k, k) = cj * cc - ss;
  } else {
    M(i, i) = cj * ch;
    M(i, j) = sj * sc - cs;
    M(i, k) = sj * cc + ss;
    M(j, i) = cj * sh;
    M(j, j) = sj * ss + cc;
    M(j, k) = sj * cs - sc;
    M(k, i) = -sj;
    M(k, j) = cj * si;
    M(k, k) = cj * ci;
  }
}

void EulerAngles::ToMatrix(Matrix4& out) const {
  Matrix3 rotation;
  ToMatrix3(rotation);
  // Supplies the fourth row and column, which the loop leaves alone.
  out = g_IdentityMatrix4;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out(r, c) = rotation(r, c);
}
