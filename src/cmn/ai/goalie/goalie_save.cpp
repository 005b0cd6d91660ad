/*
 * Picks, times and plays the goalie's save animations. GOALIESAVE_SelectSave walks the table rows
 * for a stance and zone, and GOALIESAVE_TrySave checks each row's coverage buckets against the
 * puck's path; the first fit is stored in the goalie's pending save words. GOALIESAVE_Update lets
 * sideways threats, reflexes and down recoveries go first, and otherwise counts the pending save
 * up to its start frame. The animation step callback then applies the end stance and drops the
 * busy flag, which had blocked further updates. The grid functions read the planes in
 * goalie->ai.planes, so those must match his present position and heading.
 */
#include "cmn/ai/goalie/goalie_save.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "cmn/ai/ai_objects.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/listeners/cues.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/prediction/puck_predictor.h"
#include "cmn/ai/puck/puck_physics.h"
#include "cmn/ai/shots/shot_machine.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/goalie.h"
#include "cmn/ai/world/object_geometry.h"
#include "cmn/ai/world/object_queries.h"
#include "platform/runtime/print.h"

// Swaps zones 1 and 7, 2 and 6, 3 and 5, and leaves 0, 4 and 8 alone, so applying it twice gives
// back the original zone.
const int GOALIESAVE_ZoneMirror[GOALIE_ZONES] = {0, 7, 6, 5, 4, 3, 2, 1, 8};
// Half width and top are in world units. GOALIESAVE_CellToPoint measures rows down from the top,
// while GOALIESAVE_PointToCell counts them up from the ice with SAVE_GRID_ROWS, so the top has to
// stay equal to rows times cell size for the two to agree.
float g_SaveGridHalfWidth = 240.0f;
float g_SaveGridTop = 240.0f;
float g_SaveGridUnused = -240.0f;

