// Models drawn on the recording device: parts, chains, assignments, instances
// and lookups; the constructor's refusal of records that reach outside their
// module.
#include "qxgl/models/model.h"

#include <cstring>
#include <functional>

#include "model_fixture.h"
#include "qxgl/effects/viewport.h"
#include "qxgl/device/device_context.h"
#include "qxgl/views/view.h"

namespace {

using namespace modeltest;

// Uniform scale in the upper-left 3x3; the last diagonal element stays 1 from the identity, so
// Scale(2) doubles a translation it is multiplied onto without touching w.
Matrix4 Scale(float s) {
  Matrix4 m = g_IdentityMatrix4;
  m(0, 0) = m(1, 1) = m(2, 2) = s;
  return m;
}

// The vertex counts all differ, so the list from Drawn() tells which geoprims ran and in what
// order. The missing 9 is the part switched off, and the child's 30 comes after the model's own 3,
// 6 and 12.
TEST_F(ModelTest, APartSwitchedOffDrawsNoneOfItsGeoprimsButTheChildrenStillDraw) {
  ModelText child{.name = "child", .single = {30}};
  ModelText model{.name = "body",
                  .parts = {{"torso", true, {3, 6}}, {"legs", false, {9}}, {"head", true, {12}}},
                  .same = "child"};
  ASSERT_TRUE(Load({child, model}));
  Find("body")->Render(g_IdentityMatrix4);
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{3, 6, 12, 30}));
}

TEST_F(ModelTest, TheThreeChainsPlaceTheirChildrenByTheirOwnMatrices) {
  // Non-commuting matrices: a translation and a scale.
  ModelText same{.name = "same", .single = {3}, .next = "same2"};
  // Reached through the next link of "same", not from the root, so it shows that a chain is walked
  // past its first child.
  ModelText same2{.name = "same2", .single = {6}};
  ModelText local{.name = "local", .single = {9}};
  ModelText product{.name = "product", .single = {12}};
  // All four children carry the same scale, so a difference between their world matrices can come
  // only from the chain they hang on.
  for (ModelText* child : {&same, &same2, &local, &product}) {
    const Matrix4 scale = Scale(2.0f);
    std::memcpy(child->matrix, scale.m, sizeof scale.m);
  }
  ModelText root{.name = "root", .single = {15}, .same = "same", .local = "local", .product = "product"};
  ASSERT_TRUE(Load({same, same2, local, product, root}));
  const Matrix4 placed = Translation(1.0f, 2.0f, 3.0f);
  Find("root")->Render(placed);
  // The root draws its own geoprim first, then the same, local and product chains in that order.
  // The expected matrices below are indexed by this order, so it has to hold before they are
  // compared.
  ASSERT_EQ(Drawn(), (std::vector<uint32_t>{15, 3, 6, 9, 12}));
  ASSERT_EQ(Log().worlds.size(), 5u);
  const auto worldOf = [](size_t draw) {
    Matrix4 m;
    // The log keeps its matrix as rows of columns while Matrix4 is a flat array of 16, so the
    // bytes are copied across to compare element by element.
    std::memcpy(m.m, Log().worlds[draw].m, sizeof m.m);
    return m;
  };
  // matrix x local: the translation first, then the scale (row vectors).
  const Matrix4 expected[] = {placed, placed, placed, Scale(2.0f), {{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1}}};
  // The same chain ignores the child's own scale and keeps the root's matrix; the local chain
  // ignores the root's matrix and keeps the scale. The product chain combines both: the
  // translation row 1 2 3 is scaled by 2 to 2 4 6.
  for (size_t draw = 0; draw < 5; ++draw)
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(worldOf(draw).m[i], expected[draw].m[i]) << draw << " " << i;
}

TEST_F(ModelTest, TheAssignmentListIsWrittenBeforeTheGeoprimsRun) {
  // The assignment sets the vertex count the geoprim draws with.
  ModelText model{.name = "model", .single = {3}, .assignments = "assign"};
  // The list is a count, then a target address and the value to store there. The target is the
  // second word of the geoprim's first parameter, so 21 replaces the 3 the model was built with.
  ASSERT_TRUE(Load({model}, "local assign\n  word 1 model_g0_0_p+4 21\n"));
  Find("model")->Render(g_IdentityMatrix4);
  EXPECT_EQ(Drawn(), std::vector<uint32_t>{21});
}

