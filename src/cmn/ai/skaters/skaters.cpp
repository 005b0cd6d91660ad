/*
 * Holds the skater, role and player-object records in three arrays indexed by handle, and runs the
 * team AI's upkeep over them. SKATER_ResetWorld prepares a match; after that SKATER_UpdateOnIce
 * brings the on-ice lists up to date and SKATER_UpdateDecisions runs the coaches, the defence and
 * the players' roles. Possession lives in the shared play record as handle + 1, and a new carrier
 * also decides which team attacks. The attacking team is kept twice, in a local variable and in
 * the play record, so both have to change together. Changes to the line-up only raise a dirty
 * flag, and the next on-ice update rebuilds the lists.
 */
#include "cmn/ai/skaters/skaters.h"

#include <algorithm>

#include "cmn/ai/actors/actor.h"
#include "cmn/ai/defence/coverage.h"
#include "cmn/ai/defence/defence.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/match_rules.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/offence/offensive_coach.h"
#include "cmn/ai/penalties/injury.h"
#include "cmn/ai/penalties/penalty_box.h"
#include "cmn/ai/prediction/ai_prediction.h"
#include "cmn/ai/referee/referee.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/attack_frame.h"
#include "cmn/ai/world/play_queries.h"
#include "cmn/ai/world/world_feed.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kRefereeAttribute = 10;
// Indexes into a skater's adjustment bytes: hero mode writes byte 2, while byte 3 makes a player a
// hero without it.
constexpr int kHeroRating = 2;
constexpr int kHeroOptionRating = 3;
constexpr int kLateSeconds = 600;
// The shot curves' kinds in the order the role record keeps them.
constexpr int kCurveKinds[3] = {1, 3, 2};

// The three arrays run in parallel by handle and point into each other. They never move, so a
// record's address also gives its handle.
Skater skaters[SKATER_COUNT];
RoleRecord roles[SKATER_COUNT];
PlayerObjectState objects[SKATER_COUNT];
bool created = false;
bool listsDirty = false;
int attackingTeam = -1;
// The first handle of each team's in-position list, which continues through Skater::next; -1 is an
// empty list.
int firstInPosition[2] = {-1, -1};
constexpr int kRoles = 7;
constexpr int kTargets = 3;

const GameSetupPlayer& setupEntry(int handle) {
  // Handle 25 is player 5 of team 1. The referee's 40 would give team 2, so he must not be looked
  // up here.
  return g_GameSetup.data.teams[handle / SKATER_TEAM_PLAYERS].players[handle % SKATER_TEAM_PLAYERS];
}

bool leading(int team) {
  return MATCH_GetCoach(team).score > MATCH_GetCoach(1 - team).score;
}

bool lateInMatch() {
  // Periods count from 0, so 2 is the third. Exactly 600 seconds on the clock is not late yet,
  // while overtime is late from its start.
  return (g_AD.period == 2 && CLOCK_GetSeconds() < kLateSeconds) || g_AD.period == CLOCK_OVERTIME_PERIOD;
}

bool heroModeHolds(int team) {
  if (RULESWORD_Field(13, 3) == 0) return false;
  uint8_t mode = g_GameSetup.data.gameMode;
  // Modes 5 to 8 hold whatever the score. In other modes a tied team qualifies too: at 2-2 late in
  // the match both teams do, and at 3-2 only the trailing one.
  return (mode >= 5 && mode <= 8) || (!leading(team) && lateInMatch());
}

bool inRect(float x, float z, float x0, float x1, float z0, float z1) {
  return x >= x0 && x <= x1 && z >= z0 && z <= z1;
}

void clearOrder(RoleRecord* role) {
  role->order = ORDER_NONE;
  // Raised even if the order was already none, so a reader of the flag sees every clearing.
  role->orderChanged = true;
}

}  // namespace

Skater* SKATER_Get(int handle) { return handle >= 0 && handle < SKATER_COUNT ? &skaters[handle] : nullptr; }

Skater* HandleToSkaterPtr(int handle) {
  // -1 is the usual "nobody" and passes without a message, though it gives null like the handles
  // that are reported.
  if (handle < -1 || handle >= SKATER_COUNT) PRINT_print(PRINT_GENERAL, "HandleToSkaterPtr: Error, handle = %d\n", handle);
  return SKATER_Get(handle);
}

