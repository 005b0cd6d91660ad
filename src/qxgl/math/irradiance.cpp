/*
 * Projects directional lights onto a second-degree polynomial in the surface normal, then sums,
 * tints and rotates such polynomials. Lights accumulate into whatever the entries already hold, so
 * a set must be cleared or filled with Set before the first one. Every operation is linear in the
 * coefficients and treats the four channels alike, so sets can be blended after their lights have
 * been added.
 */
#include "qxgl/math/irradiance.h"

#include <cstring>

namespace QXGL {

namespace {

// The second-order spherical-harmonic basis and its clamped-cosine
// convolution, in single precision.
constexpr float kY00 = 0.282095f;
constexpr float kY1 = 0.488603f;
constexpr float kY2Cross = 1.092548f;
constexpr float kY20 = 0.315392f;
constexpr float kY22 = 0.546274f;
constexpr float kConstantTerm = 0.886227f;
constexpr float kY20Correction = 0.247708f;
constexpr float kZZTerm = 0.743125f;
constexpr float kXXYYTerm = 0.429043f;
constexpr float kCrossTerm = 0.858086f;
constexpr float kLinearTerm = 1.023328f;

// Tint channels in red, green, blue, alpha order, each as channel / 255.
void TintFactors(uint32_t tint, float factor, float out[4]) {
  // For tint 0x80FF4000 and factor 1 the result is about (1, 0.251, 0, 0.502).
  const int shifts[4] = {16, 8, 0, 24};
  for (int c = 0; c < 4; ++c) out[c] = factor * (static_cast<float>((tint >> shifts[c]) & 0xFFu) / 255.0f);
}

}  // namespace

void IrradianceSet::Set(const float values[30]) {
  for (int k = 0; k < kTermCount; ++k) {
    entries[k][0] = values[3 * k];
    entries[k][1] = values[3 * k + 1];
    entries[k][2] = values[3 * k + 2];
    entries[k][3] = 0.0f;
  }
}

void IrradianceSet::AddLight(float red, float green, float blue, float alpha, float intensity, float x, float y,
                             float z) {
  const float colour[4] = {red, green, blue, alpha};
  const float s = intensity;
  // A light of strength 1 along +z gives constant 0.09375, zz 0.46875 and z 0.5: a normal facing
  // it gets 1.0625, one facing away 0.0625.
  for (int c = 0; c < 4; ++c) {
    const float C = colour[c];
    // r carries 3z² - 1, which is split over two entries: the zz term takes the 3z² part and the
    // constant the -1, hence kZZTerm is three times kY20Correction.
    const float r = s * C * (3.0f * (z * z) - 1.0f) * kY20;
    entries[kConstant][c] += C * s * kY00 * kConstantTerm - r * kY20Correction;
    const float q = s * C * (x * x - y * y) * kY22 * kXXYYTerm;
    entries[kXX][c] += q;
    entries[kYY][c] -= q;
    entries[kZZ][c] += r * kZZTerm;
    entries[kXY][c] += s * C * kY2Cross * x * y * kCrossTerm;
    entries[kXZ][c] += s * C * kY2Cross * x * z * kCrossTerm;
    entries[kYZ][c] += s * C * kY2Cross * y * z * kCrossTerm;
    entries[kX][c] += s * C * kY1 * x * kLinearTerm;
    entries[kY][c] += s * C * kY1 * y * kLinearTerm;
    entries[kZ][c] += s * C * kY1 * z * kLinearTerm;
  }
}

void IrradianceSet::AddLightPair(const float direction[3], const float colour[4]) {
  AddLight(colour[0], colour[1], colour[2], colour[3], 1.0f, direction[0], direction[1], direction[2]);
  // The negative light darkens the far side most: for a unit light its 0.0625 drops by 0.05 ×
  // 1.0625 to about 0.009.
  constexpr float kBack = -0.05f;
  AddLight(colour[0] * kBack, colour[1] * kBack, colour[2] * kBack, colour[3] * kBack, 1.0f, -direction[0],
           -direction[1], -direction[2]);
}

void IrradianceSet::AddScaled(const IrradianceSet& other, float factor, uint32_t tint) {
  float scale[4];
  TintFactors(tint, factor, scale);
  // Each coefficient is read before it is written, so other may be this same set.
  for (int k = 0; k < kTermCount; ++k)
    for (int c = 0; c < 4; ++c) entries[k][c] += other.entries[k][c] * scale[c];
}

// Substitutes the old axes into the polynomial and collects the products by new axis. Degrees
// don't mix, so quadratic and linear terms are handled apart and the constant stays as it is.
void IrradianceSet::Rotate(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
  // substitution[axis][primed axis]: the old axis as a combination of the new ones.
  const float substitution[3][3] = {{a, d, g}, {b, e, h}, {c, f, i}};
  // Quadratic terms by their pair of axes, the square terms first.
  struct Pair {
    int term, first, second;
  };
  static constexpr Pair kQuadratic[6] = {{kXX, 0, 0}, {kYY, 1, 1}, {kZZ, 2, 2},
                                         {kXY, 0, 1}, {kXZ, 0, 2}, {kYZ, 1, 2}};
  // Each new term sums several old ones of its degree, so the sums must read a copy rather than
  // entries already overwritten.
  const IrradianceSet old = *this;
  for (int channel = 0; channel < 4; ++channel) {
    for (const Pair& to : kQuadratic) {
      float sum = 0.0f;
      for (const Pair& from : kQuadratic) {
        // For example, old x² is (a·x' + d·y' + g·z')², so it adds 2ad to the x'y' term: both
        // orders of the pair count.
        const float* k = substitution[from.first];
        const float* l = substitution[from.second];
        // The coefficient of x'_p·x'_q in (old axis k)·(old axis l).
        const float weight = to.first == to.second ? k[to.first] * l[to.first]
                                                   : k[to.first] * l[to.second] + k[to.second] * l[to.first];
        sum += weight * old.entries[from.term][channel];
      }
      entries[to.term][channel] = sum;
    }
    for (int axis = 0; axis < 3; ++axis) {
      float sum = 0.0f;
      // Indexing by kX + from needs kX, kY and kZ to stay consecutive in Term.
      for (int from = 0; from < 3; ++from) sum += substitution[from][axis] * old.entries[kX + from][channel];
      entries[kX + axis][channel] = sum;
    }
  }
}

void ClearColours(IrradianceSet& set) { std::memset(set.entries, 0, sizeof set.entries); }

void ScaleColours(IrradianceSet& set, float factor, uint32_t tint) {
  float scale[4];
  TintFactors(tint, factor, scale);
  for (auto& entry : set.entries)
    for (int c = 0; c < 4; ++c) entry[c] *= scale[c];
}

}  // namespace QXGL
