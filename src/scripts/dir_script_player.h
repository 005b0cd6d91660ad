#pragma once
// The director-script player: one director script at a time, its entries in
// order, a variant picked for each, the variant's steps one after another on
// two animation-script players, the steps' timed events; and the play
// requests that record the choices of one playing ahead of time.
//
// A step lasts as long as its first request's script (a step whose result is
// D is current for D + 1 updates). A step's entity references are read by
// one helper for both the live start and the prepared lists: request 0 takes
// the first references, request 1 those after the ones request 0's script
// consumed. References beyond a script's entity records are dropped.

#include <cstdint>

#include "scripts/anim_script_player.h"
#include "scripts/script_bank.h"

// CDirPlayRequest flags.
constexpr uint32_t DIRPLAY_RECORDED = 0x1;
constexpr uint32_t DIRPLAY_LISTS = 0x10;
constexpr uint32_t DIRPLAY_ENTITY_REQUESTS = 0x100;
// CDirPlayRequestList flags.
constexpr uint32_t DIRPLAY_LIST_REQUESTS = 0x10;
constexpr uint32_t DIRPLAY_LIST_ENTITY_REQUESTS = 0x100;

constexpr int DIRPLAY_PLAYERS = 2;

// The requests of one animation-script player, one per step it plays.
class CDirPlayRequestList {
 public:
  CDirPlayRequestList() = default;
  ~CDirPlayRequestList() { Clear(); }
  CDirPlayRequestList(const CDirPlayRequestList&) = delete;
  CDirPlayRequestList& operator=(const CDirPlayRequestList&) = delete;
  // Releases each request's script and frees the arrays.
  void Clear();
  // A deep copy; each copied script gains a reference.
  void CopyFrom(const CDirPlayRequestList& other);

  int count = 0;
  int cursor = 0;  // the next request to play; -1 counts as 0
  uint32_t flags = 0;
  ANIMSCRIPT_REQUEST* requests = nullptr;
  ANIMSCRIPT_ENTITY_REQUEST** entityRequests = nullptr;  // per request, one per entity record
};

class CDirPlayRequest {
 public:
  CDirPlayRequest() = default;
  ~CDirPlayRequest() { Clear(); }
  CDirPlayRequest(const CDirPlayRequest& other) { CopyFrom(other); }
  CDirPlayRequest& operator=(const CDirPlayRequest& other);

  void Clear();
  int GetEntryCount() const;
  int GetVariantCount(int entry) const;
  int SetVariant(int entry, int variant);
  bool StepHasSecondRequest(int step) const;
  int GetStepAnimIndex(int step, int player) const;
  int GetStepAnimName(int step, char* buffer, int player) const;

  int stepCount = 0;
  DSCRIPT_HEADER* script = nullptr;
  CDirPlayRequestList lists[DIRPLAY_PLAYERS];
  uint32_t flags = 0;
  int sharedCount = 0;
  CAnimScriptEntityPlayer** shared = nullptr;
  int localCount = 0;
  CAnimScriptEntityPlayer** local = nullptr;

 private:
  void CopyFrom(const CDirPlayRequest& other);
  DSCRIPT_STEP* StepAt(int step) const;
};

class CDirScriptPlayer {
 public:
  // players: the animation-script players (at most 2 are used).
  CDirScriptPlayer(CBankFileScriptDataManager* bank, CAnimScriptPlayer** players, int count);
  virtual ~CDirScriptPlayer();
  CDirScriptPlayer(const CDirScriptPlayer&) = delete;
  CDirScriptPlayer& operator=(const CDirScriptPlayer&) = delete;

  virtual void OnScriptEvent(int, int, int) {}
  virtual void OnStepValue(int) {}
  virtual void OnStepStart(DSCRIPT_STEP*) {}
  virtual void OnEntryStart(DSCRIPT_ENTRY_INFO*) {}
  virtual void OnDirFrame() {}
  virtual void OnDirStop() {}

