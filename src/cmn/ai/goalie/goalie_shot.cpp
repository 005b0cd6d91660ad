/*
 * Decides, when a shot is released, what becomes of it and where the puck is sent.
 * GOALIESHOT_ReadShot drives the rest: it builds the goalie's planes, takes or chooses the aimed
 * zone, rolls an outcome class, turns it into a zone and a kind, tests the goalie and looks for a
 * save animation. A save that is found supplies the target, otherwise a fallback point at the net
 * does. The steps share the shot record (speed and aim) and the curve set, whose rating is written
 * during the roll and read by the save test, so their order matters.
 */
#include "cmn/ai/goalie/goalie_shot.h"

#include <cmath>
#include <iterator>

#include "cmn/ai/ai_random.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/goalie/goalie_shot_watch.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/trajectory/curves.h"
#include "cmn/ai/world/ai_geometry.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/object_geometry.h"
#include "cmn/ai/world/object_queries.h"
#include "platform/runtime/print.h"

namespace {

constexpr float kGoalLine = 4176.0f;
constexpr float kPostX = 144.0f;
// Turns the shot record's speed into the value the speed curve is read with: 200 becomes about
// 85.2.
constexpr float kMphPerUnit = 108000.0f / 253440.0f;
constexpr float kPlaceMph = 0.42553192f;

struct AimPoint {
  float x;
  float y;
};
// Written for the +z net; users negate x at the -z net.
constexpr AimPoint kZoneAim[GOALIE_ZONES] = {{0, 160}, {-96, 160}, {-96, 96}, {-96, 32}, {0, 32},
                                             {96, 32}, {96, 96},   {96, 160}, {0, 96}};
// Here x is a distance across the line of the shot, not a rink coordinate. The side zones use 168,
// which is 24 more than kPostX.
constexpr AimPoint kMissAim[GOALIE_ZONES] = {{0, 232},  {-168, 184}, {-168, 96}, {-168, 32}, {0, 184},
                                             {168, 32}, {168, 96},   {168, 184}, {0, 184}};
constexpr int kNeighbours[GOALIE_ZONES][3] = {{1, 7, 8}, {0, 8, 2}, {1, 3, 8}, {2, 8, 4}, {3, 5, 8},
                                              {4, 8, 6}, {5, 8, 7}, {0, 6, 8}, {6, 2, 4}};
// By the vertical choice (low, middle, high) and the horizontal (-1, 0, 1).
constexpr int kComputerAim[3][3] = {{5, 4, 3}, {6, 8, 2}, {7, 0, 1}};

// The shooter of the shot being read: the carrier until the puck leaves him.
CAIObject* ReadShooter() {
  if (const Skater* carrier = SKATER_GetCarrier())
    if (CAIObject* object = AI_GetObject(carrier->handle)) return object;
  return SHOT_GetShooter();
}

// The goal line the shot is aimed at: the goalie's net, else the shooter's
// target.
float TargetGoalZ(const CAIObject* goalie, const CAIObject* shooter) {
  // With neither a goalie nor an attacked net, the +z goal line is taken.
  if (goalie) return GOALIESAVE_DefendsNegativeEnd(goalie) ? -kGoalLine : kGoalLine;
  const CAIObject* net = shooter ? AI_GetAttackedNet(shooter) : nullptr;
  return net && net->Position().z < 0.0f ? -kGoalLine : kGoalLine;
}

// Where the line from `from` through `to` meets the goalie's front plane.
bool CrossFront(const tGoalie* goalie, const CFVector3& from, const CFVector3& to, CFVector3* at) {
  const CFVector3 d{to.x - from.x, to.y - from.y, to.z - from.z};
  const float* plane = goalie->ai.planes[0];
  const float along = plane[0] * d.x + plane[1] * d.y + plane[2] * d.z;
  // The two negated comparisons refuse a NaN as well as a line parallel to the plane, before the
  // division below.
  if (!(along < 0.0f) && !(along > 0.0f)) return false;
  const float t = -GOALIESAVE_PlaneDistance(goalie, 0, from) / along;
  // A negative t means the plane lies behind the start of the line. A t above 1 is accepted, so
  // the line may run on past `to`.
  if (t < 0.0f) return false;
  *at = {from.x + d.x * t, from.y + d.y * t, from.z + d.z * t};
  return true;
}

// A height on a limit belongs to the lower band, while an offset equal to centre counts as a side.
// With limits 36, 60 and 120, an offset of -50 at height 100 falls in band 1 on the negative side,
// which is zone 2.
int ZoneByHeight(float across, float height, float centre, float low, float middle) {
  const int band = height <= low ? 2 : height <= middle ? 1 : 0;
  static constexpr int kCentre[] = {0, 8, 4};
  static constexpr int kNegative[] = {1, 2, 3};
  static constexpr int kPositive[] = {7, 6, 5};
  if (std::fabs(across) < centre) return kCentre[band];
  return across < 0.0f ? kNegative[band] : kPositive[band];
}

// The corner zones 1, 3, 5 and 7 and the low centre 4 read one rating each; 0, 2 and 6 average the
// two corners beside them and 8 averages all four corners. Integer division drops the fraction: 71
// and 80 give 75.
int ZoneRating(const Skater* record, int zone) {
  auto r = [record](int i) { return PLAYER_GetRating(record, i); };
  switch (zone) {
    case 0:
      return (r(16) + r(4)) / 2;
    case 1:
      return r(4);
    case 2:
      return (r(5) + r(4)) / 2;
    case 3:
      return r(5);
    case 4:
      return r(9);
    case 5:
      return r(7);
    case 6:
      return (r(16) + r(7)) / 2;
    case 7:
      return r(16);
    case 8:
      return (r(16) + r(7) + r(5) + r(4)) / 4;
    default:
      return 0;
  }
}

// In front of the goalie's own net: less than 720 short of its goal line and
// within 288 of the centre line.
bool PuckInFrontOfNet(const CAIObject* goalie) {
  const CAIObject* puck = AI_GetPuck();
  if (!puck) return false;
  const CFVector3 p = puck->Position();
  // Flipping z at the -z net lets one test serve both ends: a puck at z = -3500 there gives 3500,
  // inside the range 3456 to 4176.
  const float along = GOALIESAVE_DefendsNegativeEnd(goalie) ? -p.z : p.z;
  return along >= kGoalLine - 720.0f && along <= kGoalLine && std::fabs(p.x) < 288.0f;
}

}  // namespace

