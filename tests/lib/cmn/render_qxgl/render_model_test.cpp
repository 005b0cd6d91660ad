/*
 * Small module texts are built and loaded, either as a CRenderFastModel or through
 * CRender::OpenModule, to check how models are sorted into variations, how bounds are united and
 * how imported names are bound. The fixture brings up memory, the test device and the render
 * states in that order, and its Build keeps one current model together with the bytes it was made
 * from. A model carries state between calls, since binding an instance uses up a variation. The
 * binding tests read 32-bit words back out of a loaded module and compare them with the addresses
 * the renderer holds.
 */
#include "lib/cmn/render_qxgl/render_model.h"

#include <gtest/gtest.h>

#include <cstring>

#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/image/shape.h"
#include "platform/memory/memory.h"
#include "qxgl/models/model_fixture.h"
#include "qxgl/textures/tar.h"
#include "platform/image/shape_file.h"
#include "sheet_fixture.h"

namespace {

using modeltest::ModelText;

class RenderModel : public modeltest::ModelTest {
 protected:
  // Memory comes first because the later steps build on it. The shader slots are emptied before
  // InitRenderStates, which puts its own first entries on them.
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);  // the rendering category the model data comes from
    ModelTest::SetUp();
    CRender::ResetShaderSlots();
    CRender::InitRenderStates();
  }
  // The model goes before the render states it was loaded under. ResetShaderSlots is still needed
  // after the release, because ReleaseRenderStates leaves an entry on slot 3.
  void TearDown() override {
    CTextureManager::Destroy();
    fast.reset();
    CRender::ReleaseRenderStates();
    CRender::ResetShaderSlots();
    ModelTest::TearDown();
  }
  // A fast model over the draw method and these models (names only).
  CRenderFastModel& Build(const std::vector<std::string>& names, const std::string& extra = "") {
    std::string text = modeltest::kDrawMethod;
    for (const std::string& name : names) {
      ModelText model;
      model.name = name;
      model.single = {3};
      text += model.Text();
    }
    text += extra;
    // The old model goes before its image is overwritten, since it was constructed over those
    // bytes. A reference from an earlier Build is dead from here on.
    fast.reset();
    image = BuildModule(text);
    fast = std::make_unique<CRenderFastModel>("model", image.data(), image.size(), false);
    return *fast;
  }

  // Declared before the model so that it is destroyed after it.
  ModuleImageBytes image;
  std::unique_ptr<CRenderFastModel> fast;
};

// The digits behind the first ".variation" count and reading stops at the first other character:
// "hat.variation12b" gives 12. No digits, or no dot before the word, gives 0. The limit of 64 is
// not applied here, as 65 comes back unchanged.
TEST(RenderModelNames, VariationIsTheNumberBehindTheFirstVariationText) {
  const struct {
    const char* name;
    int variation;
  } cases[] = {{"body", 0},          {"body.variation1", 1},      {"hat.variation12b", 12}, {"hat.variation", 0},
               {"a.variation2.variation3", 2}, {"x.variation064", 64}, {"x.variation65", 65},   {"variation7", 0}};
  for (const auto& c : cases) EXPECT_EQ(CRenderModelQxglData::VariationOf(c.name), c.variation) << c.name;
  // The number does not fit in 32 bits. It must not wrap round to a small value, which would put
  // the model into a valid variation.
  EXPECT_GT(CRenderModelQxglData::VariationOf("x.variation99999999999"), 64) << "no overflow, still past the limit";
}

TEST_F(RenderModel, EachRenderObjectTakesTheNextVariationUntilNoneIsLeft) {
  CRenderFastModel& model = Build({"body", "body.variation1", "body.variation2"});
  const CRenderModelQxglData* data = model.GetData();
  EXPECT_EQ(data->ModelsPerVariation(), 1);
  EXPECT_EQ(data->VariationCount(), 3);
  ASSERT_NE(model.GetFirstModel(), nullptr);
  EXPECT_EQ(model.GetFirstModel(), data->GetModel(0, 0));
  // Each instance dies at the end of its pass, yet the fourth bind below fails: the model counts
  // the variations handed out, and an instance's destruction does not give one back.
  for (int k = 0; k < 3; ++k) {
    FastModelInstance instance;
    ASSERT_TRUE(model.BindInstance(&instance));
    EXPECT_EQ(instance.variationIndex, k);
    ASSERT_EQ(instance.modelCount, 1);
    EXPECT_EQ(instance.models[0], data->GetModel(k, 0));
  }
  FastModelInstance fourth;
  EXPECT_FALSE(model.BindInstance(&fourth));
  EXPECT_EQ(fourth.models, nullptr);
  EXPECT_EQ(fourth.modelCount, 0);
}

