#pragma once
// A whole headless match of the default exhibition set-up, stepped as the
// director's frame steps it: simulation steps one after another, the
// intermission answered with continue. The match's final state is the
// snapshot stream of every record the snapshot manager keeps, hashed. Shared by
// the whole-match tests and the AI match benchmark, which check the same
// golden hash.

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "cmn/ai/actors/actor.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/director/director.h"
#include "cmn/ai/director/director_init.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/milestone/milestone.h"
#include "cmn/ai/setup/setup_file.h"
#include "cmn/ai/state/state_stream.h"
#include "cmn/ai/world/ai_arena.h"
#include "default_game_data.h"
#include "default_geomlib_models.h"
#include "geomlib/core/geomlib.h"
#include "physics/physics_engine.h"
#include "platform/app/ctrl.h"
#include "platform/files/file.h"
#include "platform/math/rand.h"
#include "platform/memory/memory.h"
#include "platform/runtime/crc32.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/timer.h"
#include "replay/replay_manager.h"
#include "setupgen/setup_writer.h"

// The match whose final state both builds check: seed 1, overtime mode 5,
// periods of 60 game seconds. Each shot on the goalie draws the gameplay
// generator once for the stories, whether they are told or not.
constexpr uint32_t EXHIBITION_GOLDEN_SEED = 1;
constexpr int EXHIBITION_GOLDEN_TIE_BREAK = 5;
constexpr int EXHIBITION_GOLDEN_PERIOD_SECONDS = 60;
constexpr uint32_t EXHIBITION_GOLDEN_HASH = 0x07624cf3;
// A whole match of any length ends well inside this many steps.
constexpr int EXHIBITION_MAX_STEPS = 400000;

inline std::string ExhibitionMatch_ReadText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The exhibition set-up ("exhibition", or another of data/setup by its name),
// with the tweak defaults of its level as the game's data build gives it,
// into the set-up block; false when it cannot be built.
inline bool ExhibitionMatch_Load(const std::string& setup = "exhibition") {
  std::vector<uint8_t> image;
  std::string error;
  const std::string data = GELVARO_DATA_DIR;
  return setupgen::BuildSetup(ExhibitionMatch_ReadText(data + "/setup/" + setup + ".setup.txt"),
                              ExhibitionMatch_ReadText(data + "/db/db.viv/gelvaro.dbgen"), &image, &error,
                              ExhibitionMatch_ReadText(data + "/db/tuning.viv/tweaksDefaults.txt")) &&
         SETUPFILE_Read(image.data(), image.size(), &g_GameSetup);
}

// The default animation set and solver files, built once in a process and
// loaded at every match start as the game loads them (the match end releases
// them); false when they could not be.
inline DefaultGameData& ExhibitionMatch_GameData() {
  static DefaultGameData data;  // its folder is kept for the process
  return data;
}

// Every file a match start reads from the game folder: the data set and the
// collision models, written once in a process. Children forked after it read
// them and never write the folder they share; false when they could not be built.
inline bool ExhibitionMatch_BuildFiles() {
  static const bool built = [] {
    DefaultGameData& data = ExhibitionMatch_GameData();
    if (!data.Build()) return false;
    std::string error;
    if (writeDefaultGeomlibModels(data.home.root / "game", &error)) return true;
    std::fprintf(stderr, "ExhibitionMatch_BuildFiles - %s\n", error.c_str());
    return false;
  }();
  return built;
}

inline bool ExhibitionMatch_LoadGameData() {
  return ExhibitionMatch_BuildFiles() && ExhibitionMatch_GameData().LoadBuilt();
}

// The contact pool, the physics and the collision models, brought up as every
// match start of the game brings them up (the match end takes them down), so
// that the puck meets skaters, sticks and goalies.
inline bool ExhibitionMatch_LoadCollision() {
  if (!ExhibitionMatch_BuildFiles()) return false;
  MEM_aliasheap(MEMCAT_GEOMLIB, MEMCAT_SYSTEM);
  MEM_aliasheap(MEMCAT_PHYSICS, MEMCAT_SYSTEM);
  GEOMLIB::GeomLib()->Init(GEOMLIB::MatchAllocator(), 200);
  tPhysicsEngine::Init();
  Actor_InitCollision();
  return ACTOR_IsCollisionReady();
}

