/*
 * Turns a user's pad input for a player into aim octants, deke moves, skating, passes and checks.
 * The aim queries read the player's input record and convert its 256-step directions; the action
 * helpers mostly start their moves through the USERCTL_Actions table, while goalie steps go
 * straight to the movement requests. The deke record is shared: the pass move stores its target
 * there, and the side deke's end callback reads and clears its defender. USERAIM_InitSectors must
 * run before stick dekes are sorted into sectors.
 */
#include "cmn/ai/usercontrols/user_aim.h"

#include <cmath>
#include <cstring>

#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/checks/checks.h"
#include "cmn/ai/dekes/deke.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/shots/shooting.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/twoplayer/two_player.h"
#include "cmn/ai/usercontrols/user_actions.h"
#include "cmn/ai/usercontrols/user_input.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/ai/world/ai_geometry.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/play_queries.h"
#include "platform/math/mathf.h"

namespace {

constexpr int32_t kSectorDegrees[USERAIM_DEKE_SECTORS] = {5, 45, 90, 135, 180, 225, 354, 355};
constexpr float kGoalieStep = 960.0f;
constexpr float kBlueLine = 1316.0f;
constexpr float kGoalLine = 4176.0f;
constexpr float kPassReach = 9600.0f;
constexpr float kPassNearest = 336.0f;
constexpr float kBackPassSpeed = 24.0f;
constexpr int kConeStepDegrees = 10;

CAngle sectors[USERAIM_DEKE_SECTORS];

const UserInput& inputOf(const CAIObject* player) { return USERCTL_PlayerInput(player->Handle()); }

int sideOf(const CAIObject* player) {
  const auto* biped = dynamic_cast<const tThinkingBiped*>(player);
  return biped ? biped->Side() : 0;
}

int handednessOf(const CAIObject* player) {
  const auto* p = dynamic_cast<const tPlayer*>(player);
  return p ? p->Handedness() : 0;
}

// The nearest eighth of a turn of the second direction.
int secondSector(const UserInput& in) { return ((in.secondDirection + 16) >> 5) & 7; }

bool bodyChecking(const CAIObject* player) {
  const ActionState* action = player->Action();
  return action && (action->flags & ACTION_BODY_CHECK);
}

}  // namespace

CAngle USERAIM_DirectionAngle(int32_t direction) { return CAngle(float(direction) * (kPi / 128.0f)); }

// Side 1 keeps the sector as it is; for the other side it is turned by half a turn, so sector 6
// becomes (6 + 4) % 8 = 2.
int SHOT_GetAimSector(CAIObject* player) {
  const UserInput& in = inputOf(player);
  if (in.aimMode == 0) return USERAIM_NO_AIM;
  const int s = secondSector(in);
  return sideOf(player) == 1 ? s : (s + 4) % 8;
}

// Here the half-turn depends on the way the player faces, not on his side: headings strictly
// between 90 and 270 degrees flip the sector.
int USERAIM_FacingOctant(CAIObject* player) {
  const UserInput& in = inputOf(player);
  if (in.aimMode == 0) return USERAIM_NO_AIM;
  const int s = secondSector(in);
  const float heading = player->Heading().Value();
  return heading > kPi / 2 && heading < 3 * kPi / 2 ? (s + 4) % 8 : s;
}

int SHOT_GetAimOctant(CAIObject* player) {
  const UserInput& in = inputOf(player);
  if (in.aimMode == 0) return USERAIM_NO_AIM;
  const int32_t direction = SHOT_KindByZone(player) == 1 ? in.secondDirection : in.aimDirection;
  return AI_AngleToOctant(USERAIM_DirectionAngle(direction));
}

void USERAIM_InitSectors() {
  for (int i = 0; i < USERAIM_DEKE_SECTORS; ++i) sectors[i] = CAngle::FromDegrees(kSectorDegrees[i]);
}

// Because the boundaries ascend, the count is the sector index: 100 degrees passes 5, 45 and 90
// and gives 3. From 355 up it passes all eight and gives 8.
int USERAIM_DekeSector(CAngle turn) {
  int k = 0;
  for (const CAngle& boundary : sectors) k += turn.Value() >= boundary.Value() ? 1 : 0;
  return k;
}

