/*
 * Tests the lookup of bone positions on the player skeleton: which bone and offset each point has,
 * how positions are transformed and cut, and how cached bones are read a frame late. The fixture
 * writes a skeleton module, loads it and installs FakePoses as its source of matrices, so the
 * numbers in a result tell the bone, frame and slot they came from. The late-read tests create an
 * instance, request a position to fill it and swap the buffers before reading. The last test works
 * without the fixture and measures the skate blade directly from the skeleton text.
 */
#include "anim/skeleton/player_skeleton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "anim/pool/anim_object.h"
#include "anim/pose/skeleton.h"
#include "anim/skeleton/skeleton.h"
#include "modgen/anim_encoder.h"
#include "file_fixture.h"
#include "platform/memory/heap.h"
#include "modgen/skeleton_encoder.h"

namespace {

// The data set's skeleton, built as mkdata builds it, in the scratch game folder.
void WriteDataSetSkeleton(const std::filesystem::path& gameFolder, const std::string& name) {
  std::ifstream source(GELVARO_DATA_DIR "/gamedata/skel.skeleton.txt");
  const std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
  // An ASSERT returns only from this helper, which is why it is void; the caller goes on after a
  // failure here.
  ASSERT_FALSE(text.empty());
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(modgen::anim::BuildSkeletonModule(text, "skel.skeleton.txt", &bytes, &error)) << error;
  std::filesystem::create_directories(gameFolder / "gamedata");
  writeFile(gameFolder / name, bytes);
}

// Pose matrices of every player part by frame: the fake clock is the frame
// number the test advances; bone b of part p stands at (b + 0.5, frame, p)
// unless a test sets a matrix of its own.
struct FakePoses {
  int frame = 0;
  int requests = 0;
  std::vector<std::vector<float>> parts;

  // Advance runs once here, so a new object stands at frame 1, the number the tests expect from
  // their first fill.
  explicit FakePoses(int bones) : parts(kPoseInstanceSlots, std::vector<float>(bones * 16, 0.0f)) { Advance(); }
  // Rewrites every matrix, so one that a test set by hand lasts only until the next call.
  void Advance() {
    ++frame;
    for (size_t p = 0; p < parts.size(); ++p) {
      for (size_t b = 0; b < parts[p].size() / 16; ++b) {
        float* m = &parts[p][b * 16];
        std::fill(m, m + 16, 0.0f);
        m[0] = m[5] = m[10] = m[15] = 1.0f;
        // The translation sits in elements 12 to 14 under an identity rotation: bone 2 of part 3
        // at frame 1 stands at (2.5, 1, 3). The half survives the cut to hundredths unchanged.
        m[12] = b + 0.5f;
        m[13] = static_cast<float>(frame);
        m[14] = static_cast<float>(p);
      }
    }
  }
  float* Matrix(int part, int bone) { return &parts[part][bone * 16]; }
  // user is the pointer given to SetCallbacks. The result points at the part's first bone, with
  // the others following at 16 floats each, and the count lets a test see how often poses were
  // asked for.
  static float* Pose(void* user, int part, int kind, int) {
    auto* poses = static_cast<FakePoses*>(user);
    ++poses->requests;
    EXPECT_EQ(kind, CSkeleton::kGlobalMatrices);
    return poses->Matrix(part, 0);
  }
};

class PlayerSkeletonTest : public FileSystemTest {
 protected:
  // The order matters: the module must be on disk before the skeletons are initialised, and the
  // poses can be sized only once the loaded skeleton tells its bone count.
  void SetUp() override {
    FileSystemTest::SetUp();
    MEM_aliasheap(MEMCAT_ANIMATION, MEMCAT_SYSTEM);
    WriteDataSetSkeleton(home.root / "game", "gamedata/skel.o");
    InitZYVSkeletons(nullptr);
    ASSERT_NE(SKEL_PlayerSkeleton(), nullptr);
    ASSERT_TRUE(SKEL_PlayerSkeleton()->Bound());
    poses = std::make_unique<FakePoses>(SKEL_PlayerSkeleton()->BoneCount());
    SKEL_PlayerSkeleton()->SetCallbacks(poses.get(), FakePoses::Pose, nullptr, nullptr);
  }
  void TearDown() override {
    SKEL_ReleaseAll();
    FileSystemTest::TearDown();
  }
  int Bone(const char* name) { return SKEL_PlayerSkeleton()->FindBone(name); }
  // Gives four floats per point, so point i starts at index 4 * i. The fill of -7 makes an entry
  // that was never written stand out, and the returned count must equal the number of points asked
  // for.
  std::vector<float> Positions(std::vector<int> points, int slot, int variant) {
    std::vector<float> out(points.size() * 4, -7.0f);
    EXPECT_EQ(SKEL_GetBonePositions(out.data(), points.data(), static_cast<int>(points.size()), slot, variant),
              static_cast<int>(points.size()));
    return out;
  }
  // An empty vector means the lookup answered false. Index the result only where an answer is
  // expected.
  std::vector<float> Late(int point, int slot, int variant = 0) {
    std::vector<float> out(4, -7.0f);
    if (!SKEL_GetBonePosition(out.data(), point, slot, variant)) return {};
    return out;
  }

