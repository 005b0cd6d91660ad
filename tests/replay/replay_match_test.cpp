// The landed providers in a headless match (the clock, the choreography and
// the arena's effects): every live step is recorded, the same stretch played
// twice from one ring delivers the same records, and so does the whole ring
// loaded back from a highlight image of it.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cmn/ai/choreo/choreo_manager.h"
#include "cmn/render_qxgl/arena_effects.h"
#include "exhibition_match.h"
#include "replay/highlight_file.h"
#include "replay/replay_manager.h"
#include "replay_recording.h"

namespace replay_match_test {

struct Outcome {
  int recorded = 0;
  int stored = 0;
  int chainFrames = 0;
  int framesWithAll = 0;
  int recorders = 0;
  bool everyProviderRecords = false;
  int delivered[2] = {0, 0};
  uint64_t hash[2] = {0, 0};
  // The whole ring played from the match and from its highlight image.
  bool highlightLoaded = false;
  int wholeDelivered[2] = {0, 0};
  uint64_t wholeHash[2] = {0, 0};
};

namespace rec = replay_recording;

template <size_t... I>
constexpr std::array<DataProviderPlayback, sizeof...(I)> HashTable(std::index_sequence<I...>) {
  return {rec::play<static_cast<int>(I)>...};
}
constexpr auto kHashPlays = HashTable(std::make_index_sequence<REPLAY_PROVIDER_CAPACITY>());

// The providers that submit a record every live step.
constexpr const char* kEveryStepProviders[] = {"Clock", "Choreo", "Goal Lamps", "Ice", "Doors", "Soft Nets"};

int ProviderIndex(const char* name) {
  const DataProvider* p = DataProviderManager::Find(name);
  return p ? p->index : 31;
}

// Plays the current ring's range at 100 % on a stepped clock; the hash and
// count of the records delivered land in the recording helpers' hash and count.
void PlayRangeHashed(int32_t from, int32_t to) {
  ReplayManager::PlayRange(from, to, 100.0f);
  rec::playToEnd(ReplayManager::CurrentView());
  ReplayManager::SetMode(1);
}

void PlayWholeRing(int* delivered, uint64_t* hash) {
  const DataManager& ring = *ReplayManager::Ring();
  PlayRangeHashed(ring.TimeOf(ring.oldestFrame), ring.TimeOf(ring.lastClosed));
  *delivered = rec::delivered;
  *hash = rec::hash;
}

Outcome PlayAndReplay() {
  Outcome out;
  if (!ExhibitionMatch_Start(EXHIBITION_GOLDEN_SEED, EXHIBITION_GOLDEN_TIE_BREAK, 0)) return out;
  // The game's own providers, registered as its initialisation steps do.
  CLOCK_Init();
  CHOREO_Create();
  // The arena's providers, as the render world's start registers them
  // (the glass pair records only with a render interface).
  RENDER_RegisterArenaEffects();
  for (int step = 0; step < 3000 && !ExhibitionMatch_Over(); ++step) ExhibitionMatch_Step();
  out.recorded = ReplayManager::RecordedFrames();
  DataManager& ring = *ReplayManager::Ring();
  out.stored = ring.framesStored;
  DataProviderManager* providers = ReplayManager::Providers();
  uint32_t recorders = 0;
  for (int p = 0; p < providers->registered; ++p)
    if (providers->table[p].record) recorders |= 1u << p;
  out.recorders = __builtin_popcount(recorders);
  out.everyProviderRecords = true;
  for (const char* name : kEveryStepProviders) out.everyProviderRecords &= (recorders >> ProviderIndex(name) & 1u) != 0;
  for (int i = ring.oldestFrame; i != ring.currentFrame && out.chainFrames <= ring.frameCount; i = ring.Entry(i)->next()) {
    ++out.chainFrames;
    uint32_t seen = 0;
    const uint8_t* data = ring.FrameData(i);
    for (int32_t o = 0; o + 4 <= ring.Entry(i)->size();) {
      ReplayRecordHeader h;
      std::memcpy(&h, data + o, 4);
      if (h.state()) seen |= 1u << h.provider();
      o += 4 + h.size();
    }
    uint32_t wanted = 0;
    for (const char* name : kEveryStepProviders) wanted |= 1u << ProviderIndex(name);
    out.framesWithAll += (seen & wanted) == wanted;
  }
  for (int p = 0; p < providers->registered; ++p)
    if (providers->table[p].playback) providers->table[p].playback.set(kHashPlays[static_cast<size_t>(p)]);
  const int32_t last = ring.TimeOf(ring.lastClosed);
  for (int run = 0; run < 2; ++run) {
    PlayRangeHashed(last - 20 * CGameTimer::kUnitsPerSecond, last);
    out.hash[run] = rec::hash;
    out.delivered[run] = rec::delivered;
  }
  // The recording as a highlight image, with the names and playback of its providers.
  PlayWholeRing(&out.wholeDelivered[0], &out.wholeHash[0]);
  std::vector<uint8_t> image, file;
  const bool written = HLT_BuildImage("Match", &g_GameSetup, providers, ring, &image) && HLT_PackImage(image, &file);
  std::vector<std::string> names;
  std::vector<bool> plays;
  for (int p = 0; p < providers->registered; ++p) {
    names.emplace_back(providers->table[p].name);
    plays.push_back(static_cast<bool>(providers->table[p].playback));
  }
  RENDER_ShutdownArenaEffects();
  CHOREO_Destroy();
  ExhibitionMatch_End();
  // Loaded after the match, the providers registered again in their order.
  ReplayManager::Shutdown();
  out.highlightLoaded = written && ReplayManager::LoadHighlightImage(file.data(), static_cast<int32_t>(file.size()));
  if (!out.highlightLoaded) return out;
  _InitLoop_Replay(2097152, 0, 0.75f);
  for (size_t p = 0; p < names.size(); ++p)
    DataProviderManager::Register(nullptr, plays[p] ? kHashPlays[p] : nullptr, nullptr, names[p].c_str());
  if (!ReplayManager::Ready()) return out;
  PlayWholeRing(&out.wholeDelivered[1], &out.wholeHash[1]);
  ReplayManager::Shutdown();
  return out;
}

TEST(ReplayMatch, EveryLiveStepIsRecordedAndPlaysBackTheSameTwiceAndFromItsHighlight) {
  Outcome outcome;
  ASSERT_TRUE(ExhibitionMatch_RunInChild(&outcome, [] { return PlayAndReplay(); }));
  EXPECT_GT(outcome.recorded, 1500) << "most of the 3,000 steps are live play";
  EXPECT_EQ(outcome.stored, outcome.recorded) << "one frame a recorded step";
  EXPECT_GT(outcome.chainFrames, 400);
  EXPECT_TRUE(outcome.everyProviderRecords);
  EXPECT_EQ(outcome.framesWithAll, outcome.chainFrames) << "Clock, Choreo and the arena's providers in every frame";
  EXPECT_GE(outcome.delivered[0], 600 * 2) << "twenty seconds of frames, with Clock's and Choreo's records";
  EXPECT_EQ(outcome.delivered[1], outcome.delivered[0]);
  EXPECT_EQ(outcome.hash[1], outcome.hash[0]);
  // The match's recording through a highlight image plays the same records.
  ASSERT_TRUE(outcome.highlightLoaded);
  EXPECT_GT(outcome.wholeDelivered[0], outcome.delivered[0]);
  EXPECT_EQ(outcome.wholeDelivered[1], outcome.wholeDelivered[0]);
  EXPECT_EQ(outcome.wholeHash[1], outcome.wholeHash[0]);
}

}  // namespace replay_match_test
