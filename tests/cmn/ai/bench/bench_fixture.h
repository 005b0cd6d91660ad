/*
 * Gives bench tests a clean world and a record of events: a test calls Listen for each kind it
 * cares about, Record then copies every such event into one shared list, and Count tallies that
 * list by kind.
 */
#pragma once
// A moving match world with empty seats, closed doors, a broadcaster whose
// events of chosen kinds the test records, and play live.

#include <vector>

#include "cmn/ai/actors/actor.h"
#include "cmn/ai/bench/bench.h"
#include "cmn/ai/bench/seats.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/motion_fixture.h"

struct RecordedEvent {
  int kind;
  int values[4];
};

class BenchWorld : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    ACTOR_ResetSlots();
    EVENTS_Init();
    SEATS_Reset();
    BENCH_ResetDoors();
    Recorded().clear();
  }
  void TearDown() override {
    EVENTS_Shutdown();
    ACTOR_ResetSlots();
    MotionWorld::TearDown();
  }
  static std::vector<RecordedEvent>& Recorded() {
    // Outlives the single test because the listener is a static function, which is why SetUp
    // clears it.
    static std::vector<RecordedEvent> events;
    return events;
  }
  // Reads four 32-bit values from the payload, so listen only to kinds that carry at least that
  // many; without a payload the values stay -1.
  static void Record(const GameEvent& event) {
    RecordedEvent copy{event.kind, {-1, -1, -1, -1}};
    if (event.payload) {
      const auto* values = static_cast<const int32_t*>(event.payload);
      for (int i = 0; i < 4; ++i) copy.values[i] = values[i];
    }
    Recorded().push_back(copy);
  }
  static void Listen(int kind) { EVENTS_Broadcaster()->AddListener(kind, Record, -1); }
  static int Count(int kind) {
    int n = 0;
    for (const RecordedEvent& event : Recorded()) n += event.kind == kind;
    return n;
  }
  static int Placement(int handle) { return SKATER_Get(handle)->placementStatus; }
  static int OffIce(int handle) { return SKATER_Get(handle)->offIceMovementState; }
};
