// The puck body's contact step (the two speed caps) and the loose puck's
// contacts with a player's parts: catch, bounce and glance.
#include "puck_fixture.h"

#include <string>

#include "cmn/ai/coach.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/lineups/lineup.h"
#include "cmn/ai/listeners/stats_listeners.h"
#include "cmn/ai/listeners/stats_records.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/puck/puck_carry.h"
#include "cmn/ai/puck/puck_nets.h"
#include "cmn/ai/puck/puck_update.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/whistle/whistle.h"
#include "default_geomlib.h"

#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/puck/puck_contacts.h"
#include "cmn/ai/puck/puck_physics.h"
#include "file_fixture.h"
#include "geom_fixture.h"
#include "geomlib/groups/collision_groups.h"
#include "geomlib/shapes/shapes.h"
#include "physics/physics_body.h"
#include "physics/physics_engine.h"

namespace {

// The match world with the puck's body, which comes with the collision
// models (their archive is absent here).
class PuckBody : public PuckWorld {
 protected:
  void SetUp() override {
    PuckWorld::SetUp();
    ASSERT_TRUE(NSMEM_ensureinit());
    host::setPathRoots("", "", "");
    ASSERT_TRUE(FILESYS_init(0, 0, 0));
    GEOMLIB::GeomLib()->Init(&allocator, 64);
    tPhysicsEngine::Init();
    COLLIDE_LoadModels();
    ASSERT_NE(COLLIDE_PuckBody(), nullptr);
  }
  void TearDown() override {
    COLLIDE_FreeModels();
    tPhysicsEngine::Shutdown();
    GEOMLIB::GeomLib()->Shutdown();
    FILE_shutdown();
    PuckWorld::TearDown();
  }
  GameHeapAllocator allocator;
};

class PuckBodyStep : public PuckBody {};

TEST_F(PuckBodyStep, AFreeStepKeepsItsSweepWithinTheRisingAndGroundCaps) {
  struct Row {
    Vector3 from, to, expected;
  } rows[] = {
      {{0, 10, 0}, {30, 20, 40}, {30, 10, 40}},            // within both caps
      {{0, 10, 0}, {0, 50, 10}, {0, 25, 6.25f}},           // rising 40: scaled by 25/40
      {{0, 10, 0}, {100, 50, 0}, {60, 24, 0}},             // rising, then ground 62.5 scaled to 60
      {{0, 10, 0}, {-80, 10, 60}, {-48, 0, 36}},           // ground 100 scaled to 60
  };
  for (const Row& row : rows) {
    CPuckBody* body = COLLIDE_PuckBody();
    body->SetContactFrame(row.from, row.to);
    EXPECT_FALSE(PUCK_StepBody());
    const Vector3 v = body->Velocity();
    EXPECT_NEAR(v.x, row.expected.x, 1e-4f) << row.to.x << " " << row.to.y;
    EXPECT_NEAR(v.y, row.expected.y, 1e-4f) << row.to.x << " " << row.to.y;
    EXPECT_NEAR(v.z, row.expected.z, 1e-4f) << row.to.x << " " << row.to.y;
  }
}

}  // namespace

