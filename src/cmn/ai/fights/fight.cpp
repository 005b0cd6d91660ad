/*
 * Runs a fight between two players as a state machine driven by FIGHT_Update. State 0 waits until
 * both teams have momentum, a candidate and an acceptance time; 1 stops play, 2 waits for
 * FIGHT_BeginBout, 3 sets up, 4 runs the bout, 5 lets the loser's animation finish, 6 hands out
 * penalties and results, and 7 holds until the state is set from outside. Fighter 0 comes from
 * team 0 and fighter 1 from team 1, and both play paired animations from one shared move.
 * FIGHT_Input or FIGHT_AIInput leaves a key on a fighter's record, and the next bout update turns
 * it into a move.
 */
#include "cmn/ai/fights/fight.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cmn/ai/actions/momentum.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/bench/bench.h"
#include "cmn/ai/events/event_broadcaster.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/fights/fight_block.h"
#include "cmn/ai/fights/fight_moves.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/match_rules.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lineups/recent_actors.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/whistle/whistle.h"
#include "cmn/ai/world/ai_geometry.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/object_geometry.h"
#include "cmn/ai/world/play_queries.h"
#include "camera/camera_system.h"
#include "cmn/render_qxgl/player_objects.h"
#include "platform/app/ctrl.h"
#include "platform/runtime/print.h"
#include "platform/runtime/game_timer.h"

namespace {

// Squared distance, compared with AI_DistSq: 4320 * 4320 = 18662400.
constexpr float kInstigatorRangeSq = 18662400.0f;
constexpr int kFightRating = 13;
constexpr int kFightCandidateFloor = 50;
constexpr int kPowerRating = 15;
// With the floors below, these hold the bout's centre to |x| of 825 to 850 and |z| of 2875 to
// 2900; FIGHT_SetupPositions applies the limit first, then the floor.
constexpr float kCentreLimitX = 850.0f, kCentreLimitZ = 2900.0f;
constexpr float kCentreFloorX = 825.0f, kCentreFloorZ = 2875.0f;
constexpr float kGatherOffset = 2000.0f;
constexpr float kPi = 3.14159265f;
// Stored in pendingFrame while no move is queued; pendingMove at -1 is what actually marks the
// queue empty.
constexpr int kNoFrame = 999;
constexpr float kOpeningBlend = 10.0f;
constexpr float kNearEndBlend = 3.0f;
constexpr int kFirstSlot = 0, kLastSlot = 6;
// Rows are picked by the caller of SliderBase, columns by the fight difficulty slider, so the
// slider's value has to stay within 0 to 7.
constexpr int kBaseSlider[3][8] = {{5, 10, 13, 15, 20, 30, 45, 50},
                                   {15, 20, 25, 30, 55, 63, 70, 80},
                                   {5, 10, 13, 15, 60, 70, 80, 95}};

// What the fight object keeps outside the match state.
struct FightManager {
  // The move and frame whose events ran last. EngagedUpdate compares against them so that a frame
  // seen in two updates deals its damage once; -1 matches no move, which lets the first frame of a
  // bout run its events.
  int lastMove = -1;
  int lastFrame = -1;
  // Result by side, held here from the end of the bout until EndBout copies it to the skaters'
  // records.
  int results[2] = {0, 0};
  // Latches until FIGHT_ResetTriggers clears it.
  bool promptAudioRaised = false;
};

// Stays null when FIGHT_Create could not allocate, so users of it test it first.
FightManager* manager = nullptr;

FightBlock& Block() { return FIGHT_Block(); }

tPlayer* PlayerOf(const FighterRecord& r) { return AI_GetPlayer(r.player); }

// The time a team accepted the fight. Only a value above 0 counts as accepted; FIGHT_ResetTriggers
// writes -1.
int32_t& AcceptTime(int team) { return g_AD.fight[team == 1 ? 1 : 0]; }

int32_t TimerNow() { return g_ZYVTimer.simClock.Now(); }

// The roster entry of a skater or goalie handle (0-39); an empty entry for
// any other, so that a record without a fighter names nobody.
const GameSetupPlayer& RosterOf(int handle) {
  static const GameSetupPlayer kNobody{};
  if (handle < 0 || handle >= 2 * SKATER_TEAM_PLAYERS) {
    PRINT_print(PRINT_GENERAL, "FIGHT_RosterOf - handle %d is no player\n", handle);
    return kNobody;
  }
  return g_GameSetup.data.teams[handle / SKATER_TEAM_PLAYERS].players[handle % SKATER_TEAM_PLAYERS];
}

bool HasBothFighters() {
  const FightBlock& b = Block();
  return AI_GetPlayer(b.fighter[0].player) && AI_GetPlayer(b.fighter[1].player);
}

int BaseRatingOf(int handle, int index) { return PLAYER_GetRating(SKATER_Get(handle), index, true); }

LocoAnimNode* NodeOf(const FighterRecord& r) { return LOCO_GetAnimNode(r.player); }

// The frame of the fighter's current animation with its fraction cut off, or 0 when he has none.
int FrameOf(const FighterRecord& r) {
  const LocoAnimNode* node = NodeOf(r);
  return node && node->animation >= 0 ? static_cast<int>(node->currentTime) : 0;
}

int SliderBase(int which) {
  return kBaseSlider[which][SLIDERS_Value(g_GameSetup.data.sliders, SLIDER_FightDifficulty)];
}

// Despite the name this does not keep skaters from fighting, since IdleUpdate does not ask it. It
// rules out goalie fights and adds a whistle of severity 0x10 for both fighters.
bool MatchTypeNoFights() {
  const uint8_t type = g_GameSetup.data.gameMode;
  return (type >= 2 && type <= 5) || RULESWORD_RefType() == 1;
}

void ClearFighters() {
  FightBlock& b = Block();
  for (FighterRecord& r : b.fighter) {
    std::memset(&r, 0, sizeof r);
    // Zero is a valid handle, so the cleared record needs -1 to name nobody.
    r.player = -1;
  }
  // Each record holds the index of the other one; moves, punches and events find the opponent
  // through it.
  b.fighter[0].opponent = 1;
  b.fighter[1].opponent = 0;
}

// -- Waiting for a fight ------------------------------------------------------

int PickCandidate(int team) {
  const TeamOnIce& ice = MATCH_GetOnIce(team);
  int best = -1, bestRating = kFightCandidateFloor;
  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
    const int handle = ice.slots[slot];
    if (handle < 0 || SKATER_IsGoalie(handle) || !AI_GetPlayer(handle)) continue;
    const int rating = BaseRatingOf(handle, kFightRating);
    // The rating must be above 50, not equal to it, and on a tie the lower slot keeps the place.
    if (rating > bestRating) {
      bestRating = rating;
      best = handle;
    }
  }
  // The candidate is stored relative to his team: handle 27 of team 1 becomes 7, and TryStart adds
  // the 20 back.
  return best < 0 ? -1 : best - 20 * team;
}

