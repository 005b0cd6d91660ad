// Shots at a goalie in a live match, through the whole save path: the shot
// is read, a save animation is scheduled, the goalie's figure plays it, his
// collision body follows the pose and the puck's physics meets it or not.
// Seeded shots at each net zone against a goalie rated 60 and 95 should give
// save fractions a player would believe, the better goalie saving more, and
// a shot the goalie is to stop should meet his body, also from the wide and
// far spots matches release their shots from, at either end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>

#include "cmn/ai/goalie/goalie_save.h"
#include "cmn/ai/goalie/goalie_shot.h"
#include "cmn/ai/goalie/goalie_shot_watch.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/prediction/puck_predictor.h"
#include "cmn/ai/puck/puck_physics.h"
#include "cmn/ai/puck/puck_possession.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/goalie.h"
#include "exhibition_match.h"
#include "puck_at_rest.h"
#include "match_scene.h"

namespace {

constexpr int kShotsPerZone = 12;
constexpr uint32_t kSeed = 11;
constexpr int kFlightSteps = 60;

// Where shots leave the stick in matches (x, and how far out from the goal
// line): wide and far, so that the flight outlasts the save animation's lead
// and the goalie is still stepping toward his arc point when he reads it.
struct ShotSpot {
  float x;
  float out;
};
constexpr ShotSpot kMatchSpots[] = {{1839, 2499}, {-1331, 1302}, {-1906, 1884}};

// What the shots at one goalie came to, by zone.
struct ZoneCount {
  int shots = 0;
  int saves = 0;      // the puck met the goalie
  int goals = 0;      // the puck crossed the goal line inside the mouth first
  int toStop = 0;     // read as stopped, with a save animation scheduled
  int toStopMet = 0;  // ... and the puck met the goalie
  float drift = 0.0f;  // how far the goalie moved from the read to the closest pass, over the shots to stop
  int latest = 0;         // to stop, timed to the last bucket its save's record covers, the puck passing
                          // closest by two steps after the timed one
  int latestPlaying = 0;  // ... and the puck met him or passed while the save still played