namespace {

// Contacts made by hand on a part of the given kind, facing the puck head-on.
class PuckDeflection : public PuckBody {
 protected:
  // The loose puck at speed 30 along +z meets the part of the kind on player 3.
  void Strike(int kind) {
    Path()->InitPosition(0.0f, 20.0f, 0.0f);
    Path()->SetPosition({0.0f, 20.0f, 30.0f});
    CPuckBody* body = COLLIDE_PuckBody();
    body->SetContactFrame({0, 20, 0}, {0, 20, 30});
    part.id = static_cast<uint8_t>(kind);
    GEOMLIB::CContact* contact = GEOMLIB::GeomLib()->NewContact();
    ASSERT_NE(contact, nullptr);
    contact->shapeB = &part;
    contact->time = 0.5f;
    contact->plane = {0, 0, -1, 0};
    body->contacts.Insert(contact);
    PUCK_DeflectOffPlayer(&Object(3), Puck());
  }
  GEOMLIB::CGeomRay part;
};

TEST_F(PuckDeflection, AStickPartCatchesAPuckThatHasNotGlancedOffAnyone) {
  COLLIDE_PuckBody()->puckFlags = 0;
  Strike(31);
  EXPECT_EQ(Puck()->puck.owner, 3);
  EXPECT_EQ(COLLIDE_PuckBody()->puckWord, 31);
  EXPECT_EQ(Path()->puck.contactValue, 1.0f);
}

TEST_F(PuckDeflection, APuckThatAlreadyGlancedOffSomeoneBouncesOffTheStick) {
  COLLIDE_PuckBody()->puckFlags = 1;
  Strike(31);
  EXPECT_EQ(Puck()->puck.owner, -1);
  EXPECT_LT(Path()->state.velocity.z, 0.0f) << "sent back";
  EXPECT_EQ(GAME_GetLastPuckToucher(), -1) << "a glance is no last touch";
}

TEST_F(PuckDeflection, ABodyPartTurnsThePuckAndMarksItTouched) {
  COLLIDE_PuckBody()->puckFlags = 0;
  Strike(0);
  EXPECT_EQ(Puck()->puck.owner, -1);
  EXPECT_LT(Path()->state.velocity.z, 0.0f);
  EXPECT_FLOAT_EQ(Path()->puck.contactValue, 0.5f);
  EXPECT_EQ(COLLIDE_PuckBody()->puckFlags, 1);
}

}  // namespace

