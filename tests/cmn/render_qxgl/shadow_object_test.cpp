// Player shadows: the light configuration, the projection onto the ice, the
// frame's draw allowance and the reflection's ownership of its skin.
#include "cmn/render_qxgl/shadow_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/render_tune.h"
#include "platform/memory/memory.h"

namespace {

// The light configuration and the frame's draw count are global, so they are reset on both sides
// of each test. The tuner registry is destroyed even after tests that never created one.
class ShadowObjectTest : public testing::Test {
 protected:
  void SetUp() override {
    ShadowLights_Reset();
    SHADOW_ResetDrawCount();
  }
  void TearDown() override {
    ShadowLights_Reset();
    SHADOW_ResetDrawCount();
    TUNER_DestroyRegistry();
  }
};

// Counts the flattened draws instead of drawing.
class CountingShadow : public ShadowObject {
 public:
  // Replacing DrawOnce keeps the real Render, with its threshold, draw allowance and matrix
  // handling, but needs no skin data or device.
  CountingShadow() : ShadowObject(nullptr, nullptr, 0) {}
  int draws = 0;
  int poseUpdates = 0;
  Matrix4 drawnWith = g_IdentityMatrix4;

 protected:
  void DrawOnce(bool updatePose) override {
    ++draws;
    poseUpdates += updatePose;
    // The matrix must be copied during the draw, since Render puts the original back before it
    // returns.
    drawnWith = matrix;
  }
};

void ExpectMatrix(const Matrix4& got, const Matrix4& want) {
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(got.m[i], want.m[i]) << "element " << i;
}

TEST_F(ShadowObjectTest, PlayerDirectlyBelowALightGetsThePureFlatteningMatrix) {
  // Points are row vectors here, with the translation in the last row. The zero in element 5 drops
  // the height and 0.1 in element 13 replaces it, so the shadow lies just above y = 0. A light
  // straight overhead adds no slant to x or z.
  const Matrix4 flat = {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0.1f, 0, 1}};
  ExpectMatrix(SHADOW_FlatteningMatrix(), flat);
  ShadowLightConfig& c = ShadowLights_Get();
  c.count = 1;
  ShadowLights_Place(0, 20, 0);
  ShadowLightState state;
  SHADOW_ComputeLights({0, 0, 0}, c, &state);
  EXPECT_GT(state.intensity[0], c.threshold);
  ExpectMatrix(state.matrices[0], flat);
}

// Points on the line from the light through the player land where that ray
// meets the plane y = 0.1, computed here in double.
TEST_F(ShadowObjectTest, ProjectionMatchesRayPlaneIntersection) {
  // The fixed seed repeats the same cases on each run, so the case number in a failure message is
  // enough to find it again.
  std::mt19937 random(112);
  std::uniform_real_distribution<double> coordinate(-1500.0, 1500.0);
  std::uniform_real_distribution<double> height(0.0, 200.0);
  // Negative values lie between the player and the light, positive ones beyond the player. Staying
  // above -1 keeps the point below the light, so the division for s never meets zero.
  std::uniform_real_distribution<double> along(-0.5, 0.9);
  ShadowLightConfig c = ShadowLights_Get();
  c.count = 1;
  // This is 48000 units, far beyond any distance the random coordinates can produce, so no light
  // drops out by range.
  c.range = 1000.0f;
  c.intensityScale = 1.0f;
  for (int n = 0; n < 1000; ++n) {
    const double px = coordinate(random), py = height(random), pz = coordinate(random);
    // Every tenth light grazes: barely above the player, far to the side.
    const double ly = n % 10 == 0 ? py + 1.0 + height(random) * 0.02 : py + 50.0 + 4.0 * height(random);
    const double lx = coordinate(random), lz = coordinate(random);
    c.positions[0] = {static_cast<float>(lx), static_cast<float>(ly), static_cast<float>(lz), 1.0f};
    ShadowLightState state;
    SHADOW_ComputeLights({static_cast<float>(px), static_cast<float>(py), static_cast<float>(pz)}, c, &state);
    ASSERT_GT(state.intensity[0], c.threshold) << n;
    const double t = along(random);
    const double qx = px + t * (px - lx), qy = py + t * (py - ly), qz = pz + t * (pz - lz);
    const double s = (ly - 0.1) / (ly - qy);  // light + s (q - light) reaches y = 0.1
    const double hitX = lx + s * (qx - lx), hitZ = lz + s * (qz - lz);
    Vector4 q = {static_cast<float>(qx), static_cast<float>(qy), static_cast<float>(qz), 1.0f};
    Vector4 out;
    out.SetTransformed(q, state.matrices[0]);
    // The slope is the sideways run for each unit of height. An error in height is multiplied by
    // it on the ice, so the tolerance grows with it; a grazing light can be thousands of units to
    // the side and only one above.
    const double slope = std::hypot(lx - px, lz - pz) / (ly - py);
    const double tolerance = 1e-3 * (1.0 + slope) * (1.0 + std::fabs(qy));
    EXPECT_NEAR(out.x, hitX, tolerance + 1e-5 * std::fabs(hitX)) << n;
    EXPECT_NEAR(out.y, 0.1, 1e-6) << n;
    EXPECT_NEAR(out.z, hitZ, tolerance + 1e-5 * std::fabs(hitZ)) << n;
  }
}

