// The glass controller over a ring of twelve bones and a root: the heading
// sort, the pushes' walks and their bounds, the pose it writes, and hostile
// layout files.
#include "cmn/render_qxgl/glass_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "anim/pose/skeleton.h"
#include "anim/skeleton/anim_buffer.h"
#include "glass_layout.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Deleter {
  // Controllers come from Create, so they go back through Delete. The unique_ptr skips this call
  // when Create returned null, as the refusal tests expect.
  void operator()(CGlassController* c) const { CGlassController::Delete(c); }
};
using Controller = std::unique_ptr<CGlassController, Deleter>;

// Skeleton bone of "pane_K" is K + 1; the root has none.
int LookupBone(const char* name, void*) {
  // Any name without the "pane_" prefix gives -1, which is how the root ends up with no skeleton
  // bone; "pane_3" gives 4.
  if (std::strncmp(name, "pane_", 5) != 0) return -1;
  return std::atoi(name + 5) + 1;
}

Controller Make(const Bytes& layout) {
  // The skeleton has one bone more than the ring because its bone 0 is the root.
  return Controller(CGlassController::Create(layout.data(), layout.size(), kRingBones + 1, LookupBone, nullptr));
}

// The ring's bone k in the controller (the root sorts first).
int Ring(int k) { return 1 + k; }

// Heading is measured from +z towards +x, so heading 0 lies on +z and a quarter turn on +x.
Vector4 AtHeading(double heading, double radius) {
  return {static_cast<float>(radius * std::sin(heading)), 0.0f, static_cast<float>(radius * std::cos(heading)), 1.0f};
}

// Keeps the order in which the controller lists the bones, which the heading wrap test compares.
std::vector<int> TouchedBones(const CGlassController& c) {
  std::vector<int> out;
  for (int i = 0; i < c.TouchedCount(); ++i) out.push_back(c.Touched(i));
  return out;
}

// Builds one record: name in bytes 0 to 31, x at 32, y at 36 left zero, z at 40, the normal at 44
// and the group at 56. The name is copied without a terminator, so nameBytes of 32 fills the field
// completely; more would run into the position.
Bytes Record(const char* name, size_t nameBytes, float x, float z, uint32_t group) {
  Bytes r(GLASS_BONE_RECORD, 0);
  std::memcpy(r.data(), name, nameBytes);
  std::memcpy(r.data() + 32, &x, 4);
  std::memcpy(r.data() + 40, &z, 4);
  const float normal[3] = {0, 0, -1};
  std::memcpy(r.data() + 44, normal, 12);
  std::memcpy(r.data() + 56, &group, 4);
  return r;
}