// May fail after team 0's candidate has been stored; the caller then resets the triggers, which
// clears it again.
bool PickCandidates() {
  for (int team = 0; team < 2; ++team) {
    const int candidate = PickCandidate(team);
    if (candidate < 0) return false;
    FIGHT_SetTeamValue(team, candidate);
  }
  return true;
}

void UpdateAcceptance() {
  for (int team = 0; team < 2; ++team) {
    // Controller assignments count teams from 1, hence the added one.
    if (CTRL_isassigned(team + 1)) {
      // A user team accepts through its fight controls; the prompt's sound once.
      if (AcceptTime(team) <= 0 && manager && !manager->promptAudioRaised) manager->promptAudioRaised = true;
    } else if (AcceptTime(team) <= 0) {
      // A team without a user accepts at once. The time is stamped only while unset, because
      // PickInstigator compares who accepted first.
      AcceptTime(team) = TimerNow();
    }
  }
}

// -- Starting a fight ---------------------------------------------------------

int GoalieOf(int team) {
  const int handle = MATCH_GetOnIce(team).slots[0];
  if (handle < 0 || !SKATER_IsGoalie(handle)) return -1;
  const Skater* record = SKATER_Get(handle);
  // A goalie who has reached his fight limit counts as unavailable, and TryStart falls back to the
  // two skaters.
  return record && record->fightCount < FIGHT_GOALIE_MAX ? handle : -1;
}

bool FindGoalies(int* a, int* b) {
  if (MatchTypeNoFights()) return false;
  *a = GoalieOf(0);
  *b = GoalieOf(1);
  return *a >= 0 && *b >= 0;
}

// The fighter of the team that did not accept first is the instigator when
// the first team's skater holds the puck near the net he attacks, has held
// it over 30 frames and the draw says so; -1 none.
int PickInstigator() {
  // Equal times make team 0 the first. With times 500 and 420 team 1 accepted first, so its skater
  // must have the puck and the result is side 0.
  const int first = AcceptTime(0) > AcceptTime(1) ? 1 : 0;
  const Skater* carrier = SKATER_GetCarrier();
  if (!carrier || carrier->team != first || SKATER_IsGoalie(carrier->handle)) return -1;
  const tPlayer* holder = AI_GetPlayer(carrier->handle);
  const tNet* net = holder ? holder->GetAttackedNet() : nullptr;
  if (!net || !(AI_DistSq(*holder, *net) < kInstigatorRangeSq)) return -1;
  if (PUCK_GetPossessionFrames() <= g_MatchTuning.instigatorPuckFrames) return -1;
  // The draw comes last, so a random number is used up only when every other condition holds.
  if (AI_Random(100) >= g_MatchTuning.instigatorChance) return -1;
  // The team number serves directly as the fighter's side, because fighter 0 is always taken from
  // team 0.
  return 1 - first;
}

void InitFighter(int side, int handle, bool instigator) {
  FighterRecord& r = Block().fighter[side];
  r.player = handle;
  r.opponent = 1 - side;
  r.energy = 100;
  r.lastAction = 0;
  r.cooldown = 0;
  r.power = static_cast<uint8_t>(FIGHT_PowerFromRating(BaseRatingOf(handle, kPowerRating)));
  r.instigator = instigator ? 1 : 0;
  tPlayer* player = AI_GetPlayer(handle);
  if (!player) return;
  // These flags have different lifetimes: EndBout clears the two offIce ones, while fighting stays
  // set until FIGHT_SetState(8) releases the fighter.
  player->player.fighting = 1;
  player->fields.offIce = 1;
  player->fields.offIceCollisions = 1;
}

