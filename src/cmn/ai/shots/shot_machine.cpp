/*
 * Carries each skater through a shot's swing, from ready through wind-up and load to their holds,
 * until the solver starts a shot move or the swing is dropped. DIR_RunShotMachines runs the
 * skaters on both teams' chains, and Run settles pending state changes before a single update. Arm
 * drops releaseFlag to 0 to begin a swing; setting it back to 1 asks for the release, which
 * ShouldLeave then tries to start in the solver. States call Abort when ShouldLeave returns true.
 * The ready, wind-up, load and unload states hold no data and are shared by all machines, while
 * the holds count updates and belong to their machine.
 */
#include "cmn/ai/shots/shot_machine.h"

#include <cmath>
#include <memory>

#include "cmn/ai/solver/solver.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/shots/shooting.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/object_geometry.h"
#include "cmn/ai/world/sim_time.h"
#include "platform/app/game_main.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"

namespace {

constexpr float kEndMargin = 4.0f;
// Integer division makes this 2.
constexpr int32_t kHoldLimit = 10 / 4;
constexpr float kBlend = 3.0f;
constexpr float kGlideFactor = 0.994f;
constexpr float kReleaseSoon = 0.45f;
constexpr float kReleaseWide = 0.35f;
constexpr float kReferenceFeet = 35.0f;
// These two chances are the upper bounds of the computer's release rolls, before the difficulty
// scale.
constexpr float kCarrierChance = 100.0f;
constexpr float kLoaderChance = 110.0f;
constexpr int32_t kArmDelay = 1980;
constexpr float kBlueLine = 1316.0f;
constexpr float kScale[8] = {0.88f, 0.92f, 0.95f, 1.0f, 1.03f, 1.06f, 1.09f, 1.12f};

constexpr int kPuckDistanceList = 1;
constexpr int kShotKindCarrier = 0;
constexpr int kShotKindWindUp = 1;
constexpr int kShotKindLoad = 2;

std::unique_ptr<ShotMachine> machines[SKATER_PLAYERS];

bool isCarrier(const CAIObject* player) {
  const tPuck* puck = AI_GetPuck();
  return puck && puck->puck.owner == player->Handle();
}

// True while the solver's shot move drives the player, when the machine must not start animations
// of its own.
bool runsShotMove(const CAIObject* player) {
  const SolverAnimData* move = static_cast<const tPlayer*>(player)->actionRecord;
  return move && move->moveClass == SOLVER_SHOT_MOVE;
}

int32_t now() { return g_ZYVTimer.simClock.Now(); }

// The field can hold 0-15; SHOTM_ReleaseScale brings it down to its eight slots.
int difficultyLevel() { return static_cast<int>((g_GameSetup.data.sliders[1] >> 24) & 0xF); }

void giveUp(ShotMachine& m) { m.Abort(); }

// Entering clears what is left of the last swing: flag 1 means nothing is held, and an arm time of
// -1 lets the next Arm start a fresh wait.
class ReadyState : public ShotState {
 public:
  void Enter(ShotMachine& m) override {
    m.releaseFlag = 1;
    m.armTime = -1;
  }
  void Update(ShotMachine& m) override {
    // The flag is tested first because ShouldLeave would try to start a solver move if it were 1.
    // A carrier starts with the wind-up; a player without the puck goes straight to loading for
    // it.
    if (m.releaseFlag == 0 && !m.ShouldLeave(kShotKindWindUp))
      m.Request(isCarrier(m.owner) ? &SHOTM_WindUp() : &SHOTM_Load());
  }
  const char* Name() const override { return "ShotReady"; }
};

class WindUpState : public ShotState {
 public:
  void Enter(ShotMachine& m) override {
    // This check comes before the animation because it may itself start a solver move, which a
    // wind-up must not replace.
    if (m.ShouldLeave(kShotKindWindUp)) return giveUp(m);
    const int animation = SHOTM_WindUpAnimation(m.owner);
    if (animation == 0) return giveUp(m);
    m.StartAnimation(animation);
    PRINT_print(PRINT_GENERAL, "ShotMachine - player %d winds up\n", m.owner->Handle());
  }
  void Update(ShotMachine& m) override {
    if (m.ShouldLeave(kShotKindWindUp)) return giveUp(m);
    if (!m.NearAnimationEnd()) return;
    const tPuck* puck = AI_GetPuck();
    // The puck's octant picks the follow-up: 0-4 loads, 5-7 holds the wind-up, and with no octant
    // the state stays as it is.
    const int octant = puck ? AI_OctantToTarget(m.owner, puck->Position()) : -1;
    if (octant >= 0 && octant <= 4)
      m.Request(&SHOTM_Load());
    else if (octant >= 5 && octant <= 7)
      m.Request(&m.windUpHold);
  }
  const char* Name() const override { return "ShotWindUp"; }
};

// Giving up here, even on entry, leads through the unload state unless a solver move is running,
// because Abort looks at the current state and Run has already set it.
class LoadState : public ShotState {
 public:
  void Enter(ShotMachine& m) override {
    if (m.ShouldLeave(kShotKindLoad)) return giveUp(m);
    const int animation = SHOTM_LoadAnimation(m.owner);
    if (animation == 0) return giveUp(m);
    m.StartAnimation(animation);
  }
  void Update(ShotMachine& m) override {
    if (m.ShouldLeave(kShotKindLoad)) return giveUp(m);
    if (m.NearAnimationEnd()) m.Request(&m.loadHold);
  }
  const char* Name() const override { return "ShotLoad"; }
};

class UnloadState : public ShotState {
 public:
  void Enter(ShotMachine& m) override { m.StartAnimation(273); }
  void Update(ShotMachine& m) override {
    // A missing animation ends the state too; otherwise the machine could wait here for an end
    // that never comes.
    if (!m.HasAnimation() || m.NearAnimationEnd()) giveUp(m);
  }
  const char* Name() const override { return "ShotUnload"; }
};

ReadyState readyState;
WindUpState windUpState;
LoadState loadState;
UnloadState unloadState;

// The shared part of both holds: the computer releases on entry.
void enterHold(ShotMachine& m, ShotHoldState& hold, int shotKind, int animation) {
  if (AI_IsComputerControlled(m.owner)) {
    m.releaseFlag = 1;
    m.armTime = -1;
  }
  if (m.ShouldLeave(shotKind)) return giveUp(m);
  hold.counter = 0;
  m.StartAnimation(animation);
}

// While the flag is 0 the counter is put back to zero, so a held shot does not time out. Once it
// is 1 the solver is tried on every update, and the third one without a start gives up.
void updateHold(ShotMachine& m, ShotHoldState& hold, int shotKind) {
  ++hold.counter;
  if (m.ShouldLeave(shotKind) || hold.counter > kHoldLimit) return giveUp(m);
  if (m.releaseFlag == 0) hold.counter = 0;
  // Requesting the same hold enters it again, which restarts its animation and its counter.
  if (m.NearAnimationEnd()) m.Request(&hold);
}

}  // namespace

