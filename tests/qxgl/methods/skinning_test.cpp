// Skinning palettes and software skinning: the palette instructions and
// instruction 75 run through the interpreter's handlers on the recording
// device, the blends and transforms against the formulas computed here.
#include "qxgl/methods/skinning.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <iterator>
#include <cstring>
#include <random>
#include <vector>

#include "qxgl/buffers/buffer_manager.h"
#include "qxgl/methods/address_word.h"
#include "qxgl/methods/pcode.h"
#include "qxgl/methods/render_method.h"
#include "qxgl/methods/run_registers.h"
#include "qxgl/state/device_cache.h"
#include "qxgl/state/state_fixture.h"

namespace {

using qxgltest::Log;
using QXGL::PCode::Header;

// A palette entry word: the weight's float bits with the bone index in the low byte.
uint32_t Weighted(float weight, uint32_t bone) { return (std::bit_cast<uint32_t>(weight) & ~0xFFu) | bone; }
float WeightOf(uint32_t word) { return std::bit_cast<float>(word); }

// Each test passes a generator with a fixed seed, so the matrices are the same on every run.
std::vector<Matrix4> RandomBones(std::mt19937& random, size_t count) {
  std::uniform_real_distribution<float> value(-2.0f, 2.0f);
  std::vector<Matrix4> bones(count);
  for (Matrix4& bone : bones)
    for (float& element : bone.m) element = value(random);
  return bones;
}

// The palette, the run registers and the two skinning switches are global, so this fixture sets
// the switches before each test and puts the globals back afterwards. Handlers are called directly
// through Run, without an interpreter loop around them.
class Skinning : public statetest::StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    QXGL::SetPaletteRebuild(true);
    QXGL::ForcePlainSkinning(false);
  }
  void TearDown() override {
    QXGL::Palette() = QXGL::SkinningPalette{};
    QXGL::ForcePlainSkinning(false);
    QXGL::Registers() = QXGL::RunRegisters{};
    StateTest::TearDown();
  }
  // Runs one instruction's handler with the current argument given.
  static void Run(void (*handler)(), uint32_t* instruction, QXGL::MethodArgument* argument) {
    // Handlers take no parameters and find their instruction and argument in the registers, so
    // both must be set before the call.
    QXGL::Registers().instruction = instruction;
    QXGL::Registers().argument = argument;
    handler();
  }
  // Lays out count entries from entries (three-, two-, one-matrix counts).
  void Layout(std::vector<uint32_t>& entries, uint32_t three, uint32_t two, uint32_t one) {
    // An entry is four words, hence the division: 12 words give a count of 3. BuildPalette
    // receives only bones, so a layout has to run before it. The argument and the instruction are
    // members so that they outlive this call, and the caller must keep entries alive as well.
    layoutArgument = {static_cast<uint32_t>(entries.size() / 4), {}};
    layoutArgument.data.Set(entries.data());
    layoutInstruction = {Header(28, 4), three, two, one};
    Run(QXGL::RunPaletteLayout, layoutInstruction.data(), &layoutArgument);
  }
  // Drops the pointer to the caller's entries. Tests that lay out a palette call it while that
  // vector still exists.
  void TearDownArguments() { layoutArgument.data.Clear(); }

  QXGL::MethodArgument layoutArgument{};
  std::vector<uint32_t> layoutInstruction;
};

TEST_F(Skinning, EntriesAreAThreeBlendATwoBlendAndATransposedSingleMatrixInThatOrder) {
  std::mt19937 random(5);
  const std::vector<Matrix4> bones = RandomBones(random, 6);
  std::vector<uint32_t> entries = {Weighted(0.5f, 1), Weighted(0.25f, 4), Weighted(0.25f, 2), 0,
                                   Weighted(0.75f, 3), Weighted(0.25f, 5), 0, 0,
                                   Weighted(1.0f, 2), 0, 0, 0};
  Layout(entries, 1, 1, 1);
  for (bool sse : {false, true}) {
    // Both forms are held to the same expected values, and the second pass builds again from the
    // same layout.
    ASSERT_TRUE(QXGL::BuildPalette(bones.data(), 6, sse));
    const QXGL::SkinningPalette& palette = QXGL::Palette();
    ASSERT_EQ(palette.built, 3u);
    for (int e = 0; e < 16; ++e) {
      const double three = double{WeightOf(entries[0])} * bones[1].m[e] + double{WeightOf(entries[1])} * bones[4].m[e] +
                           double{WeightOf(entries[2])} * bones[2].m[e];
      const double two = double{WeightOf(entries[4])} * bones[3].m[e] + double{WeightOf(entries[5])} * bones[5].m[e];
      EXPECT_NEAR(palette.matrices[0].m[e], three, 1e-5) << sse << " " << e;
      EXPECT_NEAR(palette.matrices[1].m[e], two, 1e-5) << sse << " " << e;
      // Element 1 comes from element 4 and element 7 from element 13, which is the transpose. The
      // comparison is exact: the entry's word reads as about 1.0000002, so multiplying by it would
      // change the bits.
      EXPECT_EQ(palette.matrices[2].m[e], bones[2].m[(e % 4) * 4 + e / 4]) << sse << " " << e;
    }
  }
  TearDownArguments();
}

