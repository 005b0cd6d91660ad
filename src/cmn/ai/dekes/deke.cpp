/*
 * Runs a deke as a chain of animations, each picked from the one playing and the moves asked for
 * so far. A start writes to the shared DekeRecord and hands locomotion two callbacks: one that
 * decides what follows the animation and DEKE_GlideStep, which moves the skater. DEKE_SetMove
 * leaves wishes in the record, and DEKE_TreeStep looks them up in the deke tree to start the next
 * animation, fire a shot or pass, or end the deke. There is a single record, so a new start writes
 * over the state of the deke before it.
 */
#include "cmn/ai/dekes/deke.h"

#include <cmath>
#include <cstring>

#include "cmn/ai/solver/solver.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/dekes/deke_tree.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/shots/shot_machine.h"
#include "cmn/ai/shots/shooting.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/usercontrols/user_aim.h"
#include "cmn/ai/usercontrols/user_controls.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "platform/math/mathf.h"
#include "platform/runtime/print.h"

// DEKE_Record views the raw storage in g_PlayGlob as a DekeRecord, so size and alignment must both
// agree; a field added to the struct has to be matched there.
static_assert(sizeof(g_PlayGlob.deke) == sizeof(DekeRecord));
static_assert(offsetof(PLAY_GLOB, deke) % alignof(DekeRecord) == 0);

namespace {

constexpr int kQueueSlots = 4;
constexpr float kMinEntrySpeed = 15.0f;
constexpr int kComputerAnimations[4] = {98, 91, 93, 97};
constexpr int kOtherAnimations[4] = {92, 94, 96, 90};
constexpr int kHitDeke = 11;
constexpr int kHitSideDeke = 1;
constexpr int kHitDekeStart = 0;
constexpr int kStickDekeAnimation = 69;
constexpr int kResetAnimation = 309;

// A skater without an action state counts as not interruptible, so the callers need no null test
// of their own.
bool interruptible(const CAIObject* player) {
  const ActionState* action = player ? player->Action() : nullptr;
  return action && (action->flags & ACTION_INTERRUPTIBLE);
}

bool hasFlag(const CAIObject* player, uint32_t flag) {
  const ActionState* action = player->Action();
  return action && (action->flags & flag);
}

void setFlags(CAIObject* player, uint32_t flags) {
  if (ActionState* action = player->Action()) action->flags |= flags;
}

void clearFlags(CAIObject* player, uint32_t flags) {
  if (ActionState* action = player->Action()) action->flags &= ~flags;
}

// A node whose animation is negative is reported as null, so callers can read the animation number
// after a single null test.
LocoAnimNode* nodeOf(const CAIObject* player) {
  LocoAnimNode* node = LOCO_GetAnimNode(player->Handle());
  return node && node->animation >= 0 ? node : nullptr;
}

// True in the last DEKETREE_MARGIN frames: with an end time of 30 it holds from time 26 on.
// Without a playing node it is false.
bool nearEnd(const CAIObject* player) {
  const LocoAnimNode* node = nodeOf(player);
  return node && node->endTime - node->currentTime <= static_cast<float>(DEKETREE_MARGIN);
}

int rating7(const CAIObject* player) { return PLAYER_GetRating(SKATER_Get(player->Handle()), 7); }

// The opposing team's first player when he is a skater ahead of the player (sector 0, 1 or 7).
int defenderAhead(const CAIObject* player) {
  const int team = SKATER_TeamOf(player->Handle());
  if (team < 0) return -1;
  const int first = SHOT_PlayerChainFirst(1 - team);
  const CAIObject* other = first >= 0 ? AI_GetObject(first) : nullptr;
  if (!other || other->Kind() != AI_KIND_SKATER) return -1;
  const int sector = AI_OctantToTarget(player, other->Position());
  return sector == 0 || sector == 1 || sector == 7 ? first : -1;
}

// Sectors 3 to 5 lie opposite the 7, 0 and 1 that defenderAhead accepts; a defender in 2 or 6 is
// neither ahead nor behind, so he is not yet beaten.
bool behind(const CAIObject* player, int defender) {
  const CAIObject* other = defender >= 0 ? AI_GetObject(defender) : nullptr;
  if (!other) return false;
  const int sector = AI_OctantToTarget(player, other->Position());
  return sector >= 3 && sector <= 5;
}

// Must run before DEKE_StartAnimation, which reads waitForEnd and currentMove and may set
// defender. The move queue is left alone; a start that wants it empty calls DEKEQ_Clear.
void beginRecord(CAIObject* player, bool computer) {
  DekeRecord& deke = DEKE_Record();
  deke.waitForEnd = 0;
  deke.defender = -1;
  deke.currentMove = 0;
  deke.interrupt = 0;
  deke.startHeading = AITRAJ_Get(player->Handle())->Heading();
  deke.reserved1 = -1;
  deke.computerDeke = computer ? 1 : 0;
  deke.longDeke = 0;
  deke.committed = 0;
  deke.directionalMove = -1;
  deke.specialMove = -1;
  const float speed = AITRAJ_Get(player->Handle())->Speed();
  // DEKE_GlideStep scales its speed floor and cap from this value, so a slow or standing skater
  // still dekes as if he came in at 15.
  deke.entrySpeed = speed < kMinEntrySpeed ? kMinEntrySpeed : speed;
}

// Ends the deke from the tree step; the user's deke flags go with it.
void endDeke(CAIObject* player, LocoAnimNode* node, bool release) {
  USERCTL_ClearDekeFlags(player);
  if (release)
    CLocomotion::ReleaseState(node);
  else
    CLocomotion::CheckTimeout(node);
}

DekeRequest moveRequest(const CAIObject* player, const LocoAnimNode* node, int32_t move) {
  DekeRequest request;
  request.key = node->animation;
  // The cast drops the fraction, so time 12.9 asks the tree about frame 12; the tree compares
  // whole frames.
  request.frame = static_cast<int32_t>(node->currentTime);
  request.finished = (node->flags & LOCO_NODE_FINISHED) ? 1 : 0;
  request.move = move;
  request.rating = rating7(player);
  return request;
}

}  // namespace

