/*
 * Makes one team's bench decisions: tactics decoded from a packed word, line changes, who fills an
 * on-ice slot, the goalie's return to net, the puck chaser and the one-timer request. Reset has to
 * come first, since it sets teamIndex, through which OnIce and Opponent find their records.
 * FrameSetup refreshes the positions held in the role records, while Update runs the timers and
 * then the line and chaser choices. AssignSlot keeps the slots, the coverage table and the role
 * records in step. The dump methods hand the registered fields to a desync checker.
 */
#include "cmn/ai/coach.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/defence/defence.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/milestone/handle_kinds.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/offence/decision_scoring.h"
#include "cmn/ai/offence/decision_tables.h"
#include "cmn/ai/offence/offensive_coach.h"
#include "cmn/ai/prediction/puck_predictor.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/strategy_word.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/attack_frame.h"
#include "cmn/ai/world/object_geometry.h"
#include "platform/runtime/print.h"

namespace {

// A line's code is entry [field]; the power-play code is entry [3 + field].
constexpr int32_t kStrategyCodes[10] = {1, 2, 3, 4, 5, 6, -1, 8, 8, 0};
constexpr int kPowerPlayOffset = 3;
constexpr int kLastCode = 9;

constexpr float kGoalieAwaySq = 518400.0f;     // 720 squared
constexpr float kGoalieReturnSq = 2073600.0f;  // 1440 squared
constexpr float kBlueLine = 1316.0f;
constexpr int16_t kShiftFramesForChange = 600;
constexpr int32_t kTiredEnergy = 3000;
constexpr int kChangeSecondsLeft = 60;
// Doubles as the answer for an unknown distance and as the starting best of the chaser search, so
// it has to exceed any real squared distance on the ice.
constexpr float kNoChaseDistance = 1.0e9f;
constexpr float kFavouredBonus = 1440000.0f;  // 1200 squared
constexpr int kShiftRemoved = 2;
constexpr uint32_t kStateSubFlag = 0x1000;
constexpr int kStartingGoalieByte = 52;

uint32_t field(uint32_t word, int shift) { return (word >> shift) & 7u; }

// A three-bit field can hold up to 7, so the cap keeps the result usable as a table index.
uint8_t level(uint32_t word, int shift) { return static_cast<uint8_t>(std::min<uint32_t>(field(word, shift), COACH_MAX_LEVEL)); }

bool validTeam(int team) { return team == 0 || team == 1; }

// Squared, to be compared with the squared limits above. A missing player, object or net yields
// the huge distance, which makes a goalie count as away and never as near enough to return.
float distanceSqToOwnNet(const Skater* player) {
  CAIObject* object = player ? AI_GetObject(player->handle) : nullptr;
  // Handles from AI_COACH_0 up are turned away before the cast below, which assumes a player
  // object.
  if (!object || object->Handle() >= AI_COACH_0) return kNoChaseDistance;
  const tNet* net = static_cast<tThinkingBiped*>(object)->GetDefendedNet();
  if (!net) return kNoChaseDistance;
  return AI_DistSq(*object, *net);
}

int teamPlayersInBox(int team) {
  int count = 0;
  for (int i = 0; i < SKATER_TEAM_PLAYERS; ++i) {
    const Skater* player = SKATER_Get(team * SKATER_TEAM_PLAYERS + i);
    if (player && player->shiftState == kShiftRemoved) ++count;
  }
  return count;
}

// The receiver of a pass under way, when he is of the team and the puck lies
// ahead of him or to his side (sectors 0 to 3 and 7).
const Skater* passReceiverFacingPuck(int team, const CAIObject* puck) {
  CAIObject* receiver = SHOT_GetTargetPlayer();
  if (!receiver || !puck || SKATER_TeamOf(receiver->Handle()) != team) return nullptr;
  const int sector = AI_OctantToTarget(receiver, puck->Position());
  return (sector >= 0 && sector <= 3) || sector == 7 ? SKATER_Get(receiver->Handle()) : nullptr;
}

// Decides who may be picked as chaser. Goalies and action kind 1 are out; kinds 6, 9 and 10 count
// only with the sub-flag set and state word 2. The rest, including a player with no action state,
// count when they have no off-ice movement.
bool countsForChase(const Skater& player) {
  if (SKATER_IsGoalie(player.handle)) return false;
  const ActionState* action = ACTION_GetState(player.handle);
  const int32_t kind = action ? action->stateKind : 0;
  if (kind == 1) return false;
  if (kind == 6 || kind == 9 || kind == 10) return action && (action->flags & kStateSubFlag) && action->stateWord == 2;
  return SKATER_OffIceMovement(&player) == 0;
}

StateField handleField(int kind, size_t offset) { return {kind, 3, static_cast<int32_t>(offset), 4}; }
StateField plainField(StateFieldType type, size_t offset, size_t size) {
  return {type, 3, static_cast<int32_t>(offset), static_cast<int32_t>(size)};
}

}  // namespace

