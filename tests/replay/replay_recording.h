#pragma once
// A recording of three synthetic providers in gReplay (state records of
// changing sizes and instances, an event record every seventh step) and one
// hash over everything a playback delivers, for the pinned-replay,
// highlight and match tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/runtime/game_timer.h"
#include "replay/replay_manager.h"

namespace replay_recording {

inline int32_t step = 0;
inline uint64_t hash = 0;
inline int32_t delivered = 0;
inline DataProvider* providers[3] = {};
// Bytes added to the first provider's records (large frames fill a small ring fast).
inline int32_t extraBytes = 0;

inline void mix(const void* bytes, size_t n) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < n; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
}

// The payload of provider p at a step: its size and bytes follow from both.
inline std::vector<uint8_t> payload(int p, int32_t at) {
  std::vector<uint8_t> bytes(static_cast<size_t>(4 + (at * 7 + p * 13) % 37));
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(at * 31 + p * 101 + static_cast<int>(k) * 17);
  return bytes;
}

inline void recordState0() {
  std::vector<uint8_t> bytes = payload(0, step);
  bytes.resize(bytes.size() + static_cast<size_t>(extraBytes), static_cast<uint8_t>(step));
  providers[0]->Submit(bytes.data(), static_cast<int32_t>(bytes.size()), 0);
}
inline void recordState1() {
  const std::vector<uint8_t> bytes = payload(1, step);
  providers[1]->Submit(bytes.data(), static_cast<int32_t>(bytes.size()), step % 5);
}

template <int P>
void play(const ReplayPlaybackInfo* info) {
  ++delivered;
  const int32_t words[] = {P, info->size, info->instance, info->time, info->nextSize, info->nextInstance, info->nextTime,
                           info->fraction, info->playbackTime, static_cast<int32_t>(info->flags)};
  mix(words, sizeof words);
  if (info->payload) mix(info->payload, static_cast<size_t>(info->size));
  if (info->nextPayload) mix(info->nextPayload, static_cast<size_t>(info->nextSize));
}

// Registers the three providers on the active table, in their order.
inline void registerProviders() {
  providers[0] = DataProviderManager::Register(recordState0, play<0>, nullptr, "Pos");
  providers[1] = DataProviderManager::Register(recordState1, play<1>, nullptr, "Count");
  providers[2] = DataProviderManager::Register(nullptr, play<2>, nullptr, "Event");
}

// The match's replay set-up with the providers, ready to record.
inline void startRecording(int32_t budget = 2097152) {
  g_ZYVTimer.Init();
  _InitLoop_Replay(budget, 0, 0.75f);
  registerProviders();
  ASSERT_TRUE(ReplayManager::Ready());
}

// Records steps from..to-1 live.
inline void record(int32_t from, int32_t to) {
  for (step = from; step < to; ++step) {
    if (step % 7 == 0) {
      const std::vector<uint8_t> bytes = payload(2, step);
      providers[2]->Submit(bytes.data(), static_cast<int32_t>(bytes.size()), 2);
    }
    ReplayManager::RecordFrame(step * CGameTimer::kUnitsPerStep);
  }
}

// Plays the view to its end on a fake clock; the hash of what was delivered.
inline uint64_t playToEnd(MainReplayInterface* view) {
  hash = 1469598103934665603ull;
  delivered = 0;
  CValueClock fake;
  view->timer.clock = &fake;
  view->timer.Restart();
  for (int tick = 0; tick < 100000 && ReplayManager::State() == 5; ++tick) {
    fake.Advance(25);
    view->Tick();
  }
  view->timer.clock = &g_ZYVTimer.realTimeClock;
  return hash;
}

// Plays the ring from its oldest to its last closed frame at 100 %.
inline uint64_t playWholeRing() {
  const DataManager& ring = *ReplayManager::Ring();
  ReplayManager::PlayRange(ring.TimeOf(ring.oldestFrame), ring.TimeOf(ring.lastClosed), 100.0f);
  const uint64_t h = playToEnd(ReplayManager::CurrentView());
  ReplayManager::SetMode(1);
  return h;
}

}  // namespace replay_recording
