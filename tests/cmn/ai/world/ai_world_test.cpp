/*
 * Checks the world of match objects that the AI_Get* accessors reach by handle, from 0 for the
 * first skater up to 46 for the puck. The World fixture hands each test a bound world; a test then
 * writes an object's fields, its Skater or action record or a global such as g_AD, calls one
 * operation and compares the result. Binding and resyncing are tested apart because they leave
 * different teams, sides and flags behind. The snapshot test runs one dump function both ways,
 * first to take the state and then to put it back.
 */
#include "cmn/ai/world/ai_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cmn/ai/game_setup.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/object_geometry.h"
#include "world_fixture.h"

namespace {

TEST_F(World, TablesHoldEveryHandleInOrder) {
  for (int handle = 0; handle < AI_WORLD_OBJECTS; ++handle) {
    // This has to be an ASSERT: the next line dereferences the same pointer, so a missing object
    // must end the test here.
    ASSERT_NE(AI_GetObject(handle), nullptr) << handle;
    EXPECT_EQ(AI_GetObject(handle)->Handle(), handle);
  }
  // Skater indices are dense but handles are not, because team 0's two goalies sit at 18 and 19.
  // Index 17 is handle 17, while index 18 is handle 20.
  for (int i = 0; i < AI_WORLD_SKATERS; ++i) EXPECT_EQ(AI_GetSkater(i)->Handle(), i < 18 ? i : i + 2) << i;
  const int goalies[4] = {18, 19, 38, 39};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(AI_GetGoalie(i)->Handle(), goalies[i]);
    EXPECT_EQ(AI_GetGoalie(i)->Kind(), AI_KIND_GOALIE);
  }
  const struct {
    int handle;
    int kind;
    const char* name;
  } rows[] = {{0, AI_KIND_SKATER, "tSkater"}, {40, AI_KIND_REFEREE, "tReferee"}, {41, AI_KIND_CROWD_GUY, "tCrowdGuy"},
              {42, AI_KIND_COACH, "tCoach"},  {43, AI_KIND_COACH, "tCoach"},     {44, AI_KIND_NET, "tNet"},
              {45, AI_KIND_NET, "tNet"},      {46, AI_KIND_PUCK, "tPuck"}};
  for (const auto& row : rows) {
    EXPECT_EQ(AI_GetObject(row.handle)->Kind(), row.kind) << row.handle;
    EXPECT_STREQ(AI_GetObject(row.handle)->ClassName(), row.name) << row.handle;
  }
  EXPECT_EQ(AI_GetObject(47), nullptr);
  // Handle 40 is a valid object, the referee, but the player lookup refuses it, so a caller that
  // passes any handle must expect null.
  EXPECT_EQ(AI_GetPlayer(40), nullptr);
}

TEST_F(World, BindSetsTeamsSidesNetsAndEveryoneOffTheIce) {
  for (int handle = 0; handle < AI_WORLD_OBJECTS; ++handle) {
    const CAIObject* object = AI_GetObject(handle);
    // A bare bind gives team 0 only to handles 0 to 19 and to coach 42. The referee, nets and puck
    // come out as 1 here; the referee and the puck get 2 only from a resync.
    const int team = handle < 20 || handle == 42 ? 0 : 1;
    EXPECT_EQ(object->fields.teamIndex, team) << handle;
    EXPECT_EQ(object->fields.offIce, 1) << handle;
    EXPECT_EQ(object->fields.offIceCollisions, 1) << handle;
    EXPECT_EQ(object->fields.active, 1) << handle;
  }
  EXPECT_EQ(AI_GetSkater(3)->Side(), 0);
  EXPECT_EQ(AI_GetSkater(20)->Side(), 1);
  // The two coaches hold the same pair of nets crosswise: what coach 0 attacks, coach 1 defends.
  EXPECT_EQ(AI_GetCoach(0)->coach.attackedNet, 44);
  EXPECT_EQ(AI_GetCoach(0)->coach.defendedNet, 45);
  EXPECT_EQ(AI_GetCoach(1)->coach.attackedNet, 45);
  EXPECT_EQ(AI_GetObject(40)->fields.teamIndex, 1);
  // Players and the referee bind as bipeds, yet nobody controls them until a
  // user takes one: controller 0 would hand every player to the first user.
  for (int handle : {0, 17, 18, 25, 39, 40})
    EXPECT_EQ(static_cast<const tCanSkate*>(AI_GetObject(handle))->canSkate.controller, -1) << handle;
  EXPECT_EQ(AI_GetSkater(0)->fields.radius, 72.0f);
  EXPECT_EQ(AI_GetPuck()->fields.radius, 12.0f);
  EXPECT_EQ(AI_GetSkater(5)->SkaterRecord(), SKATER_Get(5));
}

