/*
 * Keeps a record of one shot at a time in the static `watch` and prints a line when it ends.
 * SHOTWATCH_Begin fills in what was planned at the read, SHOTWATCH_Step then runs once a step to
 * note when the save starts and how near the puck's path comes, and Finish sets the end and
 * prints. The first end wins: once it is set Watching is false, and later steps or a goal change
 * nothing until the next Begin.
 */
#include "cmn/ai/goalie/goalie_shot_watch.h"

#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/puck/puck_contacts.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "geomlib/groups/collision_groups.h"
#include "physics/physics_body.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kPlayers = 40;
constexpr int kLongestFlight = 80;    // steps; a shot still loose by then is over
constexpr float kReach = 480.0f;      // the puck's contacts test players this close
constexpr float kWidestGap = 256.0f;  // gaps are measured up to this
constexpr int kGapHalvings = 9;       // to within half a unit

ShotWatch watch;

const char* EndName(int end) {
  switch (end) {
    case SHOTWATCH_SAVED: return "saved";
    case SHOTWATCH_GOAL: return "goal";
    case SHOTWATCH_TOUCHED: return "touched by another player";
    default: return "missed";
  }
}

// The report is printed from the record as it stands, so callers store the closest values before
// calling this.
void Finish(int end) {
  watch.end = end;
  PRINT_print(PRINT_GENERAL,
              "SHOTWATCH - goalie %d (handedness %d): zone %d, kind %d, save animation %d (bucket %d), %s; "
              "closest %.0f at step %d of %d: %s; playing %d at the read, save from step %d timed for %d, "
              "playing %d at the closest (shot from (%.0f, %.0f, %.0f), contact (%.0f, %.0f, %.0f), "
              "goalie at (%.0f, %.0f) then (%.0f, %.0f), facing %.2f then %.2f, puck (%.0f, %.0f, %.0f))\n",
              watch.goalie, watch.handedness, watch.zone, watch.kind, watch.animation, watch.lead,
              watch.toStop ? "to stop" : "not to stop", watch.closest, watch.closestStep, watch.steps, EndName(end),
              watch.readAnimation, watch.saveStep, watch.contactStep, watch.closestAnimation, watch.shotFrom.x,
              watch.shotFrom.y, watch.shotFrom.z, watch.contact.x, watch.contact.y, watch.contact.z, watch.readAt.x,
              watch.readAt.z, watch.goalieAt.x, watch.goalieAt.z, watch.readFacing, watch.closestFacing, watch.puckAt.x,
              watch.puckAt.y, watch.puckAt.z);
}

float FacingOf(const CAIObject* goalie) {
  const CAITrajectory* trajectory = AITRAJ_Get(goalie->Handle());
  return trajectory ? trajectory->Facing().Value() : 0.0f;
}

int Playing(const CAIObject* goalie) {
  const LocoAnimNode* node = LOCO_GetAnimNode(goalie->Handle());
  // The -1 for no node matches no save animation.
  return node ? node->animation : -1;
}

bool Watching() { return watch.goalie >= 0 && watch.end == SHOTWATCH_NONE; }

// Who touched the loose puck this step or holds it now: the goalie, someone
// else, or nobody (-1).
int Toucher(const tPuck& puck) {
  // A holder takes precedence over touches; among several players who touched the puck, the lowest
  // handle is returned.
  if (puck.puck.owner >= 0) return puck.puck.owner;
  for (int handle = 0; handle < kPlayers; ++handle)
    if (const tPlayer* player = AI_GetPlayer(handle); player && player->player.puckTouched) return handle;
  return -1;
}

}  // namespace

// Finds the gap by inflating the puck: its ray radius is enlarged by a trial gap and the path is
// tested against the group. The probe is static and reused by each call, so calls must not
// overlap.
float SHOTWATCH_PathGap(CCollisionGroup* group, const CFVector3& from, const CFVector3& to) {
  static CPuckBody probe;
  if (!group) return kWidestGap;
  const auto meets = [&](float gap) {
    probe.ray.radius = CPuckBody::kRadius + gap;
    probe.SetContactFrame({from.x, from.y, from.z}, {to.x, to.y, to.z});
    const bool met = probe.CollideGroup(group);
    // Contacts are dropped after each trial so that the next radius starts from an empty set.
    probe.ClearContacts();
    return met;
  };
  if (meets(0.0f)) return 0.0f;
  if (!meets(kWidestGap)) return kWidestGap;
  // From here on near is a gap that does not meet the shapes and far is one that does; the two
  // tests above establish this. For a true gap of 100 the trials go 128 (meets), 64 and 96 (do
  // not), 112 (meets), and so on. Returning far gives the upper end of the last half-unit
  // interval.
  float near = 0.0f, far = kWidestGap;
  for (int i = 0; i < kGapHalvings; ++i) {
    const float middle = 0.5f * (near + far);
    (meets(middle) ? far : near) = middle;
  }
  return far;
}