// Called once both teams have accepted. A goalie fight is tried first by chance; when the draw or
// the search for goalies fails, the stored candidates fight, whatever FindGoalies left in a and b.
void TryStart() {
  int a = -1, b = -1;
  if (!(AI_Random(100) < g_MatchTuning.goalieFightChance && FindGoalies(&a, &b))) {
    a = FIGHT_GetTeamValue(0);
    b = FIGHT_GetTeamValue(1) + 20;
  }
  // Both must exist before any record is touched. A failure throws away candidates and
  // acceptances, so the teams have to accept again.
  if (!AI_GetPlayer(a) || !AI_GetPlayer(b)) {
    PRINT_print(PRINT_GENERAL, "FIGHT_TryStart - a fighter (%d, %d) has no match object\n", a, b);
    FIGHT_ResetTriggers();
    return;
  }
  const int instigator = PickInstigator();
  // Clearing has to come before InitFighter, and both fighters must be in place before
  // FIGHT_SetupPositions, which reads their trajectories.
  ClearFighters();
  InitFighter(0, a, instigator == 0);
  InitFighter(1, b, instigator == 1);
  Block().state = 1;
  FIGHT_SetupPositions();
  PRINT_print(PRINT_GENERAL, "FIGHT_TryStart - %d fights %d%s\n", a, b, instigator >= 0 ? " (instigated)" : "");
  ZYVBC_BroadcastEvent(FIGHT_EVENT_STARTED, RosterOf(a).playerId, RosterOf(b).playerId, GAME_GetFightCount(), -1);
}

void IdleUpdate() {
  // The count rises in AssessPenalties, at the end of a bout rather than at its start.
  if (GAME_GetFightCount() >= FIGHT_MAX_PER_MATCH) return;
  const int32_t threshold = AI_GetMomentumThreshold();
  // Both teams must hold the threshold at the same time. A drop by either, or a stoppage, also
  // cancels an acceptance already given.
  if (MOMENTUM_Get(0) < threshold || MOMENTUM_Get(1) < threshold || AI_IsPlayStopped()) {
    FIGHT_ResetTriggers();
    return;
  }
  if (!PickCandidates()) {
    FIGHT_ResetTriggers();
  } else {
    UpdateAcceptance();
  }
  // After a failed pick the times are -1, so this cannot start a fight without candidates. Two
  // teams without users can accept and start in the same update.
  if (AcceptTime(0) > 0 && AcceptTime(1) > 0) TryStart();
}

// -- Placement ----------------------------------------------------------------

void ApplyPlacement(const FighterRecord& r) {
  CAITrajectory* t = AITRAJ_Get(r.player);
  if (!t) return;
  t->ResetPosition(r.x, r.z);
  t->state.facing = t->state.previousFacing = CAngle(r.facing);
  t->SetHeading(CAngle(r.facing));
  t->state.velocity.y = 0.0f;
}

// Sets the fighters face to face, FIGHT_HALF_GAP either side of the centre. The initial call lines
// them up along z around the stored centre; every call then takes fighter 1's trajectory as the
// lead and derives the centre and fighter 0 from it. This keeps the paired animations aligned
// while root motion moves fighter 1.
void PlaceFighters(bool initial) {
  FightBlock& b = Block();
  FighterRecord& A = b.fighter[0];
  FighterRecord& B = b.fighter[1];
  if (initial) {
    const float zA = AITRAJ_Get(A.player) ? AITRAJ_Get(A.player)->state.position.z : 0.0f;
    const float zB = AITRAJ_Get(B.player) ? AITRAJ_Get(B.player)->state.position.z : 0.0f;
    // The fighter with the smaller z keeps that side and faces +z (facing 0), the other faces him
    // at pi. Equal values put fighter 0 on the smaller side.
    const bool aBelow = !(zA > zB);
    b.axis = aBelow ? 0.0f : kPi;
    A.x = B.x = b.centreX;
    A.z = b.centreZ + (aBelow ? -FIGHT_HALF_GAP : FIGHT_HALF_GAP);
    B.z = b.centreZ + (aBelow ? FIGHT_HALF_GAP : -FIGHT_HALF_GAP);
    A.facing = aBelow ? 0.0f : kPi;
    B.facing = aBelow ? kPi : 0.0f;
    ApplyPlacement(A);
    ApplyPlacement(B);
  }
  if (const CAITrajectory* t = AITRAJ_Get(B.player)) {
    B.x = t->state.position.x;
    B.z = t->state.position.z;
    b.axis = t->state.facing.Value();
  }
  // The centre lies half a gap ahead of fighter 1 along his facing, and fighter 0 another half
  // beyond it. With fighter 1 at centreZ + gap facing pi, the cosine is -1 and the centre comes
  // back unchanged.
  b.centreX = B.x + FIGHT_HALF_GAP * std::sin(b.axis);
  b.centreZ = B.z + FIGHT_HALF_GAP * std::cos(b.axis);
  A.x = b.centreX + FIGHT_HALF_GAP * std::sin(b.axis);
  A.z = b.centreZ + FIGHT_HALF_GAP * std::cos(b.axis);
  A.facing = CAngle(b.axis + kPi).Value();
  B.facing = b.axis;
  ApplyPlacement(A);
  ApplyPlacement(B);
}