// The row width is the number of variation 0 models, and the row count is the highest accepted
// variation plus one. With a, a.variation65 and a.variation3 the 65 is dropped and 3 gives four
// rows, although nothing fills rows 1 and 2.
TEST_F(RenderModel, TheTableKeepsNModelsAVariationWithEmptyEntries) {
  {
    CRenderFastModel& model = Build({"a", "b", "a.variation1"});
    EXPECT_EQ(model.GetData()->ModelsPerVariation(), 2);
    EXPECT_EQ(model.GetData()->VariationCount(), 2);
    EXPECT_NE(model.GetData()->GetModel(1, 0), nullptr);
    EXPECT_EQ(model.GetData()->GetModel(1, 1), nullptr) << "an empty second entry";
  }
  {
    CRenderFastModel& model = Build({"a", "a.variation1", "b.variation1"});
    EXPECT_EQ(model.GetData()->ModelsPerVariation(), 1);
    EXPECT_NE(model.GetData()->GetModel(1, 0), nullptr);
    EXPECT_EQ(model.GetData()->GetModel(1, 1), nullptr) << "only the first model of variation 1 is kept";
  }
  {
    CRenderFastModel& model = Build({"a", "a.variation65", "a.variation3"});
    EXPECT_EQ(model.GetData()->VariationCount(), 4) << "a variation past 64 is left out";
  }
}

TEST_F(RenderModel, BoundsUniteVariationZerosBoxes) {
  CRenderFastModel& model = Build({"a", "b", "a.variation1"});
  QXGL::Model* a = model.GetData()->GetModel(0, 0);
  QXGL::Model* b = model.GetData()->GetModel(0, 1);
  QXGL::Model* other = model.GetData()->GetModel(1, 0);
  // Per axis the smaller minimum and the larger maximum win: x is min(-1, 0) = -1 and max(1, 3) =
  // 3. The variation 1 box of -100 to 100 would show in every component if it were counted.
  const float aMin[3] = {-1, -2, 0}, aMax[3] = {1, 0, 5}, bMin[3] = {0, -4, 1}, bMax[3] = {3, 2, 2};
  for (int axis = 0; axis < 3; ++axis) {
    a->boxMinimum[axis] = aMin[axis];
    a->boxMaximum[axis] = aMax[axis];
    b->boxMinimum[axis] = bMin[axis];
    b->boxMaximum[axis] = bMax[axis];
    other->boxMinimum[axis] = -100;
    other->boxMaximum[axis] = 100;
  }
  Vector3 min{}, max{};
  // The boxes were changed after construction, so the bounds must not be fixed when the model is
  // built.
  ASSERT_TRUE(model.GetBounds(min, max));
  EXPECT_EQ(min.x, -1.0f);
  EXPECT_EQ(min.y, -4.0f);
  EXPECT_EQ(min.z, 0.0f);
  EXPECT_EQ(max.x, 3.0f);
  EXPECT_EQ(max.y, 2.0f);
  EXPECT_EQ(max.z, 5.0f);
}

TEST_F(RenderModel, AModelWithoutModelsHasZeroBoundsAndNoVariations) {
  CRenderFastModel& model = Build({}, "section .data\nobject lonely\n  word 1\n");
  // Starting at 1 shows that a failing GetBounds still writes zeros.
  Vector3 min{1, 1, 1}, max{1, 1, 1};
  EXPECT_FALSE(model.GetBounds(min, max));
  EXPECT_EQ(min.x, 0.0f);
  EXPECT_EQ(max.z, 0.0f);
  EXPECT_EQ(model.GetFirstModel(), nullptr);
  FastModelInstance instance;
  EXPECT_FALSE(model.BindInstance(&instance));
  CRenderFastModel missing("missing", nullptr, 0, false);
  EXPECT_FALSE(missing.GetBounds(min, max));
}

// An open DynamicLoader offers its objects to later modules, but a CRenderFastModel does not, even
// while it is alive. The inner scope closes both loaders first; otherwise their shared_word could
// satisfy the second import.
TEST_F(RenderModel, ALaterModuleCannotImportFromABuiltModel) {
  const std::string importer = "section .data\nobject probe\n  word shared_word\nimport shared_word\n";
  {
    // While a module is open, a later one binds to it.
    ModuleImageBytes exporter = BuildModule("section .data\nobject shared_word\n  word 7\n");
    DynamicLoader open(exporter.data(), exporter.size(), nullptr);
    ModuleImageBytes later = BuildModule(importer);
    DynamicLoader bound(later.data(), later.size(), nullptr);
    EXPECT_EQ(bound.GetStatus(), DynamicLoader::Status::kLoaded);
  }
  Build({"a"}, "section .data\nobject shared_word\n  word 7\n");
  ModuleImageBytes later = BuildModule(importer);
  DynamicLoader unbound(later.data(), later.size(), nullptr);
  EXPECT_EQ(unbound.GetStatus(), DynamicLoader::Status::kIncomplete);
}

