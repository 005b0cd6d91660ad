/*
 * Turns a player's shot, dump, clear or pass into puck motion. Shots run from SHOT_Trigger through
 * SHOT_Release to SHOT_LaunchPuck and share one shot record. Passes are prepared by
 * SHOT_ReleasePuck in a release record and let go by PASS_AnimStep when the animation reaches its
 * release frame; PASS_Immediate fills the same record and lets go at once. The player's kind word
 * and aim have to be set before SHOT_Trigger, which uses them and then resets them.
 * SHOOT_CreateSetup prepares the shared tables and gives the solver its queries, and
 * SHOOT_FreeSetup undoes both.
 */
#include "cmn/ai/shots/shooting.h"

#include <cmath>
#include <cstring>

#include "cmn/ai/goalie/goalie_shot.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/listeners/cue_services.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/puck/puck_physics.h"
#include "cmn/ai/puck/puck_pickup.h"
#include "cmn/ai/puck/puck_possession.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/shots/shot_machine.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/solver/solver.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/trajectory/curves.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/object_geometry.h"
#include "platform/math/mathf.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"

namespace {

constexpr float kUnitsPerMph = 2.3466666f;
constexpr float kUnitsPerFoot = 48.0f;
constexpr float kGoalLine = 4176.0f;
constexpr float kDegree = kPi / 180.0f;
constexpr float kSmotherReach = 128.0f;
constexpr float kDumpDistance = 2000.0f;
constexpr float kSaucerLane = 22.0f * 48.0f;
constexpr float kDropPassSpeed = 28.0f;
constexpr float kGoaliePassFactor = 0.95f;
constexpr float kImmediatePassSpeed = 105.0f;
constexpr int kImmediatePassTries = 19;
constexpr int32_t kGoalieClearBits = 0x10 | 0x2;
constexpr int32_t kGoaliePassSound = 82;
constexpr int32_t kSkaterPassSound = 104;
constexpr int32_t kGoaliePassBit = 0x40;
constexpr uint32_t kAimControlBit = 1u << 10;
constexpr int kSpeedTextSize = 16;

bool setupExists = false;
bool metricUnits = false;
char speedText[kSpeedTextSize] = "";
// Stored for side 1; SHOT_AimPoint mirrors them for side 0. The corner search tries points 0 to 3
// and the board search points 4 to 7.
CFVector3 aimPoints[8]{};
// Indexed by player handle. A slot holds what was chosen before the release, and SHOT_Trigger
// empties it once the shot has gone.
ShotAim playerAims[SKATER_PLAYERS];

// The AI trajectory's kinematic state of an object (at rest without one).
const AITrajectoryFields& aiState(const CAIObject* object) {
  // Static because the function returns a reference, which has to stay valid when the object has
  // no trajectory.
  static const AITrajectoryFields rest{};
  const CAITrajectory* trajectory = object ? AITRAJ_Get(object->Handle()) : nullptr;
  return trajectory ? trajectory->state : rest;
}

Skater* recordOf(const CAIObject* player) { return player ? SKATER_Get(player->Handle()) : nullptr; }
RoleRecord* roleOf(const CAIObject* player) { return player ? SKATER_GetRole(player->Handle()) : nullptr; }
// A player without a role record counts as being at 0, so the zone tests that use this still get a
// value.
float alongOf(const CAIObject* player) {
  const RoleRecord* role = roleOf(player);
  return role ? role->ownZ : 0.0f;
}
int sideOf(const CAIObject* player) { return player ? static_cast<const tThinkingBiped*>(player)->Side() : 0; }
bool isGoalie(const CAIObject* player) { return player && player->Kind() == AI_KIND_GOALIE; }
bool isPlayer(const CAIObject* player) {
  return player && (player->Kind() == AI_KIND_SKATER || player->Kind() == AI_KIND_GOALIE);
}
// Casts without a null or kind test, so callers establish that the object is a player first.
int handedness(const CAIObject* player) { return static_cast<const tPlayer*>(player)->Handedness(); }
uint32_t sliderWord() { return g_GameSetup.data.sliders[2]; }
float passBase() { return SHOT_PassBaseSpeed(sliderWord()); }

// The holder's puck control as the fouls keep it; the share of the release
// speed and lift it governs is 0.2.
float controlFactor() { return 0.2f * CPuckReceive::GetControl() + 0.8f; }

bool ownsPuck(const CAIObject* player) {
  const tPuck* puck = AI_GetPuck();
  return puck && player && puck->puck.owner == player->Handle();
}

// Null when the player has no team or the other coach has no goalie in net; callers have to allow
// for an empty net.
CAIObject* opposingGoalieInNet(const CAIObject* player) {
  const int team = SKATER_TeamOf(player->Handle());
  if (team < 0) return nullptr;
  const int goalie = MATCH_GetCoach(1 - team).goalieInNet;
  return goalie >= 0 ? AI_GetObject(goalie) : nullptr;
}

// Without an action state the caller gets a scrap word, set back to 0 on each call, so a write to
// it is lost and a read never reports busy.
int32_t& busyWord(CAIObject* player) {
  static int32_t none = 0;
  ActionState* action = player->Action();
  return action ? action->stateWord : none = 0;
}

// The gate for starting a pass: a busy word of 1 or a busy player state refuses it, and for a
// goalie so does bit 0 or bit 2 of the kind word.
bool releaseBlocked(CAIObject* player) {
  if (busyWord(player) == 1 || player->IsPlayerStateBusy()) return true;
  return isGoalie(player) && (SHOT_KindWord(player) & 0x5) != 0;
}

// With x as the first argument, heading 0 points along +z and 90 degrees along +x, which matches
// the SinF for x and CosF for z used elsewhere here.
CAngle headingToPoint(const CFVector3& from, float x, float z) { return CAngle(Atan2F(x - from.x, z - from.z)); }

// The sector of an aim point from the player, tried as a dump target.
bool takeAimPoint(CAIObject* player, int index, int* sector) {
  const CFVector3 point = SHOT_AimPoint(index, sideOf(player));
  const int s = AI_OctantToTarget(player, point);
  const RoleRecord* role = roleOf(player);
  const uint8_t blocked = role ? static_cast<uint8_t>(role->innerMask | role->outerMask) : 0;
  // Accepts just octants 7, 0, 1 and 2, and of those the ones whose bit is clear in both role
  // masks. Octant 2 is refused, for example, when either mask has 0x4. On refusal *sector is left
  // unwritten, so callers read it only after true.
  if (s < 0 || (s != 7 && s != 0 && s != 1 && s != 2) || (blocked >> s) & 1) return false;
  *sector = s;
  return true;
}

}  // namespace