// Sets the match up as the game does, with the seed, the overtime mode (-1:
// the set-up's own) and periods of at most periodSeconds (0: full length).
inline bool ExhibitionMatch_Start(uint32_t seed, int tieBreak, int periodSeconds,
                                  const std::string& setup = "exhibition") {
  if (!ExhibitionMatch_LoadGameData() || !ExhibitionMatch_Load(setup)) return false;
  g_GameSetup.data.matchSeed = seed;
  // The presentation's generator (crowd and sound cues), which the game seeds
  // once per run from the clock: seeded with the match, so that a match's
  // text is repeatable match after match in one process.
  RAND_seed(seed);
  if (tieBreak >= 0) g_GameSetup.data.rulesWord = (g_GameSetup.data.rulesWord & ~(7u << 19)) | (uint32_t(tieBreak) << 19);
  // The clocks' rates as the game's start sets them (animations count their
  // frames a step by them), then the simulation clocks at 0 as its match start sets them.
  g_ZYVTimer.Init();
  g_ZYVTimer.SetTime(0);
  // The platform timer's state, which the game's start makes long before a
  // match (the audio reads its ticks).
  TIMER_getticks();
  if (!ExhibitionMatch_LoadCollision()) return false;
  CTRL_assignpads();     // the set-up's controller positions, as the game's input start counts them
  AIARENA_SetRinkSize();
  AI_InitObjects();
  Milestone_Create();  // snapshots at every stoppage end, restores at every faceoff set-up, as in the game
  _InitLoop_Replay(2097152, 0, 0.75f);  // the replay recorder, before its providers register, as in the game
  DIR_Init();
  ReplayManager::Ready();
  // The run setting as the set-up applies it, the opening period included.
  CLOCK_SetPeriodLimit(periodSeconds);
  if (periodSeconds > 0 && CLOCK_GetSeconds() > periodSeconds) CLOCK_SetSeconds(periodSeconds);
  return true;
}

inline bool ExhibitionMatch_Over() { return GAMEFLOW_GetState() == GAMEFLOW_MATCH_OVER_STATE; }

// One simulation step; the intermission menu is answered with continue, as
// the director's frame answers it.
inline void ExhibitionMatch_Step() {
  DIR_SimStep();
  if (g_GameFlow.intermissionState == 1) GAMEFLOW_ResumeAfterIntermission(2);
}

// Steps to the match-over state; the steps taken, -1 past the limit.
inline int ExhibitionMatch_Play(int maxSteps = EXHIBITION_MAX_STEPS) {
  for (int step = 0; step < maxSteps; ++step) {
    if (ExhibitionMatch_Over()) return step;
    ExhibitionMatch_Step();
  }
  return ExhibitionMatch_Over() ? maxSteps : -1;
}

// The CRC-32 of a snapshot of the match's records written now.
inline uint32_t ExhibitionMatch_StateHash() {
  CDesyncChecker stream(MILESTONE_STREAM_BYTES, MILESTONE_STREAM_MASK);
  stream.SetMode(CDesyncChecker::kWrite, nullptr);
  if (!Milestone_ProcessAll(&stream)) return 0;
  return CRC32_compute(stream.Data(), stream.Cursor());
}

// The match's end as the game's: the director's match shut-down takes the
// match down in its fixed order, so that the next match in the process starts
// from nothing the last one left; the period limit off.
inline void ExhibitionMatch_End() {
  DIR_ShutdownMatch();
  CLOCK_SetPeriodLimit(0);
  g_GameSetup = {};
}