uint32_t SKATER_Word(const Skater* record) {
  // A pointer outside the array is turned down before the subtraction, which has a meaning only
  // inside it.
  if (!record || record < skaters || record >= skaters + SKATER_COUNT) return SKATER_NO_WORD;
  return static_cast<uint32_t>(record - skaters);
}

Skater* SKATER_FromWord(uint32_t word) {
  // The unsigned comparison also turns away SKATER_NO_WORD.
  return word < static_cast<uint32_t>(SKATER_COUNT) ? &skaters[word] : nullptr;
}

RoleRecord* SKATER_GetRole(int handle) { return handle >= 0 && handle < SKATER_COUNT ? &roles[handle] : nullptr; }

PlayerObjectState* SKATER_GetObject(int handle) {
  return handle >= 0 && handle < SKATER_COUNT ? &objects[handle] : nullptr;
}

bool SKATER_IsGoalie(int handle) {
  return handle >= 0 && handle < SKATER_PLAYERS && handle % SKATER_TEAM_PLAYERS >= 18;
}

int SKATER_TeamOf(int handle) {
  return handle >= 0 && handle < SKATER_PLAYERS ? handle / SKATER_TEAM_PLAYERS : -1;
}

void SKATER_MinuteUpdate() { PRINT_print(PRINT_GENERAL, "SKATER_MinuteUpdate - clock minute\n"); }

void SKATER_CreateAll() {
  for (int handle = 0; handle < SKATER_COUNT; ++handle) SKATER_InitForHandle(&skaters[handle], handle);
  // Fresh records: nobody carries or carried the puck.
  g_PlayGlob.carrier = SKATER_NO_CARRIER;
  g_PlayGlob.previousCarrier = SKATER_NO_CARRIER;
  created = true;
}

void SKATER_DestroyAll() {
  for (int handle = 0; handle < SKATER_COUNT; ++handle) {
    // The records are cleared in place, not freed. Their links to each other become null and their
    // handles -1 until they are set up again.
    skaters[handle] = Skater{};
    roles[handle] = RoleRecord{};
    objects[handle] = PlayerObjectState{};
  }
  created = false;
}

// Clears the role and object records of the handle along with the skater record, then links the
// three. A role list the player had is forgotten, as the fresh role record names none.
void SKATER_InitForHandle(Skater* record, int handle) {
  *record = Skater{};
  RoleRecord* role = &roles[handle];
  *role = RoleRecord{};
  objects[handle] = PlayerObjectState{};
  record->object = &objects[handle];
  record->role = role;
  role->skater = record;
  role->object = record->object;
  record->handle = handle;
  record->presence = 1;
  // The referee leaves before the team and set-up steps: he keeps team -1 for both teams, and the
  // set-up data has no entry for him.
  if (handle == SKATER_REFEREE) {
    record->attribute = kRefereeAttribute;
    return;
  }
  record->team = handle / SKATER_TEAM_PLAYERS;
  record->otherTeam = 1 - record->team;
  const GameSetupPlayer& entry = setupEntry(handle);
  // Takes bits 14 to 19 of the flags: 0x14000 gives 5.
  record->attribute = static_cast<int32_t>((entry.flags >> 14) & 0x3F);
}

// The links, handles and teams follow from the array index alone, so they are written again
// without trusting what a restore left in them.
void SKATER_BindAll() {
  for (int handle = 0; handle < SKATER_COUNT; ++handle) {
    Skater& record = skaters[handle];
    record.object = &objects[handle];
    record.role = &roles[handle];
    roles[handle].skater = &record;
    roles[handle].object = record.object;
    record.handle = handle;
    record.team = handle == SKATER_REFEREE ? -1 : handle / SKATER_TEAM_PLAYERS;
    record.otherTeam = handle == SKATER_REFEREE ? -1 : 1 - record.team;
    // Chains are not in the snapshot: every peer restarts them from the root.
    RoleList* list = ROLE_GetList(roles[handle].roleList);
    // The context test makes sure the list really belongs to this role record; an index that now
    // names another player's list must not cut that one short.
    if (list && list->context == &roles[handle]) ROLE_TruncateAfterFirst(list);
  }
}