DekeRecord& DEKE_Record() { return *reinterpret_cast<DekeRecord*>(g_PlayGlob.deke); }

bool DEKE_IsSpecialMove(int32_t move) { return move >= 30 && move <= 80; }
bool DEKE_IsDirectionalMove(int32_t move) { return move >= 90 && move <= 97; }

// The newest entry sits count - 1 places after the start, wrapping round: start 3 with count 2
// gives (3 + 2 - 1) % 4 = slot 0.
int32_t DEKEQ_Last() {
  const DekeRecord& deke = DEKE_Record();
  if (deke.queueCount <= 0) return -1;
  return deke.queue[(deke.queueStart + deke.queueCount - 1) % kQueueSlots];
}

void DEKEQ_Push(int32_t move) {
  DekeRecord& deke = DEKE_Record();
  // An empty queue and one whose start or count is out of range are treated alike: it begins again
  // at slot 0, so the indexing below stays within the array.
  if (deke.queueCount <= 0 || deke.queueCount > kQueueSlots || deke.queueStart < 0 || deke.queueStart >= kQueueSlots) {
    deke.queueStart = 0;
    deke.queueCount = 1;
    deke.queue[0] = move;
  } else if (deke.queueCount == kQueueSlots) {
    // When full, the oldest move gives way. With start 1 the new move goes into slot 1 and start
    // becomes 2, which makes slot 1 the newest.
    deke.queue[deke.queueStart] = move;
    deke.queueStart = (deke.queueStart + 1) % kQueueSlots;
  } else {
    deke.queue[(deke.queueStart + deke.queueCount) % kQueueSlots] = move;
    ++deke.queueCount;
  }
}

