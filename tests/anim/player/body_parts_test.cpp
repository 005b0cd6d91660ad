/*
 * Turns face and hand keys into animation entries, then checks that keyed events start those
 * entries on the right figure. The key tests call the mapping functions alone. The fixture tests
 * first write skeleton files, and banks where a pose is compared, into the scratch folder. They
 * then call Start, which loads the skeletons before it builds the body parts. An event reaches the
 * figure set as the event context, and its effect is read from the head item of that figure's
 * request.
 */
#include "anim/player/body_parts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "anim/banks/player_banks.h"
#include "anim/parts/anim_part.h"
#include "anim/parts/anim_part_list.h"
#include "anim/player/body_parts_fixture.h"
#include "anim/requests/anim_request.h"
#include "anim/skeleton/anim_buffer.h"
#include "file_fixture.h"
#include "modgen/anim_encoder.h"
#include "platform/events/event_dispatcher.h"
#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"

namespace {

TEST(BodyPartKeys, FaceAnimationKeysGiveThemselves) {
  EXPECT_EQ(ANIM_FaceAnimEntry(0), 0);
  for (int key = 1; key <= 54; ++key) EXPECT_EQ(ANIM_FaceAnimEntry(key), key);
  EXPECT_EQ(ANIM_FaceAnimEntry(55), 0);
  EXPECT_EQ(ANIM_FaceAnimEntry(-1), 0);
}

TEST(BodyPartKeys, FaceExpressionKeysByRange) {
  struct Range {
    int first, last, entry;
  };
  // The ranges join without a gap from key 0 to 95, and entries 1 to 12 each occur once. Key 16
  // still gives entry 8 while key 17 gives 9. An entry of 0 is therefore free to mean that the key
  // has no expression.
  const Range table[] = {{0, 0, 4},   {1, 2, 11},  {3, 16, 8},  {17, 19, 9},  {20, 30, 5},  {31, 33, 12},
                         {34, 48, 2}, {49, 55, 6}, {56, 61, 7}, {62, 82, 3},  {83, 90, 1},  {91, 95, 10}};
  for (const Range& range : table)
    for (int key = range.first; key <= range.last; ++key) EXPECT_EQ(ANIM_FaceExprEntry(key), range.entry) << key;
  for (int key : {-1, 96, 200}) EXPECT_EQ(ANIM_FaceExprEntry(key), 0) << key;
}

TEST(BodyPartKeys, HandKeysForBothHands) {
  struct Row {
    int key, left, right;
  };
  // A right-hand entry is the left-hand one plus 18, as key 39 shows with 5 and 23. Keys without a
  // pose give 0 for both hands, with no offset added.
  const Row table[] = {{0, 8, 26},   {1, 1, 19},   {2, 3, 21},   {3, 9, 27},   {4, 0, 0},    {5, 0, 0},
                       {6, 6, 24},   {7, 0, 0},    {8, 10, 28},  {9, 4, 22},   {10, 17, 35}, {11, 12, 30},
                       {12, 16, 34}, {13, 18, 36}, {14, 0, 0},   {15, 0, 0},   {16, 0, 0},   {17, 2, 20},
                       {18, 11, 29}, {19, 0, 0},   {20, 0, 0},   {21, 0, 0},   {39, 5, 23},  {22, 0, 0},
                       {38, 0, 0},   {40, 0, 0},   {-1, 0, 0}};
  for (const Row& row : table) {
    EXPECT_EQ(ANIM_HandEntry(row.key, false), row.left) << row.key;
    EXPECT_EQ(ANIM_HandEntry(row.key, true), row.right) << row.key;
  }
}

// The face and hand modules, their banks and the player figures over a
// player skeleton, in a scratch game folder.
class BodyPartsTest : public BodyPartsFixture {
 protected:
  void SetUp() override {
    BodyPartsFixture::SetUp();
    file("faceskel.o", SkeletonModule("Face", {{"face", "", "", {0, 0, 0}}, {"jaw", "face", "", {2, -3, 0}}}));
    // No right-hand file is written, so that part stays without a skeleton in the tests below.
    file("lhandsk.o", SkeletonModule("LHand", {{"hand", "", "", {0, 0, 0}}, {"finger", "hand", "", {0, -6, 0}}}));
  }
  // The base TearDown calls this after destroying the body parts, so no request still plays from a
  // bank when it goes. It also runs after tests that loaded no bank.
  void ReleaseBanks() override {
    UnloadFacialExprBanks();
    UnloadHandAnimBanks();
  }
  // A bank module of one-frame float tracks named by entry, with its index of count names.
  void Bank(const std::string& module, const std::string& index, int count, const std::vector<int>& entries) {
    std::vector<std::pair<std::string, modgen::anim::Block>> animations;
    // The index is a flat table of 24-byte names, and an entry's number is its position. Entry 8
    // becomes "pose108", copied to byte 192. Entries not listed stay zero. An entry must be below
    // count, or the copy would write past the table.
    std::vector<uint8_t> names(static_cast<size_t>(count) * 24, 0);
    for (int entry : entries) {
      const std::string name = "pose" + std::to_string(100 + entry);
      animations.emplace_back(name, modgen::anim::FloatTrackSet({9}, {{0.0f, 1.0f, 2.0f}}));
      std::memcpy(names.data() + entry * 24, name.data(), name.size());
    }
    modgen::Module written;
    modgen::anim::AddBankModule(&written, ".data", "bank", animations);
    file(module, WriteModule(written));
    file(index, names);
  }
  // The skeletons come first because a body part gets its list only if its skeleton is bound. The
  // 3 matches the number of player figures the fixture creates.
  void Start() {
    InitBodyPartSkeletons("faceskel.o", "lhandsk.o", "rhandsk.o", 1);
    InitBodyAnimParts(3, &clock, &clock2);
  }
  // Gives the data of the animation at the head of the request, or null if the request, its item
  // or the animation object is absent. The pointer can be compared directly with a bank slot's
  // content.
  const void* Playing(CBlendAnimRequest* request) {
    return request && request->head && request->head->animObject ? request->head->animObject->GetData() : nullptr;
  }

};

TEST_F(BodyPartsTest, APartWithoutItsSkeletonGetsNoListManagerOrHandlers) {
  Start();  // no right-hand file
  ASSERT_NE(ANIM_GetFaceSkeleton(), nullptr);
  EXPECT_TRUE(ANIM_GetFaceSkeleton()->Bound());
  // The getter still gives a skeleton object here; only Bound tells that nothing was loaded into
  // it.
  EXPECT_FALSE(ANIM_GetRightHandSkeleton()->Bound());
  EXPECT_NE(ANIM_GetBodyPartList(kBodyPartFace), nullptr);
  EXPECT_NE(ANIM_GetBodyPartList(kBodyPartLeftHand), nullptr);
  EXPECT_EQ(ANIM_GetBodyPartList(kBodyPartRightHand), nullptr);
  EXPECT_EQ(ANIM_GetBodyPartRequest(kBodyPartRightHand, 0), nullptr);
  ASSERT_NE(ANIM_GetFaceRequest(2), nullptr);
  EXPECT_EQ(ANIM_GetFaceRequest(3), nullptr);
  // Removing a keyed handler succeeds only where one was installed.
  EXPECT_TRUE(EVAddKeyedHandler(kFaceExprKey, kFaceExprEvent, nullptr));
  EXPECT_TRUE(EVAddKeyedHandler(kLeftHandKey, kHandEvent, nullptr));
  EXPECT_FALSE(EVAddKeyedHandler(kRightHandKey, kHandEvent, nullptr));
}

TEST_F(BodyPartsTest, FacesHangOnTheHeadWithUpbackNeckAndHeadSkinnedFirst) {
  Start();
  const CAnimPartList* faces = ANIM_GetBodyPartList(kBodyPartFace);
  const CAnimPartList* hands = ANIM_GetBodyPartList(kBodyPartLeftHand);
  for (int i = 0; i < 3; ++i) {
    const CAnimAttachment* face = faces->GetPart(i)->attachment;
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->parentPart, ANIM_GetPlayerPartList()->GetPart(i));
    // Addresses are compared, not values: the face refers to the player's own head matrix and so
    // sees later changes to it.
    EXPECT_EQ(face->parentBoneMatrix, GlobalOf(ANIM_GetPlayerPartList()->GetPart(i), kHead));
    ASSERT_EQ(face->listedCount, 3);
    EXPECT_EQ(face->listedBones[0], kHead);
    EXPECT_EQ(face->listedBones[1], kNeck);
    EXPECT_EQ(face->listedBones[2], kUpback);
    const CAnimAttachment* hand = hands->GetPart(i)->attachment;
    EXPECT_EQ(hand->parentBoneMatrix, GlobalOf(ANIM_GetPlayerPartList()->GetPart(i), kLHand));
    EXPECT_EQ(hand->listedCount, 0);
  }
}