  // False when the script is not a sound record of this player's bank.
  bool Bind(DSCRIPT_HEADER* script, CAnimScriptEntityPlayer* const* local, CAnimScriptEntityPlayer* const* shared);
  DSCRIPT_ENTRY_INFO* NextEntry();
  // One frame: 1 in the frame the script ends, else 0.
  int DirUpdate();
  void DirStop();
  bool IsIdle() const;
  void SetRerollVariants(bool reroll) { reroll_ = reroll; }
  void SetRotateScripts(bool rotate) { rotate_ = rotate; }
  const char* GetCurrentVariantName() const;
  DSCRIPT_ENTRY_INFO* GetCurrentEntryInfo() const;
  DSCRIPT_ENTRY_INFO* GetNextEntryInfo() const;
  int Prepare(CDirPlayRequest* request, uint32_t flags);
  bool Attach(const CDirPlayRequest* request);

  DSCRIPT_HEADER* BoundScript() const { return script_; }
  DSCRIPT_STEP* CurrentStep() const { return currentStep_; }
  int FramesLeft() const { return framesLeft_; }
  int StepsLeft() const { return stepsLeft_; }
  int StepCounter() const { return stepCounter_; }
  bool Active() const { return active_; }
  bool Finished() const { return finished_; }
  int LocalEntityCount() const { return localCount_; }
  int SharedEntityCount() const { return sharedCount_; }

 private:
  DSCRIPT_CATEGORY* BoundCategory() const;
  void PickVariant(DSCRIPT_ENTRY_INFO* info, bool reroll);
  DSCRIPT_VARIANT* VariantOf(DSCRIPT_ENTRY* entry) const;
  int StartStep(DSCRIPT_STEP* step);
  int StartRequest(int player, DSCRIPT_STEP* step, int firstReference, int* consumed);
  void FireEvents();
  CAnimScriptEntityPlayer* Resolve(int reference) const;
  // The entities of a request: its script's references read from the step
  // from firstReference on; the number of references consumed.
  int FillEntities(const DSCRIPT_STEP* step, int firstReference, const ANIMSCRIPT_HEADER* script,
                   CAnimScriptEntityPlayer** out) const;
  bool BuildList(CDirPlayRequest* request, int player, bool entityRequests);
  void ClearTables();

  int entriesLeft_ = 0;
  DSCRIPT_HEADER* script_ = nullptr;
  DSCRIPT_ENTRY* nextEntry_ = nullptr;
  DSCRIPT_ENTRY* currentEntry_ = nullptr;
  DSCRIPT_VARIANT* currentVariant_ = nullptr;
  bool active_ = false;
  bool finished_ = true;
  int stepsLeft_ = 0;
  int framesLeft_ = 0;
  int duration_ = -1;
  int eventCursor_ = -1;
  DSCRIPT_STEP* nextStep_ = nullptr;
  DSCRIPT_STEP* currentStep_ = nullptr;
  int playerCount_;
  CAnimScriptPlayer* players_[DIRPLAY_PLAYERS] = {};
  int sharedCount_;
  CAnimScriptEntityPlayer** shared_ = nullptr;
  int localCount_;
  CAnimScriptEntityPlayer** local_ = nullptr;
  int boundLocal_ = 0;  // the bound category's local slots
  bool reroll_ = true;
  bool rotate_ = true;
  CBankFileScriptDataManager* bank_;
  CDirPlayRequest* attached_ = nullptr;
  int stepCounter_ = -1;
  CAnimScriptEntityPlayer** scratch_ = nullptr;  // a live request's entities
  int scratchCount_ = 0;
};

// The game's director player: its events go to the event-callback
// dispatcher, its step values preload screen transitions.
class CZYVDirScriptPlayer : public CDirScriptPlayer {
 public:
  using CDirScriptPlayer::CDirScriptPlayer;
  void OnScriptEvent(int event, int first, int second) override;
  void OnStepValue(int value) override;
  void OnStepStart(DSCRIPT_STEP*) override;
  void OnDirFrame() override;
  void OnDirStop() override;

  int PendingTransition() const { return pendingValue_; }
  bool TransitionPending() const { return transitionPending_; }

 private:
  int pendingValue_ = 0;
  bool transitionPending_ = false;
};