namespace {

constexpr float kCell = 12.0f;
constexpr float kDepthUnit = 4.0f;
constexpr float kGoalLine = 4176.0f;
constexpr float kBlueLine = 1316.0f;
constexpr float kPostX = 144.0f;
constexpr float kNearShooterSq = 921600.0f;  // 960 units
constexpr float kNearTargetSq = 230400.0f;   // 480 units
constexpr float kGoalieBlend = 3.0f;
constexpr float kSaveBlend = 2.0f;
constexpr float kLateralReach = 1440.0f;
constexpr float kLateralOpponentReach = 480.0f;
constexpr float kRecoveryMin = 96.0f;
// Used both as the height limit for a down recovery and as the distance short of the goal line
// where the lateral check stops, 4176 - 24 = 4152.
constexpr float kLowPuck = 24.0f;

// The save table by stance and zone (0-8): up to three rows of animation,
// end stance and coverage index.
struct SaveCell {
  // Only the first count rows are filled; the others are zero, and animation 0 means no save at
  // all.
  int32_t count;
  SaveRow rows[3];
};
// clang-format off
constexpr SaveCell kTable[7][GOALIE_ZONES] = {
    {{1, {{213, 0, 8}}}, {2, {{211, 0, 5}, {204, 0, 6}}}, {2, {{204, 0, 6}, {215, 0, 1}}},
     {2, {{215, 0, 1}, {201, 5, 10}}}, {3, {{130, 0, 7}, {100, 3, 20}, {198, 3, 21}}},
     {2, {{216, 0, 4}, {195, 4, 9}}}, {2, {{120, 4, 3}, {216, 0, 4}}}, {2, {{121, 0, 0}, {120, 4, 3}}},
     {1, {{212, 0, 2}}}},
    {{1, {{182, 1, 45}}}, {1, {{183, 1, 44}}}, {1, {{180, 1, 48}}}, {1, {{179, 2, 47}}}, {1, {{186, 1, 46}}},
     {1, {{186, 1, 46}}}, {1, {{186, 1, 46}}}, {1, {{181, 1, 43}}}, {1, {{186, 1, 46}}}},
    {{1, {{190, 2, 51}}}, {1, {{191, 2, 50}}}, {1, {{194, 2, 53}}}, {1, {{194, 2, 53}}}, {1, {{194, 2, 53}}},
     {1, {{187, 1, 52}}}, {1, {{188, 2, 54}}}, {1, {{189, 2, 49}}}, {1, {{194, 2, 53}}}},
    {{1, {{129, 3, 19}}}, {2, {{124, 3, 11}, {127, 3, 12}}}, {2, {{127, 3, 12}, {135, 5, 13}}},
     {2, {{135, 5, 13}, {127, 3, 12}}}, {1, {{139, 3, 17}}}, {2, {{133, 4, 16}, {126, 3, 15}}},
     {2, {{126, 3, 15}, {133, 4, 16}}}, {2, {{125, 3, 14}, {126, 3, 15}}}, {1, {{128, 3, 18}}}},
    {{1, {{148, 3, 39}}}, {1, {{150, 5, 42}}}, {1, {{145, 5, 41}}}, {1, {{143, 5, 40}}}, {1, {{141, 3, 37}}},
     {1, {{140, 4, 34}}}, {1, {{144, 4, 36}}}, {1, {{147, 4, 35}}}, {1, {{153, 4, 38}}}},
    {{1, {{162, 3, 30}}}, {1, {{164, 5, 26}}}, {1, {{159, 5, 27}}}, {1, {{157, 5, 25}}}, {1, {{155, 3, 28}}},
     {1, {{154, 4, 31}}}, {1, {{158, 4, 32}}}, {1, {{161, 4, 33}}}, {1, {{167, 5, 29}}}},
    {{1, {{174, 6, 57}}}, {1, {{175, 6, 56}}}, {1, {{170, 6, 59}}}, {1, {{170, 6, 59}}}, {1, {{178, 6, 60}}},
     {1, {{169, 6, 58}}}, {1, {{169, 6, 58}}}, {1, {{173, 6, 55}}}, {1, {{178, 6, 60}}}},
};
// clang-format on

// The goal-line stretch (x of both ends at the +z net) of an outcome kind,
// and of the zones' thirds of the mouth for a shot on net.
struct Stretch {
  // In each entry first is the larger or equal x, which gives the lower grid column for a goalie
  // facing out from the +z net.
  float first;
  float second;
};
// On net, zones 5 to 7 take the third at positive x, 1 to 3 the third at negative x, and 0, 4 and
// 8 the middle.
Stretch KindStretch(int kind, int zone) {
  static constexpr Stretch kKinds[] = {{48, -48},  {240, 156},   {-156, -240}, {132, -132},
                                       {152, 152}, {-152, -152}, {132, -132}};
  if (kind == SHOT_ON_NET) {
    if (zone >= 5 && zone <= 7) return {132, 48};
    if (zone >= 1 && zone <= 3) return {-48, -132};
    return {48, -48};
  }
  // Kinds outside 1 to 6 get a stretch of zero width at the centre of the goal line.
  return kind > 0 && kind < static_cast<int>(std::size(kKinds)) ? kKinds[kind] : Stretch{0, 0};
}

// The callbacks are null until GOALIESAVE_SetFrameCallbacks installs them, and animations started
// before that run without a frame callback.
GoalieFrameCallbacks g_callbacks{};

// Here the shot kind slot of the stick values serves as a word of goalie flags. It is returned by
// reference, so setting a bit writes straight into the object.
int32_t& StateWord(tGoalie* goalie) { return goalie->stickValues[tPlayer::kShotKindWord]; }

bool Mirrored(const tGoalie* goalie) { return goalie->Handedness() == 1; }

float GoalLineZ(const tGoalie* goalie) { return GOALIESAVE_DefendsNegativeEnd(goalie) ? -kGoalLine : kGoalLine; }

// Without a trajectory the velocity is zero, which both reaction paths take as nothing to react
// to.
CFVector3 PuckVelocity(const CAIObject* puck) {
  if (const CAITrajectory* trajectory = AITRAJ_Get(puck->Handle())) return trajectory->state.velocity;
  return {0, 0, 0};
}

// Leaves out the plane's offset, so it suits directions and velocities; points need
// GOALIESAVE_PlaneDistance.
float Dot(const float* plane, const CFVector3& v) { return plane[0] * v.x + plane[1] * v.y + plane[2] * v.z; }

// The distance along a ground ray in direction `unit` (y 0), from a point
// at planeDistance from the plane, at which it meets the plane; false when
// it runs parallel or away.
bool CrossPlane(const float* plane, float planeDistance, const CFVector3& unit, float* t) {
  const float along = Dot(plane, unit);
  // Written as two negated comparisons so that NaN is refused along with zero, before the
  // division. For example, 600 units in front with along at -0.8 gives 750 units of travel.
  if (!(along < 0.0f) && !(along > 0.0f)) return false;
  const float at = -planeDistance / along;
  if (at < 0.0f) return false;
  *t = at;
  return true;
}

// Heights are ignored. Fails when both points share the same x and z, since no direction exists
// then.
bool GroundUnit(const CFVector3& from, const CFVector3& to, CFVector3* unit) {
  const float dx = to.x - from.x;
  const float dz = to.z - from.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  if (!(length > 0.0f)) return false;
  *unit = {dx / length, 0.0f, dz / length};
  return true;
}

void StartAnimation(tGoalie* goalie, int animation, float rate, float offset, float blend, LocoEndCallback end,
                    LocoUpdateCallback frame) {
  AI_SetLocomotionState(goalie, animation, 1, rate, offset, blend, end, frame);
}

// An object without an animation node gives -1, which matches no pending animation.
int CurrentAnimation(const CAIObject* object) {
  const LocoAnimNode* node = LOCO_GetAnimNode(object->Handle());
  return node ? node->animation : -1;
}

// The carrier's object, none while the puck is loose.
CAIObject* CarrierObject() {
  const Skater* carrier = SKATER_GetCarrier();
  return carrier ? AI_GetObject(carrier->handle) : nullptr;
}

// Also true for a loose puck, so callers that need a real carrier must look for one themselves.
bool CarrierIsOpponent(const tGoalie* goalie) {
  const CAIObject* carrier = CarrierObject();
  return !carrier || carrier->fields.teamIndex != goalie->fields.teamIndex;
}

CAIObject* OpponentListPlayer(const tGoalie* goalie, int list, bool tail) {
  // Turns team 0 into 1 and 1 into 0; any other team index falls outside the range and is refused
  // below.
  const int team = 1 - goalie->fields.teamIndex;
  if (team < 0 || team > 1) return nullptr;
  const SortedPlayerList& sorted = MATCH_GetOnIce(team).lists[list];
  return AI_GetObject(tail ? sorted.tail : sorted.head);
}

float StanceRatingAverage(const tGoalie* goalie) {
  // Averaged in floating point, so ratings 81 and 80 give 80.5 and pass a limit of 80 that an
  // integer average would miss.
  return (PLAYER_GetByteRating(goalie, 2, false) + PLAYER_GetByteRating(goalie, 0, false)) * 0.5f;
}

// A row's span and depth in a bucket for a goal (the miss span, depth 0) or
// a save (the first save span and its depth); false when it has none.
bool RowSpan(const CoverageBucket& bucket, int row, bool save, int* first, int* last, int* depth) {
  CoverageRow read;
  if (!GOALIESAVE_ReadCoverageRow(bucket, row, &read)) return false;
  if (save) {
    if (read.saveCount == 0) return false;
    *first = read.saveFirst;
    *last = read.saveLast;
    *depth = read.depth;
  } else {
    if (read.missFirst == -1) return false;
    *first = read.missFirst;
    *last = read.missLast;
    *depth = 0;
  }
  return true;
}

// kNoFit moves on to the next grid row, while kAbort ends the trial of the whole animation.
enum class RowTrial { kNoFit, kFit, kAbort };

// Steps 5-12 of a row: the aim, the launch, the crossing and the fit.
RowTrial TryRow(const tGoalie* goalie, const CAIObject* puck, const CoverageBucket& bucket, int row, bool save,
                const ShotReadRecord& record, int* result, CFVector3* contact) {
  int first = 0, last = 0, depth = 0;
  if (!RowSpan(bucket, row, save, &first, &last, &depth)) return RowTrial::kNoFit;
  // Coverage is stored for one handedness. Mirroring reflects both ends and swaps them so that
  // first stays at or below last: with C columns, 5 to 9 becomes C-10 to C-6.
  if (Mirrored(goalie)) {
    const int mirroredFirst = SAVE_GRID_COLUMNS - 1 - last;
    last = SAVE_GRID_COLUMNS - 1 - first;
    first = mirroredFirst;
  }
  // Aims at the middle cell of the span, rounded down for an even number of cells.
  const CFVector3 aim = GOALIESAVE_CellToPoint(goalie, row, (first + last) / 2, depth);
  const CFVector3 from = puck->Position();
  const float speed = static_cast<float>(record.speed);
  CFVector3 launch{};
  if (!PUCK_BallisticVelocity(from, aim, speed, g_MatchTuning.lobLift, &launch)) return RowTrial::kNoFit;
  CFVector3 unit{};
  float crossing = 0.0f;
  // The front plane must lie ahead on the ground line from puck to aim point; otherwise there is
  // no crossing to time.
  if (!GroundUnit(from, aim, &unit) ||
      !CrossPlane(goalie->ai.planes[0], GOALIESAVE_PlaneDistance(goalie, 0, from), unit, &crossing))
    return RowTrial::kAbort;
  // The height where the puck crosses the front plane, after crossing / speed frames. It only
  // matters for goals and misses; a save is accepted whatever it is.
  const float height = PUCK_PredictAxis(from.y, launch.y, crossing / speed);
  if (!save && !GOALIESAVE_MissHeightOk(record.kind, height)) return RowTrial::kNoFit;
  CFVector3 point{};
  if (!GOALIESAVE_FitShotLine(record.kind, goalie, record.relativeZone, row, first, last, depth, &point))
    return RowTrial::kNoFit;
  // Frames to contact come from ground distance over speed, rounded to nearest: 1000 units at
  // speed 64 is 15.6, so 16. TrySave has already refused speeds of zero or less, which would break
  // both divisions here.
  const float dx = point.x - from.x;
  const float dz = point.z - from.z;
  *result = static_cast<int>(std::sqrt(dx * dx + dz * dz) / speed + 0.5f);
  *contact = point;
  return RowTrial::kFit;
}

// The end of an animation copies nextStance into stance, so this makes him finish in the stance he
// is in now.
void ResetToStance(tGoalie* goalie) { goalie->goalie.nextStance = goalie->goalie.stance; }

}  // namespace

