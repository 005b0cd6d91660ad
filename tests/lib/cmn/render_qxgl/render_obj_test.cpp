// Render objects: groups and their update and render order, fast models over
// modules on the recording device, the fast-model pool.
#include "lib/cmn/render_qxgl/render_obj.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cmn/render_qxgl/render_scene.h"
#include "lib/cmn/render_qxgl/object_pool.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/memory/memory.h"
#include "qxgl/models/model_fixture.h"
#include "qxgl/state/geo_prim_state.h"
#include "qxgl/textures/tar.h"
#include "qxgl/textures/tar_shared.h"
#include "qxgl/textures/texture_fixture.h"

namespace {

using modeltest::ModelText;
using modeltest::PartText;

// Writes "<name>U" at its update and "<name>R" at its render.
class Recorder : public CRenderObj {
 public:
  Recorder(std::string tag, std::string& log) : name(std::move(tag)), out(log) {}
  void Render() override { out += name + "R "; }
  int GetType() const override { return 99; }
  // The tag is written before the base call, so anything that call logs comes after it.
  void Update() override {
    out += name + "U ";
    CRenderObj::Update();
  }
  std::string name;
  std::string& out;
};

class RecordingGroup : public CRenderObjGroup {
 public:
  RecordingGroup(std::string tag, std::string& log) : name(std::move(tag)), out(log) {}
  // The brackets enclose the base Render, so whatever the group draws stands between them. An
  // empty pair means that Render was called but drew no child.
  void Render() override {
    out += name + "[ ";
    CRenderObjGroup::Render();
    out += "]" + name + " ";
  }
  std::string name;
  std::string& out;
};

// root { a, inner { b, c }, d }
struct Tree {
  // Declared first because the members below bind references to it, and so that it outlives them.
  std::string log;
  RecordingGroup root{"root", log}, inner{"inner", log};
  Recorder a{"a", log}, b{"b", log}, c{"c", log}, d{"d", log};
  Tree() {
    root.Append(&a);
    root.Append(&inner);
    inner.Append(&b);
    inner.Append(&c);
    root.Append(&d);
  }
};

class RenderObjGroup : public testing::Test {
 protected:
  // RENDER_Depth is global, so a depth set by one test would change the update order in the next.
  void TearDown() override { RENDER_Depth = 0; }
};

// Only direct children count: root has three, with inner as one of them and b and c not included.
// The outer links at both ends are null.
TEST_F(RenderObjGroup, AppendLinksChildrenAtTheEnd) {
  Tree tree;
  EXPECT_EQ(tree.root.ChildCount(), 3);
  EXPECT_EQ(tree.root.FirstChild(), &tree.a);
  EXPECT_EQ(tree.root.LastChild(), &tree.d);
  EXPECT_EQ(tree.a.previous, nullptr);
  EXPECT_EQ(tree.a.next, &tree.inner);
  EXPECT_EQ(tree.inner.previous, &tree.a);
  EXPECT_EQ(tree.d.previous, &tree.inner);
  EXPECT_EQ(tree.d.next, nullptr);
}

// An anchor places the new child directly before or after it. Without an anchor both calls append,
// so the last two rows expect the same order.
TEST_F(RenderObjGroup, InsertedChildrenDrawBesideTheirAnchorAndAnchorlessOnesLast) {
  const struct {
    bool after;
    int anchor;  // 0 a, 1 inner, 2 d, -1 none
    const char* order;
  } cases[] = {{false, 0, "root[ xR aR inner[ bR cR ]inner dR ]root "},
               {false, 2, "root[ aR inner[ bR cR ]inner xR dR ]root "},
               {true, 0, "root[ aR xR inner[ bR cR ]inner dR ]root "},
               {true, 2, "root[ aR inner[ bR cR ]inner dR xR ]root "},
               {true, -1, "root[ aR inner[ bR cR ]inner dR xR ]root "},
               {false, -1, "root[ aR inner[ bR cR ]inner dR xR ]root "}};
  for (const auto& c : cases) {
    Tree tree;
    Recorder x{"x", tree.log};
    // The order matches the anchor numbers in the table above.
    CRenderObj* anchors[] = {&tree.a, &tree.inner, &tree.d};
    CRenderObj* anchor = c.anchor < 0 ? nullptr : anchors[c.anchor];
    if (c.after) tree.root.InsertAfter(anchor, &x);
    else tree.root.InsertBefore(anchor, &x);
    // Inserting null must do nothing; the count of 4 below holds only if this call added no child.
    tree.root.InsertAfter(anchor, nullptr);
    tree.root.Render();
    EXPECT_EQ(tree.log, c.order) << c.after << " " << c.anchor;
    EXPECT_EQ(tree.root.ChildCount(), 4);
    // Rendering follows the forward links, so the backward ones are walked separately. An insert
    // that forgot one previous pointer would still draw correctly.
    int backwards = 0;
    for (CRenderObj* child = tree.root.LastChild(); child; child = child->previous) ++backwards;
    EXPECT_EQ(backwards, 4) << "the links both ways";
  }
}

// The depth picks the nesting level whose children are drawn as they are updated. At depth 1 inner
// is such a child and is rendered whole, brackets included. At depth 2 its children b and c are
// drawn one by one, so no group's Render runs and no brackets appear.
TEST_F(RenderObjGroup, UpdateAndRenderOrderFollowTheRenderDepth) {
  const struct {
    int depth;
    const char* order;
  } cases[] = {
      // The whole tree is updated, then the outermost group renders it.
      {0, "aU bU cU dU root[ aR inner[ bR cR ]inner dR ]root "},
      // The root's children are drawn right after their update; the root does not render again.
      {1, "aU aR bU cU inner[ bR cR ]inner dU dR "},
      // The inner group's children are drawn after their update; nothing else renders.
      {2, "aU bU bR cU cR dU "},
  };
  for (const auto& c : cases) {
    Tree tree;
    RENDER_Depth = c.depth;
    tree.root.Update();
    EXPECT_EQ(tree.log, c.order) << "depth " << c.depth;
    // The counter is static and shared by all groups. If it did not return to 0, the next root
    // would be taken for a nested group.
    EXPECT_EQ(CRenderObjGroup::UpdateDepth(), 0);
  }
}

// Visibility is tested inside the group's Render, not before the call, which is why the empty
// brackets are still logged. Update does not look at the flag at all.
TEST_F(RenderObjGroup, AHiddenGroupRendersNothingButUpdatesItsChildren) {
  Tree tree;
  tree.root.visible = 0;
  tree.root.Update();
  EXPECT_EQ(tree.log, "aU bU cU dU root[ ]root ");
}

// The flag has to be read after the child's own update. At depth 0 a whole update pass lies
// between the two, at depth 1 the draw follows at once, and both must skip a. The check for dR
// shows that its siblings still draw.
TEST_F(RenderObjGroup, AChildHiddenByItsOwnUpdateIsNotDrawnInThatPass) {
  for (int depth : {0, 1}) {
    Tree tree;
    RENDER_Depth = depth;
    tree.a.update = [](CRenderObj* self) { self->visible = 0; };
    tree.root.Update();
    EXPECT_EQ(tree.log.find("aR"), std::string::npos) << tree.log;
    EXPECT_NE(tree.log.find("dR"), std::string::npos) << tree.log;
  }
}

TEST_F(RenderObjGroup, CallbacksSurroundEachDrawnChild) {
  Tree tree;
  // The callbacks capture nothing, so they reach the log through a static pointer, which is set to
  // this test's tree before any of them runs.
  static std::string* log = nullptr;
  log = &tree.log;
  tree.d.preRender = [](CRenderObj*) { *log += "< "; };
  tree.d.postRender = [](CRenderObj*) { *log += "> "; };
  tree.root.update = [](CRenderObj*) { *log += "rootU "; };
  tree.root.Update();
  // The group's own callback runs before its children are updated, and the draw callbacks enclose
  // only d, the child that carries them.
  EXPECT_EQ(tree.log, "rootU aU bU cU dU root[ aR inner[ bR cR ]inner < dR > ]root ");
}

// Nesting is counted from the group whose Update is called, not from its place in the tree. inner
// therefore acts as the outermost group, and a and d are neither updated nor drawn.
TEST_F(RenderObjGroup, ANestedGroupUpdatedAloneAtDepthZeroStillRendersAsOutermost) {
  Tree tree;
  tree.inner.Update();
  EXPECT_EQ(tree.log, "bU cU inner[ bR cR ]inner ");
}

// Collects the visited models in the order of the visit. It keeps plain pointers and owns none of
// them.
class Counter : public CRenderVisitor {
 public:
  void VisitModel(CRenderObjFastModel* model) override { seen.push_back(model); }
  std::vector<CRenderObjFastModel*> seen;
};

// Named groups and scenes.
TEST_F(RenderObjGroup, AScenesNameIsBoundedAndItCountsAsANamedGroup) {
  // The fixture for the group tests sets up no memory, so this must happen before the scene is
  // created.
  ASSERT_TRUE(CNSMem::Init());
  CNSMem::Get(0);
  CRenderObjNamedGroup* scene = RENDER_NewScene("a scene name longer than thirty-two characters");
  ASSERT_NE(scene, nullptr);
  // 31 characters are kept, which together with the terminator fill 32 bytes.
  EXPECT_EQ(std::string(scene->GetName()), "a scene name longer than thirty");
  EXPECT_TRUE(scene->IsNamed());
  EXPECT_TRUE(scene->IsGroup());
  // A scene reports the plain group type, so only IsNamed tells it from an unnamed group.
  EXPECT_EQ(scene->GetType(), CRenderObj::kGroup);
  CRenderObj::Delete(scene);
}

// Fixture for render objects over a fast model. Ownership runs one way: the objects borrow the
// model, and the model is built over the image bytes, so they have to be released in that order.
class RenderObjFastModelTest : public modeltest::ModelTest {
 protected:
  // The standard adapter with paletted textures.
  D3D8::AdapterProfile Profile() override {
    D3D8::AdapterProfile profile = ModelTest::Profile();
    // The palette reload test uses an 8-bit paletted texture and needs this format on the adapter.
    profile.textureFormats.push_back(D3D8::D3DFMT_P8);
    return profile;
  }
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    ModelTest::SetUp();
    CRender::ResetShaderSlots();
    CRender::InitRenderStates();
  }
  void TearDown() override {
    // Objects first, then the model they point to, and only then the render states.
    objects.clear();
    fast.reset();
    CRender::ReleaseRenderStates();
    CRender::ResetShaderSlots();
    RENDER_Depth = 0;
    ModelTest::TearDown();
  }
  // A model with parts (geoprim vertex counts as given), a "GeoPrimState"
  // and a "Light" parameter.
  static ModelText WithParts(const std::string& name, std::vector<PartText> parts) {
    ModelText model;
    model.name = name;
    model.parts = std::move(parts);
    model.parameterTable = name + "_params";
    model.parameterCount = 3;
    return model;
  }
  CRenderFastModel& Build(const std::vector<ModelText>& models, const std::string& extra = "") {
    std::string text = modeltest::kDrawMethod;
    // Parameter text is added only for models that declare a parameter count, under the same name
    // prefix that WithParts gives the table.
    for (const ModelText& model : models) text += model.Text() + (model.parameterCount ? modeltest::StateLightParameters(model.name) : "");
    text += extra;
    // Same order as in TearDown, ending with the bytes, which the next line replaces.
    objects.clear();
    fast.reset();
    image = BuildModule(text);
    fast = std::make_unique<CRenderFastModel>("model", image.data(), image.size(), false);
    return *fast;
  }
  // Each call binds the next free variation of the current model, so the order of calls decides
  // which models an object gets. The objects are held by pointer, and a returned reference stays
  // valid when the vector grows.
  CRenderObjFastModel& Object() {
    objects.push_back(std::make_unique<CRenderObjFastModel>(fast.get()));
    return *objects.back();
  }

