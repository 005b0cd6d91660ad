// The objects' links to their per-handle records (action state, scene
// figure), the reach zone, the puck and engagement tests, the closing speed,
// the helmets and the skating-mode choice of a skater.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "anim/requests/anim_queue_item.h"
#include "cmn/ai/solver/solver_data.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/fights/fight_block.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/attack_frame.h"
#include "cmn/ai/helmets/helmets.h"
#include "cmn/ai/world/object_queries.h"
#include "cmn/render_qxgl/player_objects.h"

namespace {

class ObjectLinks : public ::testing::Test {
 protected:
  // The global records are reset or created before the world, because binding links each object to
  // the action state and figure of its handle. The bind comes last, once the objects exist.
  void SetUp() override {
    GAMESETUP_Reset(&g_GameSetup);
    GAME_ResetState();
    AIARENA_SetRinkSize();
    RENDER_ResetPlayerObjects();
    HELMET_FreeAll();
    SKATER_CreateAll();
    SKATER_ReleasePuck();
    SKATER_ClearAttackingTeam();
    // A failed build ends the set-up here, before anything is bound.
    ASSERT_TRUE(AI_BuildWorld());
    AI_ClearAndBindAll();
  }
  // Action states, figures, helmets and the carrier are globals that outlive the world, so freeing
  // the objects is not enough. The user context flag is cleared too, since the engagement test
  // leaves it at 1.
  void TearDown() override {
    AI_FreeWorld();
    HELMET_FreeAll();
    RENDER_ResetPlayerObjects();
    ACTION_ClearAll();
    SKATER_ReleasePuck();
    SKATER_ClearAttackingTeam();
    g_UserContextFlag = 0;
    GAME_ResetState();
  }
};

TEST_F(ObjectLinks, BindLinksTheHandlesRecordsAndClearDropsThem) {
  tSkater* skater = AI_GetSkater(21);  // handle 23
  ASSERT_EQ(skater->Action(), ACTION_GetState(23));
  EXPECT_EQ(skater->Figure(), RENDER_GetPlayerObject(23));
  EXPECT_EQ(AI_GetReferee()->Figure(), RENDER_GetPlayerObject(40));
  EXPECT_EQ(AI_GetPuck()->Figure(), nullptr) << "only bipeds have a scene figure";
  EXPECT_EQ(AI_GetPuck()->Action(), ACTION_GetState(46));
  EXPECT_EQ(ACTION_GetState(47), nullptr);
  // A bound biped's action state starts cleared.
  ACTION_GetState(5)->flags = ACTION_INITIATOR;
  AI_GetSkater(5)->Bind();
  EXPECT_EQ(ACTION_GetState(5)->flags, 0u);
  // Clear drops both links, so every later use must cope with null, as the busy test below does.
  skater->Clear();
  EXPECT_EQ(skater->Action(), nullptr);
  EXPECT_EQ(skater->Figure(), nullptr);
  EXPECT_FALSE(skater->IsPlayerStateBusy()) << "no record, not busy";
}

TEST_F(ObjectLinks, BusyAndPartner) {
  tSkater* a = AI_GetSkater(1);
  const tSkater* b = AI_GetSkater(30);  // handle 32
  // An interaction, as initiator or receiver, or a pending record makes a player busy. An animated
  // body check does not: it is a state of his own, without a partner.
  struct Row {
    uint32_t flags;
    bool pending;
    bool busy;
  } rows[] = {{0, false, false},           {ACTION_INITIATOR, false, true}, {ACTION_RECEIVER, false, true},
              {0, true, true},             {ACTION_ANIMATING | ACTION_BODY_CHECK, false, false}};
  static const int pending = 7;
  for (const Row& row : rows) {
    a->Action()->flags = row.flags;
    a->Action()->pending = row.pending ? &pending : nullptr;
    EXPECT_EQ(a->IsPlayerStateBusy(), row.busy) << std::hex << row.flags << " " << row.pending;
  }
  a->SetPartner(*b);
  // The partner is stored as the handle shifted left by one with the low bit as a mark: handle 32
  // gives 65. Without a partner the byte is 0xFE, whose low bit is 0.
  EXPECT_EQ(a->Action()->partner, (32 << 1) | 1);
  a->ClearPartner();
  EXPECT_EQ(a->Action()->partner, 0xFE);
}

// Players bind as bipeds: their body is set by a resync.
TEST_F(ObjectLinks, BodyExtentsFollowTheFiguresSize) {
  // The scale is read during the resync, so it must be set first. At 1.5 the first extent grows
  // from 96, as on the unscaled skater 3, to 144.
  RENDER_GetPlayerObject(2)->bodyScale = 1.5f;
  tSkater* skater = AI_GetSkater(2);
  skater->Resync();
  AI_GetSkater(3)->Resync();
  EXPECT_EQ(skater->bodyExtents[0], 144.0f);
  EXPECT_EQ(skater->bodyExtents[1], 54.0f);
  EXPECT_EQ(skater->bodyExtents[2], 66.0f);
  EXPECT_EQ(skater->bodyExtents[3], 0.0f);
  EXPECT_EQ(skater->bodyRotation[3], 1.0f);
  EXPECT_EQ(skater->bodyMatrix[4], 1.0f);
  EXPECT_EQ(AI_GetSkater(3)->bodyExtents[0], 96.0f);
}

// Corner 1, the reach point and corner 3, each with the normal (-ez, 0, ex)
// of the edge to the next corner.
void ExpectZone(const tCanSkate& object, const float (&corners)[3][2]) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(object.reachZone[i].point.x, corners[i][0], 1e-3) << i;
    EXPECT_NEAR(object.reachZone[i].point.z, corners[i][1], 1e-3) << i;
    // The last corner joins up with the first, so the three edges close the triangle.
    const int j = (i + 1) % 3;
    const double ex = corners[j][0] - corners[i][0], ez = corners[j][1] - corners[i][1];
    const double length = std::sqrt(ex * ex + ez * ez);
    // With the corners in this order the normals point out of the zone. The referee's first edge
    // runs (48, 48), which gives (-0.707, 0.707), away from the middle of the triangle.
    EXPECT_NEAR(object.reachZone[i].normal.x, -ez / length, 1e-5) << i;
    EXPECT_NEAR(object.reachZone[i].normal.z, ex / length, 1e-5) << i;
  }
}

