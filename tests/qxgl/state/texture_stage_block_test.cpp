/*
 * Fills blocks of texture stage states, applies them and checks which writes reach the device.
 * Apply compares the block with the cached stage states up to its highest stage, and disables
 * later stages that the cache still shows as enabled. It can also unbind a texture the stage no
 * longer needs, and it does nothing while a pixel shader is set. A full reset writes the defaults
 * whatever the cache says and leaves it equal to a new block.
 */
#include "qxgl/state/texture_stage_block.h"

#include <cstring>

#include "qxgl/buffers/buffer_manager.h"
#include "qxgl/state/device_cache.h"
#include "state_fixture.h"

namespace {

using namespace statetest;
using qxgltest::FakeDeviceCall;
using Block = QXGL::TextureStageBlock;

using TextureStageBlocks = StateTest;

TEST(TextureStageBlockDefaults, MatchTheDocumentedTable) {
  const Block block;
  // Typed from the table of defaults: stage 0, then stages 1 to 7.
  const uint32_t stage0[Block::kStateCount] = {4, 1, 2, 1, 2, 1, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  for (uint32_t state = 0; state < Block::kStateCount; ++state) {
    EXPECT_EQ(block.states[state][0], stage0[state]) << "state " << state;
    for (uint32_t stage = 1; stage < 8; ++stage) {
      // Two kinds of state differ from stage 0 on the later stages: both operations are 1, which
      // is disable, and the coordinate index is the stage's own number.
      const uint32_t later = state == Block::kColorOp || state == Block::kAlphaOp ? 1
                             : state == Block::kTexCoordIndex                     ? stage
                                                                                  : stage0[state];
      EXPECT_EQ(block.states[state][stage], later) << "state " << state << " stage " << stage;
    }
  }
  EXPECT_EQ(block.highestStage, 0u);
}

TEST_F(TextureStageBlocks, ApplyingTheSameBlockTwiceWritesNothingTheSecondTime) {
  Block block;
  block.highestStage = 1;
  block.states[Block::kColorOp][1] = D3DTOP_ADD;
  block.states[Block::kColorArg1][1] = D3DTA_TFACTOR;
  block.Apply();
  // Two of the block's states differ from the defaults already in the cache, so only these two are
  // written, not both stages whole.
  EXPECT_EQ(Log().calls, (std::vector<FakeDeviceCall>{{"SetTextureStageState", 1, D3DTSS_COLOROP, D3DTOP_ADD},
                                                      {"SetTextureStageState", 1, D3DTSS_COLORARG1, D3DTA_TFACTOR}}));
  ClearLogs();
  block.Apply();
  EXPECT_TRUE(Log().calls.empty());
}

TEST_F(TextureStageBlocks, ALowerHighestStageDisablesOnlyStagesTheCacheShowsEnabled) {
  Block three;
  three.highestStage = 2;
  three.states[Block::kColorOp][1] = D3DTOP_MODULATE;
  three.states[Block::kColorOp][2] = D3DTOP_ADD;
  three.Apply();
  ClearLogs();
  Block two;
  two.highestStage = 1;
  two.states[Block::kColorOp][1] = D3DTOP_MODULATE;
  two.Apply();
  // Stage 1 has the same operation in both blocks and stage 3 onward was already disabled, so one
  // write remains. Disabling a stage takes only its colour operation.
  EXPECT_EQ(Log().calls,
            (std::vector<FakeDeviceCall>{{"SetTextureStageState", 2, D3DTSS_COLOROP, D3DTOP_DISABLE}}));
}

TEST_F(TextureStageBlocks, SelectingTheDiffuseColourAloneUnbindsTheStagesTexture) {
  QXGL::SetStageTexture(0, reinterpret_cast<BaseTexture*>(&Log()));  // any bound texture
  Block block;
  block.states[Block::kColorOp][0] = D3DTOP_SELECTARG1;
  block.states[Block::kColorArg1][0] = D3DTA_DIFFUSE;
  block.Apply();
  // The unbinding comes after the stage's state writes, and the cached texture has to become null
  // along with the device's.
  EXPECT_EQ(Log().calls.back(), (FakeDeviceCall{"SetTexture", 0, 0}));
  EXPECT_EQ(QXGL::GetStageTexture(0), nullptr);
}

TEST_F(TextureStageBlocks, NothingIsWrittenWhileAPixelShaderIsSet) {
  // The smallest function the device format allows: a version token followed by the end token.
  uint32_t function[] = {D3DPS_VERSION(1, 1), 0x0000FFFF};
  QXGL::PixelShaderObject* shader = QXGL::PixelShaderObject::Create(function);
  ASSERT_NE(shader, nullptr);
  QXGL::SetPixelShader(shader);
  ClearLogs();
  Block block;
  block.states[Block::kColorOp][0] = D3DTOP_ADD;
  block.Apply();
  EXPECT_TRUE(Log().calls.empty());
  // The shader is taken off the device before its release, so the cache does not go on holding a
  // released shader as the current one.
  QXGL::ClearPixelShader();
  shader->Release();
}

TEST_F(TextureStageBlocks, ResetWritesEveryStateOfTheBlendStagesAndDisablesTheRest) {
  QXGL::ResetTextureStageStates();
  // 4 blend stages x 17 states, then 3 states for each of stages 4 to 7.
  EXPECT_EQ(CallsNamed("SetTextureStageState"), 4u * 17 + 4 * 3);
  EXPECT_EQ(Log().calls.back(), (FakeDeviceCall{"SetTextureStageState", 7, D3DTSS_TEXCOORDINDEX, 7}));
  ClearLogs();
  Block().Apply();
  EXPECT_TRUE(Log().calls.empty()) << "the cache holds the defaults";
}

}  // namespace