ShotState& SHOTM_Ready() { return readyState; }
ShotState& SHOTM_WindUp() { return windUpState; }
ShotState& SHOTM_Load() { return loadState; }
ShotState& SHOTM_Unload() { return unloadState; }

void ShotWindUpHold::Enter(ShotMachine& m) { enterHold(m, *this, kShotKindCarrier, 249); }
void ShotWindUpHold::Update(ShotMachine& m) { updateHold(m, *this, kShotKindCarrier); }
void ShotLoadHold::Enter(ShotMachine& m) { enterHold(m, *this, kShotKindLoad, m.owner->HasPuck() ? 268 : 547); }
void ShotLoadHold::Update(ShotMachine& m) { updateHold(m, *this, kShotKindLoad); }

// Setting next as well as current makes the first Run enter the ready state, so the flag and arm
// time get their starting values there.
ShotMachine::ShotMachine(CAIObject* machineOwner) : current(&readyState), next(&readyState), owner(machineOwner) {}

ShotMachine::~ShotMachine() = default;

// Enter may already set another state, for instance when a wind-up gives up at once, so changes
// are followed until none is pending. Update then runs for the last state in the same call; a
// change set by Abort during Update waits for the next Run.
void ShotMachine::Run() {
  while (next) {
    if (current) current->Exit(*this);
    current = next;
    next = nullptr;
    current->Enter(*this);
  }
  current->Update(*this);
}

