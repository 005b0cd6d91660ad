/*
 * Holds the plain and SSE forms of the matrix and transform kernels to identical bits, so that
 * either can replace the other. Each round draws random inputs, takes the plain result as the
 * reference and compares the SSE result with it. The kernels are then run again with the output
 * over an input, which must change nothing.
 */
#include "platform/math_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

// Finite values over a wide range of sizes and both signs, with some exact
// zeros of either sign.
class RandomFloats {
 public:
  float Next() {
    const int kind = pick_(engine_) % 16;
    if (kind == 0) return 0.0f;
    if (kind == 1) return -0.0f;
    const float mantissa = unit_(engine_);
    // Magnitudes stay within 2^20, so products and their sums are far from overflow and no
    // infinity or NaN enters the comparison.
    return std::ldexp(mantissa, exponent_(engine_));
  }
  Matrix4 NextMatrix() {
    Matrix4 m;
    for (float& e : m.m) e = Next();
    return m;
  }

 private:
  // The fixed seed gives the same values on each run, so the round number printed by a failure is
  // enough to reproduce it.
  std::mt19937 engine_{20240607};
  std::uniform_int_distribution<int> pick_{0, 1 << 20};
  std::uniform_real_distribution<float> unit_{-1.0f, 1.0f};
  std::uniform_int_distribution<int> exponent_{-20, 20};
};

constexpr int kRounds = 200;

TEST(MathKernels, MatmulFormsGiveTheSameBits) {
  RandomFloats random;
  for (int round = 0; round < kRounds; ++round) {
    const Matrix4 a = random.NextMatrix(), b = random.NextMatrix();
    Matrix4 plain, sse;
    mathkernel::MatmulPlain(a.m, b.m, plain.m);
    mathkernel::MatmulSse(a.m, b.m, sse.m);
    // Comparing bytes is stricter than comparing floats: it tells -0 from 0 and catches a last-bit
    // difference from adding the terms in another order.
    ASSERT_EQ(0, std::memcmp(&plain, &sse, sizeof plain)) << round;
    // A kernel that stores a row before it has read all it needs from that input would fail here.
    Matrix4 overB = b;
    mathkernel::MatmulSse(a.m, overB.m, overB.m);
    ASSERT_EQ(0, std::memcmp(&plain, &overB, sizeof plain)) << round;
    Matrix4 overA = a;
    mathkernel::MatmulSse(overA.m, b.m, overA.m);
    ASSERT_EQ(0, std::memcmp(&plain, &overA, sizeof plain)) << round;
    overB = b;
    mathkernel::MatmulPlain(a.m, overB.m, overB.m);
    ASSERT_EQ(0, std::memcmp(&plain, &overB, sizeof plain)) << round;
  }
}

// Counts 0 to 9 take the four-a-pass loop, the one-by-one tail, or both.
TEST(MathKernels, TransformFormsGiveTheSameBitsInPlaceOrNot) {
  RandomFloats random;
  for (int round = 0; round < kRounds; ++round) {
    const Matrix4 m = random.NextMatrix();
    // Within 200 rounds each count from 0 to 9 comes up 20 times.
    const int count = round % 10;
    Vector3 points[9];
    Vector4 vectors[9];
    for (int i = 0; i < count; ++i) {
      points[i] = {random.Next(), random.Next(), random.Next()};
      vectors[i] = {random.Next(), random.Next(), random.Next(), random.Next()};
    }
    Vector3 plain[10], sse[10];
    const Vector3 guard = {1234.0f, 1234.0f, 1234.0f};
    // A four-float store of the last three-float point would spill into the next element, so a
    // marker sits there. Comparing count + 1 elements below includes it.
    plain[count] = sse[count] = guard;
    mathkernel::TransformPointsPlain(points, m, plain, count);
    mathkernel::TransformPointsSse(points, m, sse, count);
    ASSERT_EQ(0, std::memcmp(plain, sse, sizeof(Vector3) * (count + 1))) << round;
    ASSERT_EQ(0, std::memcmp(&sse[count], &guard, sizeof guard)) << "wrote past the end";
    // The in-place run comes last, because it destroys the input the other calls read.
    mathkernel::TransformPointsSse(points, m, points, count);
    ASSERT_EQ(0, std::memcmp(plain, points, sizeof(Vector3) * count)) << round;

    Vector4 plain4[9], sse4[9];
    mathkernel::TransformVectors4Plain(vectors, m, plain4, count);
    mathkernel::TransformVectors4Sse(vectors, m, sse4, count);
    ASSERT_EQ(0, std::memcmp(plain4, sse4, sizeof(Vector4) * count)) << round;
    mathkernel::TransformVectors4Sse(vectors, m, vectors, count);
    ASSERT_EQ(0, std::memcmp(plain4, vectors, sizeof(Vector4) * count)) << round;
  }
}

}  // namespace