// Out-of-range input yields a count of zero and a null pointer, so test the count before reading
// rows. The rows belong to the constant table and are not to be freed.
SaveList GOALIESAVE_Rows(int stance, int zone) {
  if (stance < 0 || stance >= static_cast<int>(std::size(kTable)) || zone < 0 || zone >= GOALIE_ZONES)
    return {0, nullptr};
  return {kTable[stance][zone].count, kTable[stance][zone].rows};
}

bool GOALIESAVE_ReadCoverageRow(const CoverageBucket& bucket, int row, CoverageRow* out) {
  // A row's entry is its offset into the span bytes, and 0 marks an empty row, so no real span can
  // begin at offset 0.
  if (row < 0 || row >= SAVE_GRID_ROWS || bucket.rows[row] == 0 || !bucket.spans) return false;
  const int8_t* span = bucket.spans + bucket.rows[row];
  out->saveCount = span[0];
  out->missFirst = span[1];
  out->missLast = span[2];
  // The save span bytes are read only when the count says they exist; the miss span may be -1 on
  // its own.
  out->saveFirst = out->saveCount > 0 ? span[3] : -1;
  out->saveLast = out->saveCount > 0 ? span[4] : -1;
  out->depth = bucket.depthPool ? bucket.depthPool[bucket.depths[row] + 1] : 0;
  return true;
}

tGoalie* GOALIESAVE_AsGoalie(CAIObject* object) {
  return object && object->Kind() == AI_KIND_GOALIE ? static_cast<tGoalie*>(object) : nullptr;
}

bool GOALIESAVE_DefendsNegativeEnd(const CAIObject* goalie) {
  // Falls back on the goalie's own position when he has no net. A z of exactly 0 counts as the
  // positive end.
  const CAIObject* net = AI_GetDefendedNet(goalie);
  return net ? net->Position().z < 0.0f : goalie->Position().z < 0.0f;
}

// Copied in and out of the record's words, which hold ints and floats alike.
static_assert(sizeof(PendingSave) == sizeof(SGoalieAI::save));

// Returns a copy, so changes take effect only after GOALIESAVE_SetPending writes them back.
PendingSave GOALIESAVE_GetPending(const tGoalie* goalie) {
  PendingSave pending;
  std::memcpy(&pending, goalie->ai.save, sizeof pending);
  return pending;
}

void GOALIESAVE_SetPending(tGoalie* goalie, const PendingSave& pending) {
  std::memcpy(goalie->ai.save, &pending, sizeof pending);
}

// Plane 0 faces where the goalie faces and plane 1 lies across it, both passing through his
// position. With heading 0 at z -4100, plane 0 is (0, 0, 1, 4100), so a puck at z -3500 is 600 in
// front. They go stale once he moves or turns.
void GOALIESAVE_BuildPlanes(tGoalie* goalie) {
  const float h = goalie->Heading().Value();
  const float s = std::sin(h);
  const float c = std::cos(h);
  const CFVector3 at = goalie->Position();
  float(&planes)[2][4] = goalie->ai.planes;
  planes[0][0] = s, planes[0][1] = 0.0f, planes[0][2] = c;
  planes[0][3] = -(s * at.x + c * at.z);
  planes[1][0] = -c, planes[1][1] = 0.0f, planes[1][2] = s;
  planes[1][3] = -(-c * at.x + s * at.z);
}

