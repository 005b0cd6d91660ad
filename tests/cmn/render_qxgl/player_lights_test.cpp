// The player light sets: the three light records typed here, the built
// lights and sets against sums in double, the ambient values and the lights
// installed for the render facade.
#include "cmn/render_qxgl/light_sets.h"

#include <gtest/gtest.h>

#include <cmath>

#include "cmn/render_qxgl/render_tune.h"
#include "lib/cmn/render_qxgl/render.h"

namespace {

// Indexed by light record, vector and component. The fourth component is 0 in all thirty vectors,
// so a test that wants to see it scaled has to put in a value of its own.
const float kTable[3][10][4] = {
    {{1.78254f, 1.74649f, 1.7856f, 0.0f}, {-0.05466f, -0.075688f, -0.090994f, 0.0f}, {0.05466f, 0.075688f, 0.090994f, 0.0f}, {-0.023135f, -0.054626f, -0.074611f, 0.0f}, {0.006619f, 0.04555f, 0.020836f, 0.0f}, {0.018723f, 0.022279f, 0.023144f, 0.0f}, {-0.004848f, 0.001439f, -0.003261f, 0.0f}, {-0.0246f, -0.084556f, -0.042964f, 0.0f}, {-1.78896f, -1.79974f, -1.84527f, 0.0f}, {-0.030923f, -0.036958f, 0.008223f, 0.0f}},
    {{2.19051f, 2.36231f, 3.12316f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.00008f, -0.000086f, -0.000114f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.000001f, 0.000001f, 0.000001f, 0.0f}, {0.0f, 0.000001f, 0.000001f, 0.0f}, {0.000001f, -0.000001f, -0.000001f, 0.0f}, {0.000001f, -0.000001f, -0.000001f, 0.0f}, {0.000085f, 0.000092f, 0.000122f, 0.0f}},
    {{1.27299f, 1.37513f, 1.02646f, 0.0f}, {-0.520137f, -0.553544f, -0.42993f, 0.0f}, {0.520137f, 0.553544f, 0.42993f, 0.0f}, {-0.428617f, -0.466673f, -0.368746f, 0.0f}, {-0.002319f, 0.002498f, -0.010364f, 0.0f}, {0.000369f, 0.015688f, 0.019425f, 0.0f}, {-0.026003f, -0.024961f, -0.009767f, 0.0f}, {-0.003175f, 0.000165f, -0.007718f, 0.0f}, {1.80742f, 1.94635f, 1.45842f, 0.0f}, {-0.013885f, -0.010194f, -0.000541f, 0.0f}}
};

// The light code keeps a pointer to the sets of this fixture, so TearDown must release it before
// they go away. The registry is destroyed after every test, also after those that never made one,
// so tuned values don't reach the next.
class PlayerLightsTest : public testing::Test {
 protected:
  void SetUp() override { PlayerLights_Create(&sets); }
  void TearDown() override {
    PlayerLights_Release();
    TUNER_DestroyRegistry();
  }
  PlayerLightSets sets;
};

TEST_F(PlayerLightsTest, RecordsHoldTheTableAndStartingLevels) {
  // The middle record starts at intensity 0, so it adds nothing to the blend until that level is
  // raised.
  const float intensity[3] = {0.43f, 0.0f, 0.73f};
  const LightParameterRecord* records = PlayerLights_Records();
  for (int r = 0; r < 3; ++r) {
    for (int v = 0; v < 10; ++v)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(records[r].vectors[v][c], kTable[r][v][c]) << r << " " << v << " " << c;
    EXPECT_EQ(records[r].intensity, intensity[r]);
    EXPECT_EQ(records[r].red, 1.0f);
    EXPECT_EQ(records[r].green, 1.0f);
    EXPECT_EQ(records[r].blue, 1.0f);
  }
  EXPECT_EQ(PlayerLights_Current(), &sets);
}

TEST_F(PlayerLightsTest, BuiltLightIsScaledByIntensityTimesColour) {
  // This is a copy, so the changes below leave the shared records as they were for other tests.
  LightParameterRecord record = PlayerLights_Records()[2];
  // The table's fourth component is zero and would stay zero under any scale, so it is set to 2 to
  // make its scaling visible.
  for (auto& v : record.vectors) v[3] = 2.0f;
  record.intensity = 0.5f;
  record.red = 0.2f;
  record.green = 0.4f;
  record.blue = 0.8f;
  LightBlock light;
  PlayerLights_BuildLight(record, &light);
  // Colour channels are scaled by intensity times colour, red being 0.5 x 0.2 = 0.1. The fourth
  // takes the intensity alone: 2 x 0.5 = 1.
  const double scale[4] = {0.1, 0.2, 0.4, 0.5};
  for (int v = 0; v < 10; ++v)
    for (int c = 0; c < 4; ++c) {
      const double want = (c == 3 ? 2.0 : kTable[2][v][c]) * scale[c];
      EXPECT_NEAR(light.entries[v][c], want, 1e-6) << v << " " << c;
    }
}

// Light 3 is the three built lights added, added to itself (the fourth
// blend), times 0.25, times intensity and colour.
TEST_F(PlayerLightsTest, SetBlendsItsLightsIntoTheFourth) {
  // Alpha comes first here, while the entries of a light begin with red. Channel c of the light
  // therefore takes colour[c + 1], which is what the channel array below spells out.
  const float colour[4] = {0.5f, 0.25f, 1.0f, 2.0f};  // alpha, red, green, blue
  LightBlock set[4];
  PlayerLights_BuildSet(set, 1.5f, colour);
  const double intensity[3] = {0.43, 0.0, 0.73};
  const double channel[3] = {0.25, 1.0, 2.0};
  for (int v = 0; v < 10; ++v) {
    for (int c = 0; c < 3; ++c) {
      double sum = 0;
      for (int r = 0; r < 3; ++r) sum += kTable[r][v][c] * intensity[r];
      // The constant factors come to 2 x 0.25 x 1.5 = 0.75. For the first vector's red the sum is
      // 1.78254 x 0.43 + 1.27299 x 0.73, about 1.696, and with the red factor 0.25 the result is
      // about 0.318.
      EXPECT_NEAR(set[3].entries[v][c], 2.0 * sum * 0.25 * 1.5 * channel[c], 1e-5) << v << " " << c;
      // Light 0 keeps its own built values: the blend goes into the fourth light and doesn't write
      // over its inputs.
      EXPECT_NEAR(set[0].entries[v][c], kTable[0][v][c] * 0.43, 1e-6);
    }
    EXPECT_EQ(set[3].entries[v][3], 0.0f);
  }
}

TEST_F(PlayerLightsTest, UpdateTakesAmbientScaleAndTintFromTheTuners) {
  float ambient[4], scale = 0;
  // No registry exists yet, so these are the starting values, scale 1.1 and ambient all ones.
  PlayerLights_Ambient(ambient, &scale);
  EXPECT_FLOAT_EQ(scale, 1.1f);
  for (float a : ambient) EXPECT_EQ(a, 1.0f);
  TUNER_CreateRegistry();
  TUNER_Find(TUNER_GROUP_IRRADIANCE, "Final Scale")->value.real = 1.5f;
  TUNER_Find(TUNER_GROUP_IRRADIANCE, "Final Tint Red")->value.real = 0.5f;
  TUNER_Find(TUNER_GROUP_IRRADIANCE, "Final Tint Green")->value.real = 0.75f;
  TUNER_Find(TUNER_GROUP_IRRADIANCE, "Final Tint Blue")->value.real = 0.25f;
  TUNER_Find(TUNER_GROUP_IRRADIANCE_MAIN, "Upper Scale")->value.real = 0.9f;
  TUNER_Find(TUNER_GROUP_IRRADIANCE_MAIN, "Upper Tint Red")->value.real = 0.6f;
  // The tuner values were written straight into the registry, and this call carries them over to
  // the ambient values and the light records before it builds the sets.
  PlayerLights_Update(&sets);
  PlayerLights_Ambient(ambient, &scale);
  EXPECT_EQ(scale, 1.5f);
  // The first ambient value has no tuner and stays 1; the three tints follow it in the order red,
  // green, blue.
  EXPECT_EQ(ambient[0], 1.0f);
  EXPECT_EQ(ambient[1], 0.5f);
  EXPECT_EQ(ambient[2], 0.75f);
  EXPECT_EQ(ambient[3], 0.25f);
  // The "Upper" tuners of the main group belong to the third record, which started at intensity
  // 0.73.
  EXPECT_EQ(PlayerLights_Records()[2].intensity, 0.9f);
  EXPECT_EQ(PlayerLights_Records()[2].red, 0.6f);

  // The player's light: light 3 times the scale and the packed tint, w cleared.
  LightBlock player;
  PlayerLights_SetForPlayer(&sets, 7, &player);  // above 2: set 0
  // The tint passes through whole bytes, so the expected factors are rounded ones: 0.5 x 255 =
  // 127.5 becomes 128, 0.75 gives 191 and 0.25 gives 64. Using the plain 0.5 would miss the
  // tolerance.
  const double tint[3] = {128 / 255.0, 191 / 255.0, 64 / 255.0};
  for (int v = 0; v < 10; ++v) {
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(player.entries[v][c], sets.lights[0][3].entries[v][c] * 1.5 * tint[c], 1e-5) << v << " " << c;
    EXPECT_EQ(player.entries[v][3], 0.0f);
  }
  // Set 2 is installed mirrored: the terms odd in y change sign.
  LightBlock reflection;
  PlayerLights_SetForPlayer(&sets, 2, &reflection);
  // SetForPlayer does two things: it fills the caller's block and installs the light in the render
  // slot. For set 2 only the installed one is mirrored, so the two are compared with each other.
  const QXGL::IrradianceSet* installed = CRender::GetIrradianceSlot(2);
  ASSERT_NE(installed, nullptr);
  using T = QXGL::IrradianceSet;
  for (int c = 0; c < 3; ++c) {
    // With y replaced by -y, the y and xy terms change sign, while yy and x stay the same.
    EXPECT_NEAR(installed->entries[T::kY][c], -reflection.entries[T::kY][c], 1e-6);
    EXPECT_NEAR(installed->entries[T::kXY][c], -reflection.entries[T::kXY][c], 1e-6);
    EXPECT_NEAR(installed->entries[T::kYY][c], reflection.entries[T::kYY][c], 1e-6);
    EXPECT_NEAR(installed->entries[T::kX][c], reflection.entries[T::kX][c], 1e-6);
  }
}

TEST_F(PlayerLightsTest, IrradianceTunersRebuildTheCurrentSetsUntilReleased) {
  TUNER_CreateRegistry();
  TUNER_Find(TUNER_GROUP_IRRADIANCE, "Final Scale")->value.real = 0.5f;
  // Nothing here calls PlayerLights_Update: the sets registered in SetUp are rebuilt by applying
  // the tuners.
  TUNER_ApplyAll();
  float ambient[4], scale = 0;
  PlayerLights_Ambient(ambient, &scale);
  EXPECT_EQ(scale, 0.5f);
  // After the release a tuner change no longer reaches the lights, so the scale stays 0.5 although
  // 0.25 is applied. TearDown releases a second time, so Release has to bear being called twice.
  PlayerLights_Release();
  TUNER_Find(TUNER_GROUP_IRRADIANCE, "Final Scale")->value.real = 0.25f;
  TUNER_ApplyAll();
  PlayerLights_Ambient(ambient, &scale);
  EXPECT_EQ(scale, 0.5f);
}

TEST_F(PlayerLightsTest, OverrideLightTurnsTheFirstFourEntries) {
  LightShapeEntry entry = {};
  // All ten points are the same, so a difference between the two results can come only from the
  // turn.
  for (int v = 0; v < 10; ++v) {
    entry.points[v][0] = 1.0f;
    entry.points[v][1] = 2.0f;
    entry.points[v][2] = 3.0f;
  }
  entry.divisor = 2.0f;
  entry.scale[0] = 1.0f;
  entry.scale[1] = 1.0f;
  entry.scale[2] = 4.0f;
  const double a = (-M_PI / 2) * (M_PI / 180);
  LightBlock turned, plain;
  // Indices 3 and 4 lie on the two sides of the limit: 3 is the last light entry that is turned
  // and 4 the first that isn't.
  PlayerLights_BuildOverrideLight(entry, 3, &turned);
  PlayerLights_BuildOverrideLight(entry, 4, &plain);
  // The turn is about the x axis, so x is only divided and scaled: 1 / 2 x 1 = 0.5.
  EXPECT_NEAR(turned.entries[0][0], 0.5, 1e-6);
  EXPECT_NEAR(turned.entries[0][1], (2 * std::cos(a) - 3 * std::sin(a)) / 2, 1e-5);
  EXPECT_NEAR(turned.entries[0][2], (2 * std::sin(a) + 3 * std::cos(a)) / 2 * 4, 1e-5);
  EXPECT_NEAR(plain.entries[9][1], 1.0, 1e-6);
  // Without a turn, z is divided and then scaled, 3 / 2 x 4 = 6.
  EXPECT_NEAR(plain.entries[9][2], 6.0, 1e-6);
  EXPECT_EQ(plain.entries[9][3], 0.0f);
}

}  // namespace