TEST_F(ObjectLinks, ReachZones) {
  tReferee* referee = AI_GetReferee();
  referee->SetPosition({100, 0, 200});
  // Heading 0 faces +z, so the referee's reach point lies 48 ahead at (100, 248), with the two
  // corners 48 to either side of him.
  referee->Trajectory().angles[0] = g_Angle0;
  referee->UpdateReachZone();
  ExpectZone(*referee, {{52, 200}, {100, 248}, {148, 200}});
  // A quarter turn faces +x. The zone turns about the unchanged position: the reach point moves to
  // (148, 200), and corner 1, which was at his side in -x, moves to +z.
  referee->Trajectory().angles[0] = g_Angle90;
  referee->UpdateReachZone();
  ExpectZone(*referee, {{100, 248}, {148, 200}, {100, 152}});
  // Without a pose the stick lies straight ahead at the least reach, 96.
  tSkater* skater = AI_GetSkater(4);
  skater->SetPosition({0, 0, 0});
  skater->Trajectory().angles[0] = g_Angle0;
  skater->UpdateReachZone();
  // A skater's zone also covers ice behind him: its two corners lie 48 back and 60 to either side.
  ExpectZone(*skater, {{-60, -48}, {0, 96}, {60, -48}});
}

TEST_F(ObjectLinks, ClosingSpeed) {
  tSkater* a = AI_GetSkater(0);
  tSkater* b = AI_GetSkater(20);
  // Each speed is projected on the line from a to b, here +z, and b's share is subtracted. Head-on
  // this gives 10 - (-5) = 15, and with b running away 10 - 5 = 5. A negative result means that
  // the gap grows.
  struct Row {
    float headingA, speedA, headingB, speedB, closing;
  } rows[] = {
      {0, 10, g_Angle180.Value(), 5, 15},  // toward each other
      {0, 10, 0, 5, 5},                    // b runs away ahead of a
      {g_Angle90.Value(), 10, 0, 0, 0},    // a crosses b's line
      {g_Angle180.Value(), 4, 0, 0, -4},   // a moves away
  };
  a->SetPosition({0, 0, 0});
  b->SetPosition({0, 0, 500});
  for (const Row& row : rows) {
    a->Trajectory().angles[0] = CAngle(row.headingA);
    // Only the length of the velocity counts; its direction is taken from the heading. This vector
    // points along +x even where a heads for b, and the first row still expects the full 10.
    a->Trajectory().keys[1] = {row.speedA, 0, 0, 0};
    b->Trajectory().angles[0] = CAngle(row.headingB);
    b->Trajectory().keys[1] = {0, 0, row.speedB, 0};
    EXPECT_NEAR(a->ClosingSpeed(*b), row.closing, 1e-5) << row.headingA << " " << row.headingB;
  }
}