// An assignment is a write into memory while drawing, so one aimed at a record the constructor has
// already checked would make that check worthless. Refusing the whole model keeps the checked
// records as they were.
TEST_F(ModelTest, AnAssignmentIntoACheckedRecordRefusesTheModel) {
  // Over a geoprim's method word, the model's own record, its geoprim count,
  // its render method, an instruction of the method's program.
  for (const char* target : {"model_g0_0", "model", "model_geoprims+4", "Draw", "draw_program+8"}) {
    ModelText model{.name = "model", .single = {3}, .assignments = "assign"};
    // The module itself still loads; the refusal shows in Accepted() and in a Render that draws
    // nothing, not in the load's result.
    ASSERT_TRUE(Load({model}, std::string("local assign\n  word 1 ") + target + " 0x100\n")) << target;
    EXPECT_FALSE(Find("model")->Accepted()) << target;
    Find("model")->Render(g_IdentityMatrix4);
    EXPECT_TRUE(Drawn().empty()) << target;
  }
}

TEST_F(ModelTest, AModelNotDrawableOrBehindACullingViewDrawsNothing) {
  ModelText model{.name = "model", .single = {3}};
  ModelText hidden{.name = "hidden", .single = {6}, .drawable = 0};
  ASSERT_TRUE(Load({model, hidden}));
  // The undrawable model goes first, while the log is still empty, so an empty list can be checked
  // before the other model adds its 3.
  Find("hidden")->Render(g_IdentityMatrix4);
  EXPECT_TRUE(Drawn().empty());
  QXGL::Model* drawn = Find("model");
  drawn->Render(g_IdentityMatrix4);
  // The constructor leaves the stamp five frames behind the counter, so the two are equal here
  // only because Render wrote it.
  EXPECT_EQ(drawn->frameStamp, QXGL::GetFrameCounter());
  EXPECT_EQ(Drawn(), std::vector<uint32_t>{3});
}

TEST_F(ModelTest, ASphereBehindTheCameraIsSkippedOnlyByACullingView) {
  ModelText model{.name = "model", .single = {3}};
  ASSERT_TRUE(Load({model}));
  QXGL::View* view = context->CreateView();
  ASSERT_NE(view, nullptr);
  view->SetViewport(0, 0, 64, 64, 0, 1);
  view->SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
  // The view has to be current while the model renders, as its camera and cull flag decide the
  // skip. The flag is changed after this call in the loop and still takes effect, so it is read at
  // draw time.
  view->Begin();
  QXGL::Model* found = Find("model");
  struct Case {
    int32_t cull;
    float z;  // where the matrix puts the sphere
    size_t draws;
  };
  // The camera looks down negative z: 2 lies behind it and -50 between the near plane at 1 and the
  // far plane at 100. The sphere behind is skipped with cull 1 but drawn with cull 0, and the one
  // in front is drawn despite cull 1.
  for (const Case& c : {Case{1, 2.0f, 0}, Case{0, 2.0f, 1}, Case{1, -50.0f, 1}}) {
    ClearLogs();
    view->cull = c.cull;
    found->Render(Translation(0, 0, c.z));
    EXPECT_EQ(Drawn().size(), c.draws) << c.cull << " " << c.z;
  }
  view->End();
}

TEST_F(ModelTest, TheConstructorStampsFiveFramesBackAndBindsOnce) {
  ModelText model{.name = "model", .single = {3}};
  ASSERT_TRUE(Load({model}));
  QXGL::Model* found = Find("model");
  EXPECT_TRUE(found->Accepted());
  // A model that has never been drawn therefore does not look as if it was drawn in the current
  // frame.
  EXPECT_EQ(found->frameStamp, QXGL::GetFrameCounter() - 5);
  EXPECT_EQ(found->geoprimTable.get()[0], 1u) << "the bound word";
}

