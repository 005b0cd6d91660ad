/*
 * Sets fog, lights and texture factor on the context or through the technique functions, then
 * checks what the set-up publishes for shaders or writes to the device. The flag given to
 * SetUpTechnique selects the path: a shader technique gets fog parameters in the render method
 * constants, while a fixed-function one has the device's table fog programmed. On that path the
 * adapter decides whether the fog range is written as it is or projected first, which is why two
 * fixtures replace the adapter profile before the context opens.
 */
#include "qxgl/state/technique.h"

#include <bit>

#include "qxgl/device/render_method_constants.h"
#include "qxgl/state/device_cache.h"
#include "state_fixture.h"

namespace {

using namespace statetest;
using qxgltest::FakeDeviceCall;

QXGL::FogView AnyView() {
  QXGL::FogView view{1.0f, 100.0f, 1.0f, 1.0f, {}};
  // Elements 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix, so the projection starts as the
  // identity.
  for (int i = 0; i < 4; ++i) view.projection.m[5 * i] = 1.0f;
  return view;
}

using Technique = StateTest;

TEST_F(Technique, AShaderTechniqueWithLinearFogPublishesTheFogParameters) {
  context->SetFog(true, D3DFOG_LINEAR, D3DFOG_NONE, 10.0f, 110.0f, 1.0f);
  QXGL::SetUpTechnique(false, AnyView());
  const float* fog = QXGL::GetRenderMethodConstants()->gFogParameters;
  // The linear fog factor is scale times distance plus offset. With a range of 10 to 110 the scale
  // is -1 / 100 = -0.01 and the offset 110 / 100 = 1.1, which gives 1 at distance 10 and 0 at 110.
  EXPECT_FLOAT_EQ(fog[0], -0.01f);
  EXPECT_FLOAT_EQ(fog[1], 1.1f);
  EXPECT_EQ(StateWrites(D3DRS_FOGENABLE), std::vector<uint32_t>{1});
  EXPECT_EQ(QXGL::GetCachedFog().tableMode, D3DFOG_NONE) << "shaders fog themselves";
}

TEST_F(Technique, ExponentialFogScalesTheDensity) {
  context->SetFog(true, D3DFOG_EXP, D3DFOG_NONE, 0.0f, 1.0f, 0.5f);
  QXGL::SetUpTechnique(false, AnyView());
  // 1.442695 is 1 / ln 2, so a power of two with the scaled density equals the natural
  // exponential. For the squared mode the density is squared along with the distance, so its
  // factor is the square root, 1.2011224.
  EXPECT_FLOAT_EQ(QXGL::GetRenderMethodConstants()->gFogParameters[3], 0.5f * 1.442695f);
  context->SetFog(true, D3DFOG_EXP2, D3DFOG_NONE, 0.0f, 1.0f, 0.5f);
  QXGL::SetUpTechnique(false, AnyView());
  EXPECT_FLOAT_EQ(QXGL::GetRenderMethodConstants()->gFogParameters[3], 0.5f * 1.2011224f);
}

TEST_F(Technique, AFixedFunctionTechniqueOnAnEyeDistanceFogDeviceWritesTheContextsRangeOnce) {
  context->SetFog(true, D3DFOG_LINEAR, D3DFOG_NONE, 10.0f, 110.0f, 1.0f);
  QXGL::SetUpTechnique(true, AnyView());
  // The second set-up has the same fog and view, so each of the states checked below may appear
  // only once.
  QXGL::SetUpTechnique(true, AnyView());
  EXPECT_EQ(StateWrites(D3DRS_FOGTABLEMODE), std::vector<uint32_t>{D3DFOG_LINEAR});
  EXPECT_EQ(StateWrites(D3DRS_FOGSTART), std::vector<uint32_t>{std::bit_cast<uint32_t>(10.0f)});
  EXPECT_EQ(StateWrites(D3DRS_FOGEND), std::vector<uint32_t>{std::bit_cast<uint32_t>(110.0f)});
}

TEST_F(Technique, WithoutFogTheSetUpSwitchesLightingOffAndStops) {
  // Lighting is switched on first. Otherwise the cache could already hold "off" and the write
  // expected below would not occur.
  QXGL::SetLighting(true);
  ClearLogs();
  QXGL::SetUpTechnique(true, AnyView());
  EXPECT_EQ(StateWrites(D3DRS_LIGHTING), std::vector<uint32_t>{0});
  EXPECT_TRUE(StateWrites(D3DRS_FOGSTART).empty());
  EXPECT_TRUE(QXGL::IsFixedFunctionTechnique());
}

TEST_F(Technique, ALightBlockSetsAmbientAndThreeDirectionalLightsShiningFromItsColumns) {
  float block[QXGL::kLightBlockFloats] = {
      1, 0, 0, 0,  // x of lights 0 to 3
      0, 1, 0, 0,  // y
      0, 0, 1, 0,  // z
      1, 0, 0, 1,  0, 1, 0, 1,  0, 0, 1, 1,  // diffuse of lights 0, 1, 2
      0.5f, 0.25f, 0.0f, 1.0f,                // ambient
  };
  // Directions are stored by component, so light i is read from column i of the first three rows
  // and negated. The fourth column has no light of its own. Ambient components are rounded here:
  // 0.5 x 255 = 127.5 becomes 0x80 and 63.75 becomes 0x40.
  QXGL::SetLightBlock(block, true);
  EXPECT_EQ(StateWrites(D3DRS_LIGHTING), std::vector<uint32_t>{1});
  EXPECT_EQ(StateWrites(D3DRS_AMBIENT), std::vector<uint32_t>{0xFF804000u});
  ASSERT_EQ(Log().lights.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const Light& light = Log().lights[i];
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Direction.x, i == 0 ? -1.0f : 0.0f);
    // Negating a zero gives -0.0, which still compares equal to 0.0f.
    EXPECT_EQ(light.Direction.y, i == 1 ? -1.0f : 0.0f);
    EXPECT_EQ(light.Direction.z, i == 2 ? -1.0f : 0.0f);
    EXPECT_EQ(light.Diffuse.r, i == 0 ? 1.0f : 0.0f);
  }
  ClearLogs();
  QXGL::SetLightBlock(block, false);
  EXPECT_EQ(StateWrites(D3DRS_LIGHTING), std::vector<uint32_t>{0});
  EXPECT_TRUE(Log().lights.empty());
}