TEST_F(ObjectLinks, PuckAvailabilityByActionState) {
  tSkater* skater = AI_GetSkater(6);
  skater->SetPosition({0, 0, 0});
  const CFVector3 near{100, 0, 0};
  // At 100 he is well within reach and free, so each refusal below comes from the state that was
  // set and not from the distance.
  ASSERT_TRUE(skater->CanPlayPuck(near));
  // Flags and state kind refuse independently of each other. Being animated alone or having flag
  // 20 still allows the puck, and so do kinds 2 and 11, while 1, 4 and 7 to 10 refuse it.
  struct Row {
    uint32_t flags;
    int32_t kind;
    bool can;
  } rows[] = {{ACTION_BODY_CHECK, 0, false}, {ACTION_STICK_CHECK, 0, false}, {ACTION_FLAG_2, 0, false},
              {ACTION_BODY_DRIVEN, 0, false}, {ACTION_RECEIVER, 0, false},   {ACTION_ANIMATING, 0, true},
              {ACTION_FLAG_20, 0, true}, {0, 1, false}, {0, 4, false}, {0, 7, false}, {0, 8, false},
              {0, 9, false}, {0, 10, false}, {0, 2, true},  {0, 11, true}};
  for (const Row& row : rows) {
    skater->Action()->flags = row.flags;
    skater->Action()->stateKind = row.kind;
    EXPECT_EQ(skater->CanPlayPuck(near), row.can) << std::hex << row.flags << std::dec << " kind " << row.kind;
  }
  // The last row left a state kind behind; the cases below need a neutral state, so that one cause
  // is tested at a time.
  ACTION_Clear(skater->Handle());
  // Being changed rules out only a computer-controlled player.
  skater->canSkate.controller = -1;
  SKATER_GetRole(6)->unavailable = 1;
  EXPECT_FALSE(skater->CanPlayPuck(near));
  skater->canSkate.controller = 0;
  EXPECT_TRUE(skater->CanPlayPuck(near));
  // The role record is not part of the skater object, so the mark is taken back here before the
  // next case.
  SKATER_GetRole(6)->unavailable = 0;
  skater->canSkate.choreography = 1;
  skater->canSkate.choreographyPhase = 2;
  EXPECT_FALSE(skater->CanPlayPuck(near));
  // Phase 2 is still set here; it has no effect once choreography itself is off.
  skater->canSkate.choreography = 0;
  EXPECT_TRUE(skater->CanPlayPuck(near));
}

TEST_F(ObjectLinks, EngagementTests) {
  tSkater* skater = AI_GetSkater(8);
  // The idle test is the stricter one: an interruptible animation still lets a player be engaged
  // but not as idle. Of the hold flags, 1 binds only a user's player and 2 only the computer's, so
  // a hold of the other kind changes nothing.
  struct Row {
    const char* what;
    uint32_t flags;
    int8_t controller;
    uint8_t hold;
    bool engaged, idle;
  } rows[] = {
      {"free", 0, -1, 0, true, true},
      {"animating", ACTION_ANIMATING, -1, 0, false, false},
      {"interruptible animation", ACTION_ANIMATING | ACTION_INTERRUPTIBLE, -1, 0, true, false},
      {"interruptible, no animation", ACTION_INTERRUPTIBLE, -1, 0, true, true},
      {"body check", ACTION_BODY_CHECK, -1, 0, false, false},
      {"stick check", ACTION_STICK_CHECK, -1, 0, false, false},
      {"flag 8", ACTION_FLAG_8, -1, 0, false, false},
      {"stick-checked", ACTION_FLAG_20, -1, 0, false, false},
      {"in an interaction", ACTION_INITIATOR, -1, 0, false, false},
      {"computer hold", 0, -1, 2, false, false},
      {"user hold, computer player", 0, -1, 1, true, true},
      {"user hold", 0, 1, 1, false, false},
      {"computer hold, user player", 0, 1, 2, true, true},
  };
  for (const Row& row : rows) {
    // The whole state is cleared for each row, so that a partner, kind or pending record cannot
    // decide the result.
    ACTION_Clear(skater->Handle());
    skater->Action()->flags = row.flags;
    skater->canSkate.controller = row.controller;
    skater->canSkate.holdFlags = row.hold;
    EXPECT_EQ(skater->CanBeEngaged(), row.engaged) << row.what;
    EXPECT_EQ(skater->CanBeEngagedIdle(), row.idle) << row.what;
  }
  skater->canSkate.holdFlags = 0;
  skater->Action()->flags = 0;
  // Flags and holds are zero at this point, so the partner alone must make the refusal.
  skater->SetPartner(*AI_GetSkater(20));
  EXPECT_FALSE(skater->CanBeEngaged()) << "partnered";
  skater->ClearPartner();
  // The last row left the player with controller 1. The context flag therefore blocks him, and
  // handing him back to the computer with -1 lifts the block while the flag is still set.
  g_UserContextFlag = 1;
  EXPECT_FALSE(skater->CanBeEngaged()) << "a user's player during his role update";
  skater->canSkate.controller = -1;
  EXPECT_TRUE(skater->CanBeEngaged());
  // Script control is set on a player who could be engaged a moment ago, so it alone rules out the
  // idle engagement.
  skater->fields.scriptControlled = 1;
  EXPECT_FALSE(skater->CanBeEngagedIdle());
}