// Reads the rink's half width, so the rink extents have to be set before this runs.
void SHOT_InitData() {
  SHOT_MakeAimPoints(g_RinkExtents.halfWidth, aimPoints);
  SHOTCURVES_Create();
}

void SHOT_FreeData() {
  std::memset(aimPoints, 0, sizeof aimPoints);
  SHOTCURVES_Destroy();
}

namespace {

// The solver's questions about the shot and pass in flight and the user's aim.
bool passWithReceiverInFlight(int* passingTeam) {
  // The team pointer is optional. It receives -1 when the recorded passer no longer resolves to an
  // object, while the answer stays true because a target is still recorded.
  if (!SHOT_HasTargetPlayer()) return false;
  const CAIObject* passer = SHOT_WordObject(SHOT_ReleaseRecord().passer);
  if (passingTeam) *passingTeam = passer ? SKATER_TeamOf(passer->Handle()) : -1;
  return true;
}

bool userDumpAim(CAIObject* player, int* aim) {
  if (!SHOT_UserAims(player)) return false;
  *aim = SHOT_PlayerAim(player->Handle()).userAim;
  return true;
}

}  // namespace

// Needs both a user in control and the aim bit in the team's settings word. With either missing,
// shots are released with an aim of -1.
bool SHOT_UserAims(const CAIObject* player) {
  if (!player || AI_IsComputerControlled(player)) return false;
  const int team = SKATER_TeamOf(player->Handle());
  return team >= 0 && (g_GameSetup.data.teamSettings[team] & kAimControlBit) != 0;
}

void SHOOT_CreateSetup() {
  SolverShotQueries queries;
  queries.kindByZone = [](CAIObject* player) { return SHOT_KindByZone(player); };
  queries.passInFlight = passWithReceiverInFlight;
  queries.shotInFlight = SHOT_IsInFlight;
  queries.dumpBoardOctant = SHOT_DumpBoardOctant;
  queries.dumpCornerOctant = SHOT_DumpCornerOctant;
  queries.userDumpAim = userDumpAim;
  queries.handOverToMover = [](CAIObject* player) { USERASS_HandOverToMover(player->Handle()); };
  queries.storeDirection = [](CAIObject* player, int direction) { SHOT_PlayerAim(player->Handle()).direction = direction; };
  SOLVER_SetShotQueries(queries);
  SHOT_InitData();
  for (ShotAim& aim : playerAims) aim = ShotAim{};
  SHOTM_CreateAll();
  // Handle 0 is a valid player, so -1 is the value that means no receiver until the first pass is
  // prepared.
  SHOT_ReleaseRecord().target = -1;
  setupExists = true;
}

void SHOOT_FreeSetup() {
  // The solver gets an empty query set first, so it holds no callbacks into the shot machines and
  // tables that are freed next.
  SOLVER_SetShotQueries(SolverShotQueries{});
  SHOTM_FreeAll();
  SHOT_FreeData();
  setupExists = false;
}

bool SHOOT_SetupExists() { return setupExists; }

CFVector3 SHOT_AimPoint(int index, int side) {
  // The mask wraps the index into the table: 8 reads point 0.
  CFVector3 p = aimPoints[index & 7];
  if (side == 0) p.z = -p.z;
  return p;
}

// A handle out of range gets a scrap slot that is emptied on each call, so callers may write
// without testing the handle, but nothing is kept.
ShotAim& SHOT_PlayerAim(int handle) {
  static ShotAim none;
  if (handle < 0 || handle >= SKATER_PLAYERS) return none = ShotAim{};
  return playerAims[handle];
}

// The word sits in the player's stick value array. Its low two bits are the kind SHOT_Trigger
// reads; goalies also keep pass state in higher bits, so a plain assignment wipes those.
int32_t& SHOT_KindWord(CAIObject* player) { return static_cast<tPlayer*>(player)->stickValues[tPlayer::kShotKindWord]; }

void PLAYER_ClearStateBits(CAIObject* player, int32_t bit) { SHOT_KindWord(player) &= ~bit; }

float AI_Dist(const CAIObject& a, const CAIObject& b) { return SqrtF(AI_DistSq(a, b)); }

void SHOT_SetMetricUnits(bool metric) { metricUnits = metric; }

const char* SHOT_SpeedText() { return speedText; }

int SHOT_KindByZone(const CAIObject* player) { return SHOT_KindByAlong(alongOf(player)); }
bool SHOT_IsBeyondGoalLine(const CAIObject* player) { return SHOT_BeyondGoalLine(alongOf(player)); }

// Holds back computer players only. A user's shot from beyond the goal line, and any dump or
// clear, goes through.
bool SHOT_WithheldBeyondGoalLine(CAIObject* player, int kind) {
  if (kind != SHOT_KIND_SHOT || !isPlayer(player) || !AI_IsComputerControlled(player) || !SHOT_IsBeyondGoalLine(player))
    return false;
  PRINT_print(PRINT_GENERAL, "SHOT_WithheldBeyondGoalLine - player %d keeps the puck beyond the goal line\n",
              player->Handle());
  return true;
}

