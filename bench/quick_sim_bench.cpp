// The quick simulation of one game at fixed seeds: two full teams of
// varied ratings, every rule on, a new seed each game. Beside it the floor:
// the same number of draws from the runtime's generator with nothing else
// (the draw count is taken from the simulation's own log, so both sides
// draw alike). Before timing, the simulation is checked to give every game a
// score and a box whose skater goals add up to it.
#include <benchmark/benchmark.h>

#include <cstring>

#include "cmn/ai/game_setup.h"
#include "cmn/gameinterface/executor_manager.h"
#include "cmn/gameinterface/game_executor.h"
#include "cmn/leaguelogic/quick_sim.h"
#include "platform/math/runtime_rand.h"

namespace {

// The manager owns the returned executor, so the caller must finish with DestroyInstance and not
// use the pointer after it. The seed, mode option 1, is left for the caller to set before each
// game.
IGameExecutor* setUpGame() {
  CGameExecutorManager::CreateInstance();
  CGameExecutorManager::Get()->CreateExecutor(GAMEEXEC_QUICK_SIMULATION);
  IGameExecutor* match = CGameExecutorManager::Get()->GetExecutor();
  match->ResetSetup();
  IGameTeams* t = match->GetTeams();
  for (int side = 0; side < 2; ++side) {
    // Ratings fall in 15 to 44 and differ by player, kind and side: side 1, kind 4, player 3 gives
    // 15 + (21 + 12 + 1) % 30 = 19. Kinds 0 to 3 are not set here.
    for (int p = 0; p < GAMESETUP_TEAM_PLAYERS; ++p)
      for (int k = 4; k < GAMETEAMS_RATING_KINDS; ++k) t->SetPlayerRating(side, k, p, 15 + (p * 7 + k * 3 + side) % 30);
    // Four lines of three take players 0 to 11, and the three pairs below take 12 to 17, so no
    // skater is in two lines or two pairs.
    for (int l = 0; l < 4; ++l)
      for (int k = 0; k < 3; ++k) t->SetLineSlot(LINESLOT_FORWARDS, side, l, k, l * 3 + k);
    for (int d = 0; d < 3; ++d)
      for (int k = 0; k < 2; ++k) t->SetLineSlot(LINESLOT_DEFENCE, side, d, k, 12 + d * 2 + k);
    for (int u = 0; u < 2; ++u) {
      // Three forwards, then two defencemen: unit 1 gets 3, 4, 5, 14 and 15.
      for (int k = 0; k < 5; ++k) t->SetLineSlot(LINESLOT_UNITS_OF_5, side, u, k, k < 3 ? u * 3 + k : 12 + u * 2 + k - 3);
      for (int k = 0; k < 4; ++k) t->SetLineSlot(LINESLOT_UNITS_OF_4B, side, u, k, k < 2 ? 6 + u * 3 + k : 14 + k - 2);
    }
    t->SetLineSlot(LINESLOT_GOALIES, side, 0, 0, 18);
    t->SetLineSlot(LINESLOT_GOALIES, side, 0, 1, 19);
    for (int k = 0; k < 5; ++k) t->SetLineSlot(LINESLOT_LIST_OF_5, side, 0, k, k);
  }
  IGameSettings* rules = match->GetSettings();
  const int values[][2] = {{0, 2}, {1, 10}, {2, 4}, {7, 1}, {10, 2}};
  for (const auto& [rule, value] : values) rules->SetRuleOption(rule, value);
  return match;
}

// The unit tests' pinned game (seed 4242): its box score must hash alike in
// this optimised build, or the draw order or arithmetic depends on the build.
constexpr uint32_t GOLDEN_HASH = 886716833u;

// Plays the pinned game from a fresh executor and hashes its box. The manager is destroyed before
// returning, so a caller must set up its own game afterwards.
uint32_t goldenGameHash() {
  CGameExecutorManager::CreateInstance();
  CGameExecutorManager::Get()->CreateExecutor(GAMEEXEC_QUICK_SIMULATION);
  IGameExecutor* match = CGameExecutorManager::Get()->GetExecutor();
  match->ResetSetup();
  IGameTeams* t = match->GetTeams();
  const int pp[2][5] = {{0, 1, 2, 12, 13}, {3, 4, 5, 14, 15}};
  const int pk[2][4] = {{3, 4, 14, 15}, {6, 7, 16, 12}};
  for (int side = 0; side < 2; ++side) {
    const int rating = side == 0 ? 20 : 22;
    for (int p = 0; p < GAMESETUP_TEAM_PLAYERS; ++p) {
      for (int k = 4; k < GAMETEAMS_RATING_KINDS; ++k) t->SetPlayerRating(side, k, p, rating + (p * 7 + k * 3) % 11);
      // Comes after the loop so that kind 26 ends at 0 to 3, whatever the loop wrote there.
      t->SetPlayerRating(side, 26, p, p % 4);
    }
    for (int l = 0; l < 4; ++l)
      for (int k = 0; k < 3; ++k) t->SetLineSlot(LINESLOT_FORWARDS, side, l, k, l * 3 + k);
    for (int d = 0; d < 3; ++d)
      for (int k = 0; k < 2; ++k) t->SetLineSlot(LINESLOT_DEFENCE, side, d, k, 12 + d * 2 + k);
    for (int u = 0; u < 2; ++u) {
      for (int k = 0; k < 5; ++k) t->SetLineSlot(LINESLOT_UNITS_OF_5, side, u, k, pp[u][k]);
      for (int k = 0; k < 4; ++k) t->SetLineSlot(LINESLOT_UNITS_OF_4B, side, u, k, pk[u][k]);
    }
    t->SetLineSlot(LINESLOT_GOALIES, side, 0, 0, 18);
    t->SetLineSlot(LINESLOT_GOALIES, side, 0, 1, 19);
    for (int k = 0; k < 5; ++k) t->SetLineSlot(LINESLOT_LIST_OF_5, side, 0, k, k);
  }
  const int values[][2] = {{0, 2}, {1, 10}, {2, 4}, {10, 2}, {7, 1}};
  for (const auto& [rule, value] : values) match->GetSettings()->SetRuleOption(rule, value);
  // The hash covers every byte of the stats, so anything left from an earlier game would change
  // it.
  std::memset(&g_GameSetup.stats, 0, sizeof g_GameSetup.stats);
  match->SetModeOption(0, 0);
  match->SetModeOption(1, 4242);
  QuickSim_PlayGame(match);
  // 32-bit FNV-1a, with the product wrapping modulo 2^32. It reads raw memory, so a change to the
  // layout of the stats changes the hash even when the scores are the same.
  uint32_t hash = 2166136261u;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&g_GameSetup.stats);
  for (size_t i = 0; i < sizeof g_GameSetup.stats; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  CGameExecutorManager::DestroyInstance();
  return hash;
}

// Small result 4 is taken off the team scores before they are compared with the goals of skaters 0
// to 17: scores of 3 and 2 with a small result of 1 need 4 skater goals. A total of zero fails
// too, so an empty box can't pass.
bool boxAddsUp(IGameExecutor* match) {
  IGameStats* stats = match->GetStats();
  int scored = 0;
  for (int side = 0; side < 2; ++side)
    for (int p = 0; p < 18; ++p) scored += stats->GetSkaterStat(side, p, 1);
  const int total = stats->GetTeamStat(0, 0) + stats->GetTeamStat(1, 0) - stats->GetSmallResult(4);
  return total == scored && total > 0;
}

// The pinned game must run first, because it destroys the manager that setUpGame then creates
// anew. That is also why the first early return has nothing to release, while the later one has.
void BM_QuickSimPlayGame_Gelvaro(benchmark::State& state) {
  if (goldenGameHash() != GOLDEN_HASH) {
    state.SkipWithError("the pinned game's box score differs in this build");
    return;
  }
  IGameExecutor* match = setUpGame();
  for (int seed = 1; seed <= 20; ++seed) {
    match->SetModeOption(1, seed);
    QuickSim_PlayGame(match);
    if (!boxAddsUp(match)) {
      state.SkipWithError("a game's box score does not add up");
      CGameExecutorManager::DestroyInstance();
      return;
    }
  }
  int32_t seed = 0;
  for (auto _ : state) {
    // The clearing is inside the timed loop, so its cost counts towards each game.
    std::memset(&g_GameSetup.stats, 0, sizeof g_GameSetup.stats);
    // Seeds run from 1 to 999, then 0, and repeat every 1000 games.
    match->SetModeOption(1, ++seed % 1000);
    QuickSim_PlayGame(match);
    benchmark::DoNotOptimize(g_GameSetup.stats.teamStats[0][2]);
  }
  // One item is one game, so the item rate reads as games a second.
  state.SetItemsProcessed(state.iterations());
  CGameExecutorManager::DestroyInstance();
}
BENCHMARK(BM_QuickSimPlayGame_Gelvaro)->Unit(benchmark::kMicrosecond);

void BM_QuickSimRandFloor(benchmark::State& state) {
  IGameExecutor* match = setUpGame();
  // Static, so that the 16384 entries stay off the stack.
  static QuickSimDraw draws[1 << 14];
  QuickSimDrawLog log{draws, 1 << 14, 0};
  match->SetModeOption(1, 1);
  QuickSim_PlayGame(match, &log);
  // The log lives in this function's own storage, so the game can go before timing starts.
  CGameExecutorManager::DestroyInstance();
  const int count = log.count;
  for (auto _ : state) {
    // Reseeding makes every iteration draw the same sequence.
    RUNTIME_srand(1);
    int sum = 0;
    // A logged modulus of zero or less is replaced by 2, which avoids dividing by zero and still
    // costs one remainder for that draw.
    for (int i = 0; i < count; ++i) sum += RUNTIME_rand() % (draws[i].modulus > 0 ? draws[i].modulus : 2);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["draws"] = count;
}
BENCHMARK(BM_QuickSimRandFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