// Makes each curve a straight line from g * start at t = 0 to g * target at t = span. With g 0.85,
// start 60, target 100 and span 20, c1 is 0.85 * 40 / 20 = 1.7 and c0 is 85 - 34 = 51, so t = 20
// gives 85 again. The curves hold the ratings of the moment and need building again when those
// change.
void SKATER_BuildShotCurves(RoleRecord* role) {
  if (!role || !role->skater) return;
  // The mean of ratings 4 and 5 as a fraction: 80 and 90 give 170 * 0.005 = 0.85.
  const float g = static_cast<float>(PLAYER_GetRating(role->skater, 5) + PLAYER_GetRating(role->skater, 4)) * 0.005f;
  const float power = SLIDERS_GetTuning(145);
  struct Shape {
    int target, start, span;
  };
  // By the kinds 1, 3, 2 of the record's order.
  static constexpr Shape kShapes[3] = {{150, 153, 148}, {152, 155, 148}, {151, 154, 149}};
  for (int i = 0; i < 3; ++i) {
    // Tuning 145 scales only the end value; the start value stays as tuned.
    const float target = power * SLIDERS_GetTuning(kShapes[i].target);
    const float start = SLIDERS_GetTuning(kShapes[i].start);
    const float span = SLIDERS_GetTuning(kShapes[i].span);
    ShotCurve& curve = role->curves[i];
    curve = ShotCurve{};
    // A zero span would divide by zero; the curve stays at 0 throughout.
    if (span == 0) continue;
    curve.c[1] = g * (target - start) / span;
    curve.c[0] = g * target - curve.c[1] * span;
  }
}

const ShotCurve* SKATER_GetShotCurve(const RoleRecord* role, int kind) {
  if (!role) return nullptr;
  // The place in the record differs from the kind: kind 3 is curves[1] and kind 2 is curves[2].
  for (int i = 0; i < 3; ++i)
    if (kCurveKinds[i] == kind) return &role->curves[i];
  return nullptr;
}

float SKATER_EvalShotCurve(const RoleRecord* role, float t, int kind) {
  const ShotCurve* curve = SKATER_GetShotCurve(role, kind);
  if (!curve) return 0;
  // t is not limited to the span, so a larger t runs on along the line past the target value.
  return curve->c[0] + t * (curve->c[1] + t * (curve->c[2] + t * curve->c[3]));
}

void SKATER_ResetWorld() {
  int restore = MILESTONE_RestoreState();
  // Only restore states 1 and 5 are dropped here; a resynchronisation in state 2 or 3 has to
  // survive the reset to carry on.
  if (restore == 1 || restore == 5) MILESTONE_ResetRequests();
  ROLE_Init(ROLE_NODE_ROWS, ROLE_ELEMENTS, ROLE_LIST_COUNT, ROLE_WorldFlags, ROLE_IsExcluded);
  ROLE_RegisterAll();
  // Has to come before the referee's list and the ratings are set, since it clears every skater
  // and role record.
  SKATER_CreateAll();
  MATCH_ResetTeams();
  ROLE_NewList(&roles[SKATER_REFEREE], ROLE_NODE_REFEREE);
  SKATER_UnpackRatings();
  REF_Setup();
  // Both starting goalies back in net and the first line set.
  LINECHG_Reset();
  for (int team = 0; team < 2; ++team) LINECHG_SetLine(team, 0, 0);
  g_PlayGlob.carrier = SKATER_NO_CARRIER;
  g_PlayGlob.previousCarrier = SKATER_NO_CARRIER;
  attackingTeam = -1;
  g_PlayGlob.attack.attackingTeam = -1;
  // The lists still reflect the time before the reset, so the next on-ice update must rebuild them
  // even if no actor slot changes.
  listsDirty = true;
}

namespace {
void clearPuckChasers() {
  for (int team = 0; team < 2; ++team) MATCH_GetOnIce(team).puckChaser = -1;
}
}  // namespace

uint32_t SKATER_CarrierWord(const Skater* record) {
  // Only records of the array have a word: handle 7 becomes 8, and the referee 41.
  const uint32_t word = SKATER_Word(record);
  return word == SKATER_NO_WORD ? SKATER_NO_CARRIER : word + 1;
}

Skater* SKATER_FromCarrierWord(uint32_t word) { return word == SKATER_NO_CARRIER ? nullptr : SKATER_FromWord(word - 1); }

