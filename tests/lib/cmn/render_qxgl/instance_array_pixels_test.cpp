// Instance arrays drawn through the render facade on the host's device: the
// default data's crowd figure, a hundred times in a grid, with the render
// methods the facade loads from the game folder.
#include <gtest/gtest.h>

#include <cstring>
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

namespace {

constexpr int kSize = 128;
constexpr float kDistance = 28.0f;
constexpr int kColumns = 10;
constexpr int kInstances = 100;

class InstanceArrayPixels : public testing::Test {
 protected:
  void SetUp() override {
    StartFacadeGame(home, kSize);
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
    CRenderViewPort viewport(0, 0, kSize, kSize, 1, 1000, &camera, scene, 0, 0, 0);
    viewport.SetAspect(1.0f);
    viewport.Begin();
    viewport.Clear();
    viewport.RenderScene();
    viewport.End();
    return ReadLibraryBackBuffer(kSize);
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
  const float pixelsPerUnit = kSize / (2.0f * kDistance * 0.57735027f);
  int shirts = 0;
  for (int i = 0; i < kInstances; ++i) {
    const float x = 3.0f * static_cast<float>(i % kColumns) - 13.5f, y = 3.0f * static_cast<float>(i / kColumns) - 13.7f;
    const int px = static_cast<int>(kSize / 2 + x * pixelsPerUnit), py = static_cast<int>(kSize / 2 - y * pixelsPerUnit);
    const uint32_t pixel = pixels[static_cast<size_t>(py) * kSize + px];
    const bool red = (pixel >> 16 & 0xFF) > 0x80 && (pixel & 0xFF) < 0x60;
    shirts += red ? 1 : 0;
    EXPECT_TRUE(red) << "instance " << i << " at (" << px << ", " << py << "): " << std::hex << pixel;
  }
  EXPECT_EQ(shirts, kInstances);
  EXPECT_EQ(goldentest::CompareWithGolden("instance_grid", pixels, kSize), "");
}

// The device draws the run of a hundred instances in one driver call, the
// pixels those of the golden grid.
TEST_F(InstanceArrayPixels, AHundredInstancesAreOneDriverDraw) {
  ASSERT_NO_FATAL_FAILURE(PlaceGrid());
  const uint64_t before = QXGL::GetD3DDevice()->DriverDrawCalls();
  const std::vector<uint32_t> pixels = Frame(array);
  EXPECT_EQ(QXGL::GetD3DDevice()->DriverDrawCalls() - before, 1u);
  EXPECT_EQ(goldentest::CompareWithGolden("instance_grid", pixels, kSize), "");
}

}  // namespace