  ModuleImageBytes image;
  std::unique_ptr<CRenderFastModel> fast;
  std::vector<std::unique_ptr<CRenderObjFastModel>> objects;
};

// Numbering runs on from one model to the next: a has parts 0 and 1, so index 2 is the first part
// of b. Indices outside 0 to 2 give null.
TEST_F(RenderObjFastModelTest, PartsAreNumberedAcrossTheModelsInOrder) {
  Build({WithParts("a", {{"head", true, {3}}, {"body", true, {6}}}), WithParts("b", {{"stick", true, {9}}})});
  CRenderObjFastModel& object = Object();
  ASSERT_EQ(object.ModelCount(), 2);
  EXPECT_EQ(object.GetPartCount(), 3);
  EXPECT_EQ(object.GetPart(0), object.GetModel(0)->FindPart("head"));
  EXPECT_EQ(object.GetPart(1), object.GetModel(0)->FindPart("body"));
  EXPECT_EQ(object.GetPart(2), object.GetModel(1)->FindPart("stick"));
  EXPECT_NE(object.GetPart(2), nullptr);
  EXPECT_EQ(object.GetPart(3), nullptr) << "the part count itself is out of range";
  EXPECT_EQ(object.GetPart(-1), nullptr);
  EXPECT_EQ(object.FindPart("stick"), object.GetPart(2));
  EXPECT_EQ(object.FindPart("none"), nullptr);
}