TEST_F(Skinning, APaletteLoadsAtMostTheBudgetsMatricesIntoConstants) {
  std::mt19937 random(6);
  std::vector<Matrix4> bones = RandomBones(random, 50);
  std::vector<uint32_t> entries;
  // Forty single-matrix entries, each naming its own bone; at four registers a matrix they need
  // 160.
  for (uint32_t k = 0; k < 40; ++k) entries.insert(entries.end(), {Weighted(1.0f, k), 0, 0, 0});
  Layout(entries, 0, 0, 40);
  QXGL::MethodArgument boneArgument{50, {}};
  boneArgument.data.Set(bones.data());
  struct Case {
    uint32_t code, reg, budget, registers;
  };
  // The register count is the smaller of budget and need, cut to whole matrices: 96 of 160 gives
  // 96, a budget of 200 gives 160, 7 gives 4, and 3 has no room for a matrix, so no load is
  // expected.
  for (const Case& c : {Case{19, 10, 96, 96}, Case{20, 0, 200, 160}, Case{37, 4, 7, 4}, Case{38, 0, 3, 0}}) {
    ClearLogs();
    uint32_t instruction[3] = {Header(c.code, 3), c.reg, c.budget};
    Run(QXGL::RunPaletteConstants, instruction, &boneArgument);
    const std::vector<std::pair<uint32_t, uint32_t>> expected =
        c.registers ? std::vector<std::pair<uint32_t, uint32_t>>{{c.reg, c.registers}}
                    : std::vector<std::pair<uint32_t, uint32_t>>{};
    EXPECT_EQ(Log().vertexConstants, expected) << c.code << " " << c.budget;
  }
  // With the rebuild flag clear nothing is built or loaded.
  ClearLogs();
  QXGL::SetPaletteRebuild(false);
  uint32_t instruction[3] = {Header(19, 3), 0, 96};
  Run(QXGL::RunPaletteConstants, instruction, &boneArgument);
  EXPECT_TRUE(Log().vertexConstants.empty());
  boneArgument.data.Clear();
  TearDownArguments();
}

TEST_F(Skinning, ALayoutOrAnIndexPastThePaletteOrTheBonesSkipsTheBuild) {
  std::mt19937 random(7);
  const std::vector<Matrix4> bones = RandomBones(random, 4);
  struct Case {
    const char* what;
    std::vector<uint32_t> entries;
    uint32_t three, two, one;
    bool builds;
  };
  // With 4 bones the valid indices are 0 to 3, so 4 is the first one refused. In "more entries
  // than given" the layout claims 2 entries while the argument holds 1.
  const Case cases[] = {
      {"in range", {Weighted(1, 3), 0, 0, 0}, 0, 0, 1, true},
      {"an index past the bones", {Weighted(1, 4), 0, 0, 0}, 0, 0, 1, false},
      {"a blended index past the bones", {Weighted(0.5f, 0), Weighted(0.5f, 200), 0, 0}, 0, 1, 0, false},
      {"more entries than given", {Weighted(1, 0), 0, 0, 0}, 0, 0, 2, false},
      {"more entries than the palette holds", std::vector<uint32_t>(4 * 130, 0), 0, 0, 130, false},
  };
  // Taken by value because Layout needs entries it may modify, and the table is const.
  for (Case c : cases) {
    Layout(c.entries, c.three, c.two, c.one);
    EXPECT_EQ(QXGL::BuildPalette(bones.data(), 4, true), c.builds) << c.what;
    // The first case leaves one built entry, so the zero expected next shows that a refused build
    // does not keep the earlier count.
    EXPECT_EQ(QXGL::Palette().built, c.builds ? c.entries.size() / 4 : 0u) << c.what;
  }
  TearDownArguments();
}

