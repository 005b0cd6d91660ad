// The situation and play-by-play cues of a whole match against an absolute
// goal (no peer does this work): the events a headless default match sends to
// the cues (its goals, faceoffs, stoppage calls, penalty and strength
// summaries, passes, carriers, checks, shots, saves, turnovers, goalie covers
// and period-time reports) replayed
// through the cues, the live match reader, the posting and the real
// sound-event engine with a bank that answers every cue number. The goal is
// under 1 % of the match's simulation time, which AIMatchStep/Director
// measures (its steps times its mean step time). Each iteration checks the
// posts and the pieces played.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/announcer.h"
#include "audio/cues/cue_state.h"
#include "audio/cues/situation_cues.h"
#include "audio/sndevt/sndevt.h"
#include "audio/sound_event_post.h"
#include "cmn/ai/flow/goal_record.h"
#include "cmn/ai/puck/puck_reports.h"
#include "cmn/ai/shots/shooting.h"
#include "cmn/ai/shots/shot_records.h"
#include "platform/settings/settings.h"
#include "sndevtgen/sndevt_writer.h"

namespace {

using namespace sndevtgen;

int64_t cuePieces = 0;
void CountCuePiece(const SndEvtPiece&) { ++cuePieces; }

constexpr uint8_t kClass = 2, kSub = 5;
constexpr int kGoals = 8, kFaceoffs = 70, kStoppageCalls = 30, kPenalties = 12;
// The play-by-play events of a default match, about ten times those of a
// match of two-minute periods: passes and carriers, checks, shots, saves,
// turnovers, goalie covers, period-time reports.
constexpr int kPasses = 400, kChecks = 120, kShots = 60, kTurnovers = 100, kCovers = 60, kPeriodTimes = 30;

struct CueEngine {
  std::vector<std::vector<uint8_t>> images;
  uint8_t* table[4] = {};
  CueEngine() {
    SNDEVT_Init(CountCuePiece, 3, 256);
    SNDEVT_SetGroupTable(4, table);
    BankSpec bank;
    bank.eventClass = kClass;
    bank.sub = kSub;
    for (uint16_t number : {5,  7,  8,  22, 25, 35, 36, 37, 68,  77,  158, 160, 162, 163, 200, 201, 202,
                            205, 208, 210, 211, 212, 0, 2, 4, 10, 11, 20, 21, 28, 45, 61, 78, 186}) {
      DefinitionSpec def;
      def.number = number;
      def.priority = 5;
      AlternativeSpec line;
      SlotSpec slot;
      slot.kind = 254;
      slot.group = 1;
      line.slots = {slot, slot};
      def.alternatives = {line};
      bank.definitions.push_back(def);
    }
    images.push_back(WriteBank(bank));
    SNDEVT_RegisterBankOn(images.back().data(), static_cast<uint32_t>(images.back().size()), 0);
    GroupSpec group;
    group.id = 1;
    group.payloadBytes = 1;
    group.historyDepth = 3;
    for (int i = 0; i < 12; ++i) group.items.push_back({static_cast<uint16_t>(i * 4), false, {static_cast<uint8_t>(i)}});
    group.total = 48;
    images.push_back(WriteGroup(group));
    SNDEVT_RegisterGroup(images.back().data(), static_cast<uint32_t>(images.back().size()));
    AUDIO_AllocateEventRing(64);
    AUDIO_SetSoundEventsActive(true, kClass, kSub);
    AUDIO_SetEventForwarding(1);
  }
  ~CueEngine() {
    AUDIO_ResetSoundEventPosts();
    AUDIO_AllocateEventRing(0);
    SNDEVT_Shutdown();
  }
};

void BM_SituationCuesMatch(benchmark::State& state) {
  CueEngine engine;
  g_Settings.sound.colour = 1;  // the colour commentary on, as the default settings have it
  const int32_t faceoff[4] = {2, 24, -1, -1};
  std::vector<GoalRecord> goals(kGoals);
  for (int i = 0; i < kGoals; ++i) {
    GoalRecord& goal = goals[static_cast<size_t>(i)];
    goal.announce = 1;
    goal.scoringTeam = static_cast<uint8_t>(i % 2 == 0 ? 1 : 0);
    goal.scorer = goal.scoringTeam * 20 + 2 + i % 5;
    goal.goalie = (1 - goal.scoringTeam) * 20 + 18;
    goal.assist1 = goal.assist2 = -1;
    goal.puck = {0.0f, 30.0f + 20.0f * static_cast<float>(i), 3000.0f};
    goal.period = static_cast<uint8_t>(i * 3 / kGoals);
    goal.counterSum = 100 + i;
  }
  std::vector<ShotEvent> shots(40);
  std::vector<BlockedShotRecord> saves(40);
  std::vector<CompletedPassEvent> passes(40);
  for (int i = 0; i < 40; ++i) {
    shots[static_cast<size_t>(i)] = ShotEvent{};
    shots[static_cast<size_t>(i)].shooter = static_cast<int16_t>(i);
    shots[static_cast<size_t>(i)].style32 = i % 4;
    saves[static_cast<size_t>(i)] = BlockedShotRecord{};
    saves[static_cast<size_t>(i)].shooter = static_cast<uint8_t>((i + 20) % 40);
    passes[static_cast<size_t>(i)] = CompletedPassEvent{};
    passes[static_cast<size_t>(i)].receiver = static_cast<uint8_t>(i);
  }
  int64_t posts = 0;
  for (auto _ : state) {
    const int32_t before = AUDIO_SoundEventPostState().posted;
    cuePieces = 0;
    AUDIO_ResetGameCues();
    for (int i = 0; i < kFaceoffs; ++i) {
      if (i % (kFaceoffs / kGoals) == 0 && i / (kFaceoffs / kGoals) < kGoals)
        AUDIO_OnGameEvent(GameEvent{22, 0, 0, &goals[static_cast<size_t>(i / (kFaceoffs / kGoals))]});
      AUDIO_OnGameEvent(GameEvent{0, 0, 0, faceoff});
    }
    for (int i = 0; i < kPasses; ++i) {
      const int32_t pass[4] = {i % 40, (i + 1) % 40, -1, -1};
      AUDIO_OnGameEvent(GameEvent{31, 0, 0, pass});
      AUDIO_OnGameEvent(GameEvent{34, 0, 0, pass});
    }
    for (int i = 0; i < kChecks; ++i) AUDIO_OnGameEvent(GameEvent{29, 0, 0, &passes[static_cast<size_t>(i % 40)]});
    for (int i = 0; i < kShots; ++i) {
      AUDIO_OnGameEvent(GameEvent{57, 0, 0, &shots[static_cast<size_t>(i % 40)]});
      AUDIO_OnGameEvent(GameEvent{88, 0, 0, &saves[static_cast<size_t>(i % 40)]});
    }
    for (int i = 0; i < kTurnovers; ++i) {
      const int32_t turnover[4] = {i % 3 == 0 ? -1 : i % 40, -1, -1, -1};
      AUDIO_OnGameEvent(GameEvent{35, 0, 0, turnover});
    }
    for (int i = 0; i < kCovers; ++i) AUDIO_OnGameEvent(GameEvent{2, 0, 0, faceoff});
    for (int i = 0; i < kPeriodTimes; ++i) {
      const int32_t left[4] = {i % 3, 120 - i * 3, -1, -1};
      AUDIO_OnGameEvent(GameEvent{23, 0, 0, left});
    }
    for (int i = 0; i < kStoppageCalls; ++i) AUDIO_StoppageTypeCue(21 + i % 12);
    for (int i = 0; i < kPenalties; ++i) {
      AUDIO_PenaltySummary();
      AUDIO_StrengthSummary();
      AUDIO_PenaltyCallCommentary(2, i % 40);
    }
    AUDIO_OnStoppage();
    SNDEVT_Reset();
    posts = AUDIO_SoundEventPostState().posted - before;
    if (posts < kFaceoffs + kPasses || cuePieces == 0) {
      state.SkipWithError(("the cues posted " + std::to_string(posts) + " events and played " +
                           std::to_string(cuePieces) + " pieces")
                              .c_str());
      break;
    }
  }
  state.counters["posts"] = static_cast<double>(posts);
  state.counters["pieces"] = static_cast<double>(cuePieces);
}
BENCHMARK(BM_SituationCuesMatch)->Unit(benchmark::kMicrosecond);

}  // namespace
