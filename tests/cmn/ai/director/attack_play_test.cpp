// The computer's attack in a live match: a carrier alone in the attacking
// zone shoots within half a second, and whole exhibitions see both teams shoot
// and complete passes. Each match plays in a child process of its own, as
// the whole-match tests do.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "cmn/ai/ai_objects.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/prediction/puck_predictor.h"
#include "cmn/ai/puck/puck_pickup.h"
#include "cmn/ai/puck/puck_possession.h"
#include "cmn/ai/shots/shooting.h"
#include "cmn/ai/shots/shot_helpers.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/shots/shot_machine.h"
#include "cmn/ai/solver/solver_data.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_world.h"
#include "exhibition_match.h"
#include "platform/math/math_constants.h"
#include "platform/runtime/print.h"
#include "puck_at_rest.h"
#include "match_scene.h"

namespace {

constexpr int kShotSteps = 20;  // half a second of play
constexpr int kScenes = 20;

void Place(CAIObject* object, float x, float z, float facing, float speed) {
  if (CAITrajectory* t = AITRAJ_Get(object->Handle())) {
    t->InitPosition(x, 0.0f, z);
    t->state.facing = t->state.previousFacing = t->state.heading = CAngle(facing);
    t->SetSpeedAndHeading(speed, CAngle(facing));
  }
  object->SetPosition({x, 0.0f, z});
}

// Steps until play has been live for a second.
bool WaitForLivePlay() {
  int live = 0;
  for (int step = 0; step < kWaitSteps && !ExhibitionMatch_Over(); ++step) {
    ExhibitionMatch_Step();
    live = GAMEFLOW_IsPlayLive() ? live + 1 : 0;
    if (live >= 40) return true;
  }
  return false;
}

CAIObject* SlotObject(int team, int slot) {
  const Skater* record = MATCH_GetOnIce(team).SlotPlayer(slot);
  return record ? AI_GetObject(record->handle) : nullptr;
}

// Everyone but the named player and the goalies stands beyond the far blue
// line of team 0's attack, out of the play.
void ClearTheIce(float attackSign, const CAIObject* keep) {
  for (int team = 0; team < 2; ++team)
    for (int slot = ONICE_GOALIE_SLOT + 1; slot < ONICE_SLOTS; ++slot) {
      CAIObject* other = SlotObject(team, slot);
      if (!other || other == keep) continue;
      Place(other, static_cast<float>(slot * 2 + team) * 150.0f - 900.0f, -attackSign * 1800.0f, 0.0f, 0.0f);
    }
}

// The shooter's puck left his stick as a shot on goal.
bool ShotBy(const CAIObject* shooter) {
  const ShotRecord& shot = SHOT_Record();
  return (shot.flags & SHOT_FLAG_IN_FLIGHT) && shot.shooter == SHOT_ObjectWord(shooter);
}

struct SceneCount {
  bool played = false;
  int scenes = 0;
  int shots = 0;
};

// A computer carrier of team 0 alone in the zone, outside the slot where
// holding the puck scores best, the puck on his stick: within half a second
// the puck leaves his stick as a shot.
SceneCount ShootFromTheZone(uint32_t seed) {
  SceneCount count;
  if (!ExhibitionMatch_Start(seed, EXHIBITION_GOLDEN_TIE_BREAK, 0)) return count;
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> across(900.0f, 1600.0f), out(900.0f, 1600.0f);
  for (int scene = 0; scene < kScenes; ++scene) {
    if (!WaitForLivePlay()) return count;
    CAIObject* shooter = SlotObject(0, 1);  // the line on the ice changes
    if (!shooter) return count;
    const float netZ = AI_GetAttackedNet(shooter)->Position().z;
    const float sign = netZ > 0.0f ? 1.0f : -1.0f;
    const float x = (scene % 2 ? 1.0f : -1.0f) * across(random), z = netZ - sign * out(random);
    ClearTheIce(sign, shooter);
    Place(shooter, x, z, std::atan2(-x, netZ - z), 10.0f);
    const CFVector3 puckAt{x, 0.0f, z + sign * 40.0f};
    PlacePuckAtRest(puckAt);
    PUCK_TakePossession(shooter);
    PlacePuckAtRest(puckAt);
    ++count.scenes;
    for (int step = 0; step < kShotSteps && !ExhibitionMatch_Over(); ++step) {
      ExhibitionMatch_Step();
      if (ShotBy(shooter)) {
        ++count.shots;
        break;
      }
    }
  }
  count.played = true;
  ExhibitionMatch_End();
  return count;
}

TEST(AttackPlay, AComputerCarrierAloneInTheZoneShootsWithinHalfASecond) {
  SceneCount count;
  ASSERT_TRUE(ExhibitionMatch_RunInChild(&count, [] { return ShootFromTheZone(3); }));
  ASSERT_TRUE(count.played);
  std::printf("%d of %d carriers shot\n", count.shots, count.scenes);
  EXPECT_GE(count.shots, count.scenes * 3 / 4);
}

// The carrier's along coordinate toward the net he attacks.
float AlongOf(const CAIObject* player) {
  const float z = player->Position().z;
  return AI_GetAttackedNet(player)->Position().z < 0.0f ? -z : z;
}

struct SwingCount {
  bool played = false;
  int swings = 0;  // scenes whose solver shot move started at once
  int shots = 0;
  int shotsBeyond = 0;
  int kept = 0;  // the carrier still had the puck when the scene ended
};

constexpr int kSwingScenes = 8;
constexpr int kSwingSteps = 30;

bool SwingsAShot(const CAIObject* player) {
  const SolverAnimData* move = static_cast<const tPlayer*>(player)->actionRecord;
  return move && move->moveClass == SOLVER_SHOT_MOVE;
}

// A computer carrier of team 0 beside the attacked net, 120 short of its goal
// line, skates toward the end boards at the given speed with the puck on his
// stick, and his shot machine releases at once. A scene counts when the
// solver found him a shot move on that first step.
SwingCount SwingNearTheGoalLine(uint32_t seed, float speed) {
  SwingCount count;
  if (!ExhibitionMatch_Start(seed, EXHIBITION_GOLDEN_TIE_BREAK, 0)) return count;
  for (int scene = 0; scene < kSwingScenes; ++scene) {
    if (!WaitForLivePlay()) return count;
    CAIObject* shooter = SlotObject(0, 1);
    if (!shooter) return count;
    const float sign = AI_GetAttackedNet(shooter)->Position().z > 0.0f ? 1.0f : -1.0f;
    const float x = (scene % 2 ? 1.0f : -1.0f) * 480.0f, z = sign * (kGoalLine - 120.0f);
    ClearTheIce(sign, shooter);
    Place(shooter, x, z, sign > 0.0f ? 0.0f : kPi, speed);
    const CFVector3 puckAt{x, 0.0f, z + sign * 40.0f};
    PlacePuckAtRest(puckAt);
    PUCK_TakePossession(shooter);
    PlacePuckAtRest(puckAt);
    ShotMachine* machine = SHOTM_Get(shooter->Handle());
    machine->Request(&machine->windUpHold);
    ExhibitionMatch_Step();
    if (!SwingsAShot(shooter)) continue;
    ++count.swings;
    for (int step = 0; step < kSwingSteps && !ExhibitionMatch_Over(); ++step) {
      if (ShotBy(shooter)) {
        ++count.shots;
        count.shotsBeyond += AlongOf(shooter) > kGoalLine;
        break;
      }
      ExhibitionMatch_Step();
    }
    count.kept += AI_GetPuck()->puck.owner == shooter->Handle();
  }
  count.played = true;
  ExhibitionMatch_End();
  return count;
}

// Fast, the carrier glides over the goal line before his swing's release
// frame: he keeps the puck instead of shooting from beyond it. Slow, the
// same swing shoots from in front of the line.
TEST(AttackPlay, AComputerSwingThatCrossesTheGoalLineKeepsThePuck) {
  struct Row {
    float speed;
    bool shoots;
  };
  for (const Row& r : {Row{36.0f, false}, Row{2.0f, true}}) {
    SwingCount count;
    ASSERT_TRUE(ExhibitionMatch_RunInChild(&count, [&] { return SwingNearTheGoalLine(4, r.speed); }));
    ASSERT_TRUE(count.played);
    std::printf("speed %.0f: %d swings, %d shots (%d beyond), %d kept\n", r.speed, count.swings, count.shots,
                count.shotsBeyond, count.kept);
    std::fflush(stdout);
    ASSERT_GE(count.swings, kSwingScenes / 2) << r.speed;
    EXPECT_EQ(count.shotsBeyond, 0) << r.speed;
    EXPECT_EQ(count.shots, r.shoots ? count.swings : 0) << r.speed;
    EXPECT_EQ(count.kept, r.shoots ? 0 : count.swings) << r.speed;
  }
}

struct ChaseScenes {
  bool played = false;
  int scenes = 0;
  int fast = 0;     // the chaser came near his maximum speed
  int reached = 0;  // the chaser came within pickup reach of the puck, or took it
};

constexpr int kChaseSteps = 160;  // four seconds of play
constexpr float kNearTopSpeed = 0.8f;

// A loose puck at rest 3000 units ahead of a computer skater standing still,
// everyone else far behind him: he gets up to speed and reaches it within
// four seconds.
ChaseScenes ChaseALoosePuck(uint32_t seed) {
  ChaseScenes count;
  if (!ExhibitionMatch_Start(seed, EXHIBITION_GOLDEN_TIE_BREAK, 0)) return count;
  for (int scene = 0; scene < 8; ++scene) {
    if (!WaitForLivePlay()) return count;
    CAIObject* chaser = SlotObject(0, 1 + scene % 5);
    if (!chaser) return count;
    const float sign = AI_GetAttackedNet(chaser)->Position().z > 0.0f ? 1.0f : -1.0f;
    if (const int owner = AI_GetPuck()->puck.owner; owner >= 0) AI_GetObject(owner)->ReleasePuck(AI_GetPuck(), 0);
    ClearTheIce(sign, chaser);
    const float x = (scene % 2 ? 1.0f : -1.0f) * 400.0f;
    Place(chaser, x, -sign * 300.0f, sign > 0.0f ? 0.0f : kPi, 0.0f);
    const CFVector3 placed{x * 0.5f, 0.0f, sign * 2700.0f};
    PlacePuckAtRest(placed);
    float fastest = 0.0f, topSpeed = 0.0f;
    bool chased = false, reached = false;
    for (int step = 0; step < kChaseSteps && !reached && !ExhibitionMatch_Over() && GAMEFLOW_IsPlayLive(); ++step) {
      ExhibitionMatch_Step();
      chased = chased || MATCH_GetOnIce(0).puckChaser == chaser->Handle();
      fastest = std::fmax(fastest, AITRAJ_Get(chaser->Handle())->Speed());
      topSpeed = std::fmax(topSpeed, TACTICIAN_Get(chaser->Handle())->fields.maxSpeed);
      const CFVector3 at = chaser->Position(), puck = AI_GetPuck()->Position();
      reached = AI_GetPuck()->puck.owner == chaser->Handle() ||
                std::hypot(at.x - puck.x, at.z - puck.z) <= PUCK_PICKUP_REACH;
    }
    // A line change under way can leave a nearer player off the slots: the
    // scene counts when he was his team's chaser and nobody else played the puck.
    const int owner = AI_GetPuck()->puck.owner;
    const CFVector3 puck = AI_GetPuck()->Position();
    const bool moved = std::hypot(puck.x - placed.x, puck.z - placed.z) > PUCK_PICKUP_REACH;
    if (!chased || (owner != chaser->Handle() && (owner >= 0 || moved))) continue;
    ++count.scenes;
    count.fast += fastest >= kNearTopSpeed * topSpeed;
    count.reached += reached;
  }
  count.played = true;
  ExhibitionMatch_End();
  return count;
}

TEST(AttackPlay, AStillSkaterRunsDownALoosePuckFarAhead) {
  ChaseScenes count;
  ASSERT_TRUE(ExhibitionMatch_RunInChild(&count, [] { return ChaseALoosePuck(2); }));
  ASSERT_TRUE(count.played);
  std::printf("%d of %d chasers near their maximum speed, %d reached the puck\n", count.fast, count.scenes,
              count.reached);
  ASSERT_GE(count.scenes, 4);
  EXPECT_EQ(count.fast, count.scenes);
  EXPECT_EQ(count.reached, count.scenes);
}

// What the general channel names in a whole match, by team.
struct MatchCount {
  int steps = -1;
  int shots[2] = {};
  int passes[2] = {};
  int completed[2] = {};
  int shotsBeyond = 0;  // shot moves started beyond the attacked goal line
  int releasedBeyond = 0;  // shots whose puck left the stick beyond it
};

MatchCount* counting = nullptr;

void countLine(int channel, const char* text) {
  if (!counting || channel != PRINT_GENERAL) return;
  int player = -1, passer = -1, target = -1, taker = -1;
  char outcome[16] = {};
  // The launch line names dumps and clears too: only "shoots from" is a shot.
  if (std::sscanf(text, "SHOT_LaunchPuck - player %d shoots from", &player) == 1 && std::strstr(text, " shoots from ")) {
    if (const int team = SKATER_TeamOf(player); team >= 0) ++counting->shots[team];
    if (const CAIObject* shooter = AI_GetObject(player); shooter && AlongOf(shooter) > kGoalLine)
      ++counting->releasedBeyond;
  } else if (std::sscanf(text, "ShotMachine - player %d starts a shot move", &player) == 1) {
    if (const RoleRecord* role = SKATER_GetRole(player); role && SHOT_BeyondGoalLine(role->ownZ)) ++counting->shotsBeyond;
  } else if (std::sscanf(text, "PASS_Release - player %d lets the pass go to %d", &player, &target) == 2 &&
             target >= 0) {
    if (const int team = SKATER_TeamOf(player); team >= 0) ++counting->passes[team];
  } else if (std::sscanf(text, "SHOT_OnPuckGained - %d takes the pass of %d to %d: %15s", &taker, &passer, &target,
                         outcome) == 4 &&
             std::strcmp(outcome, "completed") == 0) {
    if (const int team = SKATER_TeamOf(passer); team >= 0) ++counting->completed[team];
  }
}

MatchCount PlayHere(uint32_t seed) {
  MatchCount counts;
  PRINT_reset();
  PRINT_installdevice(kTextDevice, "attackplay", countLine);
  PRINT_setdevice(PRINT_DEVICE_CONSOLE, false);
  PRINT_setdevice(kTextDevice, true);
  PRINT_setchannel(PRINT_GENERAL, true);
  counting = &counts;
  if (ExhibitionMatch_Start(seed, EXHIBITION_GOLDEN_TIE_BREAK, kPeriodSeconds)) counts.steps = ExhibitionMatch_Play();
  counting = nullptr;
  ExhibitionMatch_End();
  PRINT_reset();
  return counts;
}

// Eight matches of 60-second periods: each computer team shoots about once
// or twice a match (at most ten times), never starting or releasing a shot
// beyond the attacked goal line, and completes passes.
TEST(AttackPlay, BothComputerTeamsShootAndCompletePassesInMatches) {
  constexpr uint32_t kSeeds = 8;
  MatchCount sum;
  ASSERT_TRUE(ExhibitionMatch_PlaySeeds<MatchCount>(kSeeds, PlayHere, [&](uint32_t seed, const MatchCount& counts) {
    EXPECT_GT(counts.steps, 0) << "seed " << seed;
    for (int team = 0; team < 2; ++team) {
      sum.shots[team] += counts.shots[team];
      sum.passes[team] += counts.passes[team];
      sum.completed[team] += counts.completed[team];
    }
    sum.shotsBeyond += counts.shotsBeyond;
    sum.releasedBeyond += counts.releasedBeyond;
  }));
  for (int team = 0; team < 2; ++team) {
    std::printf("team %d in %u matches: %d shots, %d passes, %d completed\n", team, kSeeds, sum.shots[team],
                sum.passes[team], sum.completed[team]);
    EXPECT_GE(sum.shots[team], static_cast<int>(kSeeds) / 2) << "team " << team;
    EXPECT_LE(sum.shots[team], 10 * static_cast<int>(kSeeds)) << "team " << team;
    EXPECT_GT(sum.completed[team], 0) << "team " << team;
  }
  EXPECT_EQ(sum.shotsBeyond, 0) << "no computer carrier starts a shot beyond the attacked goal line";
  EXPECT_EQ(sum.releasedBeyond, 0) << "no computer shot leaves the stick beyond the attacked goal line";
}

}  // namespace