// The count is passed apart from the records so that a test can announce more bones than it
// supplies. Only the low byte of the four-byte header is filled, so count must stay below 256.
Bytes Layout(const std::vector<Bytes>& records, int count) {
  Bytes out{static_cast<uint8_t>(count), 0, 0, 0};
  for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

TEST(GlassController, SortsRootBonesFirstThenByHeading) {
  Controller c = Make(RingLayout());
  ASSERT_TRUE(c);
  ASSERT_EQ(c->BoneCount(), 13);
  EXPECT_EQ(c->RootCount(), 1);
  EXPECT_TRUE(c->Bone(0).root);
  EXPECT_EQ(c->Bone(0).skeletonBone, -1);
  EXPECT_EQ(c->GroupCount(), 4);
  for (int k = 0; k < kRingBones; ++k) {
    const SGlassBone& bone = c->Bone(Ring(k));
    EXPECT_FALSE(bone.root);
    EXPECT_NEAR(bone.heading, RingHeading(k), 1e-5) << k;
    EXPECT_EQ(bone.skeletonBone, k + 1);
    // Three neighbouring bones share a group, so twelve bones make the four groups checked above.
    EXPECT_EQ(bone.group, k / 3);
    EXPECT_NEAR(std::sqrt(Dot(bone.normal, bone.normal)), 1.0, 1e-6);
    EXPECT_EQ(bone.rest.y, 0.0f);
  }
}

TEST(GlassController, NearestBoneByHeading) {
  Controller c = Make(RingLayout());
  ASSERT_TRUE(c);
  // Bones stand 30 degrees apart, so the border between two lies 15 degrees (about 0.262) past
  // each: 0.2 beyond bone 4 still picks 4, while 0.3 picks 5. The last two cases lie outside the
  // first and last headings.
  const struct {
    double heading;
    int ring;
  } cases[] = {{RingHeading(4), 4}, {RingHeading(4) + 0.2, 4}, {RingHeading(4) + 0.3, 5},
               {RingHeading(0) - 0.1, 0}, {RingHeading(11) + 0.1, 11}};
  for (const auto& t : cases) {
    const Vector4 p = AtHeading(t.heading, 10.0);
    EXPECT_EQ(c->NearestBone(p.x, p.z), Ring(t.ring)) << t.heading;
  }
}

TEST(GlassController, NearestBoneTieGoesToTheLaterBone) {
  // The bones are given against heading order: "b" stands at +45 degrees and "a" at -45. Sorting
  // puts "a" at 0 and "b" at 1, so the point at heading 0 is equally far from both and must give
  // 1. With no root bone, indices start at 0.
  Controller c = Make(Layout({Record("b", 1, 1.0f, 1.0f, 0), Record("a", 1, -1.0f, 1.0f, 0)}, 2));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->NearestBone(0.0f, 7.0f), 1);
}

TEST(GlassController, PushOutsideTheRadiusMovesNothing) {
  Controller c = Make(RingLayout());
  ASSERT_TRUE(c);
  // The point lies on bone 3's heading but 1000 from the centre, so the ring at 3000 is 2000 away,
  // well beyond the radius of 500.
  c->Push(AtHeading(RingHeading(3), 1000.0), 50.0f, 500.0f);
  EXPECT_EQ(c->TouchedCount(), 0);
  EXPECT_FALSE(c->AnyGroupTouched());
  for (int i = 0; i < c->BoneCount(); ++i) EXPECT_EQ(c->Bone(i).displacement.x, 0.0f);
}

TEST(GlassController, UpwardWalkPushesTheNextBoneWhenTheNearestIsOutOfReach) {
  // Bone 5 stands nearer the centre, so a point on its ray by heading nearer
  // bone 4 is within reach of bone 5 only.
  std::vector<float> radius(kRingBones, 3000.0f);
  radius[5] = 2000.0f;
  Controller c = Make(RingLayout(radius));
  ASSERT_TRUE(c);
  // The point is 14 degrees past bone 4 and 16 short of bone 5. Bone 4 at 3000 is about 1165 away
  // and bone 5 at 2000 about 557, so a radius of 600 reaches only bone 5. The walk must therefore
  // not stop when its starting bone is out of reach.
  const Vector4 p = AtHeading(RingHeading(4) + 14.0 * kRingStep / 30.0, 2000.0);
  ASSERT_EQ(c->NearestBone(p.x, p.z), Ring(4));
  c->Push(p, 40.0f, 600.0f);
  EXPECT_EQ(TouchedBones(*c), std::vector<int>{Ring(5)});
  EXPECT_TRUE(c->GroupTouched(1));
  EXPECT_FALSE(c->GroupTouched(0));
}

TEST(GlassController, PushNearTheHeadingWrapContinuesAcrossIt) {
  Controller c = Make(RingLayout());
  ASSERT_TRUE(c);
  // Heading pi: the last bone (165 degrees) is nearest, the first (-165) next.
  c->Push({0.0f, 0.0f, -3000.0f, 1.0f}, 30.0f, 1000.0f);
  // Both bones are 15 degrees from the point, about 783 away and inside the radius of 1000; the
  // next ones, at 45 degrees, are about 2296 away. The order matters: the starting bone is listed
  // before the one across the wrap.
  EXPECT_EQ(TouchedBones(*c), (std::vector<int>{Ring(11), Ring(0)}));
  EXPECT_TRUE(c->GroupTouched(3));
  EXPECT_TRUE(c->GroupTouched(0));
}

