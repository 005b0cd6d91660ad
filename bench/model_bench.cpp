// Model draws on the library's device (llvmpipe, rasteriser threads fixed):
// 200 of the default data's marker models a frame (a plate and the dot of its
// product chain, two triangles each) through QXGL::Model::Render and the
// default "VertexColour" method, beside hand-written device calls making the
// same draws (the same vertices, indices, transforms and states, from the
// caller's memory). Models a second are the items per second; both sides'
// last frames must give the same pixels.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "library_device.h"
#include "modgen/model_encoder.h"
#include "modgen/module_text.h"
#include "modgen/module_writer.h"
#include "qxgl/effects/viewport.h"
#include "qxgl/loader/dynamic_loader.h"
#include "qxgl/models/model.h"

namespace {

constexpr int kSize = 256;
constexpr int kColumns = 20, kRows = 10;

std::string ReadData(const std::string& name) {
  std::ifstream file(std::string(GELVARO_DATA_DIR) + "/gamedata/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A module image; operator new takes it from the game heap, below 4 GB, as
// loaded modules live.
struct ModuleImage {
  std::vector<uint8_t> bytes;
  explicit ModuleImage(const std::string& moduleText) {
    modgen::Module module;
    modgen::Written written;
    std::string error;
    if (modgen::parseModuleText(moduleText, "bench", &module, &error) && modgen::writeModule(module, &written, &error))
      bytes = std::move(written.bytes);
  }
};

// The marker models' placements: a grid over the target.
std::vector<Matrix4> Placements() {
  std::vector<Matrix4> placements;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      Matrix4 m = g_IdentityMatrix4;
      m(0, 0) = m(1, 1) = m(2, 2) = 0.04f;
      m(3, 0) = -0.95f + 0.1f * static_cast<float>(c);
      m(3, 1) = -0.9f + 0.2f * static_cast<float>(r);
      m(3, 2) = 0.5f;
      placements.push_back(m);
    }
  return placements;
}

// One draw of a geoprim as the hand-written side makes it.
struct HandDraw {
  const void* vertices;
  uint32_t vertexCount;
  const void* indices;
  uint32_t indexCount;
  const Matrix4* local;  // null: the placement itself, else placement x local
};

// The draws of the marker's geoprims (its plate) and of its product chain's child (the dot).
std::vector<HandDraw> HandDraws(const QXGL::Model& marker) {
  std::vector<HandDraw> draws;
  const auto add = [&draws](const QXGL::Model& model, const Matrix4* local) {
    const uint32_t* list = model.geoprimTable.get() + 1;
    for (uint32_t g = 0; g < list[0]; ++g) {
      const auto* geoprim = reinterpret_cast<const QXGL::Word32<QXGL::ArgumentBlock>*>(list + 1)[g].get();
      draws.push_back({geoprim->arguments[2].data.get(), geoprim->arguments[2].count, geoprim->arguments[3].data.get(),
                       geoprim->arguments[3].count, local});
    }
  };
  add(marker, nullptr);
  if (const QXGL::Model* dot = marker.productChildren.get()) add(*dot, &dot->local);
  return draws;
}

struct Scene {
  benchlib::LibraryDevice library{kSize};
  std::unique_ptr<ModuleImage> methods, models;
  std::unique_ptr<DynamicLoader> methodLoader, modelLoader;
  QXGL::Model* marker = nullptr;

  Scene() {
    if (!library.Ready()) return;
    QXGL::ViewPort::SetViewMatrices(g_IdentityMatrix4, g_IdentityMatrix4);
    methods = std::make_unique<ModuleImage>(ReadData("qxglrm.module.txt"));
    std::string text, error;
    if (methods->bytes.empty() || !modgen::ModelModuleText(ReadData("marker.model.txt"), "marker", &text, &error)) return;
    models = std::make_unique<ModuleImage>(text);
    if (models->bytes.empty()) return;
    methodLoader = std::make_unique<DynamicLoader>(methods->bytes.data(), static_cast<uint32_t>(methods->bytes.size()), nullptr);
    modelLoader = std::make_unique<DynamicLoader>(models->bytes.data(), static_cast<uint32_t>(models->bytes.size()), nullptr);
    void* address = nullptr;
    if (modelLoader->GetAddr("Model", "marker", &address) && static_cast<QXGL::Model*>(address)->Accepted())
      marker = static_cast<QXGL::Model*>(address);
  }
  ~Scene() {
    modelLoader.reset();
    methodLoader.reset();
  }
};

uint64_t& LibraryChecksum() {
  static uint64_t checksum = 0;
  return checksum;
}

void BM_ModelRender_Gelvaro(benchmark::State& state) {
  Scene scene;
  if (!scene.marker) {
    state.SkipWithError("the marker model did not load");
    return;
  }
  const std::vector<Matrix4> placements = Placements();
  for (auto _ : state) {
    scene.library.BeginFrame();
    for (const Matrix4& placement : placements) scene.marker->Render(placement);
    scene.library.EndFrame();
  }
  LibraryChecksum() = scene.library.Checksum();
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(placements.size()));
}

void BM_ModelRender_D3D8HandWritten(benchmark::State& state) {
  Scene scene;
  if (!scene.marker) {
    state.SkipWithError("the marker model did not load");
    return;
  }
  const std::vector<Matrix4> placements = Placements();
  const std::vector<HandDraw> draws = HandDraws(*scene.marker);
  D3D8::Device* d3d = QXGL::GetD3DDevice();
  const auto* identity = reinterpret_cast<const D3D8::Matrix*>(&g_IdentityMatrix4);
  for (auto _ : state) {
    scene.library.BeginFrame();
    d3d->SetTransform(D3D8::D3DTS_VIEW, identity);
    d3d->SetTransform(D3D8::D3DTS_PROJECTION, identity);
    d3d->SetRenderState(D3D8::D3DRS_LIGHTING, 0);
    d3d->SetRenderState(D3D8::D3DRS_CULLMODE, D3D8::D3DCULL_NONE);
    d3d->SetVertexShader(0x42);
    for (const Matrix4& placement : placements)
      for (const HandDraw& draw : draws) {
        Matrix4 world = placement;
        if (draw.local) placement.Multiply(world, *draw.local);
        d3d->SetTransform(D3D8::D3DTS_WORLD, reinterpret_cast<const D3D8::Matrix*>(&world));
        d3d->DrawIndexedPrimitiveUP(D3D8::D3DPT_TRIANGLELIST, 0, draw.vertexCount, draw.indexCount / 3, draw.indices,
                                    D3D8::D3DFMT_INDEX16, draw.vertices, 16);
      }
    scene.library.EndFrame();
  }
  if (LibraryChecksum() && LibraryChecksum() != scene.library.Checksum())
    state.SkipWithError("the hand-written draws' pixels differ from the model's");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(placements.size()));
}

}  // namespace

BENCHMARK(BM_ModelRender_Gelvaro)->UseRealTime();
BENCHMARK(BM_ModelRender_D3D8HandWritten)->UseRealTime();
