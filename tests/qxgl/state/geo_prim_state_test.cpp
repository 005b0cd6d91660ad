/*
 * Checks how a block of drawing states turns into device writes, and how such a block is filled
 * from parameter text. Apply compares the block with shadows of what was last applied and writes
 * only differences, so tests apply once, clear the logs, change something and apply again. The
 * text path finds the block's constructor in the run-time type table, splits the text into named
 * statements with arguments, and translates symbolic names through two tables. The splitter and
 * the name lookups are also tested on their own, without a device.
 */
#include "qxgl/state/geo_prim_state.h"

#include <bit>

#include "qxgl/core/runtime_types.h"
#include "qxgl/state/device_cache.h"
#include "qxgl/state/param_list.h"
#include "state_fixture.h"

namespace {

using namespace statetest;
using QXGL::GeoPrimState;

using DrawingStates = StateTest;

TEST_F(DrawingStates, TheDefaultBlockIsWrittenWholeOnceAfterAShadowReset) {
  // Opening the context may already have left some shadows equal to the defaults. Forgetting them
  // forces each state out, so the log shows the complete block.
  QXGL::ResetGeoPrimStateShadows();
  const GeoPrimState block;
  EXPECT_TRUE(block.Apply());
  const std::vector<std::pair<RenderStateType, uint32_t>> expected = {
      {D3DRS_ZWRITEENABLE, 1},  // the context's own setting
      {D3DRS_PATCHSEGMENTS, std::bit_cast<uint32_t>(1.0f)},
      {D3DRS_PATCHEDGESTYLE, 0},
      {D3DRS_FILLMODE, D3DFILL_SOLID},
      {D3DRS_BLENDOP, D3DBLENDOP_ADD},
      {D3DRS_CULLMODE, D3DCULL_NONE},
      {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
      {D3DRS_SPECULARENABLE, 0},
      {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
      {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
      {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
      {D3DRS_ALPHATESTENABLE, 1},
      {D3DRS_ALPHAREF, 16},
      {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
      {D3DRS_ALPHABLENDENABLE, 0},
  };
  // The comparison covers the order of the writes as well as their values, so reordering the
  // writes in Apply makes this fail.
  EXPECT_EQ(Log().states, expected);
  EXPECT_EQ(QXGL::GetCurrentPrimitiveType(), D3DPT_TRIANGLELIST);
  ClearLogs();
  block.Apply();
  EXPECT_TRUE(Log().states.empty());
}

TEST_F(DrawingStates, CullingAndShadingMapToTheDevicesModes) {
  struct Case {
    uint8_t cullEnable;
    int32_t direction, shading;
    std::vector<std::pair<RenderStateType, uint32_t>> writes;
  };
  // The cases share one block and its shadows, so each depends on the one before. Shading writes
  // shade mode and specular together whenever it changes: going from 2 to 1 writes Gouraud again
  // although the device already has it. Direction 5 is ignored with culling on, and does not
  // matter in the last case, where culling is off.
  const Case cases[] = {
      {1, 0, 0, {{D3DRS_CULLMODE, D3DCULL_CW}, {D3DRS_SHADEMODE, D3DSHADE_FLAT}, {D3DRS_SPECULARENABLE, 0}}},
      {1, 1, 2, {{D3DRS_CULLMODE, D3DCULL_CCW}, {D3DRS_SHADEMODE, D3DSHADE_GOURAUD}, {D3DRS_SPECULARENABLE, 1}}},
      {1, 5, 7, {}},  // unknown direction and shading write nothing
      {0, 5, 1, {{D3DRS_CULLMODE, D3DCULL_NONE}, {D3DRS_SHADEMODE, D3DSHADE_GOURAUD}, {D3DRS_SPECULARENABLE, 0}}},
  };
  GeoPrimState block;
  block.Apply();
  for (const Case& c : cases) {
    ClearLogs();
    block.SetCullEnable(c.cullEnable);
    block.SetCullDirection(c.direction);
    block.SetShading(c.shading);
    block.Apply();
    EXPECT_EQ(Log().states, c.writes) << int(c.cullEnable) << " " << c.direction << " " << c.shading;
  }
}

TEST_F(DrawingStates, ChromaKeyTransparencyLeavesBlendingAsItWas) {
  GeoPrimState block;
  // Method 1 is applied first and its writes are cleared, so the check sees only what changing to
  // method 2 does to the blend enable state.
  block.SetTransparencyMethod(1);
  block.Apply();
  ClearLogs();
  block.SetTransparencyMethod(2);
  block.Apply();
  EXPECT_TRUE(StateWrites(D3DRS_ALPHABLENDENABLE).empty());
}

TEST_F(DrawingStates, TextureDisableUnbindsEveryBoundStageOnce) {
  GeoPrimState block;
  block.Apply();
  // The address of the log serves as a non-null binding. It is no texture object and must not be
  // used as one.
  auto* bound = reinterpret_cast<BaseTexture*>(&Log());
  QXGL::SetStageTexture(1, bound);
  // Stage 5 lies beyond the four blend stages the fixture's adapter reports, yet its texture must
  // be unbound too.
  QXGL::SetStageTexture(5, bound);
  ClearLogs();
  block.SetTextureEnable(0);
  block.Apply();
  // The second apply finds no stage bound and adds nothing, so each of the two stages appears once
  // in the calls.
  block.Apply();
  EXPECT_EQ(Log().calls, (std::vector<qxgltest::FakeDeviceCall>{{"SetTexture", 1, 0}, {"SetTexture", 5, 0}}));
  EXPECT_EQ(QXGL::GetStageTexture(1), nullptr);
}

TEST_F(DrawingStates, AnExplicitZWriteIsWrittenAndSharedWithTheContext) {
  GeoPrimState block;
  block.SetZWritesEnable(0);
  block.Apply();
  EXPECT_EQ(StateWrites(D3DRS_ZWRITEENABLE), std::vector<uint32_t>{0});
  ClearLogs();
  // The block and the context share one shadow for depth writes. With separate shadows the context
  // would write the same value a second time here.
  context->SetZWriteEnable(false);  // the shadow already says off
  EXPECT_TRUE(Log().states.empty());
}

TEST(AlphaBlendMode, SetsTheFactorsAndOperationOfEachKnownMode) {
  struct Case {
    int32_t mode, source, destination, operation;
  };
  // Typed from the table of blend modes.
  const Case cases[] = {{0, 2, 1, 1}, {1, 5, 6, 1}, {2, 5, 2, 1}, {3, 5, 1, 1}, {4, 9, 1, 1}, {5, 2, 2, 3}};
  for (const Case& c : cases) {
    GeoPrimState block;
    // No mode in the table uses factor 7, so a factor that the mode failed to set would show.
    block.SetBlendFactors(7, 7);
    EXPECT_TRUE(block.SetAlphaBlendMode(c.mode));
    EXPECT_EQ(block.sourceBlend, c.source) << c.mode;
    EXPECT_EQ(block.destinationBlend, c.destination) << c.mode;
    EXPECT_EQ(block.blendOperation, c.operation) << c.mode;
  }
  GeoPrimState custom;
  // Mode 6 returns false but is still stored as the block's mode. Source 5 and destination 6 are
  // the default factors, which it leaves alone.
  EXPECT_FALSE(custom.SetAlphaBlendMode(6));
  EXPECT_EQ(custom.alphaBlendMode, 6);
  EXPECT_EQ(custom.sourceBlend, 5);
  EXPECT_EQ(custom.destinationBlend, 6);
}

// Makes a block from parameter text through the registered run-time type.
GeoPrimState* FromText(const char* text, bool* ok) {
  auto construct = QXGL::FindRuntimeConstructor(QXGL::RuntimeAllocTypeTable(), "QXGL::GeoPrimState");
  EXPECT_NE(construct, nullptr);
  uintptr_t extra = 0;
  *ok = false;
  // The caller owns the block and must hand it to Release, which destroys it through the same type
  // table. The flag becomes true only when the text holds a UID statement, but a block is returned
  // either way.
  return construct ? static_cast<GeoPrimState*>(construct(text, nullptr, &extra, ok, "RUNTIME_ALLOC::state")) : nullptr;
}

void Release(GeoPrimState* block) {
  auto release = QXGL::FindRuntimeDestructor(QXGL::RuntimeAllocTypeTable(), "QXGL::GeoPrimState");
  ASSERT_NE(release, nullptr);
  release(block, 0);
}

TEST_F(DrawingStates, ParameterTextFillsABlock) {
  bool ok = false;
  GeoPrimState* block = FromText(
      "SetPrimitiveType=QXGL::PT_TRIANGLESTRIP;SetShading=QXGL::PT_LINELIST;SetCullEnable=true;"
      "SetAlphaTestEnable=TRUE;SetAlphaCompareValue=200;SetAlphaBlendMode=QXGL::ABM_ADD;"
      "SetDepthTestMethod=QXGL::DTM_ALWAYS;PCEXTOBJ_SetCullDirection=QXGL::PCCD_CW;"
      "PCEXTOBJ_SetFillMode=QXGL::PCFM_WIREFRAME;PCEXTOBJ_SetNumPatchSegments=2.5;"
      "PCEXTOBJ_SetZWritesEnable=true;SetChromaColour=0xFF00FF;Unknown=1",
      &ok);
  ASSERT_NE(block, nullptr);
  EXPECT_FALSE(ok) << "no UID statement";
  EXPECT_EQ(block->primitiveType, 5);
  EXPECT_EQ(block->shading, 2) << "the name table is shared by every statement";
  EXPECT_EQ(block->cullEnable, 1);
  // The default is 1, so the text TRUE was not passed over: it was read as false and stored.
  EXPECT_EQ(block->alphaTestEnable, 0) << "only the exact text true is true";
  EXPECT_EQ(block->alphaCompareValue, 200);
  EXPECT_EQ(block->sourceBlend, 5);
  // ABM_ADD also sets the factors of its mode, here 5 and 2, although the text names neither.
  EXPECT_EQ(block->destinationBlend, 2);
  EXPECT_EQ(block->depthTestMethod, 8);
  EXPECT_EQ(block->cullDirection, 0);
  EXPECT_EQ(block->fillMode, 2);
  EXPECT_FLOAT_EQ(block->patchSegments, 2.5f);
  EXPECT_EQ(block->zWriteEnable, 1);
  Release(block);
}

TEST_F(DrawingStates, ParameterTextEdgeCases) {
  bool ok = false;
  // Statements take effect in the order of the text. The default destination is 6, so the 2 found
  // below must come from ABM_ADD, and the custom mode after it changed only the mode.
  GeoPrimState* custom = FromText("SetAlphaBlendMode=QXGL::ABM_ADD;SetAlphaBlendMode=QXGL::ABM_CUSTOM;UID=7", &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(custom->alphaBlendMode, 6);
  EXPECT_EQ(custom->destinationBlend, 2) << "a custom mode leaves the factors of the one before";
  Release(custom);
  GeoPrimState* twoArguments =
      FromText("PCEXTOBJ_SetAlphaBlend=QXGL::PCBF_ONE,QXGL::PCBF_ONE;SetPrimitiveType=QXGL::PT_QUADLIST", &ok);
  // Source 5 is the default. PCBF_ONE would have stored 2.
  EXPECT_EQ(twoArguments->sourceBlend, 5) << "two arguments are ignored";
  EXPECT_EQ(twoArguments->primitiveType, -1) << "no such primitive on this device";
  Release(twoArguments);
  GeoPrimState* three = FromText(
      "PCEXTOBJ_SetAlphaBlend=QXGL::PCBF_DESTCOLOR,QXGL::PCBF_ZERO,QXGL::PCBO_MAX;"
      "PCEXTOBJ_SetBlendOperation=QXGL::PCBO_SUBTRACT",
      &ok);
  EXPECT_EQ(three->sourceBlend, 9);
  EXPECT_EQ(three->destinationBlend, 1);
  // The 5 is PCBO_MAX from the three-argument statement, which stores its operation without asking
  // the adapter. Only the separate SetBlendOperation statement depends on that capability, so its
  // subtract is dropped.
  EXPECT_EQ(three->blendOperation, 5) << "the standard adapter reports no blend operations";
  Release(three);
}

TEST(ParamList, SplitsStatementsAndArguments) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, std::vector<std::string>>> statements;
  };
  // A statement starts at a name followed by "=". Semicolons end statements and commas separate
  // arguments, so "a=1,,2;" has three arguments, the middle one empty, while "a=" has none at all.
  const Case cases[] = {
      {"a=1;b=2,3", {{"a", {"1"}}, {"b", {"2", "3"}}}},
      {";;,=a=1", {{"a", {"1"}}}},                      // leading separators skipped
      {"a=1,,2;", {{"a", {"1", "", "2"}}}},              // empty arguments count
      {"a=b=c,d", {{"a", {"c", "d"}}}},                  // a name inside a statement is dropped
      {"loose;a=1", {{"a", {"1"}}}},                     // a token outside a statement is dropped
      {"name", {}},                                      // no "=", no statement
      {"a=", {{"a", {}}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    QXGL::ParamList list;
    list.Parse(c.text);
    // The loop below indexes the list and the expected statements alike, so a wrong count has to
    // stop the test here.
    ASSERT_EQ(list.Count(), c.statements.size()) << c.text;
    for (uint32_t i = 0; i < list.Count(); ++i) {
      EXPECT_EQ(list[i].name, c.statements[i].first) << c.text;
      std::vector<std::string> arguments(list[i].arguments.begin(), list[i].arguments.end());
      EXPECT_EQ(arguments, c.statements[i].second) << c.text;
    }
    list.Free();
    EXPECT_EQ(list.Count(), 0u);
  }
  QXGL::ParamList list;
  list.Parse("SHAPENAME=ice0,3;UID=1");
  // A match needs the whole name and the exact number of arguments: "ice0,3" counts as two, and
  // the prefix "SHAPE" is not enough.
  EXPECT_TRUE(list[0].Is("SHAPENAME", 2));
  EXPECT_FALSE(list[0].Is("SHAPENAME", 1));
  EXPECT_FALSE(list[0].Is("SHAPE", 2));
}

TEST(StateNames, LookUpBothTablesAndReportUnknownTexts) {
  struct Case {
    const char* text;
    int32_t state, device;
  };
  // Typed from the two name tables; 0 where a table does not hold the name.
  const Case cases[] = {
      {"QXGL::PT_TRIANGLEFAN", 6, 0}, {"QXGL::PT_SPRITE", -1, 0},    {"QXGL::S_SPECULAR", 2, 0},
      {"QXGL::ABM_SUBTRACT", 5, 0},   {"QXGL::ATM_GEQUAL", 7, 0},    {"QXGL::TM_CHROMAKEY", 2, 0},
      {"QXGL::DTM_NEVER", 1, 0},      {"QXGL::TCT_UV", 1, 0},        {"QXGL::CD_COUNTERCLOCKWISE", 3, 0},
      {"QXGL::DBT_W", 2, 0},          {"QXGL::PCFM_POINT", 0, 1},    {"QXGL::PCCD_CCW", 0, 1},
      {"QXGL::PCBO_REVSUBTRACT", 0, 3}, {"QXGL::PCBF_BOTHINVSRCALPHA", 0, 13}, {"QXGL::PCBF_SRCALPHASAT", 0, 11},
      {"QXGL::PT_NOSUCH", 0, 0},      {"nonsense", 0, 0},            {"", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QXGL::ParseStateName(c.text), c.state) << c.text;
    EXPECT_EQ(QXGL::ParsePCStateName(c.text), c.device) << c.text;
  }
  EXPECT_TRUE(QXGL::ParseBool("true"));
  EXPECT_FALSE(QXGL::ParseBool("True"));
  EXPECT_FALSE(QXGL::ParseBool("1"));
}

}  // namespace
