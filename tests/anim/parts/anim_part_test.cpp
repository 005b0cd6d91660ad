/*
 * Tests animation parts, which hold one pose of a skeleton and turn it into matrices on demand. An
 * edit to a bone raises the part's change counter and marks its matrices as out of date; the next
 * query rebuilds them, and further queries reuse them. Many tests rely on that by planting a false
 * value in the matrices and checking whether it survives. Later tests hang a face, a long skeleton
 * or a rigid prop on a body part, where the child's result depends on the parent's current pose.
 * Queries may go to the part directly or through the skeleton, which calls back into the part
 * list.
 */
#include "anim/parts/anim_part.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anim/parts/anim_part_list.h"
#include "anim/parts/prop_skeleton.h"
#include "anim/pose/pose_math.h"
#include "anim/pose/skeleton.h"
#include "cmn/render_qxgl/render_scene.h"
#include "parts_fixture.h"

namespace {

// Index of the head in the fixture's body. Its rest height is the sum down the chain: 100 + 20 +
// 10 = 130.
constexpr int kHead = 3;

// Takes a snapshot, because the part rewrites its pose and matrices in place and a kept pointer
// would show the new values.
std::vector<float> Copy(const float* values, int count) { return std::vector<float>(values, values + count); }

// Leaves out the fourth element. For a rotation with scale, the length of a row is the scale
// applied to it.
float RowLength(const float* matrix, int row) {
  const float* r = matrix + 4 * row;
  return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
}

TEST_F(PartsTest, APartStartsInTheDefaultPoseAndBuildsGlobalsDownTheChain) {
  CAnimPartList list;
  list.Create(&body, 2);
  ASSERT_EQ(list.count, 2);
  CAnimPart* part = list.GetPart(1);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->index, 1);
  EXPECT_EQ(part->list, &list);
  EXPECT_EQ(part->boneCount, 6);
  // Each of the six bones takes 12 floats: scale from 0, rotation from 4 and translation from 8.
  // Index 9 below is therefore the y of the head's own offset.
  EXPECT_EQ(part->sqtSize, 72);
  EXPECT_EQ(part->changeCounter, -1);
  EXPECT_FLOAT_EQ(part->sqtStamp, 0.0f);
  EXPECT_EQ(part->flags, kPartFlagScaleRoot);  // bits 0 to 2 cleared, 3 kept
  EXPECT_FLOAT_EQ(part->BonePose(kHead)[9], 10.0f);

  const float* globals = part->GetGlobalMatrices(0);
  ASSERT_EQ(globals, part->globalMatrices);
  const float head[3] = {0, 130, 0};
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Translation(globals + kHead * 16)[i], head[i]);
  // The same matrices as the library's pose operation (all x factors are 1).
  std::vector<float> library(6 * 16);
  body.Record()->PoseToMatrices(part->sqtPose, library.data(), nullptr);
  for (int i = 0; i < 6 * 16; ++i) EXPECT_FLOAT_EQ(globals[i], library[i]) << i;
  EXPECT_EQ(list.GetPart(2), nullptr);
  EXPECT_EQ(list.GetPart(-1), nullptr);
}

