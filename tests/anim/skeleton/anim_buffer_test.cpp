/*
 * Runs short lists of reserve, maximum, release and shutdown calls against the one global
 * animation buffer and checks the state they leave. Each table row becomes its own test: Apply
 * carries out the steps in order, then the body compares the buffer's pointers, published symbol,
 * capacity, bone counts and reference count with the row. Because the steps share that global
 * state, their order within a row matters.
 */
#include "anim/skeleton/anim_buffer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "anim/skeleton/skeleton.h"
#include "qxgl/core/symbol_pool.h"
#include "skeleton_fixture.h"

namespace {

enum Op { kReserve, kInitMax, kRelease, kShutdown };
// n is the bone count for a reserve or a maximum. For a shutdown, 1 frees only when the last
// reference goes and 0 frees at once; a release ignores it.
struct Step {
  Op op;
  int n;
};
// exists covers both memory blocks and the published symbol. The reference count is not tied to
// it: a forced shutdown after two reserves frees the memory yet leaves the count at 2.
struct Expected {
  bool exists;
  int capacity, boneCount, maxBoneCount, references;
};
struct Row {
  const char* name;
  std::vector<Step> steps;
  Expected expected;
};

// GoogleTest finds this overload by the argument's type and prints the row's name instead of its
// raw bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

void Apply(const Step& step) {
  switch (step.op) {
    case kReserve: QXGLAnimationBuffer_Reserve(step.n); break;
    case kInitMax: CSkeleton::InitMaxBones(step.n); break;
    case kRelease: QXGLAnimationBuffer_Release(); break;
    case kShutdown: QXGLAnimationBuffer_Shutdown(step.n); break;
  }
}

const Row kRows[] = {
    {"AFixedMaximumAfterAFrontEndReserveOfTheSameSize", {{kReserve, 50}, {kInitMax, 50}}, {true, 50, 50, 50, 2}},
    {"TheMaximumBeforeAnyReserveKeepsTheBoneCountAt0", {{kInitMax, 50}}, {true, 50, 0, 50, 1}},
    {"AMaximumBelowTheBoneCountTakesTheBoneCount", {{kReserve, 45}, {kInitMax, 40}}, {true, 45, 45, 45, 2}},
    {"ASmallerReserveUnderAMaximumOnlyRaisesTheBoneCount", {{kInitMax, 50}, {kReserve, 20}}, {true, 50, 20, 50, 2}},
    {"AReservePastTheMaximumReallocatesAndClearsIt", {{kInitMax, 50}, {kReserve, 60}}, {true, 60, 60, 0, 2}},
    {"ReleaseAfterTheMaximumWasClearedDoesNothing", {{kInitMax, 50}, {kReserve, 60}, {kRelease, 0}},
     {true, 60, 60, 0, 2}},
    {"ReleaseWithoutAMaximumDoesNothing", {{kReserve, 30}, {kRelease, 0}}, {true, 30, 30, 0, 1}},
    {"ReleaseWithAMaximumDropsAReference", {{kInitMax, 50}, {kReserve, 20}, {kRelease, 0}}, {true, 50, 20, 50, 1}},
    {"TheLastReleaseFreesAndForgetsTheMaximum", {{kInitMax, 50}, {kRelease, 0}}, {false, 0, 0, 0, 0}},
    // Without forgetting it, the small block below would pass for 50 bones.
    {"AReserveAfterTheBufferWasFreedSizesItAnew", {{kInitMax, 50}, {kRelease, 0}, {kReserve, 10}, {kReserve, 40}},
     {true, 40, 40, 0, 2}},
    {"GrowingWithoutAMaximum", {{kReserve, 10}, {kReserve, 30}, {kReserve, 20}}, {true, 30, 30, 0, 3}},
    {"ShutdownFreesWhateverTheCount", {{kReserve, 30}, {kReserve, 30}, {kShutdown, 0}}, {false, 0, 0, 0, 2}},
    {"ShutdownIfUnreferencedWithTwoReferencesLeavesOne", {{kReserve, 30}, {kReserve, 30}, {kShutdown, 1}},
     {true, 30, 30, 0, 1}},
    {"ShutdownIfUnreferencedOfTheLastReferenceFrees", {{kInitMax, 50}, {kShutdown, 1}}, {false, 0, 0, 0, 0}},
};

class AnimationBufferTest : public SkeletonTest, public testing::WithParamInterface<Row> {};

TEST_P(AnimationBufferTest, StepsLeaveTheBufferAsExpected) {
  const Row& row = GetParam();
  for (const Step& step : row.steps) Apply(step);
  const QXGLAnimationBufferState& state = QXGLAnimationBuffer_State();
  EXPECT_EQ(state.skinBuffer != nullptr, row.expected.exists);
  EXPECT_EQ(state.defaultSQT != nullptr, row.expected.exists);
  bool published = false;
  void* address = QXGL::FindGlobalSymbol(kAnimationBufferSymbol, published);
  EXPECT_EQ(published, row.expected.exists);
  EXPECT_EQ(address, state.skinBuffer);
  EXPECT_EQ(QXGLAnimationBuffer_Capacity(), row.expected.capacity);
  EXPECT_EQ(state.boneCount, row.expected.boneCount);
  EXPECT_EQ(state.maxBoneCount, row.expected.maxBoneCount);
  EXPECT_EQ(state.referenceCount, row.expected.references);
  // These are lower bounds, so a larger allocation passes. For a capacity of 50 they are 50 * 64 =
  // 3200 and 50 * 48 = 2400 bytes.
  if (state.skinBuffer) {
    EXPECT_GE(MEM_size(state.skinBuffer), row.expected.capacity * 64);
    EXPECT_GE(MEM_size(state.defaultSQT), row.expected.capacity * 48);
  }
}

// The row names become test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Rows, AnimationBufferTest, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