// The child is reached through a's same link, not as a model of the object. That is why its 12
// vertices come after a's 3 and 6, although it stands first in the module.
TEST_F(RenderObjFastModelTest, HidingBySubstringHidesInEveryModelWhileChildModelsStillDraw) {
  ModelText child;
  child.name = "child";
  child.single = {12};
  child.object = false;
  ModelText a = WithParts("a", {{"left_arm", true, {3}}, {"body", true, {6}}});
  a.same = "child";
  Build({child, a, WithParts("b", {{"right_arm", true, {9}}})});
  CRenderObjFastModel& object = Object();
  ClearLogs();
  object.Render();
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{3, 6, 12, 9}));
  // The text may stand anywhere in a part's name, so "arm" hides left_arm in a and right_arm in b.
  // Showing "left" afterwards brings back only left_arm, and the 9 stays away.
  object.HideParts("arm");
  ClearLogs();
  object.Render();
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{6, 12})) << "both arms hidden, the child model still drawn";
  object.ShowParts("left");
  ClearLogs();
  object.Render();
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{3, 6, 12}));
}

// The searched text must be the beginning of the stored name, not the other way round: "Geo" is
// enough, while "Lights" runs past "Light" and finds nothing.
TEST_F(RenderObjFastModelTest, ParametersAreFoundByTheirNamesBeginning) {
  Build({WithParts("a", {{"p", true, {3}}})});
  CRenderObjFastModel& object = Object();
  ASSERT_NE(object.GetStateBlock(0), nullptr) << "\"GeoPrimState\" begins \"GeoPrimStateBlock\"";
  EXPECT_NE(object.GetLightBlock(0), nullptr);
  EXPECT_EQ(object.FindParameter("Light"), object.GetLightBlock(0));
  EXPECT_EQ(object.FindParameter("Lights"), nullptr);
  EXPECT_EQ(object.FindParameter("Geo"), object.GetStateBlock(0));
}