// Sector 8 is out of range and gets move 10 like sector 0, which joins the five degrees on either
// side of straight ahead into one move.
int USERAIM_DekeMove(int sector) { return sector >= 0 && sector < USERAIM_DEKE_SECTORS ? 10 + sector : 10; }

void USERAIM_StickDeke(CAIObject* player, int32_t direction, int32_t amount, int rightStick, bool passHeld) {
  (void)rightStick;
  if (amount == 0) return;
  CAngle turn = USERAIM_DirectionAngle(direction) - player->Heading();
  if (handednessOf(player) == 1) turn = CAngle::Negated(turn);
  UserController* record = USERCTL_RecordOf(player);
  // AimSector holds the finished move number, not the sector. While the pass button is held the
  // move stored last is used again, so turning the stick then leaves the deke unchanged; a player
  // without a record gets the fresh move.
  int32_t move = record ? record->AimSector() : USERAIM_DekeMove(USERAIM_DekeSector(turn));
  if (!passHeld) {
    move = USERAIM_DekeMove(USERAIM_DekeSector(turn));
    if (record) record->AimSector() = move;
  }
  // Checked after the store, so the record follows the stick even while a directional move is set
  // and this request is dropped.
  if (DEKE_Record().directionalMove >= 0) return;
  USERCTL_Actions().setDekeMove(player, move);
}

void USERAIM_GoalieStickTarget(int side, float x, float z, CAngle angle, float* targetX, float* targetZ) {
  float s = 0.0f, c = 0.0f;
  SinCosF(angle.Value(), s, c);
  *targetX = x + std::trunc(kGoalieStep * s);
  float tz = z + std::trunc(kGoalieStep * c);
  if (side == 1 && tz + z >= -kBlueLine) tz = -kBlueLine;
  if (side == 0 && tz + z <= kBlueLine) tz = kBlueLine;
  *targetZ = tz;
}

void USERAIM_GoalieMove(CAIObject* player, CAngle angle, int mode) {
  tPuck* puck = AI_GetPuck();
  const CFVector3 puckAt = puck ? puck->Position() : CFVector3{};
  if (CLOCK_IsStopped() && puckAt.x == 0.0f && puckAt.z == 0.0f) return;
  const RoleRecord* role = SKATER_GetRole(player->Handle());
  if (!role) return;
  const int side = sideOf(player);
  CAIObject* face = puck;
  const auto* goalie = dynamic_cast<const tGoalie*>(player);
  const float along = side == 1 ? -puckAt.z : puckAt.z;
  // He faces a net instead of the puck when the puck is at or behind the goal line at his end,
  // when he holds it, or when play has stopped; control word 1 overrides all three.
  if ((!goalie || goalie->goalie.controlWord != 1) &&
      (along >= kGoalLine || player->HasPuck() || AI_IsPlayStopped()))
    face = AI_GetNet(side == 1 ? 1 : 0);
  const CFVector3 at = player->Position();
  if (mode == 0) {
    AI_RequestGoTo(player, at.x, at.z, 0, 0, 1, face, 1.0f);
    return;
  }
  float x = 0.0f, z = 0.0f;
  USERAIM_GoalieStickTarget(side, at.x, at.z, angle, &x, &z);
  AI_RequestGoTo(player, x, z, 2, 0, 4, face, 1.0f);
}

namespace {
// The two entry points differ only for a skater with a centred stick. A goalie is dealt with first
// and returns 0 whatever was requested. For a skater the mode is the band plus one, and the
// direction is used as it stands, not relative to his heading.
int moveFromStick(CAIObject* player, bool afterDeke) {
  const UserInput& in = inputOf(player);
  const CAngle a = USERAIM_DirectionAngle(in.aimDirection);
  if (player->Kind() == AI_KIND_GOALIE) {
    USERAIM_GoalieMove(player, a, in.aimModeCopy);
    return 0;
  }
  if (in.aimModeCopy != 0) {
    USERCTL_Actions().skateStep(player, in.aimModeCopy - 1, a, 0, 4, AI_GetPuck());
    return 1;
  }
  if (!afterDeke) return AI_RequestHoldFacePuck(player);
  if (CTactician* tactician = TACTICIAN_Get(player->Handle())) tactician->fields.speedMode = 0;
  return 0;
}
}  // namespace