// Source vertices of 32 bytes: position, bone index as a float, normal, one more word.
struct SkinVertex {
  // The bone index sits in the fourth float, which is also where the SSE form writes the
  // transformed fourth component.
  float x, y, z, bone;
  float nx, ny, nz, extra;
};

TEST_F(Skinning, PlainAndSseTransformsGiveTheSameBits) {
  std::mt19937 random(8);
  const std::vector<Matrix4> bones = RandomBones(random, 20);
  std::vector<uint32_t> entries;
  for (uint32_t k = 0; k < 20; ++k) entries.insert(entries.end(), {Weighted(1, k), 0, 0, 0});
  Layout(entries, 0, 0, 20);
  ASSERT_TRUE(QXGL::BuildPalette(bones.data(), 20, false));
  std::uniform_real_distribution<float> value(-10.0f, 10.0f);
  std::vector<SkinVertex> source(500);
  for (SkinVertex& v : source)
    v = {value(random), value(random), value(random), static_cast<float>(random() % 22), value(random),
         value(random), value(random), value(random)};
  // Bone indices cut toward zero as the processor converts them; NaN and
  // anything past the built entries or below -1 name none.
  const float special[] = {std::nanf(""), -0.5f, -1.0f, INFINITY, -INFINITY, 1e30f, 19.9f, 4294967296.0f};
  // Cutting toward zero turns -0.5 into entry 0 and 19.9 into entry 19, while -1.0 is refused.
  // 4294967296 is 2 to the 32nd, which would become entry 0 if the conversion wrapped.
  for (size_t i = 0; i < std::size(special); ++i) source[i].bone = special[i];
  std::vector<SkinVertex> plain = source, sse = source;
  const auto* records = reinterpret_cast<const uint8_t*>(source.data());
  QXGL::SkinVertices(records, 32, reinterpret_cast<uint8_t*>(plain.data()), 32, 500, true, false);
  QXGL::SkinVertices(records, 32, reinterpret_cast<uint8_t*>(sse.data()), 32, 500, true, true);
  for (size_t i = 0; i < source.size(); ++i) {
    const SkinVertex &s = source[i], &p = plain[i], &q = sse[i];
    // The bone field is left out because the two forms differ there by design; it is checked
    // separately below.
    for (float SkinVertex::*field : {&SkinVertex::x, &SkinVertex::y, &SkinVertex::z, &SkinVertex::nx,
                                     &SkinVertex::ny, &SkinVertex::nz})
      EXPECT_EQ(std::bit_cast<uint32_t>(p.*field), std::bit_cast<uint32_t>(q.*field)) << i;
    // Written as a negated range so that NaN, for which both comparisons are false, lands in this
    // branch. The bytes are compared because NaN never equals itself.
    if (!(s.bone > -1.0f && s.bone < 20.0f)) {  // past the built entries: the source stays
      EXPECT_EQ(std::memcmp(&q, &s, sizeof s), 0) << i;
      EXPECT_EQ(std::memcmp(&p, &s, sizeof s), 0) << i;
      continue;
    }
    const Matrix4& m = QXGL::Palette().matrices[static_cast<int>(s.bone)];
    // Vertices are row vectors, so the translation is in row 3. The normal below leaves that row
    // out, since a direction must not be moved.
    const double x = double{s.x} * m(0, 0) + double{s.y} * m(1, 0) + double{s.z} * m(2, 0) + m(3, 0);
    const double w = double{s.x} * m(0, 3) + double{s.y} * m(1, 3) + double{s.z} * m(2, 3) + m(3, 3);
    const double nx = double{s.nx} * m(0, 0) + double{s.ny} * m(1, 0) + double{s.nz} * m(2, 0);
    EXPECT_NEAR(p.x, x, 1e-3) << i;
    EXPECT_NEAR(p.nx, nx, 1e-3) << i;
    EXPECT_EQ(std::bit_cast<uint32_t>(p.bone), std::bit_cast<uint32_t>(s.bone)) << "the plain form keeps the fourth word";
    EXPECT_NEAR(q.bone, w, 1e-3) << "the SSE form writes the fourth component";
    EXPECT_EQ(q.extra, s.extra);
  }
  TearDownArguments();
}

