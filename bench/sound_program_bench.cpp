// The Tovi store and the program runner.
// Store: binding the game's 248 names (142 functions, 106 variables) across
// two modules by the store's linear search, beside std::unordered_map lookups
// of the same names (the answers checked equal); posting to 4 listeners and
// setting a variable with 4 observers.
// Runner: 200 live instances of a typical program (a variable followed, an
// envelope, a player update and poll over a playing note) per control frame;
// the goal is under 200 us (2 % of the 10 ms service period). No peer runs
// these programs: the figure stands with its goal.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "fake_audio.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "sndgen/bank_text.h"
#include "sndgen/tvi_writer.h"
#include "sound/banks/banks.h"
#include "sound/core/sound.h"
#include "sound/programs/programs.h"
#include "sound/tovi/tovi.h"

namespace {

// Compiles small modules and a sound bank from text, registers them, and times the Tovi store's
// binds, posts and variable sets, then the program runner. registerText returns the heap block it
// registered, or null if the text does not compile; unregister takes that block out of the store
// and frees it. Both name benchmarks use GameNames, which keeps two such modules registered for
// its lifetime. The runner benchmark first sets up heap, locks and allocator, then starts its
// instances by calling a bound function, and undoes it all after the loop.
uint8_t* registerText(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!sndgen::CompileTvi(text, &bytes, &error)) return nullptr;
  auto* image = static_cast<uint8_t*>(MEM_alloc("bench module", static_cast<int32_t>(bytes.size()), 0));
  std::memcpy(image, bytes.data(), bytes.size());
  Tovi::Lock();
  Tovi::RegisterModule(image, static_cast<uint32_t>(bytes.size()));
  Tovi::Unlock();
  return image;
}

// The module leaves the store before its block is freed. Bound handles point to entries inside
// that block, so they must not be used after this call.
void unregister(uint8_t* image) {
  Tovi::Lock();
  Tovi::UnregisterModule(image);
  Tovi::Unlock();
  MEM_free(image);
}

struct GameNames {
  std::vector<std::string> functions, variables;
  uint8_t* game = nullptr;
  uint8_t* frontEnd = nullptr;
  GameNames() {
    NSMEM_ensureinit();
    Tovi::Create();
    // These local strings hide the members of the same names, which is why the blocks are stored
    // through this-> below.
    std::string game = "module 9757\n", frontEnd = "module 9758\n";
    for (int i = 0; i < 142; ++i) {
      functions.push_back("Sfx_Function" + std::to_string(i));
      game += "function " + functions.back() + "\n";
      // The second module repeats the 142 function names with Fe_ in front, so it adds entries to
      // the store without ever matching a requested name.
      frontEnd += "function Fe_" + functions.back() + "\n";
    }
    for (int i = 0; i < 106; ++i) {
      variables.push_back("Volume" + std::to_string(i));
      game += "variable " + variables.back() + "\n";
    }
    this->frontEnd = registerText(frontEnd);
    this->game = registerText(game);
  }
  ~GameNames() {
    unregister(game);
    unregister(frontEnd);
  }
};

void BM_ToviBind248Names_ToviLinearSearch(benchmark::State& state) {
  GameNames names;
  // Slots 0 to 141 take the functions and 142 to 247 the variables. DefaultKey is worked out
  // inside the timed loop, so its cost is part of each bind.
  std::vector<ToviHandle> handles(248);
  for (auto _ : state) {
    int failures = 0;
    for (size_t i = 0; i < names.functions.size(); ++i)
      failures += Tovi::BindFunction(&handles[i], {names.functions[i].c_str(), 9757, sndgen::DefaultKey(names.functions[i])}) != 0;
    for (size_t i = 0; i < names.variables.size(); ++i)
      failures += Tovi::BindVariable(&handles[142 + i], {names.variables[i].c_str(), 9757, sndgen::DefaultKey(names.variables[i])}) != 0;
    if (failures) state.SkipWithError("a name was not bound");
    benchmark::DoNotOptimize(handles.data());
  }
  state.SetItemsProcessed(state.iterations() * 248);
}
BENCHMARK(BM_ToviBind248Names_ToviLinearSearch);