void GOALIESHOT_PresetSave(CAIObject* goalie) {
  // This value stands until GOALIESHOT_ReadShot writes the tested result, which it does only for a
  // goalie who can act.
  if (tGoalie* g = GOALIESAVE_AsGoalie(goalie)) g->goalie.saveMade = 1;
}

void GOALIESHOT_ReadShot(CAIObject* goalie, CFVector3* target, float speed, CAIObject* shooter, bool computerAim) {
  tGoalie* g = GOALIESAVE_AsGoalie(goalie);
  if (g) {
    g->goalie.puckCovered = 0;
    // The aim choice and the relative zone both intersect lines with these planes, so they must be
    // current before either runs.
    GOALIESAVE_BuildPlanes(g);
  }
  if (computerAim) GOALIESHOT_ChooseAimZone(g);
  // The roll also stores the rating that GOALIESHOT_TestSave compares with, so the test has to
  // come after it.
  const int outcome = GOALIESHOT_RollOutcome();
  int zone = 8, relative = 8;
  const int kind = GOALIESHOT_ClassifyShot(&zone, g, outcome, &relative, computerAim);
  // A miss or a shot at the iron is not tested, and save stays false for it.
  const bool save = g && outcome <= SHOT_CLASS_OFF_ZONE ? GOALIESHOT_TestSave(relative, g) : false;
  int animation = 0;
  bool scheduled = false;
  if (g && g->CanAct()) {
    g->goalie.saveMade = save ? 1 : 0;
    const ShotReadRecord record{g, static_cast<int32_t>(speed), kind, zone, relative};
    scheduled = GOALIESHOT_TrySaves(save, record, target);
    if (scheduled) animation = GOALIESAVE_GetPending(g).animation;
  }
  // Without a scheduled save the target is filled here, so the caller gets a point on every path.
  if (!scheduled) GOALIESHOT_NoSaveAimPoint(kind, zone, target, shooter);
  PRINT_print(PRINT_GENERAL,
              "GOALIESHOT_ReadShot - goalie %d: zone %d, outcome class %d, "
              "kind %d, save animation %d, %s\n",
              g ? g->Handle() : -1, zone, outcome, kind, animation, save ? "stopped" : "not stopped");
  const PendingSave pending = scheduled ? GOALIESAVE_GetPending(g) : PendingSave{};
  // Called even without a goalie or a save, because it also closes the watch of the previous shot.
  SHOTWATCH_Begin(g, zone, kind, save && scheduled, scheduled ? &pending : nullptr, *target);
}

