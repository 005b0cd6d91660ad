// The exhibition page's set-up road, from opening the exhibition league to
// starting the match (match loading excluded), through the pages' JSON bridge
// (nlohmann-json) beside the same calls made directly in C++ on the automation
// objects (the floor). Each run chooses teams 3 and 7 and leaves the set-up;
// both sides are checked to have set up those teams and closed the session.
// Median and p99 of 100 runs are reported as counters (goal: under 100 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "automation/zyv_control.h"
#include "cmn/ai/game_setup.h"
#include "cmn/gameinterface/executor_manager.h"
#include "cmn/league/league_holder.h"
#include "default_database.h"
#include "host/com/dispatch.h"
#include "host/components/page_bridge.h"
#include "net/play/con_client.h"

namespace {

using namespace host::com;

// The road as the page sends it; handle 1 is the control object and every
// object answered takes the next handle.
const char* const kRequests[] = {
    R"({"op":"get","handle":1,"name":"LeagueServerInterface"})",
    R"({"op":"call","handle":2,"name":"LoadLeagueInternal","args":[0,""]})",
    R"({"op":"get","handle":2,"name":"LeagueDispatch"})",
    R"({"op":"get","handle":3,"name":"ManagerInterface"})",
    R"({"op":"get","handle":3,"name":"ProviderInterface"})",
    R"({"op":"call","handle":5,"name":"EnterSetup"})",
    R"({"op":"get","handle":5,"name":"GameDataInterface"})",
    R"({"op":"put","handle":6,"name":"HomeTeam","value":3})",
    R"({"op":"put","handle":6,"name":"AwayTeam","value":7})",
    R"({"op":"call","handle":4,"name":"CheckLinesAreValid","args":[3]})",
    R"({"op":"call","handle":6,"name":"ReadyGame"})",
    R"({"op":"get","handle":5,"name":"GleanDataInterface"})",
    R"({"op":"get","handle":1,"name":"ExecutorServerInterface"})",
    R"({"op":"call","handle":8,"name":"LoadExecutorInternal","args":[0]})",
    R"({"op":"get","handle":8,"name":"ExecutorDispatch"})",
    R"({"op":"call","handle":9,"name":"ExecuteGame","args":[{"handle":6},{"handle":7}]})",
    R"({"op":"call","handle":5,"name":"ExitSetup","args":[0]})",
};

// The league holder, the executor manager and the database the road needs.
struct RoadWorld {
  // Both flags are set before the constructor body runs, and they remember whether this object
  // made the holder and the manager, so that the destructor takes down only what it made.
  bool ownHolder = League_CreateHolder();
  bool ownManager = CGameExecutorManager::CreateInstance();
  bool ready = false;
  RoadWorld() {
    benchdb::database();
    dbManager* manager = dbManager::Get();
    // Open is tried only when the manager is not open yet; if it fails, ready stays false and
    // runRoad skips the benchmark.
    ready = manager->IsOpen() || manager->Open();
  }
  ~RoadWorld() {
    // The current league goes first, while the holder still exists; the manager and the holder
    // follow in the reverse of their creation.
    League_DestroyCurrent(League_GetCurrent());
    if (ownManager) CGameExecutorManager::DestroyInstance();
    if (ownHolder) League_DestroyHolder();
  }
};

// Reads the result from global state, not from the road's replies. Teams 3 and 7 left by an
// earlier run would pass too, which is why runRoad resets g_GameSetup before each road.
bool setUpAsChosen() {
  return g_GameSetup.data.teams[0].teamId == 3 && g_GameSetup.data.teams[1].teamId == 7 && !ConClient::Instance();
}

// Reads a property that holds an object and returns it with a reference the caller must release.
// The result is null when the source is null, the read fails or the value is not an object.
IDispatch* objectOf(IDispatch* from, const char* property) {
  Variant value;
  VariantInit(&value);
  IDispatch* object = nullptr;
  if (from && SUCCEEDED(getProperty(from, property, &value)) && value.vt == VT_DISPATCH && value.pdispVal) {
    object = value.pdispVal;
    // VariantClear drops the variant's own reference, so the caller's must be taken before it.
    object->AddRef();
  }
  VariantClear(&value);
  return object;
}

// Makes the calls of kRequests in the same order. The handles there match these objects: 2
// leagues, 3 league, 4 manager, 5 provider, 6 gameData, 7 glean, 8 executors, 9 executor. A change
// to one road needs the same change in the other, or the two times no longer compare.
bool directRoad(CZYVControl* control) {
  IDispatch* leagues = objectOf(control, "LeagueServerInterface");
  callMethod(leagues, "LoadLeagueInternal", {variantInt(0), variantText(nullptr)});
  IDispatch* league = objectOf(leagues, "LeagueDispatch");
  IDispatch* manager = objectOf(league, "ManagerInterface");
  IDispatch* provider = objectOf(league, "ProviderInterface");
  callMethod(provider, "EnterSetup", {});
  IDispatch* gameData = objectOf(provider, "GameDataInterface");
  putProperty(gameData, "HomeTeam", variantInt(3));
  putProperty(gameData, "AwayTeam", variantInt(7));
  Variant valid;
  VariantInit(&valid);
  callMethod(manager, "CheckLinesAreValid", {variantInt(3)}, &valid);
  callMethod(gameData, "ReadyGame", {});
  IDispatch* glean = objectOf(provider, "GleanDataInterface");
  IDispatch* executors = objectOf(control, "ExecutorServerInterface");
  callMethod(executors, "LoadExecutorInternal", {variantInt(0)});
  IDispatch* executor = objectOf(executors, "ExecutorDispatch");
  callMethod(executor, "ExecuteGame", {variantObject(gameData), variantObject(glean)});
  callMethod(provider, "ExitSetup", {variantInt(0)});
  // Tells only that all eight objects were obtained; what the calls achieved is judged by
  // setUpAsChosen.
  const bool all = leagues && league && manager && provider && gameData && glean && executors && executor;
  for (IDispatch* object : {executor, executors, glean, gameData, provider, manager, league, leagues})
    if (object) object->Release();
  return all;
}

bool bridgeRoad(CZYVControl* control) {
  // The requests name their handles by fixed numbers, so each run starts with a new bridge whose
  // numbering begins again at the control object.
  host::PageBridge bridge(control);
  bool answered = true;
  for (const char* request : kRequests) {
    const std::string reply = bridge.Handle(request);
    // Handle runs before this test, so the later requests, ExitSetup among them, are still sent
    // after one has failed. The match is on exact text, with no space after the colon.
    answered = answered && reply.find("\"hresult\":0") != std::string::npos;
  }
  return answered;
}

// The road is a template argument, so both benchmarks share the same set-up, checks and statistics
// and differ only in the function called.
template <bool (*road)(CZYVControl*)>
void runRoad(benchmark::State& state) {
  RoadWorld world;
  CZYVControl* control = CZYVControl::Create();
  if (!world.ready || !control) {
    state.SkipWithError("no database or no control object");
    if (control) control->Release();
    return;
  }
  GAMESETUP_Reset(&g_GameSetup);
  // One untimed run comes first: it proves that the road works and keeps first-use costs out of
  // the samples.
  if (!road(control) || !setUpAsChosen()) {
    state.SkipWithError("the road did not set up teams 3 and 7 and close the session");
    control->Release();
    return;
  }
  std::vector<double> millis;
  for (auto _ : state) {
    GAMESETUP_Reset(&g_GameSetup);
    // The clock starts after the reset, so the counters cover the road alone, while the library's
    // own time for an iteration includes the reset and the check.
    const auto start = std::chrono::steady_clock::now();
    const bool done = road(control);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!done || !setUpAsChosen()) {
      state.SkipWithError("a run did not set up teams 3 and 7");
      break;
    }
  }
  std::sort(millis.begin(), millis.end());
  if (!millis.empty()) {
    state.counters["median_ms"] = millis[millis.size() / 2];
    // With 100 sorted samples the median is index 50 and the p99 index is min(99, 100 * 99 / 100)
    // = 99, the slowest run. The min keeps the index inside the vector for any count.
    state.counters["p99_ms"] = millis[std::min(millis.size() - 1, millis.size() * 99 / 100)];
  }
  // The control object is released here, before world's destructor takes down the league, the
  // manager and the holder.
  control->Release();
  GAMESETUP_Reset(&g_GameSetup);
}

void BM_ExhibitionRoad_PageBridge_nlohmann(benchmark::State& state) { runRoad<bridgeRoad>(state); }
// The fixed count gives the median and p99 their 100 samples, instead of a number the library
// picks from the run time.
BENCHMARK(BM_ExhibitionRoad_PageBridge_nlohmann)->Iterations(100)->Unit(benchmark::kMillisecond);

void BM_ExhibitionRoad_DirectCpp_floor(benchmark::State& state) { runRoad<directRoad>(state); }
BENCHMARK(BM_ExhibitionRoad_DirectCpp_floor)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