// Levels 5 to 7 have no row in the five-entry tables the levels index; they
// read as the top level.
void TACTICS_Decode(uint32_t word, TacticsRecord* record) {
  record->offenceLevel = level(word, 27);
  record->defenceLevel = level(word, 24);
  for (int line = 0; line < COACH_LINES - 1; ++line) record->lineStrategy[line] = kStrategyCodes[field(word, 3 * line)];
  // The last line has no field of its own and repeats the first line's strategy.
  record->lineStrategy[COACH_LINES - 1] = record->lineStrategy[0];
  // Power-play field 7 runs past the table; it takes the last code (0, no
  // strategy), as field 6 does.
  const int powerPlay = std::min(kPowerPlayOffset + static_cast<int>(field(word, 15)), kLastCode);
  record->powerPlayStrategy = kStrategyCodes[powerPlay];
}

// Describes the compared members by byte offset, so they can be read from the object without
// naming them. A member without a row, such as changeCounter or heroMode, stays out of the dump.
// The rows for currentLine and goalieInNet are also looked up singly by their dump methods, which
// fail if those rows go.
Coach::Coach() {
  using C = Coach;
  const StateField table[COACH_DESYNC_FIELDS] = {
      handleField(MILESTONE_KIND_TEAM, offsetof(C, opponent)),
      handleField(MILESTONE_KIND_LINE, offsetof(C, onIceRecord)),
      handleField(MILESTONE_KIND_SKATER, offsetof(C, goalieToPlay)),
      handleField(MILESTONE_KIND_SKATER, offsetof(C, goalieInNet)),
      plainField(STATE_INT, offsetof(C, cueWord), 4),
      plainField(STATE_SHORT, offsetof(C, score), 2),
      plainField(STATE_SHORT, offsetof(C, shootoutGoals), 2),
      handleField(MILESTONE_KIND_SKATER, offsetof(C, faceoffPlayers)),
      handleField(MILESTONE_KIND_SKATER, offsetof(C, faceoffPlayers) + 4),
      handleField(MILESTONE_KIND_SKATER, offsetof(C, faceoffPlayers) + 8),
      plainField(STATE_AGGREGATE, offsetof(C, lines), sizeof(C::lines)),
      plainField(STATE_AGGREGATE, offsetof(C, activeTactics), sizeof(TacticsRecord)),
      plainField(STATE_AGGREGATE, offsetof(C, setupCounters), sizeof(C::setupCounters)),
      plainField(STATE_AGGREGATE, offsetof(C, reserved), sizeof(C::reserved)),
      plainField(STATE_CHAR, offsetof(C, skatersOnIce), 1),
      plainField(STATE_CHAR, offsetof(C, pullRequested), 1),
      plainField(STATE_CHAR, offsetof(C, currentLine), 1),
      plainField(STATE_CHAR, offsetof(C, pullDeferred), 1),
      plainField(STATE_CHAR, offsetof(C, eventByte), 1),
      handleField(MILESTONE_KIND_SKATER, offsetof(C, lastUserPlayers)),
      handleField(MILESTONE_KIND_SKATER, offsetof(C, lastUserPlayers) + 4),
      plainField(STATE_INT, offsetof(C, userExclusionFrames), 4),
      plainField(STATE_INT, offsetof(C, oneTimerRequest), 4),
      plainField(STATE_AGGREGATE, offsetof(C, tactics), sizeof(TacticsRecord)),
      plainField(STATE_CHAR, offsetof(C, oneTimerFrames), 1),
      plainField(STATE_CHAR, offsetof(C, oneTimerReceiver), 1),
      plainField(STATE_CHAR, offsetof(C, teamIndex), 1),
      plainField(STATE_INT, offsetof(C, zoneEntryFrames), 4),
      plainField(STATE_INT, offsetof(C, attackZone), 4),
  };
  CDesyncChecker::AddBlock(&block, table, COACH_DESYNC_FIELDS);
}