// -- Moves and events ---------------------------------------------------------

void EmptyEnd(LocoAnimNode*) {}

// Moves fighter 1 by his animation's root motion; PlaceFighters then pins fighter 0 to him. A
// trajectory that is not skeletal is only integrated.
void FollowUpdate(CAIObject* object) {
  CAITrajectory* t = object ? AITRAJ_Get(object->Handle()) : nullptr;
  if (!t) return;
  if (auto* skeletal = dynamic_cast<CSkelTrajectory*>(t)) {
    skeletal->LatchRootMotion();
    skeletal->ApplyRootHeading();
  }
  t->Integrate();
}

void PlayMove(FighterRecord& r, int animation, float offset, float blend, LocoUpdateCallback update) {
  tPlayer* player = PlayerOf(r);
  if (!player) return;
  ActionState* action = ACTION_GetState(r.player);
  if (action) action->flags &= ~static_cast<uint32_t>(ACTION_ANIMATING);
  // The flag is down while the new state is installed, so anything that call runs sees the player
  // as not animating; it goes up again right after.
  AI_SetLocomotionState(player, animation, 1, 1.0f, offset, blend, EmptyEnd, update);
  if (action) action->flags |= ACTION_ANIMATING;
}

// Starts a move for both fighters together, with the given side as attacker. The first punch's
// damage is rolled as a forecast: if it would use up the defender's energy, the move is exchanged
// for its knockout version. The damage itself is rolled anew when the punch event arrives.
void StartMove(int move, int side) {
  FightBlock& b = Block();
  FighterRecord& attacker = b.fighter[side & 1];
  FighterRecord& defender = b.fighter[attacker.opponent & 1];
  if (const FightEvent* punch = FIGHT_FirstPunch(move))
    if (FIGHT_PunchDamage(attacker, *punch) >= defender.energy) move = FIGHT_KnockoutMove(move);
  const FightMove& m = *FIGHT_GetMove(move);
  // Read before b.move is overwritten below, since the blend and the starting offset depend on the
  // move being left.
  const int from = b.move;
  float blend = m.blend, offset = 0.0f;
  if (move == 0) {
    // BeginBoutSetup sets b.move to 0 first, so the opening move takes the long blend of 10; a
    // return to move 0 from another move starts 15 frames in instead.
    if (from == 0) {
      blend = kOpeningBlend;
    } else {
      offset = 15.0f;
    }
  }
  if ((from == 1 && move == 1) || (from == 6 && move == 6)) offset = 2.0f;
  if (from == 6 && move == 14) offset = 5.0f;
  if (from == 1 && move == 19) offset = 5.0f;
  if ((from == 1 && move == 6) || (from == 6 && move == 1)) {
    offset = 2.0f;
    blend = 4.0f;
  }
  attacker.stance = m.attackerStance;
  defender.stance = m.defenderStance;
  FighterRecord& A = b.fighter[0];
  FighterRecord& B = b.fighter[1];
  const bool aAttacks = &attacker == &A;
  // Fighter 0 may be attacker or defender, but the update callbacks stay with the fighter: fighter
  // 1 keeps FollowUpdate because he leads the placement.
  PlayMove(A, aAttacks ? m.attackerAnim : m.defenderAnim, offset, blend, AI_FollowRootMotion);
  PlayMove(B, aAttacks ? m.defenderAnim : m.attackerAnim, offset, blend, FollowUpdate);
  b.move = move;
  b.side = side & 1;
  // A started move drops any queued one, and the near-end bits go too because they described the
  // animation just replaced.
  b.pendingMove = -1;
  b.pendingFrame = kNoFrame;
  A.inputFlags &= ~FIGHT_KEY_NEAR_END;
  B.inputFlags &= ~FIGHT_KEY_NEAR_END;
}

void PunchEvent(FighterRecord& target, const FightEvent& event) {
  const FighterRecord& hitter = Block().fighter[target.opponent & 1];
  const int damage = FIGHT_PunchDamage(hitter, event);
  // Damage is masked to 0 to 127, so even an energy of 1 falls no lower than -126 and fits the
  // signed byte.
  target.energy = static_cast<int8_t>(target.energy - damage);
  // Only a knockout event brings energy to 0 here; any other punch leaves at least 1. The bout
  // therefore ends on a move with a knockout animation, not in the middle of an ordinary punch.
  if (event.value == FIGHT_KNOCKOUT_FACTOR) {
    target.energy = 0;
  } else if (target.energy <= 0) {
    target.energy = 1;
  }
}

void HelmetEvent(const FighterRecord& target) {
  // Uses the energy as it stands now, so a punch listed earlier on the same frame already counts.
  if (target.energy >= 50 || SKATER_IsGoalie(target.player)) return;
  if (auto* skater = dynamic_cast<tSkater*>(AI_GetPlayer(target.player))) skater->KnockHelmetOff();
}

void RunEvent(const FightEvent& event) {
  FightBlock& b = Block();
  FighterRecord& attacker = b.fighter[b.side];
  // Side 0 aims the event at the attacker of the current move, any other value at his opponent.
  FighterRecord& target = event.side == 0 ? attacker : b.fighter[attacker.opponent & 1];
  switch (event.kind) {
    case FIGHT_EVENT_PUNCH: PunchEvent(target, event); break;
    case FIGHT_EVENT_HELMET: HelmetEvent(target); break;
    // The secondary animations, impact effects and the crowd's cue belong
    // to the scene and the sound; the bout itself does not depend on them.
    case FIGHT_EVENT_SECONDARY:
    case FIGHT_EVENT_IMPACT:
    case FIGHT_EVENT_CROWD: break;
  }
}