// Takes the index of the last entry to go, not a count: n + 1 moves leave. With start 3 and count
// 3, Drop(1) clears slots 3 and 0, then start is 1 and count 1. An index outside the queue changes
// nothing.
void DEKEQ_Drop(int32_t n) {
  DekeRecord& deke = DEKE_Record();
  if (n < 0 || n >= deke.queueCount) return;
  for (int32_t i = 0; i <= n; ++i) deke.queue[(deke.queueStart + i) % kQueueSlots] = -1;
  deke.queueStart = (deke.queueStart + n + 1) % kQueueSlots;
  deke.queueCount -= n + 1;
}

void DEKEQ_Clear() {
  DekeRecord& deke = DEKE_Record();
  for (int32_t& slot : deke.queue) slot = -1;
  deke.queueStart = 0;
  deke.queueCount = 0;
}

// Special and directional moves wait in fields of their own, where a later one replaces an earlier
// one; other moves are queued. The call is refused, with nothing stored, while the player's action
// cannot be interrupted.
bool DEKE_SetMove(CAIObject* player, int32_t move) {
  if (!interruptible(player)) return false;
  DekeRecord& deke = DEKE_Record();
  if (DEKE_IsSpecialMove(move)) {
    deke.specialMove = move;
  } else if (DEKE_IsDirectionalMove(move)) {
    deke.directionalMove = move;
  } else {
    deke.currentMove = move;
    // Move 0 and a repeat of the newest entry stay out, so a stick held in one place over many
    // frames does not push older moves out of the four slots.
    if (move != 0 && move != DEKEQ_Last()) DEKEQ_Push(move);
  }
  return true;
}

bool DEKE_Interrupt(CAIObject* player) {
  if (!interruptible(player)) return false;
  DEKE_Record().interrupt = 1;
  return true;
}

bool DEKE_Choose(CAIObject* player, int kind) {
  if (!player || player->Kind() != AI_KIND_SKATER || g_UserContextFlag || !player->HasPuck() || SHOT_ShootBlocked(player) ||
      hasFlag(player, ACTION_ANIMATING))
    return false;
  // The draw indexes a four-entry table, so this 4 must change together with the size of both
  // tables.
  const int pick = AI_Random(4);
  const int animation = kind == 0 ? kComputerAnimations[pick] : kOtherAnimations[pick];
  beginRecord(player, true);
  PRINT_print(PRINT_GENERAL, "DEKE_Choose - player %d dekes with %d\n", player->Handle(), animation);
  DEKE_StartAnimation(player, animation, false);
  // The flags are set after the animation start. DEKE_TreeStep ends the deke once
  // ACTION_INTERRUPTIBLE is gone, and ACTION_ANIMATING keeps the other starts out meanwhile.
  setFlags(player, ACTION_INTERRUPTIBLE | ACTION_ANIMATING);
  if (player->HasPuck()) CPuckReceive::OnHit(kHitDeke);
  return true;
}

bool DEKE_StartStickDeke(CAIObject* player) {
  if (!player || hasFlag(player, ACTION_ANIMATING) || static_cast<const tPlayer*>(player)->actionRecord) return false;
  beginRecord(player, false);
  // Moves left from an earlier deke would otherwise be answered by this one's first tree steps.
  DEKEQ_Clear();
  DEKE_StartAnimation(player, kStickDekeAnimation, true);
  setFlags(player, ACTION_INTERRUPTIBLE | ACTION_ANIMATING);
  return true;
}

bool DEKE_StartSideDeke(CAIObject* player, int side) {
  if (!player || g_UserContextFlag || SHOT_ShootBlocked(player) || !player->HasPuck() || player->Kind() == AI_KIND_GOALIE ||
      hasFlag(player, ACTION_ANIMATING))
    return false;
  CPuckReceive::OnHit(kHitSideDeke);
  DekeRecord& deke = DEKE_Record();
  deke.defender = defenderAhead(player);
  deke.startHeading = AITRAJ_Get(player->Handle())->Heading();
  // Handedness and side are combined by exclusive or, so changing either one swaps the animation:
  // standard handedness with side 0 gives 1 ^ 1 = 0 and 372, with another side 1 ^ 0 = 1 and 373.
  const int index = (static_cast<tPlayer*>(player)->HasStandardHandedness() ? 1 : 0) ^ (side == 0 ? 1 : 0);
  // DEKE_SideDekeEnd stands where the other starts pass DEKE_TreeStep, so the queue and the tree
  // are not consulted for this animation.
  AI_SetLocomotionState(player, index ? 373 : 372, 1, 1.0f, 0.0f, 6.0f, DEKE_SideDekeEnd, DEKE_GlideStep);
  setFlags(player, ACTION_ANIMATING | ACTION_INTERRUPTIBLE);
  return true;
}