// Brings the coach to its starting state. An invalid team is refused before anything changes,
// because the team number indexes shared records.
void Coach::Reset(int team) {
  if (!validTeam(team)) {
    PRINT_print(PRINT_GENERAL, "Coach::Reset - no team %d\n", team);
    return;
  }
  // Set before the first OnIce call, which looks up the team's record by this index.
  teamIndex = static_cast<uint8_t>(team);
  zoneEntryFrames = 0;
  attackZone = 0;
  opponent = -1;
  onIceRecord = team;
  OnIce().Clear();
  skatersOnIce = 5;
  std::fill(std::begin(setupCounters), std::end(setupCounters), 0);
  tactics = TacticsRecord{};
  activeTactics = TacticsRecord{};
  cueWord = 0;
  score = 0;
  shootoutGoals = 0;
  std::fill(std::begin(faceoffPlayers), std::end(faceoffPlayers), -1);
  std::fill(std::begin(reserved), std::end(reserved), 0);
  currentLine = 0;
  goalieToPlay = -1;
  goalieInNet = -1;
  pullDeferred = 0;
  pullRequested = 0;
  eventByte = 0;
  for (auto& line : lines) std::fill(std::begin(line), std::end(line), -1);
  OnIce().ClearSlots();
  // Prepares the role record of each player of the team, on the ice or not; players without a
  // record are passed over.
  for (int i = 0; i < SKATER_TEAM_PLAYERS; ++i) {
    Skater* player = SKATER_Get(team * SKATER_TEAM_PLAYERS + i);
    if (!player || !player->role) continue;
    RoleRecord* record = player->role;
    record->puckPoint = ATTACK_UsesFrameA(team) ? 1 : 0;
    if (!ROLE_IsInitialised()) continue;
    RoleList* list = ROLE_GetList(record->roleList);
    // A list that already belongs to this record is cut back to its first node and reused;
    // otherwise a new one is started with a root node.
    if (list && list->context == record) {
      ROLE_TruncateAfterFirst(list);
    } else {
      ROLE_NewList(record, ROLE_NODE_ROOT);
    }
  }
  // Comes after the blank records above, which would otherwise wipe the decoded tactics.
  CopyTacticBytes(GAMESETUP_StrategyWord(team));
  opponent = 1 - team;
  oneTimerFrames = 0;
  oneTimerRequest = 0;
  lastUserPlayers[0] = lastUserPlayers[1] = -1;
  userExclusionFrames = 0;
  oneTimerReceiver = kNoReceiver;
  lastPuckToucher = secondPuckToucher = thirdPuckToucher = -1;
  shotOnGoalCounted = false;
  changeCounter = 0;
  heroMode = false;
  ratingModifierA = ratingModifierB = 0;
}

// Refreshes what depends on where the players stand now. The list sort comes last, after the
// slotted players' coordinates have been renewed.
void Coach::FrameSetup() {
  TeamOnIce& onIce = OnIce();
  onIce.ownFrameA = IsOnFlaggedEnd();
  const Skater* goalie = onIce.SlotPlayer(ONICE_GOALIE_SLOT);
  // An empty goalie slot counts as away, as does a goalie more than 720 units from his net.
  onIce.goalieAway = !goalie || distanceSqToOwnNet(goalie) > kGoalieAwaySq ? 1 : 0;
  for (int slot = 0; slot < ONICE_SLOTS; ++slot) {
    Skater* player = onIce.SlotPlayer(slot);
    if (!player || !player->role) continue;
    const CAIObject* object = AI_GetObject(player->handle);
    if (!object) continue;
    const CFVector3 at = object->Position();
    // Each position is kept in two attack frames, the team's own and the opponent's; the zone
    // flags come from the own frame.
    AttackPoint own{}, other{};
    ATTACK_PlayerPosition(at.x, at.z, ATTACK_UsesFrameA(teamIndex), &own, &other);
    player->role->ownX = own.x;
    player->role->ownZ = own.z;
    player->role->opponentX = other.x;
    player->role->opponentZ = other.z;
    player->role->zoneFlags = SKATER_ClassifyRegion(own.x, own.z);
  }
  ROLE_SortTeamLists(this);
}

