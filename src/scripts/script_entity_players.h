#pragma once
// The match's animation-script player and its entity players: one entity
// player for every object a script may move (a player, a camera slot's
// path, a light of the light rig, the puck, a net, a free or a prop
// trajectory, a light effect, a firework), each with the segment player
// that moves it.

#include <cstdint>

#include "anim/trajectory/trajectory.h"
#include "platform/runtime/game_timer.h"
#include "scripts/anim_script_player.h"
#include "scripts/segment_players.h"

struct PlayerRenderEntry;

// The rink's x placement moves this far out on the large rink.
constexpr float SCRIPT_LARGE_RINK_SHIFT = 360.0f;
// Script flags (the script trailer).
constexpr uint32_t SCRIPT_FLAG_LARGE_RINK = 0x1;

class CZYVAnimScriptEntityPlayer : public CAnimScriptEntityPlayer {
 public:
  explicit CZYVAnimScriptEntityPlayer(CTrajectory* bound) : bound_(bound) {}
  ~CZYVAnimScriptEntityPlayer() override = default;

  void OnTrackStarted(ANIMSCRIPT_ENTITY_REQUEST* request, ANIMSCRIPT_TRACK* track) override;
  void OnSegmentStarted(CControlSegmentPlayer* player) override;
  void OnStopped() override;
  int GetSegmentPlayerCount() override { return 1; }
  CControlSegmentPlayer* GetSegmentPlayer(int i) override { return i == 0 ? GetControlPlayer() : nullptr; }
  virtual CScriptSegmentController* GetControlPlayer() = 0;

  CTrajectory* BoundObject() const { return bound_; }
  void SetBoundObject(CTrajectory* bound) { bound_ = bound; }
  // Gets the bound object back when the entity stops (null: none).
  void SetReturnObject(CTrajectoryController* object) { return_ = object; }
  CTrajectoryController* ReturnObject() const { return return_; }
  bool Mirrored() const { return (result_ & 3u) != 0; }
  uint32_t PlacementResult() const { return result_; }
  const float* Placement() const { return placement_; }
  // The selector byte of the entity record playing (0 when idle).
  int Selector() const { return entity_ ? entity_->selector : 0; }
  int Kind() const { return entity_ ? entity_->kind : -1; }

 private:
  CTrajectory* bound_;
  CTrajectoryController* return_ = nullptr;
  ANIMSCRIPT_ENTITY* entity_ = nullptr;
  bool placementPending_ = true;
  float placement_[6] = {};
  uint32_t result_ = 0;
};

// A match player (an entry of the player render table).
class CAnimScriptSkeletonPlayer : public CZYVAnimScriptEntityPlayer {
 public:
  CAnimScriptSkeletonPlayer(CTrajectory* bound, int player, PlayerRenderEntry* entry);
  void OnTracksRead(ByteCursor& cursor) override;
  void OnSegmentStarted(CControlSegmentPlayer* player) override;
  void OnStopped() override;
  CScriptSegmentController* GetControlPlayer() override { return &segment_; }

  // The match director reads and clears it to give the player back to the match.
  bool TookThePlayer() const { return took_; }
  void ClearTookThePlayer() { took_ = false; }
  void TakePlayer() { took_ = true; }
  void SetBankIndex(uint32_t index) { bankIndex_ = index; }
  uint32_t BankIndex() const { return bankIndex_; }
  uint32_t TrailerWord() const { return trailer_; }
  int Player() const { return player_; }
  PlayerRenderEntry* Entry() const { return entry_; }
  // The role bits of the player's render entry (-1 without one).
  int PlayerKind() const;

 private:
  CControlSegmentAnimPlayer segment_;
  int player_;
  PlayerRenderEntry* entry_;
  uint32_t trailer_ = 0;
  bool took_ = false;
  uint32_t bankIndex_ = 0;
};

class CZYVAnimScriptPlayer;

// A camera slot's path.
class CAnimScriptCameraPlayer : public CZYVAnimScriptEntityPlayer {
 public:
  CAnimScriptCameraPlayer(CZYVAnimScriptPlayer* owner, int slot);
  void OnTracksRead(ByteCursor& cursor) override;
  void OnTrackStarted(ANIMSCRIPT_ENTITY_REQUEST* request, ANIMSCRIPT_TRACK* track) override;
  void OnStopped() override;
  CScriptSegmentController* GetControlPlayer() override { return &segment_; }
  int Slot() const { return slot_; }