TEST_F(World, ResyncFollowsTheEndsFlag) {
  // With the flag set a player's side is the opposite of his team: skater 0 of team 0 gets side 1,
  // and skater index 18, handle 20 of team 1, gets side 0.
  g_AD.endsFlag = 1;
  AI_ResyncAll();
  EXPECT_EQ(AI_GetSkater(0)->Side(), 1);
  EXPECT_EQ(AI_GetGoalie(0)->Side(), 1);
  EXPECT_EQ(AI_GetSkater(18)->Side(), 0) << "team 1 with the ends flag set";
  EXPECT_EQ(AI_GetCoach(0)->coach.attackedNet, 45);
  EXPECT_EQ(AI_GetCoach(0)->coach.defendedNet, 44);
  EXPECT_EQ(AI_GetReferee()->fields.teamIndex, 2);
  // The coach's own side stays 0 although his players moved to side 1. For him the change of ends
  // shows only in the exchanged nets, 45 attacked and 44 defended.
  EXPECT_EQ(AI_GetCoach(0)->Side(), 0);
  EXPECT_EQ(AI_GetCoach(0)->fields.teamIndex, 0);
  EXPECT_EQ(AI_GetCoach(1)->fields.teamIndex, 1);
  EXPECT_EQ(AI_GetObject(46)->fields.teamIndex, 2);
  // Binding left offIce at 1 for every object and active at 1 for the crowd figure; the resync
  // turns both to 0.
  EXPECT_EQ(AI_GetSkater(0)->fields.offIce, 0);
  EXPECT_EQ(AI_GetCrowdGuy()->fields.active, 0);
  EXPECT_EQ(AI_GetPuck()->puck.owner, -1);
  EXPECT_EQ(AI_GetSkater(0)->scratch[6], -1);
}

TEST_F(World, ResyncKeepsEachPlayersRestoredActiveByte) {
  // The active byte is an input of the resync for skaters and goalies. Both 1 and 0 are set
  // beforehand, so a resync that forced one value on all players would fail on skater 3 or on
  // skater 4.
  AI_GetSkater(3)->fields.active = 1;
  AI_GetSkater(4)->fields.active = 0;
  AI_GetGoalie(1)->fields.active = 1;
  AI_GetReferee()->fields.active = 0;
  AI_ResyncAll();
  EXPECT_EQ(AI_GetSkater(3)->fields.active, 1) << "a player restored on the ice takes part in play";
  EXPECT_EQ(AI_GetSkater(4)->fields.active, 0);
  EXPECT_EQ(AI_GetGoalie(1)->fields.active, 1);
  EXPECT_EQ(AI_GetReferee()->fields.active, 1) << "the referee always";
  EXPECT_EQ(AI_GetCrowdGuy()->fields.active, 0) << "the crowd figure never";
}

