/*
 * Takes a faceoff from the line-up to live play, using the shared record g_AD.faceoff and the draw
 * state g_FaceoffDraw. FACEOFF_LineUpTeams chooses formations, places the players and the hidden
 * puck and starts the stances, whose callbacks renew them or drive the centres' draws. After
 * FACEOFF_DropPuck, a centre whose draw reaches contact while the puck is down becomes a
 * contender, and FACEOFF_DecideDraw names the winner. The winner's animation then passes the puck
 * and calls FACEOFF_Complete. Callers can move the state and counter themselves through
 * FACEOFF_SetState and FACEOFF_SetCounter.
 */
#include "cmn/ai/faceoff/faceoff.h"

#include <cmath>

#include "cmn/ai/ai_objects.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/bench/bench.h"
#include "cmn/ai/bench/seats.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/listeners/cue_services.h"
#include "cmn/ai/listeners/stats_listeners.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/puck/puck_possession.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/shots/shooting.h"
#include "cmn/ai/shots/shot_machine.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/strategy_word.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/storyteller2/story_teller.h"
#include "cmn/ai/world/ai_world.h"
#include "platform/runtime/print.h"

// No draw under way: -1 stands for no winner, no contender and no chosen row. FACEOFF_Prepare
// restores the same values.
FaceoffDraw g_FaceoffDraw{{-1, -1}, {0, 0}, -1, {-1, -1}};