// A change of possession (a new carrier, or the puck going loose) leaves
// both teams without a puck chaser until their next update.
void SKATER_SetCarrier(Skater* record) {
  const uint32_t word = SKATER_CarrierWord(record);
  if (word == SKATER_NO_CARRIER) return;
  // Naming the present carrier again keeps the puck chasers and the key player. The previous
  // carrier is not touched here; only a release records it.
  if (g_PlayGlob.carrier != word) {
    clearPuckChasers();
    OFFCOACH_SetKeyPlayer(nullptr);
  }
  g_PlayGlob.carrier = word;
  // The referee has no team, so a puck on him leaves the attacking team as it was.
  if (record->team >= 0) SKATER_SetAttackingTeam(record->team);
}

int32_t g_UserContextFlag = 0;

void SKATER_ReleasePuck() {
  // A second release in a row must stop here, or the empty carrier would overwrite the previous
  // one. The attacking team stays set while the puck is loose.
  if (g_PlayGlob.carrier == SKATER_NO_CARRIER) return;
  clearPuckChasers();
  g_PlayGlob.previousCarrier = g_PlayGlob.carrier;
  g_PlayGlob.carrier = SKATER_NO_CARRIER;
}

Skater* SKATER_GetPreviousCarrier() { return SKATER_FromCarrierWord(g_PlayGlob.previousCarrier); }

Skater* SKATER_GetCarrier() { return SKATER_FromCarrierWord(g_PlayGlob.carrier); }

void SKATER_SetAttackingTeam(int team) {
  // Anything but 0 or 1 is ignored; SKATER_ClearAttackingTeam is the way back to none.
  if (team != 0 && team != 1) return;
  attackingTeam = team;
  g_PlayGlob.attack.attackingTeam = static_cast<int8_t>(team);
  MATCH_GetCoach(team).SetAttacking();
  MATCH_GetCoach(1 - team).SetDefending();
}

void SKATER_ClearAttackingTeam() {
  for (int team = 0; team < 2; ++team) {
    TeamOnIce& onIce = MATCH_GetOnIce(team);
    // ONICE_FROZEN is compared as a whole value, so a frozen team keeps its flags exactly;
    // clearing two bits could turn it into another value.
    if (onIce.flags != ONICE_FROZEN) onIce.flags &= static_cast<uint8_t>(~(ONICE_ATTACKING | ONICE_DEFENDING));
  }
  attackingTeam = -1;
  g_PlayGlob.attack.attackingTeam = -1;
}

int SKATER_GetAttackingTeam() { return attackingTeam; }

void GAME_SetAttackingTeam(const Coach* coach) {
  // The coach is recognised by address, not by anything he holds.
  if (coach == &MATCH_GetCoach(0)) SKATER_SetAttackingTeam(0);
  else if (coach == &MATCH_GetCoach(1)) SKATER_SetAttackingTeam(1);
}

bool SKATER_IsPuckFree() {
  const RulesWorld& world = RULES_World();
  return !SKATER_GetCarrier() && world.puck.looseHold == 0 && !SHOT_IsInFlight();
}

namespace {
Skater* attackingRole(int role) {
  if (role < 0 || role >= kRoles || (attackingTeam != 0 && attackingTeam != 1)) return nullptr;
  Skater* player = DEFENSE_AttackingRole(role);
  // A record in the attacking table that belongs to the other team counts as an empty place.
  return player && player->team == attackingTeam ? player : nullptr;
}

bool among(Skater* const (&records)[kTargets], const Skater* player) {
  // Unused target places hold null, so without the first test a null player would match them.
  return player && std::find(std::begin(records), std::end(records), player) != std::end(records);
}
}  // namespace

// Each slot moves its old role and record to the previous set before it is overwritten, so two
// calls with the same roles make both sets name the same roles. Roles 3, 9 and -1 are stored as 3,
// -1 and -1. A valid role is kept even when no player fills it; only its record is then null.
void SKATER_SetTargetSlots(RoleRecord* role, int a, int b, int c) {
  if (!role) return;
  const int roles[kTargets] = {a, b, c};
  for (int i = 0; i < kTargets; ++i) {
    role->previousTargets[i] = role->targets[i];
    role->previousTargetRecords[i] = role->targetRecords[i];
    role->targets[i] = roles[i] >= 0 && roles[i] < kRoles ? roles[i] : -1;
    role->targetRecords[i] = attackingRole(roles[i]);
  }
}

void SKATER_SetTargetSlot(RoleRecord* role, int a) { SKATER_SetTargetSlots(role, a, -1, -1); }

bool SKATER_IsTarget(const RoleRecord* role, const Skater* player) { return role && among(role->targetRecords, player); }

