/*
 * Plays out shots, passes, dumps and goalie clears in a small game world and checks what they
 * leave behind. A test places skaters, gives one the puck and calls a release; it then reads the
 * puck's owner and trajectory, the shot and release records and the events seen since the last
 * clear. These records are shared global state, so a test that releases more than once puts the
 * shot, the player's busy word or the event list back in between. SHOT_AIRelease and
 * PASS_Immediate let the puck go within the call, while SHOT_PassTo starts an animation and the
 * puck leaves at its release frame. Headings are in radians, with 0 along +z and pi/2 along +x.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "cmn/ai/coach.h"
#include "cmn/ai/listeners/cue_services.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/shots/shot_helpers.h"
#include "cmn/ai/shots/shot_world_fixture.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/teams/team_on_ice.h"

namespace {

// Adds one goalie per team to the shot world, 18 for coach 0 and 38 for coach 1, so that code
// asking a coach for his goalie in net finds one.
class Shooting : public ShotWorld {
 protected:
  void SetUp() override {
    ShotWorld::SetUp();
    MATCH_GetCoach(0).goalieInNet = 18;
    MATCH_GetCoach(1).goalieInNet = 38;
    // The goalies stand in their creases, out of the way.
    for (int goalie : {18, 38}) {
      // The sign of the net's z tells which end he defends, and the 100 is always taken toward
      // centre ice: a net at z = -4176 would put him at -4076.
      const float z = AI_GetDefendedNet(&Object(goalie))->Position().z;
      Place(goalie, 0, z < 0 ? z + 100 : z - 100);
    }
  }
};

TEST_F(Shooting, AComputerCarrierInTheSlotShootsAtTheCurvesSpeedIntoTheMouth) {
  SetCurves(2, 40.0f, 10.0f);  // 70 mph at power 3
  PlaceInAttack(2, 0.0f, 3600.0f);
  GivePuck(2);
  // Full control makes the speed factor 0.2 x 1 + 0.8 = 1, so the curve's 70 mph reaches the
  // record unreduced.
  SKATER_Get(2)->puckControl = 1.0f;
  Seen().clear();
  SHOT_AIRelease(&Object(2), -1);
  EXPECT_EQ(AI_GetPuck()->puck.owner, -1);
  EXPECT_TRUE(SHOT_IsInFlight());
  EXPECT_EQ(SHOT_GetShooter(), &Object(2));
  // The record holds whole units cut toward zero: 70 x 2.3466666 = 164.27 gives 164.
  EXPECT_EQ(SHOT_Record().speed, static_cast<int16_t>(70.0f * 2.3466666f));
  // The computer's aim is replaced by the zone the goalie reading chose.
  EXPECT_GE(SHOT_Record().aim, 0);
  EXPECT_LE(SHOT_Record().aim, 8);
  EXPECT_EQ(SHOT_Record().strength, 1);
  EXPECT_STREQ(SHOT_SpeedText(), "70 MPH");
  // The outcome roll may send the shot wide or off the iron: the target lies
  // at the goal line, and the event says whether it is in the mouth.
  const CFVector3 target = SHOT_Record().target;
  // These bounds are wider than the mouth on purpose. A shot that the roll sends wide or onto the
  // iron must still pass, so only a target far from the net fails here.
  EXPECT_LT(std::fabs(target.x), 240.0f);
  EXPECT_NEAR(std::fabs(target.z), 4176.0f, 240.0f);
  // The mouth is 144 to either side of the middle and 192 high. The flag in the event is compared
  // with this test on the recorded target, so the check holds whichever way the roll falls.
  const bool inMouth = std::fabs(target.x) < 144.0f && target.y >= 0.0f && target.y < 192.0f;
  const SeenShotEvent* shot = Find(SHOT_EVENT_SHOT);
  ASSERT_NE(shot, nullptr);
  const auto record = Payload<ShotEvent>(shot);
  EXPECT_EQ(record.one, 1);
  EXPECT_EQ(record.shooter, 2);
  EXPECT_EQ(record.speed, SHOT_Record().speed);
  EXPECT_EQ(record.onTarget, inMouth ? 1 : 0);
  EXPECT_EQ(record.style, 1);
  const CFVector3 v = PUCKTRJ_Get()->state.velocity;
  const CFVector3 at = Object(2).Position();
  // The dot product on the ice plane is positive when the puck's direction lies within 90 degrees
  // of the line to the target. It checks the direction only, not that the puck arrives.
  EXPECT_GT(v.x * (target.x - at.x) + v.z * (target.z - at.z), 0.0f) << "the puck heads for the target";
  EXPECT_EQ(SHOT_KindWord(&Object(2)), 2);
  EXPECT_EQ(Object(2).Action()->stateWord, 1) << "busy after the release";
}

TEST_F(Shooting, TheSpeedTextFollowsTheUnitsSetting) {
  SetCurves(2, 99.0f, 0.0f);
  PlaceInAttack(2, 0.0f, 3600.0f);
  GivePuck(2);
  SKATER_Get(2)->puckControl = 1.0f;
  SHOT_SetMetricUnits(true);
  SHOT_AIRelease(&Object(2), -1);
  // 99 x 1.6 = 158.4, cut to 158.
  EXPECT_STREQ(SHOT_SpeedText(), "158 KMH");
}

// The holder's puck control takes up to a fifth off the shot's speed and off
// the pass's: speed x (0.2 x control + 0.8).
TEST_F(Shooting, PuckControlScalesTheShotAndThePassSpeed) {
  struct Row {
    float control;
    int shotSpeed;  // 70 mph x (0.2 c + 0.8) x 2.3466666, toward zero
    const char* text;
    float passFactor;
  };
  // The text and the speed are each cut from the unrounded value. At control 0.25 the shot is 70 x
  // 0.85 = 59.5 mph: the text shows 59, while the speed is 59.5 x 2.3466666 = 139.6, so 139.
  // Starting from the cut 59 would give 138.
  const Row rows[] = {{1.0f, 164, "70 MPH", 1.0f},
                      {0.5f, 147, "63 MPH", 0.9f},
                      {0.25f, 139, "59 MPH", 0.85f},
                      {0.0f, 131, "56 MPH", 0.8f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.control);
    SHOT_Clear();
    SHOT_Record().flags = 0;
    SetCurves(2, 40.0f, 10.0f);
    PlaceInAttack(2, 0.0f, 3600.0f);
    // A release leaves the shooter busy, and a busy player cannot release again, so the word is
    // cleared before the shot and again before the pass.
    Object(2).Action()->stateWord = 0;
    GivePuck(2);
    SKATER_Get(2)->puckControl = r.control;
    SHOT_AIRelease(&Object(2), -1);
    EXPECT_EQ(SHOT_Record().speed, r.shotSpeed);
    EXPECT_STREQ(SHOT_SpeedText(), r.text);

    SHOT_Clear();
    Place(2, 0, 0);
    // The receiver stands 1200 straight along heading 0, the heading the pass is given below.
    Place(4, 0, 1200);
    Object(2).Action()->stateWord = 0;
    GivePuck(2);
    SKATER_Get(2)->puckControl = r.control;
    ASSERT_TRUE(PASS_Immediate(&Object(2), CAngle(0.0f), 2));
    // The release record keeps the speed before puck control; the factor shows only in the puck's
    // trajectory. The slider's base speed is the floor: a recorded 105 at control 0 scales to 84,
    // and if the base is higher than that, the base is expected.
    const float wanted = std::fmax(SHOT_ReleaseRecord().speed * r.passFactor, SHOT_PassBaseSpeed(g_GameSetup.data.sliders[2]));
    EXPECT_NEAR(PUCKTRJ_Get()->state.speed, wanted, 0.01f);
  }
}

// A pass's release sounds at the puck: a skater's pass event 104 with
// level, intensity and pan; a goalie's event 82 with its flag 1 as well.
TEST_F(Shooting, APassReleaseSoundsBySkaterOrGoalie) {
  // Stands in for the cue services and keeps each event's id with its number of arguments, which
  // is enough to tell a skater's release from a goalie's.
  struct Sounds : CueServices {
    std::vector<std::pair<int32_t, size_t>> heard;
    void Event(int32_t id, std::initializer_list<int32_t> args) override {
      // Other cues are dropped, because the lists are compared whole and an unrelated sound would
      // make them differ.
      if (id == 82 || id == 104) heard.push_back({id, args.size()});
    }
  } sounds;
  CUE_SetServices(&sounds);
  Place(2, 0, 0);
  Place(4, 0, 1200);
  GivePuck(2);
  ASSERT_TRUE(PASS_Immediate(&Object(2), CAngle(0.0f), 2));
  EXPECT_EQ(sounds.heard, (std::vector<std::pair<int32_t, size_t>>{{104, 3}}));
  sounds.heard.clear();
  SHOT_Clear();
  const float z = AI_GetDefendedNet(&Object(18))->Position().z;
  Place(18, 0, z < 0 ? z + 100 : z - 100);
  // The receiver is 1300 out from the net and the goalie 100, which again leaves 1200 between
  // them.
  Place(2, 0, z < 0 ? z + 1300 : z - 1300);
  GivePuck(18);
  // The heading points up the ice, away from his own net: pi, toward -z, when the net is at
  // positive z, and 0 otherwise.
  ASSERT_TRUE(PASS_Immediate(&Object(18), CAngle(z > 0 ? 3.14159265f : 0.0f), 2));
  EXPECT_EQ(sounds.heard, (std::vector<std::pair<int32_t, size_t>>{{82, 4}}));
  CUE_SetServices(nullptr);
}

TEST_F(Shooting, ReleaseKindsByZoneSendTheirEvents) {
  struct Row {
    float along;
    int event;
    bool inFlight;
  };
  // The distance is measured in the direction of attack from centre ice, so negative values lie in
  // the player's own half. All three releases send the puck off, but only the shot counts as in
  // flight.
  const Row rows[] = {{3600.0f, SHOT_EVENT_SHOT, true}, {0.0f, SHOT_EVENT_DUMP, false}, {-2000.0f, SHOT_EVENT_CLEAR, false}};
  for (const Row& r : rows) {
    SetCurves(2, 60.0f, 0.0f);
    PlaceInAttack(2, 300.0f, r.along);
    Object(2).Action()->stateWord = 0;
    GivePuck(2);
    Seen().clear();
    SHOT_AIRelease(&Object(2), -1);
    EXPECT_EQ(Count(r.event), 1) << r.along;
    EXPECT_EQ(SHOT_IsInFlight(), r.inFlight) << r.along;
    EXPECT_EQ(AI_GetPuck()->puck.owner, -1) << r.along;
    EXPECT_GT(PUCKTRJ_Get()->state.speed, 0.0f) << r.along;
    // Drops the shot the first row left in flight; the later rows expect none, and a dump is
    // refused while one is under way.
    SHOT_Clear();
  }
}

// A computer's shot due from beyond the attacked goal line, where only a
// bank could score, is withheld and he keeps the puck; from the line itself,
// and for a user's player anywhere, the shot goes.
TEST_F(Shooting, AComputerShotDueBeyondTheGoalLineIsWithheld) {
  struct Row {
    float along;
    bool user;
    bool shoots;
  };
  // The goal line is at 4176 and the comparison is strict: 4176 still shoots and 4177 does not.
  const Row rows[] = {{4176.0f, false, true}, {4177.0f, false, false}, {4500.0f, false, false}, {4500.0f, true, true}};
  for (const Row& r : rows) {
    SetCurves(2, 60.0f, 0.0f);
    // Controller -1 marks a computer's player; 0 is a user.
    Skating(2).canSkate.controller = r.user ? 0 : -1;
    PlaceInAttack(2, 300.0f, r.along);
    Object(2).Action()->stateWord = 0;
    GivePuck(2);
    Seen().clear();
    SHOT_AIRelease(&Object(2), -1);
    EXPECT_EQ(Count(SHOT_EVENT_SHOT), r.shoots ? 1 : 0) << r.along << (r.user ? " user" : " computer");
    // A withheld shot must change nothing: no shot event is sent and the puck stays with skater 2.
    EXPECT_EQ(AI_GetPuck()->puck.owner, r.shoots ? -1 : 2) << r.along << (r.user ? " user" : " computer");
    SHOT_Clear();
  }
  // Only a shot is withheld: a dump from there still goes.
  Skating(2).canSkate.controller = -1;
  // The last row left him a user's player, for whom nothing is withheld, so he was made a
  // computer's again before this.
  PlaceInAttack(2, 300.0f, 4500.0f);
  EXPECT_FALSE(SHOT_WithheldBeyondGoalLine(&Object(2), SHOT_KIND_DUMP));
  EXPECT_TRUE(SHOT_WithheldBeyondGoalLine(&Object(2), SHOT_KIND_SHOT));
}

TEST_F(Shooting, AGoalieNextToThePuckSmothersTheShot) {
  SetCurves(2, 60.0f, 0.0f);
  PlaceInAttack(2, 0.0f, 3900.0f);
  GivePuck(2);
  const int team = SKATER_TeamOf(2);
  const int goalie = MATCH_GetCoach(1 - team).goalieInNet;
  ASSERT_GE(goalie, 0);
  // The position is read back because PlaceInAttack takes a distance along the attack, while Place
  // takes rink coordinates.
  const CFVector3 at = Object(2).Position();
  // The goalie stands 60 to the side at the same depth. The puck goes straight into his possession
  // and no shot gets under way.
  Place(goalie, at.x + 60.0f, at.z);
  SHOT_AIRelease(&Object(2), -1);
  EXPECT_EQ(AI_GetPuck()->puck.owner, goalie);
  EXPECT_FALSE(SHOT_IsInFlight());
}

TEST_F(Shooting, ABusyPlayerCannotPassAndTheRecordsStayUnchanged) {
  Place(2, 0, 0);
  Place(4, 0, 1500);
  GivePuck(2);
  // Any release by this player should now be refused, both through the pass choice and through the
  // direct call below.
  Object(2).Action()->stateWord = 1;
  EXPECT_FALSE(SHOT_PassTo(&Object(2), &Object(4)));
  EXPECT_FALSE(SHOT_ReleasePuck(&Object(2), CAngle(0.0f), 3000, 0, &Object(4)));
  // A passer of 0 means that no release has been written, so the refusal came before the record
  // was touched.
  EXPECT_EQ(SHOT_ReleaseRecord().passer, 0u);
  EXPECT_EQ(AI_GetPuck()->puck.owner, 2);
}

// A pass to a receiver skating across: the pass animation plays, the puck
// leaves at the entry's release frame led ahead of the receiver, and it
// comes by the receiver's path.
TEST_F(Shooting, ALedPassReachesAMovingReceiver) {
  Place(2, 0, 0);
  // He starts 600 to the left of the passer's line and faces +x, so he skates across it rather
  // than away from the passer.
  Place(4, -600, 1500, 3.14159265f / 2);
  Traj(4).SetSpeedAndHeading(8.0f, CAngle(3.14159265f / 2));
  GivePuck(2);
  Seen().clear();
  ASSERT_TRUE(SHOT_PassTo(&Object(2), &Object(4)));
  const ReleaseRecord& pass = SHOT_ReleaseRecord();
  EXPECT_EQ(pass.target, 4);
  EXPECT_EQ(pass.passType, PASS_GROUND);
  ASSERT_GE(pass.animation, 0);
  const PassAnimation& entry = PASS_AnimationEntry(pass.animation);
  LocoAnimNode* node = LOCO_GetAnimNode(2);
  EXPECT_EQ(node->animation, entry.animation);
  EXPECT_EQ(Object(2).Action()->stateWord, 1);
  EXPECT_EQ(AI_GetPuck()->puck.owner, 2) << "the puck waits for the release frame";
  // The animation clock is set by hand to the release frame, so one step of the pass animation
  // lets the puck go without running the frames before it.
  node->currentTime = static_cast<float>(entry.releaseFrame);
  PASS_AnimStep(&Object(2));
  EXPECT_EQ(AI_GetPuck()->puck.owner, -1);
  const SeenShotEvent* sent = Find(SHOT_EVENT_PASS);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(Payload<PassEvent>(sent).passer, 2);
  EXPECT_EQ(Payload<PassEvent>(sent).receiver, 4);
  // The receiver becomes his team's puck chaser, so that he goes for the puck while it travels.
  EXPECT_EQ(MATCH_GetCoach(0).OnIce().puckChaser, 4);
  CPuckTrajectory* puck = PUCKTRJ_Get();
  CFVector3 receiver = Object(4).Position();
  // Only the puck is stepped below, so the receiver is moved by hand with the velocity he had at
  // the release.
  const CFVector3 step = Traj(4).state.velocity;
  float best = 1e9f;
  for (int t = 0; t < 90; ++t) {
    puck->StepPhysics();
    puck->Advance();
    receiver = {receiver.x + step.x, 0, receiver.z + step.z};
    const CFVector3 p = puck->Position();
    best = std::fmin(best, std::hypot(p.x - receiver.x, p.z - receiver.z));
  }
  // The limit is 6 x 48 = 288 for the lead beside the receiver, plus 96 of tolerance: 384 in all.
  // The puck is aimed at the lead point and not at his body, so a near-zero distance is not
  // expected.
  EXPECT_LT(best, 6.0f * 48.0f + 96.0f) << "within the lead of the receiver";
}

TEST_F(Shooting, AGoalieClearsWithAFlipOrDumpsFromBehindHisNet) {
  const int team = SKATER_TeamOf(2);
  const int goalie = MATCH_GetCoach(team).goalieInNet;
  ASSERT_GE(goalie, 0);
  Place(goalie, 600, 0);
  GivePuck(goalie);
  SHOT_ClearOrShoot(&Object(goalie));
  EXPECT_EQ(SHOT_ReleaseRecord().passType, PASS_FLIP);
  EXPECT_EQ(SHOT_ReleaseRecord().target, -1);
  // The record's animation is an index into the pass table, not an animation number, so it is
  // looked up first. 112 to 114 are the goalie's entries.
  EXPECT_GE(PASS_AnimationEntry(SHOT_ReleaseRecord().animation).animation, 112);
  EXPECT_LE(PASS_AnimationEntry(SHOT_ReleaseRecord().animation).animation, 114);

  // Behind his goal line near the middle he dumps it toward a corner instead.
  Object(goalie).Action()->stateWord = 0;
  // SHOT_KindWord gives access to the stored word itself. It is cleared along with the busy word
  // so that the second clear starts fresh.
  SHOT_KindWord(&Object(goalie)) = 0;
  // 4300 is past the goal line at 4176, on whichever end he defends.
  const float lineZ = AI_GetDefendedNet(&Object(goalie))->Position().z < 0 ? -4300.0f : 4300.0f;
  Place(goalie, 100, lineZ);
  GivePuck(goalie);
  SHOT_ClearOrShoot(&Object(goalie));
  EXPECT_EQ(SHOT_ReleaseRecord().passType, PASS_GROUND);
  // The cosine is the heading's z part. Its product with lineZ is positive only when the puck is
  // sent further toward his own end.
  EXPECT_GT(std::cos(SHOT_ReleaseRecord().heading.Value()) * lineZ, 0.0f) << "toward the corner on his side";
}

TEST_F(Shooting, AShotRightAfterATeamMatesPassIsAOneTimer) {
  SetCurves(2, 60.0f, 0.0f);
  PlaceInAttack(4, 300.0f, 2000.0f);
  GivePuck(4);
  // Giving 4 the puck and releasing it makes him the last to have played it before 2, which is
  // what the one-timer depends on.
  Object(4).ReleasePuck(AI_GetPuck(), 0);
  PlaceInAttack(2, 0.0f, 3600.0f);
  GivePuck(2);
  Seen().clear();
  SHOT_AIRelease(&Object(2), -1);
  ASSERT_EQ(Count(SHOT_EVENT_RELEASED), 1);
  const SeenShotEvent* oneTimer = Find(SHOT_EVENT_RELEASED);
  ASSERT_NE(oneTimer, nullptr);
  // The event's first word names the player the puck came from on a one-timer, here 4, and
  // otherwise the shooter, as the second half shows.
  EXPECT_EQ(Word(oneTimer, 0), 4);
  EXPECT_TRUE(SHOT_IsOneTimer());

  SHOT_Clear();
  SHOT_Record().flags = 0;
  Object(2).Action()->stateWord = 0;
  // Skater 25 plays for the other side, so the same sequence must not count as a pass to the
  // shooter.
  PlaceInAttack(25, 0.0f, 2000.0f);
  GivePuck(25);
  Object(25).ReleasePuck(AI_GetPuck(), 0);
  GivePuck(2);
  Seen().clear();
  SHOT_AIRelease(&Object(2), -1);
  const SeenShotEvent* released = Find(SHOT_EVENT_RELEASED);
  ASSERT_NE(released, nullptr) << "every shot is a shot released";
  EXPECT_EQ(Word(released, 0), 2) << "the puck came from an opponent: the shooter is named";
  EXPECT_FALSE(SHOT_IsOneTimer());
}

TEST_F(Shooting, AComputerDumpGoesTowardTheCornerWithoutAReceiver) {
  PlaceInAttack(2, 600.0f, 0.0f);
  GivePuck(2);
  SHOT_DumpIn(&Object(2));
  const ReleaseRecord& pass = SHOT_ReleaseRecord();
  EXPECT_EQ(pass.target, -1);
  EXPECT_EQ(pass.passer, SHOT_ObjectWord(&Object(2)));
  const CFVector3 at = Object(2).Position();
  const float cornerX = at.x < 0 ? -1.0f : 1.0f, cornerZ = at.z < 0 ? -1.0f : 1.0f;
  // The sine is the heading's x part and the cosine its z part, so a positive product with each
  // sign means the dump goes toward the corner on the carrier's own side of the ice.
  EXPECT_GT(std::sin(pass.heading.Value()) * cornerX, 0.0f);
  EXPECT_GT(std::cos(pass.heading.Value()) * cornerZ, 0.0f);
  // The busy word is cleared so that only the flight flag can stop the second dump. The passer is
  // zeroed so that any write to the record would show.
  Object(2).Action()->stateWord = 0;
  SHOT_ReleaseRecord().passer = 0;
  SHOT_Record().flags = SHOT_FLAG_IN_FLIGHT;
  SHOT_DumpIn(&Object(2));
  EXPECT_EQ(SHOT_ReleaseRecord().passer, 0u) << "no dump while a shot is in flight";
}

TEST_F(Shooting, AnImmediatePassFindsATeamMateAlongTheHeadingAndReleasesAtOnce) {
  Place(2, 0, 0);
  Place(4, 0, 1200);
  GivePuck(2);
  Seen().clear();
  ASSERT_TRUE(PASS_Immediate(&Object(2), CAngle(0.0f), 2));
  EXPECT_EQ(SHOT_ReleaseRecord().target, 4);
  EXPECT_EQ(SHOT_ReleaseRecord().speed, 105);
  // Unlike SHOT_PassTo, no release frame is awaited: the puck is loose as soon as the call
  // returns.
  EXPECT_EQ(AI_GetPuck()->puck.owner, -1);
  EXPECT_EQ(Count(SHOT_EVENT_PASS), 1);
}

// A fast carrier with a team-mate close behind him, facing him, in the
// attacking half short of the slot, leaves the puck with a drop pass.
TEST_F(Shooting, AFastCarrierDropsThePuckToATeamMateRightBehind) {
  PlaceInAttack(2, 0.0f, 1500.0f);
  const float facing = Traj(2).state.facing.Value();
  const CFVector3 at = Object(2).Position();
  // Subtracting the facing vector times 400 puts the team-mate directly behind the carrier,
  // whichever way he attacks.
  Place(4, at.x - 400.0f * std::sin(facing), at.z - 400.0f * std::cos(facing), facing);  // facing the passer's back
  GivePuck(2);
  Traj(2).SetSpeedAndHeading(35.0f, CAngle(facing));
  ASSERT_TRUE(SHOT_PassTo(&Object(2), &Object(4)));
  EXPECT_EQ(SHOT_ReleaseRecord().passType, PASS_DROP);
  // The puck is left on the ice and not sent to anyone, so no receiver is recorded although 4 was
  // asked for.
  EXPECT_EQ(SHOT_ReleaseRecord().target, -1);
  EXPECT_EQ(SHOT_ReleaseRecord().animation, 4);
  // The expected value also goes through CAngle, so both sides are wrapped the same way before
  // they are compared.
  EXPECT_NEAR(SHOT_ReleaseRecord().heading.Value(), CAngle(facing + 3.14159265f).Value(), 1e-4f);

  Object(2).Action()->stateWord = 0;
  // Only the speed differs from the first pass, so the limit for a drop pass lies between 20 and
  // 35.
  Traj(2).SetSpeedAndHeading(20.0f, CAngle(facing));
  ASSERT_TRUE(SHOT_PassTo(&Object(2), &Object(4)));
  EXPECT_NE(SHOT_ReleaseRecord().passType, PASS_DROP) << "too slow for a drop pass";
  EXPECT_EQ(SHOT_ReleaseRecord().target, 4);
}

}  // namespace