TEST(GlassController, DisplacementAndPoseFollowTheCosineFalloff) {
  Controller c = Make(RingLayout());
  ASSERT_TRUE(c);
  // Within reach: ring bone 8 (group 2) and ring bone 9 (group 3).
  const Vector4 p = AtHeading(RingHeading(8) + 0.05, 3000.0);
  const float strength = 25.0f, radius = 1600.0f;
  c->Push(p, strength, radius);
  c->Push(p, strength, radius);
  // Only group 2 is written. Bone 9 has been displaced too, but belongs to group 3 and must keep a
  // zero translation in the pose.
  c->WritePose(2);
  const std::vector<GlassPoseEntry>& pose = c->Pose();
  int written = 0;
  for (int k = 0; k < kRingBones; ++k) {
    const SGlassBone& bone = c->Bone(Ring(k));
    const double h = RingHeading(k);
    const double dx = 3000.0 * std::sin(h) - p.x, dz = 3000.0 * std::cos(h) - p.z;
    const double d = std::sqrt(dx * dx + dz * dz);
    // The falloff is 1 at the point and 0 at the radius. Bone 8 is about 150 away, giving
    // cos(0.147) = 0.989, so two pushes of 25 move it about 49.5 sideways while its height stays
    // at about -2.47.
    const double cosine = d < radius ? std::cos(d * 3.14159265358979323846 / 2.0 / radius) : 0.0;
    // Pushed twice along the inward normal; the height is set, not added.
    EXPECT_NEAR(bone.displacement.x, 2.0 * cosine * strength * std::sin(h), 1e-3) << k;
    EXPECT_NEAR(bone.displacement.z, 2.0 * cosine * strength * std::cos(h), 1e-3) << k;
    EXPECT_NEAR(bone.displacement.y, -std::fabs(0.1 * cosine * strength), 1e-4) << k;
    // The pose is indexed by skeleton bone, hence k + 1.
    const float* t = pose[static_cast<size_t>(k + 1)].translation;
    if (k / 3 == 2 && cosine > 0.0) {
      ++written;
      EXPECT_EQ(t[0], bone.displacement.x);
      EXPECT_EQ(t[1], bone.displacement.y);
      EXPECT_EQ(t[2], bone.displacement.z);
    } else {
      EXPECT_EQ(t[0], 0.0f) << k;
      EXPECT_EQ(t[2], 0.0f) << k;
    }
  }
  EXPECT_EQ(written, 1);
  // -1 asks for all groups, so bone 9, at pose entry 10, now gets its translation.
  c->WritePose(-1);
  EXPECT_EQ(pose[static_cast<size_t>(10)].translation[0], c->Bone(Ring(9)).displacement.x);
  EXPECT_NE(pose[static_cast<size_t>(10)].translation[0], 0.0f);
  // Reset must clear both sides: the bones' displacements and touched marks, and the pose entries,
  // which return to identity.
  c->Reset();
  EXPECT_EQ(c->TouchedCount(), 0);
  EXPECT_FALSE(c->AnyGroupTouched());
  for (int i = 0; i < c->BoneCount(); ++i) EXPECT_EQ(c->Bone(i).displacement.z, 0.0f);
  for (const GlassPoseEntry& entry : pose) {
    EXPECT_EQ(entry.translation[0], 0.0f);
    EXPECT_EQ(entry.scale[0], 1.0f);
    EXPECT_EQ(entry.rotation[3], 1.0f);
  }
}

