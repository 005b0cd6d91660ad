#pragma once
// The behaviour engine's test fixture: a counting host, the camera system's
// pool configuration, sources assembled with bhvasm and loaded into the game
// heap, and small natives that log what the engine makes them do.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "behaviour/engine_host.h"
#include "behaviour/library_file.h"
#include "behaviour/memory_pool.h"
#include "behaviour/registry.h"
#include "behaviour/runtime.h"
#include "bhv_assembler.h"
#include "engine_loader.h"

// Counts live blocks and bytes, and keeps every printed line.
class CountingHost : public IEngineHost {
 public:
  void Unused(int32_t, int32_t, int32_t) override {}
  void Print(const char* text) override { prints.emplace_back(text); }
  void* Allocate(int32_t size, const char*) override {
    auto* block = static_cast<int64_t*>(std::malloc(static_cast<size_t>(size) + 16));
    block[0] = size;
    ++liveBlocks;
    liveBytes += size;
    return block + 2;
  }
  void Free(void* block) override {
    auto* start = static_cast<int64_t*>(block) - 2;
    --liveBlocks;
    liveBytes -= start[0];
    std::free(start);
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (const std::string& line : prints) n += line == text;
    return n;
  }

  std::vector<std::string> prints;
  int64_t liveBlocks = 0;
  int64_t liveBytes = 0;
};

// A top-level context: its inputs come from `inputs` (32-bit words), and it
// logs fired outputs and the first word of every output value set.
class RecordingContext : public CBehaviourContextBase {
 public:
  void FireOutput(CBehaviourActivation*, int32_t output) override { fired.push_back(output); }
  const void* GetInput(CBehaviourActivation*, int32_t input) override {
    return input >= 0 && input < static_cast<int32_t>(inputs.size()) ? &inputs[static_cast<size_t>(input)] : nullptr;
  }
  int32_t SetOutput(CBehaviourActivation*, int32_t output, const void* source) override {
    int32_t value;
    std::memcpy(&value, source, 4);
    outputs.emplace_back(output, value);
    return 4;
  }
  std::vector<uint32_t> inputs = std::vector<uint32_t>(8, 0);
  std::vector<int32_t> fired;
  std::vector<std::pair<int32_t, int32_t>> outputs;
};

// A source of the default data's behaviour folder.
inline std::string DataSource(const char* name) {
  std::ifstream in(std::string(GELVARO_DATA_DIR) + "/behaviour/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline int32_t ReadInt(const void* value) {
  int32_t v;
  std::memcpy(&v, value, 4);
  return v;
}

class BehaviourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OXAENGINE_SetHost(&host);
    OXAENGINE_GetRegistry()->libraries = nullptr;
    OXAENGINE_Init(poolConfig);
    OXAENGINE_InitRuntime(runtimeConfig);
  }
  void TearDown() override {
    root.Clear();
    OXAENGINE_ShutdownLibraries();
    OXAENGINE_ShutdownRuntime();
    for (bhvasm::LoadedImage& image : images) bhvasm::ReleaseImage(image);
    OXAENGINE_Shutdown();
    OXAENGINE_GetRegistry()->libraries = nullptr;
    EXPECT_EQ(host.liveBlocks, 0);
    EXPECT_EQ(host.liveBytes, 0);
    OXAENGINE_SetHost(nullptr);
  }
  // Restarts the engine with other pool sizes.
  void Restart(const OXAENGINE_Config& pools, const OXAENGINE_RuntimeConfig& runtime) {
    OXAENGINE_Init(pools);
    OXAENGINE_InitRuntime(runtime);
  }

  static std::vector<uint8_t> Assemble(const std::string& text, bhvasm::Output output) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(bhvasm::Assemble(text, output, &bytes, &error)) << error;
    return bytes;
  }
  // Loads bytes as a library image or a graph file; true when it was taken.
  bool LoadBytes(const std::vector<uint8_t>& bytes, bool graphFile) {
    images.push_back(bhvasm::LoadImage(bytes, graphFile));
    return images.back().loaded && !bhvasm::LoadedLibraries(images.back()).empty();
  }
  bool LoadLibrary(const std::string& text) { return LoadBytes(Assemble(text, bhvasm::Output::kLibrary), false); }
  bool LoadGraphs(const std::string& text) { return LoadBytes(Assemble(text, bhvasm::Output::kGraphFile), true); }

  // Starts behaviour `id` at top level with event input `input`.
  void Start(uint32_t id, int32_t input = 0) { root.ActivateById(&slot, id, input, &context, 0); }

  CountingHost host;
  OXAENGINE_Config poolConfig{15, 2, 15, 8, 3};
  OXAENGINE_RuntimeConfig runtimeConfig{40, 512};
  std::vector<bhvasm::LoadedImage> images;
  CBehaviourContainer root;
  CBehaviourActivation* slot = nullptr;
  RecordingContext context;
};

// A native that logs its activations (id tag and input) into a shared log,
// fires output `fires` (unless -1) and stays active when `stays`.
class LoggingNative : public IBehaviour {
 public:
  LoggingNative(std::vector<std::string>* log, std::string tag, int32_t fires = 0, bool stays = false)
      : log(log), tag(std::move(tag)), fires(fires), stays(stays) {}
  void Activate(CBehaviourActivation* activation, int32_t input) override {
    log->push_back(tag + ":" + std::to_string(input));
    activation->active = stays;
    if (fires >= 0) activation->context->FireOutput(activation, fires);
  }
  void Deactivate(CBehaviourActivation*) override { log->push_back(tag + ":deactivate"); }

  std::vector<std::string>* log;
  std::string tag;
  int32_t fires;
  bool stays;
};

// Adds two 32-bit integers and counts its calls.
class AddFunction : public IBehaviourFunction {
 public:
  void Call(const void* const* arguments, void* result, int32_t) override {
    ++calls;
    const int32_t sum = ReadInt(arguments[0]) + ReadInt(arguments[1]);
    std::memcpy(result, &sum, 4);
  }
  int calls = 0;
};
