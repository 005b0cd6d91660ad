#pragma once
// The match's script entity database: one entity player for every object a
// script may move, the two animation-script players and the director player
// over the director bank, the three bank slots of the script archive and the
// face-animation index. One exists per match.

#include <cstdint>

#include "anim/banks/keyed_bank.h"
#include "scripts/dir_script_player.h"
#include "scripts/script_bank_slots.h"
#include "scripts/script_entity_players.h"

constexpr int SCRIPTDB_CAMERAS = 2;
constexpr int SCRIPTDB_LIGHTS = 5;
constexpr int SCRIPTDB_OBJECTS = 27;
constexpr int SCRIPTDB_LIGHT_EFFECTS = 4;
constexpr int SCRIPTDB_FIREWORKS = 6;
constexpr int SCRIPTDB_PLAYERS = 65;  // the entries of the player render table
constexpr const char* SCRIPTDB_ARCHIVE = "gamedata/scripts.viv";
constexpr const char* SCRIPTDB_FACE_INDEX = "gamedata/faceanim.map";
// Object entity players 0 puck, 1 and 2 nets, 3-6 free trajectories, 7-23
// props 0-16, 24-26 props 18-20.
constexpr int SCRIPTDB_PUCK = 0;
constexpr int SCRIPTDB_FIRST_NET = 1;

// Chooses the entity player of an entity record the director left open.
class CScriptEntitySelector {
 public:
  virtual ~CScriptEntitySelector() = default;
  virtual CAnimScriptEntityPlayer* FindEntityPlayer(ANIMSCRIPT_ENTITY_REQUEST* request) = 0;
};

class CZYVScriptEntityDatabase : public CScriptEntitySelector {
 public:
  // source: where the bank slots load from (the archive in a match).
  CZYVScriptEntityDatabase(CBankFileScriptDataManager* bank, ScriptMemberSource& source);
  ~CZYVScriptEntityDatabase() override;
  CZYVScriptEntityDatabase(const CZYVScriptEntityDatabase&) = delete;
  CZYVScriptEntityDatabase& operator=(const CZYVScriptEntityDatabase&) = delete;

  CAnimScriptEntityPlayer* FindEntityPlayer(ANIMSCRIPT_ENTITY_REQUEST* request) override;

  CZYVAnimScriptPlayer* AnimPlayer(int i) { return i >= 0 && i < DIRPLAY_PLAYERS ? anim_[i] : nullptr; }
  CZYVDirScriptPlayer* DirPlayer() { return dir_; }
  CScriptBankSlots& Slots() { return slots_; }
  CAnimScriptSkeletonPlayer* Skeleton(int i) { return i >= 0 && i < SCRIPTDB_PLAYERS ? skeletons_[i] : nullptr; }
  CAnimScriptCameraPlayer* Camera(int i) { return i >= 0 && i < SCRIPTDB_CAMERAS ? cameras_[i] : nullptr; }
  CAnimScriptLightPlayer* Light(int i) { return i >= 0 && i < SCRIPTDB_LIGHTS ? lights_[i] : nullptr; }
  CAnimScriptObjectPlayer* Object(int i) { return i >= 0 && i < SCRIPTDB_OBJECTS ? objects_[i] : nullptr; }
  CAnimScriptLightEffectPlayer* LightEffect(int i) {
    return i >= 0 && i < SCRIPTDB_LIGHT_EFFECTS ? effects_[i] : nullptr;
  }
  CAnimScriptFireworkPlayer* Firework(int i) { return i >= 0 && i < SCRIPTDB_FIREWORKS ? fireworks_[i] : nullptr; }
  const KeyedBank& FaceBank() const { return faceBank_; }

 private:
  template <typename T>
  T* FirstIdle(T* const* players, int first, int last) const;

  CScriptBankSlots slots_;
  void* faceData_ = nullptr;
  KeyedBank faceBank_ = {};
  CZYVAnimScriptPlayer* anim_[DIRPLAY_PLAYERS] = {};
  CAnimScriptSkeletonPlayer* skeletons_[SCRIPTDB_PLAYERS] = {};
  CAnimScriptCameraPlayer* cameras_[SCRIPTDB_CAMERAS] = {};
  CAnimScriptLightPlayer* lights_[SCRIPTDB_LIGHTS] = {};
  CAnimScriptObjectPlayer* objects_[SCRIPTDB_OBJECTS] = {};
  CAnimScriptLightEffectPlayer* effects_[SCRIPTDB_LIGHT_EFFECTS] = {};
  CAnimScriptFireworkPlayer* fireworks_[SCRIPTDB_FIREWORKS] = {};
  CZYVDirScriptPlayer* dir_ = nullptr;
};

// The match's one database: made once (a second call does nothing), deleted at match end.
CZYVScriptEntityDatabase* SCRIPTDB_Create(CBankFileScriptDataManager* bank);
void SCRIPTDB_Destroy();
CZYVScriptEntityDatabase* SCRIPTDB_Get();