void SHOTWATCH_Begin(const CAIObject* goalie, int zone, int kind, bool toStop, const PendingSave* save,
                     const CFVector3& target) {
  // A shot still being followed gets its report before the record is overwritten.
  if (Watching()) Finish(SHOTWATCH_MISSED);
  const int serial = watch.serial + 1;
  watch = ShotWatch{};
  watch.serial = serial;
  // With no goalie the shot is counted but not followed, since goalie stays -1.
  if (!goalie) return;
  watch.goalie = goalie->Handle();
  watch.zone = zone;
  watch.kind = kind;
  watch.toStop = toStop;
  watch.animation = save ? save->animation : 0;
  watch.contactStep = save ? save->framesToContact : 0;
  watch.lead = save ? save->leadFrames : 0;
  if (const tPlayer* player = AI_GetPlayer(goalie->Handle())) watch.handedness = player->Handedness();
  // The fields are copied, so the save need not outlive this call.
  watch.contact = save ? save->contact : target;
  watch.readAt = goalie->Position();
  watch.readAnimation = Playing(goalie);
  watch.readFacing = FacingOf(goalie);
  if (const CPuckTrajectory* trajectory = PUCKTRJ_Get()) watch.shotFrom = trajectory->Position();
}

void SHOTWATCH_Step() {
  if (!Watching()) return;
  tPuck* puck = AI_GetPuck();
  CAIObject* goalie = AI_GetObject(watch.goalie);
  CPuckTrajectory* trajectory = PUCKTRJ_Get();
  if (!puck || !goalie || !trajectory) {
    Finish(SHOTWATCH_MISSED);
    return;
  }
  // Counted before anything is compared, so the first step after the read is 1.
  ++watch.steps;
  const int playing = Playing(goalie);
  // Only the first step is kept, and animation 0 (no save) is excluded.
  if (watch.saveStep < 0 && watch.animation && playing == watch.animation) watch.saveStep = watch.steps;
  const int toucher = Toucher(*puck);
  // A touch by the goalie counts as a gap of 0 and ends the watch without measuring the path.
  if (toucher == watch.goalie) {
    watch.closest = 0.0f;
    watch.closestStep = watch.steps;
    watch.closestAnimation = playing;
    watch.goalieAt = goalie->Position();
    watch.closestFacing = FacingOf(goalie);
    watch.puckAt = trajectory->Position();
    Finish(SHOTWATCH_SAVED);
    return;
  }
  const CFVector3 at = goalie->Position(), p = trajectory->Position();
  const float dx = p.x - at.x, dz = p.z - at.z;
  // Height is ignored here; this only spares the repeated collision tests while the puck is far
  // away.
  if (dx * dx + dz * dz < kReach * kReach) {
    // The whole segment travelled this step is tested, so a fast puck that passes him between two
    // positions still gives its true gap.
    const float gap = SHOTWATCH_PathGap(PUCK_PlayerGroup(goalie), trajectory->state.previousPosition, p);
    if (watch.closest < 0.0f || gap < watch.closest) {
      watch.closest = gap;
      watch.closestStep = watch.steps;
      watch.closestAnimation = playing;
      watch.goalieAt = at;
      watch.closestFacing = FacingOf(goalie);
      watch.puckAt = p;
    }
  }
  // Tested after the gap, so the step in which someone else touches the puck still counts towards
  // the closest approach.
  if (toucher >= 0) Finish(SHOTWATCH_TOUCHED);
  else if (!SHOT_IsInFlight() || watch.steps >= kLongestFlight) Finish(SHOTWATCH_MISSED);
}

void SHOTWATCH_Goal() {
  if (Watching()) Finish(SHOTWATCH_GOAL);
}

void SHOTWATCH_Reset() {
  // An open watch is dropped here without a report.
  const int serial = watch.serial;
  watch = ShotWatch{};
  watch.serial = serial;
}

const ShotWatch& SHOTWATCH_Current() { return watch; }