void SHOT_AIRelease(CAIObject* player, int sector) {
  if (!isPlayer(player)) return;
  const int kind = SHOT_KindByZone(player);
  if (SHOT_WithheldBeyondGoalLine(player, kind)) return;
  SHOT_KindWord(player) = kind;
  if (kind != SHOT_KIND_SHOT) {
    // A dump or clear ignores the caller's sector and picks its own corner, turned to the opposite
    // octant for handedness 1.
    sector = SHOT_DumpCornerOctant(player);
    if (handedness(player) == 1) sector = AI_OppositeOctant(sector);
  }
  ShotAim& aim = SHOT_PlayerAim(player->Handle());
  // A negative sector gives direction 0 but is still stored as it is in aimSector.
  aim.direction = sector < 0 ? 0 : AI_AngleOctant(player, CAngle::FromUnits(sector));
  aim.aimSector = sector;
  const RoleRecord* role = roleOf(player);
  float power = 3.0f;
  // Players with either role flag shoot by rating: a fraction of 0.5 gives 1 + 5 * 0.5 = 3.5. All
  // others keep the fixed 3.
  if (role && (role->flags & 0x6)) power = 1.0f + 5.0f * PLAYER_GetRatingFraction(recordOf(player), 8, true);
  SHOT_Trigger(player, 1, power);
}

// Copies the stored aim into the shot record and releases. A shot takes the user's aim sector, or
// -1 without one; a dump or clear takes the stored direction as its heading, so that has to be set
// before the call.
void SHOT_Trigger(CAIObject* player, int style, float power) {
  if (!isPlayer(player)) return;
  const int kind = SHOT_KindWord(player) & 0x3;
  ShotAim& aim = SHOT_PlayerAim(player->Handle());
  ShotRecord& shot = SHOT_Record();
  if (kind == SHOT_KIND_SHOT) {
    shot.aim = SHOT_UserAims(player) ? aim.userAim : -1;
  } else {
    shot.aim = aim.direction;
    shot.heading = CAngle::FromUnits(aim.direction);
  }
  SHOT_Release(player, kind, style, power);
  // Emptied only after the release, because SHOT_LaunchPuck reads the user's aim from this same
  // slot again.
  aim = ShotAim{};
  SHOT_KindWord(player) = 2;
  // Marks the player busy, so releaseBlocked refuses a pass from him until the word changes.
  busyWord(player) = 1;
}

void SHOT_Release(CAIObject* player, int kind, int style, float power) {
  if (isGoalie(player)) PLAYER_ClearStateBits(player, kGoalieClearBits);
  ShotRecord& shot = SHOT_Record();
  const Skater* previous = SKATER_GetPreviousCarrier();
  // Event 28 is the statistics' "shots released": every shot sends it, a
  // one-timer naming the team-mate who passed, any other the shooter.
  if (kind == SHOT_KIND_SHOT) {
    // Counts as a one-timer when the shooter has had the puck for at most 5 frames and the
    // previous carrier is a different player of the same team. A shooter who regains his own puck
    // fails the handle test.
    const bool oneTimer = CPuckReceive::FrameCount() <= 5 && previous && previous->handle != player->Handle() &&
                          previous->team == SKATER_TeamOf(player->Handle());
    ZYVBC_BroadcastEvent(SHOT_EVENT_RELEASED, oneTimer ? previous->handle : player->Handle(), -1, -1, -1);
    if (oneTimer) shot.flags |= SHOT_FLAG_ONE_TIMER;
  }
  shot.shooter = SHOT_ObjectWord(player);
  SHOT_LaunchPuck(kind, player, style, power);
  // Set after the launch because a dump or clear zeroes the flags inside SHOT_LaunchPuck; set
  // earlier, the bit would be lost.
  shot.flags |= SHOT_FLAG_RELEASED;
  shot.strength = style;
  // Styles outside 1 to 3 launch the puck without sending a report.
  if (style >= 1 && style <= 3) {
    const int event = kind == SHOT_KIND_SHOT ? SHOT_EVENT_SHOT : kind == SHOT_KIND_DUMP ? SHOT_EVENT_DUMP : SHOT_EVENT_CLEAR;
    SHOT_ReportShot(player, event, style);
  }
  PUCK_SetRenderFlag(true);
}