TEST_F(World, ReleasingThePuckSetsTheControlState) {
  tPuck* puck = AI_GetPuck();
  struct Row {
    uint16_t previous, current;
    int mode;
    uint16_t expected;
  };
  // Only the step from 3 to 4, released with mode 1, ends in state 6. The reverse step and 3 to 5
  // fall to 0 with the same mode, and mode 0 leaves the current state 4 as it was.
  const Row rows[] = {{3, 4, 1, 6}, {4, 3, 1, 0}, {3, 5, 1, 0}, {3, 4, 0, 4}};
  for (const Row& row : rows) {
    // Two calls are needed because the release looks at the state before the current one as well.
    PUCK_SetControlState(row.previous);
    PUCK_SetControlState(row.current);
    // The carrier record and the puck's owner are kept apart, so both are set here and both must
    // be empty after the release.
    SKATER_SetCarrier(SKATER_Get(7));
    puck->SetOwner(7);
    AI_GetSkater(7)->ReleasePuck(puck, row.mode);
    EXPECT_EQ(PUCK_GetControlState(), row.expected) << row.previous << "->" << row.current << " mode " << row.mode;
    EXPECT_EQ(puck->puck.owner, -1);
    EXPECT_EQ(puck->fields.frameCountdown, 2);
    EXPECT_EQ(SKATER_GetCarrier(), nullptr);
  }
  // Taking the puck clears the zone entry mark, so the new owner's entry can be reported again.
  puck->puck.zoneEntryReported = 1;
  AI_GetSkater(9)->OnTakePuck(puck);
  EXPECT_EQ(puck->puck.zoneEntryReported, 0);
  EXPECT_TRUE(AI_GetSkater(9)->HasPuck());
  EXPECT_FALSE(AI_GetSkater(8)->HasPuck());
}

TEST_F(World, APuckLodgesOnTheNinetyFirstFrame) {
  tPuck* puck = AI_GetPuck();
  AI_ClearWhistle();
  puck->SetPosition({0, 100, 0});
  // IsLodged counts as it answers: each call adds a frame while the puck is low, free and in play.
  // Calls 1 to 90 give false and call 91 gives true, so calling it twice in one frame would halve
  // the time.
  for (int frame = 1; frame <= 90; ++frame) ASSERT_FALSE(puck->IsLodged()) << frame;
  EXPECT_TRUE(puck->IsLodged());
  puck->SetPosition({0, 288, 0});
  EXPECT_FALSE(puck->IsLodged());
  EXPECT_EQ(puck->puck.lodgedFrames, 0) << "288 is not below 288";
  puck->SetPosition({0, 100, 0});
  puck->SetOwner(3);
  EXPECT_FALSE(puck->IsLodged());
  puck->SetOwner(-1);
  AI_SetWhistle();
  EXPECT_FALSE(puck->IsLodged());
  // The answer alone would be false this early in a count; the 0 shows that a stopped play does
  // not count frames at all.
  EXPECT_EQ(puck->puck.lodgedFrames, 0);
  AI_ClearWhistle();
}

TEST_F(World, NetOutlineAndMouth) {
  const tNet* net = AI_GetNet(1);  // at +z, its mouth facing -z
  const float mouth = g_RinkExtents.goalLine - 10.0f + 6.0f;
  // Straight in through the mouth: with the mouth open nothing is crossed.
  const CFVector3 out{0, 10, mouth - 100}, in{0, 10, mouth + 60};
  EXPECT_EQ(net->CrossesOutline(out, in, 1), -1);
  // With 0 as the last argument the mouth is closed by an edge of its own, which the same path now
  // crosses and which is reported as index 15.
  EXPECT_EQ(net->CrossesOutline(out, in, 0), 15);
  // Through the back of the net: a back edge.
  const int back = net->CrossesOutline({0, 0, mouth + 300}, {0, 0, mouth + 60}, 1);
  EXPECT_TRUE(back == 7) << back;
  // Into the goal past the mouth plane 20 behind the goal line.
  const float plane = g_RinkExtents.goalLine + 20.0f;
  // The test has a direction: a step from 50 before the plane to 5 past it counts, and the same
  // step reversed does not.
  EXPECT_TRUE(net->CrossesMouth({0, 10, plane - 50}, {0, 10, plane + 5}));
  EXPECT_FALSE(net->CrossesMouth({0, 10, plane + 5}, {0, 10, plane - 50})) << "running out of the net";
  EXPECT_FALSE(net->CrossesMouth({0, 10, plane}, {0, 10, plane})) << "no length";
  EXPECT_FALSE(net->CrossesMouth({200, 10, plane - 50}, {200, 10, plane + 5})) << "wide of the post";
  EXPECT_FALSE(net->CrossesMouth({0, 250, plane - 50}, {0, 250, plane + 5})) << "over the bar";
  // Net 0 stands at the other end, so both the plane and the direction that counts as inward
  // change sign.
  EXPECT_TRUE(AI_GetNet(0)->CrossesMouth({0, 10, -plane + 50}, {0, 10, -plane - 5}));
  // The outline's centroid lies 0.1397 off the middle: the widest point is 165.1397 from it.
  EXPECT_NEAR(net->Box()[4], 165.1397f, 1e-3);
}