namespace {

// The match world with the default data's collision models, the nets' groups among them.
class PuckNet : public PuckWorld {
 protected:
  void SetUp() override {
    PuckWorld::SetUp();
    ASSERT_TRUE(NSMEM_ensureinit());
    host::setPathRoots("", "", "");
    ASSERT_TRUE(FILESYS_init(0, 0, 0));
    writeDefaultGeomlibArchive(home.root / "game");
    GEOMLIB::GeomLib()->Init(&allocator, 200);
    tPhysicsEngine::Init();
    ASSERT_TRUE(COLLIDE_LoadModels());
    for (int handle : {AI_NET_0, AI_NET_1}) {
      Net(handle).CreateCollisionGroup();
      ASSERT_NE(Net(handle).CollisionGroup(), nullptr);
    }
    for (int kind : {59, 98}) EVENTS_Broadcaster()->AddListener(kind, Record, -1);
  }
  void TearDown() override {
    AI_ShutdownObjects();
    COLLIDE_FreeModels();
    tPhysicsEngine::Shutdown();
    GEOMLIB::GeomLib()->Shutdown();
    FILE_shutdown();
    PuckWorld::TearDown();
  }
  static tNet& Net(int handle) { return *static_cast<tNet*>(AI_GetObject(handle)); }
  // The loose puck moves from `from` to `to` this step.
  static void Sweep(const CFVector3& from, const CFVector3& to) {
    Path()->InitPosition(from.x, from.y, from.z);
    Path()->SetPosition(to);
    Path()->SetVelocity({to.x - from.x, to.y - from.y, to.z - from.z});
    Puck()->SetOwner(-1);
  }
  TempHome home;
  GameHeapAllocator allocator;
};

TEST_F(PuckNet, ALoosePuckSettlingOnTopOfTheNetStopsPlayWithCause11) {
  // The shell's roof is flat at 198 from 2 to 92 behind the -z goal line;
  // the puck settles onto it too slowly to bounce off.
  Sweep({0.0f, 205.0f, -4220.0f}, {0.0f, 203.0f, -4220.0f});
  ASSERT_TRUE(PUCK_CollideNet(Puck(), &Net(AI_NET_0)));
  EXPECT_EQ(g_PlayGlob.rules.pendingWhistle, 1);
  EXPECT_EQ(g_PlayGlob.rules.pendingCause, 11);
  EXPECT_EQ(g_PlayGlob.rules.pendingTeam, -1);
  const SeenEvent* stoppage = Find(48);
  ASSERT_NE(stoppage, nullptr);
  EXPECT_EQ(stoppage->args[0], 0);
  EXPECT_EQ(stoppage->args[1], 11);
  EXPECT_EQ(Puck()->fields.frameCountdown, PUCK_OUT_OF_PLAY_FRAMES);
  EXPECT_GE(Path()->Position().y, 198.0f + CPuckBody::kRadius - 0.5f) << "it rests on the roof";
}

// The stoppage is about the goalie in net of the team defending that net: the
// first net's is team 1 unless the ends are exchanged; the line-ups read him
// back from the pending whistle.
TEST_F(PuckNet, ThePuckOnTopOfTheNetNamesThatNetsGoalieInThePendingWhistle) {
  struct Row {
    int net;
    uint8_t ends;
    int32_t goalie1;
    int32_t named;
  } rows[] = {{AI_NET_0, 0, 38, 38}, {AI_NET_0, 1, 38, 18}, {AI_NET_1, 0, 38, 18},
              {AI_NET_1, 1, 38, 38}, {AI_NET_0, 0, -1, -1}};
  MATCH_GetCoach(0).goalieInNet = 18;
  for (const Row& row : rows) {
    g_PlayGlob.rules.pendingWhistle = 0;
    g_PlayGlob.rules.offsidePlayer = 7;
    g_AD.endsFlag = row.ends;
    MATCH_GetCoach(1).goalieInNet = row.goalie1;
    const float z = row.net == AI_NET_0 ? -4220.0f : 4220.0f;
    Sweep({0.0f, 205.0f, z}, {0.0f, 203.0f, z});
    ASSERT_TRUE(PUCK_CollideNet(Puck(), &Net(row.net)));
    ASSERT_EQ(g_PlayGlob.rules.pendingCause, 11) << row.net << " " << int(row.ends);
    EXPECT_EQ(GAMEFLOW_GetWhistlePlayer(), row.named) << row.net << " " << int(row.ends);
    LineupSituation situation;
    LINEUP_Gather(&situation);
    EXPECT_EQ(situation.whistlePlayer, row.named);
  }
  g_AD.endsFlag = 0;
  for (int team = 0; team < 2; ++team) MATCH_GetCoach(team).goalieInNet = -1;
}

TEST_F(PuckNet, ThePuckOnTheNetIsNoStoppageWhilePlayIsStoppedOrTheNetIsMissed) {
  GAMEFLOW_SetState(GAMEFLOW_FACEOFF_SETUP);
  Sweep({0.0f, 208.0f, -4220.0f}, {0.0f, 202.0f, -4220.0f});
  EXPECT_TRUE(PUCK_CollideNet(Puck(), &Net(AI_NET_0)));
  GAMEFLOW_SetState(GAMEFLOW_LIVE);
  Sweep({0.0f, 6.0f, -3600.0f}, {0.0f, 6.0f, -3590.0f});
  EXPECT_FALSE(PUCK_CollideNet(Puck(), &Net(AI_NET_0)));
  EXPECT_EQ(g_PlayGlob.rules.pendingWhistle, 0);
  EXPECT_EQ(Count(48), 0);
}

TEST_F(PuckNet, AFastPuckRingsThePostAndAPuckIntoTheMeshIsHeardThere) {
  // Just in front of the +z goal line into the post at x = -144 (the net is turned half a turn).
  Sweep({-300.0f, 40.0f, 4171.0f}, {-100.0f, 40.0f, 4171.0f});
  ASSERT_TRUE(PUCK_CollideNet(Puck(), &Net(AI_NET_1)));
  EXPECT_EQ(Count(59), 1);
  EXPECT_EQ(Count(98), 0);
  EXPECT_LT(Path()->state.velocity.x, 0.0f) << "it bounced back off the post";
  EXPECT_EQ(Find(59)->args[0], 1) << "moving out on the side it struck";

  Seen().clear();
  // Through the mouth into the back of the net.
  Sweep({0.0f, 40.0f, 4200.0f}, {0.0f, 40.0f, 4400.0f});
  ASSERT_TRUE(PUCK_CollideNet(Puck(), &Net(AI_NET_1)));
  EXPECT_EQ(Count(98), 1);
  EXPECT_EQ(Count(59), 0);
  EXPECT_LT(Path()->Position().z, 4176.0f + 182.0f) << "held inside the net";
}

}  // namespace