  ZoneCount& operator+=(const ZoneCount& o) {
    shots += o.shots, saves += o.saves, goals += o.goals, toStop += o.toStop, toStopMet += o.toStopMet;
    drift += o.drift, latest += o.latest, latestPlaying += o.latestPlaying;
    return *this;
  }
};
struct Tally {
  bool played = false;
  ZoneCount zones[GOALIE_ZONES];
};

void PlaceObject(CAIObject* object, float x, float z) {
  if (CAITrajectory* t = AITRAJ_Get(object->Handle())) {
    t->InitPosition(x, 0.0f, z);
    t->SetVelocity({0, 0, 0});
  }
  object->SetPosition({x, 0.0f, z});
}

// The last bucket of a coverage record that holds a save span; -1 for none.
int LatestBucket(int coverage) {
  const CoverageRecord* record = GOALIESAVE_Coverage(coverage);
  for (int k = SAVE_BUCKETS - 1; record && k >= 0; --k)
    for (int row = 0; row < SAVE_GRID_ROWS; ++row) {
      CoverageRow read{};
      if (GOALIESAVE_ReadCoverageRow(record->buckets[k], row, &read) && read.saveCount > 0) return k;
    }
  return -1;
}

bool PuckInMouth(const CFVector3& p, float goalZ) {
  return std::fabs(p.z) > kGoalLine && p.z * goalZ > 0.0f && std::fabs(p.x) < 144.0f && p.y < 192.0f;
}

// Steps until play is live and nobody has touched the puck for a while
// after the restart, so that the goalie stands ready in his crease.
bool WaitForLivePlay(int goalieHandle) {
  int live = 0;
  for (int step = 0; step < kWaitSteps && !ExhibitionMatch_Over(); ++step) {
    ExhibitionMatch_Step();
    live = GAMEFLOW_IsPlayLive() ? live + 1 : 0;
    const tGoalie* goalie = GOALIESAVE_AsGoalie(AI_GetObject(goalieHandle));
    if (live >= 40 && goalie && goalie->CanAct() && goalie->goalie.stance == 0 &&
        !(goalie->goalie.stateFlags & GOALIE_BUSY))
      return true;
  }
  return false;
}

// Everyone but the shooter and the goalie to the far end of the rink.
void ClearTheEnd(const CAIObject* shooter, const tGoalie* goalie) {
  const float goalZ = AI_GetDefendedNet(goalie)->Position().z;
  const float out = goalZ > 0.0f ? -1.0f : 1.0f;
  for (int handle = 0; handle < 40; ++handle) {
    CAIObject* other = AI_GetObject(handle);
    if (!other || other == shooter || other == goalie || other->fields.offIce) continue;
    PlaceObject(other, static_cast<float>(handle % 10) * 120.0f - 540.0f, -goalZ + out * 300.0f);
  }
}

// One shot from the shooter at the zone: everyone else out of the way, the
// shooter at the spot or else on a circle in front of the net, the release
// as the shooting code does it. Counts what became of it.
void Shoot(CAIObject* shooter, tGoalie* goalie, int zone, const ShotSpot* spot, std::mt19937* random,
           ZoneCount* count) {
  const float goalZ = AI_GetDefendedNet(goalie)->Position().z;
  const float out = goalZ > 0.0f ? -1.0f : 1.0f;
  ClearTheEnd(shooter, goalie);
  std::uniform_real_distribution<float> distance(700.0f, 1500.0f), angle(-0.6f, 0.6f), speed(110.0f, 190.0f);
  const float d = distance(*random), a = angle(*random);
  const float x = spot ? spot->x : d * std::sin(a), z = goalZ + out * (spot ? spot->out : d * std::cos(a));
  PlaceObject(shooter, x, z);
  const CFVector3 puckAt{x, 0.0f, z + out * 30.0f};
  PlacePuckAtRest(puckAt);
  PUCK_TakePossession(shooter);
  PlacePuckAtRest(puckAt);

  ShotRecord& shot = SHOT_Record();
  shot.speed = static_cast<int16_t>(speed(*random));
  shot.aim = zone;
  shot.shooter = SHOT_ObjectWord(shooter);
  GOALIESHOT_PresetSave(goalie);
  CFVector3 target{};
  GOALIESHOT_ReadShot(goalie, &target, static_cast<float>(shot.speed), shooter, false);
  const PendingSave save = GOALIESAVE_GetPending(goalie);
  const bool toStop = goalie->goalie.saveMade != 0 && save.animation != 0;
  tPuck* puck = AI_GetPuck();
  shooter->ReleasePuck(puck, 1);
  PUCK_LaunchAt(puck, target, static_cast<float>(shot.speed));
  shot.flags |= SHOT_FLAG_IN_FLIGHT | SHOT_FLAG_RELEASED;
  shot.target = target;
  GOALIESAVE_Update(goalie);

  bool met = false, goal = false;
  for (int step = 0; step < kFlightSteps && !met && !goal; ++step) {
    ExhibitionMatch_Step();
    met = goalie->player.puckTouched != 0 || puck->puck.owner == goalie->Handle();
    goal = !met && PuckInMouth(puck->Position(), goalZ);
  }
  ++count->shots;
  count->saves += met;
  count->goals += goal;
  count->toStop += toStop;
  count->toStopMet += toStop && met;
  const ShotWatch& watch = SHOTWATCH_Current();
  if (toStop && watch.closest >= 0.0f)
    count->drift += std::hypot(watch.goalieAt.x - watch.readAt.x, watch.goalieAt.z - watch.readAt.z);
  // The watch counts the steps after the release, the save's counter the
  // release too: the step after the timed one is watch step framesToContact,
  // and rounded frames to contact bring the puck a step later still.
  // A shot another player touched before it came near him says nothing of his save.
  if (toStop && watch.closest >= 0.0f && save.leadFrames == LatestBucket(save.coverage) &&
      watch.closestStep <= save.framesToContact + 1) {
    ++count->latest;
    count->latestPlaying += met || watch.closestAnimation == save.animation;
  }
}

// The keeper team's goalie in net and the other team's first skater, who
// shoots at him; both null when either is missing.
struct Duel {
  tGoalie* goalie = nullptr;
  CAIObject* shooter = nullptr;
};
Duel GoalieAndShooter(int keeperTeam) {
  const Skater* keeper = MATCH_GetOnIce(keeperTeam).SlotPlayer(ONICE_GOALIE_SLOT);
  tGoalie* goalie = keeper ? GOALIESAVE_AsGoalie(AI_GetObject(keeper->handle)) : nullptr;
  const Skater* shooterRecord = MATCH_GetOnIce(1 - keeperTeam).SlotPlayer(1);
  CAIObject* shooter = shooterRecord ? AI_GetObject(shooterRecord->handle) : nullptr;
  return goalie && shooter ? Duel{goalie, shooter} : Duel{};
}

// How the shots of one run are taken: at whose goalie, how many a zone,
// from the match spots in turn or from random points on a circle, and the
// goalie's handedness (-1: his own).
struct Volley {
  int keeperTeam = 1;
  int shotsPerZone = kShotsPerZone;
  bool fromMatchSpots = false;
  int handedness = -1;
};

// The goalie's handedness in his roster entry, and his collision body
// (blocker and trapper on their sides) built for it.
void SetHandedness(const tGoalie* goalie, int handedness) {
  const int handle = goalie->Handle();
  uint32_t& flags = g_GameSetup.data.teams[handle / 20 % 2].players[handle % 20].flags;
  flags = (flags & ~(1u << 30)) | (static_cast<uint32_t>(handedness) << 30);
  GOALIE_CreateCollisionBodies();
}

// Every zone from the other team at the keeper team's goalie, all his
// ratings at the value.
Tally ShootAtGoalie(uint32_t seed, int rating, const Volley& volley) {
  Tally tally;
  if (!ExhibitionMatch_Start(seed, 5, 0, "exhibition")) return tally;
  std::mt19937 random(seed);
  const auto [goalie, shooter] = GoalieAndShooter(volley.keeperTeam);
  if (!goalie) return tally;
  if (volley.handedness >= 0) SetHandedness(goalie, volley.handedness);
  int shots = 0;
  for (int zone = 0; zone < GOALIE_ZONES; ++zone)
    for (int i = 0; i < volley.shotsPerZone; ++i, ++shots) {
      if (!WaitForLivePlay(goalie->Handle())) return tally;
      for (uint8_t& r : SKATER_Get(goalie->Handle())->ratings) r = static_cast<uint8_t>(rating);
      const ShotSpot* spot = volley.fromMatchSpots ? &kMatchSpots[shots % std::size(kMatchSpots)] : nullptr;
      Shoot(shooter, goalie, zone, spot, &random, &tally.zones[zone]);
    }
  tally.played = true;
  ExhibitionMatch_End();
  return tally;
}

Tally ShootInChild(uint32_t seed, int rating, const Volley& volley = {}) {
  Tally tally;
  if (!ExhibitionMatch_RunInChild(&tally, [&] { return ShootAtGoalie(seed, rating, volley); })) return Tally{};
  return tally;
}

struct Fractions : ZoneCount {
  double Saved() const { return saves + goals ? double(saves) / (saves + goals) : 0.0; }
};

Fractions Sum(const Tally& tally, std::string* table) {
  Fractions sum;
  for (int zone = 0; zone < GOALIE_ZONES; ++zone) {
    const ZoneCount& z = tally.zones[zone];
    sum += z;
    char line[120];
    std::snprintf(line, sizeof line, "zone %d: %d shots, %d saves, %d goals, %d to stop, %d of them met\n", zone,
                  z.shots, z.saves, z.goals, z.toStop, z.toStopMet);
    *table += line;
  }
  return sum;
}

// The rating changes the save fraction by a few points only (a goalie rated
// 60 stops every shot rated up to about 85 as well), so one match's 108 shots
// can put the two goalies either way round: two matches' shots are summed,
// the four volleys each in a child of its own, side by side.
TEST(GoalieSaves, SeededShotsAtEachZoneAreMostlySavedAndTheBetterGoalieSavesMore) {
  constexpr uint32_t kSeeds[2] = {kSeed, kSeed + 1};
  constexpr int kRatings[2] = {60, 95};
  Tally volleys[4];
  ASSERT_TRUE(ExhibitionMatch_RunInChildren(4, volleys, [&](int i) { return ShootAtGoalie(kSeeds[i / 2], kRatings[i % 2], {}); }));
  Tally weak, strong;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(volleys[i].played) << i;
    Tally& sum = i % 2 ? strong : weak;
    for (int zone = 0; zone < GOALIE_ZONES; ++zone) sum.zones[zone] += volleys[i].zones[zone];
  }
  std::string weakTable, strongTable;
  const Fractions w = Sum(weak, &weakTable), s = Sum(strong, &strongTable);
  SCOPED_TRACE("rated 60:\n" + weakTable + "rated 95:\n" + strongTable);
  EXPECT_GE(w.Saved(), 0.6);
  EXPECT_LE(w.Saved(), 0.95) << "a goalie rated 60 lets some in";
  EXPECT_GE(s.Saved(), 0.8);
  EXPECT_GT(s.Saved(), w.Saved());
  // A shot the goalie is to stop meets his body: his pose is where the puck crosses.
  for (const Fractions& f : {w, s}) {
    ASSERT_GT(f.toStop, 2 * kShotsPerZone * GOALIE_ZONES / 3);
    EXPECT_GE(f.toStopMet, f.toStop * 9 / 10) << f.toStopMet << " of " << f.toStop;
  }
  // Every zone sees saves and goals are still scored.
  for (const Tally* t : {&weak, &strong})
    for (int zone = 0; zone < GOALIE_ZONES; ++zone) EXPECT_GT(t->zones[zone].saves, 0) << "zone " << zone;
  EXPECT_GT(w.goals, 0);
}