TEST_F(ShadowObjectTest, LightPlacementByCount) {
  struct Case {
    int requested;
    int count;
    Vector4 first, last;
  } cases[] = {
      {1, 1, {0, 480, 0, 1}, {0, 480, 0, 1}},
      {2, 2, {-96, 480, 0, 1}, {96, 480, 0, 1}},
      {3, 4, {-96, 480, 144, 1}, {-96, 480, -144, 1}},
      {4, 4, {-96, 480, 144, 1}, {-96, 480, -144, 1}},
  };
  // The registry has to exist before the tuners can be found. Their values count in steps of 48
  // units, so offsets of 2, 10 and 3 become 96, 480 and 144.
  TUNER_CreateRegistry();
  TUNER_Find(TUNER_GROUP_SHADOWS, "Width Light Offset")->value.integer = 2;
  TUNER_Find(TUNER_GROUP_SHADOWS, "Height Light Offset")->value.integer = 10;
  TUNER_Find(TUNER_GROUP_SHADOWS, "Length Light Offset")->value.integer = 3;
  for (const Case& c : cases) {
    ShadowLights_Reset();
    // The table shows the layouts: one light is centred, two stand to either side in x, and four
    // take the corners. A request for 3 is raised to 4.
    ShadowLights_SetCount(c.requested);
    const ShadowLightConfig& config = ShadowLights_Get();
    ASSERT_EQ(config.count, c.count);
    const Vector4& first = config.positions[0];
    const Vector4& last = config.positions[c.count - 1];
    EXPECT_EQ(first.x, c.first.x);
    EXPECT_EQ(first.y, c.first.y);
    EXPECT_EQ(first.z, c.first.z);
    EXPECT_EQ(first.w, 1.0f);
    EXPECT_EQ(last.x, c.last.x);
    EXPECT_EQ(last.z, c.last.z);
  }
  // Place moves the lights but keeps the count, still 4 from the last case, so index 2 is a corner
  // one step of 48 away.
  ShadowLights_Place(1, 1, 1);
  EXPECT_EQ(ShadowLights_Get().positions[2].x, 48.0f);
  EXPECT_EQ(ShadowLights_Get().positions[2].z, -48.0f);
}

TEST_F(ShadowObjectTest, TunersFillTheConfiguration) {
  TUNER_CreateRegistry();
  TUNER_Find(TUNER_GROUP_SHADOWS, "Number of Shadows")->value.integer = 3;
  TUNER_Find(TUNER_GROUP_SHADOWS, "Cutoff Distance")->value.integer = 100;
  TUNER_Find(TUNER_GROUP_SHADOWS, "Intensity")->value.real = 0.75f;
  TUNER_Find(TUNER_GROUP_SHADOWS, "Shad Col Green")->value.real = 0.5f;
  TUNER_Find(TUNER_GROUP_SHADOWS, "PC Shadow Cache")->value.integer = 0;
  // The tuners take effect only through this call. The requested 3 shadows become 4 lights, and
  // the height that was not set here stays 100, giving 100 * 48 = 4800.
  ShadowLights_ApplyTuners(0, 0, 0);
  const ShadowLightConfig& c = ShadowLights_Get();
  EXPECT_EQ(c.count, 4);
  EXPECT_EQ(c.range, 100.0f);
  EXPECT_EQ(c.intensityScale, 0.75f);
  EXPECT_EQ(c.green, 0.5f);
  EXPECT_EQ(c.multiLight, 0);
  EXPECT_EQ(c.positions[1].y, 4800.0f);  // "Height Light Offset" 100
}