bool SKATER_WasTarget(const RoleRecord* role, const Skater* player) {
  return role && among(role->previousTargetRecords, player);
}

void SKATER_SetPlayerEnds() {
  for (int handle = 0; handle < SKATER_PLAYERS; ++handle) {
    // With the ends flag set, team 0 gets true and team 1 false; with it clear, the reverse. The
    // two teams always differ.
    bool endFlag = (g_AD.endsFlag != 0) == (handle < SKATER_TEAM_PLAYERS);
    objects[handle].endFlag = endFlag;
    // A player whose end flag is set sees the rink through frame A; his role
    // record looks at the puck in frame B, and the reverse.
    roles[handle].puckPoint = endFlag ? 1 : 0;
  }
}

void GAMEFLOW_BeginPeriod() {
  // The period stops rising at the overtime period, while the period count goes on through further
  // overtimes. Both advance first because the event and the change of ends below use the new
  // values.
  if (g_AD.period < CLOCK_OVERTIME_PERIOD) {
    ++g_AD.period;
    if (g_AD.period == CLOCK_OVERTIME_PERIOD) g_GameSetup.stats.overtimeReached = 1;
  }
  ++g_AD.periodCount;
  ZYVBC_BroadcastEvent(14, g_AD.period, g_AD.periodCount, -1, -1);
  CLOCK_SetSeconds(CLOCK_GetPeriodLength());
  // The first period has nothing to change from, and overtime keeps the ends when the tie-break
  // setting is not 0. Otherwise the flag flips, which has to happen before the players' ends are
  // read from it.
  bool endsStay = g_AD.period == 0 || (g_AD.period == CLOCK_OVERTIME_PERIOD && RULESWORD_TieBreak() != 0);
  if (!endsStay) g_AD.endsFlag ^= 1;
  SKATER_SetPlayerEnds();
  for (RoleRecord& role : roles) clearOrder(&role);
}

// Decides whether a player may go off now. With play stopped everybody with a role record may;
// during play, goalies and skaters follow separate rules.
bool SKATER_MayLeaveIce(const Skater* record) {
  if (!record || !record->role) return false;
  const bool playStopped = !GAMEFLOW_IsPlayLive();
  if (SKATER_IsGoalie(record->handle)) {
    if (playStopped) return true;
    const bool delayedWhistle = g_PlayGlob.rules.pendingWhistle >= 2;
    // During play a goalie in his net stays there unless the pending whistle is at 2 or more. One
    // already out of the net goes on to the next test.
    if (!delayedWhistle && LINECHG_GoalieInNet(record->team)) return false;
    // A running user action or object state 9 still holds him back.
    return !(record->object->userAction || record->object->state == 9);
  }
  if (record->role->role == ROLE_EXTRA_ATTACKER || playStopped || record->injured) return true;
  // With no attacking team, -1 matches neither side, so both teams are judged as defenders.
  return record->team == attackingTeam ? DEFENSE_MayChangeAttacker(record) : DEFENSE_MayChangeDefender(record);
}

void SKATER_UpdateHeroMode() {
  for (int team = 0; team < 2; ++team) {
    Coach& coach = MATCH_GetCoach(team);
    bool on = heroModeHolds(team);
    // Ratings are touched only when the mode turns on or off, not on every call.
    if (on == coach.heroMode) continue;
    coach.heroMode = on;
    for (int i = 0; i < SKATER_TEAM_PLAYERS; ++i) {
      Skater& record = skaters[team * SKATER_TEAM_PLAYERS + i];
      // The byte is set, not added to, so switching the mode repeatedly cannot build up a bonus.
      // Players without the hero attribute are left alone.
      if (record.heroAttribute) PLAYER_AdjustRatingByte(&record, kHeroRating, true, on ? 1 : 0);
    }
  }
}

bool SKATER_IsHeroMode(int team) { return (team == 0 || team == 1) && MATCH_GetCoach(team).heroMode; }

// Narrower than hero mode itself, which in modes 5 to 8 also holds early or for a team in the
// lead.
bool SKATER_IsHeroLate(int team) { return SKATER_IsHeroMode(team) && !leading(team) && lateInMatch(); }

bool SKATER_IsHeroPlayer(const Skater* record) {
  if (!record) return false;
  if (record->heroAttribute && SKATER_IsHeroMode(record->team)) return true;
  // This adjustment makes the player a hero even while his team's hero mode is off.
  return record->adjustments[kHeroOptionRating] != 0;
}