// Has to be called repeatedly for a player without the puck: the first call stamps the time, and a
// later one at least 1980 clock units on clears the flag. Repeated calls do not restart the wait,
// and a carrier's flag clears at once.
void ShotMachine::Arm() {
  if (armTime == -1) armTime = now();
  if (isCarrier(owner))
    releaseFlag = 0;
  else if (SIMTIME_Since(armTime) >= kArmDelay)
    releaseFlag = 0;
}

// Only a loaded player needs the unload animation. It is skipped when a shot move runs, since it
// would be started over that move.
void ShotMachine::Abort() {
  if (runsShotMove(owner))
    next = &readyState;
  else if (current == &loadState || current == &loadHold)
    next = &unloadState;
  else
    next = &readyState;
}

// Kind 1 favours an immediate release and kind 2 leaves it to a roll; value later picks the place
// on the shot curve. Without a role, or when no case fits outside the 1076 line, the record is
// left as the caller made it, so its initial contents count.
void ShotMachine::RateRelease(ReleaseAssessment* record, CAIObject* player) {
  const RoleRecord* role = SKATER_GetRole(player->Handle());
  if (!role) return;
  const float z = role->ownZ, x = role->ownX;
  if (z < kBlueLine - 240.0f) {
    if (role->status[0] || (role->outerMask & 0x74)) {
      *record = {1, kReleaseSoon};
    } else if (std::fabs(x) > g_RinkExtents.halfWidth - 480.0f) {
      *record = {1, kReleaseWide};
    }
    return;
  }
  const CAIObject* net = AI_GetAttackedNet(player);
  const int octant = net ? AI_OctantToTarget(player, net->Position()) : -1;
  if ((role->innerMask & 0x40) && octant >= 3 && octant <= 5) {
    *record = {1, kReleaseWide};
    return;
  }
  const Skater* skater = SKATER_Get(player->Handle());
  const float a = static_cast<float>(PLAYER_GetRating(skater, 5));
  const float b = static_cast<float>(PLAYER_GetRating(skater, 4));
  const float c = PLAYER_GetRatingFraction(skater, 8);
  // The value falls from 1 to 0.5 as the fraction rises from 0 to 1: 0.8 gives 0.6, or 0.5 after
  // the status deduction.
  float value = (1.0f - c) * 0.5f + 0.5f;
  if (role->status[1]) value -= 0.1f;
  const float q = skater ? skater->value120 : 0.0f;
  // d is the distance from 35 feet at 48 units a foot. With a 70 and b 85, a q of 1680 gives d 0
  // and kind 1, while 2160 gives d 10, so 80 is compared with 75 and the kind is 2.
  const float d = (q - kReferenceFeet * 48.0f) * (1.0f / 48.0f);
  *record = {a + d < b - d ? 1 : 2, value};
}