int USERAIM_MoveByStick(CAIObject* player) { return moveFromStick(player, false); }

int USERAIM_MoveAfterDeke(CAIObject* player) { return moveFromStick(player, true); }

// The top four bits can hold 0 to 15, and values over 7 are capped. 0 means no try at all, so the
// ordinary cone search finds nobody.
int USERAIM_PassConeSteps() {
  const int steps = int((g_GameSetup.data.sliders[1] >> 28) & 0xF);
  return steps > USERAIM_NARROW_TRIES ? USERAIM_NARROW_TRIES : steps;
}

namespace {
// The first team-mate found in a cone about the direction whose half-window
// widens by a step each try, from try first up to (not including) try last.
CAIObject* teammateInWideningCone(CAIObject* player, CAngle direction, int first, int last) {
  const int team = SKATER_TeamOf(player->Handle());
  for (int i = first; i < last; ++i) {
    // Narrow windows go first (10 degrees, then 20, up to 70 on try 6), so a mate close to the aim
    // line wins over a nearer one farther off it.
    const CAngle window = CAngle::FromDegrees(kConeStepDegrees * (i + 1));
    if (CAIObject* mate = AI_FindNearestTeammate(player, player->Position(), team, kPassReach * kPassReach, window,
                                                 direction, true, kPassNearest * kPassNearest))
      return mate;
  }
  return nullptr;
}
}  // namespace

CAIObject* USERAIM_TeammateInCone(CAIObject* player, CAngle direction, int narrow) {
  return teammateInWideningCone(player, direction, 0, narrow == 1 ? USERAIM_NARROW_TRIES : USERAIM_PassConeSteps());
}

void USERAIM_FindPassTarget(CAIObject* player, UserPassTarget* out) {
  const UserInput& in = inputOf(player);
  out->direction = in.aimMode != 0 ? USERAIM_DirectionAngle(in.aimDirection) : player->Heading();
  out->receiver = USERAIM_TeammateInCone(player, out->direction, 0);
  // A pass without aim input has no direction of the user's to keep: the
  // cone widens on to a half-turn, and the pass goes to whom it finds.
  if (!out->receiver && in.aimMode == 0) {
    // Starts at the try where the first search stopped, so no window is repeated; the last, try
    // 17, spans 180 degrees.
    out->receiver = teammateInWideningCone(player, out->direction, USERAIM_PassConeSteps(), USERAIM_NO_AIM_TRIES);
    if (out->receiver) out->direction = VEC3_AngleTo(player->Position(), out->receiver->Position());
  }
  out->octant = AI_AngleToOctant(out->direction - player->Heading());
}

bool USERAIM_DekePassMove(CAIObject* player) {
  UserPassTarget target;
  USERAIM_FindPassTarget(player, &target);
  DekeRecord& deke = DEKE_Record();
  deke.passReceiver = target.receiver ? target.receiver->Handle() : -1;
  deke.passDirection = target.direction;
  deke.passOctant = target.octant;
  int32_t a = deke.passOctant;
  // Only the move number is mirrored; the record keeps the real octant. Octant 2 becomes 6 and
  // gives move 96, while 0 is left alone because 8 would give 98, outside the moves 90 to 97.
  if (handednessOf(player) == 1 && a != 0) a = 8 - a;
  return USERCTL_Actions().setDekeMove(player, a + 90);
}