namespace {

// A loose puck's life through the frame step: it slides into the boards and
// bounces, rings a post, hangs above the sticks until play stops, flies over
// the glass, and at last the one player within reach takes it; what the puck
// keeps survives a snapshot byte for byte.
class PuckScenario : public PuckNet {
 protected:
  void SetUp() override {
    PuckNet::SetUp();
    for (int kind : {5, 93}) EVENTS_Broadcaster()->AddListener(kind, Record, -1);
    FaceoffLongOver();
    // Everyone far outside the rink but player 3, listed alone for team 0.
    for (int handle = 0; handle < 40; ++handle) Place(handle, -6000.0f, 60.0f * handle);
    MATCH_GetOnIce(0).lists[1].head = 3;
    SKATER_Get(3)->sortLinks[1].next = -1;
    MATCH_GetOnIce(1).lists[1].head = -1;
  }
  void TearDown() override {
    MATCH_GetOnIce(0).lists[1].head = -1;
    PuckNet::TearDown();
  }
  static void Loose(const CFVector3& at, const CFVector3& velocity) {
    Path()->InitPosition(at.x, at.y, at.z);
    Path()->SetVelocity(velocity);
    Path()->SetSpeed(std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z));
    Puck()->SetOwner(-1);
    Puck()->puck.overTheBoards = 0;
    Puck()->fields.frameCountdown = 0;
    g_PlayGlob.rules.pendingWhistle = 0;
    g_PlayGlob.rules.pendingCause = 0;
  }
  // Frames until the event kind is heard, at most limit.
  static int FramesUntil(int kind, int limit) {
    for (int frame = 1; frame <= limit; ++frame) {
      PUCK_Update(Puck());
      if (Count(kind) > 0) return frame;
    }
    return -1;
  }
};

TEST_F(PuckScenario, ALoosePuckBouncesLodgesLeavesAndIsTakenThenSurvivesASnapshot) {
  // Slides across toward the +x boards and comes back off them.
  Loose({1500.0f, 6.0f, -1000.0f}, {40.0f, 0.0f, 0.0f});
  ASSERT_GT(FramesUntil(93, 40), 0);
  EXPECT_LT(Path()->state.velocity.x, 0.0f);
  EXPECT_LE(Path()->Position().x, 2040.0f);
  EXPECT_EQ(Puck()->puck.owner, -1);

  // Along the goal line into the post of the -z net.
  Loose({-300.0f, 30.0f, -4171.0f}, {60.0f, 0.0f, 0.0f});
  ASSERT_GT(FramesUntil(59, 10), 0);
  EXPECT_LT(Path()->state.velocity.x, 0.0f) << "off the post";

  // Held above the sticks (as on a ledge) for 91 frames: cause 5.
  Loose({0.0f, 100.0f, 2000.0f}, {0.0f, 0.0f, 0.0f});
  for (int frame = 1; frame <= 91; ++frame) {
    Path()->InitPosition(0.0f, 100.0f, 2000.0f);
    PUCK_Update(Puck());
  }
  EXPECT_EQ(g_PlayGlob.rules.pendingCause, 5);

  // High and fast at the side glass: over it, cause 10 the next frame.
  Loose({1900.0f, 600.0f, 0.0f}, {200.0f, 0.0f, 0.0f});
  PUCK_Update(Puck());
  EXPECT_EQ(Puck()->puck.overTheBoards, 1);
  PUCK_Update(Puck());
  EXPECT_EQ(g_PlayGlob.rules.pendingCause, 10);
  EXPECT_EQ(Puck()->fields.frameCountdown, PUCK_OUT_OF_PLAY_FRAMES);

  // Dropped loose beside player 3: he takes it and it rides his stick.
  Loose({20.0f, 6.0f, 500.0f}, {0.0f, 0.0f, 0.0f});
  Place(3, 0.0f, 500.0f);
  PUCK_Update(Puck());
  ASSERT_EQ(Puck()->puck.owner, 3);
  PUCK_Update(Puck());
  EXPECT_NEAR(Path()->Position().z, 500.0f + PUCK_CARRY_AHEAD, 1e-2f);

  // The puck's records through a snapshot and back.
  const PuckFields kept = Puck()->puck;
  const PuckTrajectoryFields keptPath = Path()->puck;
  CDesyncChecker stream(8192, 2);
  stream.SetMode(CDesyncChecker::kWrite, nullptr);
  ASSERT_TRUE(Puck()->DumpState(&stream));
  ASSERT_TRUE(Path()->DumpState(&stream));
  Puck()->puck = PuckFields{};
  Path()->ResetState();
  stream.SetMode(CDesyncChecker::kRead, nullptr);
  ASSERT_TRUE(Puck()->DumpState(&stream));
  ASSERT_TRUE(Path()->DumpState(&stream));
  EXPECT_EQ(std::memcmp(&Puck()->puck, &kept, sizeof kept), 0);
  EXPECT_EQ(std::memcmp(&Path()->puck, &keptPath, sizeof keptPath), 0);
}

}  // namespace