void BM_ToviBind248Names_StdUnorderedMap(benchmark::State& state) {
  GameNames names;
  // The registered block is read as its module header, so the map's values are the entry addresses
  // themselves and can be compared with what the store's handles hold.
  const auto* module = reinterpret_cast<const ToviModule*>(names.game);
  // One map can hold both kinds because no function name equals a variable name; emplace would
  // ignore the second of two equal names.
  std::unordered_map<std::string, const void*> map;
  for (int i = 0; i < module->functionCount; ++i) map.emplace(module->functions[i].name.get(), &module->functions[i]);
  for (int i = 0; i < module->variableCount; ++i) map.emplace(module->variables[i].name.get(), &module->variables[i]);
  std::vector<const void*> found(248);
  // The answers are the store's own.
  for (size_t i = 0; i < 248; ++i) {
    ToviHandle handle;
    const std::string& name = i < 142 ? names.functions[i] : names.variables[i - 142];
    const ToviNameRequest request{name.c_str(), 9757, sndgen::DefaultKey(name)};
    if ((i < 142 ? Tovi::BindFunction(&handle, request) : Tovi::BindVariable(&handle, request)) != 0 ||
        handle.entry.get() != map.at(name))
      state.SkipWithError("the map and the store disagree");
  }
  for (auto _ : state) {
    // The result of find is used without a test for end(): the check above has gone through the
    // same 248 names, and an error there keeps this loop from running.
    for (size_t i = 0; i < 248; ++i) found[i] = map.find(i < 142 ? names.functions[i] : names.variables[i - 142])->second;
    benchmark::DoNotOptimize(found.data());
  }
  state.SetItemsProcessed(state.iterations() * 248);
}
BENCHMARK(BM_ToviBind248Names_StdUnorderedMap);

int heard = 0;
void listen(const int32_t*, void*) { ++heard; }

void BM_ToviPostTo4Listeners(benchmark::State& state) {
  NSMEM_ensureinit();
  Tovi::Create();
  uint8_t* image = registerText("module 1 event Hit variable Level");
  ToviHandle hit, level;
  Tovi::BindEvent(&hit, {"Hit", 1, sndgen::DefaultKey("Hit")});
  Tovi::BindVariable(&level, {"Level", 1, sndgen::DefaultKey("Level")});
  auto* nodes = static_cast<ToviNode*>(MEM_alloc("bench nodes", 8 * sizeof(ToviNode), 0));
  // Each node is set before it is added. Nodes 0 to 3 listen to the event and 4 to 7 observe the
  // variable in both runs; the benchmark's argument only picks which group the loop calls.
  for (int i = 0; i < 8; ++i) Tovi::SetNode(&nodes[i], listen, nullptr);
  for (int i = 0; i < 4; ++i) Tovi::AddEventListener(&hit, &nodes[i]);
  for (int i = 4; i < 8; ++i) Tovi::AddObserver(&level, &nodes[i]);
  const int32_t values[2] = {1, 2};
  const bool post = state.range(0) == 0;
  int32_t value = 0;
  for (auto _ : state) {
    if (post)
      Tovi::PostEvent(&hit, values);
    else
      Tovi::SetVariable(&level, ++value);
  }
  // Each pass should reach four nodes, so 1,000 passes need at least 4,000 calls.
  if (heard < 4 * static_cast<int>(state.iterations())) state.SkipWithError("a listener was not called");
  // The nodes come off their lists by the same addresses before their block is freed, and the
  // module goes after them because hit and level are bound to it.
  for (int i = 0; i < 4; ++i) Tovi::RemoveEventListener(&hit, &nodes[i]);
  for (int i = 4; i < 8; ++i) Tovi::RemoveObserver(&level, &nodes[i]);
  MEM_free(nodes);
  unregister(image);
  state.SetLabel(post ? "PostEvent" : "SetVariable");
}
BENCHMARK(BM_ToviPostTo4Listeners)->Arg(0)->Arg(1);

