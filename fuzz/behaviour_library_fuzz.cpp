// Behaviour library images and graph files: the loader must refuse or load
// any bytes without reading or writing outside them, and every graph it
// loads must run 50 steps without a fault. The input is tried both as a
// library image and as a graph file, copied into the game heap below 2 GB as
// the game loads it (the loader refuses an image anywhere else), after the
// default data's declarations of every native library, so that its graphs
// reach the natives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bhv_assembler.h"

#include "behaviour/engine_host.h"
#include "behaviour/graph.h"
#include "behaviour/library_file.h"
#include "behaviour/registry.h"
#include "behaviour/runtime.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"

namespace {

class SilentHost : public IEngineHost {
 public:
  void Unused(int32_t, int32_t, int32_t) override {}
  void Print(const char*) override {}
  void* Allocate(int32_t size, const char*) override { return std::malloc(static_cast<size_t>(size)); }
  void Free(void* block) override { std::free(block); }
};

// Runs every graph of every registered library for 50 steps.
void RunGraphs() {
  CBehaviourContainer root;
  CBehaviourContextBase context;
  std::vector<CBehaviourActivation*> slots;
  slots.reserve(64);
  for (CBehaviourLibrary* library = OXAENGINE_GetRegistry()->libraries; library; library = library->next.get())
    for (int32_t i = 0; i < library->GraphCount() && slots.size() < 64; ++i) {
      const CBehaviourGraph* graph = library->graphs.get()[i].get();
      if (!graph) continue;
      slots.push_back(nullptr);
      const int32_t inputs = graph->descriptor->eventInputs;
      for (int32_t input = 0; input < inputs && input < 4; ++input)
        root.ActivateById(&slots.back(), graph->id, input, &context, 0);
    }
  for (int step = 0; step < 50; ++step) root.Update(0.025f);
  root.Clear();
}

// The native libraries' declaring sources, assembled once.
const std::vector<std::vector<uint8_t>>& NativeDeclarations() {
  static const std::vector<std::vector<uint8_t>> images = [] {
    std::vector<std::vector<uint8_t>> out;
    for (const char* name : {"OxaColou.bhv", "OxaContr.bhv", "OxaFloat.bhv", "OxaIntMa.bhv", "OxaLogic.bhv",
                             "OxaMisc.bhv", "OxaTypes.bhv", "OxaStrin.bhv", "OxaTime.bhv", "OxaVecto.bhv",
                             "entities.bhv", "events.bhv", "Korund.bhv"}) {
      std::ifstream in(std::string(GELVARO_DATA_DIR) + "/behaviour/" + name);
      std::stringstream text;
      text << in.rdbuf();
      std::vector<uint8_t> bytes;
      std::string error;
      if (bhvasm::Assemble(text.str(), bhvasm::Output::kLibrary, &bytes, &error)) out.push_back(std::move(bytes));
    }
    return out;
  }();
  return images;
}

// Registers a fresh copy of each declaration (the loader patches images in place).
std::vector<void*> RegisterDeclarations() {
  std::vector<void*> copies;
  for (const std::vector<uint8_t>& image : NativeDeclarations()) {
    void* copy = NSMEM_alloc("behaviour fuzz declarations", static_cast<int32_t>(image.size()), 0);
    if (!copy) continue;
    std::memcpy(copy, image.data(), image.size());
    OXAENGINE_RegisterLibraryImage(copy, image.size());
    copies.push_back(copy);
  }
  return copies;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SilentHost host;
  OXAENGINE_SetHost(&host);
  for (bool graphFile : {false, true}) {
    if (size > static_cast<size_t>(INT32_MAX)) return 0;
    auto* image = static_cast<uint8_t*>(NSMEM_alloc("behaviour fuzz image", static_cast<int32_t>(size ? size : 1), 0));
    if (!image) return 0;
    if (size) std::memcpy(image, data, size);
    OXAENGINE_GetRegistry()->libraries = nullptr;
    OXAENGINE_Init({15, 2, 15, 8, 3});
    OXAENGINE_InitRuntime({40, 512});
    const std::vector<void*> declarations = RegisterDeclarations();
    // The natives register over whatever the file's libraries declare.
    if (graphFile) OXAENGINE_LoadGraphs(image, size);
    else OXAENGINE_RegisterLibraryImage(image, size);
    OXAENGINE_InitLibraries();
    RunGraphs();
    OXAENGINE_ShutdownRuntime();
    OXAENGINE_ShutdownLibraries();
    OXAENGINE_GetRegistry()->libraries = nullptr;
    MEM_free(image);
    for (void* copy : declarations) MEM_free(copy);
    OXAENGINE_Shutdown();
  }
  return 0;
}