// True tells the calling state to give up, either because the swing has lost its basis or because
// a solver shot has just started. It is not a pure test: it can set releaseFlag, reset the arm
// time and start a move, so call it once per step and act on its answer.
bool ShotMachine::ShouldLeave(int shotKind) {
  const tPuck* puck = AI_GetPuck();
  if (FACEOFF_GetState() > 1) return true;
  // A loose puck has a negative owner and does not end the swing.
  if (puck && puck->puck.owner >= 0 && SKATER_TeamOf(puck->puck.owner) != SKATER_TeamOf(owner->Handle())) return true;
  if (!HasAnimation()) return true;
  if (!puck || !static_cast<tPlayer*>(owner)->CanPlayPuck(puck->Position())) return true;
  if (runsShotMove(owner)) return true;
  if (AI_IsComputerControlled(owner) && isCarrier(owner) && SHOT_IsBeyondGoalLine(owner)) return true;
  // Flag 0 means the computer is still holding, so each check decides anew whether to let go.
  if (AI_IsComputerControlled(owner) && releaseFlag == 0) {
    if (!isCarrier(owner)) return true;
    ReleaseAssessment record;
    RateRelease(&record, owner);
    const RoleRecord* role = SKATER_GetRole(owner->Handle());
    const float scale = SHOTM_ReleaseScale(difficultyLevel());
    // In the wind-up hold or the load, kind 1 releases outright and kind 2 needs a roll above the
    // curve value. The scale moves the roll's bound from 96.8 at the lowest level to 123.2 at the
    // highest, so higher levels let go more readily.
    if (shotKind == kShotKindCarrier || shotKind == kShotKindLoad) {
      bool release = record.kind == 1;
      if (!release) {
        const int x = FloatToInt(SKATER_EvalShotCurve(role, record.value * 9.0f, 2));
        const int y = FloatToInt(kLoaderChance * scale);
        release = AI_Random(y) > x;
      }
      if (release) {
        releaseFlag = 1;
        armTime = -1;
      }
    } else if (record.kind == 1) {
      const int x = FloatToInt(SKATER_EvalShotCurve(role, record.value * 9.0f, 1));
      const int y = FloatToInt(scale * kCarrierChance);
      if (AI_Random(y) > x) {
        releaseFlag = 1;
        armTime = -1;
      }
    }
  }
  if (releaseFlag != 1) return false;
  // If the solver has no move for this phase, the plain kind 0 is tried. When both fail the flag
  // stays 1 and the state goes on, so a later check can try again.
  const bool started = SOLVER_Start(owner, 1, shotKind) == 1 || (shotKind != 0 && SOLVER_Start(owner, 1, 0) == 1);
  if (started)
    PRINT_print(PRINT_GENERAL, "ShotMachine - player %d starts a shot move from %s\n", owner->Handle(), current->Name());
  return started;
}

bool ShotMachine::HasAnimation() const {
  const LocoAnimNode* node = LOCO_GetAnimNode(owner->Handle());
  return node && node->animation >= 0;
}

// Becomes true up to 4 time units before the end, so the next state can take over while there is
// still an animation to blend from. Without an animation it is false.
bool ShotMachine::NearAnimationEnd() const {
  const LocoAnimNode* node = LOCO_GetAnimNode(owner->Handle());
  return node && node->animation >= 0 && node->endTime - node->currentTime <= kEndMargin;
}

void ShotMachine::StartAnimation(int animation) {
  AI_SetLocomotionState(owner, animation, 1, 1.0f, 0.0f, kBlend, CLocomotion::OnAnimationFinished, SHOTM_GlideStep);
}

// Handles that are not skaters get a null machine, so users of SHOTM_Get must check for null.
void SHOTM_CreateAll() {
  for (int handle = 0; handle < SKATER_PLAYERS; ++handle) {
    CAIObject* object = AI_GetObject(handle);
    machines[handle] = object && object->Kind() == AI_KIND_SKATER ? std::make_unique<ShotMachine>(object) : nullptr;
  }
}

void SHOTM_FreeAll() {
  for (auto& machine : machines) machine.reset();
}

ShotMachine* SHOTM_Get(int handle) {
  return handle >= 0 && handle < SKATER_PLAYERS ? machines[handle].get() : nullptr;
}

int SHOT_PlayerChainFirst(int team) {
  return team == 0 || team == 1 ? MATCH_GetCoach(team).OnIce().lists[kPuckDistanceList].head : -1;
}

int SHOT_PlayerChainNext(int handle) {
  const Skater* record = SKATER_Get(handle);
  return record ? record->sortLinks[kPuckDistanceList].next : -1;
}

