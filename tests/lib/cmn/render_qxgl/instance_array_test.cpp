// Instance arrays on the recording device: runs of the shared storage,
// transforms, draw sets and their variables, and merged vertex buffers.
#include "lib/cmn/render_qxgl/instance_array.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/cmn/render_qxgl/render.h"
#include "platform/memory/memory.h"
#include "qxgl/buffers/buffer_manager.h"
#include "qxgl/methods/method_streams.h"
#include "qxgl/methods/render_method.h"
#include "qxgl/models/model_fixture.h"

namespace {

using modeltest::ModelText;

// Replaces every occurrence. The search goes on behind the inserted text, so a replacement that
// contains the searched text, such as "inst_name_" for "name_", is not replaced again.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// "Inst": the test draw method with a static stream 0 of `variations`
// entries of 100 vertices of 30 bytes.
std::string InstanceMethod(int variations) {
  // Labels are renamed first, so this copy can stand in one module with the method it was made
  // from. The later edits search for the new names, such as "inst_names", and would find nothing
  // if they ran earlier.
  std::string text = Replace(Replace(modeltest::kDrawMethod, "draw_", "inst_"), "name_", "inst_name_");
  text = Replace(text, "object Draw RenderMethod", "object Inst RenderMethod");
  text = Replace(text, "  draw\nendpcode", "  staticstream 0 30 0x42 inst_vertices 100 " +
                                               std::to_string(variations) + "\n  draw\nendpcode");
  text = Replace(text, "import QXGL::ViewPort::gpModelMatrix\n", "");
  // Its stream block is its program: the static streams are prepared when it binds.
  text = Replace(text, "inst_names 0 0 0 0 -1", "inst_names 0 0 0 inst_program -1");
  // 100 vertices of 30 bytes make 3000 bytes a variation, so four variations need 12000.
  text += "section .data\nalign 4\nlocal inst_vertices\n  zero " + std::to_string(3000 * variations) + "\n";
  return text;
}

// The storage and the draw sets are static and shared by all instance arrays, so the fixture owns
// the arrays and decides when the last of them goes.
class InstanceArrayTest : public modeltest::ModelTest {
 protected:
  D3D8::AdapterProfile Profile() override {
    D3D8::AdapterProfile profile = ModelTest::Profile();
    // A known ceiling for the instance limit test, well above a draw set's starting limit of
    // 10000.
    profile.caps.MaxPrimitiveCount = 0xFFFF;
    return profile;
  }
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    ModelTest::SetUp();
  }
  void TearDown() override {
    // Destroying the last array frees the shared storage and the draw sets, which has to happen
    // while the device and the models are still there.
    arrays.clear();
    ModelTest::TearDown();
  }
  // A model of `variations` variations drawn by the draw method (3 vertices)
  // and, when merging, a second geoprim drawn by "Inst".
  QXGL::Model* Build(int variations, bool merging, const std::string& extra = "") {
    ModelText model;
    model.name = "crowd";
    model.single = {3};
    model.variations = static_cast<uint32_t>(variations);
    std::string text = model.Text();
    if (merging) {
      // The text is built again with a second geoprim of 6 vertices, and just that geoprim's
      // method word is changed, so the first one still draws with "Draw".
      model.single = {3, 6};
      text = Replace(model.Text(), "word Draw 1 crowd_g0_1", "word Inst 1 crowd_g0_1");
    }
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(Load({}, (merging ? InstanceMethod(variations) : "") + text + extra));
    return Find("crowd");
  }
  // Each array is allocated on its own, so a reference handed out earlier stays valid when the
  // vector grows.
  InstanceArray& Array() {
    arrays.push_back(std::make_unique<InstanceArray>());
    return *arrays.back();
  }
  // The stream-0 entries of the model's "Inst" geoprim.
  std::vector<QXGL::StaticStreamEntry> Entries() {
    void* address = nullptr;
    EXPECT_TRUE(loader->GetAddr("RenderMethod", "Inst", &address));
    auto* method = static_cast<QXGL::RenderMethod*>(address);
    uint32_t count = 0;
    // The entries belong to the static stream 0 of the program of the method's technique 0.
    QXGL::StaticStreamEntry* entries =
        QXGL::StaticStreamEntries(QXGL::FindStaticStreamZero(method->TechniqueProgram(0)), &count);
    // Returns a copy, so a list taken before a merge keeps the old entries while the method's own
    // are rewritten. With no entries the list is empty.
    return entries ? std::vector<QXGL::StaticStreamEntry>(entries, entries + count) : std::vector<QXGL::StaticStreamEntry>{};
  }
  std::vector<std::unique_ptr<InstanceArray>> arrays;
};

