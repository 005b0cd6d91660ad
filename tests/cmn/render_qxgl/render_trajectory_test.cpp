// The colour trajectories, the light rig placed from its preset table, and
// the player light set and light-block holder.
#include "cmn/render_qxgl/render_trajectory.h"

#include <gtest/gtest.h>

#include "cmn/ai/director/director_init.h"
#include "cmn/render_qxgl/light_sets.h"
#include "cmn/render_qxgl/render_scene.h"
#include "lib/cmn/render_qxgl/render.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "replay/data_provider.h"

namespace {

// Position first, then colour. Preset{} is all zero and serves as the expectation for rows outside
// the table.
struct Preset {
  float x, y, z, r, g, b;
};

// The rig's presets as published: row x light (light 0 ambient only, light 3
// nothing, light 4 a colour only).
const Preset kPublished[6][5] = {
    {{0, 0, 0, 0.65f, 0.65f, 0.65f}, {-21750, 17750, 0, 0.57f, 0.57f, 0.6f}, {19750, 0, -20500, 0.41f, 0.41f, 0.41f},
     {0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 1, 1}},
    {{0, 0, 0, 0.7f, 0.7f, 0.7f}, {-2675, 2125, 1525, 0.8f, 0.8f, 1}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0},
     {0, 0, 0, 1, 1, 1}},
    {{0, 0, 0, 0.65f, 0.65f, 0.65f}, {2090, 800, -258, 0.28f, 0.28f, 0.63f}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0},
     {0, 0, 0, 0.9f, 0.9f, 0.9f}},
    {{0, 0, 0, 0.75f, 0.75f, 0.75f}, {-800, 1150, -2990, 0.6f, 0.6f, 1}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0},
     {0, 0, 0, 1, 1, 1}},
    {{0, 0, 0, 0.6f, 0.6f, 0.6f}, {13000, 1000, 13000, 0.8f, 0.8f, 1}, {6500, 2300, -7500, 0.4f, 0.4f, 0.4f},
     {0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 1, 1}},
    {{0, 0, 0, 0.3f, 0.3f, 0.5f}, {13000, 1000, 3000, 0.8f, 0.8f, 1}, {6500, 2300, -7500, 0.4f, 0.4f, 0.4f},
     {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0.8f, 0.8f, 0.8f}},
};

class LightRigTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    for (int32_t& modifier : g_GameModifiers) modifier = 0;
    // Taken before the rig is made, so TearDown can check that destroying the rig gives back every
    // block it took.
    blocksBefore = RenderAllocator().BlockCount();
    rig = RENDER_CreateLightRig();
    ASSERT_NE(rig, nullptr);
  }
  void TearDown() override {
    RENDER_DestroyLightRig(rig);
    for (int32_t& modifier : g_GameModifiers) modifier = 0;
    EXPECT_EQ(RenderAllocator().BlockCount(), blocksBefore);
  }
  // A light's place is key 0 of its trajectory and its colour is the output of the colour channel.
  // Mirroring negates z alone; where z is 0 the result is -0, which still compares equal. darken
  // scales red, green and blue but not alpha.
  void ExpectLight(int light, const Preset& p, bool mirrored, float darken = 1.0f) {
    const CRenderTrajectoryColour& t = *rig->trajectories[light];
    EXPECT_EQ(t.keys[0].x, p.x);
    EXPECT_EQ(t.keys[0].y, p.y);
    EXPECT_EQ(t.keys[0].z, mirrored ? -p.z : p.z);
    EXPECT_EQ(t.keys[0].w, 1.0f);
    EXPECT_EQ(t.quaternion.w, 1.0f);
    EXPECT_EQ(t.quaternion.x + t.quaternion.y + t.quaternion.z, 0.0f);
    EXPECT_FLOAT_EQ(t.colour.output.x, p.r * darken);
    EXPECT_FLOAT_EQ(t.colour.output.y, p.g * darken);
    EXPECT_FLOAT_EQ(t.colour.output.z, p.b * darken);
    EXPECT_EQ(t.colour.output.w, 1.0f);
    // Element 14 is the z translation, the one coordinate that mirroring changes.
    EXPECT_EQ(t.world.m[14], mirrored ? -p.z : p.z) << "the world matrix follows";
  }
  LightRig* rig = nullptr;
  int blocksBefore = 0;
};

using LightRig_ = LightRigTest;