TEST_F(BodyPartsTest, AnExpressionEventLoopsItsEntryBlendedOverSixFrames) {
  // The counts are one more than the highest entries, 12 for faces and 36 for hands, so that entry
  // numbers index the table directly.
  Bank("faceexpr.o", "faceexpr.map", 13, {8, 4});
  Bank("handanim.o", "handanim.map", 37, {5, 23, 10});
  ASSERT_TRUE(LoadFacialExprBanks("faceexpr.o", "faceexpr.map"));
  ASSERT_TRUE(LoadHandAnimBanks("handanim.o", "handanim.map"));
  Start();
  CBlendAnimRequest* face = ANIM_GetFaceRequest(1);
  EVSetContext(1, nullptr);
  EVSendWithContext(kFaceExprEvent, 10, 0);  // key 10: entry 8
  ASSERT_NE(Playing(face), nullptr);
  EXPECT_EQ(Playing(face), *ANIM_GetFaceExprAnim(8));
  EXPECT_TRUE(face->head->flags & kItemLoop);
  EXPECT_EQ(face->blendLength, 6.0f);

  CBlendAnimRequest* left = ANIM_GetBodyPartRequest(kBodyPartLeftHand, 1);
  EVSendWithContext(kHandEvent, 17, 9);  // high half 17: no hand pose
  EXPECT_EQ(Playing(left), nullptr);
  EVSendWithContext(kHandEvent, 18, 4);  // key 4: nothing
  EXPECT_EQ(Playing(left), nullptr);
  EVSendWithContext(kHandEvent, 16, 12345);  // the stick grip: entry 5 whatever the low half
  EXPECT_EQ(Playing(left), *ANIM_GetHandAnim(5));

  // These calls take a figure and entry numbers, not keys. Read as a key, 4 would give face entry
  // 8, and 10 would give left-hand entry 17.
  ANIM_PlayFaceExpr(2, 4);
  EXPECT_EQ(Playing(ANIM_GetFaceRequest(2)), *ANIM_GetFaceExprAnim(4));
  ANIM_PlayHandAndFace(0, 10, 23);
  EXPECT_EQ(Playing(ANIM_GetBodyPartRequest(kBodyPartLeftHand, 0)), *ANIM_GetHandAnim(10));
}