TEST_F(ShadowObjectTest, IntensityFallsWithDistanceAndOrdersNearestFirst) {
  ShadowLightConfig c;
  c.count = 4;
  c.range = 10.0f;  // 480 units
  c.intensityScale = 0.5f;
  c.positions[0] = {0, 400, 0, 1};
  c.positions[1] = {0, 100, 0, 1};
  c.positions[2] = {0, 600, 0, 1};
  c.positions[3] = {0, 240, 0, 1};
  ShadowLightState state;
  SHADOW_ComputeLights({0, 0, 0}, c, &state);
  // Each entry is a light's index, nearest first: the distances are 400, 100, 600 and 240.
  const int order[4] = {1, 3, 0, 2};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(state.order[k], order[k]);
  // The falloff is quadratic. At 240 of 480 units the ratio is 0.5 and its square 0.25, so the
  // intensity is 0.5 * 0.75 = 0.375; a linear falloff would give 0.25.
  EXPECT_NEAR(state.intensity[3], 0.5 * (1 - 0.25), 1e-6);
  EXPECT_EQ(state.intensity[2], 0.0f);  // beyond the range
}

// A range of 0 and a light level with the player would divide by zero.
TEST_F(ShadowObjectTest, DegenerateLightsCastNoShadow) {
  ShadowLightConfig c;
  c.count = 2;
  c.positions[0] = {300, 0, 0, 1};  // level with the player
  c.positions[1] = {0, 500, 0, 1};
  ShadowLightState state;
  SHADOW_ComputeLights({0, 0, 0}, c, &state);
  EXPECT_EQ(state.intensity[0], 0.0f);
  EXPECT_GT(state.intensity[1], c.threshold);
  // The matrix must stay finite even for a light that casts nothing, because its height above the
  // player, the divisor, is zero.
  for (float v : state.matrices[0].m) EXPECT_TRUE(std::isfinite(v));
  c.range = 0.0f;
  // The state is reused on purpose: light 1 was bright a moment ago, so this call must overwrite
  // its intensity, not just skip it.
  SHADOW_ComputeLights({0, 0, 0}, c, &state);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(state.intensity[i], 0.0f);
    for (float v : state.matrices[i].m) EXPECT_TRUE(std::isfinite(v));
  }
}

TEST_F(ShadowObjectTest, IntensityAtTheThresholdDrawsNothing) {
  CountingShadow shadow;
  shadow.lights.count = 1;
  shadow.lights.order[0] = 0;
  // The comparison with the threshold is strict: a light exactly at it is skipped, and the next
  // larger float already draws.
  shadow.lights.intensity[0] = 0.02f;
  shadow.Render();
  EXPECT_EQ(shadow.draws, 0);
  shadow.lights.intensity[0] = std::nextafter(0.02f, 1.0f);
  shadow.Render();
  EXPECT_EQ(shadow.draws, 1);
}

TEST_F(ShadowObjectTest, SixtyFirstDrawOfAFrameIsSkipped) {
  ShadowLights_Get().count = 4;
  ShadowLights_Place(1, 4, 1);
  // Sixteen shadows with four lights ask for 64 draws. The first fifteen use up the allowance of
  // 60, so the last one gets none until the count is reset.
  CountingShadow shadows[16];
  for (CountingShadow& s : shadows) s.UpdateLights({0, 0, 0});
  int draws = 0;
  for (CountingShadow& s : shadows) {
    s.Render();
    draws += s.draws;
  }
  EXPECT_EQ(draws, SHADOW_MAX_DRAWS);
  EXPECT_EQ(shadows[14].draws, 4);
  EXPECT_EQ(shadows[15].draws, 0);  // all four lights bright, none drawn
  SHADOW_ResetDrawCount();
  shadows[15].Render();
  EXPECT_EQ(shadows[15].draws, 4);
  EXPECT_EQ(shadows[15].poseUpdates, 4);  // the multi-light flag updates every pass
  // Render reads this flag when it runs, so no new UpdateLights is needed. With it off, only one
  // of the four draws updates the pose.
  ShadowLights_Get().multiLight = 0;
  shadows[14].poseUpdates = 0;
  shadows[14].Render();
  EXPECT_EQ(shadows[14].poseUpdates, 1);
}

TEST_F(ShadowObjectTest, FixedOriginDrawsRelativeToTheSkin) {
  ShadowLights_Get().count = 1;
  ShadowLights_Place(0, 5, 0);
  CountingShadow shadow;
  // With a fixed origin the lights are computed as if the player stood at zero, whatever position
  // is passed. The light is right above that point, so the matrix has no slant.
  shadow.fixedOrigin = 1;
  shadow.UpdateLights({1000, 0, 1000});  // ignored: the origin counts
  ExpectMatrix(shadow.lights.matrices[0], SHADOW_FlatteningMatrix());
  shadow.matrix(3, 0) = 7.0f;
  shadow.Render();
  EXPECT_EQ(shadow.matrix(3, 0), 7.0f);  // given back after the draws
}