// Turns the fighter's key into a move, at once or queued. While a move is queued the key is
// discarded, and the flags are cleared either way, so a key lasts for one update.
void ProcessInput(FighterRecord& r, int side) {
  FightBlock& b = Block();
  if (b.pendingMove < 0) {
    const int t = FrameOf(r);
    const FightInputRow* row = FIGHT_LookupMove(r.stance, t, r.inputFlags & ~FIGHT_KEY_NEAR_END);
    if (row->stance >= 0) {
      const LocoAnimNode* node = NodeOf(r);
      // A window end of -1 means the last frame but one of the animation.
      const int a = row->windowEnd == -1 ? (node ? static_cast<int>(node->endTime) : 0) - 1 : row->windowEnd;
      const int blend = static_cast<int>(std::lround(FIGHT_GetMove(row->nextMove)->blend));
      // The move is queued so that its blend ends with the window. With a window end of 40 and a
      // blend of 4, a key on frame 30 waits for frame 36; from frame 36 on the move starts at
      // once.
      if (t < a - blend) {
        b.pendingMove = row->nextMove;
        b.pendingSide = side;
        b.pendingFrame = a - blend;
      } else {
        StartMove(row->nextMove, side);
      }
    } else if (r.inputFlags & FIGHT_KEY_NEAR_END) {
      const FightInputRow* near = FIGHT_LookupMove(r.stance, t, FIGHT_KEY_NEAR_END);
      if (near->stance >= 0) StartMove(near->nextMove, side);
    }
  }
  r.inputFlags = 0;
}

void EngagedUpdate() {
  FightBlock& b = Block();
  // Placement runs first, so the events and moves of this update work on aligned fighters.
  PlaceFighters(false);
  const int t = FrameOf(b.fighter[0]);
  if (manager && (b.move != manager->lastMove || t != manager->lastFrame)) {
    manager->lastMove = b.move;
    manager->lastFrame = t;
    const FightEventList& list = FIGHT_GetMove(b.move)->events;
    for (int i = 0; i < list.count; ++i)
      if (list.events[i].frame == t) RunEvent(list.events[i]);
  }
  // Events of the current frame run before this, because StartMove replaces the move whose list
  // they come from.
  if (b.pendingMove >= 0 && t == b.pendingFrame) StartMove(b.pendingMove, b.pendingSide);
  // Fighter 0 goes first. If his key queues a move, fighter 1's key is dropped in this update; if
  // it starts one, fighter 1 is looked up in his new stance.
  ProcessInput(b.fighter[0], 0);
  ProcessInput(b.fighter[1], 1);
}

// -- The bout's set-up and end ------------------------------------------------

// The fight dress: both gloves off while the bout runs.
void SetDress(const FighterRecord& r, bool on) {
  const tPlayer* player = PlayerOf(r);
  PlayerRenderEntry* figure = player ? player->Figure() : nullptr;
  for (int glove = 0; glove < 2; ++glove) RENDER_SetPlayerVisibility(figure, glove, on ? 1 : 0);
}

void BeginBoutSetup() {
  FightBlock& b = Block();
  // StartMove reads this as the move being left, so it must be 0 before the call.
  b.move = 0;
  b.side = 0;
  b.pendingMove = -1;
  b.pendingFrame = kNoFrame;
  b.pendingSide = 0;
  StartMove(0, 0);
  for (const FighterRecord& r : b.fighter) SetDress(r, true);
  b.startTime = g_AD.aiFrame;
  // Counted at the start, so the penalty test for three fights in AssessPenalties includes this
  // one.
  for (const FighterRecord& r : b.fighter)
    if (Skater* record = SKATER_Get(r.player)) ++record->fightCount;
  if (manager) {
    manager->lastMove = -1;
    manager->lastFrame = -1;
  }
}

void WhistleFor(const FighterRecord& r, int kind, int severity, const FighterRecord& other) {
  GAMEFLOW_RequestWhistle(r.player, kind, severity);
  // Severity bit 0x10 also records the two fighters as a pair.
  if (severity & 0x10) LINEUP_SetPlayerPair(r.player, other.player);
}

void AssessPenalties() {
  GAME_CountFight();
  // Both teams have to build up momentum again before IdleUpdate can lead to another fight.
  MOMENTUM_ResetAll();
  FightBlock& b = Block();
  for (int side = 0; side < 2; ++side) {
    FighterRecord& r = b.fighter[side];
    const FighterRecord& other = b.fighter[1 - side];
    const Skater* record = SKATER_Get(r.player);
    // A fighter who already has penalties loses the instigator mark. It is cleared on the record
    // itself, so Announce, which runs later, reports him without it.
    if (r.instigator && record && record->penaltyCount != 0) r.instigator = 0;
    if (r.instigator) {
      const bool misconduct = !SKATER_IsGoalie(r.player) && ROSTER_IsInstigator(RosterOf(r.player));
      WhistleFor(r, FIGHT_PENALTY_INSTIGATOR, misconduct ? 0x12 : 0x2, other);
    }
    if (MatchTypeNoFights()) WhistleFor(r, FIGHT_PENALTY_FIGHTING, 0x10, other);
    if (record && record->fightCount >= 3) WhistleFor(r, FIGHT_PENALTY_FIGHTING, 0x10, other);
    // Both fighters get this one, whatever was added above.
    WhistleFor(r, FIGHT_PENALTY_FIGHTING, 0x8, other);
  }
}

