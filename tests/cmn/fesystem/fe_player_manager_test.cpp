/*
 * Runs the front-end player manager against hand-finished loads and a hand-moved clock. Setters
 * for team, face and equipment choose a file name and start a load in a slot of their own, and
 * Update takes in what has arrived and releases it. Animation events become posted events, which a
 * handler records here. There is one manager at a time, created through Make and destroyed before
 * the event manager, the animation heap and the files it was built on.
 */
#include "cmn/fesystem/fe_player_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/skeleton/anim_buffer.h"
#include "anim/skeleton/skeleton.h"
#include "archive_files.h"
#include "cmn/ai/director/director_services.h"
#include "cmn/render_qxgl/ice_spray.h"
#include "fe_game_folder.h"
#include "anim/player/player_part.h"
#include "heap_check.h"
#include "manual_load_source.h"
#include "platform/events/event_manager.h"
#include "platform/text/name_hash.h"

namespace {

// The event manager takes a plain function as its handler, which cannot reach the fixture, so the
// record is global and SetUp clears it.
std::vector<uint16_t> posted;
void RecordEvent(EventNode* event) { posted.push_back(event->type); }

class FEPlayerManagerTest : public FEGameFolder {
 protected:
  void SetUp() override {
    FEGameFolder::SetUp();
    // Two of the known animations get fade events. The frame written for a second event is
    // replaced while playing by the length less 35.
    writeArchive(game / "db" / "tuning.viv",
                 {{"playeranims.txt", textOf("Animation: PSKP04_F2180RFP2\nEvent: FADEIN 2\nEvent: FADEOUT 85\n"
                                             "Animation: PSKP04_TRANSP_T3\nEvent: FADEIN 2\nEvent: FADEOUT 55\n")}});
    // The faces hold bytes that are no real face. That is enough here, because the tests look at
    // which member is chosen and at what happens when it does not unpack.
    writeArchive(game / "gamedata" / "faceKolt.viv", {{"FACE0001.viv", {1, 2, 3}}, {"FACE5004.viv", {4, 5, 6}}});
    ASSERT_TRUE(ANIM_HeapInit());
    CSkeleton::InitMaxBones(50);
    EVMGR_create();
    EVMGR_get()->AddHandler(RecordEvent, 0);
    posted.clear();
    // The test's own records are taken before any heap is compared.
    posted.reserve(64);
    source.live.reserve(64);
    // At 120 ticks a second, four ticks are a thirtieth of a second, which is one frame of these
    // animations.
    clock.rateA = clock.rateB = 120;
  }
  void TearDown() override {
    // The manager goes first, while the source, the event manager and the animation heap it uses
    // are still there.
    FEPlayerManager::Destroy();
    EVMGR_destroy();
    QXGLAnimationBuffer_Release();
    ANIM_HeapShutdown();
    FEGameFolder::TearDown();
  }
  FEPlayerManager& Make(int type = 0) {
    // Create replaces a manager that already exists, so references from an earlier Make must not
    // be used after this.
    FEPlayerManager* manager = FEPlayerManager::Create(type, &source, &clock);
    EXPECT_NE(manager, nullptr);
    return *manager;
  }