// Runs a line from the puck to each post and measures how far from the goalie's side plane it
// crosses his front plane; the larger offset marks the more open side. Without a goalie, a puck or
// both crossings the zone is 8. With offsets 60 and 30, stance 0 and a height roll of 600, t is -1
// and u is 0, which selects zone 6.
void GOALIESHOT_ChooseAimZone(CAIObject* goalie) {
  tGoalie* g = GOALIESAVE_AsGoalie(goalie);
  const CAIObject* puck = AI_GetPuck();
  int zone = 8;
  if (g && puck) {
    const CFVector3 p = puck->Position();
    const bool negativeEnd = GOALIESAVE_DefendsNegativeEnd(g);
    const float z = negativeEnd ? -kGoalLine : kGoalLine;
    // The post on the x > 0 side of the +z net first.
    const float posts[2] = {negativeEnd ? -kPostX : kPostX, negativeEnd ? kPostX : -kPostX};
    float offsets[2];
    bool crossed = true;
    for (int i = 0; i < 2 && crossed; ++i) {
      CFVector3 at{};
      crossed = CrossFront(g, p, {posts[i], p.y, z}, &at);
      offsets[i] = std::fabs(GOALIESAVE_PlaneDistance(g, 1, at));
    }
    if (crossed) {
      const float a = offsets[0], b = offsets[1];
      // Two gaps under 24 select the centre column; equal gaps of 24 or more go to the second
      // post's side.
      int t = a < 24.0f && b < 24.0f ? 0 : a > b ? -1 : 1;
      const int stance = g->goalie.stance;
      if (stance == 0 && AI_Random(1000) < 50) t = 0;
      int u;
      // Stances other than 0, 7 and 8 draw a high shot. In those three a centre choice goes low,
      // to zone 4, and a side choice goes low for a roll under 500, middle under 750 and high from
      // there on.
      if (stance != 0 && stance != 7 && stance != 8) {
        u = 1;
      } else if (t == 0) {
        u = -1;
      } else {
        const int r = AI_Random(1000);
        u = r < 500 ? -1 : r < 750 ? 0 : 1;
      }
      zone = kComputerAim[u + 1][t + 1];
    }
  }
  SHOT_Record().aim = zone;
}

int GOALIESHOT_RollOutcome() {
  const float q = GOALIESHOT_ShotQuality(ReadShooter());
  const MatchTuning& t = g_MatchTuning;
  // A better shot lowers the threshold: a quality of 70 with a bias of 0 gives 30, and with a
  // range of 100 the rolls 31 to 99 are on net.
  const int x = static_cast<int>(100.0f - q + static_cast<float>(t.shotOutcomeBias));
  if (AI_Random(t.shotOutcomeRange) > x) return SHOT_CLASS_ON_NET;
  const int d = AI_Random(100);
  if (d < t.shotOffZonePercent) return SHOT_CLASS_OFF_ZONE;
  // Both percentages are limits on the same roll, so the iron's share is their difference: with 50
  // and 60, a d of 50 to 59 is iron and 60 or more is a miss.
  return d < t.shotPostPercent ? SHOT_CLASS_IRON : SHOT_CLASS_MISS;
}