TEST_F(ModelTest, InstancesDrawOnlyWhenVisibleEachWithItsVariablesAndMatrix) {
  ModelText model{.name = "model", .single = {3}};
  ASSERT_TRUE(Load({model}));
  QXGL::Model* found = Find("model");
  // The instance variable is the geoprim's vertex count.
  const uint32_t* table = found->geoprimTable.get();
  // Word 0 of the table is the bound mark, word 1 the geoprim count, and word 2 the address of the
  // first geoprim.
  auto* geoprim = static_cast<QXGL::ArgumentBlock*>(QXGL::WordAddress(table[2]));
  // One word into the first parameter's data, the same place the assignment test reaches as
  // model_g0_0_p+4.
  auto* vertexCount = static_cast<uint32_t*>(geoprim->arguments[0].data.get()) + 1;
  const uint32_t counts[4] = {6, 9, 12, 15};
  // Four bytes per instance are copied from counts to the vertex count before its draw, so
  // instance 2 draws with counts[2], which is 12.
  const QXGL::InstanceVariable variable{4, vertexCount, reinterpret_cast<const uint8_t*>(counts)};
  const Matrix4 matrices[4] = {Translation(0, 0, 0), Translation(1, 0, 0), Translation(2, 0, 0), Translation(3, 0, 0)};
  // Instance 1 is hidden. Instance 2 also has a bit set in the upper half and must still count as
  // visible. Instance 3 is visible but lies past the range 0 to 3 drawn below, so its 15 must not
  // appear.
  const uint32_t flags[4] = {1, 0, 1 | 2u << 16, 1};
  QXGL::ModelInstances instances{matrices, flags, 0, &variable, 1};
  found->RenderInstances(instances, 0, 3);
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{6, 12}));
  EXPECT_EQ(instances.visibleCount, 2u);
  ASSERT_EQ(Log().worlds.size(), 2u);
  // The second draw belongs to instance 2, so its x translation is 2: matrices are picked by
  // instance index, not by the number of draws so far.
  EXPECT_EQ(Log().worlds[1].m[3][0], 2.0f);
  // The variable is not put back after the call; the geoprim keeps the value of the last visible
  // instance.
  EXPECT_EQ(*vertexCount, 12u);
}

TEST_F(ModelTest, PartsAndTextureGroupsAreFoundByExactName) {
  ModelText model{.name = "model", .parts = {{"Arm", true, {3}}, {"arm", true, {6}}}, .textures = "groups",
                  .variation = 1, .variations = 2};
  // A group is the address of its name, a TAR count and that many TAR addresses; a 0 in place of a
  // name ends the list. The lookup goes by the string, so the label g_jersey is found as "jers".
  ASSERT_TRUE(Load({model}, "local groups\n  word g_jersey 2 tar_a tar_b g_skin 1 tar_a 0\n"
                            "local g_jersey\n  string jers\nlocal g_skin\n  string skin\nalign 4\n"
                            "local tar_a\n  zero 96\nlocal tar_b\n  zero 96\n"));
  QXGL::Model* found = Find("model");
  // The part records start after one leading element and take 4 bytes each, so "Arm" is at offset
  // 0 and "arm", differing only in case, at offset 4.
  const uint8_t* records = reinterpret_cast<const uint8_t*>(found->partRecords.get() + 1);
  EXPECT_EQ(found->FindPart("arm"), records + 4);
  EXPECT_EQ(found->FindPart("Arm"), records);
  EXPECT_EQ(found->FindPart("ar"), nullptr);
  const QXGL::TextureGroup jersey = found->FindTextureGroup("jers");
  EXPECT_EQ(jersey.variation, 1);
  EXPECT_EQ(jersey.count, 2u);
  EXPECT_EQ(found->FindTextureGroup("skin").count, 1u);
  // The stored name "jers" is merely a prefix of this one, so nothing matches. A miss is reported
  // as variation -1 with count 0.
  const QXGL::TextureGroup none = found->FindTextureGroup("jersey");
  EXPECT_EQ(none.variation, -1);
  EXPECT_EQ(none.count, 0u);
}