// Runs one step of the coach. The two timers come before the frozen test, so they run down even
// while the team is frozen; the shift counter and all the choices below it stop.
void Coach::Update() {
  // The request outlives the counter by one call: from 2, two calls count down to 0 and the third
  // clears the request.
  if (oneTimerFrames > 0) {
    --oneTimerFrames;
  } else {
    oneTimerFrames = 0;
    oneTimerRequest = 0;
  }
  if (userExclusionFrames > 0) {
    --userExclusionFrames;
  } else {
    lastUserPlayers[0] = lastUserPlayers[1] = -1;
  }
  TeamOnIce& onIce = OnIce();
  if (onIce.flags & ONICE_FROZEN) return;
  const bool user = UserControlled();
  if (!user) COACH_SetComputerTacticLevels(this);
  const Skater* goalie = SKATER_Get(goalieToPlay);
  // The puck is measured in the frame of the team that attacks, which must
  // be the other team: with none (a stoppage, a loose puck) the play record
  // still names the last attacker's frame, and a goalie the coach pulled at
  // the stoppage would be sent back before the faceoff.
  const int attacking = SKATER_GetAttackingTeam();
  const bool otherTeamAttacks = (attacking == 0 || attacking == 1) && attacking != teamIndex;
  // The goalie returns only for a computer team that is not attacking, with nobody in net, while
  // he is free of off-ice movement and within 1440 units of his net. The puck must also have
  // passed the attackers' -1316 line.
  if (!(onIce.flags & ONICE_ATTACKING) && otherTeamAttacks && !user && goalieInNet < 0 && goalie &&
      SKATER_OffIceMovement(goalie) == 0 && ATTACK_AttackingPuckAlong() > -kBlueLine &&
      distanceSqToOwnNet(goalie) < kGoalieReturnSq) {
    // Filling goalieInNet makes the condition above false on later calls, so the return happens
    // once per pull. The current line is then set again and the pulled bit cleared.
    goalieInNet = goalieToPlay;
    pullDeferred = 0;
    LINECHG_SetLine(teamIndex, currentLine, 0);
    g_GameSetup.data.teamSettings[teamIndex] &= ~COACH_GOALIE_PULLED;
    PRINT_print(PRINT_GENERAL, "Coach::Update - team %d goalie %d back in net\n", teamIndex, goalieInNet);
  }
  const int mode = LineChangeMode();
  // Mode 1 changes lines automatically for computer teams only, mode 2 for user teams as well;
  // modes 0 and 3 leave it alone.
  const bool autoChange = (mode == 1 && !user) || mode == 2;
  if (autoChange && !CLOCK_IsStopped() && WantsLineChange()) {
    const int line = LINECHG_SelectLine(teamIndex);
    PRINT_print(PRINT_GENERAL, "Coach::Update - team %d changes to line %d after %d frames\n", teamIndex, line,
                onIce.shiftFrames);
    LINECHG_SetLine(teamIndex, line, 1);
  }
  // Counted after the change test, so the test sees the number of completed updates.
  ++onIce.shiftFrames;
  // The chase is chosen while a pass is under way too: its receiver, favoured
  // while he faces the puck, keeps it, and when he cannot turn to it a
  // team-mate nearer its path takes over, as does the other team's nearest man.
  if (!SKATER_GetCarrier() && !(onIce.flags & ONICE_SETTING_UP) && !SHOT_IsInFlight()) ChoosePuckChaser();
}

