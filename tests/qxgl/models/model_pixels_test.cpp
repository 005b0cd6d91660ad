// Models drawn on the host's device by the default data's methods, read back
// from the back buffer and compared with golden pictures.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/d3d8/direct3d.h"
#include "modgen/model_encoder.h"
#include "qxgl/back_buffer.h"
#include "qxgl/loader/dynamic_loader.h"
#include "qxgl/loader/module_fixture.h"
#include "qxgl/methods/golden_png.h"
#include "qxgl/models/model.h"
#include "qxgl/views/view.h"

namespace {

using namespace D3D8;

constexpr int kSize = 64;
constexpr uint32_t kClear = 0xFF202020u;

std::string ReadData(const std::string& name) {
  std::ifstream file(std::string(GELVARO_DATA_DIR) + "/gamedata/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// "probe" has one small triangle 10 units behind the camera; its product
// chain holds a quad 5 units in front of it.
constexpr char kProbe[] = R"(
model face local
matrix 1 0 0 0  0 1 0 0  0 0 1 0  0 0 -5 1
geoprim VertexColour
state SetCullEnable=0
vertices
vertex -2 -2 0 0xFF40C040
vertex 2 -2 0 0xFF40C040
vertex 2 2 0 0xFFC0C040
vertex -2 2 0 0xFFC0C040
indices 0 1 2 0 2 3
library QXGL::ViewPort::gpModelMatrix
library QXGL::ViewPort::gpViewMatrix
library QXGL::ViewPort::gpProjectionMatrix

model probe
geoprim VertexColour
state SetCullEnable=0
vertices
vertex 0 0 10 0xFFFF0000
vertex 0.1 0 10 0xFFFF0000
vertex 0 0.1 10 0xFFFF0000
indices 0 1 2
library QXGL::ViewPort::gpModelMatrix
library QXGL::ViewPort::gpViewMatrix
library QXGL::ViewPort::gpProjectionMatrix
child product face
)";

class ModelPixels : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device.Init());
    context = OpenLibraryContext(device, kSize);
    ASSERT_NE(context, nullptr);
    methodImage = BuildModule(ReadData("qxglrm.module.txt"));
    methods = std::make_unique<DynamicLoader>(methodImage.data(), methodImage.size(), nullptr);
    ASSERT_EQ(methods->GetStatus(), DynamicLoader::Status::kLoaded);
  }
  void TearDown() override {
    models.reset();
    methods.reset();
    device.Shutdown();
  }
  QXGL::Model* LoadModel(const std::string& modelText, const char* name) {
    std::string text, error;
    EXPECT_TRUE(modgen::ModelModuleText(modelText, name, &text, &error)) << error;
    modelImage = BuildModule(text);
    models = std::make_unique<DynamicLoader>(modelImage.data(), modelImage.size(), nullptr);
    EXPECT_EQ(models->GetStatus(), DynamicLoader::Status::kLoaded);
    void* address = nullptr;
    EXPECT_TRUE(models->GetAddr("Model", name, &address));
    auto* model = static_cast<QXGL::Model*>(address);
    EXPECT_TRUE(model && model->Accepted());
    return model;
  }
  static std::vector<uint32_t> Frame(QXGL::Model* model) {
    D3D8::Device* d3d = QXGL::GetD3DDevice();
    d3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
    d3d->BeginScene();
    model->Render(g_IdentityMatrix4);
    d3d->EndScene();
    return ReadLibraryBackBuffer(kSize);
  }

  QXGL::Device device;
  QXGL::DeviceContext* context = nullptr;
  ModuleImageBytes methodImage, modelImage;
  std::unique_ptr<DynamicLoader> methods, models;
};

// A model whose sphere lies behind the camera is skipped with its children
// by a culling view; without culling its child's quad is drawn.
TEST_F(ModelPixels, ASphereBehindTheCameraIsSkippedWithItsChildrenOnlyByACullingView) {
  QXGL::Model* probe = LoadModel(kProbe, "probe");
  ASSERT_NE(probe, nullptr);
  QXGL::View* view = context->CreateView();
  ASSERT_NE(view, nullptr);
  view->SetViewport(0, 0, kSize, kSize, 0, 1);
  view->SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
  view->Begin();
  view->cull = 1;
  const std::vector<uint32_t> culled = Frame(probe);
  view->cull = 0;
  const std::vector<uint32_t> drawn = Frame(probe);
  view->End();
  ASSERT_EQ(culled.size(), static_cast<size_t>(kSize * kSize));
  ASSERT_EQ(drawn.size(), culled.size());
  const size_t middle = kSize / 2 * kSize + kSize / 2;
  EXPECT_EQ(culled[middle] & 0xFFFFFF, kClear & 0xFFFFFF) << "nothing drawn";
  for (uint32_t pixel : culled) ASSERT_EQ(pixel & 0xFFFFFF, kClear & 0xFFFFFF);
  EXPECT_NE(drawn[middle] & 0xFFFFFF, kClear & 0xFFFFFF) << "the child's quad covers the middle";
  EXPECT_EQ(drawn[0] & 0xFFFFFF, kClear & 0xFFFFFF) << "and leaves the corners";
  EXPECT_EQ(goldentest::CompareWithGolden("cull_child_quad", drawn, kSize), "");
}

}  // namespace