float GOALIESAVE_PlaneDistance(const tGoalie* goalie, int plane, const CFVector3& point) {
  // The mask keeps the index to the two planes that exist.
  const float* p = goalie->ai.planes[plane & 1];
  return Dot(p, point) + p[3];
}

// Gives the centre of a cell. Row 0, column 0 lies 234 units to the plane 1 side and 234 high; a
// depth of 3 moves the point 12 units behind the front plane.
CFVector3 GOALIESAVE_CellToPoint(const tGoalie* goalie, int row, int column, int depth) {
  const float* front = goalie->ai.planes[0];
  const float* side = goalie->ai.planes[1];
  const float across = g_SaveGridHalfWidth - kCell * static_cast<float>(column) - kCell * 0.5f;
  const float back = kDepthUnit * static_cast<float>(depth);
  const CFVector3 at = goalie->Position();
  return {at.x + across * side[0] - back * front[0], g_SaveGridTop - kCell * static_cast<float>(row) - kCell * 0.5f,
          at.z + across * side[2] - back * front[2]};
}

// Neither result is clamped, so callers must bound them before indexing. A point 48 units to the
// side lands in column (240 - 48) / 12 = 16.
void GOALIESAVE_PointToCell(const tGoalie* goalie, const CFVector3& point, int* row, int* column) {
  *column = static_cast<int>((g_SaveGridHalfWidth - GOALIESAVE_PlaneDistance(goalie, 1, point)) / kCell);
  *row = SAVE_GRID_ROWS - 1 - static_cast<int>(point.y / kCell);
}

// Over needs more than 216, the crossbar kind more than 192 and up to 216, and the lower kinds
// less than 192. Exactly 192 fits none of them.
bool GOALIESAVE_MissHeightOk(int kind, float height) {
  if (kind > SHOT_CROSSBAR) return false;
  if (kind == SHOT_OVER) return height > 216.0f;
  if (kind == SHOT_CROSSBAR) return height > 192.0f && height <= 216.0f;
  return height < 192.0f;
}

// Projects both ends of the target stretch from the puck onto the goalie's plane and checks that
// the resulting columns overlap the span. The contact is the middle of the overlap and is written
// only on success.
bool GOALIESAVE_FitShotLine(int kind, const tGoalie* goalie, int zone, int row, int first, int last, int depth,
                            CFVector3* contact) {
  const CAIObject* puck = AI_GetPuck();
  if (!puck) return false;
  const float* front = goalie->ai.planes[0];
  const CFVector3 from = puck->Position();
  // Adding the depth moves the plane back behind the goalie: 600 units at depth 3 becomes 612.
  const float shifted = GOALIESAVE_PlaneDistance(goalie, 0, from) + kDepthUnit * static_cast<float>(depth);
  Stretch stretch = KindStretch(kind, zone);
  const float z = GoalLineZ(goalie);
  // Flipping both ends at the other net keeps first on the same side of the goalie, so c1 stays at
  // or below c2 as the overlap test expects.
  if (z < 0.0f) stretch = {-stretch.first, -stretch.second};
  int columns[2];
  const float ends[2] = {stretch.first, stretch.second};
  for (int i = 0; i < 2; ++i) {
    CFVector3 unit{};
    float t = 0.0f;
    if (!GroundUnit(from, {ends[i], from.y, z}, &unit) || !CrossPlane(front, shifted, unit, &t)) return false;
    // The height is just the puck's own, as only the column of this crossing is used.
    const CFVector3 crossing{from.x + unit.x * t, from.y, from.z + unit.z * t};
    int unusedRow = 0;
    GOALIESAVE_PointToCell(goalie, crossing, &unusedRow, &columns[i]);
  }
  int c1 = columns[0], c2 = columns[1];
  // The overlap is tested on raw columns and clamped only afterwards, so a stretch wholly outside
  // the span isn't pulled in by the clamp.
  if (!(first <= c2 && c1 <= last)) return false;
  if (c1 < 0) c1 = 0;
  if (c2 > SAVE_GRID_COLUMNS - 1) c2 = SAVE_GRID_COLUMNS - 1;
  // Intersects the two ranges: a span of 20 to 30 with a stretch of 16 to 23 leaves 20 to 23,
  // whose middle is column 21.
  const int a = first > c1 ? first : c1;
  const int b = last < c2 ? last : c2;
  *contact = GOALIESAVE_CellToPoint(goalie, row, a == b ? a : (a + b) / 2, depth);
  return true;
}

