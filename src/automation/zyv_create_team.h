#pragma once
// The create-team object: the pages' editor of one created team over the
// created-data logic. It names, voices and staffs the team (three texts, the
// city, chant and horn sounds, the numbered team values and a roster of up
// to 40 players taken from the league's teams and the free agents), fills
// the created-teams grid and the roster candidate grids, and builds the
// choice lists of the page controls.

#include <cstdint>
#include <memory>

#include "automation/grid_data_source.h"
#include "host/com/dispatch.h"

constexpr host::com::InterfaceId IID_IZYVCreateTeam = 0x5A59000E;

class CustomDataBrain;
struct CustomTeamBuffer;

class CZYVCreateTeam final : public GridDataSource, public host::com::DispatchObject {
 public:
  using HRESULT = host::com::HRESULT;
  using BSTR = host::com::BSTR;
  using IDispatch = host::com::IDispatch;

  static constexpr int32_t kRosterIds = 40;
  // The texts' fields: a put keeps capacity - 1 characters.
  static constexpr int32_t kTextCapacity[3] = {30, 4, 38};

  // A new object with one reference, or null.
  static CZYVCreateTeam* Create();

  HRESULT Enter();
  HRESULT Exit();
  HRESULT Save(int32_t* errorCode);
  HRESULT Delete(int32_t teamID, int32_t* error);
  HRESULT Edit(int32_t teamID);
  HRESULT get_EditMode(int32_t* mode);
  HRESULT put_EditMode(int32_t mode);
  HRESULT InitImportTeamsGrid(IDispatch* grid);
  HRESULT InitCreatedTeamsGrid(IDispatch* grid);
  HRESULT FillCreatedTeamsGrid(IDispatch* grid);
  HRESULT GetCountryList(BSTR* list);
  HRESULT GetCityList(BSTR* list);
  HRESULT GetTeamList(int32_t league, BSTR* list);
  HRESULT GetNickNameList(BSTR* list);
  HRESULT GetChantList(BSTR* list);
  HRESULT GetGoalHornList(BSTR* list);
  HRESULT GetPeriodHornList(BSTR* list);
  // Text 0, 1 or 2 of the edited team; null for another field.
  HRESULT get_TeamString(int32_t field, BSTR* text);
  HRESULT put_TeamString(int32_t field, BSTR text);
  // Team value `code` as the page sees it; false (value untouched) for the
  // codes that read nothing.
  bool GetTeamData(int32_t code, int32_t* value) const;
  HRESULT put_TeamData(int32_t code, int32_t value);
  HRESULT InitLeagueRosterGrid(IDispatch* grid, int32_t showTeam);
  HRESULT FillLeagueRosterGrid(int32_t team, int32_t position, int32_t rating, IDispatch* grid);
  HRESULT FillCustomRosterGrid(int32_t position, int32_t rating, IDispatch* grid);
  HRESULT AddPlayerToCustomTeam(int32_t team, int32_t playerID, IDispatch* rosterStatus, int32_t errorVal);
  HRESULT GetCustomTeamAddErrorMessage(int32_t errorValue, BSTR* message);
  HRESULT RemovePlayerFromCustomTeam(int32_t team, int32_t playerID, IDispatch* rosterStatus);
  HRESULT GetTeamRosterStatus(IDispatch* rosterStatus);
  HRESULT SkaterAttributes(BSTR* list);
  HRESULT GoalieAttributes(BSTR* list);

  bool IsOpen() const { return block != nullptr; }
  CustomTeamBuffer* Block() const { return block; }
  CustomDataBrain* Editor() const { return editor.get(); }
  const int32_t* RosterIds() const { return rosterIds; }

 private:
  CZYVCreateTeam();
  ~CZYVCreateTeam() override;

  bool Open(const char* member) const;
  // The page fields kept beside the editor's block, from the block.
  void LoadTexts(int32_t createdTeam);
  bool Taken(int32_t playerID) const;
  // One candidate row of a roster grid; false when the filter leaves him out.
  bool AddCandidate(host::IGridControl* control, int32_t row, int32_t playerID, int32_t position,
                    int32_t rating) const;

  int32_t editMode = 0;
  int32_t rosterIds[kRosterIds];
  std::unique_ptr<CustomDataBrain> editor;
  CustomTeamBuffer* block = nullptr;
  char abbreviation[4] = {};
  char longName[38] = {};
  int32_t citySound = 0;
};
