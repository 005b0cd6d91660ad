// The shattering pieces: a piece's animation set places its skeleton's root
// on the broken pane, so that the piece models' extent spans the pane, and
// its shatter animation carries the piece off the pane into the rink; sets
// over refused modules are not built.
#include "cmn/render_qxgl/glass_pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/skeleton/anim_buffer.h"
#include "anim/skeleton/skeleton.h"
#include "modgen/bank_source.h"
#include "modgen/skeleton_encoder.h"
#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr char kSkeleton[] =
    "skeleton piece\n"
    "bone root - - 0 0 0\n"
    "bone drop root - 0 0 0\n"
    "bone piece drop - 0 0 0\n";

// 17 frames carrying the piece 160 along the pane's normal.
constexpr char kBank[] =
    "bank piece\n"
    "skeleton piece.txt\n"
    "anim shatter 17\n"
    "curve drop tz ramp 0 160\n";

Bytes SkeletonModule() {
  Bytes module;
  std::string error;
  EXPECT_TRUE(modgen::anim::BuildSkeletonModule(kSkeleton, "piece.txt", &module, &error)) << error;
  return module;
}

Bytes BankModule() {
  Bytes module;
  std::string error;
  const auto reader = [](const std::string&, std::string* text, std::string*) {
    *text = kSkeleton;
    return true;
  };
  EXPECT_TRUE(modgen::anim::BuildBankModule(kBank, "piece.bank.txt", reader, &module, &error)) << error;
  return module;
}

// The row vector p times the placement.
Vector3 Place(const Matrix4& m, const Vector3& p) {
  const float* a = m.m;
  return {p.x * a[0] + p.y * a[4] + p.z * a[8] + a[12], p.x * a[1] + p.y * a[5] + p.z * a[9] + a[13],
          p.x * a[2] + p.y * a[6] + p.z * a[10] + a[14]};
}

class GlassPieces : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pieces' parts and poses come from the game heap.
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    ASSERT_TRUE(ANIM_HeapInit());
    CSkeleton::InitMaxBones(50);
    // 30 ticks a second: at rate 8 a tick is 8 frames.
    clock.rateA = clock.rateB = 30;
  }
  void TearDown() override {
    set.Destroy();
    QXGLAnimationBuffer_Release();
    ANIM_HeapShutdown();
  }
  bool Build(const Bytes& skeleton, const Bytes& bank, CClock* on) {
    return set.Build(skeleton.data(), static_cast<int32_t>(skeleton.size()), bank.data(),
                     static_cast<int32_t>(bank.size()), nullptr, on);
  }
  CValueClock clock;
  Glass::SAnimMgr set;
};

TEST_F(GlassPieces, ThePiecesSpanTheBrokenPaneAndFlyAlongItsNormalIntoTheRink) {
  ASSERT_TRUE(Build(SkeletonModule(), BankModule(), &clock));
  // A bench pane over the -x boards, 220 wide and 384 high; the pieces
  // together are 400 wide and 384 high.
  const CGlassPane pane = GLASS_BuildBreakPane({{-2041, 192, 640}, {-2039, 576, 860}}, 2, {400, 384, 2});
  set.Start(0.0f);
  Matrix4 placement;
  ASSERT_TRUE(set.Pose(pane, &placement));
  const struct {
    Vector3 local, world;
  } atRest[] = {{{0, 400, 0}, {-2040, 400, 750}}, {{200, 192, 0}, {-2041, 192, 640}}, {{-200, 576, 0}, {-2039, 576, 860}}};
  for (const auto& t : atRest) {
    const Vector3 w = Place(placement, t.local);
    EXPECT_NEAR(w.x, t.world.x, 0.5f) << t.local.x << " " << t.local.y;
    EXPECT_NEAR(w.y, t.world.y, 0.01f) << t.local.x << " " << t.local.y;
    EXPECT_NEAR(w.z, t.world.z, 0.5f) << t.local.x << " " << t.local.y;
  }
  // Frame 8 is halfway: 80 toward the rink's centre (+x here).
  clock.Advance(1);
  ASSERT_TRUE(set.Pose(pane, &placement));
  EXPECT_NEAR(set.CurrentFrame(), 8.0f, 1e-3f);
  Vector3 w = Place(placement, {0, 400, 0});
  EXPECT_NEAR(w.x, -1960.0f, 1.0f);
  EXPECT_NEAR(w.z, 750.0f, 1.0f);
  // Past the end the piece rests in the animation's last pose, 160 in.
  clock.Advance(10);
  ASSERT_TRUE(set.Pose(pane, &placement));
  EXPECT_LT(set.CurrentFrame(), 0.0f) << "no longer playing";
  w = Place(placement, {0, 400, 0});
  EXPECT_NEAR(w.x, -1880.0f, 1.0f);
  ASSERT_TRUE(set.Pose(pane, &placement));
  EXPECT_NEAR(Place(placement, {0, 400, 0}).x, -1880.0f, 1.0f);
}

TEST_F(GlassPieces, ASetOverRefusedModulesOrWithoutAClockIsNotBuilt) {
  const Bytes skeleton = SkeletonModule(), bank = BankModule();
  const Bytes garbage(64, 0x5A);
  const struct {
    const Bytes* skeleton;
    const Bytes* bank;
    bool clocked;
  } cases[] = {{&skeleton, &bank, false}, {&garbage, &bank, true}, {&skeleton, &garbage, true},
               {&bank, &skeleton, true}};
  for (const auto& t : cases) {
    EXPECT_FALSE(Build(*t.skeleton, *t.bank, t.clocked ? &clock : nullptr));
    EXPECT_FALSE(set.Built());
    Matrix4 placement;
    EXPECT_FALSE(set.Pose(CGlassPane{}, &placement));
  }
  EXPECT_FALSE(set.Build(nullptr, 0, bank.data(), static_cast<int32_t>(bank.size()), nullptr, &clock));
  EXPECT_TRUE(Build(skeleton, bank, &clock)) << "built after the refusals";
}

}  // namespace