// Works out the speed from the role's shot curve, then splits. Dumps and clears also get a lift
// and leave along the recorded heading, while a shot is sent at a target point that the goalie's
// reading of the shot fills in.
void SHOT_LaunchPuck(int kind, CAIObject* player, int style, float power) {
  ShotRecord& shot = SHOT_Record();
  tPuck* puck = AI_GetPuck();
  const RoleRecord* role = roleOf(player);
  float s = role ? SKATER_EvalShotCurve(role, power, style) : 0.0f;
  s *= SHOT_KindSpeedFactor(sliderWord(), kind);
  // A control of 0.5 gives a factor of 0.9 and a control of 0 gives 0.8, so poor control costs at
  // most a fifth of the speed.
  if (!player->CheckPuckRecord()) s *= controlFactor();
  // The curve works in mph and the puck in its own units: 90 mph becomes 211 after the fraction is
  // cut. The text and the log keep using the mph value.
  shot.speed = static_cast<int16_t>(s * kUnitsPerMph);
  SHOT_FormatSpeed(speedText, kSpeedTextSize, s, metricUnits);
  const float along = alongOf(player);
  if (kind == SHOT_KIND_DUMP || kind == SHOT_KIND_CLEAR) {
    float lift = SHOT_StyleLift(sliderWord(), style);
    if (kind == SHOT_KIND_CLEAR) lift *= SHOT_PowerLiftFactor(sliderWord());
    const CFVector3 v = aiState(player).velocity;
    const float speed = SqrtF(v.x * v.x + v.z * v.z);
    const float h = shot.heading.Value();
    // The cosine between the skating direction and the heading, or 0 for a standing player, which
    // also avoids dividing by zero. Skating straight along the heading keeps the full lift,
    // standing gives 0.85 of it and skating directly away 0.7.
    const float d = speed > 0.0f ? (v.x * SinF(h) + v.z * CosF(h)) / speed : 0.0f;
    lift *= 0.15f * d + 0.85f;
    lift *= controlFactor();
    // Between -2756 and 0 along the rink, a heading between 30 and 150 degrees is kept low: a lift
    // of 15 becomes 4.5, and one of 30 becomes 9 and is capped at 6. The test uses the heading
    // before SHOT_AdjustClearHeading changes it.
    if (along >= -2756.0f && along < 0.0f && h > kPi / 6 && h < 5 * kPi / 6) lift = std::fmin(0.3f * lift, 6.0f);
    shot.lift = static_cast<int16_t>(lift * kUnitsPerMph);
  }
  if (kind == SHOT_KIND_SHOT) {
    CAIObject* goalie = opposingGoalieInNet(player);
    GOALIESHOT_PresetSave(goalie);
    const int aim = SHOT_UserAims(player) ? SHOT_PlayerAim(player->Handle()).userAim : -1;
    shot.aim = SHOT_MirrorAimSector(sideOf(player), aim);
    // A goalie who can play the puck from within 128 units takes it straight from the shooter. The
    // early return skips the launch and the in-flight flag, but SHOT_Release still marks and
    // reports the shot.
    if (goalie && puck && static_cast<tPlayer*>(goalie)->CanPlayPuck(puck->Position()) &&
        SqrtF(AI_DistSq(*goalie, *puck)) < kSmotherReach) {
      player->ReleasePuck(puck, 0);
      PUCK_TakePossession(goalie);
      return;
    }
    CFVector3 target{};
    // Has to run before the launch, since it fills in the target the puck is then sent at. The
    // last argument tells it whether the shot has no aim sector.
    GOALIESHOT_ReadShot(goalie, &target, static_cast<float>(shot.speed), player, shot.aim == -1);
    if (puck) {
      player->ReleasePuck(puck, 1);
      PUCK_LaunchAt(puck, target, static_cast<float>(shot.speed));
    }
    if (CPuckTrajectory* path = PUCKTRJ_Get()) path->SetWobble(true, &path->puck.state);
    shot.flags |= SHOT_FLAG_IN_FLIGHT;
    shot.target = target;
    if (goalie) GOALIESAVE_Update(goalie);
    const CAIObject* net = AI_GetAttackedNet(player);
    // For the log line only: 4800 units print as 100 ft, and -1 stands for no attacked net.
    const int feet = net ? static_cast<int>(SqrtF(AI_DistSq(*player, *net)) / kUnitsPerFoot) : -1;
    PRINT_print(PRINT_GENERAL, "SHOT_LaunchPuck - player %d shoots from %d ft at %d mph toward (%d, %d, %d)\n",
                player->Handle(), feet, static_cast<int>(s), static_cast<int>(target.x), static_cast<int>(target.y),
                static_cast<int>(target.z));
    return;
  }
  // The heading is adjusted unless the player is below -3696 along the rink, that is, less than 10
  // feet in front of his goal line or behind it; there the recorded heading is used as it stands.
  if (along > -(kGoalLine - 480.0f)) shot.heading = SHOT_AdjustClearHeading(player, shot.heading);
  if (puck) {
    player->ReleasePuck(puck, 0);
    PUCK_SetMotion(puck, shot.heading, static_cast<float>(shot.speed), static_cast<float>(shot.lift));
  }
  // Drops flags left from an earlier shot, so a dump or clear does not carry the in-flight or
  // one-timer bit.
  shot.flags = 0;
  if (CPuckTrajectory* path = PUCKTRJ_Get()) path->SetSpin(false);
  PRINT_print(PRINT_GENERAL, "SHOT_LaunchPuck - player %d %s at %d mph\n", player->Handle(),
              kind == SHOT_KIND_DUMP ? "dumps" : "clears", static_cast<int>(s));
}

// Builds the event from the shared shot record, so it has to follow the launch that fills in the
// speed and target.
void SHOT_ReportShot(CAIObject* player, int eventKind, int style) {
  const ShotRecord& shot = SHOT_Record();
  const tPuck* puck = AI_GetPuck();
  ShotEvent record;
  std::memset(&record, 0, sizeof record);
  record.one = 1;
  record.byGoalie = isGoalie(player);
  record.flagByte = shot.flagByte != 0;
  record.zoneEntryReported = puck ? static_cast<uint8_t>(puck->puck.zoneEntryReported) : 0;
  record.style = static_cast<uint8_t>(style);
  record.speed = shot.speed;
  record.shooter = static_cast<int16_t>(player->Handle());
  // The target counts as on net within 3 feet either side of the middle and from the ice up to 4
  // feet. The upper limits are exclusive: x = 144 or y = 192 is off target.
  record.onTarget = shot.target.x > -144.0f && shot.target.x < 144.0f && shot.target.y >= 0.0f && shot.target.y < 192.0f;
  record.style32 = style;
  record.time = static_cast<int32_t>(g_ZYVTimer.simClock.Now());
  record.targetX = shot.target.x;
  record.shooterPosition = player->Position();
  if (puck) record.puck = puck->Position();
  EVENTS_Send(eventKind, &record);
}

CAngle SHOT_AdjustClearHeading(CAIObject* player, CAngle heading) {
  // No random number is drawn for a user-controlled player; -1 is passed in its place.
  const int random = AI_IsComputerControlled(player) ? AI_Random(5) : -1;
  return SHOT_AdjustClearHeadingFor(heading, sideOf(player), random);
}

