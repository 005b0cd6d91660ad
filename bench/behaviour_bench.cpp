// Graph steps a second: a 32-node chain of arithmetic and compare natives
// assembled from text, one event a step, against the same 32 operations as a
// Lua 5.4 script loaded from text at start-up and called once a step through
// lua_pcall with the event. Both keep their values between steps; the
// results are compared every step, and the engine side counts its host
// allocations after start-up (there must be none).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "behaviour/engine_host.h"
#include "behaviour/registry.h"
#include "behaviour/runtime.h"
#include "bhv_assembler.h"
#include "engine_loader.h"

namespace {

constexpr int kNodes = 32;

enum Op { kAdd, kXor, kSub, kLess };
Op OpOf(int node) { return static_cast<Op>(node % 4); }
int32_t ConstantOf(int node) { return node * 7 % 23 + 1; }

int32_t Apply(Op op, int32_t x, int32_t c) {
  switch (op) {
    case kAdd:
      return x + c;
    case kXor:
      return x ^ c;
    case kSub:
      return x - c;
    default:
      return x < c * 100 ? x + c : x - c;
  }
}

class CountingHost : public IEngineHost {
 public:
  void Unused(int32_t, int32_t, int32_t) override {}
  void Print(const char*) override {}
  void* Allocate(int32_t size, const char*) override {
    ++allocations;
    return std::malloc(static_cast<size_t>(size));
  }
  void Free(void* block) override { std::free(block); }
  int64_t allocations = 0;
};

template <Op op>
class OpNative : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t) override {
    IBehaviourContext* context = activation->context;
    int32_t x, c;
    std::memcpy(&x, context->GetInput(activation, 0), 4);
    std::memcpy(&c, context->GetInput(activation, 1), 4);
    const int32_t result = Apply(op, x, c);
    context->SetOutput(activation, 0, &result);
    context->FireOutput(activation, 0);
  }
};

// Keeps the graph (and its values) alive between steps and passes the event on.
class Hold : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t) override {
    activation->active = true;
    activation->context->FireOutput(activation, 0);
  }
};

class ResultContext : public CBehaviourContextBase {
 public:
  const void* GetInput(CBehaviourActivation*, int32_t) override { return &event; }
  int32_t SetOutput(CBehaviourActivation*, int32_t, const void* source) override {
    std::memcpy(&result, source, 4);
    return 4;
  }
  int32_t event = 0;
  int32_t result = 0;
};

std::string GraphSource() {
  std::string text =
      "library 2000 2010\n"
      "behaviour add 0x7d10000 events 1 1 in 4 4 out 4\nbehaviour xor 0x7d20000 events 1 1 in 4 4 out 4\n"
      "behaviour sub 0x7d30000 events 1 1 in 4 4 out 4\nbehaviour less 0x7d40000 events 1 1 in 4 4 out 4\n"
      "behaviour hold 0x7d50000 events 1 1\n"
      "behaviour chain 0x7d00000 events 1 1 in 4 out 4\ngraph chain\n  node keep hold\n  input 0 -> keep 0\n"
      "  on keep 0 -> n0 0\n  output 0 = n31:0\n";
  const char* names[] = {"add", "xor", "sub", "less"};
  char line[160];
  for (int i = 0; i < kNodes; ++i) {
    std::snprintf(line, sizeof line, "  node n%d %s\n  const k%d int %d\n  value n%d 1 = k%d\n", i, names[OpOf(i)], i,
                  ConstantOf(i), i, i);
    text += line;
    if (i == 0) std::snprintf(line, sizeof line, "  value n0 0 = $0\n");
    else std::snprintf(line, sizeof line, "  value n%d 0 = n%d:0\n", i, i - 1);
    text += line;
    if (i + 1 < kNodes) std::snprintf(line, sizeof line, "  on n%d 0 -> n%d 0\n", i, i + 1);
    else std::snprintf(line, sizeof line, "  on n%d 0 -> set 0\n", i);
    text += line;
  }
  return text + "end\n";
}

std::string LuaSource() {
  std::string text = "local v = {}\nfunction step(e)\n  local x = e\n";
  const char* forms[] = {"  x = x + %d\n", "  x = x ~ %d\n", "  x = x - %d\n",
                         "  if x < %1$d * 100 then x = x + %1$d else x = x - %1$d end\n"};
  char line[160];
  for (int i = 0; i < kNodes; ++i) {
    std::snprintf(line, sizeof line, forms[OpOf(i)], ConstantOf(i));
    text += line;
    std::snprintf(line, sizeof line, "  v[%d] = x\n", i + 1);
    text += line;
  }
  return text + "  return x\nend\n";
}

int32_t Expected(int32_t event) {
  int32_t x = event;
  for (int i = 0; i < kNodes; ++i) x = Apply(OpOf(i), x, ConstantOf(i));
  return x;
}

void BM_GraphStep_BehaviourEngine(benchmark::State& state) {
  CountingHost host;
  OXAENGINE_SetHost(&host);
  OXAENGINE_GetRegistry()->libraries = nullptr;
  OXAENGINE_Init({64, 2, 16, 8, 4});
  OXAENGINE_InitRuntime({64, 512});
  std::vector<uint8_t> bytes;
  std::string error;
  if (!bhvasm::Assemble(GraphSource(), bhvasm::Output::kGraphFile, &bytes, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  bhvasm::LoadedImage image = bhvasm::LoadImage(bytes, true);
  // Natives are made with new, in the game heap, as the native libraries make theirs.
  IBehaviour* natives[] = {new OpNative<kAdd>, new OpNative<kXor>, new OpNative<kSub>, new OpNative<kLess>, new Hold};
  CBehaviourLibrary* library = FindLibraryByNumber(2000);
  for (uint32_t i = 0; i < 5; ++i) library->RegisterBehaviour(0x7d10000 + (i << 16), natives[i]);
  CBehaviourContainer root;
  CBehaviourActivation* slot = nullptr;
  ResultContext context;
  const int64_t allocationsAtStart = host.allocations;
  int32_t step = 0;
  for (auto _ : state) {
    context.event = ++step & 0xffff;
    root.ActivateById(&slot, 0x7d00000, 0, &context, 0);
    root.Update(0.025f);
    if (context.result != Expected(context.event)) {
      state.SkipWithError("the graph computed a wrong value");
      break;
    }
  }
  state.counters["host_allocations"] = static_cast<double>(host.allocations - allocationsAtStart);
  state.SetItemsProcessed(state.iterations());
  root.Clear();
  OXAENGINE_ShutdownRuntime();
  bhvasm::ReleaseImage(image);
  OXAENGINE_Shutdown();
  OXAENGINE_SetHost(nullptr);
  for (IBehaviour* native : natives) delete native;
}
BENCHMARK(BM_GraphStep_BehaviourEngine);

void BM_GraphStep_Lua54(benchmark::State& state) {
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  if (luaL_dostring(lua, LuaSource().c_str()) != LUA_OK) {
    state.SkipWithError(lua_tostring(lua, -1));
    lua_close(lua);
    return;
  }
  int32_t step = 0;
  for (auto _ : state) {
    const int32_t event = ++step & 0xffff;
    lua_getglobal(lua, "step");
    lua_pushinteger(lua, event);
    if (lua_pcall(lua, 1, 1, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(lua, -1));
      break;
    }
    const auto result = static_cast<int32_t>(lua_tointeger(lua, -1));
    lua_pop(lua, 1);
    if (result != Expected(event)) {
      state.SkipWithError("the script computed a wrong value");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  lua_close(lua);
}
BENCHMARK(BM_GraphStep_Lua54);

}  // namespace