TEST_F(PartsTest, MatricesAreBuiltOnceUntilThePoseChanges) {
  CAnimPartList list;
  list.Create(&body, 1);
  CAnimPart* part = list.GetPart(0);
  float* globals = part->GetGlobalMatrices(0);
  globals[kHead * 16 + 12] = 999.0f;  // a rebuild would overwrite it
  part->GetGlobalMatrices(0);
  // Asking for skinning matrices must also leave the finished globals alone.
  part->GetPose(CSkeleton::kSkinMatrices, 0);
  EXPECT_FLOAT_EQ(globals[kHead * 16 + 12], 999.0f);
  EXPECT_EQ(part->changeCounter, -1);  // scale 1.0 keeps the root scale (1, 1, 1)

  const float moved[3] = {5, 0, 0};
  part->SetBoneTranslationV(moved, 0);
  // The counter starts at -1, so the first edit brings it to 0. The stamp of -2 marks the matrices
  // as needing a rebuild, which the next query does.
  EXPECT_EQ(part->changeCounter, 0);
  EXPECT_FLOAT_EQ(part->matrixStamp, -2.0f);
  EXPECT_FLOAT_EQ(part->GetGlobalMatrices(0)[kHead * 16 + 12], 5.0f);

  // Scale 1.2 goes into the root once; the second query changes nothing.
  part->scale = 1.2f;
  part->GetGlobalMatrices(0);
  EXPECT_EQ(part->changeCounter, 1);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(part->BonePose(0)[i], 1.2f);
  // The root's scale carries down the chain and lifts the head from 130 to 156. The pointer
  // fetched earlier is still good, as rebuilding reuses the same array.
  EXPECT_NEAR(Translation(globals + kHead * 16)[1], 130 * 1.2f, 1e-3f);
  globals[kHead * 16 + 12] = 999.0f;
  part->GetGlobalMatrices(0);
  EXPECT_EQ(part->changeCounter, 1);
  EXPECT_FLOAT_EQ(globals[kHead * 16 + 12], 999.0f);
}

TEST_F(PartsTest, TheScenesOverrideScalesFreePartsOnly) {
  CAnimPartList list;
  list.Create(&body, 1);
  CAnimPart* part = list.GetPart(0);
  part->girth = 1.5f;
  // This is a global, so it is put back right after the query; left set, it would rescale the
  // parts of later tests.
  RENDER_GlobalScaleOverride = 1;
  const float* globals = part->GetGlobalMatrices(0);
  RENDER_GlobalScaleOverride = 0;
  EXPECT_FLOAT_EQ(part->BonePose(0)[0], kGlobalOverrideScale);
  EXPECT_NEAR(RowLength(globals + kHead * 16, 1), kGlobalOverrideScale, 1e-5f);  // girth 1.0, not 1.5
}

TEST_F(PartsTest, GirthScalesOnlyTheSecondAndThirdRows) {
  CAnimPartList list;
  list.Create(&body, 1);
  CAnimPart* part = list.GetPart(0);
  // The quaternion holds the sine and cosine of 22.5 degrees. A turned bone has mixed x and y
  // terms, so scaling columns by mistake would give other numbers than scaling rows.
  const float quarter[4] = {0, 0, 0.38268343f, 0.92387953f};  // 45 degrees about z
  part->SetBoneRotation(quarter, 2);
  const std::vector<float> plain = Copy(part->GetGlobalMatrices(0), 6 * 16);
  for (float girth : {1.0f, 1.1f}) {
    part->girth = girth;
    part->SetBoneRotation(quarter, 2);  // marks the matrices for rebuilding
    const float* globals = part->GetGlobalMatrices(0);
    for (int bone = 0; bone < 6; ++bone) {
      for (int i = 0; i < 16; ++i) {
        const int row = i / 4;
        // The translation row and the fourth column stay as they were, so girth thickens the bones
        // without moving the joints. It also enters each bone once: the head, three links down,
        // shows 1.1 and not a power of it.
        const bool scaled = (row == 1 || row == 2) && i % 4 < 3;
        const float expected = scaled ? plain[bone * 16 + i] * girth : plain[bone * 16 + i];
        EXPECT_NEAR(globals[bone * 16 + i], expected, 1e-5f) << "girth " << girth << " bone " << bone << " " << i;
      }
    }
  }
}