void SKATER_MarkListsDirty() { listsDirty = true; }

// Turns the actor slots into a wanted line-up by team and role, then brings the teams' on-ice
// slots and in-position lists into line with it. Departures are handled before arrivals in each
// team.
void SKATER_RebuildLists() {
  int32_t wanted[2][ONICE_SLOTS];
  for (auto& team : wanted) std::fill(std::begin(team), std::end(team), -1);
  for (int slot = 0; slot < ACTOR_SLOTS; ++slot) {
    int role = ROLE_NONE;
    int handle = ACTOR_GetSlot(slot, &role);
    int team = SKATER_TeamOf(handle);
    // Drops the referee, empty slots and actors without a role from 0 to 6; what passes can index
    // the line-up directly.
    if (team < 0 || role < 0 || role > ROLE_EXTRA_ATTACKER) continue;
    wanted[team][role] = handle;
  }
  for (int team = 0; team < 2; ++team) {
    Coach& coach = MATCH_GetCoach(team);
    TeamOnIce& onIce = coach.OnIce();
    // Players who left the ice give up their slot and coverage position;
    // newcomers take theirs through the team object.
    for (int slot = 0; slot < ONICE_SLOTS; ++slot) {
      const int held = onIce.slots[slot];
      // Only slots that end up empty are freed here. A slot with a new holder is left to
      // AssignSlot below.
      if (held < 0 || wanted[team][slot] >= 0) continue;
      onIce.FreeSlot(slot);
      // A player who has only moved to another slot is still on the ice and keeps his coverage
      // position.
      if (std::find(std::begin(wanted[team]), std::end(wanted[team]), held) != std::end(wanted[team])) continue;
      coach.TakeCoveragePosition(&skaters[held], -1);
    }
    for (int slot = 0; slot < ONICE_SLOTS; ++slot) {
      const int handle = wanted[team][slot];
      if (handle < 0) continue;
      if (onIce.slots[slot] != handle) coach.AssignSlot(&skaters[handle], slot);
      skaters[handle].presence = 2;
      roles[handle].role = static_cast<uint8_t>(slot);
      // Every player on the ice loses his move order at a rebuild, not only the newcomers.
      clearOrder(&roles[handle]);
    }
    firstInPosition[team] = -1;
    // Each player is put in front of the list, so going from 6 down to 0 leaves it in rising slot
    // order. With handles 18, 4 and 9 in slots 0, 1 and 3, the list runs 18, 4, 9 and ends in -1.
    for (int position = 6; position >= 0; --position) {
      int handle = onIce.slots[position];
      if (handle < 0 || skaters[handle].presence != 2) continue;
      skaters[handle].next = firstInPosition[team];
      firstInPosition[team] = handle;
    }
    onIce.inPositionHead = firstInPosition[team];
  }
  roles[SKATER_REFEREE].skater = &skaters[SKATER_REFEREE];
  roles[SKATER_REFEREE].object = &objects[SKATER_REFEREE];
  listsDirty = false;
}

int SKATER_FirstInPosition(int team) { return team == 0 || team == 1 ? firstInPosition[team] : -1; }

void SKATER_UpdateOnIce() {
  if (CLOCK_GetTicks() == 0 && GAMEFLOW_IsPlayLive()) ZYVBC_BroadcastEvent(80, -1, -1, -1, -1);
  // The puck's two attack frames follow the puck every frame.
  if (const CAIObject* puck = AI_GetPuck()) ATTACK_UpdatePuckPoints(puck->Position().x, puck->Position().z);
  PENALTY_Update();
  INJURY_Tick();
  // The flag is only raised here, so a rebuild asked for elsewhere is not lost when the slots
  // report no change.
  if (ACTOR_UpdateSlots()) listsDirty = true;
  // One rebuild covers all the changes since the last step, and comes before the proximity masks
  // are renewed.
  if (listsDirty) SKATER_RebuildLists();
  AI_UpdateProximityMasks();
}

void SKATER_UpdatePredictions() {
  // Leaves out the referee, whose mode is not set here.
  for (int handle = 0; handle < SKATER_PLAYERS; ++handle) objects[handle].predictionMode = skaters[handle].presence == 2 ? 0 : 1;
  AIPRED_UpdateAll();
}