  // The skeleton's callbacks hold this object's raw address, so it must stay alive as long as
  // poses can be requested.
  std::unique_ptr<FakePoses> poses;
};

// bone0 is the bone for variant 0 and bone1 the one for variant 1. x, y and z are compared only
// when hasOffset is set.
struct PointRow {
  int point;
  const char* bone0;
  const char* bone1;
  bool hasOffset;
  float x, y, z;
};

TEST_F(PlayerSkeletonTest, TheBonePointTableNamesTheDataSetsBones) {
  // A count larger than the rows given would leave zeroed rows with null names at the end, so a
  // new point needs its row here.
  const PointRow rows[kBonePointCount] = {
      {0, "rHand", "lHand", false, 0, 0, 0},
      {1, "lHand", "rHand", false, 0, 0, 0},
      {2, "stickHeel", "stickHeel", false, 0, 0, 0},
      {3, "stickHeel", "stickHeel", true, 13.97f, -31.55f, -3.91f},
      {4, "stickHeel", "stickHeel", true, 6.99f, -15.78f, -1.96f},
      {5, "rFoot", "lFoot", true, 21.35f, 0, 0},
      {6, "lFoot", "rFoot", true, 21.35f, 0, 0},
      {7, "rLoleg", "lLoleg", false, 0, 0, 0},
      {8, "rFoot", "lFoot", false, 0, 0, 0},
      {9, "lLoleg", "rLoleg", false, 0, 0, 0},
      {10, "lFoot", "rFoot", false, 0, 0, 0},
      {11, "loback", "loback", false, 0, 0, 0},
      {12, "upback", "upback", false, 0, 0, 0},
      {13, "neck", "neck", false, 0, 0, 0},
      {14, "rLoarm", "lLoarm", false, 0, 0, 0},
      {15, "lLoarm", "rLoarm", false, 0, 0, 0},
      {16, "rClav", "lClav", false, 0, 0, 0},
      {17, "lClav", "rClav", false, 0, 0, 0},
      {18, "stick_rot", "stick_rot", false, 0, 0, 0},
      {19, "head", "head", false, 0, 0, 0},
      {20, "rUpleg", "lUpleg", false, 0, 0, 0},
      {21, "lUpleg", "rUpleg", false, 0, 0, 0},
      {22, "rFoot", "lFoot", true, 42.7f, 0, 0},
      {23, "lFoot", "rFoot", true, 42.7f, 0, 0},
      {24, "rFoot", "lFoot", true, 9.146f, 24.052f, 1.012f},
      {25, "lFoot", "rFoot", true, 9.146f, 24.052f, 1.012f},
      {26, "neck", "neck", false, 0, 0, 0},
      {27, "midback", "midback", false, 0, 0, 0},
      {28, "puck", "puck", false, 0, 0, 0},
      {29, "origin", "origin", false, 0, 0, 0},
      {30, "lFoot", "rFoot", true, 42.7f, 0, 0},
      {31, "lFoot", "rFoot", true, 9.146f, 24.052f, 1.012f},
      {32, "head", "head", true, 25, 15, 0},
      {33, "head", "head", true, 0, 15, 0},
  };
  for (const PointRow& row : rows) {
    SCOPED_TRACE(row.point);
    const SkelBonePointRecord& record = SKEL_BonePoint(row.point);
    // Without this check, a name the skeleton lacks could match a record that found no bone
    // either. The second names need no such check, since each is also the first name of some row.
    EXPECT_GE(Bone(row.bone0), 0) << row.bone0;
    EXPECT_EQ(record.bone[0], Bone(row.bone0));
    EXPECT_EQ(record.bone[1], Bone(row.bone1));
    EXPECT_EQ(record.hasOffset != 0, row.hasOffset);
    if (!row.hasOffset) continue;
    EXPECT_EQ(record.offset[0], row.x);
    EXPECT_EQ(record.offset[1], row.y);
    EXPECT_EQ(record.offset[2], row.z);
    // The fourth component is 1 so that the bone's translation is added when the offset goes
    // through its matrix.
    EXPECT_EQ(record.offset[3], 1.0f);
  }
  // The central bones lie on the body's middle line or are the puck, so both variants must give
  // the same ones.
  for (int variant : {0, 1}) {
    EXPECT_EQ(SKEL_CentralBone(variant, 0), Bone("head"));
    EXPECT_EQ(SKEL_CentralBone(variant, 1), Bone("loback"));
    EXPECT_EQ(SKEL_CentralBone(variant, 2), Bone("midback"));
    EXPECT_EQ(SKEL_CentralBone(variant, 3), Bone("puck"));
  }
  // Points that share a bone share its place in the cache: points 2, 3 and 4 all use stickHeel,
  // which takes one position. A bone outside the cache gives -1.
  EXPECT_EQ(SKEL_CachedBones(), 3);
  EXPECT_EQ(SKEL_CachePosition(Bone("stickHeel")), 0);
  EXPECT_EQ(SKEL_CachePosition(Bone("lFoot")), 1);
  EXPECT_EQ(SKEL_CachePosition(Bone("rFoot")), 2);
  EXPECT_EQ(SKEL_CachePosition(Bone("head")), -1);
}

TEST_F(PlayerSkeletonTest, PositionsComeFromTheBoneOfTheVariantWithTheOffsetTransformed) {
  // The heel turned a quarter about y (x goes to -z, z to x) and moved.
  float* heel = poses->Matrix(3, Bone("stickHeel"));
  const float turned[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 10, 20, 30, 1};
  std::copy(turned, turned + 16, heel);
  const std::vector<float> right = Positions({kPointStickTip, kPointRightHand, kPointStickHeel}, 3, 0);
  // (13.97, -31.55, -3.91, 1) · M = (10 - 3.91, 20 - 31.55, 30 - 13.97); in
  // single precision each lands a little inside its hundredth, which the cut drops.
  EXPECT_FLOAT_EQ(right[0], 6.08f);
  EXPECT_FLOAT_EQ(right[1], -11.54f);
  EXPECT_FLOAT_EQ(right[2], 16.02f);
  EXPECT_FLOAT_EQ(right[3], 1.0f);
  EXPECT_FLOAT_EQ(right[4], Bone("rHand") + 0.5f);
  // The heel point has no offset, so it is the matrix's translation alone.
  EXPECT_FLOAT_EQ(right[8], 10.0f);
  // Variant 1 turns the right-hand point to the bone lHand. The third component is the slot, 3,
  // which shows that the slot reaches the pose callback as the part.
  const std::vector<float> left = Positions({kPointRightHand}, 3, 1);
  EXPECT_FLOAT_EQ(left[0], Bone("lHand") + 0.5f);
  EXPECT_FLOAT_EQ(left[2], 3.0f);
}

TEST_F(PlayerSkeletonTest, RoundingCutsToHundredthsTowardZero) {
  // The negative rows tell a cut from a floor: -1.239 gives -1.23, where a floor would give -1.24.
  // The -0.001 row may come out as negative zero, which compares equal to 0.
  const float rows[][2] = {{1.239f, 1.23f}, {-1.239f, -1.23f}, {2.0f, 2.0f}, {0.999f, 0.99f},
                           {-0.001f, 0.0f}, {123.456f, 123.45f}};
  for (const auto& row : rows) {
    float position[4] = {row[0], row[0], row[0], 1.0f};
    SKEL_RoundPosition(position);
    for (int axis = 0; axis < 3; ++axis) EXPECT_FLOAT_EQ(position[axis], row[1]) << row[0];
    // The fourth component must pass through untouched.
    EXPECT_EQ(position[3], 1.0f);
  }
}

TEST_F(PlayerSkeletonTest, CachedBonesAreReadOneFrameLate) {
  const int slot = 7;
  ASSERT_NE(SKEL_NewInstance(slot), nullptr);
  EXPECT_TRUE(Late(kPointStickHeel, slot).empty()) << "nothing filled yet";
  // The point asked for is not a cached bone; any such request fills the instance's cached bones
  // as a side effect.
  Positions({kPointOrigin}, slot, 0);  // frame 1 fills
  EXPECT_TRUE(Late(kPointStickHeel, slot).empty()) << "the fill is this frame's";
  SKEL_SwapInstanceBuffers();
  poses->Advance();  // frame 2
  std::vector<float> late = Late(kPointStickHeel, slot);
  ASSERT_EQ(late.size(), 4u);
  EXPECT_FLOAT_EQ(late[0], Bone("stickHeel") + 0.5f);
  EXPECT_FLOAT_EQ(late[1], 1.0f) << "frame 1's matrix";
  EXPECT_FLOAT_EQ(late[2], 7.0f);
  // Fills again with frame 2's matrices, which must stay hidden behind frame 1's until the next
  // swap.
  Positions({kPointOrigin}, slot, 0);
  EXPECT_FLOAT_EQ(Late(kPointStickHeel, slot)[1], 1.0f) << "still frame 1 until the swap";
  SKEL_SwapInstanceBuffers();
  EXPECT_FLOAT_EQ(Late(kPointStickHeel, slot)[1], 2.0f);
  // The feet are cached per handedness: variant 1's left toe is the right foot.
  EXPECT_FLOAT_EQ(Late(5, slot, 1)[0], std::floor((Bone("lFoot") + 0.5f + 21.35f) * 100.0f) / 100.0f);
  // The head has a bone and a valid pose, yet the late lookup refuses it because it serves cached
  // bones only.
  EXPECT_TRUE(Late(kPointHead, slot).empty()) << "the head is not cached";
  // A frame without a fill leaves nothing to read after the swap.
  SKEL_SwapInstanceBuffers();
  // Matrices kept from frame 1 or 2 must not come back as if they were new.
  EXPECT_TRUE(Late(kPointStickHeel, slot).empty());
}

TEST_F(PlayerSkeletonTest, TwoRequestsInOneFrameFillOnce) {
  ASSERT_NE(SKEL_NewInstance(2), nullptr);
  Positions({kPointOrigin}, 2, 0);
  poses->Matrix(2, Bone("stickHeel"))[13] = 99.0f;  // the second request sees another pose
  ASSERT_NE(SKEL_GetCentralBoneMatrix(0, 2, 0), nullptr);
  // Both calls asked for a pose, so the second one did meet the changed matrix. The height of 1
  // read below, not 99, shows that it left the first fill alone.
  EXPECT_EQ(poses->requests, 2);
  SKEL_SwapInstanceBuffers();
  EXPECT_FLOAT_EQ(Late(kPointStickHeel, 2)[1], 1.0f);
}

TEST_F(PlayerSkeletonTest, ARestoredSnapshotAnswersFalseUntilAFillAndASwap) {
  ASSERT_NE(SKEL_NewInstance(0), nullptr);
  Positions({kPointOrigin}, 0, 0);
  SKEL_SwapInstanceBuffers();
  ASSERT_FALSE(Late(kPointStickHeel, 0).empty());
  // Drops what was readable a moment ago. The poses never advance in this test, so fills and swaps
  // alone decide each answer.
  SKEL_InvalidateInstances();
  EXPECT_TRUE(Late(kPointStickHeel, 0).empty());
  SKEL_SwapInstanceBuffers();
  EXPECT_TRUE(Late(kPointStickHeel, 0).empty()) << "no fill since the restore";
  Positions({kPointOrigin}, 0, 0);
  SKEL_SwapInstanceBuffers();
  EXPECT_FALSE(Late(kPointStickHeel, 0).empty());
}

TEST_F(PlayerSkeletonTest, InstancesAreCountedPerSlotWithinTheTable) {
  // Valid slots run from 0 to kPoseInstanceSlots - 1; both neighbours of that range are refused
  // with null.
  EXPECT_EQ(SKEL_NewInstance(kPoseInstanceSlots), nullptr);
  EXPECT_EQ(SKEL_NewInstance(-1), nullptr);
  EXPECT_TRUE(Late(kPointStickHeel, kPoseInstanceSlots).empty());
  SKEL_NewInstance(0);
  SKEL_NewInstance(39);
  SKEL_NewInstance(39);  // replaces the one there
  EXPECT_EQ(SKEL_LiveInstances(), 2);
  // The second delete finds the slot empty and must not lower the count again.
  SKEL_DeleteInstance(0);
  SKEL_DeleteInstance(0);
  EXPECT_EQ(SKEL_LiveInstances(), 1);
  // The peak stays at 2 after the delete, and replacing slot 39 did not raise it to 3.
  EXPECT_EQ(SKEL_PeakInstances(), 2);
  EXPECT_EQ(SKEL_Instance(0), nullptr);
  EXPECT_EQ(SKEL_Instance(39)->slot, 39);
}

TEST_F(PlayerSkeletonTest, AMissingFileLeavesEveryPointWithoutABone) {
  // A failed load still leaves a skeleton object in place, but one without a module. Its points
  // then carry kNoModule, while a loaded skeleton that lacks a bone gives kNoBone.
  EXPECT_FALSE(SKEL_LoadPlayerSkeleton("gamedata/none.o"));
  ASSERT_NE(SKEL_PlayerSkeleton(), nullptr);
  EXPECT_EQ(SKEL_BonePoint(kPointStickHeel).bone[0], CSkeleton::kNoModule);
  SKEL_ResetBoneCache();
  EXPECT_EQ(SKEL_CachedBones(), 0);
  // A skeleton without a module gives no matrices, so no positions.
  int point = kPointStickTip;
  float out[4] = {-7, -7, -7, -7};
  EXPECT_EQ(SKEL_GetBonePositions(out, &point, 1, 0, 0), 0);
  // A return of 0 leaves the caller's buffer as it was.
  EXPECT_EQ(out[0], -7.0f);
  // TearDown releases once more after this, so a second release must do no harm.
  SKEL_ReleaseAll();
  EXPECT_EQ(SKEL_PlayerSkeleton(), nullptr);
}

TEST_F(PlayerSkeletonTest, APointWhoseBoneTheSkeletonLacksStandsAtTheOrigin) {
  modgen::Module module;
  std::string error;
  ASSERT_TRUE(modgen::anim::AddSkeletonModule(&module, ".data", "small",
                                              {{"origin", "", "", {}}, {"stickHeel", "origin", "", {1, 2, 3}}},
                                              &error));
  modgen::Written written;
  ASSERT_TRUE(modgen::writeModule(module, &written, &error)) << error;
  writeFile(home.root / "game" / "gamedata" / "small.o", written.bytes);
  ASSERT_TRUE(SKEL_LoadPlayerSkeleton("gamedata/small.o"));
  EXPECT_EQ(SKEL_BonePoint(kPointPuck).bone[0], CSkeleton::kNoBone);
  FakePoses small(2);
  // The load put another skeleton in place of the fixture's, so it needs callbacks of its own,
  // with poses sized for its two bones.
  SKEL_PlayerSkeleton()->SetCallbacks(&small, FakePoses::Pose, nullptr, nullptr);
  const std::vector<float> out = Positions({kPointPuck, kPointStickHeel}, 0, 0);
  // The puck has no bone and gives (0, 0, 0, 1). stickHeel is bone 1, so at frame 1 in slot 0 it
  // stands at (1.5, 1, 0, 1).
  EXPECT_EQ(out, (std::vector<float>{0, 0, 0, 1, 1.5f, 1, 0, 1}));
}

// The blade's contact points in a foot's frame: the toe and the heel.
constexpr double kToe[3] = {42.7, 0, 0};
// kToe repeats the offset of points 22, 23 and 30 in the table above, and this one that of points
// 24, 25 and 31; change them together.
constexpr double kHeel[3] = {9.146, 24.052, 1.012};

// The world height of a point of a bone's frame (a row vector on the left).
double HeightIn(const float* m, const double* p) { return p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13]; }
// The same product taken with the matrix's first column, which gives the world x, the direction
// the foot points in.
double AheadIn(const float* m, const double* p) { return p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12]; }