namespace {
// The spot is stored as indices into these two arrays: (1, 2) is centre ice at (0, 0), and (0, 3)
// is the dot at (-1056, 1056).
constexpr float kDotX[3] = {-1056.0f, 0.0f, 1056.0f};
constexpr float kDotZ[5] = {-3220.0f, -1056.0f, 0.0f, 1056.0f, 3220.0f};
constexpr int kCentreX = 1, kCentreZ = 2;

// Ties a draw animation to the frames at which FACEOFF_DrawUpdate acts: contact, release and
// retry. An animation without a row here is treated as a stance.
constexpr FaceoffDrawRow kDrawTable[FACEOFF_DRAW_ROWS] = {
    {235, 9, 11, 12}, {237, 4, 6, 7}, {236, 9, 10, 12}, {223, 5, 6, 14},
    {224, 4, 5, 14},  {638, 4, 9, 7}, {639, 4, 9, 9},
};
constexpr FaceoffDrawRow kNoDraw{-1, -1, -1, -1};
constexpr int kUserDrawRow = 1;

// Computer draws by direction after mirroring: standard handedness, other.
constexpr int kComputerDraws[2][8] = {{639, 639, 638, 638, 237, 639, 639, 638},
                                      {638, 638, 639, 639, 237, 638, 638, 639}};

// Offset from the dot and facing for a player whose side is not 0. For side 0 the offset is
// negated and the facing turned by half a circle, so placement 1 at centre ice is (624, -816) for
// one side and (-624, 816) for the other.
struct Placement {
  float x, z;
  int degrees;
};
// kFormations refers to these entries by index, so reordering them changes the formations.
constexpr Placement kPlacements[FACEOFF_PLACEMENTS] = {
    {0, 0, 0},           {624, -816, 335},   {-624, -816, 25},    {734.4f, -144, 290}, {0, -144, 0},
    {-734.4f, -144, 70}, {1056, -168, 280},  {-1056, -168, 80},   {624, -480, 290},    {-624, -480, 70},
    {0, -1056, 0},       {576, -1152, 340},  {-576, -1152, 20},   {0, -1344, 0},       {1680, -96, 260},
    {-1680, -96, 100},   {686.4f, -432, 290}, {-686.4f, -432, 70},
};

// A row is a formation, a column a position code and the value an index into kPlacements. The
// centre's column holds 4 in each row, which puts him 144 units from the dot. Rows 11 to 20 are
// the variants that FACEOFF_ChooseFormation reaches by adding 10.
constexpr uint8_t kFormations[FACEOFF_FORMATIONS][FACEOFF_POSITIONS] = {
    {0, 11, 12, 3, 4, 5, 13}, {0, 1, 2, 5, 4, 3, 13},  {0, 10, 3, 14, 4, 17, 11}, {0, 11, 12, 17, 4, 3, 6},
    {0, 1, 3, 5, 4, 6, 8},    {0, 1, 12, 17, 4, 3, 6}, {0, 3, 12, 5, 4, 16, 6},   {0, 10, 5, 6, 4, 3, 8},
    {0, 3, 12, 5, 4, 6, 8},   {0, 1, 17, 6, 4, 3, 12}, {0, 10, 3, 14, 4, 5, 6},   {0, 1, 2, 3, 4, 5, 13},
    {0, 10, 5, 16, 4, 15, 12}, {0, 11, 12, 16, 4, 5, 7}, {0, 2, 5, 3, 4, 7, 9},  {0, 2, 11, 16, 4, 5, 9},
    {0, 5, 11, 3, 4, 17, 7},  {0, 10, 3, 7, 4, 5, 9},  {0, 5, 11, 3, 4, 7, 9},    {0, 2, 16, 7, 4, 5, 11},
    {0, 10, 5, 15, 4, 3, 7},
};

// The placement facings in radians, computed once in single precision.
struct Facings {
  float radians[FACEOFF_PLACEMENTS];
  Facings() {
    for (int i = 0; i < FACEOFF_PLACEMENTS; ++i) radians[i] = float(kPlacements[i].degrees) * g_AngleDegreeFactor;
  }
};
const Facings kFacings;

constexpr float kGoalieDistance = 144.0f;
constexpr int kGoalieStance = 111;
constexpr int kGoalieStanceLoop = 219;
constexpr int kWingerStances[2] = {576, 577};
constexpr int kCentreStances[2] = {578, 579};
constexpr int kStanceMode = 17;
constexpr int kDrawMode = 1;
constexpr float kStanceBlend = 6.0f;
constexpr float kDrawBlend = 4.0f;
// The test is "below", so with a counter that falls by one a computer centre may first draw at
// -21.
constexpr int kComputerDrawCounter = -20;
constexpr int kFaceoffRating = 9;
constexpr int32_t kDrawSound = 128;
constexpr int kLoserCountdown = 10;
constexpr int kTeammateCountdown = 6;
constexpr int kRefereeDropCountdown = 30;
// Set on the puck's countdown while it waits on the spot with the clock running; FACEOFF_DropPuck
// puts the countdown back to 0.
constexpr int kPuckPickupDelay = 1000;
// The draw's pass searches the direction and the turns beside it.
constexpr int kDrawPassTries = 2;
// Bits of a skater's hold flags that keep him from drawing, by controller.
constexpr uint8_t kUserHold = 0x1, kComputerHold = 0x2;
// Bits 27-29 and 24-26 of a team's strategy word.
constexpr int kSetting1Shift = 27, kSetting2Shift = 24;

// The mask keeps the result at 0 or 1, as the per-team arrays of g_FaceoffDraw need.
int teamOf(const CAIObject* player) { return player->fields.teamIndex & 1; }

// The cast relies on handles up to AI_COACH_1 belonging to thinking bipeds; higher handles report
// side 0 without being cast.
int sideOf(const CAIObject* player) {
  return player->Handle() <= AI_COACH_1 ? static_cast<const tThinkingBiped*>(player)->Side() : 0;
}

bool isComputer(const CAIObject* player) { return AI_IsComputerControlled(player); }

bool standardHanded(const CAIObject* player) {
  return player->Handle() < AI_REFEREE && static_cast<const tPlayer*>(player)->HasStandardHandedness();
}

// Filters by handle before the cast: the referee is the last object that counts as a skater here,
// and a null or higher one gives null.
tCanSkate* skating(CAIObject* player) {
  return player && player->Handle() <= AI_REFEREE ? static_cast<tCanSkate*>(player) : nullptr;
}

RoleRecord* roleOf(const CAIObject* player) { return SKATER_GetRole(player->Handle()); }

// "Held" is the ACTION_ANIMATING flag. While it is set FACEOFF_Tface leaves the player alone, so
// code that wants a new stance from there must clear it first.
bool isHeld(const CAIObject* player) {
  const ActionState* action = ACTION_GetState(player->Handle());
  return action && (action->flags & ACTION_ANIMATING);
}

void setHeld(const CAIObject* player, bool held) {
  ActionState* action = ACTION_GetState(player->Handle());
  if (!action) return;
  if (held) action->flags |= ACTION_ANIMATING;
  else action->flags &= ~ACTION_ANIMATING;
}

// The end callback carries the sequence on: stances pass FACEOFF_StanceEnd, while the centre's
// stance and the draws pass FACEOFF_DrawUpdate.
void startAnimation(CAIObject* player, int animation, int mode, float blend, LocoEndCallback end, float offset = 0.0f) {
  AI_SetLocomotionState(player, animation, mode, 1.0f, offset, blend, end, AI_FollowRootMotion);
}

int centreStance(const CAIObject* player) { return kCentreStances[sideOf(player) ? 0 : 1]; }

// Takes three bits of the strategy word, so the result is 0 to 7; callers must handle the values
// above 4.
int settingOf(int team, int shift) { return int((GAMESETUP_StrategyWord(team) >> shift) & 0x7u); }

// The opposing team's centre (position 4), none when he is not on the ice.
CAIObject* opposingCentre(const CAIObject* player) {
  const TeamOnIce& onIce = MATCH_GetOnIce(1 - teamOf(player));
  // Slot 0 is skipped because its position code is 0, the goalie's. The search reads
  // faceoffPosition, so FACEOFF_PositionCode must have run for the opposing team.
  for (int slot = 1; slot < ONICE_SLOTS; ++slot) {
    const RoleRecord* role = SKATER_GetRole(onIce.slots[slot]);
    if (role && role->faceoffPosition == FACEOFF_CENTRE_POSITION) return AI_GetObject(onIce.slots[slot]);
  }
  return nullptr;
}

// The winner passes along his team's draw direction, toward the teammate the
// pass finds there. When it has one, his other skaters wait 6 frames; the
// receiver does not, or a near pass would slide past a stick that may not play it.
void releaseDraw(CAIObject* winner) {
  if (!AI_GetPuck()) return;
  // Directions are eighths of a circle from 0 to 7, so 2 means 90 degrees.
  const int direction = g_FaceoffDraw.direction[teamOf(winner)];
  PASS_Immediate(winner, CAngle::FromUnits(direction), kDrawPassTries);
  // The target is read after the pass has been made; without one, no teammate is made to wait.
  CAIObject* target = SHOT_GetTargetPlayer();
  if (target) {
    const TeamOnIce& onIce = MATCH_GetOnIce(teamOf(winner));
    for (int slot = 1; slot < ONICE_SLOTS; ++slot) {
      CAIObject* mate = onIce.slots[slot] >= 0 ? AI_GetObject(onIce.slots[slot]) : nullptr;
      if (mate && mate != winner && mate != target && mate->Kind() != AI_KIND_GOALIE)
        mate->fields.frameCountdown = kTeammateCountdown;
    }
  }
  PRINT_print(PRINT_GENERAL, "FACEOFF - player %d draws the puck toward direction %d (%d degrees), to %d\n",
              winner->Handle(), direction, direction * 45, target ? target->Handle() : -1);
}
}  // namespace