TEST_F(PartsTest, FlagsByKindAndTheMirrorFlagForcesANewEvaluation) {
  CAnimPartList list;
  list.Create(&body, 1);
  CAnimPart* part = list.GetPart(0);
  part->SetFlag(0, 1);
  // Any nonzero value is stored as a single bit, so 7 reads back as 1.
  part->SetFlag(1, 7);
  EXPECT_EQ(part->GetFlag(0), 1);
  EXPECT_EQ(part->GetFlag(1), 1);
  EXPECT_EQ(part->GetFlag(2), 0);
  EXPECT_EQ(part->GetFlag(3), part->changeCounter);
  EXPECT_EQ(part->GetFlag(4), -1);
  // 12 is a marker: a real change of the mirror flag replaces it with -1, while setting the same
  // value again leaves it alone.
  part->sqtStamp = 12.0f;
  part->SetFlag(2, 1);
  EXPECT_FLOAT_EQ(part->sqtStamp, -1.0f);
  part->sqtStamp = 12.0f;
  part->SetFlag(2, 1);  // no change
  EXPECT_FLOAT_EQ(part->sqtStamp, 12.0f);
  part->SetFlag(2, 0);
  EXPECT_FLOAT_EQ(part->sqtStamp, -1.0f);
  // An unknown kind must not touch any bit, which the next line checks against the whole flag
  // word.
  part->SetFlag(9, 1);
  EXPECT_EQ(part->flags, kPartFlagScaleRoot | kPartFlagGeneral0 | kPartFlagGeneral1);
  // Through the skeleton's callbacks: -1 and nothing outside the list.
  EXPECT_EQ(body.QueryFlag(0, 0), 1);
  EXPECT_EQ(body.QueryFlag(5, 0), -1);
  body.SetFlag(5, 0, 0);
}

TEST_F(PartsTest, EditsOutsideTheSkeletonAreRefused) {
  CAnimPartList list;
  list.Create(&body, 1);
  CAnimPart* part = list.GetPart(0);
  const float q[4] = {0, 0, 0, 1};
  // Valid bones are 0 to 5, so 6 and -1 are the nearest indices outside. The counter still at -1
  // shows that neither call counted as an edit.
  part->SetBoneRotation(q, 6);
  part->SetBoneTranslation(1, 2, 3, -1);
  EXPECT_EQ(part->changeCounter, -1);
  EXPECT_EQ(part->GetBoneGlobal(6), nullptr);
  EXPECT_EQ(part->GetBoneGlobal(-1), nullptr);
}

TEST_F(PartsTest, OneBonesGlobalIsBuiltAlone) {
  CAnimPartList list;
  list.Create(&body, 1);
  CAnimPart* part = list.GetPart(0);
  // Upback drops from 100 to 12, so the head's height becomes 12 + 20 + 10 = 42.
  part->SetBoneTranslation(0, 12, 0, 1);
  const float* head = part->GetBoneGlobal(kHead);
  EXPECT_FLOAT_EQ(Translation(head)[1], 42.0f);
  EXPECT_FLOAT_EQ(part->matrixStamp, -2.0f);  // the other matrices are still to build
  EXPECT_EQ(part->GetPose(CSkeleton::kBoneMatrix, kHead), head);
}

TEST_F(PartsTest, WorldMatricesAndAnglesPlaceTheRoot) {
  CAnimPartList list;
  list.Create(&body, 1);
  CAnimPart* part = list.GetPart(0);
  // This is (1, 2, 3, 4) scaled to unit length. Four different components reveal any swap, and
  // since a quaternion and its negative give the same matrix, the check also fixes the sign with w
  // positive.
  const float rotation[4] = {0.18257419f, 0.36514837f, 0.54772256f, 0.73029674f};
  const float scale[3] = {1, 1, 1};
  const float translation[3] = {4, 5, 6};
  float world[16];
  SQT_ToMatrix(scale, rotation, translation, world);
  part->EvaluateWorld(world);
  const float* root = part->BonePose(0);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(root[4 + i], rotation[i], 1e-5f);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(root[8 + i], translation[i]);

  struct Row {
    float theta;
    float xy, zw;
  };
  // The expected values follow x = y = sqrt(0.5) * sin(theta / 2 + 45 degrees) and z = w =
  // sqrt(0.5) * cos of the same angle. At theta = pi that is 0.5 and -0.5; at -pi / 2 the sine is
  // 0 and the cosine 1.
  for (const Row& row : {Row{0.0f, 0.5f, 0.5f}, Row{3.14159265f, 0.5f, -0.5f}, Row{-1.5707963f, 0.0f, 0.70710677f}}) {
    part->SetRotationFromAngle(row.theta);
    EXPECT_NEAR(root[4], row.xy, 1e-6f);
    EXPECT_NEAR(root[5], row.xy, 1e-6f);
    EXPECT_NEAR(root[6], row.zw, 1e-6f);
    EXPECT_NEAR(root[7], row.zw, 1e-6f);
  }
}

