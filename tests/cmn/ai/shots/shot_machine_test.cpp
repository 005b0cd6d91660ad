#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cmn/ai/on_ice_fixture.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/shots/shot_world_fixture.h"

namespace {

constexpr float kPi = 3.14159265f;

class ShotMachines : public ShotWorld {
 protected:
  void SetUp() override {
    ShotWorld::SetUp();
    machine = SHOTM_Get(2);
    ASSERT_NE(machine, nullptr);
    machine->Run();  // the first run enters the ready state
    PlaceInAttack(2, 0.0f, 3000.0f);
    Animate(2);
  }
  // The player plays some animation far from its end.
  static void Animate(int handle) {
    LocoAnimNode* node = LOCO_GetAnimNode(handle);
    node->animation = 1;
    node->currentTime = 0.0f;
    node->endTime = 30.0f;
  }
  static void NearEnd(int handle) {
    LocoAnimNode* node = LOCO_GetAnimNode(handle);
    node->currentTime = node->endTime - 2.0f;
  }
  // The puck at a distance in the player's octant (0 ahead, 4 behind).
  static void PuckAt(int handle, int octant, float distance = 60.0f) {
    const CFVector3 at = Object(handle).Position();
    const float h = Traj(handle).state.facing.Value() + static_cast<float>(octant) * kPi / 4;
    PUCKTRJ_Get()->InitPosition(at.x + distance * std::sin(h), 0, at.z + distance * std::cos(h));
  }
  void User() { Skating(2).canSkate.controller = 0; }
  // A user's carrier with the puck ahead, armed and winding up.
  void UserWindsUp() {
    User();
    GivePuck(2);
    PuckAt(2, 0);
    machine->Arm();
    machine->Run();
    machine->Run();
  }
  ShotMachine* machine = nullptr;
};

TEST_F(ShotMachines, ASkaterWithoutThePuckNeedsASecondArmSixStepsLater) {
  PuckAt(2, 0);
  machine->Arm();
  EXPECT_EQ(machine->armTime, 0);
  EXPECT_EQ(machine->releaseFlag, 1);
  machine->Run();
  EXPECT_TRUE(machine->IsReady());
  g_ZYVTimer.simClock.SetTime(1979);
  machine->Arm();
  EXPECT_EQ(machine->releaseFlag, 1);
  EXPECT_EQ(machine->armTime, 0) << "the first arm's time is kept";
  g_ZYVTimer.simClock.SetTime(1980);
  machine->Arm();
  EXPECT_EQ(machine->releaseFlag, 0);
}

// The clock may be set anywhere between two arms (a restore, a peer's
// resynchronisation): the span between them is measured without wrapping.
TEST_F(ShotMachines, TheArmDelayHoldsWhereverTheClockIsSetBetweenTwoArms) {
  struct Case {
    int32_t first, second;
    uint8_t releaseFlag;
  };
  constexpr Case kCases[] = {
      {INT32_MAX - 100, INT32_MIN + 100, 1},  // set back across the whole range: no delay has passed
      {INT32_MIN + 100, INT32_MAX - 100, 0},  // set ahead across the whole range
      {INT32_MAX - 1980, INT32_MAX, 0},       // the delay ends at the top of the range
      {INT32_MIN, INT32_MIN + 1979, 1},
  };
  PuckAt(2, 0);
  for (const Case& c : kCases) {
    machine->armTime = -1;
    machine->releaseFlag = 1;
    g_ZYVTimer.simClock.SetTime(c.first);
    machine->Arm();
    g_ZYVTimer.simClock.SetTime(c.second);
    machine->Arm();
    EXPECT_EQ(machine->releaseFlag, c.releaseFlag) << c.first << " then " << c.second;
  }
}

TEST_F(ShotMachines, ACarrierWindsUpAtOnceAndAUserWithoutThePuckLoads) {
  User();
  GivePuck(2);
  PuckAt(2, 0);
  machine->Arm();
  EXPECT_EQ(machine->releaseFlag, 0);
  machine->Run();
  machine->Run();
  EXPECT_EQ(machine->current, &SHOTM_WindUp());
  const int windUp = LOCO_GetAnimNode(2)->animation;
  EXPECT_TRUE(windUp == 248 || windUp == 250) << windUp;

  ShotMachine* loader = SHOTM_Get(4);
  loader->Run();
  PlaceInAttack(4, 300.0f, 2800.0f);
  Animate(4);
  Skating(4).canSkate.controller = 1;
  PuckAt(4, 0, 400.0f);
  loader->Arm();
  g_ZYVTimer.simClock.SetTime(1980);
  loader->Arm();
  loader->Run();
  loader->Run();
  EXPECT_EQ(loader->current, &SHOTM_Load());
  EXPECT_EQ(LOCO_GetAnimNode(4)->animation, 546);
}

TEST_F(ShotMachines, AWindUpEndingWithThePuckBehindGoesThroughTheUnloadBackToReady) {
  UserWindsUp();
  ASSERT_EQ(machine->current, &SHOTM_WindUp());
  PuckAt(2, 4);
  NearEnd(2);
  machine->Run();  // the wind-up asks for the load
  machine->Run();  // the carrier's load animation is 0 for octant 4: the unload
  EXPECT_EQ(machine->current, &SHOTM_Unload());
  EXPECT_EQ(LOCO_GetAnimNode(2)->animation, 273);
  machine->Run();
  EXPECT_EQ(machine->current, &SHOTM_Unload()) << "the unload plays to its end";
  NearEnd(2);
  machine->Run();
  machine->Run();
  EXPECT_TRUE(machine->IsReady());
}

TEST_F(ShotMachines, AHoldGivesUpOnTheThirdReleaseStep) {
  UserWindsUp();
  PuckAt(2, 6);
  NearEnd(2);
  machine->Run();
  machine->Run();
  ASSERT_EQ(machine->current, &machine->windUpHold);
  EXPECT_EQ(LOCO_GetAnimNode(2)->animation, 249);
  for (int step = 0; step < 5; ++step) machine->Run();
  EXPECT_EQ(machine->current, &machine->windUpHold) << "a held button keeps the hold";
  EXPECT_EQ(machine->windUpHold.counter, 0);
  SHOT_RequestOneTimer(&Object(2), 0);
  EXPECT_EQ(machine->releaseFlag, 1);
  machine->Run();
  machine->Run();
  EXPECT_EQ(machine->current, &machine->windUpHold);
  EXPECT_EQ(machine->windUpHold.counter, 2);
  machine->Run();  // the third step gives up
  machine->Run();
  EXPECT_TRUE(machine->IsReady());
  EXPECT_EQ(machine->windUpHold.counter, 0) << "leaving resets the counter";
}

TEST_F(ShotMachines, LosingThePuckOrThePlayEndsEveryState) {
  struct Cause {
    const char* name;
    void (*apply)(ShotMachines&);
  };
  const Cause causes[] = {
      {"an opponent gains the puck", [](ShotMachines&) { GivePuck(25); }},
      {"the player may not play the puck", [](ShotMachines&) { Object(2).fields.frameCountdown = 5; }},
      {"no animation", [](ShotMachines&) { LOCO_GetAnimNode(2)->animation = -1; }},
  };
  for (const Cause& cause : causes) {
    for (int state = 0; state < 2; ++state) {
      machine->Request(&SHOTM_Ready());
      machine->Run();
      Object(2).fields.frameCountdown = 0;
      Animate(2);
      UserWindsUp();
      if (state == 1) {
        PuckAt(2, 6);
        NearEnd(2);
        machine->Run();
        machine->Run();
      }
      ShotState* running = machine->current;
      ASSERT_FALSE(machine->IsReady()) << cause.name;
      cause.apply(*this);
      machine->Run();
      machine->Run();
      EXPECT_TRUE(machine->IsReady()) << cause.name << " in " << running->Name();
    }
  }
}

TEST_F(ShotMachines, WindUpAndLoadAnimationsFollowTheOctants) {
  GivePuck(2);
  PuckAt(2, 0);
  const int load[8] = {267, 267, 267, 267, 0, 0, 0, 0};
  for (int o = 0; o < 8; ++o) {
    PuckAt(2, o);
    EXPECT_EQ(SHOTM_LoadAnimation(&Object(2)), load[o]) << o;
  }
  SKATER_ReleasePuck();
  AI_GetPuck()->SetOwner(-1);
  const int loose[8] = {546, 546, 239, 239, 239, 0, 0, 546};
  for (int o = 0; o < 8; ++o) {
    PuckAt(2, o, 300.0f);
    EXPECT_EQ(SHOTM_LoadAnimation(&Object(2)), loose[o]) << o;
  }
  EXPECT_FLOAT_EQ(SHOTM_ReleaseScale(0), 0.88f);
  EXPECT_FLOAT_EQ(SHOTM_ReleaseScale(3), 1.0f);
  EXPECT_FLOAT_EQ(SHOTM_ReleaseScale(7), 1.12f);
}

TEST_F(ShotMachines, TheReleaseAssessmentReadsTheZoneAndTheMasks) {
  RoleRecord* role = SKATER_GetRole(2);
  ReleaseAssessment r;
  role->ownZ = 500.0f;
  role->outerMask = 0x10;
  ShotMachine::RateRelease(&r, &Object(2));
  EXPECT_EQ(r.kind, 1);
  EXPECT_FLOAT_EQ(r.value, 0.45f);
  role->outerMask = 0;
  role->ownX = 2000.0f;
  r = {};
  ShotMachine::RateRelease(&r, &Object(2));
  EXPECT_EQ(r.kind, 1);
  EXPECT_FLOAT_EQ(r.value, 0.35f);
  role->ownX = 0.0f;
  r = {};
  ShotMachine::RateRelease(&r, &Object(2));
  EXPECT_EQ(r.kind, 0) << "left as it is";
  role->ownZ = 3000.0f;
  r = {};
  ShotMachine::RateRelease(&r, &Object(2));
  EXPECT_TRUE(r.kind == 1 || r.kind == 2);
}

}  // namespace