// All conditions must hold: at least 600 frames on the ice, energy at 3000 or less, nobody
// removed, the puck not beyond the attackers' blue line and at least 60 seconds on the clock. A
// tired line at frame 599 still waits.
bool Coach::WantsLineChange() const {
  return OnIce().shiftFrames >= kShiftFramesForChange && LINECHG_LineEnergy(teamIndex, LINECHG_ON_ICE) <= kTiredEnergy &&
         teamPlayersInBox(teamIndex) == 0 && ATTACK_AttackingPuckAlong() <= kBlueLine &&
         CLOCK_GetSeconds() >= kChangeSecondsLeft;
}

// Picks the player with the shortest way to the point where he can meet the puck, and stores his
// handle, or -1 for none.
void Coach::ChoosePuckChaser() {
  TeamOnIce& onIce = OnIce();
  const Skater* last = SKATER_GetPreviousCarrier();
  // When the opponent carried the puck last and has no chaser yet, this team leaves its choice as
  // it was and lets the other side pick first.
  if (last && last->team == opponent && Opponent().OnIce().puckChaser < 0) return;
  const CAIObject* puck = AI_GetPuck();
  const Skater* favoured = passReceiverFacingPuck(teamIndex, puck);
  float best = kNoChaseDistance;
  int winner = -1;
  // Walks the on-ice list by handle; a handle that gives no player ends the loop.
  for (int handle = onIce.lists[1].head; const Skater* player = SKATER_Get(handle);
       handle = player->sortLinks[1].next) {
    if (!countsForChase(*player)) continue;
    const CAIObject* object = AI_GetObject(player->handle);
    if (!object) continue;
    const CFVector3 at = object->Position();
    // The meeting point is worked out per player. Without a puck it is his own position, so every
    // distance is 0 and the first eligible player in the list wins.
    const CFVector3 intercept = puck ? PUCKPRED_GetLeadPoint(*object, *puck, true).point : at;
    const float dx = at.x - intercept.x, dy = at.y - intercept.y, dz = at.z - intercept.z;
    float value = dx * dx + dy * dy + dz * dz;
    // The bonus comes off a squared distance, so its effect varies. A receiver 1300 units away
    // scores 1690000 - 1440000 = 250000, and a team-mate must be within 500 units to beat him.
    // Inside 1200 units his score is negative and no team-mate can win.
    if (player == favoured) value -= kFavouredBonus;
    // On equal scores the player earlier in the list is kept.
    if (value < best) {
      best = value;
      winner = player->handle;
    }
  }
  // A defender the coverage keeps on his man does not chase.
  const Skater* chaser = SKATER_Get(winner);
  // A refusal leaves the team without a chaser; the second nearest is not tried.
  if (chaser && SKATER_GetAttackingTeam() == opponent && !DEFENSE_MayChase(AI_GetObject(chaser->handle))) winner = -1;
  if (winner != onIce.puckChaser)
    PRINT_print(PRINT_GENERAL, "Coach::ChoosePuckChaser - team %d chaser %d (was %d, -1 none)\n", teamIndex, winner,
                onIce.puckChaser);
  onIce.puckChaser = winner;
}

void Coach::CopyTacticBytes(uint32_t word) {
  TACTICS_Decode(word, &tactics);
  activeTactics = tactics;
}

// Moves one level by one step. A command outside the four changes nothing and returns false.
bool Coach::AdjustTacticLevel(int command) {
  int step;
  uint8_t TacticsRecord::*levelField;
  switch (command) {
    case COACH_OFFENCE_UP: step = 1; levelField = &TacticsRecord::offenceLevel; break;
    case COACH_OFFENCE_DOWN: step = -1; levelField = &TacticsRecord::offenceLevel; break;
    case COACH_DEFENCE_UP: step = 1; levelField = &TacticsRecord::defenceLevel; break;
    case COACH_DEFENCE_DOWN: step = -1; levelField = &TacticsRecord::defenceLevel; break;
    default:
      PRINT_print(PRINT_GENERAL, "Coach::AdjustTacticLevel - unknown command %d\n", command);
      return false;
  }
  // Each record steps from its own value, so the two may differ afterwards. The sum is an int,
  // which lets 0 - 1 reach the clamp as -1 and come back as 0 instead of wrapping to 255.
  for (TacticsRecord* record : {&activeTactics, &tactics})
    record->*levelField = static_cast<uint8_t>(std::clamp(record->*levelField + step, 0, COACH_MAX_LEVEL));
  // The label relies on the offence commands having lower numbers than the defence ones.
  PRINT_print(PRINT_GENERAL, "Coach::AdjustTacticLevel - team %d %s level %d\n", teamIndex,
              command <= COACH_OFFENCE_DOWN ? "offence" : "defence", tactics.*levelField);
  return true;
}

