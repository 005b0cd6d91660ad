// Models drawn on the host's device by the default data's methods, read back
// from the back buffer and compared with golden pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game_data_source.h"
#include "host/d3d8/direct3d.h"
#include "modgen/model_encoder.h"
#include "qxgl/back_buffer.h"
#include "qxgl/core/symbol_pool.h"
#include "qxgl/effects/effect.h"
#include "qxgl/loader/dynamic_loader.h"
#include "qxgl/loader/module_fixture.h"
#include "qxgl/math/irradiance.h"
#include "qxgl/methods/golden_png.h"
#include "qxgl/methods/render_method.h"
#include "qxgl/models/model.h"
#include "qxgl/models/model_fixture.h"
#include "qxgl/textures/tar.h"
#include "qxgl/views/view.h"
#include "shape_support.h"

namespace {

using namespace D3D8;
using modeltest::Translation;

constexpr int kSize = 64;
constexpr uint32_t kClear = 0xFF202020u;
// The skinned arm stands 2 units in front of the camera, its elbow in the middle.
constexpr float kDepth = -2.0f;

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

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The technique the effect of the module's method picked for slot 0.
int32_t SelectedTechnique(DynamicLoader& module, const char* method) {
  void* object = nullptr;
  if (!module.GetAddr("RenderMethod", method, &object) || !object) return -1;
  const QXGL::ETTObject* effect = static_cast<QXGL::RenderMethod*>(object)->Effect();
  return effect ? effect->GetSelectedTechniqueIndex(0) : -1;
}

class ModelPixels : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device.Init());
    context = OpenLibraryContext(device, kSize);
    ASSERT_NE(context, nullptr);
    methodImage = BuildModule(ReadGameDataSource("qxglrm.module.txt"));
    methods = std::make_unique<DynamicLoader>(methodImage.data(), methodImage.size(), nullptr);
    ASSERT_EQ(methods->GetStatus(), DynamicLoader::Status::kLoaded);
  }
  void TearDown() override {
    models.reset();
    methods.reset();
    device.Shutdown();
  }
  QXGL::Model* LoadModel(const std::string& modelText, const char* name) {
    return LoadModel(modelText, name, modelImage, models);
  }
  // The model's module into image and loader.
  static QXGL::Model* LoadModel(const std::string& modelText, const char* name, ModuleImageBytes& image,
                                std::unique_ptr<DynamicLoader>& loader) {
    std::string text, error;
    EXPECT_TRUE(modgen::ModelModuleText(modelText, name, &text, &error)) << error;
    image = BuildModule(text);
    loader = std::make_unique<DynamicLoader>(image.data(), image.size(), nullptr);
    EXPECT_EQ(loader->GetStatus(), DynamicLoader::Status::kLoaded);
    void* address = nullptr;
    EXPECT_TRUE(loader->GetAddr("Model", name, &address));
    auto* model = static_cast<QXGL::Model*>(address);
    EXPECT_TRUE(model && model->Accepted());
    return model;
  }
  static std::vector<uint32_t> Frame(QXGL::Model* model, const Matrix4& matrix = g_IdentityMatrix4) {
    D3D8::Device* d3d = QXGL::GetD3DDevice();
    d3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0);
    d3d->BeginScene();
    model->Render(matrix);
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

// The default data's skinned arm, bent at the elbow, drawn by device
// skinning and by software skinning: both pictures match each other and the
// golden. Bone 0 stays; bone 1 turns the forearm 60 degrees about the elbow
// (M x v: the translation column is empty, the elbow is the origin).
class SkinnedModel : public ModelPixels {
 protected:
  void SetUp() override {
    ModelPixels::SetUp();
    bones[0] = bones[1] = g_IdentityMatrix4;
    const float c = std::cos(kPi / 3), s = std::sin(kPi / 3);
    bones[1].m[0] = c, bones[1].m[1] = -s, bones[1].m[4] = s, bones[1].m[5] = c;
    ASSERT_NE(QXGL::GlobalSymbolPool().Add("QXGLAnimationBuffer", bones), nullptr);
    // The software form draws lit: a light of 1 from every side leaves its
    // colours as the device form's unlit ones.
    for (float& channel : light.entries[QXGL::IrradianceSet::kConstant]) channel = 1.0f;
    ASSERT_NE(QXGL::GlobalSymbolPool().Add("gpIrradiance", &light), nullptr);
  }
  void TearDown() override {
    softwareModule.reset();
    deviceModule.reset();
    QXGL::GlobalSymbolPool().Remove("gpIrradiance");
    QXGL::GlobalSymbolPool().Remove("QXGLAnimationBuffer");
    ModelPixels::TearDown();
  }

  // The arm drawn by its device form and by its software form: the bent arm
  // of the golden both times.
  void ExpectTheBentArm(const std::string& arm);

  static constexpr float kPi = 3.14159265358979f;
  Matrix4 bones[2];
  QXGL::IrradianceSet light{};
  ModuleImageBytes deviceImage, softwareImage;
  std::unique_ptr<DynamicLoader> deviceModule, softwareModule;
};

