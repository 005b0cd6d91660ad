// The story engine over a recorded match: the default exhibition plays once
// at full period length with the default stories while every game event the engine hears is
// recorded (kind, time, the payload bytes it copies), and the match's own
// simulation time is measured. Each iteration then loads a fresh engine over
// the default story file (not timed) and replays the recorded events through
// it, a whistle and a new play at each stoppage, counting the game-heap
// allocations made after the load. Reports the replay's time as a share of
// the match's simulation time (the engine's budget is 1 %) and the
// allocations (none expected). No peer does this work: the figures are a floor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "cmn/ai/events/event_broadcaster.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/storyteller2/story_teller.h"
#include "exhibition_match.h"
#include "platform/memory/heap.h"
#include "platform/runtime/timer.h"

namespace {

struct RecordedEvent {
  int32_t kind;
  int32_t time;
  bool hasPayload;
  uint8_t payload[ST2_EVENT_BYTES];
};

std::vector<RecordedEvent>* recording = nullptr;

// Records the event, then lets the engine hear it as the match does.
void recordStoryEvent(const GameEvent& event) {
  RecordedEvent r{event.kind, event.time, event.payload != nullptr, {}};
  if (event.payload) std::memcpy(r.payload, event.payload, size_t(STORY_EventPayloadLength(event.kind)));
  recording->push_back(r);
  CStoryTeller::OnGameEvent(event);
}

// The match as the replay's engine sees it: the default stories and fixed answers.
struct ReplayMatch : StoryMatch {
  std::vector<uint8_t> image;
  bool IsHighlightPlayback() override { return false; }
  bool IsSavedMatch() override { return false; }
  uint8_t* LoadStoryFile(int32_t* size) override {
    *size = int32_t(image.size());
    return image.data();
  }
  void ReleaseStoryFile(uint8_t*) override {}
  void TeamName(int team, char* out, int bytes) override { std::snprintf(out, size_t(bytes), "team %d", team); }
  void PlayerName(int player, char* out, int bytes) override { std::snprintf(out, size_t(bytes), "player %d", player); }
  bool IsDressed(int) override { return true; }
  int32_t GoalieInNet(int team) override { return team == 0 ? 18 : 38; }
  int32_t SecondRating(int player, int index) override { return index == 13 && player % 20 == 4 ? 53 : 85; }
  bool StatusTest(int, int) override { return false; }
  bool IsUserTeam(int team) override { return team == 0; }
  int32_t Now() override { return now; }
  int32_t Pin(int32_t, int32_t, StoryPinRelease release, int32_t slot, int32_t) override {
    for (Held& h : held)
      if (h.handle == 0) {
        h = {++nextHandle, release, slot};
        return h.handle;
      }
    return 0;
  }
  bool Unpin(int32_t handle) override {
    for (Held& h : held)
      if (h.handle == handle) {
        const Held released = h;
        h = Held();
        released.release(released.slot);
        return true;
      }
    return false;
  }
  int32_t Random(int32_t n) override { return int32_t(++draws % uint32_t(n)); }
  uint32_t MatchSeed() override { return 1; }
  bool GoalieInAnimSets(int) override { return true; }
  bool IsClockStopped() override { return false; }
  bool IsPlayerBusy(int) override { return true; }
  int32_t CurrentAnimation(int) override { return 474; }
  void SetHitPlayer(int32_t) override {}
  void SetFeaturedPlayer(int32_t) override {}
  int PeriodEndOutcome() override { return 1; }
  int32_t TeamGoals(int team) override { return team; }
  int32_t GoalsAgainst(int) override { return 3; }
  int32_t ShotsAgainst(int) override { return 30; }
  int32_t MatchGoals(int) override { return 0; }
  int32_t MatchAssists(int) override { return 0; }
  int32_t LeagueTotal(int, int, bool) override { return 0; }
  int GameType() override { return 1; }
  int GameModeByte() override { return 4; }
  int Period() override { return 0; }
  int ClockSeconds() override { return 600; }
  void Broadcast(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d) override {
    const int32_t values[4] = {a, b, c, d};
    CStoryTeller::OnGameEvent(GameEvent{kind, 0, now, values});
  }
  void OnStoryAction(int32_t, int32_t, int32_t, int32_t, const StoryEventData&) override { ++actions; }

  struct Held {
    int32_t handle = 0;
    StoryPinRelease release = nullptr;
    int32_t slot = 0;
  };
  Held held[16];
  int32_t nextHandle = 0;
  int32_t now = 0;
  uint32_t draws = 0;
  long actions = 0;
};

long g_storyAllocations = 0;
void countStoryAllocation(MemCallRecord*) { ++g_storyAllocations; }

void setStoryAllocationCounter(void (*counter)(MemCallRecord*)) {
  for (int slot = 0; slot < MEM_HEAP_SLOTS; ++slot)
    if (MEM_heapexists(slot)) MEM_setcallbacks(slot, nullptr, counter, nullptr, nullptr);
}

void BM_StoryEngineOverAMatch(benchmark::State& state) {
  delete new int;  // brings up the game heap
  TIMER_getticks();
  std::vector<RecordedEvent> events;
  events.reserve(1 << 16);
  if (!ExhibitionMatch_Start(EXHIBITION_GOLDEN_SEED, EXHIBITION_GOLDEN_TIE_BREAK, 0)) {
    state.SkipWithError("the exhibition set-up could not be built");
    return;
  }
  recording = &events;
  EVENTS_SetGroupHandler(EVENT_GROUP_STORY, recordStoryEvent);
  const auto matchStart = std::chrono::steady_clock::now();
  const int steps = ExhibitionMatch_Play();
  const double matchSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - matchStart).count();
  recording = nullptr;
  ExhibitionMatch_End();
  if (steps < 0) {
    state.SkipWithError("the match did not reach its match-over state");
    return;
  }
  ReplayMatch match;
  {
    std::ifstream file(ExhibitionMatch_GameData().home.root / "game" / "gamedata" / "stories.st2", std::ios::binary);
    match.image.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  if (match.image.empty()) {
    state.SkipWithError("no default story file");
    return;
  }
  STORY_SetMatch(&match);
  long allocations = 0;
  double replaySeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CStoryTeller::Init();
    setStoryAllocationCounter(countStoryAllocation);
    const long before = g_storyAllocations;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (const RecordedEvent& e : events) {
      match.now = e.time;
      CStoryTeller::OnGameEvent(GameEvent{e.kind, 0, e.time, e.hasPayload ? e.payload : nullptr});
      if (e.kind == 25) {
        CStoryTeller::OnWhistle();
        CStoryTeller::ResetPlay();
      }
    }
    replaySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    allocations += g_storyAllocations - before;
    setStoryAllocationCounter(nullptr);
    CStoryTeller::Shutdown();
    state.ResumeTiming();
  }
  STORY_SetMatch(nullptr);
  const double iterations = double(state.iterations());
  state.SetItemsProcessed(int64_t(events.size()) * state.iterations());
  state.counters["events"] = double(events.size());
  state.counters["match_sim_ms"] = matchSeconds * 1e3;
  state.counters["replay_ms"] = replaySeconds * 1e3 / iterations;
  state.counters["share_of_sim_pct"] = matchSeconds > 0 ? 100.0 * replaySeconds / iterations / matchSeconds : 0.0;
  state.counters["allocs_after_load"] = double(allocations) / iterations;
  state.counters["actions"] = double(match.actions) / iterations;
}

BENCHMARK(BM_StoryEngineOverAMatch)->Name("StoryEngine/RecordedMatch")->Unit(benchmark::kMicrosecond);

}  // namespace
