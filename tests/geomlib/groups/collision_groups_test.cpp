/*
 * Tests collision groups, the sets of shapes that stand for a player, a goalie or a net, from
 * pooling and scaling through pose updates to contacts. The helpers build shapes in code, which
 * are then set as templates for the library to build groups from or added straight to a group with
 * AddItem. A group that accepts a shape as owned disposes of it, while a refused shape stays with
 * the test. After the items are added, COLLIDE_SetupBones gathers their bones, and only then do
 * the tests update or collide a group of bone shapes. One fixture sets up templates and the
 * physics engine; the other takes a real player skeleton from the data files.
 */
#include "geomlib/groups/collision_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "anim/skeleton/player_skeleton.h"
#include "anim/skeleton/skeleton.h"
#include "file_fixture.h"
#include "geom_fixture.h"
#include "geomlib/names/collision_names.h"
#include "physics/physics_body.h"
#include "physics/physics_engine.h"
#include "player_skeleton_fixture.h"

namespace {

using namespace GEOMLIB;

// The name is looked up for the shape id, the number says which pose matrix the shape follows, and
// the base is given in that bone's own space.
struct Bone {
  const char* name;
  int32_t bone;
  Vector3 base;
};

// A skeleton item built in code: one cone of radius 5 and length 10 along x per bone.
CGeomShape* skeletonOf(const char* name, const std::vector<Bone>& bones) {
  CGeomSkeleton* skeleton = MakeShape<CGeomSkeleton>("test skeleton");
  skeleton->name = name;
  // If the count is refused, the skeleton comes back without its bones filled in, not as null, so
  // the caller still has a shape to dispose of.
  if (!skeleton->SetCount(int32_t(bones.size()))) return skeleton;
  for (size_t i = 0; i < bones.size(); ++i) {
    CGeomCone* cone = MakeShape<CGeomCone>("test cone");
    cone->name = bones[i].name;
    // The cast to a byte below turns -1 into 255 if the lookup writes nothing.
    int32_t id = -1;
    COLLIDE_ResolveName(kResolveShape, bones[i].name, &id, nullptr);
    cone->id = uint8_t(id);
    cone->SetCone(bones[i].base, {1, 0, 0}, 10, 5, 5);
    cone->parent = skeleton;
    skeleton->bones[i] = {cone, bones[i].bone};
  }
  return skeleton;
}

// The same cone as in skeletonOf, but standing alone, with no id looked up and no parent.
CGeomShape* coneAt(const char* name, const Vector3& base) {
  CGeomCone* cone = MakeShape<CGeomCone>("test cone");
  cone->name = name;
  cone->SetCone(base, {1, 0, 0}, 10, 5, 5);
  return cone;
}

class CollisionGroups : public testing::Test {
 protected:
  void SetUp() override {
    GeomLib()->Init(&allocator, 200);
    tPhysicsEngine::Init();
    COLLIDE_SetTemplate(COLLIDE_PLAYER_BODY, skeletonOf("playerBody", {{"_stomach", 2, {0, 0, 0}}}));
    COLLIDE_SetTemplate(COLLIDE_PLAYER_STICK, coneAt("playerStick", {0, 0, 50}));
    COLLIDE_SetTemplate(COLLIDE_GOALIE_BODY, skeletonOf("goalieBody", {{"_stomach", 2, {0, 0, 0}}}));
    COLLIDE_SetTemplate(COLLIDE_GOALIE_STICK, coneAt("goalieStick", {0, 0, 50}));
    COLLIDE_SetTemplate(COLLIDE_GOALIE_LBLOCKER, coneAt("leftBlocker", {0, 0, 80}));
    COLLIDE_SetTemplate(COLLIDE_GOALIE_RBLOCKER, coneAt("rightBlocker", {0, 0, 80}));
    COLLIDE_SetTrapper(COLLIDE_LEFT_TRAPPER, coneAt("leftTrapper", {0, 0, 110}));
    COLLIDE_SetTrapper(COLLIDE_RIGHT_TRAPPER, coneAt("rightTrapper", {0, 0, 110}));
  }
  // Undoes SetUp backwards, so the models are freed while the physics engine and the library are
  // still up.
  void TearDown() override {
    COLLIDE_FreeModels();
    tPhysicsEngine::Shutdown();
    GeomLib()->Shutdown();
  }