 private:
  CZYVAnimScriptPlayer* owner_;
  CControlSegmentCameraPlayer segment_;
  int slot_;
  bool takeTheSlot_ = true;
  bool setTheRange_ = true;
};

class CAnimScriptLightPlayer : public CZYVAnimScriptEntityPlayer {
 public:
  explicit CAnimScriptLightPlayer(CTrajectory* bound) : CZYVAnimScriptEntityPlayer(bound), segment_(this) {}
  CScriptSegmentController* GetControlPlayer() override { return &segment_; }

 private:
  CControlSegmentLightPlayer segment_;
};

class CAnimScriptObjectPlayer : public CZYVAnimScriptEntityPlayer {
 public:
  explicit CAnimScriptObjectPlayer(CTrajectory* bound) : CZYVAnimScriptEntityPlayer(bound), segment_(this) {}
  CScriptSegmentController* GetControlPlayer() override { return &segment_; }

 private:
  CControlSegmentTrajectoryPlayer segment_;
};

class CAnimScriptLightEffectPlayer : public CZYVAnimScriptEntityPlayer {
 public:
  explicit CAnimScriptLightEffectPlayer(CTrajectory* bound) : CZYVAnimScriptEntityPlayer(bound), segment_(this) {}
  CScriptSegmentController* GetControlPlayer() override { return &segment_; }

 private:
  CControlSegmentLightEffectPlayer segment_;
};

class CAnimScriptFireworkPlayer : public CZYVAnimScriptEntityPlayer {
 public:
  explicit CAnimScriptFireworkPlayer(CTrajectory* bound) : CZYVAnimScriptEntityPlayer(bound), segment_(this) {}
  CScriptSegmentController* GetControlPlayer() override { return &segment_; }

 private:
  CControlSegmentFireworkPlayer segment_;
};

// The match director's hooks: the placement of a script (it may move and
// turn it and set the result to 3 when it mirrors it) and the random track.
using ScriptPlaceHook = void (*)(ANIMSCRIPT_HEADER* script, float* placement, uint32_t* result, uint32_t value,
                                 CAnimScriptEntityPlayer** entities);
using ScriptPickTrackHook = int (*)(const ANIMSCRIPT_ENTITY* entity);

class CScriptEntitySelector;

class CZYVAnimScriptPlayer : public CAnimScriptPlayer {
 public:
  // One script frame on both clocks.
  static constexpr int32_t kFrameUnits = 330;

  explicit CZYVAnimScriptPlayer(CScriptEntitySelector* selector, int capacity = -1);

  CAnimScriptEntityPlayer* FindEntityPlayer(ANIMSCRIPT_ENTITY_REQUEST* request) override;
  void ReadTrailer(ByteCursor& cursor) override;
  void OnStarted(ANIMSCRIPT_HEADER* script) override;
  void OnFrame() override;
  void OnStopped() override;
  void BeforeEntityStart(CAnimScriptEntityPlayer* player, ANIMSCRIPT_ENTITY_REQUEST* request) override;
  int PickTrack(const ANIMSCRIPT_ENTITY* entity) override;
  void Place(float* placement, uint32_t* result, uint32_t value, CAnimScriptEntityPlayer** entities) override;

  static void SetHooks(ScriptPlaceHook place, ScriptPickTrackHook pick);
  uint32_t ScriptFlags() const { return flags_; }
  CValueClock& StepClock() { return stepClock_; }
  CValueClock& FrameClock() { return frameClock_; }
  // Whether a script animation runs on either player.
  static bool ScriptAnimationRunning();

 private:
  CScriptEntitySelector* selector_;
  uint32_t flags_ = 0;
  CValueClock stepClock_;
  CValueClock frameClock_;
};

// The large-rink shift of a script's x placement.
float SCRIPT_LargeRinkX(float x);
// The light-rig row of a camera script placed at (x, z): 0 centre, 1 and 2
// beyond the side lines, 3 behind either goal line; *mirrored as it applies.
int SCRIPT_LightRigRow(float x, float z, float halfWidth, bool mirrorBits, bool* mirrored);
