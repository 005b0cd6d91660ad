// Models written by modgen's model encoder, loaded against the method module
// they import and drawn on the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>

#include "game_data_source.h"
#include "model_fixture.h"
#include "modgen/model_encoder.h"
#include "qxgl/models/model.h"

namespace {

using modeltest::ModelTest;

// The parts have 3, 6 and 9 vertices so that a draw can be recognised by its count. The upper
// part's first two vertices set the box, and the other points lie inside it.
constexpr char kArm[] = R"(
model hand local
part finger
geoprim Draw
vertices
vertex 0 0 0
vertex 1 0 0
vertex 0 1 0
library QXGL::ViewPort::gpModelMatrix

model arm
variations 2
variation 1
part upper
geoprim Draw
vertices
vertex -1 -2 -3
vertex 3 2 1
vertex 1 0 -1
vertex 1 0 -1
vertex 1 0 -1
vertex 1 0 -1
library QXGL::ViewPort::gpModelMatrix
part lower off
geoprim Draw
vertices
vertex 0 0 0
vertex 0 0 0
vertex 0 0 0
vertex 0 0 0
vertex 0 0 0
vertex 0 0 0
vertex 0 0 0
vertex 0 0 0
vertex 0 0 0
library QXGL::ViewPort::gpModelMatrix
texture skin ab cd
texture skin ef
child same hand
)";

class EncodedModelTest : public ModelTest {
 protected:
  // The model module imports from the method module, so it is released before the base class drops
  // the loader of that one.
  void TearDown() override {
    models.reset();
    ModelTest::TearDown();
  }
  // The fixture's method module, then the model text's module against it.
  QXGL::Model* LoadArm() {
    // Loading no models still gives the Draw method that the encoded model imports.
    EXPECT_TRUE(Load({}));
    std::string text, error;
    EXPECT_TRUE(modgen::ModelModuleText(kArm, "arm", &text, &error)) << error;
    modelImage = BuildModule(text);
    models = std::make_unique<DynamicLoader>(modelImage.data(), modelImage.size(), nullptr);
    EXPECT_EQ(models->GetStatus(), DynamicLoader::Status::kLoaded);
    void* address = nullptr;
    EXPECT_FALSE(models->GetAddr("Model", "hand", &address)) << "a local model has no symbol";
    EXPECT_TRUE(models->GetAddr("Model", "arm", &address));
    return static_cast<QXGL::Model*>(address);
  }

  // Declared before the loader that works on its bytes, so it is destroyed after it.
  ModuleImageBytes modelImage;
  std::unique_ptr<DynamicLoader> models;
};

TEST_F(EncodedModelTest, TheRecordHoldsItsBoxSphereAndVariation) {
  QXGL::Model* arm = LoadArm();
  ASSERT_NE(arm, nullptr);
  ASSERT_TRUE(arm->Accepted());
  // The centre is the middle of the box: (-1 + 3) / 2 = 1, (-2 + 2) / 2 = 0, (-3 + 1) / 2 = -1.
  const float low[] = {-1, -2, -3}, high[] = {3, 2, 1}, centre[] = {1, 0, -1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(arm->boxMinimum[i], low[i]) << i;
    EXPECT_EQ(arm->boxMaximum[i], high[i]) << i;
  }
  EXPECT_EQ(arm->sphereCentre.x, centre[0]);
  EXPECT_EQ(arm->sphereCentre.y, centre[1]);
  EXPECT_EQ(arm->sphereCentre.z, centre[2]);
  // The box corners are 2 away on each axis, so the radius is the root of 4 + 4 + 4 = 12. It may
  // be rounded up a little but not down, or a corner would fall outside the sphere.
  EXPECT_GE(arm->sphereRadius, std::sqrt(12.0f));
  EXPECT_NEAR(arm->sphereRadius, std::sqrt(12.0f), 1e-5f);
  EXPECT_EQ(arm->variationCount, 2u);
  EXPECT_EQ(arm->variationIndex, 1u);
}

TEST_F(EncodedModelTest, PartsTexturesAndChildrenDrawAsWritten) {
  QXGL::Model* arm = LoadArm();
  ASSERT_TRUE(arm && arm->Accepted());
  ASSERT_NE(arm->FindPart("upper"), nullptr);
  // Byte 2 of a part's four-byte record is its switch: 1 for on, 0 for off.
  EXPECT_EQ(arm->FindPart("upper")[2], 1);
  ASSERT_NE(arm->FindPart("lower"), nullptr);
  EXPECT_EQ(arm->FindPart("lower")[2], 0);
  const QXGL::TextureGroup skin = arm->FindTextureGroup("skin");
  // Both texture lines carry the name skin and form one group with an entry for each line.
  EXPECT_EQ(skin.count, 2u);
  EXPECT_STREQ(skin.name, "skin");
  EXPECT_EQ(skin.variation, 1);
  ClearLogs();
  // The lower part is switched off; the hand follows in the same-matrix chain.
  arm->Render(g_IdentityMatrix4);
  // The 6 vertices of the upper part and the 3 of the hand; a 9 here would mean that the
  // switched-off part was drawn.
  EXPECT_EQ(Drawn(), (std::vector<uint32_t>{6, 3}));
}

// The default data's marker against the default method module: the plate
// and the dot of its product chain each draw their two triangles.
TEST_F(EncodedModelTest, TheDefaultMarkerLoadsAgainstTheDefaultMethodsAndDraws) {
  // Fills the fixture's own image and loader instead of calling Load, so the usual teardown order
  // still applies.
  image = BuildModule(ReadGameDataSource("qxglrm.module.txt"));
  loader = std::make_unique<DynamicLoader>(image.data(), image.size(), nullptr);
  ASSERT_EQ(loader->GetStatus(), DynamicLoader::Status::kLoaded);
  std::string text, error;
  ASSERT_TRUE(modgen::ModelModuleText(ReadGameDataSource("marker.model.txt"), "marker", &text, &error)) << error;
  modelImage = BuildModule(text);
  models = std::make_unique<DynamicLoader>(modelImage.data(), modelImage.size(), nullptr);
  ASSERT_EQ(models->GetStatus(), DynamicLoader::Status::kLoaded);
  void* address = nullptr;
  ASSERT_TRUE(models->GetAddr("Model", "marker", &address));
  auto* marker = static_cast<QXGL::Model*>(address);
  ASSERT_TRUE(marker->Accepted());
  ClearLogs();
  marker->Render(g_IdentityMatrix4);
  size_t triangles = 0;
  // Drawn counts only DrawPrimitive calls, while this model draws with indices, so the primitive
  // counts are added up here: 2 + 2 = 4.
  for (const qxgltest::FakeDeviceCall& call : modeltest::Log().calls)
    if (call.name == "DrawIndexedPrimitive") triangles += call.b;
  EXPECT_EQ(triangles, 4u);
}

}  // namespace