// Puts a player in a slot and settles his coverage position, which is separate from the slot. A
// newcomer inherits the position of the man he replaces: if the player in slot 3 was covering
// position 5, the new one gets role 3 and coverage 5.
void Coach::AssignSlot(Skater* skater, int slot) {
  if (!skater || slot < 0 || slot >= ONICE_SLOTS) {
    PRINT_print(PRINT_GENERAL, "Coach::AssignSlot - team %d refuses slot %d\n", teamIndex, slot);
    return;
  }
  TeamOnIce& onIce = OnIce();
  // Read before PutInSlot, which gives the slot to the new player.
  Skater* occupant = onIce.SlotPlayer(slot);
  const bool replaces = occupant && occupant != skater;
  int found = slot;
  // An occupant without a coverage place passes on -1, so the newcomer gets none either. If the
  // occupant has no role record, the slot number itself is used.
  if (replaces && occupant->role) found = occupant->role->coveragePlace == ROLE_NONE ? -1 : occupant->role->coveragePlace;
  onIce.PutInSlot(skater, slot);
  // Filling the goalie slot also ends a pull: both goalie handles name this player and the pulled
  // bit is cleared.
  if (slot == ONICE_GOALIE_SLOT) {
    goalieToPlay = goalieInNet = skater->handle;
    g_GameSetup.data.teamSettings[teamIndex] &= ~COACH_GOALIE_PULLED;
  }
  SKATER_MarkListsDirty();
  skater->presence = 2;
  if (skater->role) {
    skater->role->role = static_cast<uint8_t>(slot);
    skater->role->slotCounter = 0;
    skater->role->slotReady = 1;
  }
  int position;
  if (slot == ONICE_GOALIE_SLOT || slot == ONICE_EXTRA_ATTACKER_SLOT) {
    position = slot;
  } else if (replaces) {
    position = found;
  } else {
    position = FindCoveragePosition(skater, slot);
  }
  if (replaces) {
    if (occupant->role) occupant->role->coveragePlace = ROLE_NONE;
    // Released only if the entry still names the old occupant, so another player's claim is not
    // erased.
    if (found >= 0 && onIce.coverage[found] == occupant->handle) onIce.coverage[found] = -1;
  }
  // Overrides the choices above: a goalie keeps the goalie's coverage position even when he is put
  // in the extra attacker slot.
  if (SKATER_IsGoalie(skater->handle)) position = ONICE_GOALIE_SLOT;
  TakeCoveragePosition(skater, position);
}

// Drops the player's earlier entries first, so he holds at most one position. A position out of
// range leaves him with none, marked ROLE_NONE. A previous holder's role record is not touched
// here; AssignSlot clears that one itself.
void Coach::TakeCoveragePosition(Skater* skater, int position) {
  if (!skater) return;
  TeamOnIce& onIce = OnIce();
  for (int32_t& held : onIce.coverage)
    if (held == skater->handle) held = -1;
  if (position >= 0 && position < ONICE_SLOTS) onIce.coverage[position] = skater->handle;
  if (skater->role) skater->role->coveragePlace = position >= 0 && position < ONICE_SLOTS ? static_cast<uint8_t>(position) : ROLE_NONE;
}

