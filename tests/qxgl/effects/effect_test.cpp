/*
 * Builds effects from word lists on an in-memory Direct3D device and checks which technique is
 * selected for each slot, what applying it does, and how bad input and failed allocations end. A
 * test opens a device for a chosen card, writes a description with EffectWriter and hands its
 * words to an ETTObject, which validates its techniques against that card. Results are read from
 * the object itself, from the device log shared through Log(), or from a LibraryLedger of
 * allocations. Open has to come before the build, because validation asks the device. The log
 * accumulates, so tests compare against a count taken beforehand or clear the list first.
 */
#include "qxgl/effects/effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "qxgl/buffers/buffer_manager.h"
#include "qxgl/effects/effect_fixture.h"
#include "qxgl/effects/effect_validation.h"
#include "qxgl/library_ledger.h"
#include "qxgl/state/device_cache.h"
#include "qxgl/state/geo_prim_state.h"
#include "qxgl/state/texture_stage_block.h"
#include "qxgl/textures/tar.h"

namespace effecttest {
namespace {

using QXGL::EffectWriter;
using QXGL::ETTObject;

// Byte offsets into QXGL::GeoPrimState, as a state field assignment carries them. The Begin and
// Pass test shows which members they reach: 16 is depthTestMethod, 60 is patchSegments and 56 is
// destinationBlend. An offset has to be a multiple of 4 and below 68, or the description is
// refused.
constexpr uint32_t kDepthTestOffset = 16;
constexpr uint32_t kPatchSegmentsOffset = 60;
constexpr uint32_t kDestinationBlendOffset = 56;

// Technique 0: vertex and pixel shaders 1.1; technique 1: fixed function.
std::vector<uint32_t> ShaderWithFallback() {
  // Technique takes the slot number, so both techniques belong to slot 0. What follows Technique
  // goes to the technique itself until Pass is called, and from then on to that pass. Here the
  // vertex shader and the vertex format are technique assignments, while the pixel shader and the
  // depth test are pass assignments.
  return EffectWriter(1, kDeclaration)
      .Technique(0)
      .VertexShader(kVertexShader11)
      .Pass()
      .PixelShader(kPixelShader11)
      .Technique(0)
      .FixedVertexFormat(kFormat)
      .Pass()
      .StateField(kDepthTestOffset, D3DCMP_LESS)
      .Words();
}

// Counts the logged device calls of one name; the comparison adds 0 or 1 per entry. It covers
// everything since the log was last cleared, so an exact count needs a clear just before the
// action under test.
size_t Calls(const std::string& name) {
  size_t n = 0;
  for (const auto& call : Log().calls) n += call.name == name;
  return n;
}

TEST_F(EffectTest, AShaderCardSelectsTheShaderTechnique) {
  Open(ShaderCard());
  ETTObject effect = Build(ShaderWithFallback());
  ASSERT_TRUE(effect.IsBuilt());
  EXPECT_EQ(effect.GetSlotCount(), 1);
  EXPECT_EQ(effect.GetTechniqueCount(), 2);
  EXPECT_TRUE(effect.IsTechniqueValid(0));
  EXPECT_TRUE(effect.IsTechniqueValid(1));
  // Both techniques are valid on this card, so the choice shows that the earlier one in the
  // description wins.
  EXPECT_EQ(effect.GetSelectedTechniqueIndex(0), 0);
}

TEST_F(EffectTest, ACardWithoutShadersSelectsTheFixedFunctionTechnique) {
  Open(FixedFunctionCard());
  // Taken after Open and compared again once the inner scope has destroyed the effect, so only
  // shaders the effect itself made and failed to delete can change the count.
  const int shadersBefore = Log().liveShaders;
  {
    ETTObject effect = Build(ShaderWithFallback());
    // An invalid technique keeps its index and its passes, which is why the fallback is still
    // number 1 and the refused assignment can be looked at below.
    EXPECT_FALSE(effect.IsTechniqueValid(0));
    EXPECT_TRUE(effect.IsTechniqueValid(1));
    EXPECT_EQ(effect.GetSelectedTechniqueIndex(0), 1);
    // The pixel shader the card cannot run is never made.
    EXPECT_TRUE(effect.GetTechnique(0)->mpPasses[0].mpStateAssignments[0].unusable);
    EXPECT_EQ(effect.GetTechnique(0)->mpPasses[0].mpStateAssignments[0].object, nullptr);
  }
  EXPECT_EQ(Log().liveShaders, shadersBefore);
}

TEST_F(EffectTest, ValidationRunsWithSoftwareVertexProcessingOnACardWithoutVertexShaders) {
  Open(FixedFunctionCard());
  ETTObject effect = Build(ShaderWithFallback());
  // Gathers the values written to this one render state in order. The expected list is exact: 1 as
  // validation begins and 0 when it ends. A missing restore, or a second switch, would fail the
  // comparison.
  std::vector<uint32_t> writes;
  for (const auto& [state, value] : Log().states)
    if (state == D3DRS_SOFTWAREVERTEXPROCESSING) writes.push_back(value);
  EXPECT_EQ(writes, (std::vector<uint32_t>{1, 0}));
}

// Untextured draws set no stages of their own: the validation's reset to the
// default block (whose first stage reads the texture, opaque white when none
// is bound) must not outlive the build, or their vertex alpha is lost.
TEST_F(EffectTest, BuildingLeavesTheStagesAsTheDrawsBeforeLeftThem) {
  Open(ShaderCard());
  const QXGL::TextureStageBlock diffuse = QXGL::TextureStageBlock::FirstStage(D3DTOP_SELECTARG1, D3DTA_DIFFUSE);
  // Gives stage 0 settings that differ from the default block before the build, so a reset left
  // behind by validation can be told apart from a restored state.
  diffuse.Apply();
  ETTObject effect = Build(ShaderWithFallback());
  ASSERT_TRUE(effect.IsBuilt());
  using Block = QXGL::TextureStageBlock;
  uint32_t deviceColourOp = 0, deviceAlphaArg = 0;
  // The fake device keeps no stage states, so they are worked out from the log. For this call a is
  // the stage, b the state and c the value, and the last write to stage 0 is what the device is
  // left with.
  for (const auto& call : Log().calls) {
    if (call.name != "SetTextureStageState" || call.a != 0) continue;
    if (call.b == D3DTSS_COLOROP) deviceColourOp = call.c;
    if (call.b == D3DTSS_ALPHAARG1) deviceAlphaArg = call.c;
  }
  EXPECT_EQ(deviceColourOp, D3DTOP_SELECTARG1);
  EXPECT_EQ(deviceAlphaArg, D3DTA_DIFFUSE);
  // The library's own record of the stages has to agree with the device as well, so all states of
  // stage 0 are compared and not just the two read from the log.
  const Block cached = QXGL::CachedTextureStages();
  for (uint32_t state = 0; state < Block::kStateCount; ++state)
    EXPECT_EQ(cached.states[state][0], diffuse.states[state][0]) << "state " << state;
}

TEST_F(EffectTest, APixelShaderAboveTheCardsVersionIsUnusable) {
  Open(ShaderCard());
  // Neither technique has a vertex shader or a format, so the two differ only in the pixel shader
  // version. Version 1.4 is refused and 1.1 accepted on the same card, which leaves technique 1 as
  // the choice.
  const std::vector<uint32_t> words = EffectWriter(1, kDeclaration)
                                          .Technique(0)
                                          .Pass()
                                          .PixelShader(kPixelShader14)
                                          .Technique(0)
                                          .Pass()
                                          .PixelShader(kPixelShader11)
                                          .Words();
  ETTObject effect = Build(words);
  EXPECT_FALSE(effect.IsTechniqueValid(0));
  EXPECT_TRUE(effect.IsTechniqueValid(1));
  EXPECT_EQ(effect.GetSelectedTechniqueIndex(0), 1);
}

TEST_F(EffectTest, EveryPixelShaderIsUnusableOnTheAdapterWithoutWorkingPixelShaders) {
  Open(NoWorkingPixelShaderCard());
  // This same description selects technique 0 on ShaderCard(), so the refusal here comes from the
  // card and not from the shader.
  ETTObject effect = Build(ShaderWithFallback());
  EXPECT_FALSE(effect.IsTechniqueValid(0));
  EXPECT_EQ(effect.GetSelectedTechniqueIndex(0), 1);
}

TEST_F(EffectTest, APixelShaderLeftBoundBeforeTheBuildDoesNotFailTheFirstTechnique) {
  Open(NoWorkingPixelShaderCard());
  // Already in the validation's vertex processing, so nothing resets the device caches.
  QXGL::DeviceContext::SetSoftwareVertexProcessing(true);
  // Made directly and not through an effect, so the test holds this reference itself and gives it
  // back at the end, after the inner scope has destroyed the effect.
  QXGL::PixelShaderObject* leftOver = QXGL::PixelShaderObject::Create(kPixelShader11.data());
  ASSERT_NE(leftOver, nullptr);
  QXGL::SetPixelShader(leftOver);
  // The description contains no pixel shader at all. If technique 0 were found invalid, only the
  // shader still bound from before could be the cause.
  const std::vector<uint32_t> words =
      EffectWriter(1, kDeclaration).Technique(0).FixedVertexFormat(kFormat).Pass().Words();
  {
    ETTObject effect = Build(words);
    EXPECT_TRUE(effect.IsTechniqueValid(0));
    EXPECT_EQ(effect.GetSelectedTechniqueIndex(0), 0);
  }
  leftOver->Release();
}

// The description is checked whole before it is built, and only the build
// allocates: one array per technique's and pass's assignments, one for the passes.
TEST_F(EffectTest, BuildingAllocatesEachArrayOnce) {
  Open(ShaderCard());
  // Created after Open, so allocations made while the device was opened are not in its list, and
  // declared outside the inner scope so that it can still be asked once the effect is gone.
  LibraryLedger ledger;
  {
    ETTObject effect = Build(ShaderWithFallback());
    ASSERT_TRUE(effect.IsBuilt());
    auto count = [&](const std::string& tag) { return std::count(ledger.tags.begin(), ledger.tags.end(), tag); };
    // Two techniques with one pass each give two arrays of each inner kind, while the techniques
    // themselves share a single array. A higher count would mean that an array was allocated again
    // while it was being filled.
    EXPECT_EQ(count("ETTTechnique::mpStateAssignments"), 2);
    EXPECT_EQ(count("ETTTechnique::mpPasses"), 2);
    EXPECT_EQ(count("ETTPass::mpStateAssignments"), 2);
    EXPECT_EQ(count("ETTObject::mpTechniques"), 1);
  }
  EXPECT_TRUE(ledger.live.empty());
}

// Every allocation of a build failing in turn: a technique counts as valid
// only when it was built whole, and nothing is left behind.
TEST_F(EffectTest, ATechniqueLeftPartlyBuiltIsNeverValid) {
  Open(ShaderCard());
  const std::vector<uint32_t> words = ShaderWithFallback();
  // The first build runs without failures, only to learn how many allocations a whole build makes.
  // The loop then repeats it with 0, 1, 2 and so on allowed, up to one fewer than needed, so that
  // each allocation in turn is the first to fail.
  int allocations = 0;
  {
    LibraryLedger ledger;
    ETTObject effect = Build(words);
    allocations = ledger.allocations;
  }
  for (int allowed = 0; allowed < allocations; ++allowed) {
    LibraryLedger ledger;
    ledger.failAfter = allowed;
    {
      ETTObject effect = Build(words);
      for (int32_t t = 0; t < effect.GetTechniqueCount(); ++t) {
        // A technique that reports itself invalid may be in any state of completion, so its arrays
        // are not looked at. Only the ones that claim to be valid must have all their parts.
        if (!effect.IsTechniqueValid(t)) continue;
        const QXGL::ETTTechnique* technique = effect.GetTechnique(t);
        EXPECT_EQ(technique->mAssignmentCount, 1) << allowed << " technique " << t;
        ASSERT_EQ(technique->mPassCount, 1) << allowed << " technique " << t;
        // A complete pass of this description holds three assignments, although the writer was
        // given one for it. A change in how many a pass carries has to be made here too.
        EXPECT_EQ(technique->mpPasses[0].mAssignmentCount, 3) << allowed << " technique " << t;
      }
    }
    EXPECT_TRUE(ledger.live.empty()) << allowed;
  }
}

// Slot 0's techniques bind a stage the card does not have.
TEST_F(EffectTest, ASlotWithoutAValidTechniqueTakesTheNextValidOneEvenOfTheNextSlot) {
  Open(ShaderCard());
  // BindTexture takes the stage first and the binding second. The first technique of slot 0 has
  // the unusable stage among its own assignments and the second has it inside a pass, so both
  // places are shown to be checked. Techniques 2 and 3 belong to slot 1.
  const std::vector<uint32_t> words = EffectWriter(2, kDeclaration)
                                          .Technique(0)
                                          .BindTexture(6, 0)
                                          .Technique(0)
                                          .Pass()
                                          .BindTexture(5, 0)
                                          .Technique(1)
                                          .FixedVertexFormat(kFormat)
                                          .Technique(1)
                                          .Words();
  ETTObject effect = Build(words);
  EXPECT_FALSE(effect.IsTechniqueValid(0));
  EXPECT_FALSE(effect.IsTechniqueValid(1));
  // The search starts at the slot's first technique and goes on past its last one: 0 and 1 are
  // invalid, so slot 0 ends with technique 2, the same one slot 1 selects. Slot numbers outside 0
  // to 1 give -1.
  EXPECT_EQ(effect.GetSelectedTechniqueIndex(0), 2);
  EXPECT_EQ(effect.GetSelectedTechniqueIndex(1), 2);
  EXPECT_EQ(effect.GetSelectedTechniqueIndex(2), -1);
  EXPECT_EQ(effect.GetSelectedTechniqueIndex(-1), -1);
}

TEST_F(EffectTest, EachSlotStartsAtItsOwnTechniques) {
  Open(ShaderCard());
  // Slot 0 owns technique 0, slot 1 owns 1 and 2, and slot 2 owns 3. Techniques 1 and 3 use a
  // stage the card lacks, so slot 1 moves on to 2, and slot 2 has nothing after it to fall back
  // on. The search does not turn back to earlier slots.
  const std::vector<uint32_t> words = EffectWriter(3, kDeclaration)
                                          .Technique(0)
                                          .Technique(1)
                                          .BindTexture(7, 0)
                                          .Technique(1)
                                          .Technique(2)
                                          .BindTexture(7, 0)
                                          .Words();
  ETTObject effect = Build(words);
  EXPECT_EQ(effect.GetSelectedTechniqueIndex(0), 0);
  EXPECT_EQ(effect.GetSelectedTechniqueIndex(1), 2);
  EXPECT_EQ(effect.GetSelectedTechniqueIndex(2), -1);
  // Starts at a value Begin could not produce here, so the 0 checked below must have been written
  // by the failing call. SetSlotInUse decides which slot Begin works on.
  uint32_t passes = 9;
  effect.SetSlotInUse(2);
  EXPECT_FALSE(effect.Begin(passes, nullptr));
  EXPECT_EQ(passes, 0u);
}

TEST_F(EffectTest, BeginAndPassApplyTheSelectedTechniquesAssignments) {
  Open(ShaderCard());
  const float segments = 4.0f;
  uint32_t segmentWord;
  // A state field travels as a raw 32-bit word, so the float's bits are copied and not its value
  // converted. 4.0f becomes 0x40800000; a conversion would give the integer 4, which is a tiny
  // number when read back as a float.
  std::memcpy(&segmentWord, &segments, 4);
  const std::vector<uint32_t> words = EffectWriter(1, kDeclaration)
                                          .Technique(0)
                                          .VertexShader(kVertexShader11)
                                          .StateField(kPatchSegmentsOffset, segmentWord)
                                          .Pass()
                                          .StateField(kDepthTestOffset, D3DCMP_LESS)
                                          .PixelShader(kPixelShader11)
                                          .Pass()
                                          .StateField(kDestinationBlendOffset, D3DBLEND_ONE)
                                          .Words();
  ETTObject effect = Build(words);
  ASSERT_EQ(effect.GetSelectedTechniqueIndex(0), 0);
  // Building has already made device calls during validation. They are dropped here so that the
  // counts below belong to Begin and Pass alone.
  Log().calls.clear();
  QXGL::GeoPrimState state;
  uint32_t passes = 0;
  // Begin reports the number of passes and applies only the technique's own assignments, here the
  // vertex shader and the patch segments. The assignments of a pass wait until Pass is called with
  // its index.
  ASSERT_TRUE(effect.Begin(passes, &state));
  EXPECT_EQ(passes, 2u);
  EXPECT_EQ(state.patchSegments, 4.0f);
  EXPECT_EQ(Calls("SetVertexShader"), 1u);
  effect.Pass(0, &state);
  EXPECT_EQ(state.depthTestMethod, static_cast<int32_t>(D3DCMP_LESS));
  EXPECT_EQ(Calls("SetPixelShader"), 1u);
  effect.Pass(1, &state);
  EXPECT_EQ(state.destinationBlend, static_cast<int32_t>(D3DBLEND_ONE));
  effect.Pass(2, &state);  // out of range: nothing
}

TEST_F(EffectTest, ATextureBindingTakesTheAssignmentsStage) {
  Open(ShaderCard());
  const std::vector<uint32_t> words = EffectWriter(1, kDeclaration).Technique(0).BindTexture(2, 1).Words();
  ETTObject effect = Build(words);
  ASSERT_EQ(effect.GetSelectedTechniqueIndex(0), 0);
  QXGL::TAR* texture = QXGL::TAR::CreateFromShape(nullptr);
  ASSERT_NE(texture, nullptr);
  // The texture goes into binding 1 while the assignment names stage 2 and binding 1. The two
  // numbers differ on purpose: a stage of 1 afterwards would mean that the binding's number had
  // been used.
  QXGL::SetTextureBinding(1, texture);
  uint32_t passes = 0;
  effect.Begin(passes, nullptr);
  EXPECT_EQ(texture->stage, 2);
  // Once the run's bindings are cleared the assignment binds nothing.
  QXGL::ClearTextureBindings();
  // Put back to a value Begin would overwrite, so an unchanged 0 shows that the second Begin left
  // the texture alone.
  texture->stage = 0;
  effect.Begin(passes, nullptr);
  EXPECT_EQ(texture->stage, 0);
  QXGL::TAR::Delete(texture);
}

TEST_F(EffectTest, ALostDeviceDuringValidationIsResetAndAskedAgain) {
  Open(ShaderCard());
  // Set only once the device is open. The fake then answers device lost once, and not reset after
  // that, until a Reset succeeds and clears the flag, so validation has to ask again before it can
  // reset.
  Log().lost = true;
  Log().lostAnswers = 1;
  const int resets = Log().resets;
  ETTObject effect = Build(ShaderWithFallback());
  // The fake counts a reset only if it succeeds, and it refuses one while default-pool resources
  // are held. One more reset therefore also shows that those had been released first.
  EXPECT_EQ(Log().resets, resets + 1);
  EXPECT_TRUE(effect.IsTechniqueValid(0));
}

TEST_F(EffectTest, DestroyingTheEffectReleasesItsShaders) {
  Open(ShaderCard());
  const int before = Log().liveShaders;
  {
    ETTObject effect = Build(ShaderWithFallback());
    // One vertex and one pixel shader, both from technique 0; the fixed function technique creates
    // none.
    EXPECT_EQ(Log().liveShaders, before + 2);
  }
  EXPECT_EQ(Log().liveShaders, before);
}

// Descriptions the reader must refuse, each a fault of counts or lengths.
struct Hostile {
  // Printed with a failed expectation, since the cases run in one loop and would otherwise be hard
  // to tell apart.
  const char* name;
  std::vector<uint32_t> words;
};

std::vector<Hostile> HostileDescriptions() {
  const uint32_t none = 0;
  // As the cases show, the words run: slot count, a word that is 0 here, declaration length and
  // words, technique count. A technique has two leading words, two assignment counts, its
  // assignments and its pass count. In the first field offset case one technique has one
  // assignment, of kind 5, with offset 68 and value 1, followed by no passes. Some counts catch
  // 32-bit arithmetic: 0xFFFFFFFF plus 2 wraps to 1, and 0x40000000 words of 4 bytes wrap to 0.
  return {
      {"empty", {}},
      {"declaration past the end", {1, 0, 50, 0}},
      {"too many slots", {100000, 0, 0, 0}},
      {"technique count past the end", {1, 0, 0, 0x40000000}},
      {"assignment counts that overflow", {1, 0, 0, 1, 0, 0, 0xFFFFFFFF, 2, 0}},
      {"pass count past the end", {1, 0, 0, 1, 0, 0, 0, 0, 0x10000000}},
      {"field offset past the state block", {1, 0, 0, 1, 0, 0, 1, 0, 5, 68, 1, 0}},
      {"field offset inside a word", {1, 0, 0, 1, 0, 0, 1, 0, 5, 2, 1, 0}},
      {"shader length past the end", {1, 0, 0, 1, 0, 0, 1, 0, 6, 0x3FFFFFFF, 0}},
      {"vertex shader without its end token", {1, 0, 0, 1, 0, 0, 1, 0, 6, 2, 0xFFFE0101, 1, 0}},
      {"pixel shader without its end token", {1, 0, 0, 1, 0, 0, 1, 0, 7, 1, 0xFFFF0101, 0}},
      {"vertex shader over a declaration without its end token",
       {1, 0, 1, 0x20000000, 1, 0, 0, 1, 0, 6, 2, 0xFFFE0101, 0xFFFF, 0}},
      {"fixed format without its format word", {1, 0, 0, 1, 0, 0, 1, 0, 8, 0, 0}},
      {"texture-stage block cut short", {1, 0, 0, 1, 0, 0, 1, 0, 4, 1, 2, 3}},
      {"pass cut short", {1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, none, none}},
  };
}

TEST_F(EffectTest, HostileDescriptionsAreRefusedWithoutAnything) {
  Open(ShaderCard());
  const int shaders = Log().liveShaders;
  for (const Hostile& hostile : HostileDescriptions()) {
    // Built straight from the words and their number, without the Build helper. A refused effect
    // must still answer its accessors: no slots, no techniques, index -1 and a Begin that fails.
    ETTObject effect(hostile.words.data(), hostile.words.size());
    EXPECT_FALSE(effect.IsBuilt()) << hostile.name;
    EXPECT_EQ(effect.GetSlotCount(), 0) << hostile.name;
    EXPECT_EQ(effect.GetTechniqueCount(), 0) << hostile.name;
    EXPECT_EQ(effect.GetSelectedTechniqueIndex(0), -1) << hostile.name;
    uint32_t passes = 1;
    EXPECT_FALSE(effect.Begin(passes, nullptr)) << hostile.name;
    // Checked while the refused effect is still alive, so a shader made before the fault was
    // noticed would show here.
    EXPECT_EQ(Log().liveShaders, shaders) << hostile.name;
  }
  // A null pointer with a length that is not zero has to be refused before any word is read.
  ETTObject none(nullptr, 10);
  EXPECT_FALSE(none.IsBuilt());
}

// Every cut of a whole description is refused: no count may reach past the cut.
TEST_F(EffectTest, EveryTruncationOfADescriptionIsRefused) {
  Open(ShaderCard());
  QXGL::TextureStageBlock block;
  // Uses all the kinds of assignment that the tests here write, two slots, and a technique without
  // passes, so the cuts fall inside each of these records.
  const std::vector<uint32_t> words = EffectWriter(2, kDeclaration)
                                          .Technique(0)
                                          .VertexShader(kVertexShader11)
                                          .Pass()
                                          .StageBlock(block)
                                          .PixelShader(kPixelShader11)
                                          .BindTexture(0, 0)
                                          .StateField(kDepthTestOffset, D3DCMP_LESS)
                                          .Technique(1)
                                          .FixedVertexFormat(kFormat)
                                          .Words();
  // Only the length shrinks; the words beyond the cut are still in the vector. A reader that went
  // past the cut would find the right data and build successfully, and that is what the
  // expectation catches.
  for (size_t length = 0; length < words.size(); ++length) {
    ETTObject effect(words.data(), length);
    EXPECT_FALSE(effect.IsBuilt()) << length;
  }
  // The full length must be accepted, or the refusals above would prove nothing about the cuts.
  ETTObject whole(words.data(), words.size());
  EXPECT_TRUE(whole.IsBuilt());
  EXPECT_EQ(whole.GetSelectedTechniqueIndex(0), 0);
  EXPECT_EQ(whole.GetSelectedTechniqueIndex(1), 1);
}

}  // namespace
}  // namespace effecttest