float GOALIESHOT_AngleFactor(CAIObject* shooter) {
  const ShotCurveSet* curves = SHOTCURVES_Get();
  const CAIObject* puck = AI_GetPuck();
  const CAIObject* net = shooter ? AI_GetAttackedNet(shooter) : nullptr;
  if (!curves || !puck || !net) return 0.0f;
  float m = CAngle::Magnitude(AI_AngleTo(*puck, *net)).Value();
  // Mirrors the angle so that one curve serves both ends: 3.0 becomes about 0.14.
  if (net->Position().z < 0.0f) m = kPi - m;
  return CURVE_Evaluate(curves->angleCurve, m);
}

float GOALIESHOT_ShotQuality(CAIObject* shooter) {
  ShotCurveSet* curves = SHOTCURVES_Get();
  const Skater* record = shooter ? shooter->SkaterRecord() : nullptr;
  const Skater* keeper = nullptr;
  if (record && record->otherTeam >= 0 && record->otherTeam <= 1)
    keeper = MATCH_GetOnIce(record->otherTeam).SlotPlayer(ONICE_GOALIE_SLOT);
  const CAIObject* keeperObject = keeper ? AI_GetObject(keeper->handle) : nullptr;
  // This early result leaves the stored rating and partial scores as they were.
  if (!curves || !keeperObject || keeperObject->Kind() != AI_KIND_GOALIE) return 100.0f;
  const CAIObject* net = AI_GetAttackedNet(shooter);
  const float mph = static_cast<float>(SHOT_Record().speed) * kMphPerUnit;
  float scores[5];
  scores[0] = CURVE_Evaluate(curves->speedCurve, mph);
  scores[1] = net ? CURVE_Evaluate(curves->distanceCurve, std::sqrt(AI_DistSq(*shooter, *net))) : 0.0f;
  const bool fresh = shooter->CheckPuckRecord();
  // The goalie test comes first, so a shooting goalie scores 50 whatever the puck record check
  // said.
  if (shooter->Kind() == AI_KIND_GOALIE) {
    scores[2] = 50.0f;
  } else if (fresh) {
    scores[2] = 100.0f;
  } else {
    scores[2] =
        static_cast<float>((PLAYER_GetByteRating(shooter, 5, false) + PLAYER_GetByteRating(shooter, 4, false)) / 2);
  }
  scores[3] = GOALIESHOT_AngleFactor(shooter);
  // Full control until the fouls keep a control value.
  scores[4] = 100.0f;
  const MatchTuning& t = g_MatchTuning;
  // With weights of 0.2 each, scores of 80, 60, 70, 50 and 100 give 72. The weights are not
  // normalised, hence the clamp.
  float rating = scores[0] * t.shotSpeedWeight + scores[1] * t.shotDistanceWeight + scores[2] * t.shotShooterWeight +
                 scores[3] * t.shotAngleWeight + scores[4] * t.shotConditionWeight;
  rating = rating < 0.0f ? 0.0f : rating > 100.0f ? 100.0f : rating;
  for (int i = 0; i < 5; ++i) curves->partialScores[i] = scores[i];
  curves->rating = rating;
  return rating;
}