namespace {

class PuckSweep : public PuckNet {
 protected:
  void SetUp() override {
    PuckNet::SetUp();
    // Goalie 18's body stands in as a net's frame at centre ice: posts at x = +-144 on z = 0.
    tGoalie& goalie = static_cast<tGoalie&>(Object(18));
    delete goalie.collisionBody;
    goalie.collisionBody = COLLIDE_CreateNetGroup(g_IdentityMatrix4);
    for (int handle = 0; handle < 40; ++handle) Place(handle, -6000.0f, 60.0f * handle);
    MATCH_GetOnIce(0).lists[1].head = 18;
    SKATER_Get(18)->sortLinks[1].next = -1;
    MATCH_GetOnIce(1).lists[1].head = -1;
  }
  void TearDown() override {
    MATCH_GetOnIce(0).lists[1].head = -1;
    PuckNet::TearDown();
  }
};

TEST_F(PuckSweep, AGoaliesStickTakesThePuckOffACarrierOfTheOtherTeamOnly) {
  CCollisionGroup* body = static_cast<tGoalie&>(Object(18)).collisionBody;
  ASSERT_NE(body, nullptr);
  ASSERT_GT(body->itemCount, 0);
  for (int carrier : {3, 22}) {
    // The path from the carrier to the puck crosses the post at x = -144.
    Place(18, -150.0f, 0.0f);
    Place(carrier, -300.0f, 0.0f, 3.14159265f / 2.0f);
    Puck()->SetOwner(-1);
    PUCK_TakePossession(&Object(carrier));
    Path()->InitPosition(-110.0f, 6.0f, 0.0f);
    PUCK_GoalieSweep();
    EXPECT_EQ(Puck()->puck.owner, carrier == 3 ? 3 : 18) << carrier;
    EXPECT_EQ(COLLIDE_PuckBody()->ray.radius, CPuckBody::kRadius) << "the sweep's radius is given back";
  }
  // Farther than 60 from the puck the goalie is not tried.
  Puck()->SetOwner(-1);
  PUCK_TakePossession(&Object(22));
  Path()->InitPosition(-110.0f, 6.0f, 0.0f);
  Place(18, -171.0f, 0.0f);
  PUCK_GoalieSweep();
  EXPECT_EQ(Puck()->puck.owner, 22);
}

}  // namespace