// Without a puck the huge distance makes every object count as far away.
float GetPuckDistance(const CAIObject& object) {
  const tPuck* puck = AI_GetPuck();
  return puck ? std::sqrt(AI_DistSq(object, *puck)) : 100000000.0f;
}

// The next link is read after the machine has run, and the guard ends the walk after
// SKATER_PLAYERS steps even if the links form a loop.
void DIR_RunShotMachines() {
  for (int team = 0; team < 2; ++team) {
    int guard = 0;
    for (int handle = SHOT_PlayerChainFirst(team); handle >= 0 && guard < SKATER_PLAYERS;
         handle = SHOT_PlayerChainNext(handle), ++guard) {
      const CAIObject* object = AI_GetObject(handle);
      if (!object || object->Kind() != AI_KIND_SKATER) continue;
      if (ShotMachine* machine = SHOTM_Get(handle)) machine->Run();
    }
  }
}

// A result of 0 means no wind-up fits, and the wind-up state then gives up.
int SHOTM_WindUpAnimation(CAIObject* player) {
  const CAIObject* net = AI_GetAttackedNet(player);
  const int o = net ? AI_OctantToTarget(player, net->Position()) : -1;
  const RoleRecord* role = SKATER_GetRole(player->Handle());
  const int h = static_cast<tPlayer*>(player)->Handedness();
  switch (o) {
    case 0: {
      const tPuck* puck = AI_GetPuck();
      // 28224 is 168 squared, measured from the net to the puck. Octant 0 implies that the net
      // exists, so it can be dereferenced.
      if (!puck || AI_DistSqToPoint(*net, puck->Position()) > 28224.0f) return 250;
      const float x = role ? role->ownX : 0.0f;
      if (x > 0.0f) return h == 1 ? 248 : 250;
      // Close in, the side of the ice and the handedness decide together; without a role x is 0
      // and this case applies.
      return h == 0 ? 248 : 250;
    }
    case 1:
      return role && (role->innerMask & 0x6) ? 248 : 250;
    case 2:
    case 3:
      return 248;
    case 4:
    case 5:
    case 6:
    case 7:
      return 250;
    default:
      return 0;
  }
}

// The wind-up also sends octant 4 here: a player without the puck gets 239, but a carrier gets 0
// and drops the swing.
int SHOTM_LoadAnimation(CAIObject* player) {
  const tPuck* puck = AI_GetPuck();
  const int o = puck ? AI_OctantToTarget(player, puck->Position()) : -1;
  if (isCarrier(player)) return o >= 0 && o <= 3 ? 267 : 0;
  if (o == 0 || o == 1 || o == 7) return 546;
  if (o >= 2 && o <= 4) return 239;
  return 0;
}

// Runs as the step of the machine's animations. Speed decays by 0.6 percent a step, leaving about
// 70 percent after 60 steps.
void SHOTM_GlideStep(CAIObject* player) {
  CAITrajectory* trajectory = AITRAJ_Get(player->Handle());
  if (!trajectory) return;
  trajectory->SetSpeed(trajectory->Speed() * kGlideFactor);
  CTactician* tactician = TACTICIAN_Get(player->Handle());
  CLocomotion* loco = LOCO_Get(player->Handle());
  if (!isCarrier(player) && tactician && tactician->targetObject && loco) {
    // The turn is set to the gap between body and travel heading before Steer runs, then read back
    // and limited to 5 degrees a step, so a player without the puck curves towards his target.
    loco->turn = loco->GetHeading() - trajectory->Heading();
    tactician->Steer(player);
    const CAngle turn = CAngle::ClampTurn(loco->turn, CAngle(kPi / 36));
    trajectory->SetSpeedAndHeading(trajectory->Speed(), trajectory->Heading() + turn);
  }
  AI_StepInsideRink(player);
}

float SHOTM_ReleaseScale(int level) { return kScale[level < 0 ? 0 : level > 7 ? 7 : level]; }