TEST_F(RenderObjFastModelTest, RenderStatesReachOnlyTheStatesAFastModelKeeps) {
  Build({WithParts("a", {{"p", true, {3}}}), WithParts("b", {{"q", true, {3}}})});
  CRenderObjFastModel& object = Object();
  QXGL::GeoPrimState* states[2] = {object.GetStateBlock(0), object.GetStateBlock(1)};
  ASSERT_NE(states[0], nullptr);
  ASSERT_NE(states[1], nullptr);
  // A copy of the whole block, so that a change to any field by the three calls below would show.
  const QXGL::GeoPrimState before = *states[0];
  object.SetRenderState(3, 1);
  object.SetRenderState(0, 0);
  object.SetRenderState(9, 1);
  EXPECT_EQ(std::memcmp(&before, states[0], sizeof before), 0) << "states 0, 3 and 9 change nothing";
  // Value 2 of state 1 is translated to compare method 1; the value itself is not stored.
  object.SetRenderState(1, 2);
  for (QXGL::GeoPrimState* state : states) EXPECT_EQ(state->depthTestMethod, 1) << "depth method never";
  object.SetRenderState(8, 1);
  for (QXGL::GeoPrimState* state : states) EXPECT_EQ(state->cullEnable, 1);
  // The reset takes the current global states rather than what the block held before. State 1 is
  // at its base value 1 here, which gives method 4 instead of the 1 set above.
  object.ResetStates();
  EXPECT_EQ(states[1]->depthTestMethod, CRender::DepthMethodFor(CRender::GetRenderState(1)));
}

