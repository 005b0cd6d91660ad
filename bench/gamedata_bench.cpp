// The set-up page's calls on a team change (team info, key players and lines
// of both sides) over the default data; and the grid's column sorts of 5,000
// cells through two comparators beside std::stable_sort over keys computed
// once (a floor, not a peer), both orders checked equal.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "automation/grid_comparators.h"
#include "automation/zyv_gamedata.h"
#include "cmn/gameinterface/executor_manager.h"
#include "cmn/league/league_holder.h"
#include "default_database.h"
#include "host/com/dispatch.h"
#include "host/components/grid_control.h"
#include "net/play/team_record.h"

namespace {

using namespace host::com;

// A page object that takes every property and counts the puts.
class CountingPage final : public RuntimeDispatch {
 public:
  HRESULT QueryInterface(InterfaceId id, void** object) override {
    return answerInterface(static_cast<IDispatch*>(this), id, {IID_IUnknown, IID_IDispatch}, object);
  }
  // Each name resolves to id 1 and Invoke ignores the id, so the page needs no table of property
  // names. Only ids[0] is filled, which suits callers that ask for one name at a time.
  HRESULT GetIDsOfNames(const char16_t* const*, uint32_t, LCID, DISPID* ids) override {
    ids[0] = 1;
    return S_OK;
  }
  HRESULT Invoke(DISPID, LCID, uint16_t, const DispParams*, Variant*) override {
    ++puts;
    return S_OK;
  }
  int puts = 0;
};

// The own... flags record which global objects this run created, so that the end takes down just
// those and leaves alone what another benchmark had set up. Setup failures after the early return
// only mark the run as skipped: the timing loop then does nothing and control still reaches the
// releases.
void BM_SetupPageTeamChange_Gelvaro(benchmark::State& state) {
  benchdb::database();
  dbManager* manager = dbManager::Get();
  if (!manager->IsOpen() && !manager->Open()) {
    state.SkipWithError("the default database did not open");
    return;
  }
  const bool ownHolder = League_CreateHolder();
  LeagueHolder* holder = League_GetCurrent();
  const bool ownLeague = holder->league == nullptr;
  if (ownLeague) League_Create(holder, LEAGUE_TYPE_CREATED_DATA);
  const bool ownManager = CGameExecutorManager::CreateInstance();
  CGameExecutorManager::Get()->CreateExecutor(GAMEEXEC_MATCH);
  // Being static, the block keeps its contents between calls, and the benchmark library may call
  // this function several times, so it must be reset on each entry.
  static GameSetupBlock block;
  GAMESETUP_Reset(&block);
  NetTeamRecord record;
  bool filled = true;
  // Side 0 takes team 3 and side 1 team 3 + 4 = 7. The one record is built and copied into the
  // block before the next side overwrites it, and after a first failure the remaining calls are
  // skipped.
  for (int side = 0; side < 2; ++side)
    filled = filled && NetSetup_BuildTeamRecord(3 + 4 * side, 1, &record) && NetSetup_FillTeamBlock(&block.data, side, &record);
  CZYVGameData* data = CZYVGameData::Create(&block);
  auto* page = new CountingPage;
  BSTR keys = nullptr;
  data->GetKeyPlayers(0, &keys);
  if (!filled || !keys) state.SkipWithError("the set-up block holds no team with key players");
  SysFreeString(keys);
  // An iteration should put 2 * (15 + 42) = 114 properties. The key players come back as a string
  // that the caller must free, and add nothing to the count.
  for (auto _ : state) {
    for (int32_t side = 0; side < 2; ++side) {
      data->GetTeamInfo(side, page);
      BSTR list = nullptr;
      data->GetKeyPlayers(side, &list);
      SysFreeString(list);
      data->GetLineInfo(side, page);
    }
  }
  // Team info (15 properties without a set-up session to name the owner)
  // and lines (42) of both sides, every iteration.
  if (page->puts != state.iterations() * 2 * (15 + 42))
    state.SkipWithError("the page did not get every property of both sides");
  // Teardown runs against the order of creation: page and data first, then the executor manager,
  // the league and its holder.
  page->Release();
  data->Release();
  if (ownManager) CGameExecutorManager::DestroyInstance();
  if (ownLeague) League_DestroyCurrent(holder);
  if (ownHolder) League_DestroyHolder();
}
BENCHMARK(BM_SetupPageTeamChange_Gelvaro)->Unit(benchmark::kMicrosecond);

// The fixed seed gives the grid's sort and its floor the same 5,000 texts. Names have only 8 * 10
// = 80 combinations, so equal cells are frequent and the order of ties matters; numbers run from
// -100000 to 99999.
std::vector<std::string> cellTexts(bool names) {
  std::mt19937 random(5000);
  const char* first[] = {"Ann", "Bob", "Cy", "Dee", "Eli", "Fay", "Gus", "Hal"};
  const char* last[] = {"Young", "Adams", "Moss", "Lee", "Berg", "Hart", "Quinn", "Stone", "Vale", "Ward"};
  std::vector<std::string> texts(5000);
  for (std::string& text : texts)
    text = names ? std::string(first[random() % 8]) + " " + last[random() % 10] : std::to_string(int(random() % 200000) - 100000);
  return texts;
}

// Keeps the last blank in the result, so "Ann Young" gives " young"; a text without a blank is
// lowered whole. Only A to Z are changed.
std::string lowerTail(const std::string& text) {
  size_t blank = text.rfind(' ');
  std::string tail = blank == std::string::npos ? text : text.substr(blank);
  for (char& c : tail)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return tail;
}

// Row indexes after the grid's sort through the comparator.
std::vector<int> gridOrder(const std::vector<std::string>& texts, GridComparator* comparator, bool descending,
                           benchmark::State* state) {
  host::GridControl* grid = host::GridControl::Create();
  grid->SetColumn(0, "text", 1);
  // Sorting moves whole rows, so the hidden second column carries each row's original index, from
  // which the resulting order is read back.
  grid->SetColumn(1, "row", 1);
  for (size_t row = 0; row < texts.size(); ++row) {
    grid->SetCell(int32_t(row), 0, texts[row].c_str(), host::GRID_SHOWN_TEXT);
    grid->SetCell(int32_t(row), 1, std::to_string(row).c_str(), host::GRID_HIDDEN_VALUE);
  }
  grid->SetComparator(0, comparator);
  // With a state, the caller must come in with timing paused: only Sort is timed, and timing is
  // paused again on return. The check before the loop passes null and leaves the timer alone.
  if (state) state->ResumeTiming();
  grid->Sort(0, descending);
  if (state) state->PauseTiming();
  std::vector<int> order;
  for (const auto& row : grid->Snapshot().rows) order.push_back(std::atoi(row[1].hidden.c_str()));
  grid->Release();
  return order;
}

// Descending swaps the operands instead of reversing the result, so equal keys stay in row order
// both ways: keys 5, 3, 5 give 1, 0, 2 ascending and 0, 2, 1 descending.
template <typename Key>
std::vector<int> keyOrder(const std::vector<Key>& keys, bool descending) {
  std::vector<int> order(keys.size());
  for (size_t n = 0; n < order.size(); ++n) order[n] = int(n);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return descending ? keys[b] < keys[a] : keys[a] < keys[b]; });
  return order;
}