// A glass skeleton as the data tools write it: the root, then the ring's
// bones under it, every bone at the origin with an identity bind.
struct GlassSkeletonRecord {
  // The bones follow the header inside the same object, and the tests hand over only the header's
  // address, so the member order matters.
  QXGLAnim::Skeleton header{0, 0, kRingBones + 1, {}};
  QXGLAnim::SkeletonBone bones[kRingBones + 1];
  GlassSkeletonRecord() {
    for (int i = 0; i <= kRingBones; ++i)
      bones[i] = {{1, 1, 1}, i == 0 ? -1 : 0, {0, 0, 0, 1}, {0, 0, 0}, i,
                  {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  }
};

// The shared bone buffer outlives a test: back to no buffer and no reference.
void ResetBoneBuffer() {
  // Whatever count this leaves, the loop brings it down to one at most before the shutdown, so
  // references kept by an earlier test don't carry over.
  QXGLAnimationBuffer_Reserve(1);
  while (QXGLAnimationBuffer_State().referenceCount > 1) QXGLAnimationBuffer_Unreference();
  QXGLAnimationBuffer_Shutdown(1);
}

class GlassControllerPose : public testing::Test {
 protected:
  // Memory is set up before the buffer is touched, and the buffer is reset before room for the
  // root and the ring's bones is reserved.
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    MEM_aliasheap(MEMCAT_ANIMATION, MEMCAT_SYSTEM);
    ResetBoneBuffer();
    ASSERT_EQ(QXGLAnimationBuffer_Reserve(kRingBones + 1), 1);
  }
  void TearDown() override { ResetBoneBuffer(); }
  // Bone b's skinning matrix in the shared buffer (translation in the last column).
  static const float* Skin(int b) { return QXGLAnimationBuffer_State().skinBuffer + 16 * b; }
  // The controller receives a pointer to this header. As a fixture member it outlives the
  // controllers, which are local to the test bodies.
  GlassSkeletonRecord skeleton;
};

TEST_F(GlassControllerPose, TheSkinMovesEachWrittenBoneByItsDisplacementAndRestsAfterward) {
  Controller c = Make(RingLayout());
  ASSERT_TRUE(c);
  c->SetSkeleton(&skeleton.header);
  c->Push(AtHeading(RingHeading(8) + 0.05, 3000.0), 25.0f, 1600.0f);
  c->WritePose(-1);
  int moved = 0;
  for (int k = 0; k < kRingBones; ++k) {
    const SGlassBone& bone = c->Bone(Ring(k));
    const float* m = Skin(bone.skeletonBone);
    const float t[3] = {m[3], m[7], m[11]};
    const float row[3] = {m[12], m[13], m[14]};
    // Either convention of the buffer: the translation is the displacement.
    const bool columns = std::fabs(t[0] - bone.displacement.x) < 1e-4f && std::fabs(t[2] - bone.displacement.z) < 1e-4f;
    // Undisplaced bones satisfy both layouts, so the count of moved bones below is what proves
    // that a real displacement reached the buffer.
    const bool rows = std::fabs(row[0] - bone.displacement.x) < 1e-4f && std::fabs(row[2] - bone.displacement.z) < 1e-4f;
    EXPECT_TRUE(columns || rows) << k;
    EXPECT_FLOAT_EQ(m[0], 1.0f) << k;
    moved += bone.displacement.x != 0.0f;
  }
  EXPECT_GT(moved, 0);
  c->ResetPose();
  for (int b = 0; b <= kRingBones; ++b) {
    const float* m = Skin(b);
    // Elements 0, 5, 10 and 15 are the diagonal, so every skin must be back at identity.
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << b << " " << i;
  }
  EXPECT_TRUE(c->AnyGroupTouched());  // the displacements stay until Reset
}

TEST_F(GlassControllerPose, ASkeletonOfAnotherBoneCountIsRefused) {
  // The controller is made for 12 bones while the skeleton has 13. Both temporary layouts live
  // until the full expression ends, so the data pointer is valid throughout Create.
  Controller c(CGlassController::Create(RingLayout().data(), RingLayout().size(), kRingBones, LookupBone, nullptr));
  ASSERT_TRUE(c);
  c->SetSkeleton(&skeleton.header);
  c->Push(AtHeading(RingHeading(8), 3000.0), 25.0f, 1600.0f);
  float* skins = QXGLAnimationBuffer_State().skinBuffer;
  // 7 is a value that neither an identity matrix nor this push would leave everywhere, so any
  // write to the buffer shows up.
  std::fill(skins, skins + 16 * (kRingBones + 1), 7.0f);
  c->WritePose(-1);
  EXPECT_TRUE(std::all_of(skins, skins + 16 * (kRingBones + 1), [](float v) { return v == 7.0f; }))
      << "a pose of another size never reaches the buffer";
}

TEST(GlassController, RadiusOverEveryBoneWalksOnceRoundEachWay) {
  Controller c = Make(RingLayout());
  ASSERT_TRUE(c);
  c->Push({0.0f, 0.0f, 0.0f, 1.0f}, 10.0f, 1e9f);
  // Two walks reach each bone, yet it is listed once, and the root is not listed at all: 12, not
  // 24 or 13.
  EXPECT_EQ(c->TouchedCount(), kRingBones);
  for (int k = 0; k < kRingBones; ++k) {
    // Each walk pushed every bone once, each by about the full strength.
    EXPECT_NEAR(std::hypot(c->Bone(Ring(k)).displacement.x, c->Bone(Ring(k)).displacement.z), 20.0, 1e-3) << k;
  }
}

TEST(GlassController, ManyPushesBetweenResetsKeepTheTouchedListBounded) {
  Controller c = Make(RingLayout());
  ASSERT_TRUE(c);
  // The headings run to about 73.6 radians, more than eleven turns, with no Reset in between, so
  // the same bones are hit again and again.
  for (int i = 0; i < 200; ++i) c->Push(AtHeading(i * 0.37, 3000.0), 5.0f, 2500.0f);
  EXPECT_EQ(c->TouchedCount(), kRingBones);
  std::vector<int> seen = TouchedBones(*c);
  std::sort(seen.begin(), seen.end());
  // On a sorted list, unique returns the end only when no bone appears twice.
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
}

TEST(GlassController, RefusesHostileLayouts) {
  const Bytes bone = Record("b", 1, 10.0f, 100.0f, 0);
  const Bytes root = Record("the_root", 8, 0.0f, 0.0f, 0);
  const float nan = std::nanf("");
  // Each layout must make Create return null. The first cases have a size that doesn't match the
  // announced count; the later ones are complete but hold no usable ring bone.
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"empty file", {}},
      {"header only, one bone announced", Layout({}, 1)},
      {"a record cut short", [&] { Bytes f = Layout({bone, bone}, 2); f.pop_back(); return f; }()},
      {"no bones", Layout({}, 0)},
      {"root bones only", Layout({root, root}, 2)},
      {"a position that is not a number", Layout({Record("b", 1, nan, 1.0f, 0)}, 1)},
  };
  for (const auto& t : cases) {
    EXPECT_FALSE(Make(t.file)) << t.what;
  }
}