// The two eights are unrelated: in the loop it is the number of stencil bits, in the expectation
// the compare method "always". Without stencil bits the method is 5, "greater". The blend settings
// are the same in both cases.
TEST_F(RenderObjFastModelTest, ShadowStatesTestDepthAlwaysWithStencilAndGreaterWithout) {
  Build({WithParts("a", {{"p", true, {3}}})});
  CRenderObjFastModel& object = Object();
  for (int32_t stencil : {0, 8}) {
    context->SetStencilBits(stencil);
    object.SetShadowStates();
    EXPECT_EQ(object.GetStateBlock(0)->depthTestMethod, stencil ? 8 : 5) << stencil;
    EXPECT_EQ(object.GetStateBlock(0)->alphaBlendMode, 1);
    EXPECT_EQ(object.GetStateBlock(0)->transparencyMethod, 1);
  }
}

// Light n is spread over element n of the x, y and z arrays. Colours arrive with alpha in the top
// byte and are stored red first, divided by 255: 0xFF336699 becomes 0x33, 0x66, 0x99 and an alpha
// of 1.
TEST_F(RenderObjFastModelTest, LightsAndTheAmbientColourGoToEveryLightBlock) {
  Build({WithParts("a", {{"p", true, {3}}}), WithParts("b", {{"q", true, {3}}})});
  CRenderObjFastModel& object = Object();
  object.SetLight(2, Vector3{1, 2, 3}, 0xFF336699u);
  object.SetStateValue(0, 0x80FF0000u);
  for (int m = 0; m < 2; ++m) {
    const LightParameters* light = object.GetLightBlock(m);
    EXPECT_EQ(light->x[2], 1.0f);
    EXPECT_EQ(light->y[2], 2.0f);
    EXPECT_EQ(light->z[2], 3.0f);
    EXPECT_FLOAT_EQ(light->colour[2][0], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(light->colour[2][1], 0x66 / 255.0f);
    EXPECT_FLOAT_EQ(light->colour[2][2], 0x99 / 255.0f);
    EXPECT_EQ(light->colour[2][3], 1.0f);
    EXPECT_EQ(light->ambient[0], 1.0f);
    EXPECT_EQ(light->ambient[1], 0.0f);
    EXPECT_FLOAT_EQ(light->ambient[3], 0x80 / 255.0f);
  }
  // Unlike value 0, this does not go to the models' light blocks but to the one shared
  // ColourScaleFactor block, so it reaches beyond this object.
  object.SetStateValue(3, 0xFF00FF00u);
  const float* scale = CRender::GetShaderBlock(ShaderBlock::kColourScaleFactor);
  EXPECT_EQ(scale[0], 0.0f);
  EXPECT_EQ(scale[1], 1.0f) << "values 1 to 3 are the global colour values";
}

TEST_F(RenderObjFastModelTest, NothingDrawsWhileDrawingIsNotAllowed) {
  Build({WithParts("a", {{"p", true, {3}}})});
  CRenderObjFastModel& object = Object();
  CRender::OnDeviceLost();
  ClearLogs();
  object.Render();
  EXPECT_TRUE(Drawn().empty());
  CRender::OnDeviceRestored();
  // The same object draws again without being rebuilt, and the log holds just this draw because
  // the refused one added nothing.
  object.Render();
  EXPECT_EQ(Drawn(), std::vector<uint32_t>{3});
}

TEST_F(RenderObjFastModelTest, EachObjectDrawsTheNextVariationAndAVisitorSeesEveryModel) {
  ModelText v0 = WithParts("a", {{"p", true, {3}}});
  ModelText v1 = WithParts("a.variation1", {{"p", true, {6}}});
  Build({v0, v1});
  CRenderObjFastModel& first = Object();
  CRenderObjFastModel& second = Object();
  EXPECT_EQ(first.VariationIndex(), 0);
  EXPECT_EQ(second.VariationIndex(), 1);
  RENDER_Depth = 0;
  CRenderObjGroup scene;
  CRenderObjGroup inner;
  // A Recorder only refers to its log, so this string belongs to the test and is deleted by hand
  // at the end. The object is in the scene to show that a visitor gets no model from it.
  Recorder plain("x", *new std::string);
  scene.Append(&first);
  scene.Append(&inner);
  inner.Append(&second);
  scene.Append(&plain);
  Counter counter;
  scene.Visit(&counter);
  // The second object is found through the nested group, in tree order.
  EXPECT_EQ(counter.seen, (std::vector<CRenderObjFastModel*>{&first, &second}));
  ClearLogs();
  scene.Update();
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{3, 6}));
  delete &plain.out;
}