namespace {

// Where a waiting skater holds his stick blade: ahead of him and out to his
// stick side (the right for standard handedness). Taken from his facing, not
// his figure's pose, so that the pass does not depend on what the figure shows.
constexpr float kBladeAhead = 64.0f;
constexpr float kBladeOut = 52.0f;
// For a receiver at x 0, z 0 with facing 0, the blade is at x 52, z 64; with handedness 1 it is at
// x -52, z 64. The height is the receiver's own.
CFVector3 waitingBlade(const CAIObject* receiver) {
  const CFVector3 at = receiver->Position();
  const float f = aiState(receiver).facing.Value();
  const float out = isPlayer(receiver) && handedness(receiver) == 1 ? -kBladeOut : kBladeOut;
  return {at.x + kBladeAhead * SinF(f) + out * CosF(f), at.y, at.z + kBladeAhead * CosF(f) - out * SinF(f)};
}

}  // namespace

// Returns the heading that leads the receiver, or the fallback when there is no receiver, no puck
// or no lead point. A pass uses it twice, once when prepared and again in launchPass, because both
// players may have moved in between.
CAngle SHOT_LeadHeading(float speed, CAngle fallback, CAIObject* receiver, bool ignoreFriction) {
  const tPuck* puck = AI_GetPuck();
  if (!receiver || !puck) return fallback;
  const CAIObject* net = AI_GetAttackedNet(receiver);
  LeadInput in;
  in.speed = speed;
  in.puck = puck->Position();
  in.receiver = receiver->Position();
  in.receiverVelocity = aiState(receiver).velocity;
  in.receiverFacing = aiState(receiver).facing;
  // Without an attacked net the lead is worked out as if it were 1200 units away.
  in.netDistance = net ? SqrtF(AI_DistSq(*receiver, *net)) : 1200.0f;
  in.ignoreFriction = ignoreFriction;
  const CPuckTrajectory* path = PUCKTRJ_Get();
  in.friction = path ? path->puck.frictionScale * path->puck.iceFriction : 0.0f;
  in.rinkHalfWidth = g_RinkExtents.halfWidth;
  in.rinkHalfLength = g_RinkExtents.halfLength;
  // A receiver too slow to skate onto a full lead waits for the pass (the
  // chase's slow case): led beside him it would slide past his stick, so it
  // goes to his blade.
  if (receiver->Speed() < PUCK_SLOW_RECEIVER_SPEED) {
    in.receiver = waitingBlade(receiver);
    in.leadCap = 0.0f;
  }
  CAngle heading;
  return SHOT_LeadPoint(in, &heading) ? heading : fallback;
}

namespace {

// Chooses the passing move by octant and starts it. The puck stays with the player here; the step
// callback lets it go later.
void startPassAnimation(CAIObject* player, CAIObject* receiver) {
  ActionState* action = player->Action();
  ReleaseRecord& pass = SHOT_ReleaseRecord();
  if (action && (action->flags & ACTION_FLAG_1)) action->flags &= ~ACTION_ANIMATING;
  if (isGoalie(player) && action && (action->flags & ACTION_ANIMATING)) return;
  int sector;
  if (receiver) {
    sector = AI_OctantToTarget(player, receiver->Position());
  } else {
    // With no receiver the octant comes from the pass heading relative to the player's facing,
    // turned to the opposite octant for handedness 1.
    sector = AI_DirectionOctant(pass.heading - aiState(player).facing);
    if (handedness(player) == 1) sector = AI_OppositeOctant(sector);
  }
  // SHOT_ReleasePuck writes 4 just before this call, and choosing an animation replaces it with
  // that entry's own frame count.
  if (pass.frames != 4) return;
  const int index = PASS_AnimationIndex(isGoalie(player), pass.passType, sector);
  if (index < 0) return;
  const PassAnimation& entry = PASS_AnimationEntry(index);
  pass.animation = index;
  pass.frames = entry.frames;
  pass.flags = 0;
  pass.flagByte = 0;
  if (entry.animation < 0) return;
  // PASS_AnimStep is handed over as the step callback. That is the link from a prepared pass to
  // its release.
  AI_SetLocomotionState(player, entry.animation, 1, 1.0f, 0.0f, g_MatchTuning.animationMargin,
                        CLocomotion::OnAnimationFinished, PASS_AnimStep);
  // Keeps a second release from starting while the passing move runs.
  busyWord(player) = 1;
  if (isGoalie(player)) SHOT_KindWord(player) |= kGoaliePassBit;
}

}  // namespace

// Either sign is enough: the busy word set by a shot or pass, or a current solver move of the shot
// class.
bool SHOT_ReleaseUnderWay(CAIObject* player) {
  if (!isPlayer(player)) return false;
  const SolverAnimData* move = static_cast<const tPlayer*>(player)->actionRecord;
  return busyWord(player) == 1 || (move && move->moveClass == SOLVER_SHOT_MOVE);
}

// Prepares a pass by filling the release record and starting the animation. It returns false
// before touching the record when the player is busy, and true means the pass is under way, not
// that the puck has left.
bool SHOT_ReleasePuck(CAIObject* player, CAngle heading, int distanceValue, int passType, CAIObject* receiver) {
  if (!isPlayer(player) || releaseBlocked(player)) return false;
  ReleaseRecord& pass = SHOT_ReleaseRecord();
  pass.passer = SHOT_ObjectWord(player);
  pass.frames = 4;
  pass.passType = passType;
  bool nearReceiver = false;
  if (receiver) {
    const float d2 = AI_DistSq(*player, *receiver);
    // The squared limits are 480 and 1200 units, so a receiver more than 10 and less than 25 feet
    // away counts as near.
    nearReceiver = d2 > 230400.0f && d2 < 1440000.0f;
  }
  PassSpeed speed = SHOT_PassSpeed(distanceValue, passType, passBase(), SHOT_SaucerBaseSpeed(sliderWord()), nearReceiver);
  if (speed.spray) {
    // A sprayed pass is turned by at least 10 degrees. One draw picks the side and another the
    // extra degrees.
    const float turn = static_cast<float>(AI_Random(10) < 5 ? -(AI_Random(10) + 10) : AI_Random(10) + 10);
    heading = heading + turn * kDegree;
  }
  float s = speed.speed;
  // A goalie passes at 95 percent. A skater's rating governs a fifth of the speed, so a fraction
  // of 0.5 gives a factor of 0.9.
  s *= isGoalie(player) ? kGoaliePassFactor : 0.2f * PLAYER_GetRatingFraction(recordOf(player), 6) + 0.8f;
  pass.speed = static_cast<int16_t>(s);
  // A flip, or a speed result that asks for no lead, is recorded without a target even if a
  // receiver was given. The later steps then treat it as unaimed: no new lead, no pass report and
  // no chaser.
  if (receiver && passType != PASS_FLIP && speed.lead) {
    pass.target = static_cast<int16_t>(receiver->Handle());
    heading = SHOT_LeadHeading(s, heading, receiver, passType != PASS_GROUND);
  } else {
    pass.target = -1;
  }
  pass.heading = heading;
  pass.point = AI_OffsetFromObject(*player, 10.0f, heading);
  pass.point.y = 0.0f;
  if (pass.target >= 0)
    PRINT_print(PRINT_GENERAL, "SHOT_ReleasePuck - player %d passes to %d, type %d, speed %d\n", player->Handle(),
                pass.target, passType, pass.speed);
  else
    PRINT_print(PRINT_GENERAL, "SHOT_ReleasePuck - player %d sends the puck on unaimed, type %d, speed %d\n",
                player->Handle(), passType, pass.speed);
  startPassAnimation(player, pass.target >= 0 ? receiver : nullptr);
  return true;
}