  ManualLoadSource source;
  CValueClock clock;
};

TEST_F(FEPlayerManagerTest, OneManagerAtATimeWithTheDefaults) {
  FEPlayerManager& first = Make();
  EXPECT_EQ(FEPlayerManager::Get(), &first);
  EXPECT_EQ(first.Team(), 999);
  EXPECT_EQ(first.Face(), 5004);
  EXPECT_EQ(first.Number(), 0);
  EXPECT_FALSE(first.ShowsGoalie());
  EXPECT_EQ(first.Count(), 4);
  EXPECT_TRUE(first.Skater().built);
  EXPECT_TRUE(first.Goalie().built);
  // The second Make ends the first manager. With the goalie alone there is no skater to show, so
  // the shown model starts as the goalie.
  FEPlayerManager& second = Make(FEPlayerManager::kGoalieOnly);
  EXPECT_EQ(FEPlayerManager::Get(), &second);
  EXPECT_FALSE(second.Skater().built);
  EXPECT_TRUE(second.ShowsGoalie()) << "a goalie-only manager shows its goalie";
  FEPlayerManager::Destroy();
  EXPECT_EQ(FEPlayerManager::Get(), nullptr);
  // The ice spray belongs to the manager's lifetime and goes with it.
  EXPECT_EQ(SPRAY_Get(), nullptr);
}

TEST_F(FEPlayerManagerTest, ChangingTheTeamTwiceBeforeTheLoadArrivesLoadsOnlyTheSecond) {
  FEPlayerManager& manager = Make();
  manager.SetTeam(3);
  // The load for team 3 is cancelled by this one. In the file name the team number is followed by
  // a zero: 12 becomes uni0120.
  manager.SetTeam(12);
  EXPECT_EQ(source.live.size(), 1u);
  EXPECT_NE(source.Find("gamedata/jerseys.viv|uni0120.viv"), nullptr);
  EXPECT_STREQ(manager.SlotPath(FEPlayerManager::kUniformSlot), "gamedata/jerseys.viv|uni0120.viv");
  EXPECT_TRUE(manager.UniformPending());
  manager.Update();
  EXPECT_TRUE(manager.NeedsRedraw()) << "a pending uniform asks for redraws";
  // Team 12 is already chosen and still pending, so asking again must not restart its load.
  manager.SetTeam(12);
  EXPECT_EQ(source.live.size(), 1u) << "the same team again loads nothing";
  // Marked as loaded without handing over any bytes. Update must still end the wait and free the
  // slot, or the redraws would go on.
  source.live[0]->state = FEPlayerLoadSource::kLoaded;
  manager.Update();
  EXPECT_FALSE(manager.UniformPending());
  EXPECT_TRUE(source.live.empty()) << "the arrived load is released";
}

TEST_F(FEPlayerManagerTest, PositionFourShowsTheGoalieAnyOtherTheSkater) {
  FEPlayerManager& manager = Make();
  // The list ends on 4 after other positions, so the switch back to the goalie is tried as well.
  for (int position : {0, 1, 2, 3, 4, 5, -1, 4}) {
    manager.SetShownModel(position);
    EXPECT_EQ(manager.ShowsGoalie(), position == 4) << position;
  }
}

TEST_F(FEPlayerManagerTest, EquipmentFilesAreNamedByTypeAndRangeChecked) {
  FEPlayerManager& manager = Make();
  const struct {
    int type, number;
    const char* path;
  } rows[] = {
      {0, 7, "gamedata/jerseys.viv|uni0070.fsh"},   {1, 1, "fe/CP_Art.viv|visr0000.fsh"},
      {2, 3, "gamedata/jerseys.viv|glov0030.fsh"},  {3, 2, "fe/CP_Art.viv|stickply0002.fsh"},
      {4, 5, "fe/CP_Art.viv|skate0005.fsh"},        {5, 41, "gamedata/masks.viv|tmsk0041.fsh"},
      {6, 9, "fe/CP_Art.viv|XXXX0009.fsh"},         {7, 999, "gamedata/jerseys.viv|uni9990.fsh"},
      {8, 4, "fe/CP_Art.viv|stickgol0004.fsh"},
  };
  for (const auto& row : rows) {
    manager.SetEquipment(row.type, row.number);
    // Types 0, 2 and 7 put a zero behind the number, so 7 becomes 0070 and 999 becomes 9990. Type
    // 1 counts its files from zero, so number 1 is visr0000. The others pad the number as it is.
    EXPECT_STREQ(manager.SlotPath(FEPlayerManager::kEquipmentSlot + row.type), row.path) << row.type;
    EXPECT_EQ(manager.Equipment(row.type), row.number);
  }
  EXPECT_EQ(source.live.size(), 9u);
  // Numbers whose names would not fit four digits, and types outside, start nothing.
  for (auto [type, number] : {std::pair{0, 1000}, {1, 0}, {1, 10001}, {5, -1}, {9, 1}, {-1, 1}, {0, 1 << 30}}) {
    // The limit follows from the name: type 0 with 1000 would need 10000, five digits, and type 1
    // with 0 would need -1. Multiplying 1 << 30 by ten would not fit an int, so the range has to
    // be checked before the name is worked out.
    manager.SetEquipment(type, number);
    EXPECT_EQ(source.live.size(), 9u) << type << " " << number;
  }
  // A refused number leaves the accepted one in place.
  EXPECT_EQ(manager.Equipment(0), 7);
}

TEST_F(FEPlayerManagerTest, EquipmentOfTypeSixChangesNothingAndAnArrivedLoadIsReleased) {
  FEPlayerManager& manager = Make();
  manager.SetEquipment(6, 2);
  source.Finish(0, {1, 2, 3, 4});
  manager.Update();
  // The load is released even though its bytes were of no use; the number is remembered, which is
  // why the second request below starts nothing.
  EXPECT_TRUE(source.live.empty());
  EXPECT_EQ(manager.EquipmentFile(6), nullptr) << "no shape file in the bytes: nothing kept";
  manager.SetEquipment(6, 2);
  EXPECT_TRUE(source.live.empty()) << "the same number again loads nothing";
}

TEST_F(FEPlayerManagerTest, AFaceWithoutItsArchiveFallsBackToTheDefault) {
  FEPlayerManager& manager = Make();
  manager.SetFace(1);
  EXPECT_EQ(manager.Face(), 1);
  EXPECT_STREQ(manager.SlotPath(FEPlayerManager::kFaceSlot), "gamedata/faceKolt.viv|FACE0001.viv");
  for (int face : {2, -5, 100000}) {
    // Going back to face 1 each time makes the fallback visible, since the manager would otherwise
    // already stand at 5004. Face 2 is missing from the archive, while -5 and 100000 do not fit
    // its names.
    manager.SetFace(1);
    manager.SetFace(face);
    EXPECT_EQ(manager.Face(), 5004) << face;
    EXPECT_STREQ(manager.SlotPath(FEPlayerManager::kFaceSlot), "gamedata/faceKolt.viv|FACE5004.viv");
  }
  EXPECT_TRUE(manager.FacePending());
  // Index 0 is the one load left, as each SetFace cancelled the one before it.
  source.Finish(0, {9, 9});
  manager.Update();
  EXPECT_FALSE(manager.FacePending()) << "a face that does not unpack is dropped, not waited for";
}

TEST_F(FEPlayerManagerTest, NamesAreCutToTheFieldAndFolded) {
  FEPlayerManager& manager = Make();
  manager.SetName("abcdefghijklmnopqrstuvwxyz");
  // Nineteen letters remain, A to S, which with the terminator fill a field of 20. Letters are
  // raised to upper case and the newline below turns into a space.
  EXPECT_STREQ(manager.Name(), "ABCDEFGHIJKLMNOPQRS");
  manager.SetName("o'neil\n");
  EXPECT_STREQ(manager.Name(), "O'NEIL ");
  manager.SetName(nullptr);
  EXPECT_STREQ(manager.Name(), "");
}

TEST_F(FEPlayerManagerTest, JerseyNumbersOutsideTwoDigitsAreRefused) {
  FEPlayerManager& manager = Make();
  for (int number : {7, 70, 0, 99}) {
    manager.SetNumber(number);
    EXPECT_EQ(manager.Number(), number);
  }
  for (int number : {100, -1}) {
    manager.SetNumber(number);
    // 99 was the last number accepted, and a refusal keeps it instead of clamping or resetting: -1
    // leaves 99, not 0.
    EXPECT_EQ(manager.Number(), 99);
  }
}

TEST_F(FEPlayerManagerTest, HeightAndWeightScaleTheShownBody) {
  FEPlayerManager& manager = Make();
  const struct {
    int height, weight;
  } rows[] = {{68, 180}, {76, 230}, {62, 150}, {0, 200}};
  for (const auto& row : rows) {
    manager.SetHeight(row.height);
    manager.SetWeight(row.weight);
    // A height of 0 means no scaling, so the expected value is 1 and the height function is not
    // asked. The head scale depends on height and weight together.
    EXPECT_FLOAT_EQ(manager.BodyScale(), row.height > 0 ? PLAYER_HeightScale(row.height) : 1.0f) << row.height;
    EXPECT_FLOAT_EQ(manager.HeadScale(), PLAYER_WeightScale(row.height, row.weight)) << row.height;
  }
  EXPECT_FLOAT_EQ(manager.HeadScale(), 1.0f) << "height 0 gives 1";
  manager.SetShownModel(4);
  EXPECT_FLOAT_EQ(manager.BodyScale(), 1.0f) << "the goalie shown takes the scale too";
}

TEST_F(FEPlayerManagerTest, AnimationEventsFadeOutAndIn) {
  FEPlayerManager& manager = Make();
  // The hash ignores case, so "fadeout" works like the upper-case name. It posts 37, FADEIN posts
  // 36, and a name that is neither posts nothing.
  manager.OnEvent(NameHash("fadeout"));
  manager.OnEvent(NameHash("FADEIN"));
  manager.OnEvent(NameHash("OTHER"));
  EXPECT_EQ(posted, (std::vector<uint16_t>{37, 36}));
}

TEST_F(FEPlayerManagerTest, TheFadesFireAtTheirFramesWhileTheAnimationPlays) {
  FEPlayerManager& manager = Make();
  manager.SetAnimation(1);
  ASSERT_EQ(manager.Current(), 1);
  std::vector<std::pair<int, uint16_t>> fired;
  // 130 steps carry the animation past its 120 frames, far enough for the follow-up to be picked.
  // The fade in is due at frame 2 and the fade out at 120 - 35 = 85.
  for (int frame = 0; frame < 130; ++frame) {
    clock.Advance(4);
    manager.Update();
    manager.Render();
    while (posted.size() > fired.size()) fired.push_back({frame, posted[fired.size()]});
  }
  ASSERT_GE(fired.size(), 2u);
  EXPECT_EQ(fired[0].second, 36);
  EXPECT_NEAR(fired[0].first, 2, 1);
  EXPECT_EQ(fired[1].second, 37);
  EXPECT_NEAR(fired[1].first, 120 - 35, 2) << "the fade out comes 35 frames before the end";
  // The list picks another animation a few frames before the end and does not repeat the current
  // one.
  EXPECT_NE(manager.Current(), 1) << "another animation follows at the end";
}

// A skate (x toward the toe, z up) pushed hard over the front end's ice
// (150 below the figure's origin) in each of the four level directions: at
// level 1 some push sprays, as in the match; at level 0 none does.
TEST_F(FEPlayerManagerTest, SprayLevelZeroSpraysNothingAndOneSpraysAsTheMatch) {
  // Creating the manager also creates the spray system fetched on the next line.
  Make();
  IceSpraySystem* spray = SPRAY_Get();
  ASSERT_NE(spray, nullptr);
  for (float level : {1.0f, 0.0f}) {
    FEPlayerManager::Get()->SetSprayLevel(level);
    int spraying = 0;
    for (auto [axis, sign] : {std::pair{12, 1.0f}, {12, -1.0f}, {14, 1.0f}, {14, -1.0f}}) {
      // Equal head and tail mean an empty queue, so any difference after the push comes from this
      // direction alone.
      spray->head = spray->tail = 0;
      CFootRecord feet[2] = {};
      uint8_t flags[2] = {};
      // The last four numbers are the position. The left foot stands at height -145, 5 above the
      // ice, while the right is at 5000, too far up to touch it and confuse the result.
      float left[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, -145, 0, 1};
      float right[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 5000, 0, 1};
      const float* matrices[2] = {left, right};
      SPRAY_Update(1.0f / 60.0f);
      for (int step = 0; step < 20; ++step) {
        // Index 12 is x and 14 is z, so the foot slides level for twenty steps of 5, 100 units in
        // all. The matrix is changed in place because the tracked pointers refer to it.
        left[axis] += sign * 5.0f;
        SPRAY_TrackFeet(feet, flags, matrices, nullptr, false);
      }
      // Counts directions, not particles: a push that leaves anything in the queue adds one. Level
      // 1 needs at least one such direction and level 0 must have none.
      spraying += spray->head != spray->tail ? 1 : 0;
    }
    EXPECT_EQ(spraying > 0, level > 0.0f) << level;
  }
}

TEST_F(FEPlayerManagerTest, TheSprayLevelIsKeptAndReachesTheSpray) {
  FEPlayerManager& manager = Make();
  manager.SetSprayLevel(0.0f);
  ASSERT_NE(SPRAY_Get(), nullptr);
  EXPECT_EQ(SPRAY_Get()->mode, kSprayFrontEnd);
  // The manager passes the level on as well as keeping it, so both places have to agree.
  EXPECT_EQ(SPRAY_Get()->emissionLevel, 0.0f);
  EXPECT_EQ(manager.SprayLevel(), 0.0f);
}

TEST_F(FEPlayerManagerTest, DestroyThenCreateLeavesTheHeapAsBefore) {
  Make();
  // One full round runs before the heap is counted, so blocks that are set up once and then stay
  // are already in the baseline.
  FEPlayerManager::Destroy();
  const size_t before = heapPicture(0).chain.size();
  for (int i = 0; i < 3; ++i) {
    FEPlayerManager& manager = Make();
    manager.SetTeam(i);
    manager.SetFace(1);
    // The uniform and face loads are never finished, so Destroy has to cancel them and give back
    // their memory too. Three rounds would turn a leak of one block per round into a difference of
    // three.
    manager.Update();
    FEPlayerManager::Destroy();
  }
  EXPECT_EQ(heapPicture(0).chain.size(), before);
}

}  // namespace
