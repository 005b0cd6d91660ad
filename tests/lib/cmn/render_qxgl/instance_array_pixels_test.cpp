// Instance arrays drawn through the render facade on the host's device: the
// default data's crowd figure, a hundred times in a grid, with the render
// methods the facade loads from the game folder.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "cmn/render_qxgl/render_allocator.h"
#include "facade_game.h"
#include "lib/cmn/render_qxgl/instance_array.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "modgen/model_encoder.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "qxgl/back_buffer.h"
#include "qxgl/loader/module_fixture.h"
#include "qxgl/methods/golden_png.h"
#include "qxgl/models/model.h"
#include "shape_support.h"

namespace {

constexpr int kArrayTargetSize = 128;
constexpr float kDistance = 28.0f;
constexpr int kColumns = 10;
constexpr int kInstances = 100;

class InstanceArrayPixels : public testing::Test {
 protected:
  void SetUp() override {
    StartFacadeGame(home, kArrayTargetSize);
    std::string text, error;
    ASSERT_TRUE(modgen::ModelModuleText(ReadGameDataSource("crowd.model.txt"), "crowd", &text, &error)) << error;
    ModuleImageBytes module = BuildModule(text);
    image = MEM_alloc("crowd", static_cast<int32_t>(module.size()), 0);
    ASSERT_NE(image, nullptr);
    std::memcpy(image, module.data(), module.size());
    model = RENDER_New<CRenderFastModel>("CRenderFastModel", "crowd", image, static_cast<uint32_t>(module.size()), true);
    probe = RENDER_New<CRenderObjFastModel>("CRenderFastModel", model);
    ASSERT_NE(probe->GetModel(0), nullptr);
  }
  void TearDown() override {
    CRenderObj::Delete(array);
    CRenderObj::Delete(probe);
    RENDER_Delete(model);
    StopFacadeGame();
  }
  // The grid seen from +z through a viewport of the whole screen.
  std::vector<uint32_t> Frame(CRenderObj* scene) {
    CRenderCamera camera;
    Matrix4 view = g_IdentityMatrix4;
    view(3, 0) = 13.5f;
    view(3, 1) = 13.5f;
    view(3, 2) = kDistance;
    view.Invert();
    camera.SetMatrix(view);
    CRenderViewPort viewport(0, 0, kArrayTargetSize, kArrayTargetSize, 1, 1000, &camera, scene, 0, 0, 0);
    viewport.SetAspect(1.0f);
    viewport.Begin();
    viewport.Clear();
    viewport.RenderScene();
    viewport.End();
    return ReadLibraryBackBuffer(kArrayTargetSize);
  }

  TempHome home;
  void* image = nullptr;
  CRenderFastModel* model = nullptr;
  // The array of a hundred crowd figures, 3 units apart in rows of ten.
  void PlaceGrid() {
  ASSERT_TRUE(InstanceArray::InitStorage(kInstances));
  ASSERT_NE(InstanceArray::CreateDrawSet(0, probe->GetModel(0), 0), nullptr);
  array = RENDER_New<InstanceArray>("InstanceArray");
  array->BeginInstances(kInstances);
  for (int i = 0; i < kInstances; ++i)
    array->SetTransform(i, 3.0f * static_cast<float>(i % kColumns), 3.0f * static_cast<float>(i / kColumns), 0.0f, 0.0f,
                        1.0f, 0.0f);
  }

