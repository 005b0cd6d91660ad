// The situation cues of a whole match against an absolute goal (no peer does
// this work): the events a headless default match sends to the cues (its
// goals, faceoffs, stoppage calls, penalty and strength summaries) replayed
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
#include "platform/settings/settings.h"
#include "sndevtgen/sndevt_writer.h"

namespace {

using namespace sndevtgen;

int64_t cuePieces = 0;
void CountCuePiece(const SndEvtPiece&) { ++cuePieces; }

constexpr uint8_t kClass = 2, kSub = 5;
constexpr int kGoals = 8, kFaceoffs = 70, kStoppageCalls = 30, kPenalties = 12;

struct CueEngine {
  std::vector<std::vector<uint8_t>> images;
  uint8_t* table[4] = {};
  CueEngine() {
    SNDEVT_Init(CountCuePiece, 3, 256);
    SNDEVT_SetGroupTable(4, table);
    BankSpec bank;
    bank.eventClass = kClass;
    bank.sub = kSub;
    for (uint16_t number : {5, 7, 8, 22, 25, 35, 36, 37, 68, 77, 158, 160, 162, 163, 200, 201, 202, 205, 208, 210, 211,
                            212}) {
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
    for (int i = 0; i < kStoppageCalls; ++i) AUDIO_StoppageTypeCue(21 + i % 12);
    for (int i = 0; i < kPenalties; ++i) {
      AUDIO_PenaltySummary();
      AUDIO_StrengthSummary();
      AUDIO_PenaltyCallCommentary(2, i % 40);
    }
    AUDIO_OnStoppage();
    SNDEVT_Reset();
    posts = AUDIO_SoundEventPostState().posted - before;
    if (posts < kFaceoffs || cuePieces == 0) {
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