// The goalie and extra attacker slots map to themselves. For the others the lowest position from 1
// to 5 that is empty or already his is returned, or -1 when all are held by others.
int Coach::FindCoveragePosition(Skater* skater, int slot) const {
  if (slot == ONICE_GOALIE_SLOT || slot == ONICE_EXTRA_ATTACKER_SLOT) return slot;
  const TeamOnIce& onIce = OnIce();
  for (int position = 1; position <= 5; ++position)
    if (onIce.coverage[position] < 0 || (skater && onIce.coverage[position] == skater->handle)) return position;
  return -1;
}

// Does nothing unless this goalie holds the goalie slot now. Only the slot and role number move;
// his coverage entry and goalieInNet stay as they were.
void Coach::MoveGoalieToExtraSlot(Skater* goalie) {
  TeamOnIce& onIce = OnIce();
  if (!goalie || onIce.slots[ONICE_GOALIE_SLOT] != goalie->handle) return;
  onIce.FreeSlot(ONICE_GOALIE_SLOT);
  onIce.PutInSlot(goalie, ONICE_EXTRA_ATTACKER_SLOT);
  if (goalie->role) goalie->role->role = ONICE_EXTRA_ATTACKER_SLOT;
  SKATER_MarkListsDirty();
}

// Acts only on a player whose presence is 2, the value AssignSlot gives; a second call after
// leaving that state has no effect.
void Coach::SetOnIceStatus(Skater* skater, int status) {
  if (!skater || skater->presence != 2) return;
  skater->presence = status;
  SKATER_MarkListsDirty();
}

// A value of 1 opens the window that Update counts down, and 0 closes it at once. Other values are
// stored without touching the frames left.
void Coach::SetOneTimerRequest(int32_t value) {
  if (value == 0) oneTimerFrames = 0;
  if (value == 1) {
    // A negative window keeps the frames left.
    if (g_MatchTuning.oneTimerWindow >= 0) oneTimerFrames = static_cast<int8_t>(g_MatchTuning.oneTimerWindow);
    if (oneTimerFrames <= 0) oneTimerFrames = 0;
  }
  oneTimerRequest = value;
}

// Clears the request on the coach of the object's own team, found through its team index.
void Coach::ClearOneTimerRequest(const CAIObject* object) {
  if (!object || !validTeam(object->fields.teamIndex)) return;
  Coach& coach = MATCH_GetCoach(object->fields.teamIndex);
  coach.oneTimerFrames = 0;
  coach.oneTimerRequest = 0;
  coach.oneTimerReceiver = kNoReceiver;
}

// The computer's one-timer comes with the skater decision scoring; until
// then a computer team never asks for one.
int32_t Coach::WantsOneTimer(const CAIObject* object) const {
  if (!object) return 0;
  if (!UserControlled()) return ComputerWantsOneTimer(object);
  // A player nobody controls follows the team's request. A user's player follows it only when his
  // controller is the recorded receiver, so one user's request does not trigger another user's
  // skater.
  int controller = -1;
  if (object->Kind() == AI_KIND_SKATER || object->Kind() == AI_KIND_GOALIE)
    controller = static_cast<const tCanSkate*>(object)->canSkate.controller;
  return controller < 0 || controller == oneTimerReceiver ? oneTimerRequest : 0;
}

// A computer player takes the puck with a one-timer where his decision
// would keep it winding up (deep in the attacking zone) or skate it on (in
// his own zone).
int32_t Coach::ComputerWantsOneTimer(const CAIObject* object) const {
  constexpr float kBlueLine = 1316.0f;
  constexpr float kFrom = kBlueLine + 480.0f;
  constexpr float kTo = 4176.0f - 144.0f;
  Skater* record = object->SkaterRecord();
  if (!record || !record->role) return 0;
  const float along = record->role->ownZ;
  CAIObject* player = AI_GetObject(object->Handle());
  CAIObject* receiver = nullptr;
  // The attacking stretch runs from 1796 to 4032 units, both ends excluded. Between -1316 and 1796
  // neither test applies and the answer is 0. The receiver that the choice fills in is not used.
  if (along > kFrom && along < kTo) return PCAI_ChooseOption(0, record, player, &receiver) == PCAI_OPTION_HOLD;
  if (along < -kBlueLine) return PCAI_ChooseOption(6, record, player, &receiver) == PCAI_OPTION_SKATE;
  return 0;
}