// On a fit, result is the frames to contact and lead the bucket that matched. Otherwise result
// stays -1 and contact and lead are left as they were.
void GOALIESAVE_TrySave(const SaveRow& row, bool save, const ShotReadRecord& record, int* result, CFVector3* contact,
                        int* lead) {
  *result = -1;
  tGoalie* goalie = GOALIESAVE_AsGoalie(record.goalie);
  const CAIObject* puck = AI_GetPuck();
  const CoverageRecord* coverage = GOALIESAVE_Coverage(row.coverage);
  if (!goalie || !puck || !coverage) return;
  const float v = GOALIESAVE_PlaneDistance(goalie, 0, puck->Position());
  // A shot without speed never arrives: no bucket can time it.
  if (v < 0.0f || record.speed <= 0) return;
  // Frames until the puck reaches the front plane, rounded and held inside the bucket table: 600
  // units at speed 64 gives 9.
  int e = static_cast<int>(v / static_cast<float>(record.speed) + 0.5f);
  e = e < 0 ? 0 : e > SAVE_BUCKETS - 1 ? SAVE_BUCKETS - 1 : e;
  // A save searches from one bucket past the arrival time down to 1, preferring the longest lead,
  // and a goal searches from 1 up. With e at 9 that is 10 down to 1, or 1 up to 9; bucket 0 is not
  // tried.
  const int from = save ? (e + 1 < SAVE_BUCKETS - 1 ? e + 1 : SAVE_BUCKETS - 1) : 1;
  const int to = save ? 1 : e;
  const int step = save ? -1 : 1;
  for (int k = from; save ? k >= to : k <= to; k += step) {
    const CoverageBucket& bucket = coverage->buckets[k];
    int order[SAVE_GRID_ROWS];
    const int rows = GOALIESAVE_RowOrder(bucket, order);
    for (int i = 0; i < rows; ++i) {
      const RowTrial trial = TryRow(goalie, puck, bucket, order[i], save, record, result, contact);
      if (trial == RowTrial::kAbort) {
        *result = -1;
        return;
      }
      // The bucket number doubles as the lead, the frames between the start of the animation and
      // contact.
      if (trial == RowTrial::kFit) {
        *lead = k;
        return;
      }
    }
  }
}

// Lists the covered rows starting just below the topmost one, which comes last. Covered rows 4 to
// 7 give 5, 6, 7, 4; if 5 is empty, 6, 7, 4. The order array needs room for SAVE_GRID_ROWS
// entries.
int GOALIESAVE_RowOrder(const CoverageBucket& bucket, int* order) {
  int first = -1, last = -1;
  for (int r = 0; r < SAVE_GRID_ROWS; ++r) {
    if (bucket.rows[r] == 0) continue;
    if (first < 0) first = r;
    last = r;
  }
  if (first < 0) return 0;
  // With a single covered row, first + 1 would lie past last and the loop would run off the table,
  // so it starts on that row itself.
  const int start = first == last ? first : first + 1;
  int count = 0;
  int r = start;
  do {
    if (bucket.rows[r] != 0) order[count++] = r;
    r = r == last ? first : r + 1;
  } while (r != start);
  return count;
}

bool GOALIESAVE_SelectSave(bool save, const ShotReadRecord& record, int stance, CFVector3* contact) {
  tGoalie* goalie = GOALIESAVE_AsGoalie(record.goalie);
  if (!goalie) return false;
  int zone = record.relativeZone;
  if (zone < 0 || zone >= GOALIE_ZONES) return false;
  // Only the table lookup uses the mirrored zone. The record keeps the real one, because the
  // stretch on the goal line does not depend on handedness.
  if (Mirrored(goalie)) zone = GOALIESAVE_ZoneMirror[zone];
  const SaveList list = GOALIESAVE_Rows(stance, zone);
  const int n = list.count;
  if (n <= 0) return false;
  int start = -1;
  const CAIObject* shooter = OpponentListPlayer(goalie, 0, true);
  if (shooter && AI_DistSq(*shooter, *goalie) <= kNearShooterSq) {
    // With the shooter within 960 units, the first row ending in stance 3 to 5 is tried first. In
    // stance 0, zone 3, animation 201 goes ahead of 215.
    for (int i = 0; i < n && start < 0; ++i)
      if (list.rows[i].endStance >= 3 && list.rows[i].endStance <= 5) start = i;
  }
  if (start < 0) start = AI_Random(n);
  for (int tried = 0; tried < n; ++tried) {
    // Wrapping with the modulo tries each row once, whichever one comes first.
    const SaveRow& row = list.rows[(start + tried) % n];
    int result = -1, lead = 0;
    CFVector3 point{};
    GOALIESAVE_TrySave(row, save, record, &result, &point, &lead);
    if (result == -1) continue;
    // Stored with its counter at zero. With 16 frames to contact and a lead of 9,
    // GOALIESAVE_Update starts the animation when the count gets to 7.
    GOALIESAVE_SetPending(goalie, {result, lead, row.animation, 0, 1, row.coverage, 1.0f, point});
    // The stance itself changes only when the animation ends.
    goalie->goalie.nextStance = row.endStance;
    *contact = point;
    return true;
  }
  return false;
}

// Animation 0 is what marks the save as gone; the timing and contact words keep their old values.
// Also drops the busy flag, so the goalie is free to react again.
void GOALIESAVE_ClearPending(tGoalie* goalie) {
  if (!goalie) return;
  PendingSave pending = GOALIESAVE_GetPending(goalie);
  pending.animation = 0;
  pending.counter = 0;
  pending.coverage = 0;
  GOALIESAVE_SetPending(goalie, pending);
  goalie->goalie.stateFlags &= ~(GOALIE_SAVE_COMMITTED | GOALIE_BUSY);
}

