/*
 * Runs short hand-written instruction programs through render methods on a recording fake device,
 * and checks the buffers they create and the draws they issue. A test builds a word program with
 * an effect description and parameter names, binds the method, fills an argument block, clears the
 * log and runs. Some instructions keep their buffer and capacity in their own words, so state
 * survives between runs and is read back from the bound program. The built-in methods and a copy
 * made ahead of the device are checked as well.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qxgl/buffers/buffer_manager.h"
#include "qxgl/methods/method_fixture.h"
#include "qxgl/methods/method_streams.h"
#include "qxgl/state/geo_prim_state.h"
#include "qxgl/state/state_fixture.h"

namespace {

using namespace methodtest;
using namespace D3D8;
using qxgltest::FakeDeviceCall;
using qxgltest::Log;

class MethodRun : public statetest::StateTest {
 protected:
  // A device that blends textures: the textured built-in passes set a stage block.
  AdapterProfile Profile() override {
    AdapterProfile profile = StateTest::Profile();
    // Sets the low 26 bits, 0x3FFFFFF, and leaves the rest of the base profile as it was.
    profile.caps.TextureOpCaps = (1u << 26) - 1;
    return profile;
  }
  // Returns copies in call order, so the result stays valid after the log is cleared.
  std::vector<FakeDeviceCall> Draws() const {
    std::vector<FakeDeviceCall> draws;
    for (const FakeDeviceCall& call : Log().calls)
      if (call.name.starts_with("Draw")) draws.push_back(call);
    return draws;
  }
};

// set-up; "Parameters"; state block; a dynamic stream of stride 16 from "Vertices"; draw from the vertex count.
std::vector<uint32_t> StreamProgram() {
  // H takes an instruction's code and its length in words, header included: the stream instruction
  // at word 5 is 10 long, which puts the draw at word 15. One zero word ends a technique and a
  // second ends the program. Tests that patch or insert words rely on these offsets.
  return {H(69, 3), 1,    kNone, H(1, 1), H(10, 1), H(5, 10), 0, 16, 0x42, kNone, kNone, 0, 0, 0, 0,
          H(47, 2), 0,    0,     0};
}
// Offsets from the start of the program. Both words begin as kNone and are filled in by the first
// run.
constexpr size_t kBufferWord = 9, kCapacityWord = 10;

TEST_F(MethodRun, DynamicStreamGrowsToFourTimesTheDemand) {
  TestMethod method(StreamProgram(), EffectDescription(1, {0}), {"Parameters", "State", "Vertices"});
  ASSERT_EQ(method.Bind(), 1);
  // Sized for the largest run below, 41 vertices of 16 bytes.
  std::vector<uint8_t> vertices(41 * 16, 7);
  Arguments arguments(3);
  arguments.Set(2, 10, vertices.data());
  method.method->Run(arguments.Block());
  auto* first = static_cast<QXGL::VertexBuffer*>(QXGL::WordAddress(method.Word(kBufferWord)));
  ASSERT_NE(first, nullptr);
  // 10 vertices x 4 = a capacity of 40, and 40 x 16 bytes = 640.
  EXPECT_EQ(first->length, 640u);
  EXPECT_EQ(method.Word(kCapacityWord), 40u);

  // Exactly the capacity still fits, so the buffer has to stay the same.
  arguments.Set(2, 40, vertices.data());
  method.method->Run(arguments.Block());
  EXPECT_EQ(QXGL::WordAddress(method.Word(kBufferWord)), first);
  EXPECT_EQ(method.Word(kCapacityWord), 40u);

  // One vertex over the capacity forces a new buffer: 41 x 4 = 164 vertices, or 2624 bytes.
  arguments.Set(2, 41, vertices.data());
  method.method->Run(arguments.Block());
  auto* grown = static_cast<QXGL::VertexBuffer*>(QXGL::WordAddress(method.Word(kBufferWord)));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(grown->length, 2624u);
  // 0x208 is D3DUSAGE_DYNAMIC with D3DUSAGE_WRITEONLY.
  EXPECT_EQ(grown->usage & 0x208u, 0x208u);
  EXPECT_EQ(method.Word(kCapacityWord), 164u);
}

TEST_F(MethodRun, DataInPlaceBindsWithoutCopying) {
  TestMethod method(StreamProgram(), EffectDescription(1, {0}), {"Parameters", "State", "Vertices"});
  ASSERT_EQ(method.Bind(), 1);
  std::vector<uint8_t> first(4 * 16, 0x11), second(4 * 16, 0x22);
  Arguments arguments(3);
  arguments.Set(2, 4, first.data());
  method.method->Run(arguments.Block());
  auto* buffer = static_cast<QXGL::VertexBuffer*>(QXGL::WordAddress(method.Word(kBufferWord)));
  ASSERT_NE(buffer, nullptr);
  // A reference into the fake buffer, so later runs show through it. It stays usable because four
  // vertices never exceed the capacity of 16, and the buffer isn't replaced.
  const auto& bytes = static_cast<qxgltest::FakeVertexBuffer*>(buffer->buffer)->bytes;
  EXPECT_EQ(bytes[0], 0x11);

  // The argument now points to bytes of 0x22, but the flag says the buffer already holds the data:
  // the run must draw without uploading. Clearing the flag afterwards brings the copy back.
  arguments.parameters.dataInPlace = 1;
  arguments.Set(2, 4, second.data());
  ClearLogs();
  method.method->Run(arguments.Block());
  EXPECT_EQ(bytes[0], 0x11) << "the data in place is not copied again";
  EXPECT_EQ(Draws().size(), 1u);

  arguments.parameters.dataInPlace = 0;
  method.method->Run(arguments.Block());
  EXPECT_EQ(bytes[0], 0x22);
}

// One primitive type with the draw call and count expected of it. Draw code 47 counts from the
// vertices and 48 from the indices: strips and fans give n - 2 triangles, line strips n - 1, lists
// n / 3 or n / 2, points n.
struct CountCase {
  const char* what;
  int32_t primitiveType;
  uint32_t drawCode;
  uint32_t vertices, indices;
  const char* call;
  uint32_t primitives;
};

TEST_F(MethodRun, ComputesPrimitiveCountsFromThePrimitiveType) {
  const CountCase cases[] = {
      {"triangle strip of 6 indices", D3DPT_TRIANGLESTRIP, 48, 6, 6, "DrawIndexedPrimitive", 4},
      {"line strip of 6 vertices", D3DPT_LINESTRIP, 47, 6, 0, "DrawPrimitive", 5},
      {"triangle list of 9 indices", D3DPT_TRIANGLELIST, 48, 9, 9, "DrawIndexedPrimitive", 3},
      {"triangle fan of 5 vertices", D3DPT_TRIANGLEFAN, 47, 5, 0, "DrawPrimitive", 3},
      {"line list of 6 vertices", D3DPT_LINELIST, 47, 6, 0, "DrawPrimitive", 3},
      {"point list of 6 vertices", D3DPT_POINTLIST, 47, 6, 0, "DrawPrimitive", 6},
  };
  for (const CountCase& count : cases) {
    std::vector<uint32_t> program = StreamProgram();
    // The four-word index instruction goes in front of the draw, which moves the draw's header
    // from word 15 to word 19.
    program.insert(program.begin() + 15, {H(8, 4), 2, kNone, 0});
    program[19] = H(count.drawCode, 2);
    TestMethod method(program, EffectDescription(1, {0}), {"Parameters", "State", "Vertices", "Indices"});
    ASSERT_EQ(method.Bind(), 1);
    QXGL::GeoPrimState state;
    state.SetPrimitiveType(count.primitiveType);
    std::vector<uint8_t> vertices(16 * count.vertices);
    // The extra element keeps data() a real address in the cases without indices.
    std::vector<uint16_t> indices(count.indices + 1);
    Arguments arguments(4);
    // 99 is a decoy: a draw that took the count from "Parameters" would report it.
    arguments.parameters = {count.indices, count.vertices, 99, 0};
    arguments.Set(1, 1, &state);
    arguments.Set(2, count.vertices, vertices.data());
    arguments.Set(3, count.indices, indices.data());
    ClearLogs();
    method.method->Run(arguments.Block());
    const std::vector<FakeDeviceCall> draws = Draws();
    ASSERT_EQ(draws.size(), 1u) << count.what;
    EXPECT_EQ(draws[0].name, count.call) << count.what;
    EXPECT_EQ(draws[0].a, static_cast<uint32_t>(count.primitiveType)) << count.what;
    // The log keeps the primitive count in c for DrawPrimitive and in b for DrawIndexedPrimitive.
    const uint32_t primitives = draws[0].name == "DrawPrimitive" ? draws[0].c : draws[0].b;
    EXPECT_EQ(primitives, count.primitives) << count.what;
  }
}

TEST_F(MethodRun, DrawsOfParametersTakeTheirPrimitiveCount) {
  std::vector<uint32_t> program = StreamProgram();
  // Code 16 has the same length as the draw it replaces, so no other word moves.
  program[15] = H(16, 2);
  TestMethod method(program, EffectDescription(1, {0}), {"Parameters", "State", "Vertices"});
  ASSERT_EQ(method.Bind(), 1);
  std::vector<uint8_t> vertices(16 * 3);
  Arguments arguments(3);
  // Three vertices would make one triangle, so a count of 7 can only come from "Parameters".
  arguments.parameters = {0, 3, 7, 0};
  arguments.Set(2, 3, vertices.data());
  ClearLogs();
  method.method->Run(arguments.Block());
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].c, 7u);
}

TEST_F(MethodRun, SelectorArgumentPicksTheSlot) {
  // Slot 0 draws from the vertex count, slot 1 with the "Parameters" count.
  const std::vector<uint32_t> program = {H(69, 3), 1, kNone, H(1, 1), H(1, 1), H(47, 2), 0, 0,
                                         H(69, 3), 1, kNone, H(1, 1), H(1, 1), H(16, 2), 0, 0, 0};
  TestMethod method(program, EffectDescription(2, {0, 1}), {"Parameters", "Selector"});
  // The selector is the index of the argument that holds the slot number, here argument 1, read as
  // a 16-bit value.
  method.method->selector = 1;
  ASSERT_EQ(method.Bind(), 2);
  ASSERT_NE(method.method->TechniqueProgram(1), nullptr);
  // The first technique takes seven words and its closing zero, so the second starts at word 8.
  EXPECT_EQ(method.method->TechniqueProgram(1), method.Program() + 8);
  int16_t slot = 1;
  Arguments arguments(2);
  // The counts tell the slots apart: slot 0 gets 1 triangle from 3 vertices, slot 1 takes the 11
  // as given.
  arguments.parameters = {0, 3, 11, 0};
  arguments.Set(1, 1, &slot);
  ClearLogs();
  method.method->Run(arguments.Block());
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].c, 11u) << "slot 1 draws the Parameters count";

  method.method->selector = -1;
  ClearLogs();
  method.method->Run(arguments.Block());
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0].c, 1u) << "selector -1 runs slot 0: 3 vertices of a triangle list";
}

TEST_F(MethodRun, PassBlockRunsOneSegmentPerPass) {
  // Two passes: the first segment binds "Vertices" to stream 0, the second "Other" to stream 1.
  const std::vector<uint32_t> program = {
      H(69, 3), 1, kNone, H(1, 1),
      H(66, 24),
      H(76, 11), 0, 16, 0x42, kNone, kNone, 0, 0, 0, 0, 1,
      H(68, 1),
      H(76, 11), 1, 16, 0x42, kNone, kNone, 0, 0, 0, 0, 2,
      0, 0};
  // The pass block's length of 24 covers its own header, two 11-word stream instructions and the
  // one-word separator between them. The program holds no draw instruction, so the draws logged
  // come from running the passes.
  TestMethod method(program, EffectDescription(1, {0}, 2), {"Parameters", "Vertices", "Other"});
  ASSERT_EQ(method.Bind(), 1);
  std::vector<uint8_t> vertices(16 * 3);
  Arguments arguments(3);
  arguments.parameters = {0, 3, 0, 0};
  arguments.Set(1, 3, vertices.data());
  arguments.Set(2, 3, vertices.data());
  ClearLogs();
  method.method->Run(arguments.Block());
  std::vector<std::string> order;
  for (const FakeDeviceCall& call : Log().calls) {
    // Calls with b at zero are left out, so only streams that are really bound enter the order.
    if (call.name == "SetStreamSource" && call.b) order.push_back("stream " + std::to_string(call.a));
    if (call.name == "DrawPrimitive") order.push_back("draw");
  }
  EXPECT_EQ(order, (std::vector<std::string>{"stream 0", "draw", "stream 1", "draw"}));
}

TEST_F(MethodRun, RefusedProgramLeavesTheMethodUnusable) {
  // Instruction 35 reads argument 1, past a block of one argument.
  const std::vector<uint32_t> program = {H(69, 3), 1, kNone, H(1, 1), H(35, 2), 0, H(47, 2), 0, 0, 0};
  TestMethod method(program, EffectDescription(1, {0}), {"Parameters"});
  // Bind's result isn't looked at; the refusal is read from the missing technique program, and Run
  // must then return without drawing.
  method.Bind();
  EXPECT_EQ(method.method->TechniqueProgram(0), nullptr);
  Arguments arguments(1);
  ClearLogs();
  method.method->Run(arguments.Block());
  EXPECT_TRUE(Draws().empty());
}

TEST_F(MethodRun, StaticStreamsGetABufferPerInstanceOrShareOne) {
  std::vector<uint8_t> data(2 * 3 * 16);
  // Marks the data by instance: bytes 0 to 47 are 1, bytes 48 to 95 are 2.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i / 48 + 1);
  for (int32_t instances : {2, -2}) {
    const std::vector<uint32_t> program = {
        H(69, 3), 1, kNone, H(1, 1),
        H(4, 10), 0, 16, 0x42, kNone, 0, QXGL::AddressWord(data.data()), 3, static_cast<uint32_t>(instances), 0,
        H(47, 2), 0, 0, 0};
    // Buffers of other methods may exist already, so the checks compare with this count, not with
    // zero.
    const int32_t before = QXGL::BufferManager::VertexBufferCount();
    {
      TestMethod method(program, EffectDescription(1, {0}), {"Parameters"}, 0);
      method.method->streamBlock.Set(method.Program());
      ASSERT_EQ(method.Bind(), 1);
      EXPECT_EQ(method.Word(13), 1u) << "the instruction owns its buffers";
      EXPECT_EQ(QXGL::BufferManager::VertexBufferCount(), before + (instances > 0 ? 2 : 1));
      // The static stream instruction begins at word 4; its entries are looked up by that address
      // and the instance number.
      const QXGL::StaticStreamEntry* first = QXGL::StaticStreamFor(method.Program() + 4, 0);
      const QXGL::StaticStreamEntry* second = QXGL::StaticStreamFor(method.Program() + 4, 1);
      ASSERT_NE(first, nullptr);
      ASSERT_NE(second, nullptr);
      EXPECT_EQ(first->buffer == second->buffer, instances < 0) << "a negative count shares one buffer";
      Arguments arguments(1);
      arguments.parameters = {0, 3, 0, 0};
      QXGL::SetRenderMethodInstance(1);
      ClearLogs();
      method.method->Run(arguments.Block());
      // The instance number is set outside the method and would carry over into later runs.
      QXGL::SetRenderMethodInstance(0);
      ASSERT_EQ(Draws().size(), 1u);
    }
    // The method went out of scope with the block above, so its buffers must be gone by now.
    EXPECT_EQ(QXGL::BufferManager::VertexBufferCount(), before) << "unbinding releases the static buffers";
    // Word 10 is the address word made for the data in this turn of the loop; it is given up
    // before the next turn makes another.
    uint32_t word = program[10];
    QXGL::ForgetAddressWord(word);
  }
}

TEST_F(MethodRun, BuiltInMethodsAreBoundWithTheirParameterNames) {
  struct Expected {
    const char* name;
    std::vector<const char*> parameters;
  };
  // The order of the names is the order of the argument slots: "State" is slot 5 for "Gouraud" but
  // slot 2 for "Texture". Moving a name breaks callers that fill slots by number.
  const Expected builtIns[] = {
      {"SingleDrawTexture", {"Parameters", "MVPMatrix", "State", "Texture", "Coordinates", "Colours", "STQ"}},
      {"Gouraud",
       {"Parameters", "MVPMatrix", "ModelMatrix", "ViewMatrix", "ProjectionMatrix", "State", "InterleavedVertices",
        "Indices"}},
      {"Texture",
       {"Parameters", "MVPMatrix", "State", "Texture", "ModelMatrix", "ViewMatrix", "ProjectionMatrix",
        "InterleavedVertices", "Indices"}},
      {"TextureBlur",
       {"Parameters", "State", "Texture", "MVPMatrix", "BlurOffset03", "BlurOffset12", "BlurMatrix0", "BlurMatrix1",
        "BlurMatrix2", "BlurMatrix3", "WeightConst03", "WeightConst12", "InterleavedVertices", "Indices"}},
  };
  for (const Expected& expected : builtIns) {
    QXGL::RenderMethod* method = QXGL::RenderMethod::FindBuiltIn(expected.name);
    ASSERT_NE(method, nullptr) << expected.name;
    EXPECT_NE(method->Effect(), nullptr) << expected.name;
    ASSERT_EQ(method->ParameterCount(), static_cast<int32_t>(expected.parameters.size())) << expected.name;
    for (size_t i = 0; i < expected.parameters.size(); ++i)
      EXPECT_STREQ(method->parameterNames.get()[i].get(), expected.parameters[i]) << expected.name;
    uint32_t* technique = method->TechniqueProgram(0);
    ASSERT_NE(technique, nullptr) << expected.name << " has a technique the fake device runs";
    EXPECT_EQ(QXGL::PCode::CodeOf(*technique), 69u);
  }
}

// Leaves the context closed, so that a test can act before the device exists and open it itself.
class MethodCopy : public statetest::StateTest {
 protected:
  bool OpensContext() const override { return false; }
};

TEST_F(MethodCopy, CopyMadeBeforeTheDeviceIsCompletedWhenTheDeviceComesUp) {
  QXGL::RenderMethod* gouraud = QXGL::RenderMethod::FindBuiltIn("Gouraud");
  ASSERT_NE(gouraud, nullptr);
  ASSERT_FALSE(gouraud->Effect());
  // The copy is taken while the built-in has no effect yet, and it must still be alive when Open
  // runs, since Open is what completes it.
  QXGL::RenderMethod copy(*gouraud);
  EXPECT_FALSE(copy.program);
  ASSERT_EQ(context->Open(), 1);
  ASSERT_TRUE(copy.program);
  EXPECT_NE(copy.program.get(), gouraud->program.get()) << "a private copy of the program";
  EXPECT_EQ(copy.Effect(), gouraud->Effect());
  EXPECT_EQ(copy.ParameterCount(), 8);
  // The word before the program is its size in bytes. Looking for a third technique in a program
  // of two lands on the final zero, and the 1 counts that word: an offset of 16 means 17 words, or
  // 68 bytes.
  EXPECT_EQ(copy.program.get()[-1], 4 * (QXGL::PCode::FindTechniqueProgram(copy.program.get(), 2) -
                                         copy.program.get() + 1));
  EXPECT_NE(copy.TechniqueProgram(0), nullptr);
}

}  // namespace