TEST_F(ObjectLinks, OnlyOneHelmetComesOffOutsideAFightAndAllGoBack) {
  tSkater* first = AI_GetSkater(3);
  tSkater* second = AI_GetSkater(25);
  // The knock touches three places that must agree: the skater's slot number, the figure's helmet
  // mark and the slot's owner, which is stored as a handle.
  first->KnockHelmetOff();
  EXPECT_EQ(first->skater.helmetSlot, 0);
  EXPECT_EQ(first->Figure()->helmetOn, 0);
  EXPECT_EQ(HELMET_Owner(0), 3);
  second->KnockHelmetOff();
  EXPECT_EQ(second->skater.helmetSlot, -1) << "slot 0 is taken";
  EXPECT_EQ(second->Figure()->helmetOn, 1);
  // A second knock must not take a new slot or lose the old one, or the helmet could not be given
  // back.
  first->KnockHelmetOff();
  EXPECT_EQ(first->skater.helmetSlot, 0) << "a figure without its helmet loses nothing more";
  AI_PutHelmetsBack();
  EXPECT_EQ(first->skater.helmetSlot, -1);
  EXPECT_EQ(first->Figure()->helmetOn, 1);
  EXPECT_EQ(HELMET_Owner(0), -1);
  // Slot 0 was freed above, so here it is the match type and not a taken slot that keeps the
  // helmet on.
  for (uint8_t type : {3, 4, 5}) {
    g_GameSetup.data.gameMode = type;
    second->KnockHelmetOff();
    EXPECT_EQ(second->skater.helmetSlot, -1) << "helmets stay on in match type " << int(type);
  }
  g_GameSetup.data.gameMode = 6;
  // The same player with the same free slot loses his helmet as soon as the type allows it.
  second->KnockHelmetOff();
  EXPECT_EQ(second->skater.helmetSlot, 0);
}

TEST(ObjectQueries, TimerWithinAndCoachHeight) {
  CAnimQueueItem node;
  node.endFrame = 30.0f;
  // The frames left until the end are compared with the limit, which is included: 30 - 27 = 3 is
  // within 3, but 3.5 is not. A frame past the end leaves -1 and counts as within. A NaN frame
  // fails every comparison, so even a limit of 1000 gives false.
  struct Row {
    float frame, limit;
    bool within;
  } rows[] = {{27, 3, true}, {26.5f, 3, false}, {31, 0, true}, {0, 30, true},
              {std::numeric_limits<float>::quiet_NaN(), 1000, false}};
  for (const Row& row : rows) {
    node.frame = row.frame;
    EXPECT_EQ(AI_TimerWithin(&node, row.limit), row.within) << row.frame << " " << row.limit;
  }
  EXPECT_FALSE(AI_TimerWithin(nullptr, 100));
  EXPECT_EQ(AI_GetCoachHeight(), 65.237f);
}

TEST_F(ObjectLinks, ByteRatingsAndSolverMoves) {
  // The two values differ so that the last argument shows: false reads the effective rating and
  // true the base rating.
  SKATER_Get(4)->ratings[7] = 88;
  SKATER_Get(4)->baseRatings[7] = 70;
  const CAIObject* player = AI_GetObject(4);
  EXPECT_EQ(PLAYER_GetByteRating(player, 7, false), 88);
  EXPECT_EQ(PLAYER_GetByteRating(player, 7, true), 70);
  EXPECT_EQ(PLAYER_GetByteRating(AI_GetPuck(), 7, false), 0) << "the puck has no Skater record";
  EXPECT_EQ(PLAYER_GetByteRating(nullptr, 7, false), 0);
  // Without an animation playing the move counts from frame 0.
  tSkater* skater = AI_GetSkater(4);
  EXPECT_FALSE(SOLVER_MoveDueWithin(skater, 100)) << "no move";
  SolverAnimData shot{};
  shot.moveClass = SOLVER_SHOT_MOVE;
  // A shot is due at its release frame, not at its end: counted from frame 0 it is within 3 but
  // not within 2.5, although the end frame is 20.
  shot.releaseFrame = 3;
  shot.endFrame = 20;
  skater->actionRecord = &shot;
  EXPECT_TRUE(SOLVER_MoveDueWithin(skater, 3));
  EXPECT_FALSE(SOLVER_MoveDueWithin(skater, 2.5f));
  // Copying the shot keeps its frames, so only the move class can account for the different
  // answer.
  SolverAnimData pickup = shot;
  pickup.moveClass = SOLVER_PICKUP_MOVE;
  skater->actionRecord = &pickup;
  // A pickup meets the puck at the frame its contact was measured at: start
  // frame 0 plus the look-ahead 3.0 less one, long before its end frame.
  EXPECT_TRUE(SOLVER_MoveDueWithin(skater, 2));
  EXPECT_FALSE(SOLVER_MoveDueWithin(skater, 1.5f));
  EXPECT_FALSE(SOLVER_MoveDueWithin(AI_GetPuck(), 100));
  // The skater holds a bare pointer to a local record, so it must be dropped before this test
  // returns; Clear does that.
  skater->Clear();
  EXPECT_EQ(skater->actionRecord, nullptr);
}