// Starts a child process that runs play() and writes its plain result to a
// pipe; the child's pid (-1 when it could not start, the pipe then closed)
// and the pipe's read end in *readEnd. A child inherits none of this
// process's threads: the file system's device workers, which an earlier test
// may have left running, are stopped first, so that the child starts its own
// on its first file operation instead of waiting on a worker it does not have.
template <typename Result, typename Play>
pid_t ExhibitionMatch_ForkChild(Play play, int* readEnd) {
  FILE_shutdown();
  int channel[2];
  if (pipe(channel) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const Result result = play();
    const ssize_t written = write(channel[1], &result, sizeof result);
    _exit(written == static_cast<ssize_t>(sizeof result) ? 0 : 1);
  }
  close(channel[1]);
  if (child < 0) {
    close(channel[0]);
    return -1;
  }
  *readEnd = channel[0];
  return child;
}

// Reads a child's whole result from its pipe, closes the pipe and reaps the
// child; true when the result is whole and the child ended well.
template <typename Result>
bool ExhibitionMatch_ReapChild(pid_t child, int readEnd, Result* out) {
  size_t got = 0;
  auto* bytes = reinterpret_cast<uint8_t*>(out);
  while (got < sizeof *out) {
    const ssize_t n = read(readEnd, bytes + got, sizeof *out - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(readEnd);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return got == sizeof *out && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs play() in a child process and hands its plain result back, so that the
// match starts from this process's state and leaves nothing behind; false
// when the child could not run or did not answer whole.
template <typename Result, typename Play>
bool ExhibitionMatch_RunInChild(Result* out, Play play) {
  int readEnd = -1;
  const pid_t child = ExhibitionMatch_ForkChild<Result>(play, &readEnd);
  return child > 0 && ExhibitionMatch_ReapChild(child, readEnd, out);
}

// Runs play(i) for i from 0 to count - 1, each in a child process as
// ExhibitionMatch_RunInChild does, a few side by side on the machine's cores
// over the files ExhibitionMatch_BuildFiles wrote first, and stores each
// result in out[i]; false when a child could not run or did not answer whole.
// The next child starts when a running one's pipe has its result or its end.
template <typename Result, typename Play>
bool ExhibitionMatch_RunInChildren(int count, Result* out, Play play) {
  // The shared game folder is written here, before any child runs.
  if (!ExhibitionMatch_BuildFiles()) return false;
  struct Running {
    pid_t pid;
    int channel;
    int index;
  };
  const int most = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  std::vector<Running> running;
  bool whole = true;
  int next = 0;
  while (next < count || !running.empty()) {
    while (whole && next < count && static_cast<int>(running.size()) < most) {
      int channel = -1;
      const pid_t child = ExhibitionMatch_ForkChild<Result>([&] { return play(next); }, &channel);
      if (child < 0) {
        whole = false;  // the children started still end and are reaped below
        break;
      }
      running.push_back({child, channel, next++});
    }
    if (running.empty()) break;
    std::vector<pollfd> channels;
    for (const Running& r : running) channels.push_back({r.channel, POLLIN, 0});
    if (poll(channels.data(), channels.size(), -1) < 0 && errno != EINTR) whole = false;
    for (size_t i = channels.size(); i-- > 0;) {
      // Reaped at once on a failed poll, so that no child is left behind.
      if (whole && channels[i].revents == 0) continue;
      whole = ExhibitionMatch_ReapChild(running[i].pid, running[i].channel, &out[running[i].index]) && whole;
      running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  return whole;
}

// Plays play(seed) for the seeds 1 to seeds, each in a child process, and
// hands each result to add(seed, result) in the seeds' order; false when a
// child did not answer.
template <typename Result, typename Play, typename Add>
bool ExhibitionMatch_PlaySeeds(uint32_t seeds, Play play, Add add) {
  std::vector<Result> results(seeds);
  if (!ExhibitionMatch_RunInChildren(static_cast<int>(seeds), results.data(),
                                     [&](int index) { return play(static_cast<uint32_t>(index) + 1); }))
    return false;
  for (uint32_t seed = 1; seed <= seeds; ++seed) add(seed, results[seed - 1]);
  return true;
}
