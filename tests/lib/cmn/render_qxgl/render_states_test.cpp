/*
 * Global render states, colours, lights and shader slots are set, pushed and popped through
 * CRender, and the blocks they feed are read back. Each value has a small stack of its own: a
 * change reaches the immediate state block, the light block or a shader block, and a pop restores
 * the value beneath. All of this is shared by the whole process, so each test starts from the base
 * values that InitRenderStates sets, and most expected numbers are either those or translations of
 * them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include "captured_prints.h"
#include "lib/cmn/render_qxgl/render.h"
#include "platform/memory/memory.h"
#include "qxgl/math/irradiance.h"
#include "qxgl/state/geo_prim_state.h"

namespace {

// Comparisons below use 160 bytes and fill loops use 40 floats, both of which depend on this size.
static_assert(sizeof(QXGL::IrradianceSet) == 160);

class RenderStates : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CRender::ResetShaderSlots();
    CRender::InitRenderStates();
    // Tests dereference both blocks without a check, so a missing one has to stop the test here.
    ASSERT_NE(CRender::GetImmediateState(false, false), nullptr);
    ASSERT_NE(CRender::GetLightParameters(), nullptr);
  }
  void TearDown() override {
    CRender::ReleaseRenderStates();
    // The release leaves the entry on slot 3, and this clears it for the next test.
    CRender::ResetShaderSlots();
    // A capturing test leaves the graphics channel printing to it otherwise.
    PRINT_setchannel(PRINT_GRAPHICS, false);
    PRINT_setdevice(5, false);
  }
  // Asks for an untextured list, so primitiveType 4 and textureEnable 0 seen through this helper
  // answer its own arguments.
  static QXGL::GeoPrimState& Immediate() { return *CRender::GetImmediateState(false, false); }
};

// Every field of a state block, for comparisons of whole blocks.
auto Fields(const QXGL::GeoPrimState& s) {
  // The tuple holds copies of the values, so it serves as a snapshot that later changes to the
  // block do not touch.
  return std::make_tuple(s.primitiveType, s.shading, s.cullEnable, s.cullDirection, s.depthTestMethod,
                         s.alphaBlendMode, s.alphaTestEnable, s.alphaCompareValue, s.alphaTestMethod,
                         s.textureEnable, s.transparencyMethod, s.fillMode, s.blendOperation, s.sourceBlend,
                         s.destinationBlend, s.patchSegments, s.zWriteEnable);
}

// Only as many floats as are listed get checked; a shorter list says nothing about the rest of the
// block.
void ExpectFloats(const float* actual, std::initializer_list<float> expected, const char* what) {
  int i = 0;
  for (float value : expected) {
    EXPECT_FLOAT_EQ(actual[i], value) << what << " float " << i;
    ++i;
  }
}

// The values are not the library's methods and need this translation. 0 and 3 both mean "always",
// and numbers outside the table, such as 42 and -1, fall back to "less".
TEST_F(RenderStates, DepthValuesGiveTheLibraryCompareMethods) {
  // never 1, less 2, equal 3, less-or-equal 4, greater 5, not-equal 6, greater-or-equal 7, always 8
  const struct {
    int value;
    int32_t method;
  } cases[] = {{0, 8}, {1, 4}, {2, 1}, {3, 8}, {4, 6}, {5, 2}, {6, 4}, {7, 3}, {8, 7}, {9, 5}, {42, 2}, {-1, 2}};
  for (const auto& c : cases) {
    CRender::SetRenderState(1, c.value);
    EXPECT_EQ(Immediate().depthTestMethod, c.method) << c.value;
  }
}

// Only value 0 switches blending off. An unknown value such as 7 gets mode 0 but still leaves
// blending enabled. Values 3, 4 and 5 map to modes 5, 3 and 4, so the number cannot be passed
// straight through.
TEST_F(RenderStates, BlendValuesGiveTheLibraryBlendModeAndEnable) {
  // off 0, blend 1, add 2, attenuate 3, modulate 4, subtract 5
  const struct {
    int value;
    int32_t mode;
    int32_t enable;
  } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 1}, {3, 5, 1}, {4, 3, 1}, {5, 4, 1}, {7, 0, 1}};
  for (const auto& c : cases) {
    CRender::SetRenderState(2, c.value);
    EXPECT_EQ(Immediate().alphaBlendMode, c.mode) << c.value;
    EXPECT_EQ(Immediate().transparencyMethod, c.enable) << c.value;
  }
}

TEST_F(RenderStates, InitialisationSetsTheBaseValuesOnTheImmediateBlock) {
  // Indexed by state number. The block shows translated values: the 1 for state 1 appears as depth
  // method 4, while the 16 for state 7 arrives unchanged as the alpha reference.
  const int base[] = {1, 1, 0, 0, 0, 1, 0, 16, 0, 0, 0};
  for (int state = 0; state < CRender::kRenderStateCount; ++state)
    EXPECT_EQ(CRender::GetRenderState(state), base[state]) << state;
  const QXGL::GeoPrimState& block = Immediate();
  EXPECT_EQ(block.primitiveType, 4);
  EXPECT_EQ(block.shading, 1);
  EXPECT_EQ(block.textureEnable, 0);
  EXPECT_EQ(block.cullEnable, 0);
  EXPECT_EQ(block.alphaTestMethod, 7);
  EXPECT_EQ(block.depthTestMethod, 4);
  EXPECT_EQ(block.alphaBlendMode, 0);
  EXPECT_EQ(block.transparencyMethod, 0);
  EXPECT_EQ(block.alphaTestEnable, 0);
  EXPECT_EQ(block.alphaCompareValue, 16);
}

// 99 is written straight into the block, past the stack, and survives only if the state is not
// applied again. The stack goes 1, then 1 1, then 1 1 5 and back, and the block changes only on
// the steps where the top value differs. Skipping the entry for an equal push would make the
// matching pop remove someone else's value.
TEST_F(RenderStates, PushingTheCurrentValueAppliesNothingButTakesAnEntry) {
  Immediate().SetDepthTestMethod(99);  // what the block holds unless the state is applied again
  CRender::PushGameRenderState(1, 1);
  EXPECT_EQ(Immediate().depthTestMethod, 99);
  CRender::PushGameRenderState(1, 5);
  EXPECT_EQ(Immediate().depthTestMethod, 2);
  CRender::PopGameRenderState(1);
  EXPECT_EQ(Immediate().depthTestMethod, 4) << "the pushed 1 is on top again";
  Immediate().SetDepthTestMethod(99);
  CRender::PopGameRenderState(1);
  EXPECT_EQ(Immediate().depthTestMethod, 99) << "popping an equal value applies nothing";
  EXPECT_EQ(CRender::GetRenderState(1), 1);
}

TEST_F(RenderStates, StateThreeAndTheViewportStatesChangeNothingWithoutAViewport) {
  // Both snapshots are copies taken before the loop. The values include ones outside the usual
  // range, which must be ignored as well.
  const auto before = Fields(Immediate());
  const LightParameters lightsBefore = *CRender::GetLightParameters();
  for (int state : {3, 4, 5})
    for (int value : {-1, 0, 1, 2, 5, 255}) CRender::SetRenderState(state, value);
  EXPECT_EQ(Fields(Immediate()), before);
  EXPECT_EQ(std::memcmp(&lightsBefore, CRender::GetLightParameters(), sizeof(LightParameters)), 0);
}

// The two kinds of stack are treated differently. Render states fall back to their base, so 9 and
// 200 become 1 and 16 again. A pushed colour instead becomes the base itself, and the pop that
// follows finds nothing beneath it to return to.
TEST_F(RenderStates, ApplyingTheStatesRestoresBaseValuesAndKeepsPushedColours) {
  CRender::PushGameRenderState(1, 9);
  CRender::PushGameRenderState(7, 200);
  CRender::PushStateValue(3, 0x80FF0000);
  CRender::ApplyRenderStates();
  EXPECT_EQ(CRender::GetRenderState(1), 1);
  EXPECT_EQ(CRender::GetRenderState(7), 16);
  EXPECT_EQ(Immediate().depthTestMethod, 4);
  EXPECT_EQ(Immediate().alphaCompareValue, 16);
  CRender::PopStateValue(3);
  EXPECT_EQ(CRender::GetStateValue(3), 0x80FF0000u) << "the pushed colour is the new base";
  ExpectFloats(CRender::GetShaderBlock(ShaderBlock::kColourScaleFactor), {1, 0, 0, 128 / 255.0f},
               "ColourScaleFactor");
}

TEST_F(RenderStates, ModelBlocksTakeTheCurrentStates) {
  CRender::PushGameRenderState(1, 7);    // equal
  CRender::PushGameRenderState(2, 4);    // attenuate
  CRender::PushGameRenderState(6, 1);    // alpha test on
  CRender::PushGameRenderState(7, 99);   // alpha reference
  CRender::PushGameRenderState(8, 2);    // culling on
  CRender::PushGameRenderState(10, 1);   // not copied
  QXGL::GeoPrimState block;
  // Both fields start at 0 for opposite reasons: the alpha test must change to 1, while shading
  // must still be 0 because it is not among the copied states.
  block.SetAlphaTestEnable(0);
  block.SetShading(0);
  // Marks the immediate block, so the 3 expected below must have been written by the call.
  Immediate().SetDepthTestMethod(99);
  CRender::ApplyStatesToGeoPrim(&block);
  EXPECT_EQ(block.depthTestMethod, 3);
  EXPECT_EQ(Immediate().depthTestMethod, 3) << "the immediate block takes the depth method too";
  EXPECT_EQ(block.alphaBlendMode, 3);
  EXPECT_EQ(block.transparencyMethod, 1);
  EXPECT_EQ(block.alphaTestEnable, 1);
  EXPECT_EQ(block.alphaCompareValue, 99);
  EXPECT_EQ(block.alphaTestMethod, 7);
  EXPECT_EQ(block.cullEnable, 1);
  EXPECT_EQ(block.shading, 0) << "other fields stay";
  EXPECT_EQ(block.primitiveType, 4);

  // The block still has the alpha test and blending on from the first call, so the zeros below
  // show that switching off is copied too.
  CRender::PushGameRenderState(6, 2);  // only 1 turns the alpha test on
  CRender::PushGameRenderState(2, 0);
  CRender::ApplyStatesToGeoPrim(&block);
  EXPECT_EQ(block.alphaTestEnable, 0);
  EXPECT_EQ(block.alphaBlendMode, 0);
  EXPECT_EQ(block.transparencyMethod, 0);
}

// The 28 floats are four each for x, y and z, four for each of the three light colours, and four
// for the ambient colour. A light's alpha is not kept: 0x80FF4000 gives 1, 64 / 255, 0 and then 0,
// not 128 / 255. The ambient colour does keep its alpha.
TEST_F(RenderStates, TheLightBlockHoldsTheThreeLightsAndTheAmbientColour) {
  const float grey = 128 / 255.0f;
  const float direction[3] = {0.1f, 0.2f, 0.3f};
  CRender::SetDirectionalLight(1, direction, 0x80FF4000);
  const LightParameters& block = *CRender::GetLightParameters();
  // Light 0 (0, 0, 0.8) grey, light 2 (1, 0, 0) black; light 1 as just set.
  const float expected[28] = {0,    0.1f, 1,    0,           0, 0.2f, 0,     0, 0.8f, 0.3f, 0, 0, grey, grey,
                              grey, 0,    1.0f, 64 / 255.0f, 0, 0,    0,     0, 0,    0,    grey, grey, grey, 1};
  // Walks the whole block as one array from its first member, so it also checks the layout.
  const float* actual = &block.x[0];
  for (int i = 0; i < 28; ++i) EXPECT_FLOAT_EQ(actual[i], expected[i]) << "float " << i;
}

TEST_F(RenderStates, CopyingTheLightsLeavesTheFourthColumn) {
  const float direction[3] = {0.5f, -0.5f, 0.25f};
  CRender::PushDirectionalLight(2, direction, 0xFF102030);
  CRender::PushStateValue(0, 0x40C0A080);
  LightParameters copy;
  float* floats = &copy.x[0];
  // 7 appears in no source value, so the floats that still hold it afterwards were not written by
  // the copy.
  for (int i = 0; i < 28; ++i) floats[i] = 7.0f;
  CRender::CopyLightParameters(&copy);
  const LightParameters& source = *CRender::GetLightParameters();
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(copy.x[n], source.x[n]);
    EXPECT_EQ(copy.y[n], source.y[n]);
    EXPECT_EQ(copy.z[n], source.z[n]);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(copy.colour[n][c], source.colour[n][c]);
  }
  ExpectFloats(copy.x, {0, 0, 0.5f}, "x");
  ExpectFloats(copy.ambient, {0xC0 / 255.0f, 0xA0 / 255.0f, 0x80 / 255.0f, 0x40 / 255.0f}, "ambient");
  EXPECT_EQ(copy.x[3], 7.0f);
  EXPECT_EQ(copy.y[3], 7.0f);
  EXPECT_EQ(copy.z[3], 7.0f);
}

// Direction and colour are pushed and popped together as one entry. The base of light 0 is the
// direction (0, 0, 0.8) in grey.
TEST_F(RenderStates, PoppingALightRestoresItsDirectionAndColour) {
  const float direction[3] = {0.5f, 0.5f, 0.5f};
  CRender::PushDirectionalLight(0, direction, 0xFFFFFFFF);
  EXPECT_FLOAT_EQ(CRender::GetLightParameters()->y[0], 0.5f);
  CRender::PopDirectionalLight(0);
  const LightParameters& block = *CRender::GetLightParameters();
  ExpectFloats(block.colour[0], {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 0}, "colour 0");
  EXPECT_FLOAT_EQ(block.x[0], 0.0f);
  EXPECT_FLOAT_EQ(block.y[0], 0.0f);
  EXPECT_FLOAT_EQ(block.z[0], 0.8f);
}

TEST_F(RenderStates, ColourValuesFillTheirShaderBlocks) {
  ExpectFloats(CRender::GetShaderBlock(ShaderBlock::kColourScaleFactor), {1, 1, 1, 1}, "ColourScaleFactor");
  ExpectFloats(CRender::GetShaderBlock(ShaderBlock::kShadowColour), {0, 0, 0, 0x32 / 255.0f}, "gShadowColour");
  ExpectFloats(CRender::GetShaderBlock(ShaderBlock::kEnvmapColour), {1, 1, 1, 1}, "EnvmapColour");
  ExpectFloats(CRender::GetShaderBlock(ShaderBlock::kReflectionParams), {1, -1, 1, 100}, "ReflectionParams");
  ExpectFloats(CRender::GetShaderBlock(ShaderBlock::kFixedZValue), {0}, "gFixedZValue");
  ExpectFloats(CRender::GetLightParameters()->ambient, {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}, "ambient");

  // The value carries alpha in its top byte, while the shader block wants red first: 0x80402010 is
  // stored as 0x40, 0x20, 0x10, 0x80, each over 255.
  CRender::PushStateValue(2, 0x80402010);
  ExpectFloats(CRender::GetShaderBlock(ShaderBlock::kShadowColour),
               {0x40 / 255.0f, 0x20 / 255.0f, 0x10 / 255.0f, 0x80 / 255.0f}, "pushed gShadowColour");
  CRender::PopStateValue(2);
  ExpectFloats(CRender::GetShaderBlock(ShaderBlock::kShadowColour), {0, 0, 0, 0x32 / 255.0f}, "popped");
  // Valid colour values are 0 to 3. Another index is ignored when pushed and reads back as 0.
  CRender::PushStateValue(4, 0xFFFFFFFF);  // no such value: nothing
  EXPECT_EQ(CRender::GetStateValue(4), 0u);
}

// Slots 2 and 4 start empty because they have no block of their own. After the release slot 3
// still has its entry, so that call alone does not empty all slots. TearDown releases a second
// time, which must therefore be harmless.
TEST_F(RenderStates, ShaderSlotsStartWithTheirBlocksAndReleaseDropsTheInitialEntries) {
  EXPECT_EQ(CRender::GetShaderSlotTop(0), CRender::GetShaderBlock(ShaderBlock::kColourScaleFactor));
  EXPECT_EQ(CRender::GetShaderSlotTop(1), CRender::GetShaderBlock(ShaderBlock::kShadowColour));
  EXPECT_EQ(CRender::GetShaderSlotTop(2), nullptr);
  EXPECT_EQ(CRender::GetShaderSlotTop(3), CRender::GetShaderBlock(ShaderBlock::kEnvmapColour));
  EXPECT_EQ(CRender::GetShaderSlotTop(4), nullptr);
  EXPECT_EQ(CRender::GetShaderSlotTop(5), CRender::GetIrradianceSlot(0));
  EXPECT_EQ(CRender::GetShaderSlotTop(6), CRender::GetIrradianceSlot(1));
  CRender::ReleaseRenderStates();
  for (int slot : {0, 1, 5, 6}) EXPECT_EQ(CRender::GetShaderSlotTop(slot), nullptr) << slot;
  EXPECT_NE(CRender::GetShaderSlotTop(3), nullptr);
  EXPECT_EQ(CRender::GetImmediateState(false, false), nullptr);
  EXPECT_EQ(CRender::GetLightParameters(), nullptr);
}

TEST_F(RenderStates, IrradianceSlotsStartAtOneHalfWithAZeroFourthFloat) {
  for (int n = 0; n < CRender::kIrradianceSlotCount; ++n)
    for (const auto& entry : CRender::GetIrradianceSlot(n)->entries) ExpectFloats(entry, {0.5f, 0.5f, 0.5f, 0}, "entry");
}

// PushLight saves the slot and then overwrites it, while SetLight overwrites without saving. One
// pop therefore goes from the set values straight back to the original and passes over the pushed
// ones.
TEST_F(RenderStates, IrradiancePushSetAndPopRestoreTheWholeSlot) {
  QXGL::IrradianceSet original;
  std::memcpy(&original, CRender::GetIrradianceSlot(2), sizeof(original));
  QXGL::IrradianceSet pushed;
  QXGL::IrradianceSet set;
  float* a = &pushed.entries[0][0];
  float* b = &set.entries[0][0];
  for (int i = 0; i < 40; ++i) {
    a[i] = static_cast<float>(i);
    b[i] = static_cast<float>(-i);
  }
  CRender::PushLight(2, pushed);
  EXPECT_EQ(std::memcmp(CRender::GetIrradianceSlot(2), &pushed, 160), 0);
  CRender::SetLight(2, set);
  EXPECT_EQ(std::memcmp(CRender::GetIrradianceSlot(2), &set, 160), 0);
  CRender::PopLight(2);
  EXPECT_EQ(std::memcmp(CRender::GetIrradianceSlot(2), &original, 160), 0);
  CRender::PopLight(2);  // no save left: nothing
  EXPECT_EQ(std::memcmp(CRender::GetIrradianceSlot(2), &original, 160), 0);
  EXPECT_EQ(std::memcmp(CRender::GetIrradianceSlot(1), &original, 160), 0) << "other slots untouched";
}

// Stacks hold four entries. For states, colours and directional lights the base takes one of them,
// which leaves three pushes; shader slots and irradiance saves start empty and take four. Each
// part pushes once too often, checks that the last accepted value stands, then pops once too
// often.
TEST_F(RenderStates, APushOntoAFullStackIsRefusedAndChangesNothing) {
  capturePrints(PRINT_GRAPHICS);
  // Render state 7: base plus three pushes.
  for (int value : {20, 30, 40}) CRender::PushGameRenderState(7, value);
  EXPECT_EQ(capturedPrints(), "");
  CRender::PushGameRenderState(7, 50);
  EXPECT_TRUE(printedLine("CRender::PushGameRenderState - the stack is full")) << capturedPrints();
  EXPECT_EQ(CRender::GetRenderState(7), 40);
  EXPECT_EQ(Immediate().alphaCompareValue, 40);
  // The refused 50 left no entry, so the first pop gives 30. The fourth pop finds only the base
  // and stays at 16.
  for (int expected : {30, 20, 16, 16}) {
    CRender::PopGameRenderState(7);
    EXPECT_EQ(CRender::GetRenderState(7), expected);
    EXPECT_EQ(Immediate().alphaCompareValue, expected);
  }

  // Colour value 1.
  for (uint32_t colour : {0xFF000001u, 0xFF000002u, 0xFF000003u}) CRender::PushStateValue(1, colour);
  CRender::PushStateValue(1, 0xFF0000FF);
  EXPECT_EQ(CRender::GetStateValue(1), 0xFF000003u);
  // The blue byte is 3, from the last push that was accepted.
  EXPECT_FLOAT_EQ(CRender::GetShaderBlock(ShaderBlock::kEnvmapColour)[2], 3 / 255.0f);
  for (int i = 0; i < 4; ++i) CRender::PopStateValue(1);
  EXPECT_EQ(CRender::GetStateValue(1), 0xFFFFFFFFu);

  // Directional light 1.
  const float directions[4][3] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
  for (const auto& direction : directions) CRender::PushDirectionalLight(1, direction, 0xFFFFFFFF);
  // The fourth direction, with x = 4, was refused.
  EXPECT_FLOAT_EQ(CRender::GetLightParameters()->x[1], 3.0f);
  for (int i = 0; i < 4; ++i) CRender::PopDirectionalLight(1);
  EXPECT_FLOAT_EQ(CRender::GetLightParameters()->y[1], 0.8f);

  // Shader-parameter slot C: four entries from empty.
  int blocks[5];
  for (int& block : blocks) CRender::PushShaderSlot(2, &block);
  // The fifth pointer was refused, so the fourth is on top.
  EXPECT_EQ(CRender::GetShaderSlotTop(2), &blocks[3]);
  for (int i = 0; i < 5; ++i) CRender::PopShaderSlot(2);
  EXPECT_EQ(CRender::GetShaderSlotTop(2), nullptr);

  // Irradiance slot 3: four saves.
  QXGL::IrradianceSet sets[5];
  for (int i = 0; i < 5; ++i) {
    QXGL::ClearColours(sets[i]);
    // Numbers the sets 1 to 5, so the first float tells which push was the last to take effect.
    sets[i].entries[0][0] = static_cast<float>(i + 1);
  }
  for (const auto& set : sets) CRender::PushLight(3, set);
  for (const char* function : {"CRender::PushStateValue", "CRender::PushDirectionalLight", "CRender::PushShaderSlot",
                               "CRender::PushLight"})
    EXPECT_TRUE(printedLine(std::string(function) + " - the stack is full")) << function;
  // Four saves fit. The fifth push is refused before it writes anything, so the slot still holds
  // set 4, and the pops lead back to the initial 0.5.
  EXPECT_EQ(CRender::GetIrradianceSlot(3)->entries[0][0], 4.0f);
  for (int i = 0; i < 5; ++i) CRender::PopLight(3);
  EXPECT_EQ(CRender::GetIrradianceSlot(3)->entries[0][0], 0.5f);
}

TEST_F(RenderStates, ImmediateStateTakesStripsAndTexturing) {
  EXPECT_EQ(CRender::GetImmediateState(true, true)->primitiveType, 5);
  EXPECT_EQ(Immediate().textureEnable, 0) << "Immediate() asks for an untextured list";
  // Asked for again because Immediate() has requested an untextured list in between. Type 5 is the
  // strip, type 4 the list.
  const QXGL::GeoPrimState* block = CRender::GetImmediateState(true, true);
  EXPECT_EQ(block->textureEnable, 1);
  EXPECT_EQ(block->primitiveType, 5);
}

// This fixture has no device and so no stencil bits. The reference stays at 1, and starting the
// mask leaves state 0 at its base value, so ending it has nothing to undo.
TEST_F(RenderStates, StencilOperationsDoNothingWithoutAStencilBuffer) {
  EXPECT_EQ(CRender::GetStencilRef(), 1);
  CRender::NextStencilRef();
  CRender::BeginStencilMask();
  EXPECT_EQ(CRender::GetStencilRef(), 1);
  EXPECT_EQ(CRender::GetRenderState(0), 1);
  CRender::EndStencilMask();
  EXPECT_EQ(CRender::GetRenderState(0), 1);
}

}  // namespace
