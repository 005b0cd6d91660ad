/*
 * Checks a set of ten polynomial terms with four channels each, which stores light as a function
 * of the surface normal. Closed-form values for lights along an axis fix the basis constants, and
 * numbered entries make misplaced terms visible in the loading and quarter-turn tests. Rotation is
 * then checked in general by lighting a set and rotating it, lighting another from the rotated
 * direction, and evaluating both at random unit normals.
 */
#include "qxgl/math/irradiance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using QXGL::IrradianceSet;

IrradianceSet Cleared() {
  IrradianceSet set;
  QXGL::ClearColours(set);
  return set;
}

// Requires one value in all four channels of a term, which suits white lights whose fourth value
// is also 1.
void ExpectAllChannels(const IrradianceSet& set, int term, float value) {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(set.entries[term][c], value, 1e-6f) << "term " << term << " channel " << c;
}

// A white light of intensity 1 along +z: the values the basis gives.
constexpr float kWhiteZConstant = 0.282095f * 0.886227f - 0.315392f * 2.0f * 0.247708f;
// The three constants come to about 0.09375, 0.46875 and 0.5. For a normal facing the light they
// add up to 1.0625, and for one facing away the linear part changes sign, leaving 0.0625.
constexpr float kWhiteZSquare = 0.315392f * 2.0f * 0.743125f;
constexpr float kWhiteZLinear = 0.488603f * 1.023328f;

TEST(IrradianceSet, WhiteLightAlongZFillsOnlyTheConstantZSquareAndZTerms) {
  IrradianceSet set = Cleared();
  // The arguments are four channel values, the intensity, and then the direction towards +z.
  set.AddLight(1, 1, 1, 1, 1, 0, 0, 1);
  for (int term = 0; term < IrradianceSet::kTermCount; ++term) {
    const float expected = term == IrradianceSet::kConstant ? kWhiteZConstant
                           : term == IrradianceSet::kZZ     ? kWhiteZSquare
                           : term == IrradianceSet::kZ      ? kWhiteZLinear
                                                            : 0.0f;
    ExpectAllChannels(set, term, expected);
  }
}

// The expected factors are those of a second light of weight -0.05 from the opposite direction. In
// the linear term the two sign changes cancel and give 1 + 0.05 = 1.05, while the constant and the
// squares ignore the direction's sign and give 1 - 0.05 = 0.95.
TEST(IrradianceSet, LightPairAddsAFaintNegativeBackLight) {
  IrradianceSet set = Cleared();
  const float direction[3] = {0, 0, 1};
  const float white[4] = {1, 1, 1, 1};
  set.AddLightPair(direction, white);
  ExpectAllChannels(set, IrradianceSet::kZ, 1.05f * kWhiteZLinear);
  ExpectAllChannels(set, IrradianceSet::kConstant, 0.95f * kWhiteZConstant);
  ExpectAllChannels(set, IrradianceSet::kZZ, 0.95f * kWhiteZSquare);
  ExpectAllChannels(set, IrradianceSet::kX, 0.0f);
}

TEST(IrradianceSet, ChannelsScaleWithTheirColour) {
  IrradianceSet set = Cleared();
  set.AddLight(0.5f, 0.0f, 2.0f, 1.0f, 3.0f, 1, 0, 0);
  const float x = 0.488603f * 1.023328f;
  // Each channel is its colour times the intensity times the linear factor of about 0.5: red 0.5 *
  // 3 = 1.5 and blue 2 * 3 = 6 factors. Green is 0, so it is compared exactly.
  EXPECT_NEAR(set.entries[IrradianceSet::kX][0], 1.5f * x, 1e-6f);
  EXPECT_EQ(set.entries[IrradianceSet::kX][1], 0.0f);
  EXPECT_NEAR(set.entries[IrradianceSet::kX][2], 6.0f * x, 1e-5f);
  // Along x the x² and y² terms move by the same amount in opposite directions.
  EXPECT_NEAR(set.entries[IrradianceSet::kXX][3], 3.0f * 0.546274f * 0.429043f, 1e-6f);
  EXPECT_NEAR(set.entries[IrradianceSet::kYY][3], -3.0f * 0.546274f * 0.429043f, 1e-6f);
}

TEST(IrradianceSet, SetSpreadsThirtyValuesWithAlphaZero) {
  float values[30];
  // The values 1 to 30 are read as ten triples, entry k taking 3k + 1 to 3k + 3. Entry 9 therefore
  // holds 28, 29 and 30, and the fourth channel comes from no value and must be 0.
  for (int k = 0; k < 30; ++k) values[k] = static_cast<float>(k + 1);
  IrradianceSet set;
  set.Set(values);
  EXPECT_EQ(set.entries[0][0], 1.0f);
  EXPECT_EQ(set.entries[0][2], 3.0f);
  EXPECT_EQ(set.entries[9][0], 28.0f);
  EXPECT_EQ(set.entries[9][2], 30.0f);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(set.entries[k][3], 0.0f);
}