// Each mutation reaches outside the module (or loops); the model is refused:
// it draws nothing and answers no lookups.
TEST_F(ModelTest, ARecordThatReachesOutsideItsModuleIsRefused) {
  struct Mutation {
    const char* what;
    std::function<void(ModelText&)> apply;
    std::string extra;
  };
  // The address 0x100 points outside the module. The counts of 4000, 5000 and 7000 start at a
  // valid address but run past the end, model+2 is off word alignment, and "loop" names itself as
  // its next.
  const std::vector<Mutation> mutations = {
      {"parameter table", [](ModelText& m) { m.parameterTable = "0x100", m.parameterCount = 2; }, ""},
      {"parameter count", [](ModelText& m) { m.parameterTable = "model_names", m.parameterCount = 4000; }, ""},
      {"part names", [](ModelText& m) { m.partNames = "0x100"; }, ""},
      {"a part name", [](ModelText& m) { m.partNames = "bad_names"; }, "local bad_names\n  word model_n0 0x100\n"},
      {"part records", [](ModelText& m) { m.partRecords = "0x100"; }, ""},
      {"geoprim table", [](ModelText& m) { m.geoprimTable = "0x100"; }, ""},
      {"geoprim count", [](ModelText& m) { m.geoprimTable = "bad_table"; }, "local bad_table\n  word 0 5000 model_g0_0\n"},
      {"a geoprim", [](ModelText& m) { m.geoprimTable = "bad_table"; }, "local bad_table\n  word 0 1 0x100 0\n"},
      {"a geoprim's method",
       [](ModelText& m) { m.geoprimTable = "bad_table"; },
       "local bad_table\n  word 0 1 bad_geoprim 0\nlocal bad_geoprim\n  word bad_table 1 bad_table\n"},
      {"a geoprim's parameters", [](ModelText& m) { m.geoprimTable = "bad_table"; },
       "local bad_table\n  word 0 1 bad_geoprim 0\nlocal bad_geoprim\n  word Draw 1 0x100 1 0\n"},
      {"a record off its words", [](ModelText& m) { m.same = "model+2"; }, ""},
      {"texture table", [](ModelText& m) { m.textures = "0x100"; }, ""},
      {"a texture group's TAR", [](ModelText& m) { m.textures = "groups"; },
       "local groups\n  word name 1 0x100 0\nlocal name\n  string skin\n"},
      {"a texture group's count", [](ModelText& m) { m.textures = "groups"; },
       "local groups\n  word name 7000 name 0\nlocal name\n  string skin\n"},
      {"assignment list", [](ModelText& m) { m.assignments = "0x100"; }, ""},
      {"an assignment", [](ModelText& m) { m.assignments = "assign"; }, "local assign\n  word 1 0x100 7\n"},
      {"a child", [](ModelText& m) { m.product = "0x100"; }, ""},
      {"a looping chain", [](ModelText& m) { m.same = "loop"; },
       ModelText{.name = "loop", .single = {3}, .next = "loop", .object = false}.Text()},
  };
  for (const Mutation& mutation : mutations) {
    // The intact model has a part "arm", so the null from FindPart below comes from the refusal
    // and not from a missing name.
    ModelText model{.name = "model", .parts = {{"arm", true, {3}}, {"leg", true, {6}}}};
    mutation.apply(model);
    ASSERT_TRUE(Load({model}, mutation.extra)) << mutation.what;
    QXGL::Model* found = Find("model");
    EXPECT_FALSE(found->Accepted()) << mutation.what;
    ClearLogs();
    found->Render(g_IdentityMatrix4);
    EXPECT_TRUE(Drawn().empty()) << mutation.what;
    EXPECT_EQ(found->FindPart("arm"), nullptr) << mutation.what;
    // The model found in this pass belongs to this module, so the pointer must not be used after
    // the reset.
    loader.reset();
  }
}