TEST_F(LightRig_, EveryRowAndLightTakesItsPresetMirroredAndNot) {
  // One rig goes through all twelve settings in turn, so each call has to replace everything the
  // one before it left behind, including lights whose new preset is all zero.
  for (int row = 0; row < 6; ++row)
    for (bool mirrored : {false, true}) {
      LIGHTRIG_SetPreset(rig, row, mirrored);
      for (int light = 0; light < 5; ++light) {
        SCOPED_TRACE(testing::Message() << "row " << row << " light " << light << " mirrored " << mirrored);
        ExpectLight(light, kPublished[row][light], mirrored);
        EXPECT_EQ(rig->controllers[light]->lightIndex, light);
      }
    }
}

TEST_F(LightRig_, MirroredRowOnePutsLightOneOnTheOtherSide) {
  LIGHTRIG_SetPreset(rig, 1, true);
  const Vector4& p = rig->trajectories[1]->keys[0];
  EXPECT_EQ(p.x, -2675);
  EXPECT_EQ(p.y, 2125);
  EXPECT_EQ(p.z, -1525);
}

TEST_F(LightRig_, ModifierOneForcesRowFive) {
  g_GameModifiers[1] = 1;
  // Row 2 is asked for but row 5 must come out. Its bluish ambient tells it from rows 0 to 4,
  // whose ambient is grey.
  LIGHTRIG_SetPreset(rig, 2, false);
  for (int light = 0; light < 5; ++light) ExpectLight(light, kPublished[5][light], false);
  EXPECT_FLOAT_EQ(rig->trajectories[0]->colour.output.z, 0.5f) << "ambient 0.3, 0.3, 0.5";
}

TEST_F(LightRig_, AnUnboundControllerPlacesNothing) {
  rig->controllers[1]->trajectory->DetachController();
  // Marker values: row 4 would put this light at x 13000, so an x still at 1 shows it was passed
  // over. The other lights are placed as usual.
  rig->trajectories[1]->keys[0] = {1, 2, 3, 1};
  LIGHTRIG_SetPreset(rig, 4, false);
  EXPECT_EQ(rig->trajectories[1]->keys[0].x, 1);
  ExpectLight(2, kPublished[4][2], false);
}

TEST_F(LightRig_, ARowOutsideTheTablePlacesTheLightsAtNothing) {
  // 9 and -1 lie on either side of rows 0 to 5. Both must give zero position and colour, with the
  // w components still 1.
  LIGHTRIG_SetPreset(rig, 9, false);
  ExpectLight(1, Preset{}, false);
  LIGHTRIG_SetPreset(rig, -1, false);
  ExpectLight(4, Preset{}, false);
}

TEST(LightRigSpotlight, SpotlightModeDarkensTheColoursBySevenTenths) {
  ASSERT_TRUE(CNSMem::Init());
  CNSMem::Get(0);
  DataProviderManager::Init();
  RENDER_PreInit(RenderSetup{});
  // The preset is set again after each change of mode, because the darkening is expected in the
  // colours as they are placed. Row 1's light 1 has red 0.8 and blue 1, so the mode gives 0.56 and
  // 0.7.
  RENDER_SetSpotlightMode(true);
  RENDER_SetLightRigPresetMirrored(1, false);
  const auto* light1 = static_cast<CRenderTrajectoryColour*>(RENDER_GetLightTrajectory(1));
  ASSERT_NE(light1, nullptr);
  EXPECT_FLOAT_EQ(light1->colour.output.x, 0.8f * 0.7f);
  EXPECT_FLOAT_EQ(light1->colour.output.z, 0.7f);
  RENDER_SetSpotlightMode(false);
  RENDER_SetLightRigPreset(1);
  EXPECT_FLOAT_EQ(light1->colour.output.x, 0.8f);
  // Lights run from 0 to 4; an index on either side gives null.
  EXPECT_EQ(RENDER_GetLightTrajectory(5), nullptr);
  EXPECT_EQ(RENDER_GetLightController(-1), nullptr);
  EXPECT_NE(RENDER_GetLightController(4), nullptr);
  RENDER_Shutdown();
  DataProviderManager::Init();
}

class RenderTrajectory : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
  }
};