TEST_F(PartsTest, MirroringKeepsTheRootAndSwapsThePairs) {
  CAnimPartList list;
  list.Create(&body, 1);
  CAnimPart* part = list.GetPart(0);
  // A root with an uneven rotation and translation would visibly change if mirroring touched it.
  const float turn[4] = {0.1f, 0.2f, 0.3f, 0.9273618f};
  part->SetBoneRotation(turn, 0);
  part->SetBoneTranslation(1, 2, 3, 0);
  part->SetBoneTranslation(10, 0, 4, 4);
  const std::vector<float> root = Copy(part->BonePose(0), 12);
  part->MirrorPose();
  EXPECT_EQ(Copy(part->BonePose(0), 12), root);
  // Bones 4 and 5 name each other as mirror partners. The right hand receives the left hand's (10,
  // 0, 4) with z negated and x kept; its own rest x was -10, so the 10 can only have come from the
  // other side.
  const float* rhand = part->BonePose(5);
  EXPECT_FLOAT_EQ(rhand[8], 10.0f);
  EXPECT_FLOAT_EQ(rhand[10], -4.0f);
}

// A face attached at the body's head, listing head, neck and upback: the
// skinning buffer holds upback, neck, head, then the face's own bones.
TEST_F(PartsTest, AnAttachedFaceFindsTheListedParentBonesFirstLastListedFirst) {
  CAnimPartList bodies;
  bodies.Create(&body, 1);
  CAnimPart* parent = bodies.GetPart(0);
  // Distinct moves: upback +x 1, neck +z 2, head +y 3 (moves add down the chain).
  parent->SetBoneTranslation(1, 100, 0, 1);
  parent->SetBoneTranslation(0, 20, 2, 2);
  parent->SetBoneTranslation(0, 13, 0, 3);

  // Overriding NewPart is what makes Create fill the list with attached parts, so it has to be in
  // place before Create runs.
  struct FaceList : CAnimPartList {
    CAnimPart* NewPart() override { return new CAnimAttachedPart(); }
  } faces;
  faces.Create(&face, 1);
  CAnimPart* facePart = faces.GetPart(0);
  ASSERT_NE(facePart->attachment, nullptr);
  CAnimAttachment* attachment = facePart->attachment;
  attachment->SetParent(parent, body.FindBone("head"));
  for (const char* name : {"head", "neck", "upback"}) attachment->AddListedBone(body.FindBone(name));
  attachment->AddListedBone(0);  // a fourth is refused
  EXPECT_EQ(attachment->listedCount, 3);

  const float* skin = face.GetBoneMatrices(0, CSkeleton::kSkinMatrices, 0);
  ASSERT_NE(skin, nullptr);
  // Skinning matrices are transposed: the move is in the last column.
  const float moves[4][3] = {{1, 0, 0}, {1, 0, 2}, {1, 3, 2}, {1, 133, 2}};
  for (int slot = 0; slot < 4; ++slot)
    for (int axis = 0; axis < 3; ++axis)
      EXPECT_NEAR(skin[slot * 16 + axis * 4 + 3], moves[slot][axis], 1e-4f) << "slot " << slot << " axis " << axis;
  // The face's root now sits on the head.
  EXPECT_NEAR(facePart->BonePose(0)[9], 133.0f, 1e-4f);
}