void Announce() {
  const FightBlock& b = Block();
  const FighterRecord& A = b.fighter[0];
  const FighterRecord& B = b.fighter[1];
  FightResultPayload p{};
  const tPlayer* pa = PlayerOf(A);
  const tPlayer* pb = PlayerOf(B);
  p.userA = pa && pa->canSkate.controller > 0 ? 1 : 0;
  p.userB = pb && pb->canSkate.controller > 0 ? 1 : 0;
  p.outcome = b.outcome;
  p.instigatorA = A.instigator;
  p.instigatorB = B.instigator;
  p.idA = RosterOf(A.player).playerId;
  p.idB = RosterOf(B.player).playerId;
  p.energyGap = std::abs(A.energy - B.energy);
  const Skater* ra = SKATER_Get(A.player);
  const Skater* rb = SKATER_Get(B.player);
  p.fightsA = ra ? ra->fightCount : 0;
  p.fightsB = rb ? rb->fightCount : 0;
  if (EventBroadcaster* broadcaster = EVENTS_Broadcaster())
    broadcaster->Broadcast(GameEvent{FIGHT_EVENT_RESULT, 0, TimerNow(), &p});
}

void EndBout() {
  FightBlock& b = Block();
  // Set first, so the ending runs once even if a call below leads back into FIGHT_Update.
  b.state = 7;
  PRINT_print(PRINT_GENERAL, "FIGHT_EndBout - outcome %d, energies %d and %d\n", b.outcome, b.fighter[0].energy,
              b.fighter[1].energy);
  // Must precede Announce, which sends the instigator marks as this leaves them.
  AssessPenalties();
  CM_GameplayCoverage(0);
  Announce();
  for (int side = 0; side < 2; ++side) {
    FighterRecord& r = b.fighter[side];
    if (Skater* record = SKATER_Get(r.player)) record->fightResult = manager ? manager->results[side] : 0;
    if (tPlayer* player = PlayerOf(r)) {
      player->fields.offIce = 0;
      player->fields.offIceCollisions = 0;
    }
    SetDress(r, false);
  }
  // Called last, when penalties, results and flags are already settled.
  GAMEFLOW_EndFight();
}

void SetResults(int a, int b) {
  if (!manager) return;
  manager->results[0] = a;
  manager->results[1] = b;
}

void BoutUpdate() {
  FightBlock& b = Block();
  EngagedUpdate();
  // The time limit ends the bout as a draw and skips the wait in state 5. The energy test follows,
  // so a knockout on the very same frame replaces the draw.
  if (g_AD.aiFrame - b.startTime >= FIGHT_TIME_LIMIT) {
    b.outcome = 1;
    SetResults(FIGHT_RESULT_DRAW, FIGHT_RESULT_DRAW);
    b.state = 6;
  }
  if (b.fighter[0].energy < 1 || b.fighter[1].energy < 1) {
    const bool aDown = b.fighter[0].energy < 1;
    // Outcome 1 is a draw, 2 a win for fighter 0, 3 a win for fighter 1. Fighter 0 is tested
    // first, so if both were down he would be the loser.
    b.outcome = aDown ? 3 : 2;
    SetResults(aDown ? FIGHT_RESULT_LOSS : FIGHT_RESULT_WIN, aDown ? FIGHT_RESULT_WIN : FIGHT_RESULT_LOSS);
    b.state = 5;
    b.startTime = g_AD.aiFrame;
  }
}

// Waits until the loser's animation is within one frame of its end, or gone. EngagedUpdate no
// longer runs here, so keys and events have no effect.
void DownUpdate() {
  FightBlock& b = Block();
  const LocoAnimNode* node = NodeOf(b.fighter[b.outcome == 3 ? 0 : 1]);
  if (!node || node->animation < 0 || node->endTime - node->currentTime <= 1.0f) b.state = 6;
}

// Lowers the fighter's fight rating by one, not below 0, and ends his fighting flag. Runs when the
// state is set to 8.
void ReleaseFighter(FighterRecord& r) {
  tPlayer* player = PlayerOf(r);
  if (!player) return;
  if (Skater* record = SKATER_Get(r.player))
    if (record->ratings[kFightRating] > 0) --record->ratings[kFightRating];
  player->player.fighting = 0;
}

}  // namespace

void FIGHT_Create() {
  if (!manager) manager = new (std::nothrow) FightManager;
  // The fight goes on without the object: states still advance, but move events do not run and
  // results read 0.
  if (!manager) PRINT_alert("FIGHT_Create - out of memory for the fight object\n");
  std::memset(&Block(), 0, sizeof(FightBlock));
  // Needed after the memset, which would leave both records naming handle 0.
  ClearFighters();
  Block().pendingMove = -1;
  Block().pendingFrame = kNoFrame;
  GAME_ResetFightCount();
  FIGHT_ResetTriggers();
}