// Variable block at 24 (value 48); envelope block at 52 with its gate read
// from the word at 132 (1: attack) and one segment of 100 ms to 1000; player
// at 140 (state input at 164, the pitch entry's new value at 176).
const char* kTypical = R"(
sample tone tone 440 frames 22050 rate 22050 loop
patch
region tone
template Go module 9 limit 400 size 256
  variable Pitch module 9
  word 52 132
  word 132 1
  word 76 1
  word 80 1
  word 84 0
  word 88 1
  float 92 100.0
  float 96 1000.0
  player 140 note 0 param 0 4096 param 2 32767 done
  program
    CALL 14 52
    SET 164 1
    COPY 48 176
    CALL 27 140
    END
  end
)";

// Gives back the pointer it receives and ignores both numbers. The bank is thus left in the block
// allocated for it below, which must last until the bank is unregistered.
void* inPlace(void* image, uint32_t, uint32_t) { return image; }

void BM_SoundProgramRunner200Instances(benchmark::State& state) {
  NSMEM_ensureinit();
  FakeAudioSystem audio;
  constexpr int32_t kHeap = 0x5F000;
  void* heap = MEM_alloc("bench sound heap", kHeap, 0);
  SND_setheap(0, heap, kHeap);
  // The sound library is given the store's own lock functions, so one lock guards both.
  SND_setlockfunctions(Tovi::Lock, Tovi::Unlock);
  SND_init(0);
  Tovi::Create();
  // Static, so that the address handed to the store stays valid after this function returns.
  static const ToviAllocator allocator{[](int32_t size, int32_t, int32_t) { return MEM_alloc("bench call", size, 0); },
                                       [](void* block) { MEM_free(block); }};
  Tovi::SetAllocator(&allocator);
  // Module 9, Go and Pitch must match the names used in kTypical. The value 4096 is also where the
  // loop's own copy starts.
  uint8_t* module = registerText("module 9 function Go variable Pitch value 4096");
  std::vector<uint8_t> bytes;
  std::string error;
  sndgen::CompileBank(kTypical, &bytes, &error);
  auto* bank = static_cast<uint8_t*>(MEM_alloc("bench bank", static_cast<int32_t>(bytes.size()), 0));
  std::memcpy(bank, bytes.data(), bytes.size());
  const int key = SND_bankregister(bank, static_cast<uint32_t>(bytes.size()), "BENCH.ABK", 0, inPlace);
  ToviHandle go, pitch;
  Tovi::BindFunction(&go, {"Go", 9, sndgen::DefaultKey("Go")});
  Tovi::BindVariable(&pitch, {"Pitch", 9, sndgen::DefaultKey("Pitch")});
  std::vector<ToviCall*> calls(200);
  for (ToviCall*& call : calls) Tovi::CallFunction(&go, nullptr, &call);
  // The error does not leave the function: the timed loop is skipped, but the teardown below still
  // runs.
  if (key < 0 || SND_liveinstances() != 200) state.SkipWithError("the bank or its instances did not start");
  // One untimed run, so the first pass over the new instances stays out of the figure.
  SND_runprograms();
  int32_t value = 4096;
  for (auto _ : state) {
    // The XOR switches the value between 4096 and 4352, so each frame has a changed pitch to
    // follow.
    Tovi::SetVariable(&pitch, value ^= 0x100);
    Tovi::Lock();
    SND_runprograms();
    Tovi::Unlock();
  }
  // Teardown goes from user to owner: the instances are released before their bank, and the bank
  // block and the sound heap are freed only after SND_shutdown, since the library was working in
  // them.
  for (ToviCall* call : calls) Tovi::ReleaseInstance(call);
  SND_bankunregister(key);
  SND_shutdown();
  unregister(module);
  MEM_free(bank);
  MEM_free(heap);
  // A constant reported beside the measured time. One pass is one control frame, so the goal
  // leaves 1 us for each of the 200 instances.
  state.counters["goal_us"] = 200;
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_SoundProgramRunner200Instances)->Unit(benchmark::kMicrosecond);

}  // namespace