TEST_F(ObjectLinks, TopBaseRatingsAndPossession) {
  tSkater* skater = AI_GetSkater(10);
  Skater* record = SKATER_Get(10);
  // Rating 0 counts as top from 92, the other three from 90. The choice between 4 and 5 returns 1
  // or 2 for the higher top rating and 0 for none; a tie at 90 goes to 4, and 89 against 90 gives
  // 2 because only the second is top.
  struct Row {
    uint8_t r0, r4, r5, r11;
    bool top0, top4, top5, top11;
    int of4And5;
  } rows[] = {{91, 89, 89, 89, false, false, false, false, 0}, {92, 90, 90, 90, true, true, true, true, 1},
              {50, 95, 96, 50, false, true, true, false, 2},   {50, 95, 94, 50, false, true, true, false, 1},
              {50, 89, 90, 50, false, false, true, false, 2},  {50, 90, 50, 50, false, true, false, false, 1}};
  for (const Row& row : rows) {
    record->baseRatings[0] = row.r0;
    record->baseRatings[4] = row.r4;
    record->baseRatings[5] = row.r5;
    record->baseRatings[11] = row.r11;
    record->ratings[4] = 100;  // the effective ratings play no part
    EXPECT_EQ(skater->HasTopRating0(), row.top0) << int(row.r0);
    EXPECT_EQ(skater->HasTopRating4(), row.top4) << int(row.r4);
    EXPECT_EQ(skater->HasTopRating5(), row.top5) << int(row.r5);
    EXPECT_EQ(skater->HasTopRating11(), row.top11) << int(row.r11);
    EXPECT_EQ(skater->GetTopRatingOf4And5(), row.of4And5) << int(row.r4) << " " << int(row.r5);
  }
  // The goalie gets a rating far above the limit, so the refusal can only come from his being a
  // goalie.
  SKATER_Get(18)->baseRatings[4] = 99;
  EXPECT_FALSE(AI_GetGoalie(0)->HasTopRating4()) << "a goalie has no top ratings";
  EXPECT_EQ(AI_GetGoalie(0)->GetTopRatingOf4And5(), 0);
  EXPECT_FALSE(skater->IsTeamInPossession());
  // Skater 12 plays for team 0, so his teammate and coach 0 have possession without touching the
  // puck, while index 20, handle 22 of team 1, has not.
  SKATER_SetCarrier(SKATER_Get(12));
  EXPECT_TRUE(skater->IsTeamInPossession());
  EXPECT_TRUE(AI_GetCoach(0)->IsTeamInPossession());
  EXPECT_FALSE(AI_GetSkater(20)->IsTeamInPossession());
  // The ratings live in the Skater records and not in the world objects, so the values written
  // here are wiped by hand.
  SKATER_Get(18)->baseRatings[4] = 0;
  std::fill(std::begin(record->baseRatings), std::end(record->baseRatings), 0);
  std::fill(std::begin(record->ratings), std::end(record->ratings), 0);
}

// A resync rebuilds the links and clears a biped's action state.
TEST_F(ObjectLinks, ResyncRelinksAndClearsTheActionState) {
  // A leftover interaction is planted first; after the resync the link must still lead to the same
  // state, now empty.
  ACTION_GetState(7)->flags = ACTION_INITIATOR;
  g_AD.endsFlag = 1;
  AI_ResyncAll();
  EXPECT_EQ(ACTION_GetState(7)->flags, 0u);
  EXPECT_EQ(AI_GetSkater(7)->Side(), 1);
  EXPECT_EQ(AI_GetSkater(7)->Action(), ACTION_GetState(7));
  EXPECT_EQ(AI_GetSkater(7)->Figure(), RENDER_GetPlayerObject(7));
}