// ---- record access

void FACEOFF_Prepare(int keepSpot) {
  // A non-zero keepSpot leaves the spot chosen earlier through FACEOFF_SetSpot.
  if (!keepSpot) FACEOFF_SetSpot(kCentreX, kCentreZ);
  g_AD.faceoff.state = FACEOFF_TO_PLACES;
  g_AD.faceoff.active = 0;
  g_AD.faceoff.counter = 0;
  // The old winner has to be forgotten here, because FACEOFF_DecideDraw and the computer's draw do
  // nothing while a winner is set.
  g_FaceoffDraw = {{-1, -1}, {0, 0}, -1, {-1, -1}};
  // Every faceoff is set up with the helmets back on.
  AI_PutHelmetsBack();
}

void FACEOFF_SetOpening() {
  FACEOFF_SetSpot(kCentreX, kCentreZ);
  g_AD.faceoff.state = FACEOFF_TO_PLACES;
  g_AD.faceoff.active = 0;
  // The count is already 1 during the opening faceoff; FACEOFF_Complete raises it to 2 when play
  // begins.
  g_AD.faceoff.count = 1;
}

void FACEOFF_SetSpot(int xIndex, int zIndex) {
  // The spot getters index the dot arrays without a check, so a bad pair is refused here and the
  // former spot stays.
  if (xIndex < 0 || xIndex > 2 || zIndex < 0 || zIndex > 4) {
    PRINT_print(PRINT_GENERAL, "FACEOFF_SetSpot - no dot (%d, %d)\n", xIndex, zIndex);
    return;
  }
  g_AD.faceoff.spotX = xIndex;
  g_AD.faceoff.spotZ = zIndex;
}

float FACEOFF_GetSpotX() { return kDotX[g_AD.faceoff.spotX]; }
float FACEOFF_GetSpotZ() { return kDotZ[g_AD.faceoff.spotZ]; }
int FACEOFF_GetSpotXIndex() { return g_AD.faceoff.spotX; }
int FACEOFF_GetSpotZIndex() { return g_AD.faceoff.spotZ; }

void FACEOFF_SetActive() {
  RULES_ResetForFaceoff();
  g_AD.faceoff.active = 1;
}

int FACEOFF_IsActive() { return g_AD.faceoff.active != 0 ? 1 : 0; }
void FACEOFF_SetRefereeReady() { g_AD.faceoff.refereeReady = 1; }
int FACEOFF_IsRefereeReady() { return g_AD.faceoff.refereeReady != 0 ? 1 : 0; }
int FACEOFF_GetState() { return g_AD.faceoff.state; }
void FACEOFF_SetState(int state) { g_AD.faceoff.state = state; }
int FACEOFF_GetCounter() { return g_AD.faceoff.counter; }
void FACEOFF_SetCounter(int counter) { g_AD.faceoff.counter = counter; }
// AI frames since FACEOFF_Complete last ran. The value keeps growing through the next stoppage
// until that faceoff is completed too.
int FACEOFF_GetElapsed() { return g_AD.aiFrame - g_AD.faceoff.endFrame; }
int FACEOFF_Count() { return g_AD.faceoff.count; }