TEST_F(BodyPartsTest, FaceAnimationEventsBeyondTheFiguresAreIgnored) {
  Start();
  EVSetContext(65, nullptr);
  EVSendWithContext(kFaceAnimEvent, 3, 7);
  EVSetContext(1, nullptr);
  EVSendWithContext(kFaceAnimEvent, 0, 7);  // key 0: nothing
  // All three figures are checked, so an event for figure 65 that landed on another one would
  // show.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ANIM_GetFaceRequest(i)->head, nullptr);
  // A known key plays once even without the scripted-scene animation: the default pose for 11 frames.
  EVSendWithContext(kFaceAnimEvent, 3, 7);
  ASSERT_NE(ANIM_GetFaceRequest(1)->head, nullptr);
  EXPECT_EQ(ANIM_GetFaceRequest(1)->head->flags & kItemLoop, 0u);
  EXPECT_EQ(ANIM_GetFaceRequest(1)->head->frameCount, 11.0f);
}

TEST_F(BodyPartsTest, DestroyingTheListsTakesTheirHandlersAway) {
  Start();
  // TearDown destroys the body parts again, so a second call must find nothing left to do.
  ANIM_DestroyBodyAnimParts();
  EXPECT_EQ(ANIM_GetFaceRequest(0), nullptr);
  EVSetContext(1, nullptr);
  EVSendWithContext(kFaceExprEvent, 10, 0);  // reaches no handler
  EXPECT_FALSE(EVAddKeyedHandler(kFaceExprKey, kFaceExprEvent, nullptr));
}

}  // namespace