bool DEKE_StartAnimation(CAIObject* player, int animation, bool looped) {
  DekeRequest request;
  request.key = animation;
  // Frame -1 matches whatever release frame an entry has, so the animation's first release entry
  // is found before it plays. Without an entry the kind stays 0 and no wait is set.
  request.frame = -1;
  request.rating = rating7(player);
  DEKETREE_FindRelease(&request);
  DekeRecord& deke = DEKE_Record();
  if (animation == kResetAnimation) {
    if (CLocomotion* loco = LOCO_Get(player->Handle())) loco->SelectSkateState();
    clearFlags(player, ACTION_INTERRUPTIBLE);
    return false;
  }
  const LocoAnimNode* playing = nodeOf(player);
  // Asking again for the animation already playing is refused, so it is not restarted from its
  // first frame.
  if (playing && playing->animation == animation) return false;
  // A directional or special move may cut into an animation that asked to be played out; other
  // moves must then wait for its last four frames.
  if (DEKE_IsDirectionalMove(deke.currentMove) || DEKE_IsSpecialMove(deke.currentMove)) deke.waitForEnd = 0;
  if (deke.waitForEnd && !nearEnd(player)) return false;
  const int kind = request.releaseKind;
  if (kind == 1 || kind == 3 || kind == 21) deke.waitForEnd = 1;
  // A deke that reaches a shot animation no longer counts as the computer's, which changes the
  // value sent with DEKE_EVENT_BEATEN and whether a missing link ends it.
  if (kind == 1 || kind == 3) deke.computerDeke = 0;
  AI_SetLocomotionState(player, animation, looped ? 17 : 1, 1.0f, 0.0f, 4.0f, DEKE_TreeStep, DEKE_GlideStep);
  if (player->HasPuck()) CPuckReceive::OnHit(kHitDekeStart);
  DEKE_BroadcastStart(player, request.reported);
  return true;
}

void DEKE_BroadcastStart(CAIObject* player, int32_t value) {
  DekeRecord& deke = DEKE_Record();
  int beaten = -1;
  // The old defender is tested before a new one is looked for, since the new one overwrites him.
  // If he is not behind and nobody is ahead, he stays on record for a later start.
  if (deke.defender >= 0 && behind(player, deke.defender)) {
    beaten = deke.defender;
    deke.defender = -1;
  }
  const int ahead = defenderAhead(player);
  if (ahead >= 0) deke.defender = ahead;
  DEKE_SendStartEvent(player, beaten, value);
}

void DEKE_SendStartEvent(CAIObject* player, int beaten, int32_t value) {
  DekeStartEvent record;
  // Clears the byte that is not assigned below, so the payload is fully defined when it is sent.
  std::memset(&record, 0, sizeof record);
  record.player = static_cast<uint8_t>(player->Handle());
  record.beaten = beaten >= 0 ? static_cast<uint8_t>(beaten) : 255;
  record.user = AI_IsComputerControlled(player) ? 0 : 1;
  record.team = SKATER_TeamOf(player->Handle());
  record.value = value;
  const LocoAnimNode* node = nodeOf(player);
  record.animation = node ? node->animation : -1;
  record.minusOne = -1.0f;
  EVENTS_Send(DEKE_EVENT_START, &record);
}