// Ties on the last word are broken by the first byte, taken unsigned: "Ann Young" becomes ("
// young", 65). The first names all start differently, so only identical names have equal keys.
std::vector<std::tuple<std::string, int>> lastWordKeys(const std::vector<std::string>& texts) {
  std::vector<std::tuple<std::string, int>> keys;
  for (const std::string& text : texts) keys.emplace_back(lowerTail(text), static_cast<unsigned char>(text[0]));
  return keys;
}

std::vector<long> numberKeys(const std::vector<std::string>& texts) {
  std::vector<long> keys;
  for (const std::string& text : texts) keys.push_back(std::atol(text.c_str()));
  return keys;
}

template <typename Comparator>
void gridSort(benchmark::State& state, bool names) {
  const std::vector<std::string> texts = cellTexts(names);
  GridComparator* comparator = new Comparator;
  // This reference, given back at the end, keeps the comparator alive while grid after grid is
  // built with it and released.
  comparator->AddRef();
  for (bool descending : {false, true}) {
    const auto expected = names ? keyOrder(lastWordKeys(texts), descending) : keyOrder(numberKeys(texts), descending);
    if (gridOrder(texts, comparator, descending, nullptr) != expected) state.SkipWithError("the grid's order differs from the keys' order");
  }
  bool descending = false;
  for (auto _ : state) {
    // The grid is rebuilt in original row order for each iteration, so no sort starts from an
    // already sorted grid. gridOrder resumes and pauses the timer inside this pair.
    state.PauseTiming();
    benchmark::DoNotOptimize(gridOrder(texts, comparator, descending, &state));
    state.ResumeTiming();
    descending = !descending;
  }
  comparator->Release();
}

// The keys arrive ready made, so the time covers filling the index vector and sorting it, in
// alternating directions as in gridSort.
template <typename Key>
void stableSortFloor(benchmark::State& state, const std::vector<Key>& keys) {
  bool descending = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(keyOrder(keys, descending));
    descending = !descending;
  }
}

void BM_GridSortLastWord5000_Gelvaro(benchmark::State& state) { gridSort<LastWordComparator>(state, true); }
void BM_GridSortLastWord5000_StableSortKeysFloor(benchmark::State& state) {
  stableSortFloor(state, lastWordKeys(cellTexts(true)));
}
void BM_GridSortNumber5000_Gelvaro(benchmark::State& state) { gridSort<NumberComparator>(state, false); }
void BM_GridSortNumber5000_StableSortKeysFloor(benchmark::State& state) {
  stableSortFloor(state, numberKeys(cellTexts(false)));
}
BENCHMARK(BM_GridSortLastWord5000_Gelvaro)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridSortLastWord5000_StableSortKeysFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridSortNumber5000_Gelvaro)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridSortNumber5000_StableSortKeysFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