TEST_F(Skinning, TheProgramRewriteChoosesTheSseFormsUnlessForcedPlain) {
  for (bool plain : {false, true}) {
    QXGL::ForcePlainSkinning(plain);
    std::vector<uint32_t> technique = {Header(69, 3), 0, 0xFFFFFFFFu};
    // Every instruction is three words long, so after the three words of set-up they start at 3, 6
    // and so on up to 24, which is how the loop below finds them.
    for (uint32_t code : {19u, 21u, 22u, 24u, 37u, 39u, 40u, 42u}) technique.insert(technique.end(), {Header(code, 3), 0, 0});
    technique.insert(technique.end(), {Header(48, 2), 0, 0});
    QXGL::RewriteSkinningVariants(technique.data());
    std::vector<uint32_t> codes;
    for (size_t at = 3; at < 3 + 8 * 3; at += 3) codes.push_back(QXGL::PCode::CodeOf(technique[at]));
    // The rewrite works in both directions: 21 becomes 19 when plain is forced and 20 otherwise,
    // and the other three groups follow the same pattern.
    EXPECT_EQ(codes, plain ? (std::vector<uint32_t>{19, 19, 22, 22, 37, 37, 40, 40})
                           : (std::vector<uint32_t>{20, 20, 23, 23, 38, 38, 41, 41}))
        << plain;
  }
}

// Instruction 75 over four source vertices of 32 bytes with normals.
class SoftwareSkin : public Skinning {
 protected:
  // Builds a two-entry palette and prepares the instruction, so each test can start with RunSkin.
  // Vertex v has x = 1 + v and uses bone v % 2, so only vertices 1 and 3 are moved by bone 1.
  void SetUp() override {
    Skinning::SetUp();
    for (uint32_t v = 0; v < 4; ++v) source.push_back({1.0f + v, 2, 3, static_cast<float>(v % 2), 0, 1, 0, 9});
    bones = {g_IdentityMatrix4, g_IdentityMatrix4};
    bones[1](0, 3) = 10.0f;  // a single-matrix entry is transposed: its entry moves x by 10
    entries = {Weighted(1, 0), 0, 0, 0, Weighted(1, 1), 0, 0, 0};
    Layout(entries, 0, 0, 2);
    ASSERT_TRUE(QXGL::BuildPalette(bones.data(), 2, true));
    // The instruction also holds run-time state. Word 4 starts unfilled and names the vertex
    // buffer after preparation, word 6 names the source vertices, and word 11 receives the base
    // vertex of the element last written.
    instruction = {Header(75, 12), 1, 32, 0x10 | 0x2, QXGL::kUnfilledWord, 0,
                   QXGL::AddressWord(source.data()), 4, 0xFFFFFFFFu, 0, QXGL::kUnfilledWord, 0};
    QXGL::PrepareSoftwareSkin(instruction.data(), true, false, nullptr);
    ASSERT_NE(Buffer(), nullptr);
  }
  void TearDown() override {
    // The buffer is released first, while the instruction still names it and the device exists;
    // the word for the source vertices is given back next, before the base class tears down.
    QXGL::ReleaseSoftwareSkin(instruction.data());
    QXGL::ForgetAddressWord(instruction[6]);
    TearDownArguments();
    Skinning::TearDown();
  }
  QXGL::MultiFrameVertexBuffer* Buffer() {
    return static_cast<QXGL::MultiFrameVertexBuffer*>(QXGL::WordAddress(instruction[4]));
  }
  // The four vertices of the element at base.
  std::vector<SkinVertex> Element(uint32_t base) {
    std::vector<SkinVertex> vertices(4);
    uint8_t* bytes = nullptr;
    // The base counts vertices, while Lock takes bytes, hence the factor 32. If the lock fails,
    // the vertices stay zero and the expectation has already recorded the failure.
    EXPECT_TRUE(Buffer()->Lock(base * 32, 4 * 32, &bytes, 0));
    if (bytes) std::memcpy(vertices.data(), bytes, 4 * 32);
    Buffer()->Unlock();
    return vertices;
  }
  void RunSkin() {
    QXGL::MethodArgument unused{};
    Run(QXGL::RunSoftwareSkin, instruction.data(), &unused);
  }