// Skater 5 of team 0 (side 0: attacks net 44 at -z, defends net 45 at +z).
class SkatingMode : public ObjectLinks {
 protected:
  void SetUp() override {
    ObjectLinks::SetUp();
    // The role record is read by the mode choice but is not part of the skater, so each test
    // starts with one that covers nobody.
    ClearPosition();
  }
  void TearDown() override {
    ClearPosition();
    ObjectLinks::TearDown();
  }
  // Here -1 and null both mean no covered opponent. Handle and record are separate fields, and the
  // tests below set them separately, so both must be reset.
  static void ClearPosition() {
    RoleRecord* position = SKATER_GetRole(5);
    for (int i = 0; i < 3; ++i) {
      position->targets[i] = -1;
      position->targetRecords[i] = nullptr;
    }
    position->engagement = 0;
    position->ownZ = 0;
  }
  int Mode(CFVector3 at, CFVector3 target, CFVector3 puck, bool chaser = false, bool settled = false) {
    skater()->SetPosition(at);
    AI_GetPuck()->SetPosition(puck);
    // The attack code keeps its own puck points. They must follow the object's position, or the
    // choice would mix the new puck with that of the previous call.
    ATTACK_UpdatePuckPoints(puck.x, puck.z);
    // The view is a member so that a test can read holdHere after the call. Building it anew keeps
    // an earlier call's answer from showing through.
    view = SkatingModeView{};
    view.target = target;
    view.puckChaser = chaser;
    view.locomotionQueryIsOne = settled;
    return skater()->GetSkatingMode(view);
  }
  tSkater* skater() { return AI_GetSkater(5); }
  SkatingModeView view;
};

TEST_F(SkatingMode, PuckChaserAndAttackingTeam) {
  // A chaser is judged by the angle between his way and the puck. At 180 degrees and at exactly
  // 135 he keeps his present mode, while at 90 he skates forward.
  EXPECT_EQ(Mode({0, 0, 0}, {0, 0, -500}, {0, 0, 1000}, true), SKATE_KEEP) << "the puck behind its way";
  EXPECT_EQ(Mode({0, 0, 0}, {500, 0, -500}, {0, 0, 1000}, true), SKATE_KEEP) << "exactly 135 degrees";
  EXPECT_EQ(Mode({0, 0, 0}, {500, 0, 0}, {0, 0, 1000}, true), SKATE_FORWARD);
  // From here on he belongs to the attacking team and no longer chases the puck, so the net he
  // attacks, at -z, decides.
  SKATER_SetAttackingTeam(0);
  // The puck between it and the net it attacks while it skates away from that net.
  EXPECT_EQ(Mode({0, 0, 0}, {0, 0, 500}, {0, 0, -1000}), SKATE_BACKWARD);
  EXPECT_EQ(Mode({0, 0, 0}, {0, 0, -500}, {0, 0, -1000}), SKATE_FORWARD);
  SKATER_SetCarrier(SKATER_Get(5));
  EXPECT_EQ(Mode({0, 0, 0}, {0, 0, 500}, {0, 0, -1000}), SKATE_FORWARD) << "the carrier skates forward";
}