float FACEOFF_GetPlacementFacing(int index) {
  return index >= 0 && index < FACEOFF_PLACEMENTS ? kFacings.radians[index] : 0.0f;
}

void FACEOFF_GetPlacementOffset(int index, float* x, float* z) {
  // An index out of range falls back to placement 0, the dot itself.
  const Placement& p = kPlacements[index >= 0 && index < FACEOFF_PLACEMENTS ? index : 0];
  *x = p.x;
  *z = p.z;
}

int FACEOFF_FormationPlacement(int formation, int position) {
  if (formation < 0 || formation >= FACEOFF_FORMATIONS || position < 0 || position >= FACEOFF_POSITIONS) return 0;
  return kFormations[formation][position];
}

// Returns a row of -1 values for an animation that is not a draw, such as the centre stance 578;
// callers test contact or retry for -1. A row without an animation ends the search early.
FaceoffDrawRow FACEOFF_LookupDraw(int animation) {
  for (const FaceoffDrawRow& row : kDrawTable) {
    if (row.animation <= 0) break;
    if (row.animation == animation) return row;
  }
  return kNoDraw;
}

// Gives -1 for a team other than 0 or 1 and while no row is chosen; the row is set when the team's
// centre takes his stance.
int FACEOFF_GetDrawRowContact(int team) {
  const int row = team == 0 || team == 1 ? g_FaceoffDraw.row[team] : -1;
  return row >= 0 && row < FACEOFF_DRAW_ROWS ? kDrawTable[row].contact : -1;
}

// ---- formation and placement

int FACEOFF_ZoneForTeam(int team) {
  // The same dot gives 0 to a team on the flagged end and 3 to one that is not, or the reverse
  // beyond the other blue line. Between the lines, centre ice is 1 and the other dots are 2.
  const bool flagged = MATCH_GetCoach(team).IsOnFlaggedEnd();
  const float z = FACEOFF_GetSpotZ();
  if (z > g_RinkExtents.blueLine) return flagged ? 0 : 3;
  if (z < -g_RinkExtents.blueLine) return flagged ? 3 : 0;
  return FACEOFF_GetSpotX() == 0.0f && z == 0.0f ? 1 : 2;
}

void FACEOFF_ChooseFormation(int team) {
  const int zone = FACEOFF_ZoneForTeam(team);
  // The first setting picks the formation in zones 0 and 2, the second in zone 3. Centre ice uses
  // formation 0 whatever the settings, and settings 5 to 7 fall back to formation 1.
  const int s1 = settingOf(team, kSetting1Shift), s2 = settingOf(team, kSetting2Shift);
  static constexpr int kZone0[5] = {3, 3, 5, 7, 9};
  static constexpr int kZone3[5] = {4, 4, 6, 8, 10};
  int formation = 0;
  switch (zone) {
    case 0: formation = s1 <= 4 ? kZone0[s1] : 1; break;
    case 2: formation = s1 == 4 ? 2 : 1; break;
    case 3: formation = s2 <= 4 ? kZone3[s2] : 1; break;
    default: break;
  }
  const bool flagged = MATCH_GetCoach(team).IsOnFlaggedEnd();
  const float x = FACEOFF_GetSpotX();
  // Selects the variant for dots on one side of the ice, as seen from the team's end. In zone 0
  // with a first setting of 3 the formation is 7, and an unflagged team at x = -1056 gets 17. The
  // largest result is 20, the last row of kFormations.
  if (zone != 1 && (flagged ? x > 0.0f : x < 0.0f)) formation += 10;
  MATCH_GetCoach(team).faceoffFormation = int16_t(formation);
  PRINT_print(PRINT_GENERAL, "FACEOFF_ChooseFormation - team %d: zone %d, formation %d\n", team, zone, formation);
}

int FACEOFF_GetFormation(int team) { return MATCH_GetCoach(team).faceoffFormation; }

