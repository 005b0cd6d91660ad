// The crowd on llvmpipe (two rasteriser threads): 10,000 instances of the
// default data's crowd figure a frame through one InstanceArray, beside
// 10,000 renders of a CRenderObjFastModel of the same model moved between
// renders. Frames a second are the items a second, driver_draws_per_frame
// the OpenGL draw calls the device makes a frame; both sides' last frames
// must give the same pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cmn/render_qxgl/render_allocator.h"
#include "library_device.h"
#include "lib/cmn/render_qxgl/instance_array.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "modgen/model_encoder.h"
#include "modgen/module_text.h"
#include "modgen/module_writer.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "qxgl/effects/viewport.h"
#include "qxgl/loader/dynamic_loader.h"

namespace {

constexpr int kSize = 256;
constexpr int kInstances = 10000;
// With 10,000 instances this gives 100 rows as well, so both axes run from -0.99 to 0.99. More
// instances at the same column count would add rows past 0.99.
constexpr int kColumns = 100;

// A file that can't be opened gives an empty string and no error, so a failure has to be noticed
// by whoever parses the text.
std::string ReadData(const std::string& name) {
  std::ifstream file(std::string(GELVARO_DATA_DIR) + "/gamedata/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A module written from its text into a game-heap block (below 4 GB); null on failure.
void* ModuleBlock(const std::string& text, uint32_t* size) {
  modgen::Module module;
  modgen::Written written;
  std::string error;
  // On failure the message in error is dropped and *size is left as it was, so callers must test
  // the pointer before they use the size.
  if (!modgen::parseModuleText(text, "bench", &module, &error) || !modgen::writeModule(module, &written, &error))
    return nullptr;
  // The block passes to the caller, which must keep it for as long as something reads the module
  // in place.
  void* block = MEM_alloc("bench module", static_cast<int32_t>(written.bytes.size()), 0);
  if (block) std::memcpy(block, written.bytes.data(), written.bytes.size());
  *size = static_cast<uint32_t>(written.bytes.size());
  return block;
}

// Instance i's place: a 100 x 100 grid over the target, each figure small.
void Place(int i, float* x, float* y) {
  *x = -0.99f + 0.02f * static_cast<float>(i % kColumns);
  *y = -0.99f + 0.02f * static_cast<float>(i / kColumns);
}

constexpr float kScale = 0.008f;

// Each benchmark builds its own. The constructor returns at the first step that fails and leaves
// model null, which is the one thing the benchmarks test. library is declared first, so it is
// destroyed last and outlives everything the destructor body releases.
struct Crowd {
  benchlib::LibraryDevice library{kSize};
  void* methods = nullptr;
  std::unique_ptr<DynamicLoader> methodLoader;
  CRenderFastModel* model = nullptr;
  uint64_t empty = 0;  // the checksum of a frame with nothing drawn

  Crowd() {
    if (!library.Ready() || !CNSMem::Init()) return;
    CNSMem::Get(0);
    // Identity for both matrices lets the coordinates from Place stand as they are, with no camera
    // to account for.
    QXGL::ViewPort::SetViewMatrices(g_IdentityMatrix4, g_IdentityMatrix4);
    uint32_t size = 0;
    methods = ModuleBlock(ReadData("qxglrm.module.txt"), &size);
    if (!methods) return;
    // The loader works over the methods block, so the block stays allocated until the loader is
    // gone.
    methodLoader = std::make_unique<DynamicLoader>(methods, size, nullptr);
    std::string text, error;
    if (!modgen::ModelModuleText(ReadData("crowd.model.txt"), "crowd", &text, &error)) return;
    void* image = ModuleBlock(text, &size);
    if (image) model = RENDER_New<CRenderFastModel>("CRenderFastModel", "crowd", image, size, true);
    library.BeginFrame();
    library.EndFrame();
    empty = library.Checksum();
  }
  ~Crowd() {
    // Teardown runs in the reverse order of construction: model, then loader, then the block under
    // the loader.
    RENDER_Delete(model);
    methodLoader.reset();
    if (methods) MEM_free(methods);
  }
};

// Carries the instance array's last checksum to the fast-model benchmark, which is registered
// after it. Zero means nothing has been stored, as when a filter runs the fast models alone.
uint64_t& CrowdChecksum() {
  static uint64_t checksum = 0;
  return checksum;
}

void BM_Crowd_Gelvaro_InstanceArray(benchmark::State& state) {
  Crowd crowd;
  // The probe is never rendered; it only supplies the model that the draw set is created from.
  CRenderObjFastModel* probe = crowd.model ? RENDER_New<CRenderObjFastModel>("CRenderFastModel", crowd.model) : nullptr;
  if (!probe || !probe->GetModel(0) || !InstanceArray::InitStorage(kInstances) ||
      !InstanceArray::CreateDrawSet(0, probe->GetModel(0), 0)) {
    state.SkipWithError("the crowd model or the instance storage is missing");
    CRenderObj::Delete(probe);
    return;
  }
  auto* array = RENDER_New<InstanceArray>("InstanceArray");
  // The transforms are written once, before timing, so the loop measures rendering and not the
  // filling of the array.
  array->BeginInstances(kInstances);
  for (int i = 0; i < kInstances; ++i) {
    float x, y;
    Place(i, &x, &y);
    array->SetTransform(i, x, y, 0.5f, 0.0f, kScale, 0.0f);
  }
  // Read after the setup, so the difference covers the timed frames alone: 300 calls over 100
  // iterations would report 3 a frame.
  const uint64_t callsBefore = crowd.library.DriverDrawCalls();
  for (auto _ : state) {
    crowd.library.BeginFrame();
    array->Render();
    crowd.library.EndFrame();
  }
  state.counters["driver_draws_per_frame"] =
      static_cast<double>(crowd.library.DriverDrawCalls() - callsBefore) / static_cast<double>(state.iterations());
  // Every frame draws the same instances, so the last one can be compared however many iterations
  // ran.
  CrowdChecksum() = crowd.library.Checksum();
  if (CrowdChecksum() == crowd.empty) state.SkipWithError("the instance array drew nothing");
  state.counters["instances_per_frame"] = kInstances;
  state.SetItemsProcessed(state.iterations());
  CRenderObj::Delete(array);
  CRenderObj::Delete(probe);
}
// Wall time is used because the rasteriser threads' work would not show in the main thread's CPU
// time.
BENCHMARK(BM_Crowd_Gelvaro_InstanceArray)->UseRealTime();

void BM_Crowd_Gelvaro_FastModels(benchmark::State& state) {
  Crowd crowd;
  CRenderObjFastModel* object = crowd.model ? RENDER_New<CRenderObjFastModel>("CRenderFastModel", crowd.model) : nullptr;
  if (!object || !object->GetModel(0)) {
    state.SkipWithError("the crowd model is missing");
    CRenderObj::Delete(object);
    return;
  }
  // The matrices are prepared outside the loop, leaving one matrix assignment and one Render per
  // figure to be timed.
  std::vector<Matrix4> places(kInstances, g_IdentityMatrix4);
  for (int i = 0; i < kInstances; ++i) {
    Matrix4& m = places[i];
    m(0, 0) = m(1, 1) = m(2, 2) = kScale;
    // Row 3 holds the translation. Instance 1234 falls in column 34 and row 12, giving x = -0.99 +
    // 0.68 = -0.31 and y = -0.99 + 0.24 = -0.75. Depth and scale match the values given to
    // SetTransform, as equal pixels require.
    Place(i, &m(3, 0), &m(3, 1));
    m(3, 2) = 0.5f;
  }
  const uint64_t callsBefore = crowd.library.DriverDrawCalls();
  for (auto _ : state) {
    crowd.library.BeginFrame();
    for (const Matrix4& place : places) {
      object->matrix = place;
      object->Render();
    }
    crowd.library.EndFrame();
  }
  state.counters["driver_draws_per_frame"] =
      static_cast<double>(crowd.library.DriverDrawCalls() - callsBefore) / static_cast<double>(state.iterations());
  // The comparison is skipped while the stored checksum is zero, so this benchmark can also run by
  // itself.
  if (CrowdChecksum() && CrowdChecksum() != crowd.library.Checksum())
    state.SkipWithError("the fast models' pixels differ from the instance array's");
  state.counters["instances_per_frame"] = kInstances;
  state.SetItemsProcessed(state.iterations());
  CRenderObj::Delete(object);
}
BENCHMARK(BM_Crowd_Gelvaro_FastModels)->UseRealTime();

}  // namespace