TEST_F(InstanceArrayTest, StorageStartsVisibleWhiteAndIdentityAndRunsFollowEachOther) {
  ASSERT_TRUE(InstanceArray::InitStorage(250));
  const InstanceArray::Storage& storage = InstanceArray::GetStorage();
  EXPECT_EQ(storage.states[0], 1u);
  EXPECT_EQ(storage.states[249], 1u);
  EXPECT_EQ(storage.colours[7].w, 1.0f);
  EXPECT_EQ(storage.uvOffsets[7].x, 0.0f);
  EXPECT_EQ(storage.matrices[3](3, 3), 1.0f);
  EXPECT_EQ(storage.textureMatrices[3](0, 0), 1.0f);
  InstanceArray& a = Array();
  InstanceArray& b = Array();
  a.BeginInstances(100);
  b.BeginInstances(100);
  EXPECT_EQ(a.first, 0);
  EXPECT_EQ(b.first, 100);
  EXPECT_EQ(b.count, 100);
  EXPECT_EQ(storage.users, 2);
  InstanceArray& c = Array();
  // 200 of the 250 entries are taken, so 51 is one too many. The refused request must also leave
  // the used count at 200.
  c.BeginInstances(51);
  EXPECT_EQ(c.count, 0) << "past the capacity: no run";
  EXPECT_EQ(storage.used, 200);
  EXPECT_EQ(a.GetType(), CRenderObj::kInstanceArray);
  EXPECT_FALSE(a.IsGroup());
  EXPECT_FALSE(a.IsModel());
}

TEST_F(InstanceArrayTest, TransformsScaleTurnAndKeepThePointAtTheHeight) {
  ASSERT_TRUE(InstanceArray::InitStorage(10));
  InstanceArray& a = Array();
  a.BeginInstances(4);
  // Scaling by 0.5 would bring the height 180 down to 90, so the instance is raised by 180 x (1 -
  // 0.5) = 90. Together with y = 20 the translation is 110, and the point ends at 90 + 110 = 200.
  a.SetTransform(1, 10, 20, 30, 0.0f, 0.5f, 180.0f);
  const Matrix4& m = InstanceArray::GetStorage().matrices[1];
  Vector4 point{0, 180, 0, 1}, out{};
  point.TransformBy(out, m);
  EXPECT_FLOAT_EQ(out.y, 180.0f + 20.0f) << "raised by 90: the point at height 180 stays";
  EXPECT_FLOAT_EQ(m(3, 1), 110.0f);
  a.SetTransform(2, 0, 0, 0, 3.14159265f / 2, 1.0f, 0.0f);
  Vector4 ahead{1, 0, 0, 1};
  ahead.TransformBy(out, InstanceArray::GetStorage().matrices[2]);
  // A tolerance is needed because the cosine of a float quarter turn is not exactly 0.
  EXPECT_NEAR(out.x, 0.0f, 1e-6);
  EXPECT_NEAR(out.z, 1.0f, 1e-6) << "rows (cos, 0, sin), (-sin, 0, cos)";
  // The offset is stored twice, as given and in row 2 of the instance's texture matrix, and both
  // have to agree.
  a.SetUVOffset(3, 0.25f, 0.5f);
  EXPECT_EQ(InstanceArray::GetStorage().uvOffsets[3].y, 0.5f);
  EXPECT_EQ(InstanceArray::GetStorage().textureMatrices[3](2, 0), 0.25f);
  EXPECT_EQ(InstanceArray::GetStorage().textureMatrices[3](2, 1), 0.5f);
  a.SetInstanceColour(0, Vector4{0.5f, 0, 0, 1});
  EXPECT_EQ(InstanceArray::GetStorage().colours[0].x, 0.5f);
  a.ResetColour(0);
  EXPECT_EQ(InstanceArray::GetStorage().colours[0].x, 1.0f);
  // The run has indices 0 to 3. Entry 4 exists in the storage of 10 but could belong to another
  // array's run, so the call must not touch it.
  a.SetTransform(4, 1, 1, 1, 0, 1, 0);
  EXPECT_EQ(InstanceArray::GetStorage().matrices[4](3, 0), 0.0f) << "outside the run: nothing";
}