// Stores the position and placement in the role as well as returning the code. The placement
// depends on the team's formation, so FACEOFF_ChooseFormation must come first.
int FACEOFF_PositionCode(RoleRecord* role, int team) {
  if (!role || !role->skater) return 0;
  const int handle = role->skater->handle;
  const TeamOnIce& onIce = MATCH_GetOnIce(team);
  // The code is the player's slot on the ice; a player found in no slot starts as 0 if he is a
  // goalie and as 6 otherwise.
  int code = SKATER_IsGoalie(handle) ? 0 : 6;
  for (int slot = 0; slot < ONICE_SLOTS; ++slot)
    if (onIce.slots[slot] == handle) code = slot;
  const int skaters = MATCH_GetCoach(team).skatersOnIce;
  // With fewer skaters the codes are remapped. With four, the player in slot 3 takes position 5
  // and code 6 becomes 3; with three, just code 6 changes, to 3.
  if (skaters == 3 && code == 6) code = 3;
  else if (skaters == 4 && code == 3) code = 5;
  else if (skaters == 4 && code == 6) code = 3;
  role->faceoffPosition = uint8_t(code);
  role->faceoffPlacement = uint8_t(FACEOFF_FormationPlacement(FACEOFF_GetFormation(team), code));
  return code;
}

// Writes the target into the role without moving the player; FACEOFF_LineUpTeams does the move.
// The role's position and placement must already be set.
void FACEOFF_PlacePlayer(RoleRecord* role, int team) {
  if (!role || !role->skater) return;
  const CAIObject* player = AI_GetObject(role->skater->handle);
  if (!player) return;
  const float dotX = FACEOFF_GetSpotX(), dotZ = FACEOFF_GetSpotZ();
  if (role->faceoffPosition != 0) {
    float x = 0, z = 0;
    FACEOFF_GetPlacementOffset(role->faceoffPlacement, &x, &z);
    if (!sideOf(player)) {
      x = -x;
      z = -z;
    }
    role->faceoffTarget[0] = dotX + x;
    role->faceoffTarget[1] = dotZ + z;
    return;
  }
  // Position 0 stands on the line from his net to the dot, 144 units out. With the net at z = 4176
  // and the dot at centre ice, the scale is 144 / 4176 and the target is z = 4032. Without a net
  // object a fixed point for the team is used.
  const CAIObject* net = AI_GetDefendedNet(player);
  const CFVector3 at = net ? net->Position() : CFVector3{0.0f, 0.0f, teamOf(player) ? -4176.0f : 4176.0f};
  const float dx = dotX - at.x, dz = dotZ - at.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  // A dot exactly on the net would divide by zero; the scale of 0 leaves the target at the net.
  const float scale = length > 0.0f ? kGoalieDistance / length : 0.0f;
  role->faceoffTarget[0] = at.x + dx * scale;
  role->faceoffTarget[1] = at.z + dz * scale;
  (void)team;
}

void FACEOFF_PlacePuckAtSpot() {
  tPuck* puck = AI_GetPuck();
  CPuckTrajectory* trajectory = PUCKTRJ_Get();
  if (!puck || !trajectory) return;
  puck->SetOwner(-1);
  trajectory->InitPosition(FACEOFF_GetSpotX(), 0.0f, FACEOFF_GetSpotZ());
  trajectory->SetSpeed(0.0f);
  // The puck stays hidden on the spot until FACEOFF_DropPuck turns its rendering on again.
  PUCK_SetRenderFlag(false);
  if (!CLOCK_IsStopped()) puck->fields.frameCountdown = kPuckPickupDelay;
}

void FACEOFF_ResetPlayers() {
  // The teams' set-up starts here, not at the whistle: until then the
  // stoppage roles (a fight among them) still choose the players' nodes.
  for (int team = 0; team < 2; ++team) MATCH_GetCoach(team).BeginSetUp();
  g_AD.faceoff.active = 0;
  g_AD.faceoff.refereeReady = 0;
  for (int handle = 0; handle <= AI_REFEREE; ++handle) {
    tCanSkate* player = skating(AI_GetObject(handle));
    if (!player) continue;
    // Moves the low four bits to the high four and clears the low ones, so 0x03 becomes 0x30.
    // FACEOFF_TryDraw tests the low bits, so earlier holds no longer stop a draw. A second reset
    // in a row drops the saved bits.
    player->canSkate.holdFlags = uint8_t((player->canSkate.holdFlags & 0x0F) << 4);
    player->canSkate.choreography = 0;
    // No shot carries over into the faceoff.
    if (ShotMachine* machine = SHOTM_Get(handle)) machine->Request(&SHOTM_Ready());
  }
}