TEST_F(World, RefereeSkatingModeByTheTurnToThePuck) {
  const tReferee* referee = AI_GetReferee();
  AI_GetPuck()->SetPosition({0, 0, 1000});
  // Seen from the origin, the mode follows the angle between the way to the target and the way to
  // the puck. Target (500, 50) is about 84 degrees off and (500, -50) about 96, both mode 1; (500,
  // 100) at about 79 gives 0 and (500, -100) at about 101 gives 2. Having arrived gives 1 whatever
  // the angle.
  struct Row {
    CFVector3 target;
    bool arrived;
    int mode;
  } rows[] = {{{0, 0, 500}, false, 0},  {{0, 0, -500}, false, 2}, {{500, 0, 0}, false, 1},
              {{0, 0, -500}, true, 1},  {{500, 0, 50}, false, 1},   {{500, 0, -50}, false, 1},
              {{500, 0, 100}, false, 0}, {{500, 0, -100}, false, 2}};
  for (const Row& row : rows) {
    SkatingModeView view;
    view.target = row.target;
    view.arrived = row.arrived;
    EXPECT_EQ(referee->GetSkatingMode(view), row.mode) << row.target.x << " " << row.target.z;
    EXPECT_FALSE(view.holdHere);
  }
}

TEST_F(World, MassAndReach) {
  tSkater* skater = AI_GetSkater(2);
  // The weight is stored above the low ten bits of rating 0, hence the shift. 220 gives a mass of
  // about 100, and a body check raises that to about 150.
  g_GameSetup.data.teams[0].players[2].ratings[0] = 220u << 10;
  EXPECT_FLOAT_EQ(skater->GetMass(), 220 * 0.45454544f);
  skater->Action()->flags = ACTION_BODY_CHECK;
  EXPECT_FLOAT_EQ(skater->GetMass(), 220 * 0.45454544f * 1.5f) << "delivering a body check";
  skater->Action()->flags = ACTION_RECEIVER;
  EXPECT_EQ(skater->GetMass(), 15000.0f);
  // The receiver flag would also make CanPlayPuck refuse, so it has to go before the reach is
  // measured.
  skater->Action()->flags = 0;
  EXPECT_EQ(AI_GetGoalie(0)->GetMass(), 50000.0f);
  skater->SetPosition({0, 0, 0});
  // The reach is 48 * 22 = 1056 and the comparison is strict: 1056 is out and 1055 is in.
  EXPECT_FALSE(skater->CanPlayPuck({48.0f * 22.0f, 0, 0})) << "exactly at the reach";
  EXPECT_TRUE(skater->CanPlayPuck({48.0f * 22.0f - 1.0f, 0, 0}));
  // A running frame countdown refuses the puck even at distance 0.
  skater->fields.frameCountdown = 1;
  EXPECT_FALSE(skater->CanPlayPuck({0, 0, 0}));
  AI_GetGoalie(0)->SetPosition({0, 0, 0});
  EXPECT_FALSE(AI_GetGoalie(0)->CanPlayPuck({300, 0, 0}));
  EXPECT_TRUE(AI_GetGoalie(0)->CanPlayPuck({299, 0, 0}));
}