TEST_F(InstanceArrayTest, AnObjectDrawsItsVisibleRunThroughItsDrawSet) {
  QXGL::Model* model = Build(2, false);
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(InstanceArray::InitStorage(20));
  ASSERT_NE(InstanceArray::CreateDrawSet(0, model, 7), nullptr);
  InstanceArray& a = Array();
  // No draw set is chosen here: a new array draws through set 0.
  a.BeginInstances(5);
  InstanceArray::GetStorage().states[2] = 0;  // hidden
  ClearLogs();
  a.Render();
  // Five instances with one hidden leave four draws of 3 vertices.
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{3, 3, 3, 3}));
  const struct {
    int drawSet;
    bool draws;
  } cases[] = {{3, false}, {-1, false}, {1, false}, {0, true}};
  // Slots 3 and 1 hold no draw set and -1 is outside the table. Set 0 comes last, to show that the
  // array draws again after the refusals.
  for (const auto& c : cases) {
    a.drawSet = c.drawSet;
    ClearLogs();
    a.Render();
    EXPECT_EQ(!Drawn().empty(), c.draws) << "draw set " << c.drawSet;
  }
  a.visible = 0;
  ClearLogs();
  a.Render();
  EXPECT_TRUE(Drawn().empty());
  // Called on the draw set itself, so the array's visible flag plays no part. Entries 18 to 20
  // would be needed, and the storage ends at 19.
  InstanceArray::GetDrawSet(0)->Draw(18, 3);
  EXPECT_TRUE(Drawn().empty()) << "a run past the storage draws nothing";
}

TEST_F(InstanceArrayTest, DestroyingOneOfTwoLeavesTheOtherDrawingAndTheLastFreesAll) {
  QXGL::Model* model = Build(1, false);
  ASSERT_TRUE(InstanceArray::InitStorage(20));
  ASSERT_NE(InstanceArray::CreateDrawSet(0, model, 0), nullptr);
  // Counted once the storage and the draw set exist, so a lower count at the end means that their
  // memory was given back.
  const int32_t blocks = RenderAllocator().BlockCount();
  Array().BeginInstances(2);
  Array().BeginInstances(3);
  // The array with two instances goes, and arrays[0] is now the one with three. One user is left,
  // so the storage and the draw set must stay.
  arrays.erase(arrays.begin());
  ASSERT_NE(InstanceArray::GetDrawSet(0), nullptr);
  ClearLogs();
  arrays[0]->Render();
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{3, 3, 3}));
  arrays.clear();
  EXPECT_EQ(InstanceArray::GetDrawSet(0), nullptr);
  EXPECT_EQ(InstanceArray::GetStorage().capacity, 0);
  EXPECT_LT(RenderAllocator().BlockCount(), blocks) << "the arrays and the draw set went back";
}

