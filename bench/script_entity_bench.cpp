// The match's entity players under a full-cast script: every entry of the
// player render table, both camera slots and the five lights of the light
// rig, a cubic on each of their position and angle channels (and the lights'
// colours), in microseconds a frame. There is no peer doing this work; the
// allocations through the script library's hooks after the script started
// are counted (there must be none), and one player's position is checked
// against its cubic every frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "camera/camera_manager.h"
#include "cmn/render_qxgl/render_trajectory.h"
#include "platform/runtime/game_timer.h"
#include "scripts/script_bank_writer.h"
#include "scripts/script_entity_db.h"
#include "scripts/script_memory.h"

namespace {

constexpr int kCastLastFrame = 2000;
constexpr int kCast = SCRIPTDB_PLAYERS + SCRIPTDB_CAMERAS + SCRIPTDB_LIGHTS;

int64_t g_EntityBenchAllocations = 0;

void* EntityBenchAlloc(const char*, size_t size, uint32_t) {
  ++g_EntityBenchAllocations;
  return ::operator new[](size);
}

void EntityBenchFree(void* block) { ::operator delete[](block); }

// A segment of the given channels: channel c runs the cubic (0, 0, c + 1, c).
AnimEntitySpec CastEntity(int kind, int channels, int cubics, size_t trailer) {
  AnimSegmentSpec segment;
  segment.lastFrame = kCastLastFrame;
  segment.channelCount = channels;
  for (int c = 0; c < cubics; ++c)
    segment.channels.push_back({c, {{0, 2, 0, {0, 0, float(c + 1), float(c)}, kCastLastFrame + 1}}});
  segment.trailer.assign(trailer, 0);
  AnimEntitySpec entity;
  entity.kind = kind;
  entity.tracks.push_back({0, kCastLastFrame, {segment}});
  return entity;
}

AnimScriptSpec CastScript() {
  AnimScriptSpec script;
  script.name = "CAST";
  script.lastFrame = kCastLastFrame;
  for (int i = 0; i < SCRIPTDB_PLAYERS; ++i) script.entities.push_back(CastEntity(0, 6, 6, 40));
  for (int i = 0; i < SCRIPTDB_CAMERAS; ++i) script.entities.push_back(CastEntity(1, 12, 7, 28));
  for (int i = 0; i < SCRIPTDB_LIGHTS; ++i) script.entities.push_back(CastEntity(2, 11, 7, 24));
  return script;
}

void BM_ScriptEntityPlayersFrame(benchmark::State& state) {
  SCRIPT_SetMemoryHooks(EntityBenchAlloc, EntityBenchFree);
  CValueClock clock;
  clock.SetRate(9900, 330);
  CM_Init(&clock);
  {
    CZYVScriptEntityDatabase database(nullptr, SCRIPTSLOT_ArchiveSource());
    std::vector<CTrajectory> players(SCRIPTDB_PLAYERS);
    std::vector<CRenderTrajectoryColour> lights(SCRIPTDB_LIGHTS);
    std::vector<CAnimScriptEntityPlayer*> cast;
    for (int i = 0; i < SCRIPTDB_PLAYERS; ++i) {
      database.Skeleton(i)->SetBoundObject(&players[static_cast<size_t>(i)]);
      cast.push_back(database.Skeleton(i));
    }
    for (int i = 0; i < SCRIPTDB_CAMERAS; ++i) cast.push_back(database.Camera(i));
    for (int i = 0; i < SCRIPTDB_LIGHTS; ++i) {
      database.Light(i)->SetBoundObject(&lights[static_cast<size_t>(i)]);
      cast.push_back(database.Light(i));
    }
    std::vector<uint8_t> bytes = SCRIPTBANK_WriteAnimScript(CastScript(), false);
    auto* script = reinterpret_cast<ANIMSCRIPT_HEADER*>(bytes.data());
    CZYVAnimScriptPlayer player(&database, kCast);
    const ANIMSCRIPT_REQUEST request{script, cast.data(), 0, -1, 0, kCastLastFrame, -1};
    player.Play(request);
    player.Update();
    const int64_t allocationsAtStart = g_EntityBenchAllocations;
    int64_t frames = 0;
    bool checked = true;
    float previousX = players[0].keys[0].x;
    for (auto _ : state) {
      if (player.Update() == 0) {
        state.PauseTiming();
        player.Play(request);
        state.ResumeTiming();
      }
      ++frames;
      // Player 0's x follows channel 0's cubic: one unit a frame.
      const int frame = player.CurrentFrame() - 1;
      const float x = players[0].keys[0].x;
      if (frame > 1) checked = checked && std::fabs(x - previousX - 1.0f) < 1e-3f;
      previousX = x;
      benchmark::DoNotOptimize(players[0].keys[0].x);
    }
    state.counters["script_allocations"] = static_cast<double>(g_EntityBenchAllocations - allocationsAtStart);
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["entities"] = kCast;
    if (!checked) state.SkipWithError("a player left its cubic");
    player.Stop();
  }
  CM_Shutdown();
  SCRIPT_SetMemoryHooks(nullptr, nullptr);
}
BENCHMARK(BM_ScriptEntityPlayersFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