namespace {

// The computer's carrier in the slot: armed, he winds up; the hold then
// releases at once, and while no solver shot move can start the hold gives
// up after its three steps and the machine is ready again.
TEST_F(ShotMachines, AComputerCarrierInTheSlotWindsUpAndHoldsForTheRelease) {
  SetCurves(2, 60.0f, 5.0f);
  GivePuck(2);
  PuckAt(2, 0);
  SHOT_MachineShot(&Object(2));
  EXPECT_EQ(machine->releaseFlag, 0);
  machine->Run();
  machine->Run();
  ASSERT_EQ(machine->current, &SHOTM_WindUp());
  PuckAt(2, 6);
  NearEnd(2);
  machine->Run();
  machine->Run();
  ASSERT_EQ(machine->current, &machine->windUpHold);
  EXPECT_EQ(machine->releaseFlag, 1) << "the computer releases on entering a hold";
  machine->Run();
  machine->Run();
  machine->Run();
  EXPECT_TRUE(machine->IsReady());
  EXPECT_EQ(AI_GetPuck()->puck.owner, 2) << "the machine never releases the puck itself";
}

// A computer carrier winding up who skates beyond the attacked goal line,
// where his release could go in only off a bank, gives up the wind-up; on
// the line he keeps it, and a user's carrier keeps it anywhere.
TEST_F(ShotMachines, AComputerCarrierBeyondTheGoalLineGivesUpHisWindUp) {
  struct Row {
    float along;
    bool user;
    bool keeps;
  };
  const Row rows[] = {{4176.0f, false, true}, {4177.0f, false, false}, {4600.0f, false, false}, {4600.0f, true, true}};
  for (const Row& r : rows) {
    machine->Request(&SHOTM_Ready());
    machine->Run();
    Skating(2).canSkate.controller = r.user ? 0 : -1;
    PlaceInAttack(2, 300.0f, 3000.0f);
    Animate(2);
    GivePuck(2);
    PuckAt(2, 0);
    machine->Arm();
    machine->Run();
    machine->Run();
    ASSERT_EQ(machine->current, &SHOTM_WindUp()) << r.along;
    PlaceInAttack(2, 300.0f, r.along);
    PuckAt(2, 0);
    machine->Run();
    machine->Run();
    EXPECT_EQ(machine->current == &SHOTM_WindUp(), r.keeps) << r.along << (r.user ? " user" : " computer");
    EXPECT_EQ(AI_GetPuck()->puck.owner, 2) << r.along;
  }
}

TEST_F(ShotMachines, ACarrierLosingThePuckLeavesHisWindUp) {
  UserWindsUp();
  ASSERT_EQ(machine->current, &SHOTM_WindUp());
  Object(2).ReleasePuck(AI_GetPuck(), 0);
  EXPECT_EQ(machine->next, &SHOTM_Ready());
  machine->Run();
  EXPECT_TRUE(machine->IsReady());
}

// The director runs the machines of the skaters in both teams' chains only.
TEST_F(ShotMachines, TheDirectorRunsTheMachinesOfThePlayersOnTheIce) {
  ONICE_StartMatch();
  SKATER_RebuildLists();
  ROLE_SortTeamLists(&MATCH_GetCoach(0));
  std::vector<int> chain;
  for (int h = SHOT_PlayerChainFirst(0); h >= 0 && chain.size() < 8; h = SHOT_PlayerChainNext(h)) chain.push_back(h);
  EXPECT_GE(chain.size(), 5u);
  int onIce = -1, benched = -1;
  for (int h = 0; h < 18; ++h) {
    const bool in = std::find(chain.begin(), chain.end(), h) != chain.end();
    if (in && onIce < 0) onIce = h;
    if (!in && benched < 0) benched = h;
  }
  ASSERT_GE(onIce, 0);
  ASSERT_GE(benched, 0);
  for (int h : {onIce, benched}) {
    SHOTM_Get(h)->Run();
    PlaceInAttack(h, 0.0f, 3000.0f);
    Animate(h);
    Skating(h).canSkate.controller = 0;
    SHOTM_Get(h)->releaseFlag = 0;
  }
  GivePuck(onIce);
  PuckAt(onIce, 0);
  DIR_RunShotMachines();
  DIR_RunShotMachines();
  EXPECT_EQ(SHOTM_Get(onIce)->current, &SHOTM_WindUp());
  EXPECT_TRUE(SHOTM_Get(benched)->IsReady());
  EXPECT_EQ(SHOTM_Get(benched)->releaseFlag, 0) << "never run";
}

}  // namespace