  GameHeapAllocator allocator;
};

TEST_F(CollisionGroups, TheTwentyThirdTakeGetsNoneAndAReleasedGroupServesNext) {
  ASSERT_TRUE(COLLIDE_CreatePool());
  std::vector<CCollisionGroup*> taken;
  for (int i = 0; i < COLLIDE_POOL_GROUPS; ++i) {
    taken.push_back(COLLIDE_TakePlayerGroup(nullptr, i, {1, 1, 1}));
    ASSERT_EQ(taken.back(), COLLIDE_PoolGroup(i)) << "pool order";
    // slot is the number the caller passed in, not the place in the pool. The two agree in this
    // loop but part at the end, where pool group 7 is taken with slot 31.
    EXPECT_EQ(taken.back()->slot, i);
  }
  EXPECT_EQ(COLLIDE_TakePlayerGroup(nullptr, 30, {1, 1, 1}), nullptr);
  CCollisionGroup stranger(nullptr, 0);
  // If releasing an unknown group opened a place, the take after it would succeed.
  COLLIDE_ReleasePlayerGroup(&stranger);  // not in the pool: ignored
  EXPECT_EQ(COLLIDE_TakePlayerGroup(nullptr, 30, {1, 1, 1}), nullptr);
  COLLIDE_ReleasePlayerGroup(taken[7]);
  EXPECT_FALSE(COLLIDE_IsGroupInUse(7));
  EXPECT_EQ(COLLIDE_TakePlayerGroup(nullptr, 31, {1, 1, 1}), taken[7]);
  EXPECT_EQ(taken[7]->slot, 31);
}

TEST_F(CollisionGroups, ATakenGroupIsRescaledFromTheTemplates) {
  ASSERT_TRUE(COLLIDE_CreatePool());
  CCollisionGroup* group = COLLIDE_TakePlayerGroup(nullptr, 3, {2, 1.5f, 1.5f});
  ASSERT_NE(group, nullptr);
  const CGeomSkeleton* body = static_cast<const CGeomSkeleton*>(group->items[0]);
  const CGeomCone* stomach = static_cast<const CGeomCone*>(body->bones[0].shape);
  // The first factor scales the length, 10 * 2 = 20, and the others the radius, 5 * 1.5 = 7.5.
  EXPECT_FLOAT_EQ(stomach->length, 20.0f);
  EXPECT_FLOAT_EQ(stomach->r0, 7.5f);
  COLLIDE_ReleasePlayerGroup(group);
  // Scaling starts from the template each time. Working on from the last size would leave the
  // length at 20 here instead of 10.
  group = COLLIDE_TakePlayerGroup(nullptr, 3, {1, 1, 1});
  stomach = static_cast<const CGeomCone*>(static_cast<const CGeomSkeleton*>(group->items[0])->bones[0].shape);
  EXPECT_FLOAT_EQ(stomach->length, 10.0f);
}

TEST_F(CollisionGroups, OnlyTheExactLimbNamesAreLeftOutOfABodyCheck) {
  CCollisionGroup checker(nullptr, 0);
  // The first two names differ only in the case of one letter, so a lookup that ignores case would
  // flag both as limbs.
  ASSERT_TRUE(checker.AddItem(
      skeletonOf("checker", {{"_lSkate", 5, {0, 0, 0}}, {"_LSkate", 6, {0, 0, 0}}, {"_stomach", 2, {0, 0, 0}}}), true));
  COLLIDE_SetupBones(&checker);
  EXPECT_EQ(checker.boneShapeCount, 3);
  // limbFlags follows the order in which the shapes were added, while boneList is ordered by bone
  // number: bones 5, 6 and 2 go in, and the list starts with 2 and ends with 6.
  EXPECT_EQ(checker.limbFlags[0], 1);
  EXPECT_EQ(checker.limbFlags[1], 0);
  EXPECT_EQ(checker.limbFlags[2], 0);
  ASSERT_EQ(checker.boneCount, 3);
  EXPECT_EQ(checker.boneList[0], 2);
  EXPECT_EQ(checker.boneList[2], 6);

  CCollisionGroup other(nullptr, 1);
  // Starting 2 units along the same axis, this cone overlaps all three shapes, so a name missing
  // from the contacts was left out and not simply missed.
  ASSERT_TRUE(other.AddItem(coneAt("other", {2, 0, 0}), true));
  CContactList list;
  ASSERT_TRUE(COLLIDE_GroupVsGroup(&checker, &other, &list));
  std::vector<std::string> hit;
  for (CContact* c = list.head; c; c = c->next) hit.push_back(c->shapeA->name);
  EXPECT_EQ(std::count(hit.begin(), hit.end(), "_lSkate"), 0);
  EXPECT_EQ(std::count(hit.begin(), hit.end(), "_LSkate"), 1);
  EXPECT_EQ(std::count(hit.begin(), hit.end(), "_stomach"), 1);
  const CGeomSkeleton* bones = static_cast<const CGeomSkeleton*>(checker.items[0]);
  // A shape whose enabled flag stayed at 0 would be skipped by later collision checks as well.
  for (int32_t b = 0; b < bones->count; ++b) EXPECT_EQ(bones->bones[b].shape->enabled, 1) << "enabled afterwards";
  list.Release();
}

// Pose source for a skeleton's callbacks: one 4 x 4 matrix per bone, one after the other, and a
// stamp that query returns for flag 3 only, with 0 for any other flag. Both functions are static
// and get the object back through user.
struct StampedPose {
  int stamp = 7;
  float matrices[GEOMLIB::kSkeletonBones * 16];
  static int query(void* user, int, int flag) { return flag == 3 ? static_cast<StampedPose*>(user)->stamp : 0; }
  static float* pose(void* user, int, int, int) { return static_cast<StampedPose*>(user)->matrices; }
};

TEST_F(CollisionGroups, TwoUpdatesWithOneStampTransformOnce) {
  StampedPose pose;
  // Entries 0, 5, 10 and 15 of each matrix are 1, which makes it the identity.
  for (int b = 0; b < GEOMLIB::kSkeletonBones; ++b)
    for (int i = 0; i < 16; ++i) pose.matrices[16 * b + i] = i % 5 == 0 ? 1.0f : 0.0f;
  CSkeleton skeleton;
  skeleton.SetCallbacks(&pose, StampedPose::pose, StampedPose::query, nullptr);
  CCollisionGroup group(&skeleton, 4);
  ASSERT_TRUE(group.AddItem(skeletonOf("body", {{"_stomach", 2, {0, 0, 0}}}), true));
  COLLIDE_SetupBones(&group);
  group.Update();
  // The stamp is still 7, so this call finds the group up to date and does no work; only the
  // change to 8 below brings a second transform.
  group.Update();
  EXPECT_EQ(group.transforms, 1);
  EXPECT_EQ(group.upToDate, 1);
  pose.stamp = 8;
  group.Update();
  EXPECT_EQ(group.transforms, 2);
}

// The axes are 1 apart. Two radii of 0.4 reach 0.8 and miss, while two of 0.5 reach exactly 1, and
// touching counts as meeting.
TEST_F(CollisionGroups, ParallelCapsulesMeetExactlyWhenTheRadiiCoverTheGap) {
  const struct {
    float radius;
    bool meet;
  } rows[] = {{0.4f, false}, {0.5f, true}, {0.6f, true}};
  for (const auto& row : rows) {
    const COLLIDE_Capsule a{{0, 0, 0}, {10, 0, 0}, row.radius};
    const COLLIDE_Capsule b{{0, 1, 0}, {10, 1, 0}, row.radius};
    EXPECT_EQ(COLLIDE_CapsulesMeet(a, b), row.meet) << row.radius;
  }
  // One capsule sweeping past a still one: the relative motion brings them together.
  EXPECT_TRUE(COLLIDE_CapsulesMeet({{-10, 0, 0}, {10, 0, 0}, 1}, {{0, 1.5f, 0}, {0, 1.5f, 0}, 1}));
  // This path stops at x = -5, about 5.2 from the still capsule and well beyond the summed radii
  // of 2. The longer path above passes it at a distance of 1.5.
  EXPECT_FALSE(COLLIDE_CapsulesMeet({{-10, 0, 0}, {-5, 0, 0}, 1}, {{0, 1.5f, 0}, {0, 1.5f, 0}, 1}));
}

// The flag picks the blocker of its own side and the trapper of the opposite one. All four items
// belong to the group, so deleting it leaves the templates in place for the second pass.
TEST_F(CollisionGroups, AGoalieGroupHoldsBodyStickBlockerAndTheOtherTrapper) {
  for (bool left : {true, false}) {
    CCollisionGroup* group = COLLIDE_CreateGoalieGroup(nullptr, 18, left, {1, 1, 1});
    ASSERT_EQ(group->itemCount, 4);
    const char* expected[] = {"goalieBody", "goalieStick", left ? "leftBlocker" : "rightBlocker",
                              left ? "rightTrapper" : "leftTrapper"};
    for (int i = 0; i < 4; ++i) {
      EXPECT_STREQ(group->items[i]->name, expected[i]) << i;
      EXPECT_EQ(group->owned[i], 1);
    }
    delete group;
  }
}

// Covers three limits: more than 64 bone shapes in one item, a bone number outside 0 to 63, and
// more than 64 shapes over all the items of a group.
TEST_F(CollisionGroups, SkeletonItemsBeyondTheLimbFlagsOrBonesAreRefused) {
  std::vector<Bone> many(65, Bone{"_chest", 1, {0, 0, 0}});
  CCollisionGroup group(nullptr, 0);
  CGeomShape* tooMany = skeletonOf("tooMany", many);
  EXPECT_FALSE(group.AddItem(tooMany, true));
  // A refused item does not pass to the group, even though it was offered as owned, so it has to
  // be destroyed here.
  DestroyShape(tooMany);
  for (int32_t bone : {-1, 64}) {
    CGeomShape* outside = skeletonOf("outside", {{"_chest", bone, {0, 0, 0}}});
    EXPECT_FALSE(group.AddItem(outside, true)) << bone;
    DestroyShape(outside);
  }
  // One shape fewer fits exactly and uses up the whole group, so the single bone offered next is
  // refused.
  many.resize(64);
  EXPECT_TRUE(group.AddItem(skeletonOf("full", many), true));
  CGeomShape* one = skeletonOf("one more", {{"_chest", 1, {0, 0, 0}}});
  EXPECT_FALSE(group.AddItem(one, true)) << "65 bone shapes in the group";
  DestroyShape(one);
  EXPECT_EQ(group.itemCount, 1);
}

TEST_F(CollisionGroups, ThePuckReportsTheShapeIdOfThePartItHits) {
  const struct {
    const char* part;
    int id;
  } rows[] = {{"_stomach", 3}, {"_trapPalm", 32}};
  for (const auto& row : rows) {
    CCollisionGroup group(nullptr, 0);
    ASSERT_TRUE(group.AddItem(skeletonOf("body", {{"_helmet", 0, {0, 100, 0}}, {row.part, 2, {0, 0, 0}}}), true));
    COLLIDE_SetupBones(&group);
    CPuckBody puck;
    // The puck travels along z at y = 6, one unit outside the cone's radius of 5, so it hits by
    // its own size. The helmet at y = 100 is far out of the way and must not be the part reported.
    puck.SetContactFrame({5, 6, -100}, {5, 6, 100});
    ASSERT_TRUE(puck.CollideGroup(&group)) << row.part;
    // shapeB is the part that was struck, and its id is the one skeletonOf looked up from the
    // name.
    EXPECT_EQ(puck.contacts.head->shapeB->id, row.id) << row.part;
    puck.contacts.Release();
  }
}

TEST_F(CollisionGroups, ANetGroupIsPlacedOnceByItsMatrix) {
  COLLIDE_SetNetTemplate(coneAt("net", {0, 0, 0}));
  Matrix4 place = g_IdentityMatrix4;
  // Row 3 of the matrix holds the translation, so this moves the net 4000 along z.
  place(3, 2) = 4000.0f;
  CNetCollisionGroup* net = COLLIDE_CreateNetGroup(place);
  ASSERT_EQ(net->itemCount, 1);
  const CGeomCone* cone = static_cast<const CGeomCone*>(net->items[0]);
  EXPECT_FLOAT_EQ(cone->worldBase.z, 4000.0f);
  // The net was placed when it was created. An Update that applied the matrix again would put the
  // base at 8000.
  net->Update();
  EXPECT_FLOAT_EQ(cone->worldBase.z, 4000.0f);
  delete net;
}

TEST_F(CollisionGroups, GroupCollideRefusesNullGroupsAndShapes) {
  CContactList list;
  CCollisionGroup group(nullptr, 0);
  ASSERT_TRUE(group.AddItem(coneAt("post", {0, 0, 0}), true));
  // Close enough to overlap the post, so a call that got past the null check would have a hit to
  // report.
  CGeomShape* touching = coneAt("touching", {1, 0, 0});
  EXPECT_FALSE(COLLIDE_GroupCollide(nullptr, touching, &list, nullptr));
  EXPECT_FALSE(COLLIDE_GroupCollide(&group, nullptr, &list, nullptr));
  EXPECT_EQ(list.count, 0);
  DestroyShape(touching);
}

}  // namespace