// The order matters: seats are sorted before the slots are read, the formation is chosen before
// the position codes, and the codes are set before the targets. Slots without a role or a
// trajectory are skipped.
void FACEOFF_LineUpTeams() {
  SEATS_SortForFaceoff();
  for (int team = 0; team < 2; ++team) {
    FACEOFF_ChooseFormation(team);
    const TeamOnIce& onIce = MATCH_GetOnIce(team);
    for (int slot = 0; slot < ONICE_SLOTS; ++slot) {
      RoleRecord* role = SKATER_GetRole(onIce.slots[slot]);
      CAIObject* player = onIce.slots[slot] >= 0 ? AI_GetObject(onIce.slots[slot]) : nullptr;
      CAITrajectory* trajectory = player ? AITRAJ_Get(player->Handle()) : nullptr;
      if (!role || !trajectory) continue;
      FACEOFF_PositionCode(role, team);
      FACEOFF_PlacePlayer(role, team);
      float facing = role->faceoffPosition ? FACEOFF_GetPlacementFacing(role->faceoffPlacement) : 0.0f;
      // Matches the negated offset in FACEOFF_PlacePlayer: side 0 stands on the opposite side of
      // the dot and must look the other way.
      if (!sideOf(player)) facing += kPi;
      trajectory->ResetPosition(role->faceoffTarget[0], role->faceoffTarget[1]);
      trajectory->SetSpeed(0.0f);
      // The previous facing is set too, so that no turn from the old direction is left over.
      trajectory->state.facing = trajectory->state.previousFacing = CAngle(facing);
      trajectory->SetHeading(CAngle(facing));
      // Cleared before the stance starts, since FACEOFF_Tface returns at once for a held player.
      setHeld(player, false);
      FACEOFF_Tface(player);
    }
  }
  FACEOFF_PlacePuckAtSpot();
}

// ---- stances and the draw

void FACEOFF_Tface(CAIObject* player) {
  if (!player || isHeld(player)) return;
  RoleRecord* role = roleOf(player);
  if (player->Kind() == AI_KIND_GOALIE) {
    startAnimation(player, kGoalieStance, kStanceMode, kStanceBlend, FACEOFF_StanceEnd);
    setHeld(player, true);
    return;
  }
  const int position = role ? role->faceoffPosition : 0;
  if (position == FACEOFF_CENTRE_POSITION) {
    // Unlike the others, the centre is not marked as held here, and his callback is
    // FACEOFF_DrawUpdate, from which a computer centre begins his draw.
    startAnimation(player, centreStance(player), kStanceMode, kStanceBlend, FACEOFF_DrawUpdate);
    g_FaceoffDraw.row[teamOf(player)] = kUserDrawRow;
    PRINT_print(PRINT_GENERAL, "FACEOFF_Tface - centre %d takes his stance at the dot\n", player->Handle());
    return;
  }
  const int r = AI_Random(100);
  // Positions 1 and 2 take a winger stance, 3, 5 and 6 a centre stance, with the random number
  // choosing between two variants. Another position keeps -1: no animation starts, but the player
  // is still held.
  int animation = -1;
  if (position == 1 || position == 2) animation = kWingerStances[r < 50 ? 0 : 1];
  else if (position >= 3 && position <= 6) animation = kCentreStances[r < 50 ? 0 : 1];
  if (animation >= 0)
    startAnimation(player, animation, kStanceMode, kStanceBlend, FACEOFF_StanceEnd, float(AI_Random(15)));
  setHeld(player, true);
}

void FACEOFF_RunTface(CAIObject* player) { FACEOFF_Tface(player); }

void FACEOFF_StanceUpdate(CAIObject* player) {
  if (!player) return;
  // Below FACEOFF_SETTLED the stance is given up: the player is freed, his locomotion reset and
  // his speed set to 0.
  if (g_AD.faceoff.state < FACEOFF_SETTLED) {
    setHeld(player, false);
    AI_ResetLocomotion(player);
    if (CAITrajectory* trajectory = AITRAJ_Get(player->Handle())) trajectory->SetSpeed(0.0f);
    return;
  }
  const LocoAnimNode* node = LOCO_GetAnimNode(player->Handle());
  // The stance is renewed only when the time left in the animation is within the margin; until
  // then the running one continues.
  if (!node || node->endTime - node->currentTime > g_MatchTuning.animationMargin) return;
  const RoleRecord* role = roleOf(player);
  const int position = role ? role->faceoffPosition : 0;
  // The renewed stance is the first variant of its kind, whichever variant or side the player
  // started with.
  int animation = kCentreStances[0];
  if (player->Kind() == AI_KIND_GOALIE) animation = kGoalieStanceLoop;
  else if (position == 1 || position == 2) animation = kWingerStances[0];
  startAnimation(player, animation, kStanceMode, kStanceBlend, FACEOFF_StanceEnd);
  setHeld(player, true);
}

void FACEOFF_StanceEnd(LocoAnimNode* node) {
  if (node) FACEOFF_StanceUpdate(AI_GetObject(node->handle));
}