int GOALIESHOT_ClassifyShot(int* zoneOut, CAIObject* goalie, int outcomeClass, int* relativeZone, bool computerAim) {
  ShotRecord& shot = SHOT_Record();
  int z = shot.aim >= 0 && shot.aim < GOALIE_ZONES ? shot.aim : 8;
  const bool miss = outcomeClass == SHOT_CLASS_MISS || outcomeClass == SHOT_CLASS_IRON;
  // A computer's off-zone roll keeps its zone; for other shooters the drawn neighbour also
  // replaces the recorded aim.
  if (outcomeClass == SHOT_CLASS_OFF_ZONE && !computerAim) {
    z = kNeighbours[z][AI_Random(3)];
    shot.aim = z;
  } else if (miss && (z == 8 || z == 4)) {
    // Zones 8 and 4 name no side to miss on. Zone 0 ends as a shot over or at the crossbar, unless
    // the drop for slow shots below moves it.
    z = 0;
  }
  if (const CAIObject* puck = AI_GetPuck()) {
    const CFVector3 p = puck->Position();
    const float goalZ = TargetGoalZ(goalie, ReadShooter());
    // Grows as the puck nears the goal: about 1000 units out gives about 3176.
    const float f = kGoalLine - AI_ApproxDist(0.0f, goalZ, p.x, p.z);
    const ShotCurveSet* curves = SHOTCURVES_Get();
    // A shot slower than the curve's value drops to the low zone on its own side, so 7 and 6
    // become 5. A central miss is sent to either low side, which makes it wide or a post instead
    // of over or the crossbar. The recorded aim keeps the zone from before the drop.
    if (curves && static_cast<float>(shot.speed) * kPlaceMph < CURVE_Evaluate(curves->placeCurve, f)) {
      if (z == 7 || z == 6)
        z = 5;
      else if (z == 1 || z == 2)
        z = 3;
      else if (z == 0 || z == 8)
        z = miss ? (AI_Random(2) != 0 ? 5 : 3) : 4;
    }
  }
  *zoneOut = z;
  *relativeZone = goalie ? GOALIESHOT_ZoneRelativeToGoalie(goalie, z) : z;
  // A miss can only be in zone 0 or a side zone by now, so whatever is not 0 or 5 to 7 is 1 to 3.
  if (outcomeClass == SHOT_CLASS_MISS)
    return z == 0 ? SHOT_OVER : z >= 5 && z <= 7 ? SHOT_WIDE_POSITIVE : SHOT_WIDE_NEGATIVE;
  if (outcomeClass == SHOT_CLASS_IRON)
    return z == 0 ? SHOT_CROSSBAR : z >= 5 && z <= 7 ? SHOT_POST_POSITIVE : SHOT_POST_NEGATIVE;
  return SHOT_ON_NET;
}

// Follows the line from the puck to the zone's aim point and names the zone by where it crosses
// the goalie's front plane: 50 to the positive side at height 40 is zone 5. The result 0 also
// stands for absent input or a line that does not cross.
int GOALIESHOT_ZoneRelativeToGoalie(CAIObject* goalie, int zone) {
  tGoalie* g = GOALIESAVE_AsGoalie(goalie);
  const CAIObject* net = goalie ? AI_GetDefendedNet(goalie) : nullptr;
  const CAIObject* puck = AI_GetPuck();
  if (!g || !net || !puck || zone < 0 || zone >= GOALIE_ZONES) return 0;
  const float x = GOALIESAVE_DefendsNegativeEnd(g) ? -kZoneAim[zone].x : kZoneAim[zone].x;
  CFVector3 at{};
  if (!CrossFront(g, puck->Position(), {x, kZoneAim[zone].y, net->Position().z}, &at)) return 0;
  return ZoneByHeight(GOALIESAVE_PlaneDistance(g, 1, at), at.y, 36.0f, 60.0f, 120.0f);
}