// 48 bones after three listed ones do not fit the 50 of the shared buffer.
TEST_F(PartsTest, SkinningThatWouldOverrunTheSharedBufferGivesNothing) {
  std::vector<Bone> chain = {{"b0", "", "", {0, 1, 0}}};
  // Every eighth bone has no parent, which splits the 48 bones into six chains of eight.
  for (int i = 1; i < 48; ++i) chain.push_back({"b" + std::to_string(i), i % 8 ? "b" + std::to_string(i - 1) : "", "", {0, 1, 0}});
  HeapImage image(SkeletonModule("Long", chain));
  CSkeleton longSkeleton;
  longSkeleton.Load(image.block, -1);
  CAnimPartList bodies;
  bodies.Create(&body, 1);
  struct AttachedList : CAnimPartList {
    CAnimPart* NewPart() override { return new CAnimAttachedPart(); }
  } longs;
  longs.Create(&longSkeleton, 1);
  CAnimAttachment* attachment = longs.GetPart(0)->attachment;
  attachment->SetParent(bodies.GetPart(0), kHead);
  attachment->AddListedBone(kHead);
  attachment->AddListedBone(2);
  // Two listed bones fill the buffer exactly, so the limit of 50 is inclusive; one more listed
  // bone turns the answer into null.
  EXPECT_NE(longSkeleton.GetBoneMatrices(0, CSkeleton::kSkinMatrices, 0), nullptr);  // 2 + 48
  attachment->AddListedBone(1);
  EXPECT_EQ(longSkeleton.GetBoneMatrices(0, CSkeleton::kSkinMatrices, 0), nullptr);  // 3 + 48
  // Clearing the list unhooks it from the skeleton, so this comes before the skeleton is released.
  longs.Clear();
  longSkeleton.Release();
}

TEST_F(PartsTest, AttachedRootsInheritScaleAndKeepTheirPlaceWithoutAParentMatrix) {
  CAnimPartList bodies;
  bodies.Create(&body, 1);
  CAnimPart* parent = bodies.GetPart(0);
  parent->scale = 2.0f;
  struct FaceList : CAnimPartList {
    CAnimPart* NewPart() override { return new CAnimAttachedPart(); }
  } faces;
  faces.Create(&face, 1);
  CAnimPart* facePart = faces.GetPart(0);
  facePart->scale = 1.5f;

  // No parent bone matrix and no offset: the root stays where it was.
  facePart->SetBoneTranslation(7, 8, 9, 0);
  // The part's own scale of 1.5 is not put into the root either while there is no parent matrix,
  // so the counter must not move.
  const int before = facePart->changeCounter;
  facePart->attachment->SetParent(parent, -1);  // an unknown bone name's index
  EXPECT_EQ(facePart->attachment->parentBoneMatrix, nullptr);
  facePart->GetGlobalMatrices(0);
  EXPECT_FLOAT_EQ(facePart->BonePose(0)[8], 7.0f);
  EXPECT_EQ(facePart->changeCounter, before);

  facePart->attachment->SetParent(parent, kHead);
  // An identity matrix with a translation of 4 in y, stored in the last row.
  float offset[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 4, 0, 1};
  facePart->attachment->SetOffset(offset);
  facePart->GetGlobalMatrices(0);
  const float* root = facePart->BonePose(0);
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(root[axis], 2.0f * 1.5f, 1e-5f);
  // The parent's scale of 2 applies to the whole distance, giving 268. The face's own 1.5
  // multiplies its size but not its position.
  EXPECT_NEAR(root[9], (130 + 4) * 2.0f, 1e-3f);  // the offset, then the parent's head
}

