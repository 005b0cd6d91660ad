// The replay frames fuzz target's seeds: rings the recorder filled from three
// providers (a position, a counter, events between steps), saved as ring
// images; and an image loaded back plays as the ring it was saved from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz_seed.h"
#include "replay/data_provider.h"
#include "replay_ring_image.h"

namespace replay_fuzz_seed_test {

DataProvider* seedPosition = nullptr;
DataProvider* seedCounter = nullptr;
DataProvider* seedEvent = nullptr;
int32_t seedStep = 0;
bool seedQuiet = false;
std::vector<std::vector<uint8_t>> seedPlayed;

void SeedRecordPosition() {
  if (seedQuiet) return;
  const int32_t p[3] = {seedStep, seedStep * 2, -seedStep};
  seedPosition->Submit(p, sizeof p, 0);
}
void SeedRecordCounter() {
  if (seedQuiet) return;
  const int32_t c = seedStep * 3;
  seedCounter->Submit(&c, 4, 1);
}
void SeedPlay(const ReplayPlaybackInfo* info) {
  const auto* bytes = static_cast<const uint8_t*>(info->payload);
  seedPlayed.emplace_back(bytes, bytes + info->size);
  const auto* next = static_cast<const uint8_t*>(info->nextPayload);
  seedPlayed.emplace_back(next, next + info->nextSize);
}

// A ring of 64 slots over buffers of the given sizes, zeroed so that a saved
// image holds only what the recorder wrote.
void SeedRing(DataManager& ring, std::initializer_list<int32_t> capacities) {
  ASSERT_TRUE(ring.Init(0, 0, 64 * DataManager::kBudgetPerFrame, 0.75f));
  for (int32_t capacity : capacities) {
    auto* buffer = new DataBuffer(capacity);
    ASSERT_TRUE(buffer->Allocate(0, 0));
    std::memset(buffer->data, 0, static_cast<size_t>(capacity));
    ASSERT_TRUE(ring.bufferManager->Append(buffer));
  }
}

void SeedProviders(DataProviderManager& providers, DataManager& ring) {
  ASSERT_TRUE(providers.Init(0, REPLAY_PROVIDER_CAPACITY, &ring, false));
  seedPosition = providers.Add(SeedRecordPosition, SeedPlay, nullptr, "Pos");
  seedCounter = providers.Add(SeedRecordCounter, SeedPlay, nullptr, "Count");
  seedEvent = providers.Add(nullptr, SeedPlay, nullptr, "Event");
}

// Steps from..to-1; every seventh an event before it, every skip-th empty.
void SeedRecord(DataProviderManager& providers, int32_t from, int32_t to, int skip) {
  for (seedStep = from; seedStep < to; ++seedStep) {
    if (seedStep % 7 == 0) seedEvent->Submit(&seedStep, 4, 2);
    seedQuiet = skip != 0 && seedStep % skip == 0;
    providers.EndStep(seedStep * REPLAY_STEP_UNITS);
  }
  seedQuiet = false;
}

// Every record the chain from the oldest frame plays, partners included.
std::vector<std::vector<uint8_t>> SeedPlayChain(DataManager& ring, DataProviderManager& providers) {
  seedPlayed.clear();
  for (int i = ring.oldestFrame, steps = 0; i != ring.currentFrame && steps < ring.frameCount; ++steps) {
    const int next = ring.Next(i);
    providers.Play(i, next, 1, 1, 0, 0);
    i = next;
  }
  return seedPlayed;
}

struct SeedCase {
  const char* name;
  std::initializer_list<int32_t> capacities;
  int32_t steps;
  int skip;
  bool pin;
  uint8_t flags;
};

TEST(ReplayFuzzSeeds, RecordedRingsAreTheSeedsAndLoadBackAsTheyPlay) {
  const SeedCase cases[] = {
      {"wrapped_four_buffers.ring", {1536, 1536, 1536, 1536}, 300, 0, false, 0},
      {"pinned_range.ring", {1024, 1024, 2048}, 260, 0, true, 1},
      {"gaps_one_buffer.ring", {8192}, 90, 3, false, 2 | 4 * 15},
  };
  for (const SeedCase& c : cases) {
    SCOPED_TRACE(c.name);
    DataManager ring;
    DataProviderManager providers;
    SeedRing(ring, c.capacities);
    SeedProviders(providers, ring);
    if (c.pin) {
      SeedRecord(providers, 0, 40, c.skip);
      ring.PinRange(1, 10 * REPLAY_STEP_UNITS, 30 * REPLAY_STEP_UNITS);
      SeedRecord(providers, 40, c.steps, c.skip);
    } else {
      SeedRecord(providers, 0, c.steps, c.skip);
    }
    ASSERT_GT(ring.CountFrames(), 20);
    const std::vector<uint8_t> image = replay_ring_image::Save(ring, c.flags);
    ExpectFuzzSeed("replay_frames", c.name, image);

    DataManager loaded;
    DataProviderManager loadedProviders;
    uint8_t flags = 0;
    ASSERT_TRUE(replay_ring_image::Load(image.data(), image.size(), loaded, &flags));
    SeedProviders(loadedProviders, loaded);
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(loaded.CountFrames(), ring.CountFrames());
    EXPECT_EQ(loaded.pinnedBytes, ring.pinnedBytes);
    EXPECT_EQ(SeedPlayChain(loaded, loadedProviders), SeedPlayChain(ring, providers));
    EXPECT_EQ(replay_ring_image::Save(loaded, c.flags), image);
  }
}

}  // namespace replay_fuzz_seed_test