void FIGHT_Free() {
  delete manager;
  manager = nullptr;
}

bool FIGHT_Exists() { return manager != nullptr; }

// Returns to waiting. The teams' candidates and acceptance times are left alone;
// FIGHT_ResetTriggers clears those.
void FIGHT_Reset() {
  FightBlock& b = Block();
  ClearFighters();
  b.state = 0;
  b.outcome = 0;
  b.startTime = 0;
  b.centreX = b.centreZ = 0.0f;
  b.axis = 0.0f;
}

void FIGHT_ResetTriggers() {
  FIGHT_SetTeamValue(0, -1);
  FIGHT_SetTeamValue(1, -1);
  AcceptTime(0) = -1;
  AcceptTime(1) = -1;
  if (manager) manager->promptAudioRaised = false;
}

void FIGHT_Update() {
  FightBlock& b = Block();
  // The flow may enter its fight state when no fight was started: the bout
  // that never was ends at once, with no penalty and no result.
  if (b.state >= 3 && b.state <= 6 && !HasBothFighters()) {
    PRINT_print(PRINT_GENERAL, "FIGHT_Update - no fighters (%d, %d) in state %d: the bout ends\n", b.fighter[0].player,
                b.fighter[1].player, b.state);
    b.state = 7;
    GAMEFLOW_EndFight();
    return;
  }
  switch (b.state) {
    case 0: IdleUpdate(); break;
    case 1:
      // Advanced before play is stopped, so the stoppage is requested once.
      b.state = 2;
      GAMEFLOW_StopPlay(-1, FIGHT_STOP_CAUSE, 0);
      ZYVBC_BroadcastEvent(FIGHT_EVENT_STOPPED, -1, -1, -1, -1);
      break;
    // Nothing happens here until FIGHT_BeginBout moves the state to 3.
    case 2: break;
    case 3:
      BeginBoutSetup();
      b.state = 4;
      break;
    case 4: BoutUpdate(); break;
    case 5: DownUpdate(); break;
    case 6: EndBout(); break;
    case 7: break;
    // State 8, set when the fighters are released, ends up here and returns to 0 on the next
    // update.
    default: FIGHT_Reset(); break;
  }
}

// Covers the aftermath too: it stays true in states 5 to 8, where FIGHT_IsInProgress is already
// false.
bool FIGHT_IsActive() { return FIGHT_Block().state != 0; }

bool FIGHT_IsInProgress() { return FIGHT_Block().state >= 1 && FIGHT_Block().state <= 4; }

bool FIGHT_IsEngaged() { return FIGHT_Block().state == 4; }

// Returns the outcome, not the state: 0 undecided, 1 draw, 2 fighter 0 won, 3 fighter 1 won.
int FIGHT_GetPhase() { return FIGHT_Block().outcome; }

bool FIGHT_GetFighters(int* a, int* b) {
  const FightBlock& block = FIGHT_Block();
  if (block.state == 0 || block.fighter[0].player < 0 || block.fighter[1].player < 0) return false;
  *a = block.fighter[0].player;
  *b = block.fighter[1].player;
  return true;
}

CAIObject* FIGHT_GetFighter(int which) {
  const FightBlock& block = FIGHT_Block();
  if (block.state == 0 || (which != 0 && which != 1)) return nullptr;
  return AI_GetPlayer(block.fighter[which].player);
}

// Chosen by team alone, so a teammate of the fighter gets the fighter's record. Callers compare
// the record's player with the handle before using it.
FighterRecord* FIGHT_GetRecord(const CAIObject* player) {
  return player ? &FIGHT_Block().fighter[player->fields.teamIndex == 1 ? 1 : 0] : nullptr;
}

int FIGHT_GetResult(int which) { return manager && (which == 0 || which == 1) ? manager->results[which] : 0; }

int32_t FIGHT_AcceptTeam(int team) {
  int32_t& time = AcceptTime(team);
  // A repeated acceptance keeps the first time, which decides who can be the instigator.
  if (time <= 0) time = TimerNow();
  return time;
}

// Accepted from states 0 to 2. If no fighters were set, the next FIGHT_Update finds none and ends
// the bout.
bool FIGHT_BeginBout() {
  FightBlock& b = Block();
  if (b.state > 2) return false;
  b.state = 3;
  return true;
}

void FIGHT_SetState(int state) {
  FightBlock& b = Block();
  if (state == 8) {
    ReleaseFighter(b.fighter[0]);
    ReleaseFighter(b.fighter[1]);
  }
  b.state = static_cast<uint8_t>(state);
}

void FIGHT_Input(CAIObject* player, int key) {
  FighterRecord* r = FIGHT_GetRecord(player);
  if (!r || r->player != player->Handle()) return;
  const FightBlock& b = Block();
  const FightInputRow* row = FIGHT_LookupMove(r->stance, FrameOf(*r), FIGHT_KEY_NEAR_END);
  float margin = kNearEndBlend;
  // The margin is the blend of the move that would follow, so that move can start while enough of
  // the animation remains to blend from; 3 frames serve when no row matches.
  if (row->stance >= 0) margin = b.move == 0 ? kOpeningBlend : FIGHT_GetMove(row->nextMove)->blend;
  if (const LocoAnimNode* node = NodeOf(*r); node && node->animation >= 0 && node->endTime - node->currentTime <= margin)
    key |= FIGHT_KEY_NEAR_END;
  if (r->cooldown > 0) {
    // Counts calls, not time, which is why FIGHT_AIInput also calls with key 0. It drops before
    // the test, so with a cooldown of 1 a bare key 1 or 2 is still ignored in this call.
    --r->cooldown;
    if ((key == 1 || key == 2) && (r->lastAction == 1 || r->lastAction == 2)) key = 0;
  }
  r->inputFlags = key;
  if (key == 1 || key == 2) {
    r->cooldown = g_MatchTuning.fightActionCooldown;
    r->lastAction = key;
  }
}