void SkinnedModel::ExpectTheBentArm(const std::string& arm) {
  QXGL::Model* onDevice = LoadModel(arm, "arm", deviceImage, deviceModule);
  QXGL::Model* onProcessor =
      LoadModel(Replaced(Replaced(arm, "model arm", "model arm_cpu"), "arm_skin device", "arm_cpu_skin software"),
           "arm_cpu", softwareImage, softwareModule);
  ASSERT_TRUE(onDevice && onProcessor);
  EXPECT_EQ(SelectedTechnique(*deviceModule, "arm_skin"), 0) << "llvmpipe runs the vertex shader";

  QXGL::View* view = context->CreateView();
  ASSERT_NE(view, nullptr);
  view->SetViewport(0, 0, kSize, kSize, 0, 1);
  view->SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
  view->Begin();
  const std::vector<uint32_t> device = Frame(onDevice, Translation(0, 0, kDepth));
  const std::vector<uint32_t> software = Frame(onProcessor, Translation(0, 0, kDepth));
  view->End();
  ASSERT_EQ(device.size(), static_cast<size_t>(kSize * kSize));

  size_t covered = 0;
  for (uint32_t pixel : device) covered += (pixel & 0xFFFFFF) != (kClear & 0xFFFFFF);
  EXPECT_GT(covered, 100u) << "the device drew its arm";
  // The forearm turned up: its end lies above the elbow, none of it where
  // the straight arm would be.
  const auto at = [&](const std::vector<uint32_t>& frame, float x, float y) {
    const int column = static_cast<int>(kSize / 2 + kSize / 2 * x / -kDepth);
    const int row = static_cast<int>(kSize / 2 - kSize / 2 * y / -kDepth);
    return frame[size_t(row) * kSize + column] & 0xFFFFFF;
  };
  EXPECT_EQ(at(device, 0.35f, 0.7f), 0x4040D0u) << "the bent forearm";
  EXPECT_EQ(at(device, 0.8f, 0.0f), kClear & 0xFFFFFF) << "not the straight one";
  EXPECT_EQ(at(device, -0.7f, 0.0f), 0xD04040u) << "the upper arm";
  EXPECT_LE(goldentest::DifferingPixels(device, software), 4u) << "the two forms draw the same arm";
  EXPECT_EQ(goldentest::CompareWithGolden("skinned_elbow", device, kSize), "");
}

TEST_F(SkinnedModel, DeviceAndSoftwareSkinningDrawTheSameBentArm) { ExpectTheBentArm(ReadGameDataSource("arm.model.txt")); }

// The same arm with a palette of every kind: the straight upper arm a
// three-matrix entry, the blends near the elbow two-matrix entries, the
// forearm a one-matrix entry (which the palette holds transposed).
TEST_F(SkinnedModel, ThreeTwoAndOneMatrixEntriesDrawTheSameArmOnTheDevice) {
  std::string arm = Replaced(ReadGameDataSource("arm.model.txt"), "palette 0 5 0\nentry 0 1 1 0\n",
                             "palette 1 3 1\nentry 0 0.5 1 0 0 0.5\n");
  arm = Replaced(arm, "entry 1 1 0 0\n", "entry 1 1\n");
  ASSERT_NE(arm.find("palette 1 3 1"), std::string::npos);
  ASSERT_NE(arm.find("entry 1 1\n"), std::string::npos);
  ExpectTheBentArm(arm);
}

// "tile" draws a quad through the default "TexturedLit" with the TARs of
// texture group "skin", one per variation, lit from the camera.
constexpr char kTile[] = R"(
model tile
variations 2
texture skin red grn
geoprim TexturedLit
state SetCullEnable=0
tars skin
floats 0 0 0 0  0 0 0 0  1 0 0 0  1 1 1 1  0 0 0 0  0 0 0 0  0 0 0 0
vertices
vertex -1 -1 -2 0 0 1 0xFFFFFFFF 0 1
vertex 1 -1 -2 0 0 1 0xFFFFFFFF 1 1
vertex -1 1 -2 0 0 1 0xFFFFFFFF 0 0
vertex 1 1 -2 0 0 1 0xFFFFFFFF 1 0
indices 0 1 2 1 3 2
library QXGL::ViewPort::gpModelMatrix
library QXGL::ViewPort::gpViewMatrix
library QXGL::ViewPort::gpProjectionMatrix
)";

// The variation index the model publishes picks the TAR the method binds:
// each variation's TAR shows its own texture.
TEST_F(ModelPixels, TheVariationIndexPicksTheTextureTheMethodDraws) {
  QXGL::Model* tile = LoadModel(kTile, "tile");
  ASSERT_NE(tile, nullptr);
  Shape* red = filledShape(4, 4, 32, [](int, int) { return pixel8888(255, 220, 30, 30); });
  Shape* green = filledShape(4, 4, 32, [](int, int) { return pixel8888(255, 30, 220, 30); });
  ASSERT_TRUE(red && green);
  tile->variationIndex = 0;
  tile->SetGroupShapeByName("skin", red);
  tile->variationIndex = 1;
  tile->SetGroupShapeByName("skin", green);
  QXGL::View* view = context->CreateView();
  ASSERT_NE(view, nullptr);
  view->SetViewport(0, 0, kSize, kSize, 0, 1);
  view->SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
  view->Begin();
  std::vector<uint32_t> frames[2];
  for (uint32_t variation = 0; variation < 2; ++variation) {
    tile->variationIndex = variation;
    frames[variation] = Frame(tile);
  }
  view->End();
  const size_t middle = kSize / 2 * kSize + kSize / 2;
  ASSERT_EQ(frames[1].size(), static_cast<size_t>(kSize * kSize));
  EXPECT_EQ(frames[0][middle] & 0xFFFFFF, 0xDC1E1Eu) << std::hex << frames[0][middle];
  EXPECT_EQ(frames[1][middle] & 0xFFFFFF, 0x1EDC1Eu) << std::hex << frames[1][middle];
  // The TARs leave the shapes before they go.
  tile->variationIndex = 0;
  tile->SetGroupShapeByName("skin", nullptr);
  tile->variationIndex = 1;
  tile->SetGroupShapeByName("skin", nullptr);
  SHAPE_free(red);
  SHAPE_free(green);
}

}  // namespace
