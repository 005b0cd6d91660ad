// The match step allocates nothing once the match is set up: the opening
// faceoff set-up, which puts both lines on the ice and takes their collision
// groups and pose instances, runs on what the set-up built. The whole match
// is counted by the AIMatchStep/Director benchmark.
#include <gtest/gtest.h>

#include "anim/skeleton/player_skeleton.h"
#include "exhibition_match.h"
#include "geomlib/groups/collision_groups.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kOpeningSteps = 120;  // past the opening faceoff's puck drop

long allocations = 0;
void countAllocation(MemCallRecord*) { ++allocations; }

void setCounter(void (*counter)(MemCallRecord*)) {
  for (int slot = 0; slot < MEM_HEAP_SLOTS; ++slot)
    if (MEM_heapexists(slot)) MEM_setcallbacks(slot, nullptr, counter, nullptr, nullptr);
}

struct Counted {
  bool started = false;
  int spares = -1;
  int liveAfter = -1;
  long allocations = -1;
};

TEST(MatchAllocation, TheOpeningFaceoffSetUpAllocatesNothingAfterTheMatchSetUp) {
  Counted counted;
  ASSERT_TRUE(ExhibitionMatch_RunInChild(&counted, [] {
    Counted out;
    PRINT_setdevice(PRINT_DEVICE_CONSOLE, false);
    out.started = ExhibitionMatch_Start(EXHIBITION_GOLDEN_SEED, EXHIBITION_GOLDEN_TIE_BREAK,
                                        EXHIBITION_GOLDEN_PERIOD_SECONDS);
    if (!out.started) return out;
    out.spares = SKEL_SpareInstances();
    allocations = 0;
    setCounter(countAllocation);
    for (int step = 0; step < kOpeningSteps; ++step) ExhibitionMatch_Step();
    setCounter(nullptr);
    out.allocations = allocations;
    out.liveAfter = SKEL_LiveInstances();
    return out;
  }));
  ASSERT_TRUE(counted.started);
  EXPECT_EQ(counted.spares, COLLIDE_POOL_GROUPS) << "every group's pose instance built at set-up";
  EXPECT_EQ(counted.liveAfter, 10) << "both teams' five skaters took their groups";
  EXPECT_EQ(counted.allocations, 0);
}

}  // namespace