// The data set's feet carry the skate's blade level on the ice: at rest both
// contact points lie 3 units up (above the 2 the feet are clamped to, below
// the blade-height allowance of 31.496 the ice spray asks for), the toe 41.3
// ahead of the heel; in the glide's knee bend (upper legs -20, lower legs 30
// degrees about z, the hips at 140) the blade tips by 10 degrees and still
// keeps both points between the two heights.
TEST(PlayerSkeletonDataTest, TheSkateBladeRestsOnTheIce) {
  std::ifstream source(GELVARO_DATA_DIR "/gamedata/skel.skeleton.txt");
  const std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
  std::string name, error;
  std::vector<modgen::anim::SkeletonBoneSource> bones;
  ASSERT_TRUE(modgen::anim::ParseSkeletonText(text, "skel.skeleton.txt", &name, &bones, &error)) << error;
  modgen::Module module;
  ASSERT_TRUE(modgen::anim::AddSkeletonModule(&module, ".data", name, bones, &error)) << error;
  // Reads the skeleton in place from the section's bytes, so module must outlive the pointer and
  // stay unchanged.
  const auto* skeleton = reinterpret_cast<const QXGLAnim::Skeleton*>(module.sections[0].data.data());
  // The index in the source list serves as the bone's index in the pose and matrix arrays. An
  // unknown name records a failure and returns 0, which keeps the indexing below in range.
  auto bone = [&](const char* wanted) {
    for (size_t i = 0; i < bones.size(); ++i)
      if (bones[i].name == wanted) return static_cast<int>(i);
    ADD_FAILURE() << wanted;
    return 0;
  };
  std::vector<float> pose(bones.size() * QXGLAnim::kFloatsPerBone), globals(bones.size() * 16);
  skeleton->DefaultPose(pose.data(), nullptr);
  skeleton->PoseToMatrices(pose.data(), globals.data(), nullptr);
  for (const char* foot : {"lFoot", "rFoot"}) {
    const float* m = &globals[bone(foot) * 16];
    EXPECT_NEAR(HeightIn(m, kToe), 3.0, 0.01) << foot;
    EXPECT_NEAR(HeightIn(m, kHeel), 3.0, 0.01) << foot;
    // From heel to toe the offsets differ by 33.554 in x and 24.052 in y, a length of 41.28. A
    // level blade puts all of it ahead and none into height.
    EXPECT_NEAR(AheadIn(m, kToe) - AheadIn(m, kHeel), 41.28, 0.01) << foot;
  }
  // Floats 4 to 7 of a bone's pose are its rotation. This replaces the rest rotation rather than
  // adding to it.
  auto turn = [&](const char* name, float degrees) {
    const modgen::anim::Quaternion q = modgen::anim::EulerQuaternion(0, 0, degrees);
    std::copy(q.begin(), q.end(), &pose[bone(name) * QXGLAnim::kFloatsPerBone + 4]);
  };
  for (const char* upper : {"lUpleg", "rUpleg"}) turn(upper, -20);
  // Turns about the same axis add up, -20 + 30 = 10 degrees, so the toe and heel end about 41.28 *
  // sin(10) = 7.2 units apart in height.
  for (const char* lower : {"lLoleg", "rLoleg"}) turn(lower, 30);
  pose[bone("hips") * QXGLAnim::kFloatsPerBone + 9] = 140;
  // The matrices still hold the rest pose until they are computed again from the changed one.
  skeleton->PoseToMatrices(pose.data(), globals.data(), nullptr);
  for (const char* foot : {"lFoot", "rFoot"}) {
    const float* m = &globals[bone(foot) * 16];
    for (const double* point : {kToe, kHeel}) {
      EXPECT_GT(HeightIn(m, point), 2.0) << foot;
      EXPECT_LT(HeightIn(m, point), 31.496) << foot;
    }
  }
}

}  // namespace