// Called as the passing animation steps. It compares the whole-number part of the current time
// with the entry's release frame and lets the puck go on that frame.
void PASS_AnimStep(CAIObject* player) {
  LocoAnimNode* node = LOCO_GetAnimNode(player->Handle());
  const ReleaseRecord& pass = SHOT_ReleaseRecord();
  if (!node) return;
  if (pass.animation >= 0 && pass.animation < PASS_ANIMATIONS &&
      static_cast<int>(node->currentTime) == PASS_AnimationEntry(pass.animation).releaseFrame) {
    // The puck may have been lost since the pass was prepared. Then nothing is released, and a
    // goalie's pass bits are cleared so that they do not go on blocking him.
    if (ownsPuck(player))
      PASS_Release(player);
    else if (isGoalie(player))
      PLAYER_ClearStateBits(player, kGoalieClearBits | kGoaliePassBit);
  }
  // In the last 4 frames the node is handed to the timeout check so that the move can end.
  if (node->endTime - node->currentTime <= 4.0f) CLocomotion::CheckTimeout(node);
}

namespace {

// Works out the final speed, heading and lift from the release record and sets the puck moving.
void launchPass(CAIObject* passer) {
  ReleaseRecord& pass = SHOT_ReleaseRecord();
  tPuck* puck = AI_GetPuck();
  float s = pass.speed * controlFactor();
  CAngle h = pass.heading;
  CAIObject* receiver = SHOT_GetTargetPlayer();
  if (receiver) h = SHOT_LeadHeading(s, h, receiver, pass.passType != PASS_GROUND);
  // The floor and the fixed drop speed come after the lead, so the heading was worked out with the
  // speed before these changes.
  if (pass.passType == PASS_GROUND && s <= passBase()) s = passBase();
  if (pass.passType == PASS_DROP) s = kDropPassSpeed;
  float vy = 0.0f;
  // The lift grows with speed: where s equals 75 plus the pass base it is 6 + 12 = 18, and at half
  // that speed 15. A flip uses the same slope on top of twice the lift of style 1.
  if (pass.passType == PASS_SAUCER) vy = (s / (75.0f + passBase())) * 6.0f + 12.0f;
  if (pass.passType == PASS_FLIP) vy = (s / (75.0f + passBase())) * 6.0f + 2.0f * SHOT_StyleLift(sliderWord(), 1);
  if (puck) PUCK_SetMotion(puck, h, s, vy);
  if (pass.passType == PASS_FLIP)
    if (CPuckTrajectory* path = PUCKTRJ_Get()) path->SetSpin(false);
  // Has to follow PUCK_SetMotion, because it tests and replaces the motion just set.
  PASS_KeepOutOfOwnNet(passer);
}

}  // namespace

// Sets the puck moving, takes it from the passer, then plays the sound at the puck's speed.
// Expects the release record to be filled in already, by SHOT_ReleasePuck or PASS_Immediate.
void PASS_Release(CAIObject* passer) {
  tPuck* puck = AI_GetPuck();
  launchPass(passer);
  if (puck) passer->ReleasePuck(puck, 0);
  if (const LocoAnimNode* node = LOCO_GetAnimNode(passer->Handle()); node && node->animation >= 0) {
    // The passer's countdown becomes the rest of his animation less one frame: an end of 40 and a
    // time of 25.5 give 14 - 1 = 13. It is never set below 0.
    const int left = static_cast<int>(node->endTime - node->currentTime) - 1;
    passer->fields.frameCountdown = left > 0 ? left : 0;
  }
  PUCK_SetRenderFlag(true);
  // The pass's sound at the puck: the goalie's with its flag, a skater's without.
  const CFVector3 at = puck ? puck->Position() : passer->Position();
  if (isGoalie(passer)) {
    CUE_PositionalSound(kGoaliePassSound, at, SHOT_PuckMph(), kGoaliePassSound, 1);
    PLAYER_ClearStateBits(passer, kGoalieClearBits | kGoaliePassBit);
  } else {
    CUE_PositionalSound(kSkaterPassSound, at, SHOT_PuckMph(), kSkaterPassSound);
  }
  PUCK_SetControlState(5);
  CAIObject* receiver = SHOT_GetTargetPlayer();
  PRINT_print(PRINT_GENERAL, "PASS_Release - player %d lets the pass go to %d\n", passer->Handle(),
              receiver ? receiver->Handle() : -1);
  if (receiver) {
    PASS_ReportPass(passer, receiver);
    const int team = SKATER_TeamOf(receiver->Handle());
    // The receiver becomes his team's puck chaser, so he goes for the pass; an unaimed pass leaves
    // the chaser as it was.
    if (team >= 0) MATCH_GetCoach(team).OnIce().puckChaser = receiver->Handle();
  }
}