TEST_F(RenderTrajectory, FreshAndResetTrajectoriesRestAtTheirValues) {
  CRenderTrajectoryColour colour;
  CRenderTrajectoryColour1 firework;
  CRenderTrajectoryColour3 effect;
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(colour.colour.keys[k].w, 1.0f);
    EXPECT_EQ(firework.colour.previousKeys[k].w, 1.0f);
    EXPECT_EQ(effect.angle.keys[k], 0.0f);
  }
  // One value in keys or previousKeys of several channels is spoiled, so a reset that misses a
  // channel or one of its two arrays shows up below.
  colour.colour.keys[2] = {1, 1, 1, 0};
  colour.colour.previousKeys[0] = {1, 1, 1, 0};
  firework.valueA.keys[1] = 5;
  firework.valueB.previousKeys[1] = 6;
  effect.angle.keys[0] = 1;
  effect.valueB.previousKeys[2] = 7;
  effect.colour.keys[1] = {0.5f, 0.5f, 0.5f, 0.5f};
  colour.keys[0] = {9, 9, 9, 1};
  colour.Reset();
  firework.Reset();
  effect.Reset();
  EXPECT_EQ(colour.keys[0].x, 0.0f) << "the base reset runs too";
  EXPECT_EQ(colour.colour.keys[2].x, 0.0f);
  EXPECT_EQ(colour.colour.keys[2].w, 1.0f);
  EXPECT_EQ(colour.colour.previousKeys[0].w, 1.0f);
  EXPECT_EQ(firework.valueA.keys[1], 0.0f);
  EXPECT_EQ(firework.valueB.previousKeys[1], 0.0f);
  EXPECT_EQ(effect.angle.keys[0], 0.0f);
  EXPECT_EQ(effect.valueB.previousKeys[2], 0.0f);
  // Colour keys rest at alpha 1, not at zero like the scalar channels, so the 0.5 must become 1
  // again.
  EXPECT_EQ(effect.colour.keys[1].w, 1.0f);
}

// All three kinds copy the base keys, but only the first also copies its colour keys, previous
// keys and output. For the other two, the receiving side's channels must stay at their resting
// values.
TEST_F(RenderTrajectory, OnlyTheColourKindCopiesItsColourKeys) {
  CRenderTrajectoryColour colourA, colourB;
  colourB.colour.keys[0] = {0.1f, 0.2f, 0.3f, 1};
  colourB.colour.previousKeys[1] = {0.4f, 0.5f, 0.6f, 1};
  colourB.colour.output = {0.7f, 0.8f, 0.9f, 1};
  colourB.lastKey = 2;
  colourB.keys[0] = {10, 20, 30, 1};
  colourA.CopyFrom(colourB);
  EXPECT_EQ(colourA.keys[0].y, 20.0f);
  EXPECT_EQ(colourA.colour.keys[0].x, 0.1f);
  EXPECT_EQ(colourA.colour.previousKeys[1].y, 0.5f);
  EXPECT_EQ(colourA.colour.output.z, 0.9f);
  EXPECT_EQ(colourA.lastKey, 2);

  CRenderTrajectoryColour1 fireA, fireB;
  fireB.colour.keys[0] = {0.1f, 0.2f, 0.3f, 1};
  fireB.valueA.keys[0] = 4;
  fireB.keys[0] = {10, 20, 30, 1};
  fireA.CopyFrom(fireB);
  EXPECT_EQ(fireA.keys[0].y, 20.0f) << "the base is copied";
  EXPECT_EQ(fireA.colour.keys[0].x, 0.0f) << "the channels are not";
  EXPECT_EQ(fireA.valueA.keys[0], 0.0f);

  CRenderTrajectoryColour3 effectA, effectB;
  effectB.angle.keys[0] = 1;
  effectB.keys[0] = {10, 20, 30, 1};
  effectA.CopyFrom(effectB);
  EXPECT_EQ(effectA.keys[0].z, 30.0f);
  EXPECT_EQ(effectA.angle.keys[0], 0.0f);
}

TEST_F(RenderTrajectory, StorePreviousKeepsTheColourAChangeReplaces) {
  CRenderTrajectoryColour colour;
  colour.colour.keys[0] = {0.2f, 0.4f, 0.6f, 1};
  colour.StorePrevious();
  EXPECT_EQ(colour.colour.previousKeys[0].x, 0.0f) << "nothing while the last-key index is negative";
  // Key 0 is the last valid key from here on, so StorePrevious now keeps it.
  colour.lastKey = 0;
  colour.StorePrevious();
  // Changed after the store, so the old 0.2 and 0.6 can only come from the previous keys.
  colour.colour.keys[0] = {1, 1, 1, 1};
  EXPECT_EQ(colour.colour.previousKeys[0].x, 0.2f);
  EXPECT_EQ(colour.colour.previousKeys[0].z, 0.6f);

  CRenderTrajectoryColour3 effect;
  for (int k = 0; k < 3; ++k) effect.valueA.keys[k] = static_cast<float>(k + 1);
  // Unlike the colour kind above, this one stores without its last-key index being set. Keys 1, 2,
  // 3 become previous keys 1, 2, 0.
  effect.StorePrevious();
  EXPECT_EQ(effect.valueA.previousKeys[0], 1.0f);
  EXPECT_EQ(effect.valueA.previousKeys[1], 2.0f);
  EXPECT_EQ(effect.valueA.previousKeys[2], 0.0f) << "keys 0 and 1 only";

  CRenderTrajectoryColour1 firework;
  firework.colour.keys[1] = {0.3f, 0.3f, 0.3f, 1};
  firework.StorePrevious();
  firework.colour.keys[1] = {0.9f, 0.9f, 0.9f, 1};
  EXPECT_EQ(firework.colour.previousKeys[1].x, 0.3f);
}