TEST_F(SkatingMode, DefendingByCoverageDepthAndTheDefendedNet) {
  // Skater 5 is on team 0, so team 1 attacking makes him a defender and moves the choice to the
  // covering rules.
  SKATER_SetAttackingTeam(1);
  RoleRecord* position = SKATER_GetRole(5);
  EXPECT_EQ(Mode({0, 0, 2000}, {0, 0, 2500}, {0, 0, 0}), SKATE_FORWARD) << "covering nobody";
  // Now he covers somebody; with the empty list above the same positions gave forward.
  position->targets[0] = 3;
  position->engagement = 1;
  position->ownZ = 0;
  // Engaged, the puck beyond the margin: the defended-net test, which gives 2
  // toward the net and, with nobody carrying, keeps the present mode.
  EXPECT_EQ(Mode({0, 0, 2000}, {0, 0, 2500}, {0, 0, 0}), SKATE_KEEP);
  // An opposing carrier is the only change from the call before, and it turns keep into backward.
  SKATER_SetCarrier(SKATER_Get(25));
  EXPECT_EQ(Mode({0, 0, 2000}, {0, 0, 2500}, {0, 0, 0}), SKATE_BACKWARD);
  // The way to the target is atan2(300, 10), about 88.1 degrees off the way to the net; the next
  // line moves the target back to exactly 90, where the result becomes forward.
  EXPECT_EQ(Mode({0, 0, 2000}, {300, 0, 2010}, {0, 0, 0}), 1) << "target just inside a right angle of the net";
  EXPECT_EQ(Mode({0, 0, 2000}, {300, 0, 2000}, {0, 0, 0}), SKATE_FORWARD) << "exactly a right angle";
  EXPECT_EQ(Mode({0, 0, 2000}, {0, 0, 1500}, {0, 0, 0}), SKATE_FORWARD) << "target away from the net";
  EXPECT_EQ(Mode({0, 0, 2000}, {0, 0, 2500}, {0, 0, -1100}), SKATE_FORWARD) << "the puck short of the margin";
  // The bound is 1440 in front of the goal line, and this depth is 1 past it. It is set back to 0
  // below so that the next case has only one reason to skate forward.
  position->ownZ = g_RinkExtents.goalLine - 1440.0f + 1.0f;
  EXPECT_EQ(Mode({0, 0, 2000}, {0, 0, 2500}, {0, 0, 0}), SKATE_FORWARD) << "deep in its own zone";
  position->ownZ = 0;
  EXPECT_EQ(Mode({0, 0, 2000}, {0, 0, 4200}, {0, 0, 0}), SKATE_FORWARD) << "a target behind the goal line";
  // Covering the carrier: past the blue line and with depth.
  position->engagement = 0;
  // The covered man is compared with the carrier by record, so this field and not the handle in
  // targets makes it a case of covering the carrier.
  position->targetRecords[0] = SKATER_Get(25);
  AI_GetObject(25)->SetPosition({0, 0, 1500});
  EXPECT_EQ(Mode({0, 0, 3000}, {0, 0, 3500}, {0, 0, 1500}), SKATE_BACKWARD);
  // Only the puck moved here; the carrier is still at 1500. The blue line test therefore goes by
  // the puck and the depth test by the carrier.
  EXPECT_EQ(Mode({0, 0, 3000}, {0, 0, 3500}, {0, 0, 1200}), SKATE_FORWARD) << "the puck short of the blue line";
  AI_GetObject(25)->SetPosition({0, 0, 3500});
  EXPECT_EQ(Mode({0, 0, 3000}, {0, 0, 3500}, {0, 0, 1500}), SKATE_FORWARD) << "the carrier past it: no depth";
}

TEST_F(SkatingMode, SettledNearItsTargetItHoldsThere) {
  SKATER_SetAttackingTeam(1);
  RoleRecord* position = SKATER_GetRole(5);
  position->targets[0] = 3;
  // The target is 100 away and farther from his own net than he is, so he may stop short of it and
  // hold.
  EXPECT_EQ(Mode({0, 0, 2000}, {0, 0, 1900}, {0, 0, 0}, false, true), SKATE_KEEP);
  EXPECT_TRUE(view.holdHere);
  EXPECT_EQ(Mode({0, 0, 2000}, {0, 0, 2100}, {0, 0, 0}, false, true), SKATE_FORWARD) << "the target nearer the net";
  EXPECT_FALSE(view.holdHere);
  // Covering a carrier within 240 it does not stop: the covering tests run.
  position->targetRecords[0] = SKATER_Get(25);
  SKATER_SetCarrier(SKATER_Get(25));
  AI_GetObject(25)->SetPosition({0, 0, 1800});
  EXPECT_EQ(Mode({0, 0, 2000}, {0, 0, 1900}, {0, 0, 0}, false, true), SKATE_FORWARD);
  EXPECT_FALSE(view.holdHere);
}

}  // namespace