bool GOALIESHOT_TestSave(int zone, CAIObject* goalie) {
  const tGoalie* g = GOALIESAVE_AsGoalie(goalie);
  const ShotCurveSet* curves = SHOTCURVES_Get();
  if (!g || !curves) return false;
  if (g->Handedness() == 1 && zone >= 0 && zone < GOALIE_ZONES) zone = GOALIESAVE_ZoneMirror[zone];
  const int a = ZoneRating(g->SkaterRecord(), zone);
  const float s = SLIDERS_GetGoalieFactor(g->fields.teamIndex);
  const int d = static_cast<int>((1.0f - static_cast<float>(a) * 0.01f) * 1000.0f);
  // Divisors below 1 are taken as 1.
  const int d1 = g_MatchTuning.shotNoiseDivisor1 > 0 ? g_MatchTuning.shotNoiseDivisor1 : 1;
  const int d2 = g_MatchTuning.shotNoiseDivisor2 > 0 ? g_MatchTuning.shotNoiseDivisor2 : 1;
  // A weaker rating widens the spread. Rating 50 makes d 500; divisors of 2 and 4 then give a draw
  // of 0 to 249 less 125, so -125 to 124.
  const int noise = AI_Random(d / d1) - d / d2;
  // For that rating the sum is 0.94 plus the noise, at lowest 0.815; with a factor of 100 the
  // result runs from 81.5 up to the cap. The shot is stopped when this reaches its rating.
  float v = (static_cast<float>(noise) * 0.001f + static_cast<float>(a) * 0.01f * 0.12f + 0.88f) * s;
  if (v > 100.0f) v = 100.0f;
  return v >= curves->rating;
}

bool GOALIESHOT_TrySaves(bool save, const ShotReadRecord& record, CFVector3* target) {
  tGoalie* g = GOALIESAVE_AsGoalie(record.goalie);
  if (!g) return false;
  const int stance = g->goalie.stance;
  if (stance == 7 || stance == 8) return false;
  bool scheduled = GOALIESAVE_SelectSave(save, record, stance, target);
  // A shot on net that failed the test gets a second search with save true when the first finds
  // nothing, but not while the puck is close in front of the net. The saveMade flag keeps the
  // failed result.
  if (!scheduled && !save && record.kind == SHOT_ON_NET && !PuckInFrontOfNet(g))
    scheduled = GOALIESAVE_SelectSave(true, record, stance, target);
  if (scheduled) g->goalie.stateFlags |= GOALIE_SAVE_COMMITTED;
  return scheduled;
}

void GOALIESHOT_NoSaveAimPoint(int kind, int zone, CFVector3* target, const CAIObject* shooter) {
  const float goalZ = TargetGoalZ(nullptr, shooter);
  // From behind the goal line the puck is sent to the centre at middle height, 48 past the line.
  if (shooter && std::fabs(shooter->Position().z) > kGoalLine) {
    *target = {0.0f, 96.0f, goalZ < 0.0f ? goalZ - 48.0f : goalZ + 48.0f};
    return;
  }
  if (zone < 0 || zone >= GOALIE_ZONES) {
    *target = {0.0f, 0.0f, goalZ};
    return;
  }
  const AimPoint aim = kind == SHOT_ON_NET ? kZoneAim[zone] : kMissAim[zone];
  if (kind == SHOT_ON_NET) {
    // The zones are mirrored in x at the -z net.
    *target = {goalZ < 0.0f ? -aim.x : aim.x, aim.y, goalZ};
    return;
  }
  const CAIObject* puck = AI_GetPuck();
  const CFVector3 p = puck ? puck->Position() : CFVector3{0.0f, 0.0f, 0.0f};
  // The offset is laid at right angles to the line from the puck to the net's centre, so the puck
  // passes equally wide from any angle. At the +z net, a puck at x = 3000, z = 176 has dz = -4000
  // and length 5000; an aim of 168 gives x = 134.4 and z = 4276.8. The sign of dz mirrors the side
  // at the -z net.
  const float dz = p.z - goalZ;
  const float length = std::sqrt(p.x * p.x + dz * dz);
  // A puck on the goal line's centre gives no direction: aim at the net's
  // centre.
  if (!(length > 0.0f)) {
    *target = {0.0f, aim.y, goalZ};
    return;
  }
  *target = {-dz / length * aim.x, aim.y, goalZ + p.x / length * aim.x};
}