void GOALIESAVE_Update(CAIObject* object) {
  tGoalie* goalie = GOALIESAVE_AsGoalie(object);
  if (!goalie || !goalie->CanAct() || (goalie->goalie.stateFlags & GOALIE_BUSY)) return;
  int side = 0;
  // A sideways threat comes before a pending save and ends this update, so the save's counter does
  // not advance.
  if (CAIObject* puck = GOALIESAVE_CheckLateralThreat(goalie, &side)) {
    GOALIESAVE_ReactionStep(side, goalie, puck);
    return;
  }
  if (GOALIESAVE_TryQuickReaction(goalie) || GOALIESAVE_TryDownRecovery(goalie)) return;
  int32_t& word = StateWord(goalie);
  // Dropped here and raised again below only while a save is still waiting or starting.
  word &= ~GOALIE_WORD_SAVE_WAIT;
  PendingSave pending = GOALIESAVE_GetPending(goalie);
  if (pending.animation == 0) return;
  ++pending.counter;
  // Written back before the checks below, since any of them may return and the count would be
  // lost.
  GOALIESAVE_SetPending(goalie, pending);
  // Can be negative when the lead exceeds the time left: 9 frames with a lead of 10 gives -1, and
  // the animation starts on the first count, 2 frames in.
  const int start = pending.framesToContact - pending.leadFrames;
  // Contact time has passed and the save animation isn't playing, so the plan is dropped.
  if (pending.counter > pending.framesToContact && CurrentAnimation(goalie) != pending.animation) {
    GOALIESAVE_ClearPending(goalie);
    return;
  }
  if (goalie->goalie.stateFlags & GOALIE_BUSY) return;
  word |= GOALIE_WORD_SAVE_WAIT;
  if (pending.counter < start) return;
  goalie->goalie.stateFlags &= ~GOALIE_SAVE_COMMITTED;
  goalie->goalie.stateFlags |= GOALIE_BUSY;
  // Frames by which the start is late are skipped in the animation, which keeps its contact frame
  // in step with the puck.
  const float offset = static_cast<float>(pending.counter - start);
  // With two frames or fewer left there is no blend, as he would still be mixing poses at contact.
  const float blend = pending.framesToContact - pending.counter > 2 ? kSaveBlend : 0.0f;
  word &= ~GOALIE_WORD_STARTING;
  StartAnimation(goalie, pending.animation, pending.playback, offset, blend, GOALIESAVE_OnAnimStep, nullptr);
  word |= GOALIE_WORD_STARTING;
  PRINT_print(PRINT_GENERAL,
              "GOALIESAVE_Update - goalie %d starts save animation %d, %d "
              "frames into it\n",
              goalie->Handle(), pending.animation, static_cast<int>(offset));
}

// Measures how far the goalie stands from the lines between puck and posts. Returns the puck when
// he is too far off and sets side for the reaction; side is left unset on the earlier returns.
CAIObject* GOALIESAVE_CheckLateralThreat(tGoalie* goalie, int* side) {
  CAIObject* puck = AI_GetPuck();
  const CAIObject* net = goalie ? goalie->GetDefendedNet() : nullptr;
  if (!puck || !net || !CarrierIsOpponent(goalie)) return nullptr;
  const CFVector3 p = puck->Position();
  if (std::fabs(p.z) > kGoalLine - kLowPuck) return nullptr;
  if (!AI_IsInNetZone(goalie, 0.0f, 0.0f, 0.0f)) return nullptr;
  const float netToPuck = std::sqrt(AI_DistSq(*net, *puck));
  if (netToPuck > kLateralReach) return nullptr;
  const CAIObject* chaser = OpponentListPlayer(goalie, 1, false);
  if (!chaser || GetPuckDistance(*chaser) > kLateralOpponentReach) return nullptr;
  // The vertical planes through the puck and each post.
  const CFVector3 n = net->Position();
  const CFVector3 g = goalie->Position();
  float nearest = 0.0f;
  bool found = false;
  for (const float postX : {n.x + kPostX, n.x - kPostX}) {
    CFVector3 unit{};
    if (!GroundUnit(p, {postX, 0.0f, n.z}, &unit)) continue;
    // Signed sideways distance from the puck-to-post line: 50 units toward +x from a line running
    // along +z gives 50. The post with the smaller distance counts.
    const float d = (g.x - p.x) * unit.z - (g.z - p.z) * unit.x;
    if (!found || std::fabs(d) < std::fabs(nearest)) nearest = d;
    found = true;
  }
  if (!found) return nullptr;
  // The sign is read against the end he defends, so side means the same to him at either net.
  const bool negativeEnd = GOALIESAVE_DefendsNegativeEnd(goalie);
  *side = (nearest > 0.0f && negativeEnd) || (!(nearest > 0.0f) && !negativeEnd) ? 1 : 0;
  const int stance = goalie->goalie.stance;
  // The allowance grows with the puck's distance from the net. At 960 units it is 30 in stances 1,
  // 2 and 6 and 48 in the others, so those three react to smaller gaps.
  const float factor = stance == 1 || stance == 2 || stance == 6 ? 0.03125f : 0.05f;
  float margin = std::fabs(nearest) - netToPuck * factor;
  if (const CAIObject* carrier = CarrierObject()) {
    const int attack = (PLAYER_GetByteRating(carrier, 7, false) + PLAYER_GetByteRating(carrier, 5, false)) / 2;
    const int defend = (PLAYER_GetByteRating(goalie, 2, false) + PLAYER_GetByteRating(goalie, 0, false)) / 2;
    // Ten rating points in the carrier's favour add 4 units to the margin; a better goalie lowers
    // it. A loose puck leaves it unchanged.
    margin += static_cast<float>(attack - defend) * 0.1f * 4.0f;
  }
  return margin >= 4.0f * g_MatchTuning.goalieLateralTolerance ? puck : nullptr;
}