// Walks the input table in order and plays the first row whose chance beats its draw. Each row
// matching stance and frame takes its own draw, so earlier rows have the first say.
void FIGHT_AIInput(CAIObject* player) {
  if (AI_IsMovementFrozen() || Block().state != 4) return;
  FighterRecord* r = FIGHT_GetRecord(player);
  if (!r || r->player != player->Handle()) return;
  const int t = FrameOf(*r);
  const int rating = BaseRatingOf(r->player, kPowerRating);
  int count = 0;
  const FightInputRow* rows = FIGHT_InputTable(&count);
  for (int i = 0; i < count && rows[i].stance >= 0; ++i) {
    const FightInputRow& row = rows[i];
    if (row.stance != r->stance || row.choice == FIGHT_CHOICE_NONE || t < row.firstFrame || t > row.lastFrame)
      continue;
    const int draw = AI_Random(1600);
    const bool punch = row.key == 1 || row.key == 2;
    const bool grab = row.key == 3 || row.key == 4;
    int chance = 0;
    bool valid = false;
    switch (row.choice) {
      case FIGHT_CHOICE_A:
        // With slider value 4 and rating 80 a punch gets 20 + 80 = 100, doubled to 200 outside
        // stance 0, or about one in eight against 1600. A grab gets 55 - 20 = 35, so a higher
        // rating favours punches.
        if (punch) chance = SliderBase(0) + rating;
        if (grab) chance = SliderBase(1) - rating / 4;
        valid = punch || grab;
        if (row.stance != 0) chance *= 2;
        break;
      case FIGHT_CHOICE_B:
        // With the same slider and rating: 80 + 82 + 30 = 192, the 82 being 55 * 3 / 2 rounded
        // down.
        chance = rating + SliderBase(1) * 3 / 2 + 30;
        valid = grab;
        break;
      case FIGHT_CHOICE_C:
        chance = SliderBase(2) + rating;
        valid = punch;
        break;
      case FIGHT_CHOICE_NONE: break;
    }
    if (valid && chance > draw) {
      FIGHT_Input(player, row.key);
      return;
    }
  }
  FIGHT_Input(player, 0);
}

// Fixed part plus a random part. For power 9, event value 100 and event power 50, a is 9 and b is
// 4, so the damage is 9 plus a draw on 4. A triple, 90 chances in 1000, makes b 12 and adds 15.
// The result changes from call to call, so a forecast and the later hit can differ.
int FIGHT_PunchDamage(const FighterRecord& hitter, const FightEvent& event) {
  const int a = hitter.power * event.value / 100;
  int b = static_cast<int16_t>(a * event.power / 100);
  int bonus = 0;
  if (event.triple && AI_Random(1000) < 90) {
    b *= 3;
    bonus = 15;
  }
  return (bonus + AI_Random(b) + a) & 0x7F;
}

// Rating times 0.12, cut to a whole number: 80 gives 9.
int FIGHT_PowerFromRating(int rating) { return static_cast<int>(static_cast<float>(rating) * 0.02f * 6.0f); }

// Puts the centre midway between the fighters, then moves it into a narrow band near one of four
// spots. A midpoint of x 300, z 1200 becomes 825, 2875, and the gathering point lies 2000 nearer
// the middle at z 875. Without trajectories the midpoint is 0, 0, which goes to the positive side
// on both axes.
void FIGHT_SetupPositions() {
  FightBlock& b = Block();
  const CAITrajectory* ta = AITRAJ_Get(b.fighter[0].player);
  const CAITrajectory* tb = AITRAJ_Get(b.fighter[1].player);
  float x = 0.0f, z = 0.0f;
  if (ta && tb)
    AI_PointAlong(ta->state.position.x, ta->state.position.z, tb->state.position.x, tb->state.position.z, 50.0f, AI_ALONG_PERCENT,
                  &x, &z);
  x = std::fmin(std::fmax(x, -kCentreLimitX), kCentreLimitX);
  z = std::fmin(std::fmax(z, -kCentreLimitZ), kCentreLimitZ);
  if (std::fabs(x) < kCentreFloorX) x = x <= -0.1f ? -kCentreFloorX : kCentreFloorX;
  if (std::fabs(z) < kCentreFloorZ) z = z <= -0.1f ? -kCentreFloorZ : kCentreFloorZ;
  b.centreX = x;
  b.centreZ = z;
  b.gatherX = 0.0f;
  b.gatherZ = z > 0.0f ? z - kGatherOffset : z + kGatherOffset;
  // Needs the centre set above, and reads the fighters' old z positions to choose sides.
  PlaceFighters(true);
}