// Applies to goalies only. If the puck's path calls for a new heading, the puck is turned to it
// with its ground speed and vertical speed kept.
void PASS_KeepOutOfOwnNet(CAIObject* passer) {
  CPuckTrajectory* path = PUCKTRJ_Get();
  if (!isGoalie(passer) || !path) return;
  CAngle heading;
  if (!PASS_KeepOutOfNetHeading(sideOf(passer), path->Position(), path->state.velocity, &heading)) return;
  const CFVector3 v = path->state.velocity;
  PUCK_SetMotion(AI_GetPuck(), heading, SqrtF(v.x * v.x + v.z * v.z), v.y);
}

// Chooses between a drop, saucer and ground pass from the distance and both players' role masks,
// then hands over to SHOT_ReleasePuck. False means that nothing was started.
bool SHOT_PassTo(CAIObject* passer, CAIObject* receiver) {
  if (!isPlayer(passer) || !isPlayer(receiver) || releaseBlocked(passer)) return false;
  const RoleRecord* mine = roleOf(passer);
  const RoleRecord* theirs = roleOf(receiver);
  const uint8_t inner = mine ? mine->innerMask : 0, outer = mine ? mine->outerMask : 0;
  const uint8_t rInner = theirs ? theirs->innerMask : 0, rOuter = theirs ? theirs->outerMask : 0;
  const tPuck* puckNow = AI_GetPuck();
  const float puckZ = puckNow ? puckNow->Position().z : 0.0f;
  // Turns z around for side 0 so that the limits below hold for both directions of play.
  const float puckAlong = sideOf(passer) == 1 ? puckZ : -puckZ;
  // A drop pass needs a moving skater, a receiver with octants 7, 0 and 1 clear, the puck past the
  // middle but over 30 feet short of the goal line, and less than 768 units (16 feet) between the
  // two.
  if (aiState(passer).speed > 30.0f && !isGoalie(passer) && ((rInner | rOuter) & 0x83) == 0 && puckAlong > 0.0f &&
      puckAlong < kGoalLine - 1440.0f && AI_DistSq(*passer, *receiver) < 589824.0f) {
    const CAngle facing = aiState(receiver).facing;
    const float off = (AI_AngleTo(*receiver, *passer) - facing).Value();
    // The receiver must face the passer within 60 degrees either way. As the angle wraps, 50 and
    // 310 degrees both pass and 90 does not. The drop goes directly opposite the passer's facing
    // and names no receiver.
    if (off < kPi / 3 || off > 2 * kPi - kPi / 3)
      return SHOT_ReleasePuck(passer, aiState(passer).facing - CAngle(kPi), 0, PASS_DROP, nullptr);
  }
  const CAngle h = AI_AngleTo(*passer, *receiver);
  const tPuck* puck = AI_GetPuck();
  // Measured from the puck rather than the passer when there is a puck, as that is the distance
  // the pass travels.
  const float d = puck ? SqrtF(AI_DistSq(*puck, *receiver)) : SqrtF(AI_DistSq(*passer, *receiver));
  int type = PASS_GROUND;
  // A goalie's pass stays on the ice whatever the masks say.
  if (!isGoalie(passer)) {
    const int o1 = AI_OctantToTarget(passer, receiver->Position());
    const int o2 = AI_OctantToTarget(receiver, passer->Position());
    auto bit = [](uint8_t mask, int o) { return o >= 0 && o < 8 && ((mask >> o) & 1); };
    // A set outer bit towards the receiver calls for a saucer at any distance. Otherwise the
    // distance decides which masks count: above 1267.2 units the inner bits of both players, above
    // 1056 the passer's inner and the receiver's outer bit, and up to 1056 none, so the pass stays
    // on the ice.
    if (bit(outer, o1))
      type = PASS_SAUCER;
    else if (d > 1.2f * kSaucerLane)
      type = bit(inner, o1) || bit(rInner, o2) ? PASS_SAUCER : PASS_GROUND;
    else if (d > kSaucerLane)
      type = bit(inner, o1) || bit(rOuter, o2) ? PASS_SAUCER : PASS_GROUND;
  }
  return SHOT_ReleasePuck(passer, h, SHOT_PassDistanceValue(d, g_RinkExtents.length), type, receiver);
}

// Aims towards the end and side the player is already on, 6 feet behind the goal line. It uses the
// rink's width, not its half width, and a coordinate of exactly 0 counts as positive.
CAngle SHOT_CornerHeading(const CAIObject* player) {
  const CFVector3 at = player->Position();
  const float x = at.x < 0.0f ? -g_RinkExtents.width : g_RinkExtents.width;
  const float z = at.z < 0.0f ? -(kGoalLine + 288.0f) : kGoalLine + 288.0f;
  return headingToPoint(at, x, z);
}

// Does nothing while the context flag is set, when the player does not hold the puck, while a shot
// is in flight or when shooting is blocked.
void SHOT_DumpIn(CAIObject* player) {
  if (g_UserContextFlag || !ownsPuck(player) || SHOT_IsInFlight()) return;
  if (SHOT_ShootBlocked(player)) return;
  // The rating moves the distance value between 800 and 1400: a fraction of 0.5 gives 2000 * 0.55
  // = 1100.
  const float value = kDumpDistance * (0.3f * PLAYER_GetRatingFraction(recordOf(player), 6) + 0.4f);
  if (SHOT_ReleasePuck(player, SHOT_CornerHeading(player), static_cast<int>(value), PASS_GROUND, nullptr))
    PRINT_print(PRINT_GENERAL, "SHOT_DumpIn - player %d dumps the puck into the corner\n", player->Handle());
}