// Chooses a move by stance and side and starts it at once. Unlike a planned save, it sets the new
// stance immediately instead of at the end of the animation.
void GOALIESAVE_ReactionStep(int side, tGoalie* goalie, const CAIObject* target) {
  if (!goalie) return;
  if (Mirrored(goalie)) side = side == 0 ? 1 : side == 1 ? 0 : side;
  const int zone = SHOT_Record().aim;
  const bool high = SHOT_IsInFlight() && (zone == 0 || zone == 1 || zone == 7);
  // Raises the cutoff of the standing goalie's draw from 300 to 800, making the moves into stance
  // 1 or 2 more likely than the one into stance 6.
  const bool near = target && AI_DistSq(*target, *goalie) < kNearTargetSq;
  int animation = 0, stance = -1;
  switch (goalie->goalie.stance) {
    case 0:
      if (high) {
        animation = side == 0 ? 207 : 208;
        stance = 6;
      } else if (AI_Random(1000) <= (near ? 800 : 300)) {
        animation = side == 0 ? 197 : 203;
        stance = side == 0 ? 1 : 2;
      } else {
        animation = side == 0 ? 196 : 202;
        stance = 6;
      }
      break;
    case 1:
      animation = 179, stance = 2;
      break;
    case 2:
      animation = 187, stance = 1;
      break;
    case 3:
      animation = side == 0 ? 134 : 136;
      stance = side == 0 ? 1 : 2;
      break;
    case 4:
      if (side == 0) {
        if (AI_Random(1000) < 200)
          animation = 168, stance = 2;
        else
          animation = 209, stance = 3;
      } else if (side == 1) {
        animation = AI_Random(1000) < 500 ? 149 : 142;
        stance = 1;
      }
      break;
    case 5:
      if (side == 0) {
        animation = AI_Random(1000) < 500 ? 163 : 156;
        stance = 2;
      } else if (side == 1) {
        animation = 164, stance = 3;
      }
      break;
    case 6:
      animation = side == 0 ? 171 : 172;
      stance = side == 0 ? 2 : 1;
      break;
    default:
      break;
  }
  // No move matched the stance and side, so flags and stance are left as they were.
  if (stance < 0) return;
  goalie->goalie.stance = stance;
  // Set along with stance, since the end of the animation copies nextStance over it.
  goalie->goalie.nextStance = stance;
  goalie->goalie.stateFlags &= ~GOALIE_SAVE_COMMITTED;
  goalie->goalie.stateFlags |= GOALIE_BUSY;
  int32_t& word = StateWord(goalie);
  word &= ~GOALIE_WORD_STARTING;
  StartAnimation(goalie, animation, 1.0f, 0.0f, kGoalieBlend, GOALIESAVE_AnimStep, g_callbacks.move);
  word |= GOALIE_WORD_STARTING;
}

// Handles a loose puck nearly upon him when no save is planned. A shot in flight gets a reflex
// save; otherwise a standing goalie close to the puck's path plays animation 130.
bool GOALIESAVE_TryQuickReaction(tGoalie* goalie) {
  const CAIObject* puck = AI_GetPuck();
  if (!goalie || !puck || SKATER_GetCarrier()) return false;
  if (GOALIESAVE_GetPending(goalie).animation != 0) return false;
  if (goalie->goalie.stateFlags & (GOALIE_BUSY | GOALIE_SAVE_COMMITTED)) return false;
  CFVector3 crossing{};
  if (!AI_NetPositionTest(goalie, &crossing)) return false;
  const CFVector3 v = PuckVelocity(puck);
  const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(speed > 0.0f)) return false;
  // Frames to arrival at the present speed: 600 units at speed 64 is about 9.4, inside both
  // limits.
  const float t = GetPuckDistance(*goalie) / speed;
  // Positive toward his own net at either end, so one comparison with the blue line serves both.
  const float along = puck->Position().z * (GOALIESAVE_DefendsNegativeEnd(goalie) ? -1.0f : 1.0f);
  if (SHOT_IsInFlight() && along > kBlueLine && t <= 10.0f) {
    GOALIESAVE_ReflexSave(goalie, crossing);
    // True even if the reflex save found nothing to play, so the update ends here for this frame.
    return true;
  }
  if (goalie->goalie.stance != 0 || t > 12.0f) return false;
  // The vertical plane through the puck and the crossing point.
  CFVector3 unit{};
  const CFVector3 p = puck->Position();
  if (!GroundUnit(p, crossing, &unit)) return false;
  const CFVector3 g = goalie->Position();
  // Distance from the goalie to the puck's path; beyond 40 units the path runs too wide of him for
  // this move.
  const float d = (g.x - p.x) * unit.z - (g.z - p.z) * unit.x;
  if (std::fabs(d) > 40.0f) return false;
  goalie->goalie.nextStance = 0;
  goalie->goalie.stateFlags &= ~GOALIE_SAVE_COMMITTED;
  goalie->goalie.stateFlags |= GOALIE_BUSY;
  StartAnimation(goalie, 130, 1.0f, 0.0f, kGoalieBlend, GOALIESAVE_AnimStep, g_callbacks.save);
  return true;
}

void GOALIESAVE_ReflexSave(tGoalie* goalie, const CFVector3&) {
  const CAIObject* puck = AI_GetPuck();
  if (!goalie || !puck) return;
  // Must come first, as the approach speed, time and side distance below are read from these
  // planes.
  GOALIESAVE_BuildPlanes(goalie);
  const CFVector3 p = puck->Position();
  const CFVector3 v = PuckVelocity(puck);
  const float toward = Dot(goalie->ai.planes[0], v);
  // Only a puck moving against the facing direction can reach the front plane; this also rules out
  // dividing by zero.
  if (!(toward < 0.0f)) return;
  const float t = -GOALIESAVE_PlaneDistance(goalie, 0, p) / toward;
  if (t < 0.0f) return;
  const CFVector3 at{p.x + v.x * t, p.y + v.y * t, p.z + v.z * t};
  // The height comes from the flight prediction, while the side distance uses the straight line,
  // whose height has no effect because plane 1 is vertical.
  const float h = PUCK_PredictAxis(p.y, v.y, t);
  const float s = GOALIESAVE_PlaneDistance(goalie, 1, at);
  const int band = h > 120.0f ? 0 : h > 60.0f ? 1 : 2;
  static constexpr int kCentre[] = {0, 8, 4};
  static constexpr int kNegative[] = {1, 2, 3};
  static constexpr int kPositive[] = {7, 6, 5};
  // A puck 130 high and 90 to the negative side is band 0, zone 1, which a mirrored goalie looks
  // up as 7. Exactly 80 to either side already counts as that side.
  int zone = std::fabs(s) < 80.0f ? kCentre[band] : s <= -80.0f ? kNegative[band] : kPositive[band];
  if (Mirrored(goalie)) zone = GOALIESAVE_ZoneMirror[zone];
  const SaveList list = GOALIESAVE_Rows(goalie->goalie.stance, zone);
  if (list.count <= 0) return;
  const float a = StanceRatingAverage(goalie);
  // Better goalies play the animation at a lower rate. The limits are strict, so an average of
  // exactly 90 gets 0.8.
  const float playback = a > 90.0f ? 0.7f : a > 80.0f ? 0.8f : a > 70.0f ? 0.9f : 1.0f;
  goalie->goalie.stateFlags &= ~GOALIE_SAVE_COMMITTED;
  goalie->goalie.stateFlags |= GOALIE_BUSY;
  // Takes the first row without a coverage check and starts it now, leaving the pending save words
  // alone.
  StartAnimation(goalie, list.rows[0].animation, playback, 0.0f, kGoalieBlend, GOALIESAVE_AnimStep, g_callbacks.save);
  goalie->goalie.nextStance = list.rows[0].endStance;
  PRINT_print(PRINT_GENERAL, "GOALIESAVE_ReflexSave - goalie %d reacts in zone %d with animation %d\n",
              goalie->Handle(), zone, list.rows[0].animation);
}