namespace {

class PuckRecords : public ObjectLinks {
 protected:
  // The receive record and the on-ice slots are shared by all tests, so they are emptied before
  // the base class takes the world down.
  void TearDown() override {
    CPuckReceive::Reset();
    MATCH_ResetTeams();
    ObjectLinks::TearDown();
  }
};

TEST_F(PuckRecords, AnActionRecordIsPlayableWhenFreeAndThePuckFresh) {
  tSkater* skater = AI_GetSkater(4);
  EXPECT_FALSE(skater->CheckPuckRecord()) << "no action record";
  SolverAnimData move{};
  skater->actionRecord = &move;
  // Any earlier refusal was for want of a record. Class 3 marks the record as busy, and setting it
  // to 0 below frees it again.
  move.moveClass = 3;
  EXPECT_FALSE(skater->CheckPuckRecord()) << "a busy record";
  move.moveClass = 0;
  EXPECT_TRUE(skater->CheckPuckRecord()) << "free, without the puck";
  // Setting the owner also makes his Skater record the holder in CPuckReceive and starts the frame
  // count that the check reads.
  AI_GetPuck()->SetOwner(4);
  ASSERT_EQ(CPuckReceive::Holder(), SKATER_Get(4));
  for (int frame = 1; frame <= 6; ++frame) {
    // One DoFrame call stands for one frame of holding. The record stays playable through frame 5
    // and is refused from frame 6 on.
    CPuckReceive::DoFrame();
    EXPECT_EQ(skater->CheckPuckRecord(), frame <= 5) << frame;
  }
  // Giving the puck to nobody clears holder and count together, so an old count cannot block the
  // next check.
  AI_GetPuck()->SetOwner(-1);
  EXPECT_EQ(CPuckReceive::Holder(), nullptr);
  EXPECT_EQ(CPuckReceive::FrameCount(), 0);
  EXPECT_TRUE(skater->CheckPuckRecord()) << "the puck went to nobody";
  EXPECT_FALSE(AI_GetReferee()->CheckPuckRecord()) << "the referee has no action record";
}

TEST_F(PuckRecords, OpposingGoalieFlagsCountFourTests) {
  const tSkater* shooter = AI_GetSkater(2);  // team 0: team 1's goalie slot counts
  EXPECT_EQ(shooter->CountOpposingGoalieFlags(), 0.0f) << "no goalie in the slot";
  // The goalie is found through slot 0 of the other team's on-ice list and not through a fixed
  // handle, so an unfilled slot counts as 0.
  MATCH_GetOnIce(1).slots[0] = 38;
  // Bits 0x01, 0x02 and 0x80 count one each, while 0x04 and 0x40 share a single test, so 0x44 is
  // still 1. The remaining bits add nothing, which is why 0xFF gives 4 and not 8.
  const struct {
    uint8_t flags;
    float count;
  } rows[] = {{0x00, 0}, {0x01, 1}, {0x80, 1}, {0x02, 1}, {0x04, 1}, {0x40, 1}, {0x44, 1},
              {0x08, 0}, {0x30, 0}, {0x83, 3}, {0x87, 4}, {0xC7, 4}, {0xFF, 4}};
  for (const auto& row : rows) {
    SKATER_GetRole(38)->flags = row.flags;
    EXPECT_EQ(shooter->CountOpposingGoalieFlags(), row.count) << std::hex << int(row.flags);
  }
  // Index 30 is handle 32 of team 1, so this shooter looks at team 0's slot, which was not filled.
  EXPECT_EQ(AI_GetSkater(30)->CountOpposingGoalieFlags(), 0.0f) << "team 0's slot is empty";
  MATCH_GetOnIce(1).slots[0] = 25;
  // Every flag is set on purpose of contrast with the result: a player who is not a goalie adds
  // nothing, whatever his role flags say.
  SKATER_GetRole(25)->flags = 0xFF;
  EXPECT_EQ(shooter->CountOpposingGoalieFlags(), 0.0f) << "a skater in the goalie's slot";
}

TEST_F(PuckRecords, AFightIsActiveWhileTheFightStateIsNotZero) {
  EXPECT_FALSE(FIGHT_IsActive());
  // The first byte of the fight block is its state; any value but 0 means that a fight is on.
  g_PlayGlob.fight[0] = 3;
  EXPECT_TRUE(FIGHT_IsActive());
  FIGHT_Reset();
  EXPECT_FALSE(FIGHT_IsActive());
}

TEST_F(PuckRecords, AFightIsEngagedOnlyInStateFourWithBothFightersSetUp) {
  // Being engaged is narrower than being active: states 3 and 5 are active but not engaged.
  for (const auto& [state, engaged] : {std::pair{0, false}, {3, false}, {4, true}, {5, false}}) {
    g_PlayGlob.fight[0] = static_cast<uint8_t>(state);
    EXPECT_EQ(FIGHT_IsEngaged(), engaged) << state;
  }
  // The record stores a handle, and -1 stands for an empty place, which the lookup turns into null
  // instead of a player.
  FIGHT_Block().fighter[0].player = -1;
  EXPECT_EQ(FIGHT_GetFighter(0), nullptr) << "no fighter in the record";
  FIGHT_Block().fighter[1].player = 25;
  EXPECT_EQ(FIGHT_GetFighter(1), AI_GetPlayer(25));
  FIGHT_Reset();
  EXPECT_FALSE(FIGHT_IsEngaged());
}

TEST_F(PuckRecords, BodyPointsWithoutAPoseAreTheOrigin) {
  // The fixture sets no pose, so both calls have to fall back to fixed values.
  const CFVector3 stick = AI_GetSkater(1)->GetStickPoint();
  const CFVector3 hand = AI_GetSkater(1)->GetHandPoint(22);
  EXPECT_EQ(stick.x, 0.0f);
  EXPECT_EQ(stick.z, 0.0f);
  EXPECT_EQ(hand.y, 0.0f);
}

}  // namespace