// The same seeded shots at a goalie of either hand: the figure of a goalie
// of handedness 0 plays the save animations mirrored, as the save tables
// read for him expect (he used to play them as a goalie of handedness 1
// does, and stopped about one shot in ten). 64 shots on goal move the
// fraction by 0.016 a save: the floor sits a few saves under the 0.8 both
// hands reach, far above the fault's 0.1.
TEST(GoalieSaves, AGoalieOfEitherHandSavesTheSameShotsAlike) {
  Tally hands[2];
  ASSERT_TRUE(ExhibitionMatch_RunInChildren(2, hands, [](int hand) { return ShootAtGoalie(kSeed, 95, {1, 8, false, hand}); }));
  ASSERT_TRUE(hands[0].played && hands[1].played);
  std::string tables[2];
  const Fractions f0 = Sum(hands[0], &tables[0]), f1 = Sum(hands[1], &tables[1]);
  SCOPED_TRACE("handedness 0:\n" + tables[0] + "handedness 1:\n" + tables[1]);
  EXPECT_GE(f0.Saved(), 0.75);
  EXPECT_GE(f1.Saved(), 0.75);
  EXPECT_NEAR(f0.Saved(), f1.Saved(), 0.05);
  for (const Fractions& f : {f0, f1}) EXPECT_GE(f.toStopMet, f.toStop * 9 / 10) << f.toStopMet << " of " << f.toStop;
}