// What a constructor or a draw writes may not land on what a model reads:
// each row lays one object of the module over another. The model is
// refused, the module's method still draws, and tear-down releases only
// what binding made.
TEST_F(ModelTest, ObjectsLaidOverOneAnotherAreRefused) {
  struct Row {
    const char* what;
    std::function<void(ModelText&)> apply;
    std::string extra;
    bool shadow = false;  // a second "Model" object twelve bytes into the record
  };
  const std::vector<Row> rows = {
      {"a second model over the record", [](ModelText&) {}, "", true},
      {"a texture group's TAR over the geoprim list", [](ModelText& m) { m.textures = "groups"; },
       "local groups\n  word name 1 model_geoprims 0\nlocal name\n  string skin\n"},
      {"another model's bound word in the record", [](ModelText&) {},
       ModelText{.name = "other", .single = {3}, .geoprimTable = "model+64"}.Text()},
      {"a child record over the render method", [](ModelText& m) { m.same = "Draw"; }, ""},
      {"the geoprim table over the render method's program", [](ModelText& m) { m.geoprimTable = "draw_program"; },
       ""},
  };
  for (const Row& row : rows) {
    ModelText model{.name = "model", .single = {3}};
    row.apply(model);
    // The text is joined here rather than by Load, because the shadow object has to be inserted in
    // the middle of the model's record.
    std::string text = model.Text() + row.extra;
    if (row.shadow) {
      // Finds the start of the line after the record's header; the insertion then goes past that
      // line too. This relies on the first line of the record holding twelve bytes, so a change to
      // the layout ModelText writes would move the shadow.
      const size_t firstLine = text.find('\n', text.find("object model Model\n")) + 1;
      text.insert(text.find('\n', firstLine) + 1, "object model_shadow Model\n");
    }
    // Overlapping objects are left unconstructed: the load is incomplete.
    EXPECT_EQ(Load({}, text), !row.shadow) << row.what;
    QXGL::Model* found = Find("model");
    EXPECT_FALSE(found->Accepted()) << row.what;
    ClearLogs();
    found->Render(g_IdentityMatrix4);
    EXPECT_TRUE(Drawn().empty()) << row.what;
    loader.reset();
  }
}

TEST_F(ModelTest, AMethodWhoseProgramLiesOverAnotherMethodsDrawsNothing) {
  ModelText model{.name = "model", .single = {3}};
  // Twin names the same program, effect and names as Draw, so both methods would bind over the
  // same words.
  ASSERT_TRUE(Load({model}, "align 4\nobject Twin RenderMethod\n"
                            "  word draw_program 0 draw_effect 0 0 draw_names 0 0 0 0 -1 draw_name 0\n"));
  void* twin = nullptr;
  ASSERT_TRUE(loader->GetAddr("RenderMethod", "Twin", &twin));
  void* draw = nullptr;
  ASSERT_TRUE(loader->GetAddr("RenderMethod", "Draw", &draw));
  // The second of the two to bind keeps no program; the first draws on.
  const bool drawFirst = QXGL::RenderMethod::BoundProgramBytes(static_cast<QXGL::RenderMethod*>(draw)) != 0;
  // Exactly one of the two may hold a program; which one depends on the binding order, which the
  // test leaves open.
  EXPECT_NE(drawFirst, QXGL::RenderMethod::BoundProgramBytes(static_cast<QXGL::RenderMethod*>(twin)) != 0);
  if (drawFirst) {
    Find("model")->Render(g_IdentityMatrix4);
    EXPECT_EQ(Drawn(), std::vector<uint32_t>{3});
  }
}

TEST_F(ModelTest, ChildrenNestAtMost32Deep) {
  // Depth counts the links below the root: 32 gives 33 models, level0 to level32, and so 33 draws.
  // One link more refuses the root, and then not even its own geoprim is drawn.
  for (int depth : {32, 33}) {
    std::vector<ModelText> chain;
    // Built from the deepest level up, so a child's record comes before the parent that names it.
    // Only level0 is declared as an object; the others are reached through the chain.
    for (int level = depth; level >= 0; --level) {
      ModelText link{.name = "level" + std::to_string(level), .single = {3}, .object = level == 0};
      if (level < depth) link.same = "level" + std::to_string(level + 1);
      chain.push_back(link);
    }
    ASSERT_TRUE(Load(chain)) << depth;
    QXGL::Model* root = Find("level0");
    EXPECT_EQ(root->Accepted(), depth == 32) << depth;
    ClearLogs();
    root->Render(g_IdentityMatrix4);
    EXPECT_EQ(Drawn().size(), depth == 32 ? 33u : 0u) << depth;
    loader.reset();
  }
}

TEST_F(ModelTest, AnAssignmentMayWriteAPublishedLibraryVariable) {
  ModelText model{.name = "model", .single = {3}, .assignments = "assign"};
  // The target lies outside the module like the refused 0x100, but it is a variable the library
  // publishes by name, so the model is accepted and still draws.
  ASSERT_TRUE(Load({model}, "local assign\n  word 1 QXGL::ViewPort::gpModelMatrix 0x40000000\n"));
  QXGL::Model* found = Find("model");
  ASSERT_TRUE(found->Accepted());
  found->Render(Scale(3.0f));
  EXPECT_EQ(Drawn(), std::vector<uint32_t>{3});
}

}  // namespace