TEST_F(RenderModel, ModulesBindShaderParametersWhenTheyLoad) {
  const std::string text =
      "section .data\nobject binds\n  word ColourScaleFactor spectexture gFixedZValue ReflectionParams gpIrradiance\n"
      "import ColourScaleFactor\nimport spectexture\nimport gFixedZValue\nimport ReflectionParams\n"
      "import gpIrradiance\n";
  // 16 header bytes, then 4 x 4 pixels of 2 bytes each.
  std::vector<uint8_t> pixels(16 + 4 * 4 * 2, 0);
  Shape header{SHAPE_565, 4, 4, {0, 0}, 0};
  std::memcpy(pixels.data(), &header, 16);
  CTexture texture;
  texture.Init(reinterpret_cast<Shape*>(pixels.data()), "shin", false);
  // spectexture resolves to the texture on top of slot 4, so it has to be pushed before the module
  // opens. It can be popped right afterwards because the names are bound during loading.
  CRender::PushShaderSlot(4, &texture);
  ModuleImageBytes module = BuildModule(text);
  DynamicLoader* loader = CRender::OpenModule(module.data(), module.size());
  ASSERT_NE(loader, nullptr);
  CRender::PopShaderSlot(4);
  EXPECT_EQ(loader->GetStatus(), DynamicLoader::Status::kLoaded);
  void* binds = nullptr;
  ASSERT_TRUE(loader->GetAddr("", "binds", &binds));
  uint32_t words[5];
  std::memcpy(words, binds, sizeof words);
  // Module words are 32 bits wide, so a host pointer is cut to its low half for the comparison.
  const auto low = [](const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); };
  EXPECT_EQ(words[0], low(CRender::GetShaderBlock(ShaderBlock::kColourScaleFactor)));
  ASSERT_NE(texture.PeekTAR(), nullptr) << "the library texture is made for the module";
  EXPECT_EQ(words[1], low(texture.PeekTAR()));
  EXPECT_EQ(words[2], low(CRender::GetShaderBlock(ShaderBlock::kFixedZValue)));
  EXPECT_EQ(words[3], low(CRender::GetShaderBlock(ShaderBlock::kReflectionParams)));
  EXPECT_EQ(words[4], low(CRender::GetIrradianceSlot(0)));
  CRender::CloseModule(loader);

  // With slot E empty (and slot C never pushed) the names stay unresolved.
  bool found = true;
  // found starts as true, so a false here was written by the resolver.
  EXPECT_EQ(CRender::ResolveShaderSymbol("spectexture", found), nullptr);
  EXPECT_FALSE(found);
  EXPECT_EQ(CRender::ResolveShaderSymbol("MultiPassScale", found), nullptr);
  EXPECT_FALSE(found);
  EXPECT_EQ(CRender::ResolveShaderSymbol("StadiumDimmer", found), CRender::GetShaderBlock(ShaderBlock::kColourScaleFactor));
  EXPECT_TRUE(found);
  CRender::ResolveShaderSymbol("NoSuchName", found);
  EXPECT_FALSE(found);
}

// Two routes lead to a texture: shape_RINK is "shape_" plus an entry name in the library's file,
// and ice is the name given to the loose texture. Both are made from sheet entry 0, so both words
// hold the same address.
TEST_F(RenderModel, ModulesBindRegisteredTextureNamesOnlyWhileTheLibraryIsRegistered) {
  const std::vector<uint32_t> sheet = sheet_fixture::Build(
      {{"RINK", sheet_fixture::RawImage(SHAPE_565, 4, 4, {0}), true, "", false, {}}});
  CTextureManager::Create(25, 5);
  CTextureLibrary library(1, 1);
  CTextureFile file(const_cast<uint32_t*>(sheet.data()), sheet_fixture::Bytes(sheet), false);
  CTexture loose;
  loose.Init(const_cast<Shape*>(FSH_entry(sheet.data(), 0)), "ice", false);
  library.SetFile(0, &file, false);
  library.SetTexture(0, &loose, false);
  CTextureManager::Get()->AddLibrary(&library);
  const std::string text = "section .data\nobject binds\n  word shape_RINK ice\nimport shape_RINK\nimport ice\n";
  ModuleImageBytes bound = BuildModule(text);
  DynamicLoader* loader = CRender::OpenModule(bound.data(), bound.size());
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(loader->GetStatus(), DynamicLoader::Status::kLoaded);
  void* binds = nullptr;
  ASSERT_TRUE(loader->GetAddr("", "binds", &binds));
  uint32_t words[2];
  std::memcpy(words, binds, sizeof words);
  const uint32_t entry = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(FSH_entry(sheet.data(), 0)));
  EXPECT_EQ(words[0], entry);
  EXPECT_EQ(words[1], entry);
  CRender::CloseModule(loader);

  // The library object still exists, but the manager no longer searches it. The module opens all
  // the same, with its imports unresolved.
  CTextureManager::Get()->RemoveLibrary(&library);
  ModuleImageBytes unbound = BuildModule(text);
  loader = CRender::OpenModule(unbound.data(), unbound.size());
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(loader->GetStatus(), DynamicLoader::Status::kIncomplete);
  CRender::CloseModule(loader);
  CTextureManager::Destroy();
}

}  // namespace