TEST(GlassController, NamesAreReadOnlyWithinTheirBytesAndGroupsAreCapped) {
  // 30 letters and "ro", then an x whose bytes read "ot": no root bone.
  char name[32];
  std::memset(name, 'a', sizeof name);
  std::memcpy(name + 30, "ro", 2);
  float x;
  // These bytes come right after the name field, so reading past its 32 bytes would find "root"
  // and wrongly make this a root bone.
  std::memcpy(&x, "ot\0\0", 4);
  Bytes full = Record(name, 32, 1.0f, 5.0f, 0x7fffffffu);
  std::memcpy(full.data() + 32, &x, 4);
  // The top bit of the group word is not part of the group.
  const Bytes layout = Layout({full, Record("b", 1, 2.0f, 5.0f, 0x80000001u)}, 2);
  Controller c = Make(layout);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->RootCount(), 0);
  // The huge group number of the first bone must not inflate the count. The second bone's word,
  // 0x80000001, loses its top bit and becomes group 1, which the push below touches.
  EXPECT_EQ(c->GroupCount(), 2);
  c->Push({0.0f, 0.0f, 5.0f, 1.0f}, 1.0f, 100.0f);
  EXPECT_EQ(c->TouchedCount(), 2);
  EXPECT_TRUE(c->GroupTouched(1));
}

}  // namespace