// The waiting calls of the team AI: the team's decision update is its frame
// set-up; a player's role handler is his task (ROLE_RunTask) and, when that
// answers false, his unit's callbacks are his role list (ROLE_RunList); the
// shared pass over the role tree is the pruning in the team step.
void SKATER_UpdateDecisions() {
  SKATER_UpdatePredictions();
  // Both teams are set up before any role runs, so no player acts on a half-prepared opponent.
  for (int team = 0; team < 2; ++team) MATCH_GetCoach(team).FrameSetup();
  // The offensive coach settles the attack before the coverage and the roles read it.
  if (AI_IsPlayLive()) OFFCOACH_Update();
  // The defence rests in a shootout and while the clock is stopped, but the roles below still run.
  if (g_AD.period != GAME_SHOOTOUT_PERIOD && !g_AD.clockStopped) DEFENSE_Update();
  for (int team = 0; team < 2; ++team) {
    for (int i = 0; i < SKATER_TEAM_PLAYERS; ++i) {
      const int handle = team * SKATER_TEAM_PLAYERS + i;
      RoleRecord& role = roles[handle];
      // The flag holds for this one player's update and is cleared straight after, so it cannot
      // carry over to the next player or to the referee.
      g_UserContextFlag = USERASS_ObjectController(handle) >= 0 ? 1 : 0;
      if (!ROLE_RunTask(&role, &skaters[handle], AI_GetObject(handle))) ROLE_RunList(ROLE_GetList(role.roleList));
      g_UserContextFlag = 0;
    }
  }
  // The referee runs only his role list, without a task, and only when he has an object in the
  // world.
  if (AI_GetObject(SKATER_REFEREE)) ROLE_RunList(ROLE_GetList(roles[SKATER_REFEREE].roleList));
}

void SKATER_CountFrame(Skater* record) {
  if (record) ++record->fourFrameCounter;
}

void SKATER_CountFrame2(Skater* record) {
  if (record) ++record->framesOnIce;
}

// Reads the first counter only; the frames on the ice have their own field, which clearing the
// frame count leaves alone.
int SKATER_GetFrameCount(const Skater* record) { return record ? record->fourFrameCounter : 0; }

void SKATER_ClearFrameCount(Skater* record) {
  if (record) record->fourFrameCounter = 0;
}

// Rectangles are x from, x to; z from, z to; their edges belong to them.
uint32_t SKATER_ClassifyRegion(float x, float z) {
  // The first match wins, so the order of the tests is part of the result: smaller areas come
  // before the wider ones around them. At z 3000, x 0 gives 4, x 1500 gives 8 and x 2000 gives 16,
  // though the widest rectangle holds all three points. At x 0, z 4300 gives 2 and z 4400 gives
  // 0x8000.
  if (inRect(x, z, -960, 960, 3216, 4176) || inRect(x, z, -480, 480, 4176, 4320)) return 2;
  if (inRect(x, z, -288, 288, 4272, 4800) || inRect(x, z, -288, 288, -4800, -4272)) return 0x8000;
  if (inRect(x, z, -2400, 2400, 4176, 4800)) return 1;
  if (inRect(x, z, -960, 960, 2496, 3216)) return 4;
  if (inRect(x, z, -1584, 1584, 2496, 4176)) return 8;
  if (inRect(x, z, -1344, 1344, 1776, 2496)) return 32;
  if (inRect(x, z, -2400, 2400, 2256, 4176)) return 16;
  if (inRect(x, z, -2400, 2400, 1296, 2256)) return 64;
  if (inRect(x, z, -1056, 1056, 0, 576)) return 8192;
  if (inRect(x, z, -1056, 1056, 576, 1296)) return 0x4000;
  constexpr float kBlueLine = 1316;
  constexpr float kDepth = 22 * 48;
  constexpr float kGoalLine = 4176;
  // Collects what the rectangles left over on the positive side, points outside their limits
  // included. From here on the tests go by falling z, and each relies on the ones before it having
  // failed.
  if (z > 0) return 128;
  if (z > -kBlueLine) return 256;
  // The limit is -1316 - 1056 = -2372, so z -2000 gives 1024 and z -2500 goes on to the tests
  // below.
  if (z > -kBlueLine - kDepth) return 1024;
  // The middle strip is taken out first; the rest of the depth up to the goal line gives 0x200.
  if (inRect(x, z, -1056, 1056, -kGoalLine, -2736)) return 4096;
  if (z > -kGoalLine) return 0x200;
  return 0x800;
}