// One step while a deke animation plays. It fires a release due at this frame, then looks for the
// next animation in a fixed order: a special move, a directional move, then the queue. Without one
// it tries the linked animation near the end. An interrupt ends the deke unless a special or
// directional move is waiting or longDeke is set.
void DEKE_TreeStep(LocoAnimNode* node) {
  CAIObject* p = node ? AI_GetObject(node->handle) : nullptr;
  if (!p || p->Kind() != AI_KIND_SKATER) return;
  DekeRecord& deke = DEKE_Record();
  if (p->HasPuck()) {
    DekeRequest release = moveRequest(p, node, 0);
    DEKETREE_FindRelease(&release);
    // releaseFlag is set only at the exact release frame, so the flag, not the lookup's return
    // value, decides that the puck goes now.
    if (release.releaseFlag && (release.releaseKind == 1 || release.releaseKind == 3)) {
      int sector = -1;
      // Sector -1 stands for no user aim.
      if (SHOT_UserAims(p)) sector = SHOT_PlayerAim(p->Handle()).aimSector;
      SHOT_AIRelease(p, sector);
    } else if (release.releaseFlag && release.releaseKind == 2) {
      PASS_Immediate(p, deke.passDirection, 2);
    }
  } else {
    if (interruptible(p)) {
      deke.currentMove = DEKE_STOP_MOVE;
      // The step repeats while the puck is gone; the test keeps the stop move from filling the
      // queue.
      if (DEKEQ_Last() != DEKE_STOP_MOVE) DEKEQ_Push(DEKE_STOP_MOVE);
    }
    deke.interrupt = 1;
  }
  if (deke.defender >= 0 && behind(p, deke.defender))
    ZYVBC_BroadcastEvent(DEKE_EVENT_BEATEN, p->Handle(), deke.defender, deke.computerDeke ? 1 : 3, 0);

  const bool dir = DEKE_IsDirectionalMove(deke.directionalMove);
  const bool special = DEKE_IsSpecialMove(deke.specialMove);
  const bool interrupted = deke.interrupt != 0;
  DekeRequest found;
  bool haveNode = false;
  bool tryLink = true;
  if (special) {
    if (SOLVER_Start(p, 1, 0) == 1) {
      clearFlags(p, ACTION_INTERRUPTIBLE);
      endDeke(p, node, true);
      return;
    }
    found = moveRequest(p, node, deke.specialMove);
    // A node can match before its commit frame. Then ready is 0 and specialMove stays set, so a
    // later step tries it again.
    haveNode = DEKETREE_FindNode(&found) && found.ready;
    if (haveNode) {
      deke.currentMove = deke.specialMove;
      deke.specialMove = -1;
      deke.committed = 1;
    }
  } else if (!interrupted || dir) {
    if (dir) {
      found = moveRequest(p, node, deke.directionalMove);
      haveNode = DEKETREE_FindNode(&found) && found.ready;
      if (haveNode) {
        deke.currentMove = deke.directionalMove;
        deke.directionalMove = -1;
      }
    } else {
      for (int i = 0; i < deke.queueCount && i < kQueueSlots; ++i) {
        const int32_t move = deke.queue[(deke.queueStart + i) % kQueueSlots];
        if (move < 0) break;
        found = moveRequest(p, node, move);
        if (DEKETREE_FindNode(&found) && found.ready) {
          // The moves older than the answered one go too: if the second of three is ready, Drop(1)
          // leaves only the third.
          DEKEQ_Drop(i);
          deke.currentMove = move;
          haveNode = true;
          break;
        }
      }
    }
  } else if (!deke.longDeke) {
    endDeke(p, node, true);
    return;
  }
  if (haveNode && found.next > 0) {
    if (dir && !special) deke.longDeke = 1;
    // The flag comes back only if the new animation really starts; a refused start leaves it
    // cleared.
    clearFlags(p, ACTION_ANIMATING);
    const bool looped = !special && !dir;
    if (DEKE_StartAnimation(p, found.next, looped)) setFlags(p, ACTION_INTERRUPTIBLE | ACTION_ANIMATING);
    const CLocomotion* loco = LOCO_Get(p->Handle());
    if (interrupted && loco && loco->InState(LOCO_GLIDE)) return;
    // Without this the link lookup could replace the chosen animation in the same step.
    tryLink = false;
  }
  if (tryLink && nearEnd(p)) {
    DekeRequest link = moveRequest(p, node, 0);
    if (DEKETREE_FindLink(&link) < 0) {
      // With no link an interrupted or computer deke loses its flag, and the last line of this
      // method then ends it. A user's uninterrupted deke keeps the flag and goes on.
      if (deke.interrupt || deke.computerDeke) clearFlags(p, ACTION_INTERRUPTIBLE);
    } else {
      DEKE_StartAnimation(p, link.linked, true);
    }
  }
  if (!interruptible(p)) endDeke(p, node, false);
}