TEST_F(InstanceArrayTest, VariablesBindByNameAndUnknownNamesChangeNothing) {
  const std::string extra =
      "section .data\nalign 4\nlocal crowd_params\n  word pn_tint 16 0 tint_value\n  word pn_uv 8 0 uv_value\n"
      "local pn_tint\n  string InstanceTint\nlocal pn_uv\n  string InstanceUV\nalign 4\nlocal tint_value\n  zero 16\n"
      "local uv_value\n  zero 8\n";
  ModelText model;
  model.name = "crowd";
  model.single = {3};
  model.parameterTable = "crowd_params";
  model.parameterCount = 2;
  ASSERT_TRUE(Load({model}, extra));
  ASSERT_TRUE(InstanceArray::InitStorage(4));
  InstanceArray::DrawSet* set = InstanceArray::CreateDrawSet(2, Find("crowd"), 0);
  ASSERT_NE(set, nullptr);
  // The draw set takes its variables from the model's parameter table, in table order, with names
  // and sizes; their sources stay null until AddVariable binds them.
  ASSERT_EQ(set->variableCount, 2u);
  EXPECT_EQ(set->variables[0].size, 16);
  EXPECT_EQ(std::string(set->variables[1].name), "InstanceUV");
  EXPECT_EQ(set->states, InstanceArray::GetStorage().states);
  // One pair for each instance. The variable is 8 bytes, so instance 3 reads from byte 24, which
  // is (5, 6).
  const float uv[4][2] = {{0, 0}, {1, 2}, {3, 4}, {5, 6}};
  set->AddVariable("Nothing", uv, 1);
  for (uint32_t v = 0; v < set->variableCount; ++v) EXPECT_EQ(set->variables[v].source, nullptr);
  set->AddVariable("InstanceUV", uv, 3);
  EXPECT_EQ(set->variables[1].source, reinterpret_cast<const uint8_t*>(uv));
  EXPECT_EQ(set->variables[1].flag, 3);
  InstanceArray& a = Array();
  a.BeginInstances(4);
  a.drawSet = 2;
  // Each instance's values are written to the same destination before its draw, so after the run
  // the destination holds what the last instance left there.
  a.Render();
  EXPECT_EQ(static_cast<const float*>(set->variables[1].destination)[1], 6.0f) << "the last instance's values";
}

TEST_F(InstanceArrayTest, TheInstanceLimitStaysBelowTheDevicesPrimitiveCount) {
  InstanceArray::DrawSet set;
  const uint32_t maximum = QXGL::CurrentCaps()->caps.MaxPrimitiveCount;
  // The limit has to be strictly below the device's maximum: 65535 is refused and 65534 is taken.
  // SetInstanceCount below writes the same field.
  set.SetMaxInstances(maximum);
  EXPECT_EQ(set.limit, 10000u) << "exactly the maximum keeps the old limit";
  set.SetMaxInstances(maximum - 1);
  EXPECT_EQ(set.limit, maximum - 1);
  set.SetInstanceCount(200);
  EXPECT_EQ(set.limit, 200u);
}

TEST_F(InstanceArrayTest, MergingPutsTheVariationsIntoBuffersOfTheLimitsSize) {
  // The limit counts vertices in a merged buffer, and each variation has 100. With 10000 all four
  // share one buffer of 4 x 3000 bytes; with 200 two fit, so the bases start again at 0 in the
  // second buffer; with 50 not even one fits, and each variation gets a buffer to itself.
  const struct {
    uint32_t limit;
    std::vector<uint32_t> bases;
    std::vector<int> buffer;  // which merged buffer each entry uses
    uint32_t length;
  } cases[] = {{10000, {0, 100, 200, 300}, {0, 0, 0, 0}, 12000},
               {200, {0, 100, 0, 100}, {0, 0, 1, 1}, 6000},
               {50, {0, 0, 0, 0}, {0, 1, 2, 3}, 3000}};
  for (const auto& c : cases) {
    // Built anew for each limit, because Init rewrites the stream entries of the model's method.
    QXGL::Model* model = Build(4, true);
    ASSERT_NE(model, nullptr);
    const std::vector<QXGL::StaticStreamEntry> before = Entries();
    ASSERT_EQ(before.size(), 4u);
    EXPECT_EQ(before[0].buffer->length, 3000u);
    InstanceArray::DrawSet set;
    // Set before Init, which does the merging and reads the limit then.
    set.limit = c.limit;
    ASSERT_TRUE(set.Init(model, 0));
    const std::vector<QXGL::StaticStreamEntry> after = Entries();
    std::vector<QXGL::VertexBuffer*> merged;
    for (size_t e = 0; e < 4; ++e) {
      EXPECT_EQ(after[e].baseVertexIndex, c.bases[e]) << "limit " << c.limit << " entry " << e;
      // Buffers are collected as they are first met, so the numbers in the table must start at 0
      // and rise by at most one from entry to entry. Later entries with the same number are then
      // compared with the buffer collected.
      if (merged.size() <= static_cast<size_t>(c.buffer[e])) merged.push_back(after[e].buffer);
      EXPECT_EQ(after[e].buffer, merged[c.buffer[e]]) << "limit " << c.limit << " entry " << e;
      EXPECT_EQ(after[e].buffer->length, c.length);
      EXPECT_EQ(after[e].buffer->stride, 30u);
    }
  }
}

}  // namespace