TEST_F(ShadowObjectTest, ReflectionDeletesItsSkinOnce) {
  ASSERT_TRUE(CNSMem::Init());
  // Memory is set up before the first RENDER_New.
  CNSMem::Get(0);
  RenderSkin* skin = RENDER_New<RenderSkin>("RenderSkin", nullptr, nullptr, 0);
  ASSERT_NE(skin, nullptr);
  skin->SetFlagA();
  EXPECT_EQ(skin->finalPass, 1);
  auto* reflection = RENDER_New<ReflectionObject>("ReflectionObject", skin);
  ASSERT_NE(reflection, nullptr);
  EXPECT_EQ(reflection->GetType(), 1053);
  reflection->Render();
  EXPECT_EQ(skin->matrix(1, 1), 1.0f);  // identity again after the mirrored draw
  // Deleting the reflection deletes the skin too, so the test must not delete the skin itself or
  // touch it afterwards.
  CRenderObj::Delete(reflection);
}

// A skin that keeps the matrix it was drawn with.
class MatrixRecordingSkin : public RenderSkin {
 public:
  MatrixRecordingSkin() : RenderSkin(nullptr, nullptr, 0) {}
  // The reflection restores the skin's matrix after drawing, so the mirrored one can only be seen
  // from inside Render.
  void Render() override { drawnWith = matrix; }
  Matrix4 drawnWith = g_IdentityMatrix4;
};

// The shadow flattens the placed skin: a model point on the light's ray
// through the player lands where that ray meets the ice.
TEST_F(ShadowObjectTest, ShadowOfAPlacedSkinFlattensItsWorldPosition) {
  ShadowLights_Get().count = 1;
  ShadowLights_Place(0, 20, 0);
  CountingShadow shadow;
  Matrix4 at = g_IdentityMatrix4;
  at(3, 0) = 100.0f;
  at(3, 2) = -50.0f;
  shadow.matrix = at;
  // The position must agree with the placement above, because the ray runs from the light through
  // this point.
  shadow.UpdateLights({100, 0, -50});
  shadow.Render();
  EXPECT_EQ(shadow.matrix(3, 0), 100.0f);  // the placement again after the draws
  const Vector4 light = ShadowLights_Get().positions[0];
  // The light is at (0, 960, 0), so this picks the world point (95, 48, -47.5), a twentieth of the
  // way up from the player.
  const double t = -0.05;  // up the ray toward the light
  const double wx = 100 + t * (100 - light.x), wy = t * -light.y, wz = -50 + t * (-50 - light.z);
  // Taking the placement away gives the model point (-5, 48, 2.5). The matrix of the draw must
  // therefore place it first and flatten it second, landing near (99.99, 0.1, -49.99).
  const Vector4 model = {static_cast<float>(wx - 100), static_cast<float>(wy), static_cast<float>(wz + 50), 1};
  Vector4 out;
  out.SetTransformed(model, shadow.drawnWith);
  const double s = (light.y - 0.1) / (light.y - wy);
  EXPECT_NEAR(out.x, light.x + s * (wx - light.x), 1e-2);
  EXPECT_NEAR(out.y, 0.1, 1e-4);
  EXPECT_NEAR(out.z, light.z + s * (wz - light.z), 1e-2);
}

TEST_F(ShadowObjectTest, ReflectionMirrorsTheSkinAtItsPlacement) {
  ASSERT_TRUE(CNSMem::Init());
  CNSMem::Get(0);
  auto* skin = RENDER_New<MatrixRecordingSkin>("RenderSkin");
  ASSERT_NE(skin, nullptr);
  skin->matrix(3, 0) = 40.0f;
  skin->matrix(3, 1) = 5.0f;
  auto* reflection = RENDER_New<ReflectionObject>("ReflectionObject", skin);
  ASSERT_NE(reflection, nullptr);
  reflection->Render();
  EXPECT_EQ(skin->drawnWith(1, 1), -1.0f);
  EXPECT_EQ(skin->drawnWith(3, 0), 40.0f);
  // The mirror acts on the placed skin: turning only the model over would leave the height at +5.
  EXPECT_EQ(skin->drawnWith(3, 1), -5.0f);  // below the ice as far as the skin is above
  EXPECT_EQ(skin->matrix(1, 1), 1.0f);
  EXPECT_EQ(skin->matrix(3, 1), 5.0f);
  CRenderObj::Delete(reflection);
}

}  // namespace