// Lets a goalie in stances 3 to 6 go after a low puck nearby that no teammate carries and that he
// was not the last to carry.
bool GOALIESAVE_TryDownRecovery(tGoalie* goalie) {
  CAIObject* puck = AI_GetPuck();
  if (!goalie || !puck || !CarrierIsOpponent(goalie)) return false;
  if (goalie->goalie.stateFlags & (GOALIE_BUSY | GOALIE_ANIM_OWNED | GOALIE_SAVE_COMMITTED)) return false;
  if (SKATER_GetPreviousCarrier() && SKATER_GetPreviousCarrier() == goalie->SkaterRecord()) return false;
  const CFVector3 p = puck->Position();
  if (std::fabs(p.z) > kGoalLine || p.y > kLowPuck || SHOT_IsInFlight()) return false;
  // Indexed by stance - 3, so stance 5 plays 160.
  static constexpr int kRecovery[] = {137, 146, 160, 169};
  const int stance = goalie->goalie.stance;
  if (stance < 3 || stance > 6) return false;
  const float distance = GetPuckDistance(*goalie);
  if (distance < kRecoveryMin || distance > g_MatchTuning.goalieRecoveryReach) return false;
  const CPuckPredictor* predictor = PUCKPRED_Get();
  // Tests the direction to the predictor's point rather than to the puck's present place.
  if (!predictor || AI_OctantToTarget(goalie, predictor->GetPosition(3, false)) != 0) return false;
  goalie->goalie.stateFlags |= GOALIE_BUSY;
  // Without this, a nextStance left from an earlier save would be applied when the recovery ends.
  ResetToStance(goalie);
  StartAnimation(goalie, kRecovery[stance - 3], 1.0f, 0.0f, kGoalieBlend, GOALIESAVE_AnimStepWithStickCheck,
                 stance == 6 ? nullptr : g_callbacks.down);
  CUE_GoalieRecoverySound();
  return true;
}

// Stance 0 and negative stances give 0, meaning no idle to start here, and stances past 6 share
// 219.
int GOALIESAVE_IdleAnimation(int stance) {
  static constexpr int kIdle[] = {0, 186, 194, 139, 153, 167, 178};
  if (stance < 0) return 0;
  return stance < static_cast<int>(std::size(kIdle)) ? kIdle[stance] : 219;
}

void GOALIESAVE_OnAnimStep(LocoAnimNode* node) {
  tGoalie* goalie = node ? GOALIESAVE_AsGoalie(AI_GetObject(node->handle)) : nullptr;
  if (!goalie) return;
  GoalieFields& fields = goalie->goalie;
  // Acts slightly before the real end, so the idle can blend in from a pose that is still moving.
  if (node->endTime - node->currentTime <= g_MatchTuning.animationMargin) {
    fields.stateFlags &= ~GOALIE_ANIM_OWNED;
    fields.puckCovered = 0;
    // Only a busy goalie takes the end stance; otherwise nextStance may have nothing to do with
    // the animation that just ran.
    if (fields.stateFlags & GOALIE_BUSY) {
      GOALIESAVE_ClearPending(goalie);
      fields.stance = fields.nextStance;
    }
    if (const int idle = GOALIESAVE_IdleAnimation(fields.stance))
      AI_SetLocomotionState(goalie, idle, 0x11, 1.0f, 0.0f, kGoalieBlend, g_callbacks.idleStep, g_callbacks.stance);
    return;
  }
  // While he covers the puck, an opponent gaining it or a shot in flight releases him at once,
  // without waiting for the animation to end.
  if (!fields.puckCovered) return;
  const CAIObject* carrier = CarrierObject();
  if ((carrier && carrier->fields.teamIndex != goalie->fields.teamIndex) || SHOT_IsInFlight()) {
    fields.puckCovered = 0;
    fields.stance = fields.nextStance;
    fields.stateFlags &= ~GOALIE_BUSY;
    StateWord(goalie) &= ~GOALIE_WORD_STARTING;
  }
}

void GOALIESAVE_AnimStep(LocoAnimNode* node) { GOALIESAVE_OnAnimStep(node); }

// The stick-check step of the goalie's animation joins here once the stick
// checks keep one.
void GOALIESAVE_AnimStepWithStickCheck(LocoAnimNode* node) { GOALIESAVE_OnAnimStep(node); }

// The struct is copied, so the caller's may go away. Animations already running keep the frame
// callback they were started with.
void GOALIESAVE_SetFrameCallbacks(const GoalieFrameCallbacks& callbacks) { g_callbacks = callbacks; }
const GoalieFrameCallbacks& GOALIESAVE_FrameCallbacks() { return g_callbacks; }

void GOALIESAVE_FreeTables() {}

// An index outside the table gives null, which GOALIESAVE_TrySave treats as a row that cannot fit.
const CoverageRecord* GOALIESAVE_Coverage(int index) {
  return index >= 0 && index < SAVE_COVERAGES ? &g_SaveCoverage[index] : nullptr;
}