// Assigns the whole flag set, so a set-up or defending flag is dropped in the same step. A frozen
// team stays frozen.
void Coach::SetAttacking() {
  if (OnIce().flags != ONICE_FROZEN) OnIce().flags = ONICE_ATTACKING;
}

void Coach::SetDefending() {
  if (OnIce().flags != ONICE_FROZEN) OnIce().flags = ONICE_DEFENDING;
}

// Replaces all other flags and makes Update return early. ClearOnIce lifts it by assigning a new
// flag set.
void Coach::Freeze() { OnIce().flags = ONICE_FROZEN; }

// Forgets the previous faceoff players and adds the set-up flag to those already set. While it
// stands, Update chooses no puck chaser.
void Coach::BeginSetUp() {
  std::fill(std::begin(faceoffPlayers), std::end(faceoffPlayers), -1);
  setupCounters[0] = 0;
  OnIce().flags |= ONICE_SETTING_UP;
}

void Coach::EndSetUp() { OnIce().flags &= static_cast<uint8_t>(~ONICE_SETTING_UP); }

// Records the player in slot 4 at this moment; later slot changes do not alter the entry.
void Coach::FaceoffStart() { faceoffPlayers[0] = OnIce().slots[4]; }

void Coach::ClearOnIce() {
  OnIce().Clear();
  OnIce().flags = ONICE_SETTING_UP;
}

// The index is within the team, and the bounds check keeps it from reaching the other team's
// players.
Skater* Coach::GetPlayer(int index) const {
  return index >= 0 && index < SKATER_TEAM_PLAYERS ? SKATER_Get(teamIndex * SKATER_TEAM_PLAYERS + index) : nullptr;
}

Skater* Coach::GetGoalie() const {
  return GetPlayer(g_GameSetup.data.teams[teamIndex].lines[kStartingGoalieByte]);
}

// True for exactly one of the two teams: team 0 when the ends flag is set, team 1 when it is
// clear.
bool Coach::IsOnFlaggedEnd() const { return (g_AD.endsFlag != 0 ? 1 : 0) != teamIndex; }

int Coach::LineChangeMode() const { return static_cast<int>((g_GameSetup.data.teamSettings[teamIndex] >> COACH_LINE_CHANGE_MODE_SHIFT) & 3u); }

bool Coach::AutoLinesEnabled() const { return LineChangeMode() != 0; }

bool Coach::UserControlled() const { return USERASS_GetTeamController(teamIndex) > 0; }

// Looks the record up anew on each call and returns it writable even from a const coach, so const
// methods must take care not to change it.
TeamOnIce& Coach::OnIce() const { return MATCH_GetOnIce(teamIndex); }

Coach& Coach::Opponent() const { return MATCH_GetCoach(1 - teamIndex); }

bool Coach::DumpDesync(CDesyncChecker* checker) { return STATE_DumpObject(checker, "Coach", this, &block); }

namespace {
// Builds a block holding just the row with the given offset and dumps the coach through it.
// Returns false when there is no checker or no such row.
bool dumpOneField(CDesyncChecker* checker, Coach* coach, int32_t offset) {
  if (!checker) return false;
  CStateBlock single;
  for (const StateField& f : coach->block.full)
    if (f.offset == offset) {
      if (!CDesyncChecker::AddBlock(&single, &f, 1)) return false;
      return STATE_DumpObject(checker, "Coach", coach, &single);
    }
  return false;
}
}  // namespace

bool Coach::DumpCurrentLine(CDesyncChecker* checker) {
  return dumpOneField(checker, this, static_cast<int32_t>(offsetof(Coach, currentLine)));
}

// The dump reads the member itself, so the given value is put there for the call and the real one
// restored before returning, whether or not the dump succeeded.
bool Coach::DumpGoalieInNet(CDesyncChecker* checker, int32_t value) {
  const int32_t kept = goalieInNet;
  goalieInNet = value;
  const bool ok = dumpOneField(checker, this, static_cast<int32_t>(offsetof(Coach, goalieInNet)));
  goalieInNet = kept;
  return ok;
}