TEST_F(Technique, TheTextureFactorTruncatesEachComponent) {
  const float colour[4] = {1.0f, 0.5f, 0.999f, 0.25f};
  QXGL::SetTextureFactorFromColour(colour);
  // Alpha comes first in the packed value: 0.25 x 255 = 63.75 gives 3F, then red FF, green 127.5
  // gives 7F and blue 254.7 gives FE. The ambient colour is rounded instead, so the two
  // conversions cannot be exchanged.
  EXPECT_EQ(StateWrites(D3DRS_TEXTUREFACTOR), std::vector<uint32_t>{0x3FFF7FFEu});
}

// An adapter the work-around is for.
class WorkaroundTechnique : public StateTest {
 protected:
  AdapterProfile Profile() override {
    AdapterProfile profile = StateTest::Profile();
    profile.vendorId = 0x104A;
    profile.deviceId = 0x0010;
    return profile;
  }
};

TEST_F(WorkaroundTechnique, EveryRunRewritesTheCoordinateIndicesOfAllStages) {
  // The second run must repeat all eight writes although no value changed, so these writes may not
  // go through the cache that drops equal ones.
  for (int run = 0; run < 2; ++run) {
    ClearLogs();
    QXGL::SetUpTechnique(true, AnyView());
    std::vector<FakeDeviceCall> expected;
    for (uint32_t stage = 0; stage < 8; ++stage)
      expected.push_back({"SetTextureStageState", stage, D3DTSS_TEXCOORDINDEX, stage});
    EXPECT_EQ(Log().calls, expected) << "run " << run;
  }
}

TEST_F(Technique, OnAnyOtherAdapterNoStageStateIsWritten) {
  QXGL::SetUpTechnique(true, AnyView());
  EXPECT_EQ(CallsNamed("SetTextureStageState"), 0u);
}

// A device that cannot fog on eye distance projects the range.
class ProjectedFogTechnique : public StateTest {
 protected:
  AdapterProfile Profile() override {
    AdapterProfile profile = StateTest::Profile();
    // Only this capability bit is cleared, so the different fog range comes from it alone.
    profile.caps.RasterCaps &= ~D3DPRASTERCAPS_WFOG;
    return profile;
  }
};

TEST_F(ProjectedFogTechnique, TheRangeIsProjectedOnlyWhenItsInputsChange) {
  context->SetFog(true, D3DFOG_LINEAR, D3DFOG_NONE, 11.0f, 51.0f, 1.0f);
  QXGL::FogView view = AnyView();
  // z' = z / 2 + 1, w' = z: start 10 -> 6 / 10, end 50 -> 26 / 50.
  view.projection.m[10] = 0.5f;
  view.projection.m[11] = 1.0f;
  view.projection.m[14] = 1.0f;
  view.projection.m[15] = 0.0f;
  QXGL::SetUpTechnique(true, view);
  QXGL::SetUpTechnique(true, view);
  // The context's 11 and 51 enter the projection as 10 and 50, one less each. The second set-up
  // has equal inputs and adds no write. The projected end, 0.52, is smaller than the start, 0.6,
  // and is written that way.
  EXPECT_EQ(StateWrites(D3DRS_FOGSTART), std::vector<uint32_t>{std::bit_cast<uint32_t>(0.6f)});
  EXPECT_EQ(StateWrites(D3DRS_FOGEND), std::vector<uint32_t>{std::bit_cast<uint32_t>(0.52f)});
}

}  // namespace