// Losing and restoring the device starts a new frame generation. The first render after it sends
// the palette to the device again and later ones do not. The shared record's paletteNumber changes
// with each load and so shows when one took place.
TEST_F(RenderObjFastModelTest, AnObjectReloadsItsPalettesOnceAfterALostAndRestoredDevice) {
  ModelText model = WithParts("a", {{"p", true, {3}}});
  model.textures = "groups";
  Build({model}, "local groups\n  word g_skin 1 tar_s 0\nlocal g_skin\n  string skin\nalign 4\n"
                 "object tar_s QXGL::TAR\n  zero 48\n");
  // One index byte for each of the 8 x 8 pixels, and 256 palette entries of 4 bytes.
  texture_test::EntrySpec paletted = texture_test::MakeEntry("skin", SHAPE_8, 8, 8, std::vector<uint8_t>(64, 3));
  paletted.palette.assign(256 * 4, 0x40);
  std::vector<uint32_t> file = texture_test::BuildShapeFile({paletted});
  CRenderObjFastModel& first = Object();
  ASSERT_NE(first.GetModel(0), nullptr);
  QXGL::TAR* tar = nullptr;
  first.GetModel(0)->SetGroupShapeByName("skin", texture_test::Entry(file, 0));
  // The callback overwrites its output on each call, which is enough here because the model has a
  // single texture.
  first.GetModel(0)->ForEachTar(nullptr, [](QXGL::TAR* t, void* out) { *static_cast<QXGL::TAR**>(out) = t; }, &tar);
  ASSERT_NE(tar, nullptr);
  ASSERT_NE(tar->SharedRecord(), nullptr);
  // Reads the number anew at each call, so every check sees the state after the last render.
  const auto palette = [&] { return tar->SharedRecord()->paletteNumber; };
  first.Render();
  const int32_t before = palette();
  first.Render();
  EXPECT_EQ(palette(), before) << "no reload without a new frame generation";
  CRender::OnDeviceLost();
  CRender::OnDeviceRestored();
  first.Render();
  const int32_t reloaded = palette();
  EXPECT_NE(reloaded, before) << "the palette went to the device again";
  first.Render();
  EXPECT_EQ(palette(), reloaded) << "once a generation";
  // The model's textures keep their records in the shape file: they go first.
  objects.clear();
  fast.reset();
}