bool DEKE_IsGlideAnimation(const CAIObject* player) {
  const LocoAnimNode* node = nodeOf(player);
  if (!node) return false;
  return node->animation == 69 || node->animation == 74 || node->animation == 79 || node->animation == 84;
}

// Splits the animation's root motion into a part along the heading and a part across it, and
// builds the skater's velocity from both. The forward part is capped before the sideways part is
// added, so the sidestep is not cut by that cap, only by the tactician's maximum speed.
void DEKE_GlideStep(CAIObject* player) {
  auto* trajectory = dynamic_cast<CSkelTrajectory*>(AITRAJ_Get(player->Handle()));
  if (!trajectory) return;
  const DekeRecord& deke = DEKE_Record();
  const float u = deke.entrySpeed;
  trajectory->LatchRootMotion();
  trajectory->ApplyRootHeading();
  // Keeps the animation from slowing the skater much below his entry speed: at 20 the floor is
  // 19.92.
  if (trajectory->GetRootSpeed() < 0.996f * u) trajectory->SetRootSpeed(0.996f * u);
  if (deke.committed) {
    // After a special move the skater keeps his present speed, which replaces the floor just set,
    // and the steering and caps below are skipped.
    trajectory->SetRootSpeed(trajectory->Speed());
    trajectory->ApplyRootMotion();
    AI_StepInsideRink(player);
    return;
  }
  const float rootSpeed = trajectory->GetRootSpeed();
  const float rootDirection = trajectory->GetRootDirection().Value();
  if (DEKE_IsGlideAnimation(player)) {
    CTactician* tactician = TACTICIAN_Get(player->Handle());
    CLocomotion* loco = LOCO_Get(player->Handle());
    bool steered = false;
    if (tactician && tactician->targetObject && loco) {
      loco->turn = loco->GetHeading() - trajectory->Heading();
      steered = tactician->Steer(player);
    }
    if (!steered && loco)
      trajectory->SetSpeedAndHeading(trajectory->Speed(), CAngle::Lerp(trajectory->Heading(), loco->GetHeading(), 0.1f));
    trajectory->ApplyRootSpeed();
  } else {
    const float h = trajectory->Heading().Value();
    // Heading 0 points along +z. Root speed 20 at 30 degrees to the heading gives about 17.3
    // forward here and 20 * 0.5 * 1.08 = 10.8 sideways below.
    const float s = rootSpeed * CosF(rootDirection);
    trajectory->SetVelocity({s * SinF(h), 0.0f, s * CosF(h)});
  }
  const float cap = std::fmax(1.045f * u, 3.0f);
  if (trajectory->Speed() > cap) trajectory->SetSpeed(cap);
  const float push = rootSpeed * SinF(rootDirection) * 1.08f;
  const float side = trajectory->Heading().Value() + kPi / 2;
  CFVector3 v = trajectory->state.velocity;
  v.x += push * SinF(side);
  v.z += push * CosF(side);
  trajectory->SetVelocity(v);
  if (const CTactician* tactician = TACTICIAN_Get(player->Handle())) trajectory->LimitSpeed(tactician->fields.maxSpeed);
  AI_StepInsideRink(player);
}