TEST_F(PartsTest, ARigidPropFollowsItsParentBoneAndOffset) {
  CAnimPartList bodies;
  bodies.Create(&body, 1);
  CAnimPart* parent = bodies.GetPart(0);
  CPropSkeleton propSkeleton;  // no module, no record
  propSkeleton.Bind("stick");
  struct PropList : CAnimPartList {
    CAnimPart* NewPart() override { return new CAnimPropPart(); }
  } props;
  props.Create(&propSkeleton, 1);
  auto* prop = static_cast<CAnimPropPart*>(props.GetPart(0));
  // Without a record the part counts as one bone and has no pose array; its placement is a single
  // matrix.
  EXPECT_EQ(prop->boneCount, 1);
  EXPECT_EQ(prop->sqtPose, nullptr);
  const float* world = prop->GetPose(CSkeleton::kGlobalMatrices, 0);
  // Indices 0, 5, 10 and 15 are the diagonal, so an unattached prop gets the identity.
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(world[i], i % 5 == 0 ? 1.0f : 0.0f);

  prop->embedded.SetParent(parent, body.FindBone("rhand"));
  float offset[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 6, 1};
  prop->embedded.SetOffset(offset);
  const float* skin = propSkeleton.GetBoneMatrices(0, CSkeleton::kSkinMatrices, 0);
  ASSERT_EQ(skin, QXGLAnimationBuffer_State().skinBuffer);
  // The hand rests at (-10, 100, 0) and the offset adds 6 in z. Unlike the face's skinning
  // matrices, this one has its translation in the last row.
  const float expected[3] = {-10, 100, 6};
  for (int axis = 0; axis < 3; ++axis) EXPECT_FLOAT_EQ(skin[12 + axis], expected[axis]);
  EXPECT_EQ(prop->GetPose(CSkeleton::kAdvance, 0), nullptr);
}

TEST_F(PartsTest, APropSkeletonHoldsOneBufferReferenceUntilDestroyed) {
  const int before = QXGLAnimationBuffer_State().referenceCount;
  {
    // The inner scope makes the destructor run before the last count is compared. Binding twice
    // must not take a second reference, or the count would stay one too high.
    CPropSkeleton prop;
    prop.Bind("stick");
    prop.Bind("stick");
    EXPECT_STREQ(prop.PropName(), "stick");
    EXPECT_EQ(QXGLAnimationBuffer_State().referenceCount, before + 1);
    EXPECT_EQ(prop.FindBone("blade"), CSkeleton::kNoModule);
  }
  EXPECT_EQ(QXGLAnimationBuffer_State().referenceCount, before);
}

// The handler is passed as a plain function, so what it records is kept in variables outside it.
// Its return value of 7 is easy to recognise when passed through.
int handlerCalls = 0;
int lastHandlerKind = -1;
int CountingHandler(void*, int, int kind, int) {
  ++handlerCalls;
  lastHandlerKind = kind;
  return 7;
}

TEST_F(PartsTest, PoseQueriesGoThroughTheHandlerFirst) {
  CAnimPartList list;
  list.Create(&body, 1);
  int owner = 0;
  list.SetPoseHandler(&owner, CountingHandler);
  EXPECT_EQ(list.CallPoseHandler(0, 1, 0), 7);
  // Drops the direct call above from the count, so that only queries made through the skeleton are
  // counted.
  handlerCalls = 0;
  EXPECT_EQ(body.GetBoneMatrices(0, CSkeleton::kAdvance, 0), nullptr);
  EXPECT_EQ(lastHandlerKind, CSkeleton::kAdvance);
  // The handler's 7 does not replace the result: the part's own matrices still come back.
  EXPECT_EQ(body.GetBoneMatrices(0, CSkeleton::kGlobalMatrices, 0), list.GetPart(0)->globalMatrices);
  EXPECT_EQ(body.GetBoneMatrices(0, CSkeleton::kCachedSkin, 0), nullptr);  // not for the handler, not a part's kind
  // One call for kAdvance and one for kGlobalMatrices; kCachedSkin added none.
  EXPECT_EQ(handlerCalls, 2);
  // The list holds one part, so index 3 has nothing to answer with.
  EXPECT_EQ(body.GetBoneMatrices(3, CSkeleton::kGlobalMatrices, 0), nullptr);

  list.Clear();
  EXPECT_EQ(body.User(), nullptr);  // the skeleton no longer calls the cleared list
  // Clear also forgets the handler, so the call gives 0 where it gave 7 before.
  EXPECT_EQ(list.CallPoseHandler(0, 1, 0), 0);
}

}  // namespace