TEST_F(RenderObjFastModelTest, AnExhaustedPoolGivesAnObjectWithoutModels) {
  Build({WithParts("a", {{"p", true, {3}}})});
  ObjectPool* pool = CRenderObjFastModel::Pool();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->Capacity(), 900u);
  EXPECT_EQ(std::string(pool->Name()), "RenderObjFastModelPool");
  // Measured rather than taken as zero, so the counts below hold even if elements are already in
  // use.
  const uint32_t used = pool->UsedCount();
  std::vector<void*> taken;
  while (void* element = pool->Alloc()) taken.push_back(element);
  EXPECT_EQ(taken.size(), 900u - used) << "the pool does not grow";
  // No element is left, so this object gets no models and its render draws nothing. It must not
  // use up the only variation either, or the object made after the refill would come away empty as
  // well.
  CRenderObjFastModel& starved = Object();
  EXPECT_EQ(starved.ModelCount(), 0);
  ClearLogs();
  starved.Render();
  EXPECT_TRUE(Drawn().empty());
  for (void* element : taken) pool->Free(element);
  CRenderObjFastModel& fed = Object();
  EXPECT_EQ(fed.ModelCount(), 1) << "the starved object took no variation";
  // One more than before, since the starved object holds no element.
  EXPECT_EQ(pool->UsedCount(), used + 1);
  objects.clear();
  EXPECT_EQ(pool->UsedCount(), used) << "destruction returns the elements";
}

// A size of 6 is rounded up to 8. Without kGrow the third request from a pool of two gives null,
// and a freed element is the next one handed out.
TEST(RenderObjPool, GrowingAndClearingFollowTheFlags) {
  ObjectPool* fixed = ObjectPool::Create(6, 2, "fixed", 0);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->ElementSize(), 8u);
  void* a = fixed->Alloc();
  void* b = fixed->Alloc();
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(fixed->Alloc(), nullptr);
  fixed->Free(a);
  EXPECT_EQ(fixed->Alloc(), a);
  ObjectPool::Destroy(fixed);

  ObjectPool* growing = ObjectPool::Create(16, 8, "growing", ObjectPool::kGrow | ObjectPool::kClear);
  std::vector<void*> taken;
  // The ninth request finds the 8 elements used up. The pool then grows by 8 / 4 + 1 = 3, which is
  // just enough for eleven.
  for (int i = 0; i < 11; ++i) {
    auto* element = static_cast<uint8_t*>(growing->Alloc());
    ASSERT_NE(element, nullptr);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(element[k], 0);
    // Dirties the element, so that the zero found after it is freed and taken again can only come
    // from clearing.
    std::memset(element, 0xAB, 16);
    taken.push_back(element);
  }
  EXPECT_EQ(growing->Capacity(), 8u + 3u) << "a quarter of the count plus one";
  growing->Free(taken[0]);
  auto* again = static_cast<uint8_t*>(growing->Alloc());
  EXPECT_EQ(again[5], 0) << "cleared when handed out again";
  // The peak stays at 11, because one element was freed before the next was taken.
  EXPECT_EQ(growing->HighestUsedCount(), 11u);
  ObjectPool::Destroy(growing);
  // An element size of zero is refused.
  EXPECT_EQ(ObjectPool::Create(0, 4, "empty", 0), nullptr);
}

}  // namespace
