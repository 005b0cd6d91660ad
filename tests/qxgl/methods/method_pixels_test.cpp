/*
 * Draws small generated meshes through render methods on the host's real device and judges the
 * pixels read back, mostly against stored golden pictures. The fixture opens the device, then the
 * library context, then a checker texture; each test fills an argument block in the method's own
 * slot order and passes it to Draw, which clears, resets the transforms, runs the method inside a
 * scene and returns the back buffer. The fixed-function variants and the shader techniques are
 * held to the same goldens, so a change in either path shows up as a difference between them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "host/d3d8/direct3d.h"
#include "platform/math/vecmath.h"
#include "qxgl/back_buffer.h"
#include "qxgl/device/device.h"
#include "qxgl/device/device_context.h"
#include "qxgl/effects/effect.h"
#include "qxgl/loader/dynamic_loader.h"
#include "qxgl/loader/module_fixture.h"
#include "qxgl/methods/golden_png.h"
#include "qxgl/methods/method_fixture.h"
#include "qxgl/state/geo_prim_state.h"
#include "qxgl/textures/tar.h"
#include "shape_support.h"

namespace {

using namespace D3D8;
using methodtest::Arguments;

constexpr int kSize = 64;
constexpr int kGrid = 4;  // quads a side

// A generated mesh: a grid of kGrid x kGrid quads over [-0.8, 0.8] with a
// colour gradient and texture coordinates, vertices of stride floats.
struct Mesh {
  std::vector<float> vertices;
  std::vector<uint16_t> indices;
  uint32_t vertexCount = 0;

  // A vertex is three position floats, one colour and two floats per texture set, so strides of 4,
  // 6 and 8 go with 0, 1 and 2 sets. The grid gives 5 x 5 = 25 vertices and 16 quads x 6 = 96
  // indices.
  Mesh(uint32_t strideFloats, uint32_t textureSets) {
    for (int y = 0; y <= kGrid; ++y)
      for (int x = 0; x <= kGrid; ++x) {
        // u and v run from 0 to 1; v is flipped into y so that row 0 is the top: (0, 0) lands at
        // (-0.8, 0.8) and (1, 1) at (0.8, -0.8).
        const float u = static_cast<float>(x) / kGrid, v = static_cast<float>(y) / kGrid;
        std::vector<float> vertex = {-0.8f + 1.6f * u, 0.8f - 1.6f * v, 0.5f};
        // Red grows with u, green with v, and blue fades with u: the top left is 0xFF0000FF, the
        // centre 0xFF7F7F7F, the bottom right 0xFFFFFF00.
        const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(255 * u) << 16 |
                                static_cast<uint32_t>(255 * v) << 8 | static_cast<uint32_t>(255 * (1 - u));
        float colourBits;
        // The packed colour travels in a float slot, so its bits are copied; a numeric conversion
        // would store a different pattern.
        std::memcpy(&colourBits, &colour, 4);
        vertex.push_back(colourBits);
        // Coordinates reach 2, so the texture repeats twice across the mesh and relies on the wrap
        // mode chosen in SetUp.
        for (uint32_t set = 0; set < textureSets; ++set) vertex.insert(vertex.end(), {u * 2, v * 2});
        // Pads with zeros, or cuts, to the stride asked for; an unequal vertex length would shift
        // all the vertices after it.
        vertex.resize(strideFloats, 0.0f);
        vertices.insert(vertices.end(), vertex.begin(), vertex.end());
        ++vertexCount;
      }
    for (int y = 0; y < kGrid; ++y)
      for (int x = 0; x < kGrid; ++x) {
        // A row holds kGrid + 1 vertices, so the first quad uses 0, 1, 5 and 1, 6, 5.
        const auto at = [](int column, int row) { return static_cast<uint16_t>(row * (kGrid + 1) + column); };
        indices.insert(indices.end(), {at(x, y), at(x + 1, y), at(x, y + 1), at(x + 1, y), at(x + 1, y + 1),
                                       at(x, y + 1)});
      }
  }
};

// The model matrix: a turn of 20 degrees about z, scaled by 0.9.
Matrix4 ModelMatrix() {
  Matrix4 model{};
  const float angle = 20.0f * 3.14159265f / 180.0f;
  const float c = 0.9f * std::cos(angle), s = 0.9f * std::sin(angle);
  // Laid out for row vectors: x' = x * c - y * s and y' = x * s + y * c. With c about 0.846 and s
  // about 0.308, the corner (0.8, 0.8) goes to about (0.43, 0.92), still inside the clip range of
  // -1 to 1.
  const float values[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(model.m, values, sizeof values);
  return model;
}

Matrix4 Identity() {
  Matrix4 identity{};
  // Elements 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix stored flat.
  for (int i = 0; i < 4; ++i) identity.m[i * 5] = 1.0f;
  return identity;
}

// The host's own device: the built-in methods pick their shader
// techniques, their variants without vertex shaders the fixed-function ones.
class MethodPixels : public testing::Test {
 protected:
  // The order matters: the context is opened on an initialised device, and the texture is created
  // once the context is there. A failed ASSERT leaves SetUp early and skips the test body, but
  // TearDown still runs, which is why it tests its pointers.
  void SetUp() override {
    ASSERT_TRUE(device.Init());
    context = OpenLibraryContext(device, kSize);
    ASSERT_NE(context, nullptr);
    // Cells are 2 x 2 texels: texel (0, 0) is blue, texel (2, 0) nearly white. The lighting test
    // below depends on these colours.
    checker = filledShape(8, 8, 32, [](int x, int y) {
      return (x / 2 + y / 2) % 2 ? pixel8888(255, 240, 240, 240) : pixel8888(255, 30, 60, 200);
    });
    ASSERT_NE(checker, nullptr);
    texture = QXGL::TAR::CreateFromShape(checker);
    ASSERT_NE(texture, nullptr);
    texture->SetClampMode(QXGL::kWrap);
    // With culling off, no triangle is lost for its winding.
    state.SetCullEnable(0);
  }
  void TearDown() override {
    // The texture has to go while the device is still up.
    if (texture) QXGL::TAR::Delete(texture);
    device.Shutdown();
    if (checker) SHAPE_free(checker);
  }

  // The built-in method of that name with its vertex shaders dropped, so
  // that it runs its fixed-function technique; bound.
  std::unique_ptr<methodtest::TestMethod> FixedFunctionVariant(const char* methodName) {
    QXGL::RenderMethod* builtIn = QXGL::RenderMethod::FindBuiltIn(methodName);
    // An ASSERT can't be used in a function that returns a value, so the failure is recorded and
    // null returned.
    EXPECT_NE(builtIn, nullptr);
    if (!builtIn) return nullptr;
    std::vector<std::string> names;
    for (int32_t i = 0; i < builtIn->ParameterCount(); ++i) names.push_back(builtIn->parameterNames.get()[i].get());
    // The word before the block holds its size in bytes, so dividing by 4 gives the word count: 64
    // bytes would be 16 words.
    const uint32_t* description = builtIn->effectDescription.get();
    auto variant = std::make_unique<methodtest::TestMethod>(
        methodtest::SizedBlock(builtIn->program.get()),
        methodtest::WithoutVertexShaders(description, description[-1] / 4), names);
    variant->Bind();
    return variant;
  }

  std::vector<uint32_t> Draw(QXGL::RenderMethod* method, Arguments& arguments) {
    EXPECT_NE(method, nullptr);
    D3D8::Device* d3d = QXGL::GetD3DDevice();
    // The tests recognise untouched pixels by this 0x202020 background.
    d3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202020u, 1.0f, 0);
    // Techniques that set no transforms draw the mesh as it stands.
    const auto* neutral = reinterpret_cast<const D3D8::Matrix*>(&identity);
    // Transforms stay set on the device from one draw to the next, so without this reset a picture
    // could depend on what was drawn before it.
    for (TransformStateType transform : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) d3d->SetTransform(transform, neutral);
    d3d->BeginScene();
    if (method) method->Run(arguments.Block());
    d3d->EndScene();
    return ReadLibraryBackBuffer(kSize);
  }

  QXGL::Device device;
  QXGL::DeviceContext* context = nullptr;
  Shape* checker = nullptr;
  QXGL::TAR* texture = nullptr;
  QXGL::GeoPrimState state;
  Matrix4 model = ModelMatrix(), identity = Identity();
};

// Arguments of "Gouraud": Parameters, MVPMatrix, ModelMatrix, ViewMatrix,
// ProjectionMatrix, State, InterleavedVertices, Indices.
void GouraudArguments(Arguments& arguments, const Mesh& mesh, const Matrix4& model, const Matrix4& identity,
                      QXGL::GeoPrimState& state) {
  arguments.parameters = {static_cast<uint32_t>(mesh.indices.size()), mesh.vertexCount, 0, 0};
  // With identity view and projection the combined matrix equals the model matrix. The same value
  // can therefore serve both slots, and shader and fixed-function techniques place the mesh alike.
  arguments.Set(1, 1, &model);
  arguments.Set(2, 1, &model);
  arguments.Set(3, 1, &identity);
  arguments.Set(4, 1, &identity);
  arguments.Set(5, 1, &state);
  arguments.Set(6, mesh.vertexCount, mesh.vertices.data());
  arguments.Set(7, static_cast<uint32_t>(mesh.indices.size()), mesh.indices.data());
}

// Carries the same counts and matrices as the Gouraud block, but state and texture sit in slots 2
// and 3, ahead of the separate matrices. Slots go by position, so the two helpers can't be
// swapped.
void TextureArguments(Arguments& arguments, const Mesh& mesh, const Matrix4& model, const Matrix4& identity,
                      QXGL::GeoPrimState& state, QXGL::TAR* texture) {
  arguments.parameters = {static_cast<uint32_t>(mesh.indices.size()), mesh.vertexCount, 0, 0};
  arguments.Set(1, 1, &model);
  arguments.Set(2, 1, &state);
  arguments.Set(3, 1, texture);
  arguments.Set(4, 1, &model);
  arguments.Set(5, 1, &identity);
  arguments.Set(6, 1, &identity);
  arguments.Set(7, mesh.vertexCount, mesh.vertices.data());
  arguments.Set(8, static_cast<uint32_t>(mesh.indices.size()), mesh.indices.data());
}

TEST_F(MethodPixels, GouraudDrawsTheMeshAsTheGoldenShows) {
  const Mesh mesh(4, 0);
  Arguments arguments(8);
  GouraudArguments(arguments, mesh, model, identity, state);
  auto method = FixedFunctionVariant("Gouraud");
  ASSERT_NE(method->method->TechniqueProgram(0), nullptr);
  // The technique's first word is its set-up instruction, code 69, and the next is the technique
  // number: 1 here, where the unmodified built-in selects 0.
  EXPECT_EQ(QXGL::PCode::CodeOf(method->method->TechniqueProgram(0)[1 - 1]), 69u);
  EXPECT_EQ(method->method->TechniqueProgram(0)[1], 1u) << "the fixed-function technique";
  const std::vector<uint32_t> pixels = Draw(method->method.get(), arguments);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
  EXPECT_NE(pixels[32 * kSize + 32] & 0xFFFFFF, 0x202020u) << "the mesh covers the middle";
  // The mesh's top left corner turns to about (-0.92, 0.43), well below pixel (1, 1).
  EXPECT_EQ(pixels[1 * kSize + 1] & 0xFFFFFF, 0x202020u) << "the turned mesh leaves the corner clear";
  // An empty string means the picture matches; otherwise the text says what went wrong.
  EXPECT_EQ(goldentest::CompareWithGolden("gouraud", pixels, kSize), "");
}

TEST_F(MethodPixels, TextureDrawsTheMeshAsTheGoldenShows) {
  const Mesh mesh(6, 1);
  Arguments arguments(9);
  TextureArguments(arguments, mesh, model, identity, state, texture);
  auto method = FixedFunctionVariant("Texture");
  const std::vector<uint32_t> pixels = Draw(method->method.get(), arguments);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
  EXPECT_EQ(goldentest::CompareWithGolden("texture", pixels, kSize), "");
}

TEST_F(MethodPixels, TextureBlurDrawsTheMeshAsTheGoldenShows) {
  // Its fixed-function technique sets no transforms: the mesh is drawn as it stands.
  const Mesh mesh(8, 2);
  Arguments arguments(14);
  arguments.parameters = {static_cast<uint32_t>(mesh.indices.size()), mesh.vertexCount, 0, 0};
  arguments.Set(1, 1, &state);
  arguments.Set(2, 1, texture);
  const float offsets[4] = {0.01f, 0.0f, 0.0f, 0.01f}, weights[4] = {0.25f, 0.25f, 0.25f, 0.25f};
  arguments.Set(3, 1, &identity);
  arguments.Set(4, 1, offsets);
  arguments.Set(5, 1, offsets);
  // Slots 6 to 9 are BlurMatrix0 to BlurMatrix3.
  for (size_t matrix = 6; matrix <= 9; ++matrix) arguments.Set(matrix, 1, &identity);
  arguments.Set(10, 1, weights);
  arguments.Set(11, 1, weights);
  arguments.Set(12, mesh.vertexCount, mesh.vertices.data());
  arguments.Set(13, static_cast<uint32_t>(mesh.indices.size()), mesh.indices.data());
  auto method = FixedFunctionVariant("TextureBlur");
  const std::vector<uint32_t> pixels = Draw(method->method.get(), arguments);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
  EXPECT_EQ(goldentest::CompareWithGolden("texture_blur", pixels, kSize), "");
}

// The built-in methods run their shader techniques (vertex shaders of the
// 1.1 model, translated by the device) and give the fixed-function pictures.
TEST_F(MethodPixels, ShaderTechniquesGiveTheFixedFunctionPictures) {
  for (const char* name : {"Gouraud", "Texture"}) {
    QXGL::RenderMethod* method = QXGL::RenderMethod::FindBuiltIn(name);
    ASSERT_NE(method, nullptr);
    // Without this check a device that fell back to technique 1 would only compare the
    // fixed-function picture with its own golden.
    ASSERT_EQ(method->Effect()->GetSelectedTechniqueIndex(0), 0) << name << " picks its shader technique";
    const bool gouraud = std::string(name) == "Gouraud";
    const Mesh mesh(gouraud ? 4 : 6, gouraud ? 0 : 1);
    Arguments arguments(gouraud ? 8 : 9);
    if (gouraud) GouraudArguments(arguments, mesh, model, identity, state);
    else TextureArguments(arguments, mesh, model, identity, state, texture);
    const std::vector<uint32_t> pixels = Draw(method, arguments);
    EXPECT_EQ(goldentest::CompareWithGolden(gouraud ? "gouraud" : "texture", pixels, kSize, false), "") << name;
  }
}

TEST(GoldenPictures, ToleranceAllowsEdgesButNotAWrongPicture) {
  std::vector<uint32_t> a(kSize * kSize, 0xFF102030u), b = a;
  // 30 of 4096 pixels is about 0.7%.
  for (int i = 0; i < 30; ++i) b[i] = 0xFFFFFFFFu;  // under 1% of the pixels
  EXPECT_TRUE(goldentest::SimilarPictures(a, b));
  b[100] = 0xFF102030u + 20;  // within the channel tolerance
  EXPECT_TRUE(goldentest::SimilarPictures(a, b));
  // 200 of 4096 pixels is nearly 5%, and black is 48 away from the base colour in blue, so this
  // has to count as another picture.
  for (int i = 0; i < 200; ++i) b[i] = 0xFF000000u;
  EXPECT_FALSE(goldentest::SimilarPictures(a, b));
}

// The default method module's "TexturedLit" on a quad facing the camera:
// lit from the front its checker shows, lit from behind (no ambient) it is
// black, and a light of half the brightness halves the colours.
TEST_F(MethodPixels, TheDefaultTexturedLitMethodModulatesItsTextureByItsLights) {
  std::ifstream file(std::string(GELVARO_DATA_DIR) + "/gamedata/qxglrm.module.txt");
  std::stringstream text;
  text << file.rdbuf();
  ModuleImageBytes image = BuildModule(text.str());
  DynamicLoader module(image.data(), image.size(), nullptr);
  ASSERT_EQ(module.GetStatus(), DynamicLoader::Status::kLoaded);
  void* address = nullptr;
  ASSERT_TRUE(module.GetAddr("RenderMethod", "TexturedLit", &address));
  auto* method = static_cast<QXGL::RenderMethod*>(address);

  // x, y, z, the normal toward the camera, a white diffuse colour, u, v.
  struct Vertex {
    float x, y, z, nx, ny, nz;
    uint32_t diffuse;
    float u, v;
  };
  const Vertex vertices[4] = {{-0.8f, 0.8f, 0.5f, 0, 0, -1, 0xFFFFFFFFu, 0, 0},
                              {0.8f, 0.8f, 0.5f, 0, 0, -1, 0xFFFFFFFFu, 2, 0},
                              {-0.8f, -0.8f, 0.5f, 0, 0, -1, 0xFFFFFFFFu, 0, 2},
                              {0.8f, -0.8f, 0.5f, 0, 0, -1, 0xFFFFFFFFu, 2, 2}};
  const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
  // Three directions toward the lights (x row, y row, z row), their colours, the ambient.
  float lights[28] = {};
  const auto draw = [&](float towardZ, float brightness) {
    // Element 8 starts the z row, so it is the first light's z; elements 12 to 15 are that light's
    // colour. Against the normal (0, 0, -1), a value of -1 gives a dot product of 1, and +1 gives
    // -1, which must light nothing.
    lights[8] = towardZ;
    for (int c = 0; c < 4; ++c) lights[12 + c] = brightness;
    Arguments arguments(9);
    arguments.parameters = {6, 4, 2, 0};
    arguments.Set(1, 1, &state);
    arguments.Set(2, 1, texture);
    arguments.Set(3, 1, lights);
    arguments.Set(4, 4, vertices);
    arguments.Set(5, 6, indices);
    for (size_t i = 6; i < 9; ++i) arguments.Set(i, 1, &identity);
    return Draw(method, arguments);
  };
  const std::vector<uint32_t> front = draw(-1.0f, 1.0f), half = draw(-1.0f, 0.5f), behind = draw(1.0f, 1.0f);
  ASSERT_EQ(front.size(), static_cast<size_t>(kSize * kSize));
  // Texel rows of two cells: (u, v) = (0.1, 0.1) and (0.6, 0.1) of the 8 x 8
  // checker wrapped twice over the quad.
  const auto at = [](const std::vector<uint32_t>& frame, float u, float v) {
    // The quad covers 0.1 to 0.9 of the picture while u and v run from 0 to 2. For u = 0.1 that is
    // 64 * 0.14, pixel 8, in texel 0; for u = 0.35 it is 64 * 0.24, pixel 15, in texel 2 of the
    // next cell.
    const int x = static_cast<int>(kSize * (0.1f + 0.8f * u / 2)), y = static_cast<int>(kSize * (0.1f + 0.8f * v / 2));
    return frame[size_t(y) * kSize + x];
  };
  const uint32_t blue = at(front, 0.1f, 0.1f), white = at(front, 0.35f, 0.1f);
  EXPECT_NEAR(static_cast<int>(blue & 0xFF), 200, 8) << std::hex << blue;
  EXPECT_NEAR(static_cast<int>(white & 0xFF), 240, 8) << std::hex << white;
  EXPECT_NEAR(static_cast<int>(white >> 16 & 0xFF), 240, 8) << std::hex << white;
  // Half of the light texel's 240 is 120.
  EXPECT_NEAR(static_cast<int>(at(half, 0.35f, 0.1f) >> 16 & 0xFF), 120, 8) << "half the light";
  EXPECT_EQ(at(behind, 0.35f, 0.1f) & 0xFFFFFF, 0u) << "lit from behind";
}

}  // namespace