void FACEOFF_TryDraw(CAIObject* player, int direction) {
  tCanSkate* centre = skating(player);
  if (!centre) return;
  // A user and a computer are held by different bits, so a hold meant for one controller does not
  // stop the other.
  const uint8_t hold = isComputer(player) ? kComputerHold : kUserHold;
  if ((centre->canSkate.holdFlags & hold) || g_FaceoffDraw.winner == player->Handle()) return;
  const LocoAnimNode* node = LOCO_GetAnimNode(player->Handle());
  // A centre already in a draw must reach its retry frame before he may draw again. A stance or a
  // missing node gives -1, which allows the draw at once. Time is cut to whole frames, so 6.9 is
  // still too early for a retry frame of 7.
  const int retry = node ? FACEOFF_LookupDraw(node->animation).retry : -1;
  if (retry != -1 && int(node->currentTime) < retry) return;
  // Remembered per team because the pass comes later: releaseDraw reads it once this centre has
  // won.
  g_FaceoffDraw.direction[teamOf(player)] = uint8_t(direction & 7);
  FACEOFF_StartDraw(player, direction);
}

void FACEOFF_StartDraw(CAIObject* player, int direction) {
  if (!player) return;
  int animation = 0;
  if (!isComputer(player)) {
    // A user's animation comes from the team's row, not from the direction he chose; a row outside
    // the table falls back to kUserDrawRow. The direction still steers the pass.
    const int row = g_FaceoffDraw.row[teamOf(player)];
    animation = kDrawTable[row >= 0 && row < FACEOFF_DRAW_ROWS ? row : kUserDrawRow].animation;
  } else {
    // Side 0 is turned by half a circle so that both sides share one table. The calls from
    // FACEOFF_DrawUpdate pass 4 for a non-zero side and 0 for side 0; both become index 4, which
    // is animation 237 for either handedness.
    const int mirrored = sideOf(player) ? direction & 7 : (direction + 4) & 7;
    animation = kComputerDraws[standardHanded(player) ? 0 : 1][mirrored];
  }
  int32_t pan = 0, level = 0;
  CUE_Services().PositionToPanVolume(player->Position(), &pan, &level);
  CUE_Services().Event(kDrawSound, {pan, level});
  startAnimation(player, animation, kDrawMode, kDrawBlend, FACEOFF_DrawUpdate);
  setHeld(player, true);
  PRINT_print(PRINT_GENERAL, "FACEOFF_StartDraw - centre %d draws (animation %d)\n", player->Handle(), animation);
}

void FACEOFF_DrawUpdate(LocoAnimNode* node) {
  CAIObject* player = node ? AI_GetObject(node->handle) : nullptr;
  if (!player) return;
  const FaceoffDrawRow row = FACEOFF_LookupDraw(node->animation);
  const int f = int(node->currentTime);
  const bool atEnd = node->currentTime >= node->endTime;
  // No contact frame means the centre is still in his stance. A computer centre may then start a
  // draw, provided nobody has won yet.
  if (row.contact == -1) {
    if (g_AD.faceoff.counter < kComputerDrawCounter && g_FaceoffDraw.winner < 0 && isComputer(player))
      FACEOFF_TryDraw(player, sideOf(player) ? 4 : 0);
  } else {
    // Both centres may reach contact in one pass: the game flow's update
    // decides between them, not the order in which the pass runs them.
    if (g_AD.faceoff.state == FACEOFF_PUCK_DOWN && g_FaceoffDraw.winner < 0 && f == row.contact)
      g_FaceoffDraw.contender[teamOf(player)] = int8_t(player->Handle());
    if (g_FaceoffDraw.winner == player->Handle()) {
      // The end of the animation counts as contact and as release, so a winner whose exact contact
      // frame was missed still gets the puck and passes it.
      if ((f == row.contact || atEnd) && g_AD.faceoff.state != FACEOFF_NONE) PUCK_TakePossession(player);
      // FACEOFF_Complete sets the state to FACEOFF_NONE, so a later call for the same animation
      // does not pass, broadcast or complete again.
      if ((f >= row.release || atEnd) && g_AD.faceoff.state != FACEOFF_NONE) {
        releaseDraw(player);
        ZYVBC_BroadcastEvent(FACEOFF_WON_EVENT, player->Handle(), -1, -1, -1);
        FACEOFF_Complete();
      }
    } else if (f == row.retry) {
      setHeld(player, false);
      startAnimation(player, centreStance(player), kStanceMode, kStanceBlend, FACEOFF_DrawUpdate);
    }
  }
  if (g_AD.faceoff.state < FACEOFF_SETTLED) {
    setHeld(player, false);
    AI_ResetLocomotion(player);
  }
}