// From the spots matches shoot from, a goalie still stepping toward his arc
// point when he reads the shot stays where the save was planned from (he
// used to glide on at his last step's speed, 12 to 22 units on average, and
// the puck passed his pads), at the +z net (team 1's goalie) and the -z net
// (team 0's). These long shots time their saves to the latest bucket the
// save covers, and the save still plays when the puck passes (a save timed
// to a pose past its end used to hand over to the idle loop a step before
// the puck came, which then passed a few units from his shapes).
TEST(GoalieSaves, ShotsFromTheMatchSpotsMeetTheGoalieAtEitherEnd) {
  for (const int keeperTeam : {0, 1}) {
    const Tally tally = ShootInChild(7, 95, {keeperTeam, 10, true});
    ASSERT_TRUE(tally.played) << "team " << keeperTeam;
    std::string table;
    const Fractions f = Sum(tally, &table);
    SCOPED_TRACE("goalie of team " + std::to_string(keeperTeam) + ":\n" + table);
    ASSERT_GE(f.toStop, 20);
    EXPECT_LE(f.drift / f.toStop, 8.0f) << "mean drift over " << f.toStop << " shots to stop";
    EXPECT_GE(f.toStopMet, f.toStop * 8 / 10) << f.toStopMet << " of " << f.toStop;
    ASSERT_GE(f.latest, 10);
    EXPECT_EQ(f.latestPlaying, f.latest);
  }
}