TEST_F(RenderTrajectory, BindingMarksTheTrajectoryDrivenWithKeyZeroStored) {
  CRenderTrajectoryColour colour;
  CLightRigController controller(3);
  // Binding raises the last-key index from its negative fresh value to 0, the point from which
  // StorePrevious keeps key 0.
  controller.Bind(&colour);
  EXPECT_EQ(colour.controller, &controller);
  EXPECT_EQ(colour.lastKey, 0);
  EXPECT_TRUE(controller.Active());
  controller.Unbind();
  EXPECT_FALSE(controller.Active());
}

TEST(LightSets, AFreshPlayerLightSetHoldsTheTwoDefaultLightsAndAmbient) {
  PlayerLightSet set;
  EXPECT_EQ(set.lightCount, 3);
  Vector4 direction;
  LightColour colour;
  ASSERT_TRUE(set.GetLight(0, &direction, &colour));
  EXPECT_EQ(direction.x, -0.772f);
  EXPECT_EQ(direction.y, 0.6358f);
  EXPECT_EQ((std::vector<int>{colour.red, colour.green, colour.blue, colour.alpha}), (std::vector<int>{145, 145, 154, 254}));
  ASSERT_TRUE(set.GetLight(1, &direction, &colour));
  EXPECT_EQ(direction.z, -0.7163f);
  EXPECT_EQ(colour.red, 104);
  // The third light counts towards lightCount although it is black, so index 2 is valid and 3 is
  // the first refused.
  ASSERT_TRUE(set.GetLight(2, &direction, &colour));
  EXPECT_EQ(colour.red + colour.green + colour.blue, 0);
  EXPECT_EQ((std::vector<int>{set.ambient.red, set.ambient.green, set.ambient.blue, set.ambient.alpha}),
            (std::vector<int>{165, 165, 165, 255}));
  EXPECT_FALSE(set.GetLight(3, &direction, &colour));
  set.SetLight(-1, direction, colour);  // ignored

  LightParameters block = {};
  set.ApplyToLightBlock(&block);
  EXPECT_EQ(block.x[0], -0.772f);
  EXPECT_EQ(block.z[1], -0.7163f);
  // The block keeps directions by component and then light, but colours by light and then
  // component. Bytes are divided by 255, so light 0's blue of 154 becomes about 0.604.
  EXPECT_FLOAT_EQ(block.colour[0][2], 154 / 255.0f);
  EXPECT_EQ(block.colour[1][3], 1.0f);
}

TEST(LightSets, TheHolderCopiesItsBlockToEveryTargetAndScales) {
  LightBlockHolder holder;
  LightBlock source = {};
  // Entry k, c holds k + c, so the last one is 9 + 3 = 12 and a swapped or shifted copy shows.
  for (int k = 0; k < 10; ++k)
    for (int c = 0; c < 4; ++c) source.entries[k][c] = static_cast<float>(k + c);
  holder.Set(source);
  LightBlock a = {}, b = {};
  // A null target in the list is skipped and the one after it is still filled; an empty list does
  // nothing.
  holder.Apply({&a, nullptr, &b});
  EXPECT_EQ(a.entries[9][3], 12.0f);
  EXPECT_EQ(b.entries[4][1], 5.0f);
  holder.Apply({});
  // The scale works on the held block itself: 12 becomes 6. Blend then adds the source, 6 + 12 =
  // 18, and clearing the scale leaves 0.
  holder.SetColourScale(0.5f);
  EXPECT_EQ(holder.block.entries[9][3], 6.0f);
  holder.Blend(source);
  EXPECT_EQ(holder.block.entries[9][3], 18.0f);
  holder.ClearColourScale();
  EXPECT_EQ(holder.block.entries[9][3], 0.0f);
}

TEST(LightSets, ColourBytesBecomeFloatsRedGreenBlueAlpha) {
  float out[4];
  // The word holds alpha in its top byte, then red, green and blue, while the floats come out with
  // alpha last: 0x80 goes to out[3] and 0xFF to out[0].
  COLOUR_BytesToFloats(out, 0x80FF3300u);
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[1], 0x33 / 255.0f);
  EXPECT_EQ(out[2], 0.0f);
  EXPECT_EQ(out[3], 0x80 / 255.0f);
}

}  // namespace