void FACEOFF_AwardWin(CAIObject* winner) {
  if (!winner) return;
  // Setting the winner closes the contest: from here no new contender is recorded. The loser, if
  // there is one on the ice, waits 10 frames, and the statistics get -1 in place of a missing
  // opponent.
  g_FaceoffDraw.winner = int8_t(winner->Handle());
  CAIObject* loser = opposingCentre(winner);
  if (loser) loser->fields.frameCountdown = kLoserCountdown;
  STATS_CountFaceoffDecided(winner->Handle(), loser ? loser->Handle() : -1);
  PRINT_print(PRINT_GENERAL, "FACEOFF_AwardWin - centre %d wins the draw against %d\n", winner->Handle(),
              loser ? loser->Handle() : -1);
}

void FACEOFF_DecideDraw() {
  CAIObject* a = AI_GetObject(g_FaceoffDraw.contender[0]);
  CAIObject* b = AI_GetObject(g_FaceoffDraw.contender[1]);
  // Cleared on each call, so a contact counts for one decision and does not carry over to the
  // next.
  g_FaceoffDraw.contender[0] = g_FaceoffDraw.contender[1] = -1;
  if (g_FaceoffDraw.winner >= 0 || (!a && !b)) return;
  // A lone contender wins outright, without a look at the ratings.
  CAIObject* winner = a ? a : b;
  if (a && b) {
    // The better centre wins in proportion to the ratings; equal ratings
    // give each one draw in two.
    const int ra = PLAYER_GetRating(SKATER_Get(a->Handle()), kFaceoffRating, false);
    const int rb = PLAYER_GetRating(SKATER_Get(b->Handle()), kFaceoffRating, false);
    // Ratings of 80 and 60 give a total of 140, and the first centre wins on a number below 80. If
    // the sum is 0, a total of 2 with a limit of 1 keeps the draw even and avoids a range of 0.
    const int total = ra + rb > 0 ? ra + rb : 2;
    winner = AI_Random(total) < (ra + rb > 0 ? ra : 1) ? a : b;
  }
  FACEOFF_AwardWin(winner);
  PUCK_TakePossession(winner);
}

// The referee's countdown is raised to at least 30 but not shortened. The state moves to
// FACEOFF_FALLING even when there is no puck to drop.
void FACEOFF_DropPuck() {
  if (CAIObject* referee = AI_GetObject(AI_REFEREE))
    if (referee->fields.frameCountdown < kRefereeDropCountdown) referee->fields.frameCountdown = kRefereeDropCountdown;
  tPuck* puck = AI_GetPuck();
  CPuckTrajectory* trajectory = PUCKTRJ_Get();
  if (puck && trajectory) {
    puck->SetOwner(-1);
    CFVector3 velocity = trajectory->state.velocity;
    // Just the vertical speed is replaced, by a downward value of at least 5 with a random part;
    // the other components stay.
    velocity.y = -float(AI_Random(8) + 5);
    trajectory->SetVelocity(velocity);
    PUCK_SetRenderFlag(true);
    // Ends the long wait that FACEOFF_PlacePuckAtSpot may have put on the puck.
    puck->fields.frameCountdown = 0;
  }
  g_AD.faceoff.state = FACEOFF_FALLING;
  PRINT_print(PRINT_GENERAL, "FACEOFF_DropPuck - the puck is dropped at (%.0f, %.0f)\n", FACEOFF_GetSpotX(),
              FACEOFF_GetSpotZ());
}

// Ends the set-up that FACEOFF_ResetPlayers began for both teams, and records the frame from which
// FACEOFF_GetElapsed counts.
void FACEOFF_Complete() {
  GAMEFLOW_BeginPlay();
  for (int team = 0; team < 2; ++team) {
    MATCH_GetCoach(team).FaceoffStart();
    MATCH_GetCoach(team).EndSetUp();
  }
  g_AD.faceoff.state = FACEOFF_NONE;
  g_AD.faceoff.endFrame = g_AD.aiFrame;
  const CAIObject* puck = AI_GetObject(AI_PUCK);
  // The position is read at completion, after the winner's pass has been made, and is the origin
  // if there is no puck object.
  const CFVector3 at = puck ? puck->Position() : CFVector3{};
  // Four words like every event record: the puck's x, 0, its z and a spare.
  const float record[4] = {at.x, 0.0f, at.z, 0.0f};
  // The record is on the stack, which is enough because the broadcast calls its listeners before
  // it returns.
  EVENTS_Send(FACEOFF_DROP_EVENT, record);
  g_AD.faceoff.active = 0;
  ++g_AD.faceoff.count;
  STORY_BroadcastObjectEvent(-1, -1, FACEOFF_STORY_KEY);
  PRINT_print(PRINT_GENERAL, "FACEOFF_Complete - play is on (faceoff %d)\n", g_AD.faceoff.count);
}