TEST(IrradianceSet, TintScalesEachChannelByItsByteOverTwoHundredFiftyFive) {
  IrradianceSet unit;
  for (auto& entry : unit.entries)
    for (float& value : entry) value = 1.0f;
  // ARGB: alpha 0x33, red 0xFF, green 0x00, blue 0x80.
  const uint32_t tint = 0x33FF0080u;
  // Adding a scaled unit set to a cleared one and scaling a unit set in place must agree. With
  // scale 2, blue 0x80 gives 2 * 128 / 255, about 1.004, and alpha 0x33 gives 2 * 51 / 255 = 0.4.
  // Channel 0 takes red although red is not the lowest byte of the tint.
  IrradianceSet added = Cleared();
  added.AddScaled(unit, 2.0f, tint);
  IrradianceSet scaled = unit;
  QXGL::ScaleColours(scaled, 2.0f, tint);
  for (const IrradianceSet* set : {&added, &scaled}) {
    EXPECT_NEAR(set->entries[4][0], 2.0f, 1e-6f);
    EXPECT_EQ(set->entries[4][1], 0.0f);
    EXPECT_NEAR(set->entries[4][2], 2.0f * 128.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(set->entries[4][3], 2.0f * 51.0f / 255.0f, 1e-6f);
  }
}

TEST(IrradianceSet, IdentityRotationLeavesTheSetUnchanged) {
  IrradianceSet set = Cleared();
  // The direction has unit length and lies off the axes, so x, z and their product all take part
  // in the comparison.
  set.AddLight(1.0f, 0.5f, 0.25f, 1.0f, 1.0f, 0.6f, 0.0f, 0.8f);
  const IrradianceSet before = set;
  set.Rotate(1, 0, 0, 0, 1, 0, 0, 0, 1);
  for (int k = 0; k < 10; ++k)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(set.entries[k][c], before.entries[k][c]);
}

TEST(IrradianceSet, QuarterTurnAboutZSwapsTheSquaresAndNegatesXY) {
  float values[30];
  for (int k = 0; k < 30; ++k) values[k] = static_cast<float>(k + 1);
  IrradianceSet set;
  set.Set(values);
  const IrradianceSet before = set;
  // Rows (0, 1, 0), (-1, 0, 0), (0, 0, 1).
  set.Rotate(0, 1, 0, -1, 0, 0, 0, 0, 1);
  // With n = n'·M these rows give x = -y' and y = x', so x² and y² trade places and xy becomes
  // -x'y'. The matrix holds just 0, 1 and -1, which allows exact comparison. The fourth channel is
  // left out because Set makes it zero.
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(set.entries[IrradianceSet::kXX][c], before.entries[IrradianceSet::kYY][c]);
    EXPECT_EQ(set.entries[IrradianceSet::kYY][c], before.entries[IrradianceSet::kXX][c]);
    EXPECT_EQ(set.entries[IrradianceSet::kXY][c], -before.entries[IrradianceSet::kXY][c]);
    EXPECT_EQ(set.entries[IrradianceSet::kZZ][c], before.entries[IrradianceSet::kZZ][c]);
    EXPECT_EQ(set.entries[IrradianceSet::kConstant][c], before.entries[IrradianceSet::kConstant][c]);
  }
}

float Evaluate(const IrradianceSet& set, int c, const float n[3]) {
  const float x = n[0], y = n[1], z = n[2];
  // The order must follow the entry indices: constant, three squares, three products, three linear
  // terms. A different order would weight the coefficients with the wrong monomials.
  const float terms[10] = {1, x * x, y * y, z * z, x * y, x * z, y * z, x, y, z};
  float sum = 0.0f;
  for (int k = 0; k < 10; ++k) sum += set.entries[k][c] * terms[k];
  return sum;
}

// The light's polynomial depends only on the angle between normal and light,
// so on the unit sphere rotating a set must equal lighting from the rotated direction: n = n'·M
// puts the light at M·d. Checked over random rotations and directions.
TEST(IrradianceSet, RotatingASetEqualsRotatingItsLight) {
  // The fixed seed repeats the same sequence on a given standard library, so a failing round can
  // be run again.
  std::mt19937 random(7);
  std::normal_distribution<float> normal;
  // Three normally distributed components scaled to length 1 give directions spread evenly over
  // the sphere.
  auto unit = [&](float v[3]) {
    for (int k = 0; k < 3; ++k) v[k] = normal(random);
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k) v[k] /= length;
  };
  for (int round = 0; round < 50; ++round) {
    // A rotation from a random unit quaternion.
    float q[4];
    for (float& value : q) value = normal(random);
    const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (float& value : q) value /= n;
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    // The matrix for column vectors. Its rows go to Rotate in order, and the same rows are
    // multiplied by d below to find the rotated light, so both sides must keep this layout.
    const float m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                           {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                           {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    float d[3];
    unit(d);
    IrradianceSet rotated = Cleared();
    rotated.AddLight(1.0f, 0.5f, 0.25f, 1.0f, 2.0f, d[0], d[1], d[2]);
    rotated.Rotate(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
    float md[3];
    for (int r = 0; r < 3; ++r) md[r] = m[r][0] * d[0] + m[r][1] * d[1] + m[r][2] * d[2];
    IrradianceSet direct = Cleared();
    direct.AddLight(1.0f, 0.5f, 0.25f, 1.0f, 2.0f, md[0], md[1], md[2]);
    // Compared on the unit sphere, where x² + y² + z² = 1 lets the constant
    // and the squares trade amounts.
    for (int sample = 0; sample < 8; ++sample) {
      float normalAt[3];
      unit(normalAt);
      // The tolerance is wider than for the single-light tests because rounding from the
      // quaternion, the rotation and the ten-term sum adds up.
      for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(Evaluate(rotated, c, normalAt), Evaluate(direct, c, normalAt), 2e-5f) << "channel " << c;
    }
  }
}

}  // namespace