void SHOT_ClearOrShoot(CAIObject* player) {
  if (!isGoalie(player)) {
    SHOT_MachineShot(player);
    return;
  }
  const CFVector3 at = player->Position();
  // A goalie behind the goal line and within 5 feet of the middle dumps to the corner. Anywhere
  // else he flips the puck the way he faces.
  if (std::fabs(at.x) < 240.0f && std::fabs(at.z) > kGoalLine)
    SHOT_DumpIn(player);
  else if (SHOT_ReleasePuck(player, aiState(player).facing, 4950, PASS_FLIP, nullptr))
    PRINT_print(PRINT_GENERAL, "SHOT_ClearOrShoot - goalie %d clears the puck\n", player->Handle());
}

// Passes without an animation. It fills in the release record itself, skips the busy test and
// returns true even when no receiver was found.
bool PASS_Immediate(CAIObject* passer, CAngle heading, int tries) {
  CAIObject* receiver = nullptr;
  const int team = SKATER_TeamOf(passer->Handle());
  // The turn tries: the heading, then alternately 10 degrees more each side, up to 90.
  const int count = tries == 1 ? 1 : kImmediatePassTries;
  for (int i = 0; i < count && !receiver; ++i) {
    // Step 0 keeps the heading, step 1 adds 10 degrees, step 2 takes 10 off, and step 18 ends at
    // 90 off. The search stops at the first team-mate found.
    const float turn = static_cast<float>((i + 1) / 2) * (kPi / 18) * (i % 2 ? 1.0f : -1.0f);
    const CAngle h = heading + turn;
    receiver = AI_FindNearestTeammate(passer, passer->Position(), team, g_RinkExtents.length * g_RinkExtents.length,
                                      CAngle(kPi / 36), h, true, 0.0f);
  }
  ReleaseRecord& pass = SHOT_ReleaseRecord();
  pass.passer = SHOT_ObjectWord(passer);
  pass.frames = 4;
  pass.passType = PASS_GROUND;
  pass.speed = static_cast<int16_t>(kImmediatePassSpeed);
  // The fallback is the heading the caller gave, not the turned one at which the search ended.
  pass.heading = SHOT_LeadHeading(kImmediatePassSpeed, heading, receiver, false);
  pass.target = receiver ? static_cast<int16_t>(receiver->Handle()) : -1;
  pass.point = AI_OffsetFromObject(*passer, 10.0f, pass.heading);
  pass.point.y = 0.0f;
  PASS_Release(passer);
  return true;
}

int SHOT_DumpCornerOctant(CAIObject* player) {
  const CFVector3 at = player->Position();
  // The side of the rink shifts the starting point by two. With a draw of 0, a player at x >= 0
  // tries points 1 and 2, and one at x < 0 tries 3 and 0.
  int index = AI_Random(1) + (at.x < 0.0f ? 2 : 0);
  int sector;
  for (int tries = 0; tries < 2; ++tries) {
    index = (index + 1) % 4;
    if (takeAimPoint(player, index, &sector)) return sector;
  }
  if (at.x < 336.0f && alongOf(player) < -kGoalLine) return 0;
  // When both points are refused, aims 7 feet to the player's side of the middle on the goal line.
  // The role masks are not consulted for this last choice.
  const CFVector3 toward{at.x < 0.0f ? -336.0f : 336.0f, 0.0f, sideOf(player) == 0 ? -kGoalLine : kGoalLine};
  return AI_OctantToTarget(player, toward);
}

int SHOT_DumpBoardOctant(CAIObject* player) {
  const tPuck* puck = AI_GetPuck();
  // The puck's side sets the order: at x <= 0 points 7, 4 and 5 are tried, otherwise 5, 6 and 7.
  // With no puck the second order is used.
  int index = puck && puck->Position().x <= 0.0f ? 2 : 0;
  int sector;
  for (int tries = 0; tries < 3; ++tries) {
    index = (index + 1) % 4;
    if (takeAimPoint(player, 4 + index, &sector)) return sector;
  }
  // Falls back to point 6 without the octant and mask tests, so the result may be an octant that
  // takeAimPoint would refuse.
  return AI_OctantToTarget(player, SHOT_AimPoint(6, sideOf(player)));
}

// Stores the aim and marks the skater's shot machine for release on each call, then asks the coach
// for a one-timer.
void SHOT_RequestOneTimer(CAIObject* player, int controller) {
  if (!player || player->Kind() != AI_KIND_SKATER) return;
  SHOT_PlayerAim(player->Handle()).userAim = controller;
  if (ShotMachine* machine = SHOTM_Get(player->Handle())) {
    machine->releaseFlag = 1;
    machine->armTime = -1;
  }
  const int team = SKATER_TeamOf(player->Handle());
  if (team < 0) return;
  Coach& coach = MATCH_GetCoach(team);
  // A request still counting down is kept, so repeated calls neither restart it nor replace its
  // receiver.
  if (coach.oneTimerFrames <= 0) {
    coach.SetOneTimerRequest(1);
    coach.oneTimerReceiver = static_cast<uint8_t>(controller);
  }
}

// Arms the machine only when it reports ready, so a call at any other time changes nothing.
void SHOT_MachineShot(CAIObject* player) {
  ShotMachine* machine = player ? SHOTM_Get(player->Handle()) : nullptr;
  if (machine && machine->IsReady()) machine->Arm();
}

// For skaters only; a goalie's request has its own way through SHOT_ClearOrShoot.
void SHOT_TryMachineShot(CAIObject* player) {
  if (!player || player->Kind() != AI_KIND_SKATER) return;
  if (!SHOT_ShootBlocked(player)) SHOT_MachineShot(player);
}

// The bit tested depends on the controller: a negative one looks at 0x2, any other at 0x1. Hold
// flags of 0x1 therefore block a player with controller 0 but not one with -1.
bool SHOT_ShootBlocked(const CAIObject* player) {
  const tCanSkate* skater = static_cast<const tCanSkate*>(player);
  return (skater->canSkate.holdFlags & (skater->canSkate.controller < 0 ? 0x2 : 0x1)) != 0;
}