namespace {

struct ChaseCount {
  bool played = false;
  int chasingSteps = 0;
  int stalls = 0;        // a skating receiver's speed fell from above 5 to 0 in one step
  int overspeeds = 0;    // a skating player faster than the match's top speed, raised by his team's sprint factor
};

bool Skating(const CLocomotion* loco) {
  return loco && (loco->InState(LOCO_STRIDE) || loco->InState(LOCO_COAST));
}

// Two periods of a match: every skater striding or coasting keeps within the
// match's top speed (a sprinter's within it times his team's sprint factor),
// and a pass's receiver skating after it keeps
// skating instead of stopping dead every few steps.
ChaseCount ChaseInMatch(uint32_t seed) {
  ChaseCount count;
  if (!ExhibitionMatch_Start(seed, EXHIBITION_GOLDEN_TIE_BREAK, kPeriodSeconds)) return count;
  float lastSpeed[AI_WORLD_PLAYERS] = {};
  for (int step = 0; step < 40 * 2 * kPeriodSeconds && !ExhibitionMatch_Over(); ++step) {
    ExhibitionMatch_Step();
    const CAIObject* receiver = SHOT_HasTargetPlayer() ? SHOT_GetTargetPlayer() : nullptr;
    for (int handle = 0; handle < AI_WORLD_PLAYERS; ++handle) {
      const CAITrajectory* t = AITRAJ_Get(handle);
      const CTactician* tactician = TACTICIAN_Get(handle);
      const CAIObject* object = AI_GetObject(handle);
      if (!t || !tactician || !object || object->Kind() != AI_KIND_SKATER) continue;
      const float speed = t->Speed(), before = lastSpeed[handle];
      lastSpeed[handle] = speed;
      if (!GAMEFLOW_IsPlayLive() || !Skating(AI_GetLocomotion(object))) continue;
      // A sprinter's maximum may grow by his team's sprint factor, never more.
      const float sprint = std::fmax(1.0f, SLIDERS_GetTeamFactorC(object->fields.teamIndex));
      if (speed > g_LocoSpeedLimits.topSpeed * sprint + 0.5f) ++count.overspeeds;
      if (object != receiver) continue;
      ++count.chasingSteps;
      if (before > 5.0f && speed == 0.0f) ++count.stalls;
    }
  }
  count.played = true;
  ExhibitionMatch_End();
  return count;
}

TEST(AttackPlay, AReceiverSkatingAfterAPassKeepsHisSpeed) {
  ChaseCount count;
  ASSERT_TRUE(ExhibitionMatch_RunInChild(&count, [] { return ChaseInMatch(1); }));
  ASSERT_TRUE(count.played);
  EXPECT_GT(count.chasingSteps, 40) << "receivers skated after passes";
  EXPECT_EQ(count.stalls, 0);
  EXPECT_EQ(count.overspeeds, 0);
}

}  // namespace
