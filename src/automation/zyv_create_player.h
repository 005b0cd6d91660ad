#pragma once
// The create-player object: the pages' editor of one created player at a
// time over the created-data logic. It opens the editor, loads, resets,
// clones, saves and deletes created players, fills the created-players grid,
// builds the choice lists of the page controls and translates every page
// property into a field of the edited player, pushing each change into the
// 3D preview (automation/player_preview.h) and firing
// "PlayerInformationChanged" so that the page redraws.

#include <cstdint>
#include <memory>

#include "host/com/dispatch.h"

constexpr host::com::InterfaceId IID_IZYVCreatePlayer = 0x5A59000D;

class CustomDataBrain;
struct CustomPlayerBuffer;
class LeagueTeamInfoReader;

// The bytes of the edited player the page properties address: the 24 skater
// bytes and the 12 goalie bytes in the page's order.
enum SkaterByte : int {
  SB_STRENGTH, SB_ENDURANCE, SB_PUCK_CONTROL, SB_SKATING_SPEED, SB_PASSING, SB_SHOT_POWER, SB_SHOT_ACCURACY,
  SB_DEKING, SB_FACEOFFS, SB_AGILITY, SB_TOUGHNESS, SB_SKATING_ENDURANCE, SB_ACCELERATION, SB_BALANCE, SB_HERO,
  SB_AGGRESSION, SB_FIGHTING, SB_OFFENSE_DEFENSE, SB_POTENTIAL, SB_CHECKING, SB_PASS_SHOOT, SB_PASS_CARRY,
  SB_RESIST_INJURY, SB_RESIST_PENALTIES, SB_COUNT
};
enum GoalieByte : int {
  GB_GLOVE_LOW, GB_GLOVE_HIGH, GB_STICK_LOW, GB_STICK_HIGH, GB_FIVE_HOLE, GB_SPEED, GB_POTENTIAL, GB_AGILITY,
  GB_CONSISTENCY, GB_ENDURANCE, GB_BREAKAWAY, GB_REBOUND, GB_COUNT
};

// The edited player's fields beside the created-data buffer. The skater and
// the goalie bytes are kept apart while the page edits (the buffer holds one
// set, by rating position) and go into the buffer's ratings for the
// player's position when he is saved or rated; strength and endurance are
// not saved (the rows hold skating endurance), nor are the equipment and
// style bytes.
struct CreatePlayerExtras {
  uint8_t skater[SB_COUNT] = {};
  uint8_t goalie[GB_COUNT] = {};
  uint8_t equipment[5] = {};  // byte 1 is the visor
  uint8_t skaterStyle = 0;
  uint8_t shotPreference = 0;
  uint8_t experience = 0;
  uint8_t goalieEquipment[4] = {};  // part 0 is the mask type
  uint8_t goalieStyle = 0;
  uint8_t goalieStyleByte = 0;  // cleared by goalie style 0
};

class CZYVCreatePlayer final : public host::com::DispatchObject {
 public:
  static constexpr int32_t kFreeAgentTeam = 10000;
  static constexpr int32_t kFreeAgentColour = 54;

  // A new object with one reference, or null.
  static CZYVCreatePlayer* Create();

  // Editing.
  host::com::HRESULT Enter();
  host::com::HRESULT Exit();
  host::com::HRESULT Save(int32_t* errorCode);
  host::com::HRESULT Reset(int32_t playerID);
  host::com::HRESULT Delete(int32_t playerID, int32_t* error);
  host::com::HRESULT Edit(int32_t playerID);
  host::com::HRESULT Clone(int32_t playerID);
  host::com::HRESULT FindPlayerIDByName(host::com::BSTR first, host::com::BSTR last, int32_t* playerID);
  host::com::HRESULT InitCreatedPlayersGrid(host::com::IDispatch* grid);
  host::com::HRESULT FillCreatedPlayersGrid(host::com::IDispatch* grid);
  host::com::HRESULT InitImportPlayersGrid(host::com::IDispatch* grid);
  host::com::HRESULT InitHWND(host::com::IDispatch* window);
  host::com::HRESULT UpdateModel();

  // The field puts and gets the member table routes; each put fires its
  // event as the member does.
  int32_t GetSkater(int field) const;
  void PutSkater(int field, int32_t value);
  int32_t GetGoalie(int field) const;
  void PutGoalie(int field, int32_t value);
  // Play styles: type non-zero for the goalie.
  void PutPlayStyle(int32_t type, int32_t value);
  void PutName(int which, const char* text);  // 0 first, 1 last, 2 birthplace

  bool IsOpen() const { return block != nullptr; }
  CustomPlayerBuffer* Block() const { return block; }
  CreatePlayerExtras& Extras() { return extras; }
  CustomDataBrain* Editor() const { return editor.get(); }
  LeagueTeamInfoReader* Teams() const { return teams.get(); }
  int32_t EditMode() const { return editMode; }
  bool Cloned() const { return cloned; }

  // The overall and salary of the edited player.
  void Rate(int32_t* overall, int32_t* salary);

  // Preview updates.
  void RefreshPreview();
  int32_t TeamColour() const;
  void SetPreviewTeam(int32_t value) const;

  static void FireChanged();

 private:
  CZYVCreatePlayer();
  ~CZYVCreatePlayer() override;

  uint8_t* SkaterField(int field);
  uint8_t* GoalieField(int field);
  void NewPlayerValues();
  void MatchAnnouncer();
  // The page's bytes into the buffer's ratings for the position, and back.
  void RatingsToBuffer();
  void RatingsFromBuffer();
  void ClearRatings();

  int32_t editMode = 0;
  bool cloned = false;
  std::unique_ptr<CustomDataBrain> editor;
  CustomPlayerBuffer* block = nullptr;
  std::unique_ptr<LeagueTeamInfoReader> teams;
  CreatePlayerExtras extras;
};