TEST_F(World, EveryBlockSurvivesTakeChangeRestoreTake) {
  CDesyncChecker first(60000, 3);
  ASSERT_TRUE(AI_DumpAllStates(&first));
  // The bytes are copied out now, to be compared with those of the second take at the end.
  const std::vector<uint8_t> taken(first.Data(), first.Data() + first.Cursor());
  AI_GetSkater(4)->canSkate.spacingFactor = 9.0f;
  AI_GetPuck()->puck.lodgedFrames = 77;
  AI_GetCoach(1)->coach.attackedNet = 44;
  AI_GetReferee()->referee.flag = 1;
  CDesyncChecker reader(first);
  // Mode 1 turns the dump around: the same function now reads the copied buffer and writes the
  // values back into the objects, so taking and restoring share one field order.
  reader.SetMode(1, nullptr);
  ASSERT_TRUE(AI_DumpAllStates(&reader));
  EXPECT_EQ(AI_GetSkater(4)->canSkate.spacingFactor, 1.0f);
  EXPECT_EQ(AI_GetPuck()->puck.lodgedFrames, 0);
  CDesyncChecker second(60000, 3);
  ASSERT_TRUE(AI_DumpAllStates(&second));
  // Equal lengths are checked first; the byte comparison then also covers the coach's net and the
  // referee's flag, which no line above checks singly.
  ASSERT_EQ(second.Cursor(), first.Cursor());
  EXPECT_EQ(std::vector<uint8_t>(second.Data(), second.Data() + second.Cursor()), taken);
}

}  // namespace

namespace {

TEST_F(World, ObjectMeasuresAndSideMirror) {
  CAIObject& a = *AI_GetObject(3);
  CAIObject& b = *AI_GetObject(25);
  // The offsets are 30 in x and 40 in z, so the squared distance is 900 + 1600 = 2500. The 59
  // between the heights would show at once if y were counted.
  a.SetPosition({100, 50, 200});
  b.SetPosition({130, -9, 240});
  EXPECT_EQ(AI_DistSq(a, b), 2500.0f) << "height is left out";
  EXPECT_EQ(AI_DistSq(a, a), 0.0f);
  EXPECT_EQ(AI_AngleTo(a, a).Value(), 0.0f);
  // Angles run from +z toward +x, which is why x is the first argument of atan2.
  EXPECT_NEAR(AI_AngleTo(a, b).Value(), std::atan2(30.0f, 40.0f), 1e-6);
  EXPECT_EQ(AI_DistToPoint(a, {100, 0, 210}), 10.0f);
  EXPECT_EQ(AI_DistSqToXZ(a, {103, 204}), 25.0f);
  const CFVector3 ahead = AI_OffsetFromObject(a, 10, g_Angle0);
  EXPECT_EQ(ahead, (CFVector3{100, 50, 210})) << "y kept";
  // Player 3 has side 0, player 25 side 1.
  struct Row {
    CAIObject* player;
    int a;
    float first, second;
  };
  // Exactly one of the two values changes sign: the first when the player's side differs from a,
  // the second when they are equal. Player 3 with a = 1 turns (1, 2) into (-1, 2).
  const Row rows[] = {{&a, 1, -1, 2}, {&a, 0, 1, -2}, {&b, 1, 1, -2}, {&b, 0, -1, 2}};
  for (const Row& row : rows) {
    // The mirror works in place, so each row needs fresh values.
    float first = 1, second = 2;
    AI_MirrorForSide(*row.player, &first, &second, row.a);
    EXPECT_EQ(first, row.first) << row.player->Handle() << " a " << row.a;
    EXPECT_EQ(second, row.second) << row.player->Handle() << " a " << row.a;
  }
}

}  // namespace