namespace {

// A group over the default data's player skeleton: its shapes name the
// skeleton's bones, and each follows its own bone's pose with the axes
// normalised (a scaled figure keeps full-size shapes) and the translation
// copied; a bone that carries no shape is never read.
class PlayerSkeletonGroup : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    GeomLib()->Init(&allocator, 200);
    LoadDataPlayerSkeleton(home);
  }
  void TearDown() override {
    SKEL_ReleaseAll();
    GeomLib()->Shutdown();
    FileSystemTest::TearDown();
  }
  GameHeapAllocator allocator;
};

// A name that is not found is reported as a failure, but the test goes on.
int32_t boneNamed(const char* name) {
  int32_t bone = -1;
  EXPECT_TRUE(COLLIDE_ResolveName(kResolveBone, name, &bone, nullptr)) << name;
  return bone;
}

TEST_F(PlayerSkeletonGroup, EachShapeFollowsItsNamedBoneWithNormalisedAxes) {
  CSkeleton* skeleton = SKEL_PlayerSkeleton();
  ASSERT_NE(skeleton, nullptr);
  const int32_t heel = boneNamed("stickHeel");
  const int32_t head = boneNamed("head");
  // Also makes sure that the two names are different bones, since each gets its own matrix below.
  ASSERT_GT(heel, head);
  ASSERT_LT(heel, skeleton->BoneCount());

  StampedPose pose;
  std::fill(std::begin(pose.matrices), std::end(pose.matrices), 0.0f);
  // Every bone far away at scale 3, so a shape placed by the wrong bone shows.
  for (int b = 0; b < GEOMLIB::kSkeletonBones; ++b) {
    float* m = pose.matrices + 16 * b;
    m[0] = m[5] = m[10] = 3.0f;
    m[12] = 9000.0f;
    m[15] = 1.0f;
  }
  // The stick heel turned a quarter about y (x to -z) at scale 2, at (100, 5, 40);
  // the head unrotated at scale 0.5, at (0, 180, 0).
  float* m = pose.matrices + 16 * heel;
  std::fill(m, m + 16, 0.0f);
  // Each row of four says where one axis goes: x to (0, 0, -2), y to (0, 2, 0) and z to (2, 0, 0).
  // All have length 2, which normalising brings down to 1.
  m[2] = -2.0f;
  m[5] = 2.0f;
  m[8] = 2.0f;
  m[12] = 100.0f;
  m[13] = 5.0f;
  m[14] = 40.0f;
  m[15] = 1.0f;
  m = pose.matrices + 16 * head;
  std::fill(m, m + 16, 0.0f);
  m[0] = m[5] = m[10] = 0.5f;
  m[13] = 180.0f;
  m[15] = 1.0f;
  skeleton->SetCallbacks(&pose, StampedPose::pose, StampedPose::query, nullptr);

  CCollisionGroup group(skeleton, 7);
  ASSERT_TRUE(group.AddItem(skeletonOf("body", {{"_helmet", head, {0, 0, 0}}, {"_stickBlade", heel, {1, 0, 0}}}), true));
  COLLIDE_SetupBones(&group);
  // Only the two bones that carry shapes are listed, however many the skeleton has.
  ASSERT_EQ(group.boneCount, 2);
  group.Update();
  const auto* bones = static_cast<const CGeomSkeleton*>(group.items[0]);
  const auto* helmet = static_cast<const CGeomCone*>(bones->bones[0].shape);
  const auto* blade = static_cast<const CGeomCone*>(bones->bones[1].shape);
  EXPECT_NEAR(helmet->worldBase.x, 0.0f, 1e-4f);
  EXPECT_NEAR(helmet->worldBase.y, 180.0f, 1e-4f);
  EXPECT_NEAR(helmet->worldAxis.x, 1.0f, 1e-5f) << "unit axes, whatever the scale";
  EXPECT_NEAR(blade->worldBase.x, 100.0f, 1e-4f);
  EXPECT_NEAR(blade->worldBase.y, 5.0f, 1e-4f);
  // The blade's base of (1, 0, 0) turns to (0, 0, -1), which gives 40 - 1 = 39; with the scale of
  // 2 left in it would be 38.
  EXPECT_NEAR(blade->worldBase.z, 39.0f, 1e-4f) << "one unit along x turned to -z, not two";
  EXPECT_NEAR(blade->worldAxis.z, -1.0f, 1e-5f);
  // The skeleton outlives this test body, so its callbacks must not keep pointing at the local
  // pose.
  skeleton->SetCallbacks(nullptr, nullptr, nullptr, nullptr);
}

}  // namespace
