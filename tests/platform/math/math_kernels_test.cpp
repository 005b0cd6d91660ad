/*
 * Holds the plain and SSE forms of the matrix product and of the vector array transform to
 * bit-identical results. Seeded random values feed both forms, and the outputs are compared as raw
 * bytes, including calls whose output overlaps an input. A change to the order of additions or
 * multiplications in one form can therefore break these tests even when the result is just as
 * accurate.
 */
#include "platform/math/math_kernels.h"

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
    // Sizes stay below about 2^20, so a sum of four products cannot overflow to infinity and no
    // NaN enters the comparison.
    return std::ldexp(mantissa, exponent_(engine_));
  }
  Matrix4 NextMatrix() {
    Matrix4 m;
    for (float& e : m.m) e = Next();
    return m;
  }

 private:
  // The fixed seed gives each test the same sequence on every run, so a failing round number can
  // be reproduced.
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
    // Bytes are compared because a float comparison would treat 0 and -0 as equal.
    ASSERT_EQ(0, std::memcmp(&plain, &sse, sizeof plain)) << round;
    Matrix4 overB = b;
    mathkernel::MatmulSse(a.m, overB.m, overB.m);
    ASSERT_EQ(0, std::memcmp(&plain, &overB, sizeof plain)) << round;
    Matrix4 overA = a;
    mathkernel::MatmulSse(overA.m, b.m, overA.m);
    ASSERT_EQ(0, std::memcmp(&plain, &overA, sizeof plain)) << round;
    // The earlier call overwrote overB with a product, so the operand has to be restored first.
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
    const int count = round % 10;
    Vector4 vectors[10];
    for (int i = 0; i < count; ++i) vectors[i] = {random.Next(), random.Next(), random.Next(), random.Next()};
    const Vector4 guard = {1234.0f, 1234.0f, 1234.0f, 1234.0f};
    Vector4 plain[10], sse[10];
    // The count is at most 9, so this slot always exists; it shows a write past the last vector.
    sse[count] = guard;
    mathkernel::TransformVectors4Plain(vectors, m, plain, count);
    mathkernel::TransformVectors4Sse(vectors, m, sse, count);
    ASSERT_EQ(0, std::memcmp(plain, sse, sizeof(Vector4) * count)) << round;
    ASSERT_EQ(0, std::memcmp(&sse[count], &guard, sizeof guard)) << "wrote past the end";
    // This call comes last because it destroys the input that the two earlier calls read.
    mathkernel::TransformVectors4Sse(vectors, m, vectors, count);
    ASSERT_EQ(0, std::memcmp(plain, vectors, sizeof(Vector4) * count)) << round;
  }
}

}  // namespace