  CRenderObjFastModel* probe = nullptr;
  InstanceArray* array = nullptr;
};

TEST_F(InstanceArrayPixels, AHundredInstancesOfTheCrowdFigureEachDrawWhereTheirTransformPutsThem) {
  ASSERT_NO_FATAL_FAILURE(PlaceGrid());
  const std::vector<uint32_t> pixels = Frame(array);
  // Each figure's red shirt lies where its own transform put it: the view's
  // 60 degrees span 2 x 28 x tan 30 units over the 128 pixels.
  const float pixelsPerUnit = kArrayTargetSize / (2.0f * kDistance * 0.57735027f);
  int shirts = 0;
  for (int i = 0; i < kInstances; ++i) {
    const float x = 3.0f * static_cast<float>(i % kColumns) - 13.5f, y = 3.0f * static_cast<float>(i / kColumns) - 13.7f;
    const int px = static_cast<int>(kArrayTargetSize / 2 + x * pixelsPerUnit), py = static_cast<int>(kArrayTargetSize / 2 - y * pixelsPerUnit);
    const uint32_t pixel = pixels[static_cast<size_t>(py) * kArrayTargetSize + px];
    const bool red = (pixel >> 16 & 0xFF) > 0x80 && (pixel & 0xFF) < 0x60;
    shirts += red ? 1 : 0;
    EXPECT_TRUE(red) << "instance " << i << " at (" << px << ", " << py << "): " << std::hex << pixel;
  }
  EXPECT_EQ(shirts, kInstances);
  EXPECT_EQ(goldentest::CompareWithGolden("instance_grid", pixels, kArrayTargetSize), "");
}

// The device draws the run of a hundred instances in one driver call, the
// pixels those of the golden grid.
TEST_F(InstanceArrayPixels, AHundredInstancesAreOneDriverDraw) {
  ASSERT_NO_FATAL_FAILURE(PlaceGrid());
  const uint64_t before = QXGL::GetD3DDevice()->DriverDrawCalls();
  const std::vector<uint32_t> pixels = Frame(array);
  EXPECT_EQ(QXGL::GetD3DDevice()->DriverDrawCalls() - before, 1u);
  EXPECT_EQ(goldentest::CompareWithGolden("instance_grid", pixels, kArrayTargetSize), "");
}

// A quad drawn by "TexturedTinted" of the render methods: a quarter of the
// texture group "atlas" (UVs 0 to 0.5), its colour and texture matrix the
// model parameters an instance array fills per instance.
constexpr char kTintedTile[] = R"(
model tile
texture atlas ATLS
geoprim TexturedTinted
state SetCullEnable=0
tars atlas
floats 1 1 1 1
parameter Coordinate4::ColourScale
floats 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1
parameter Matrix::UVMatrix
vertices
vertex -1.2 -1.2 0 0xFFFFFFFF 0 0.5
vertex 1.2 -1.2 0 0xFFFFFFFF 0.5 0.5
vertex -1.2 1.2 0 0xFFFFFFFF 0 0
vertex 1.2 1.2 0 0xFFFFFFFF 0.5 0
indices 0 1 2 1 3 2
library QXGL::ViewPort::gpModelMatrix
library QXGL::ViewPort::gpViewMatrix
library QXGL::ViewPort::gpProjectionMatrix
)";

constexpr int kAtlasSide = 16;
// The atlas's four 8 x 8 cells, (u, v) offsets (0, 0), (0.5, 0), (0, 0.5), (0.5, 0.5).
constexpr uint32_t kCells[4] = {0xFFFFFF, 0xFF4020, 0x40FF80, 0x6080FF};

class TintedInstancePixels : public InstanceArrayPixels {
 protected:
  void SetUp() override {
    InstanceArrayPixels::SetUp();
    std::string text, error;
    ASSERT_TRUE(modgen::ModelModuleText(kTintedTile, "tile", &text, &error)) << error;
    ModuleImageBytes module = BuildModule(text);
    tileImage = MEM_alloc("tile", static_cast<int32_t>(module.size()), 0);
    ASSERT_NE(tileImage, nullptr);
    std::memcpy(tileImage, module.data(), module.size());
    tileModel = RENDER_New<CRenderFastModel>("CRenderFastModel", "tile", tileImage,
                                             static_cast<uint32_t>(module.size()), true);
    tileProbe = RENDER_New<CRenderObjFastModel>("CRenderFastModel", tileModel);
    ASSERT_NE(tileProbe->GetModel(0), nullptr);
    atlas = filledShape(kAtlasSide, kAtlasSide, 32, [](int x, int y) {
      return 0xFF000000u | kCells[(x >= kAtlasSide / 2 ? 1 : 0) + (y >= kAtlasSide / 2 ? 2 : 0)];
    });
    ASSERT_NE(atlas, nullptr);
    tileProbe->GetModel(0)->SetGroupShapeByName("atlas", atlas);
  }
  void TearDown() override {
    CRenderObj::Delete(figures);
    CRenderObj::Delete(scene);
    if (tileProbe && tileProbe->GetModel(0)) tileProbe->GetModel(0)->SetGroupShapeByName("atlas", nullptr);
    if (atlas) SHAPE_free(atlas);
    CRenderObj::Delete(tileProbe);
    RENDER_Delete(tileModel);
    InstanceArrayPixels::TearDown();
  }

  void* tileImage = nullptr;
  CRenderFastModel* tileModel = nullptr;
  CRenderObjFastModel* tileProbe = nullptr;
  Shape* atlas = nullptr;
  CRenderObjGroup* scene = nullptr;
  InstanceArray* figures = nullptr;
};