namespace {

// Shots of player 25 (team 1, attacking the +z net while the ends flag is
// clear) into that net through the frame step, with the statistics listeners
// counting: each goal is a shot on goal, and a shot that the goalie in net
// turned on its way in is counted once.
struct GoalPlay {
  const char* name;
  bool goalieInNet;
  bool goalieTouches;
  bool reboundShot;  // the shooter takes the rebound and shoots again
  int shotsOnGoal;
};
void PrintTo(const GoalPlay& play, std::ostream* out) { *out << play.name; }

class PuckGoalStats : public PuckNet, public ::testing::WithParamInterface<GoalPlay> {
 protected:
  void SetUp() override {
    PuckNet::SetUp();
    STATS_RegisterListeners();  // the broadcaster already routes kinds 21 and 22 to them
    FaceoffLongOver();
    g_AD.endsFlag = 0;
    for (int handle = 0; handle < 40; ++handle) Place(handle, -6000.0f, 60.0f * handle);
    MATCH_GetOnIce(1).slots[0] = 38;
  }
  void TearDown() override {
    STATS_UnregisterListeners();
    PuckNet::TearDown();
  }
  static void Shoot() {
    Puck()->SetOwner(-1);
    PUCK_TakePossession(&Object(25));
    Object(25).ReleasePuck(Puck(), 1);
    SHOT_Record().flags = SHOT_FLAG_IN_FLIGHT;
  }
  // The shot meets a body part of goalie 18 head-on and bounces off.
  void GoalieTurnsIt() {
    Path()->InitPosition(0.0f, 20.0f, 4000.0f);
    Path()->SetPosition({0.0f, 20.0f, 4030.0f});
    COLLIDE_PuckBody()->SetContactFrame({0, 20, 4000}, {0, 20, 4030});
    part.id = 0;
    GEOMLIB::CContact* contact = GEOMLIB::GeomLib()->NewContact();
    ASSERT_NE(contact, nullptr);
    contact->shapeB = &part;
    contact->time = 0.5f;
    contact->plane = {0, 0, -1, 0};
    COLLIDE_PuckBody()->contacts.Insert(contact);
    PUCK_HitPlayer(&Object(18));
  }
  // The loose puck slides through the +z net's mouth in one step.
  static void IntoTheNet() {
    Path()->InitPosition(0.0f, 20.0f, 4146.0f);
    Path()->SetVelocity({0.0f, 0.0f, 50.0f});
    Path()->SetSpeed(50.0f);
    PUCK_Update(Puck());
  }
  GEOMLIB::CGeomRay part;
};

TEST_P(PuckGoalStats, EveryGoalIsAShotOnGoalAndATurnedShotIsOne) {
  const GoalPlay& play = GetParam();
  MATCH_GetOnIce(0).slots[0] = play.goalieInNet ? 18 : -1;
  Shoot();
  if (play.goalieTouches) {
    GoalieTurnsIt();
    ASSERT_EQ(Count(PUCK_SHOT_ON_GOAL_KIND), 1) << "the goalie's touch is a shot on goal";
  }
  if (play.reboundShot) Shoot();
  IntoTheNet();
  ASSERT_EQ(Count(22), 1) << "the goal";
  EXPECT_EQ(STATS_TeamWord(1, TEAMSTAT_GOALS), 1);
  EXPECT_EQ(STATS_TeamWord(1, TEAMSTAT_SHOTS_ON_GOAL), play.shotsOnGoal);
  EXPECT_EQ(STATS_TeamWord(0, TEAMSTAT_SHOTS_ON_GOAL), 0);
  EXPECT_EQ(STATS_Read32(STATS_PlayerRecord(25), SKATERSTAT_WORD12) & 0xFF, static_cast<uint32_t>(play.shotsOnGoal));
  EXPECT_EQ(STATS_Read16(STATS_PlayerRecord(18), GOALIESTAT_SHOTS_FACED), play.goalieInNet ? play.shotsOnGoal : 0);
}

INSTANTIATE_TEST_SUITE_P(Plays, PuckGoalStats,
                         ::testing::Values(GoalPlay{"Straight", true, false, false, 1},
                                           GoalPlay{"EmptyNet", false, false, false, 1},
                                           GoalPlay{"OffTheGoalie", true, true, false, 1},
                                           GoalPlay{"Rebound", true, true, true, 2}),
                         [](const ::testing::TestParamInfo<GoalPlay>& info) { return std::string(info.param.name); });

}  // namespace
