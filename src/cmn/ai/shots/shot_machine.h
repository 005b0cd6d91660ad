#pragma once
// The shot state machine of every skater: from an arm request to the
// wind-up (the carrier) or the load (a skater waiting for a one-timer), the
// holds, and the release, which hands the skater to a shot move of the
// animation solver. The machine never releases the puck itself.

#include <cstdint>

class CAIObject;
class ShotMachine;

class ShotState {
 public:
  virtual ~ShotState() = default;
  virtual void Exit(ShotMachine&) {}
  virtual void Enter(ShotMachine&) {}
  virtual void Update(ShotMachine&) {}
  virtual const char* Name() const = 0;
};

// The hold states keep a step counter per machine; leaving one resets it.
class ShotHoldState : public ShotState {
 public:
  void Exit(ShotMachine&) override { counter = 0; }
  int32_t counter = 0;
};

class ShotWindUpHold : public ShotHoldState {
 public:
  void Enter(ShotMachine& machine) override;
  void Update(ShotMachine& machine) override;
  const char* Name() const override { return "ShotWindUpHold"; }
};

class ShotLoadHold : public ShotHoldState {
 public:
  void Enter(ShotMachine& machine) override;
  void Update(ShotMachine& machine) override;
  const char* Name() const override { return "ShotLoadHold"; }
};

// The shared states, which keep no data of their own.
ShotState& SHOTM_Ready();
ShotState& SHOTM_WindUp();
ShotState& SHOTM_Load();
ShotState& SHOTM_Unload();

// The release assessment: kind 0 none, 1 release soon, 2 hold.
struct ReleaseAssessment {
  int32_t kind = 0;
  float value = 1.0f;
};

class ShotMachine {
 public:
  explicit ShotMachine(CAIObject* owner);
  ~ShotMachine();
  ShotMachine(const ShotMachine&) = delete;
  ShotMachine& operator=(const ShotMachine&) = delete;

  // Pending transitions (Exit, switch, Enter, repeated), then Update.
  void Run();
  // A wish to shoot (only while ready): the carrier winds up at once; a
  // skater without the puck once six AI steps have passed since the first arm.
  void Arm();
  // The way out: to ShotReady, or to ShotUnload from a load.
  void Abort();
  bool IsReady() const { return current == &SHOTM_Ready(); }
  void Request(ShotState* state) { next = state; }
  // True when the current state must end; may set the release flag.
  bool ShouldLeave(int shotKind);
  static void RateRelease(ReleaseAssessment* record, CAIObject* player);
  // The owner's current animation is within 4 frames of its end.
  bool NearAnimationEnd() const;
  bool HasAnimation() const;
  // Starts a state animation with the machine's glide step.
  void StartAnimation(int animation);

  ShotState* current;
  ShotState* next;
  int32_t releaseFlag = 1;
  int32_t armTime = -1;
  ShotWindUpHold windUpHold;
  ShotLoadHold loadHold;
  CAIObject* owner;
};

// One machine for each skater handle (0-17, 20-37), made at the match set-up.
void SHOTM_CreateAll();
void SHOTM_FreeAll();
// Null for a handle without a machine.
ShotMachine* SHOTM_Get(int handle);
// Once per AI frame: every machine of the skaters in both teams' player chains.
void DIR_RunShotMachines();
// A team's player chain: its players by distance to the puck, nearest first
// (the team's second sorted list); -1 ends it.
int SHOT_PlayerChainFirst(int team);
int SHOT_PlayerChainNext(int handle);
// The object's ground distance to the puck, the key of the player chain;
// 100000000 without a puck.
float GetPuckDistance(const CAIObject& object);

int SHOTM_WindUpAnimation(CAIObject* player);
int SHOTM_LoadAnimation(CAIObject* player);
void SHOTM_GlideStep(CAIObject* player);
// The release scale factor of the difficulty level (low four bits of the eighth settings byte).
float SHOTM_ReleaseScale(int level);