  std::vector<SkinVertex> source;
  std::vector<Matrix4> bones;
  std::vector<uint32_t> entries, instruction;
};

TEST_F(SoftwareSkin, ASkinnedElementHoldsTheTransformedVerticesAndIsReusedWhileTheFlagIsClear) {
  RunSkin();
  const uint32_t base = instruction[11];
  EXPECT_EQ(QXGL::Registers().baseVertexIndex, base);
  const std::vector<SkinVertex> skinned = Element(base);
  // Bone 0 is the identity, so vertex 0 keeps x = 1. Vertices 1 and 3 go from 2 to 12 and from 4
  // to 14.
  EXPECT_EQ(skinned[0].x, 1.0f);
  EXPECT_EQ(skinned[1].x, 12.0f) << "bone 1 moves x by 10";
  EXPECT_EQ(skinned[3].x, 14.0f);
  ClearLogs();
  QXGL::SetPaletteRebuild(false);
  // Changed behind the handler's back so that a second transform would show: vertex 1 would become
  // 2 + 100 = 102, the value expected once the flag is set again.
  QXGL::Palette().matrices[1](3, 0) = 100.0f;
  // Cleared to show that a reused element still has its base vertex put back into the registers.
  QXGL::Registers().baseVertexIndex = 0;
  RunSkin();
  EXPECT_EQ(instruction[11], base) << "the same element";
  EXPECT_EQ(QXGL::Registers().baseVertexIndex, base);
  EXPECT_EQ(Element(base)[1].x, 12.0f) << "nothing transformed again";
  QXGL::SetPaletteRebuild(true);
  RunSkin();
  EXPECT_NE(instruction[11], base) << "a new draw in the frame takes the next element";
  EXPECT_EQ(Element(instruction[11])[1].x, 102.0f);
}

TEST_F(SoftwareSkin, AfterADeviceLossTheElementIsSkinnedAgainFromTheSource) {
  RunSkin();
  // With the flag clear an intact element would be reused, so the transform after the reset can
  // only come from the buffer being stale.
  QXGL::SetPaletteRebuild(false);
  QXGL::BufferManager::OnLostDevice();
  QXGL::BufferManager::OnResetDevice();
  ASSERT_TRUE(Buffer()->Stale());
  RunSkin();
  EXPECT_FALSE(Buffer()->Stale());
  EXPECT_EQ(QXGL::Registers().baseVertexIndex, instruction[11]);
  const std::vector<SkinVertex> skinned = Element(instruction[11]);
  EXPECT_EQ(skinned[1].x, 12.0f) << "bone 1 moves x by 10 again";
  EXPECT_EQ(skinned[3].x, 14.0f);
  EXPECT_EQ(skinned[2].x, 3.0f);
}

TEST_F(SoftwareSkin, NormalsAreTransformedWhereLightsOrAShaderReadThem) {
  // Bone 1 turned a quarter about z: the normal (0, 1, 0) becomes (-1, 0, 0).
  QXGL::Palette().matrices[1] = {{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  struct Case {
    bool fixedFunction;
    uint32_t lights;
    bool transformed;
  };
  // Normals are left alone only when the fixed-function path runs with no lights; without that
  // path they are transformed even at a light count of 0.
  for (const Case& c : {Case{true, 8, true}, Case{false, 0, true}, Case{true, 0, false}}) {
    QXGL::CapsRecord* caps = const_cast<QXGL::CapsRecord*>(QXGL::CurrentCaps());
    ASSERT_NE(caps, nullptr);
    const uint32_t kept = caps->caps.MaxActiveLights;
    caps->caps.MaxActiveLights = c.lights;
    QXGL::Registers().fixedFunction = c.fixedFunction;
    RunSkin();
    // Put back before the expectations because the caps record is shared beyond this test.
    caps->caps.MaxActiveLights = kept;
    const SkinVertex turned = Element(instruction[11])[1];
    EXPECT_EQ(turned.x, -2.0f) << "positions are always placed";
    EXPECT_EQ(turned.nx, c.transformed ? -1.0f : 0.0f) << c.fixedFunction << " " << c.lights;
    EXPECT_EQ(turned.ny, c.transformed ? 0.0f : 1.0f) << c.fixedFunction << " " << c.lights;
  }
}

}  // namespace