void USERAIM_UserPass(CAIObject* player, int32_t holdTime, int passType) {
  const UserActionTable& act = USERCTL_Actions();
  const auto* skating = dynamic_cast<const tCanSkate*>(player);
  const bool user = skating && skating->canSkate.controller >= 0;
  // Without aim input there is no aim to pass back along (its direction word
  // reads 0, straight up the ice): the pass goes ahead.
  if (passType != 1 && player->Kind() != AI_KIND_GOALIE && player->Speed() > kBackPassSpeed &&
      holdTime < USERAIM_PASS_TAP_LIMIT && user && inputOf(player).aimMode != 0) {
    const CAngle aim = USERAIM_DirectionAngle(inputOf(player).aimDirection);
    // A short press while skating, aimed less than 45 degrees off straight behind, sends the puck
    // along the aim with distance value 0, type 2 and no receiver, skipping the target search.
    const CAngle reversed = player->Heading() - CAngle(kPi);
    if (CAngle::Magnitude(aim - reversed).Value() < CAngle::FromDegrees(USERAIM_BACK_PASS_DEGREES).Value()) {
      act.releasePuck(player, aim, 0, 2, nullptr);
      return;
    }
  }
  UserPassTarget target;
  USERAIM_FindPassTarget(player, &target);
  // The direct pass needs the slider at 7 or more and drops the hold time and pass type. Otherwise
  // the puck is released along the direction, even when no receiver was found.
  if (target.receiver && USERAIM_PassConeSteps() >= USERAIM_NARROW_TRIES) act.passTo(player, target.receiver);
  else act.releasePuck(player, target.direction, holdTime, passType, target.receiver);
}

bool USERAIM_BodyCheckByAim(CAIObject* player) {
  if (bodyChecking(player)) return false;
  const UserInput& in = inputOf(player);
  const CAngle direction = in.aimMode != 0 ? USERAIM_DirectionAngle(in.aimDirection) : player->Heading();
  return USERCTL_Actions().checkStart(player, direction, 0.0f);
}

bool USERAIM_BodyCheckByStick(CAIObject* player, float value) {
  if (bodyChecking(player)) return false;
  const UserInput& in = inputOf(player);
  const CAngle direction = in.stickDeflection != 0 ? USERAIM_DirectionAngle(in.stickDirection) : player->Heading();
  return USERCTL_Actions().checkStart(player, direction, value);
}

int USERAIM_Poke(CAIObject* player, int32_t direction) {
  // Stays empty for USERAIM_NO_DIRECTION, since 0 is a real direction and cannot stand for none.
  std::optional<CAngle> towards;
  if (direction != USERAIM_NO_DIRECTION) towards = USERAIM_DirectionAngle(direction);
  return USERCTL_Actions().stickRequest(player, nullptr, 1, towards);
}

int USERAIM_StickCheck(CAIObject* player) { return USERCTL_Actions().stickRequest(player, nullptr, 0, std::nullopt); }

void DEKE_SideDekeEnd(LocoAnimNode* node) {
  if (!node) return;
  CAIObject* player = AI_GetObject(node->handle);
  if (!player) return;
  DekeRecord& deke = DEKE_Record();
  if (const CAIObject* defender = deke.defender >= 0 ? AI_GetObject(deke.defender) : nullptr) {
    const CFVector3 from = player->Position();
    const CFVector3 to = defender->Position();
    // Measured from the heading the deke began with, so turning during the deke does not shift the
    // octants.
    const CAngle toDefender(Atan2F(to.x - from.x, to.z - from.z));
    const int octant = AI_OppositeOctant(AI_DirectionOctant(toDefender - deke.startHeading));
    if (octant >= 3 && octant <= 5) {
      ZYVBC_BroadcastEvent(DEKE_EVENT_BEATEN, player->Handle(), defender->Handle(), 2, 0);
      // With the defender forgotten, the next call skips this test and the event is not sent again
      // for him.
      deke.defender = -1;
    }
  }
  // Runs with or without a defender, once no more than releaseLead of the animation is left.
  if (node->endTime - node->currentTime <= g_MatchTuning.releaseLead) {
    DEKE_ReportSideDeke(player, 2);
    CLocomotion::CheckTimeout(node);
  }
}

void DEKE_ReportSideDeke(CAIObject* player, int32_t value) { DEKE_SendStartEvent(player, -1, value); }

void USERAIM_FreeCheckData() {
  TWOPLAYER_Free();
  CHECK_FreeData();
}