// A goalie skating out to a loose puck when he reads a shot stops where he
// read it: the save planned from there meets the puck there (he used to skate
// on while the save waited to start, 35 to 70 units, turning as he went, and
// the puck came a step late, after the save had handed over to the idle loop).
TEST(GoalieSaves, AGoalieSkatingToALoosePuckHoldsWhereHeReadTheShot) {
  struct Seen {
    bool played = false;
    int readSkating = 0, toStop = 0, held = 0;
  } seen;
  ASSERT_TRUE(ExhibitionMatch_RunInChild(&seen, [] {
    Seen result;
    if (!ExhibitionMatch_Start(7, 5, 0, "exhibition")) return result;
    std::mt19937 random(7);
    const auto [goalie, shooter] = GoalieAndShooter(0);
    if (!goalie) return result;
    for (int i = 0; i < 160; ++i) {
      if (!WaitForLivePlay(goalie->Handle())) return result;
      const float goalZ = AI_GetDefendedNet(goalie)->Position().z;
      const float out = goalZ > 0.0f ? -1.0f : 1.0f;
      // A loose puck behind his net with nobody near sends him skating out to it.
      ClearTheEnd(shooter, goalie);
      PlacePuckAtRest({(i % 2 ? 1.0f : -1.0f) * 300.0f, 0.0f, goalZ - out * 150.0f});
      bool skating = false;
      for (int step = 0; step < 40 && !skating; ++step) {
        ExhibitionMatch_Step();
        const LocoAnimNode* node = LOCO_GetAnimNode(goalie->Handle());
        skating = node && node->animation == 605 && node->currentTime >= 3.0f;
      }
      if (!skating) continue;
      ++result.readSkating;
      ZoneCount count;
      Shoot(shooter, goalie, i % GOALIE_ZONES, &kMatchSpots[i % std::size(kMatchSpots)], &random, &count);
      const ShotWatch& watch = SHOTWATCH_Current();
      if (!count.toStop || watch.closest < 0.0f) continue;
      ++result.toStop;
      result.held += count.drift <= 16.0f;
    }
    result.played = true;
    ExhibitionMatch_End();
    return result;
  }));
  ASSERT_TRUE(seen.played);
  ASSERT_GE(seen.readSkating, 16);
  ASSERT_GE(seen.toStop, 6);
  EXPECT_EQ(seen.held, seen.toStop);
}

// The shot watch names what became of each shot: a shot saved by the goalie
// ends as saved with his shapes met, and the watch holds the save chosen.
TEST(GoalieSaves, TheShotWatchFollowsEachShotToItsEnd) {
  struct Seen {
    bool played = false;
    int ended = 0, savedMet = 0, savedWithGap = 0, toStopWithAnimation = 0, toStop = 0;
  } seen;
  ASSERT_TRUE(ExhibitionMatch_RunInChild(&seen, [] {
    Seen result;
    if (!ExhibitionMatch_Start(11, 5, 0, "exhibition")) return result;
    std::mt19937 random(11);
    const auto [goalie, shooter] = GoalieAndShooter(1);
    if (!goalie) return result;
    for (int i = 0; i < 12; ++i) {
      if (!WaitForLivePlay(goalie->Handle())) return result;
      ZoneCount count;
      Shoot(shooter, goalie, i % GOALIE_ZONES, nullptr, &random, &count);
      const ShotWatch& watch = SHOTWATCH_Current();
      if (watch.goalie != goalie->Handle()) continue;
      for (int step = 0; step < kFlightSteps && watch.end == SHOTWATCH_NONE; ++step) ExhibitionMatch_Step();
      result.ended += watch.end != SHOTWATCH_NONE;
      if (watch.end == SHOTWATCH_SAVED) {
        result.savedMet += count.saves == 1;
        result.savedWithGap += watch.closest != 0.0f;
      }
      result.toStop += watch.toStop;
      result.toStopWithAnimation += watch.toStop && watch.animation != 0 && watch.contactStep > 0;
    }
    result.played = true;
    ExhibitionMatch_End();
    return result;
  }));
  ASSERT_TRUE(seen.played);
  EXPECT_EQ(seen.ended, 12);
  EXPECT_GT(seen.savedMet, 0);
  EXPECT_EQ(seen.savedWithGap, 0);
  EXPECT_GT(seen.toStop, 0);
  EXPECT_EQ(seen.toStopWithAnimation, seen.toStop);
}

}  // namespace