// A hundred tiles in a grid, each with a colour and an atlas cell of its own
// drawn at random, then the crowd figures of the default data in front of
// them: every tile shows its cell scaled by its colour, and the figures
// drawn after the run keep their own shirt colours.
TEST_F(TintedInstancePixels, EveryInstanceShowsItsOwnCellInItsOwnColour) {
  ASSERT_TRUE(InstanceArray::InitStorage(2 * kInstances));
  const InstanceArray::Storage& storage = InstanceArray::GetStorage();
  InstanceArray::DrawSet* tiles = InstanceArray::CreateDrawSet(0, tileProbe->GetModel(0), 0);
  ASSERT_NE(tiles, nullptr);
  tiles->AddVariable("Coordinate4::ColourScale", storage.colours, 0);
  tiles->AddVariable("Matrix::UVMatrix", storage.textureMatrices, 0);
  ASSERT_NE(InstanceArray::CreateDrawSet(1, probe->GetModel(0), 0), nullptr);
  array = RENDER_New<InstanceArray>("InstanceArray");
  array->BeginInstances(kInstances);
  std::mt19937 random(68);
  std::uniform_int_distribution<int> cellOf(0, 3), eighths(1, 8);
  int cells[kInstances];
  uint32_t factors[kInstances][3];
  for (int i = 0; i < kInstances; ++i) {
    array->SetTransform(i, 3.0f * static_cast<float>(i % kColumns), 3.0f * static_cast<float>(i / kColumns), 0.0f,
                        0.0f, 1.0f, 0.0f);
    cells[i] = cellOf(random);
    array->SetUVOffset(i, 0.5f * static_cast<float>(cells[i] & 1), 0.5f * static_cast<float>(cells[i] >> 1));
    float colour[3];
    for (int c = 0; c < 3; ++c) {
      const int eighth = eighths(random);
      colour[c] = static_cast<float>(eighth) / 8.0f;
      // The texture factor's byte: 255 x the colour, truncated.
      factors[i][c] = static_cast<uint32_t>(255 * eighth / 8);
    }
    array->SetInstanceColour(i, Vector4{colour[0], colour[1], colour[2], 1.0f});
  }
  // Ten crowd figures at half size drawn after the tiles, a unit in front
  // of the grid, between its fifth and sixth rows.
  figures = RENDER_New<InstanceArray>("InstanceArray");
  figures->drawSet = 1;
  figures->BeginInstances(kColumns);
  for (int i = 0; i < kColumns; ++i)
    figures->SetTransform(i, 3.0f * static_cast<float>(i) + 1.5f, 13.5f, 1.0f, 0.0f, 0.5f, 0.0f);
  scene = RENDER_New<CRenderObjGroup>("CRenderObjGroup");
  scene->Append(array);
  scene->Append(figures);
  const std::vector<uint32_t> pixels = Frame(scene);

  const float pixelsPerUnit = kArrayTargetSize / (2.0f * kDistance * 0.57735027f);
  // The pixel of the point (x, y, z) seen from the camera at z kDistance.
  const auto at = [&](float x, float y, float z = 0.0f) {
    const float scale = pixelsPerUnit * kDistance / (kDistance - z);
    const int px = static_cast<int>(kArrayTargetSize / 2 + (x - 13.5f) * scale);
    const int py = static_cast<int>(kArrayTargetSize / 2 - (y - 13.5f) * scale);
    return pixels[static_cast<size_t>(py) * kArrayTargetSize + px] & 0xFFFFFF;
  };
  for (int i = 0; i < kInstances; ++i) {
    const uint32_t pixel = at(3.0f * static_cast<float>(i % kColumns), 3.0f * static_cast<float>(i / kColumns));
    for (int c = 0; c < 3; ++c) {
      const int shift = 16 - 8 * c;
      const uint32_t texel = kCells[cells[i]] >> shift & 0xFF;
      const int expected = static_cast<int>((texel * factors[i][c] + 127) / 255);
      EXPECT_NEAR(static_cast<int>(pixel >> shift & 0xFF), expected, 2)
          << "instance " << i << " channel " << c << ": " << std::hex << pixel;
    }
  }
  // The figures' red shirts (at half size 0.1 below their placement).
  for (int i = 0; i < kColumns; ++i) {
    const uint32_t shirt = at(3.0f * static_cast<float>(i) + 1.5f, 13.4f, 1.0f);
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(static_cast<int>(shirt >> shift & 0xFF), static_cast<int>(0xC02020u >> shift & 0xFF), 2)
          << "figure " << i << ": " << std::hex << shirt;
  }
  EXPECT_EQ(goldentest::CompareWithGolden("instance_grid_tinted", pixels, kArrayTargetSize), "");
}

}  // namespace
