#pragma once
// The base of the front end's managers: everything a page does with a team
// that does not depend on the game mode. Team names and ratings, strategies,
// lines, dressing, jerseys, captaincy, roster details and the roster grids.
// Every operation opens the team's roster brain for the call and commits
// before it returns; nothing is kept between calls. The virtual operations
// keep the class-table order of the managers (after the grid data source's).

#include <cstddef>
#include <cstdint>

#include "automation/grid_data_source.h"
#include "host/com/com.h"

class NumberComparator;
class LastWordComparator;
class PositionComparator;
class HeightComparator;
class ShortNameComparator;
class NoneLastComparator;
class LeadingNumberComparator;
class TextComparator;
class CZYVCreatePlayer;
class CZYVCreateTeam;

// The capacity of the folder and name buffers of FindFreeSaveFileName.
constexpr size_t SAVE_PATH_BYTES = 260;

// A page's line address (type 1..10, number and position counted from 1) as
// a line-slot kind and a place in it; false when the address names no place.
bool ManagerBase_LineSlot(int32_t lineType, int32_t lineNumber, int32_t linePosition, int32_t* kind, int32_t* place);

class ManagerBase : public GridDataSource {
 public:
  using HRESULT = host::com::HRESULT;
  using BSTR = host::com::BSTR;
  using IDispatch = host::com::IDispatch;

  ManagerBase();
  ~ManagerBase() override;

  // 16-21
  virtual HRESULT IsInPlayoffs(int32_t* out);
  virtual HRESULT ReportGame(IDispatch* gameStat);
  virtual HRESULT get_SettingsInterface(IDispatch** settings) = 0;
  virtual HRESULT SaveGameSettings(IDispatch* gameData) = 0;
  virtual HRESULT LoadGameSettings(IDispatch* gameData) = 0;
  virtual HRESULT Save();
  // 22-35: the team's strategy values, read and written through the team record.
  virtual HRESULT get_OffensivePressure(int32_t teamID, int32_t* value);
  virtual HRESULT put_OffensivePressure(int32_t teamID, int32_t value);
  virtual HRESULT get_OffensiveStrategy(int32_t teamID, int32_t line, int32_t* value);
  virtual HRESULT put_OffensiveStrategy(int32_t teamID, int32_t line, int32_t value);
  virtual HRESULT get_DefensivePressure(int32_t teamID, int32_t* value);
  virtual HRESULT put_DefensivePressure(int32_t teamID, int32_t value);
  virtual HRESULT get_DefensiveStrategy(int32_t teamID, int32_t* value);
  virtual HRESULT put_DefensiveStrategy(int32_t teamID, int32_t value);
  virtual HRESULT get_DefensiveForecheck(int32_t teamID, int32_t* value);
  virtual HRESULT put_DefensiveForecheck(int32_t teamID, int32_t value);
  virtual HRESULT get_PPStrategy(int32_t teamID, int32_t* value);
  virtual HRESULT put_PPStrategy(int32_t teamID, int32_t value);
  virtual HRESULT get_PKStrategy(int32_t teamID, int32_t* value);
  virtual HRESULT put_PKStrategy(int32_t teamID, int32_t value);
  // 36-43
  virtual HRESULT GetOffensiveStrategyList(BSTR* list);
  virtual HRESULT GetOffensiveQuickPlayList(BSTR* list);
  virtual HRESULT GetPPStrategyList(BSTR* list);
  virtual HRESULT GetPKStrategyList(BSTR* list);
  virtual HRESULT GetDefensiveStrategyList(BSTR* list);
  virtual HRESULT GetDefensiveQuickPlayList(BSTR* list);
  virtual HRESULT GetDefensiveForecheckList(BSTR* list);
  virtual HRESULT GetStrategyTypeList(BSTR* list);
  // 44-62
  virtual HRESULT ResetTeamStrategy(int32_t teamID);
  virtual HRESULT GetCameraTypeList(BSTR* list);
  virtual HRESULT GetControlIndicatorList(BSTR* list);
  virtual HRESULT InitTeamStatsGrid(IDispatch* grid);
  virtual HRESULT FillTeamStatsGrid(int32_t view, int32_t data, int32_t mode, IDispatch* grid, int32_t year) = 0;
  virtual HRESULT RefreshTeamStatsGrid(IDispatch* grid);
  virtual HRESULT SaveTeamStatsGrid(IDispatch* grid, BSTR* message);
  virtual HRESULT InitPlayerStatsGrid(int32_t position, IDispatch* grid);
  virtual HRESULT FillPlayerStatsGrid(int32_t team, int32_t position, int32_t type, int32_t mode, IDispatch* grid,
                                      int32_t year) = 0;
  virtual HRESULT RefreshPlayerStatsGrid(int32_t position, IDispatch* grid);
  virtual HRESULT SavePlayerStatsGrid(IDispatch* grid, BSTR* message);
  virtual HRESULT GetLeagueViewList(BSTR* list);
  virtual HRESULT GetConfDivList(int32_t view, BSTR* list);
  virtual HRESULT GetPlayerStatsTypeList(BSTR* list);
  virtual HRESULT GetStatsModeList(BSTR* list) = 0;
  virtual HRESULT GetRefTypeList(BSTR* list);
  virtual HRESULT GetRinkTypeList(BSTR* list);
  virtual HRESULT GetPlayoffFormatList(BSTR* list);
  virtual HRESULT GetSimLevelList(BSTR* list);
  // 63: the attribute list of a roster filter (3 goalies).
  virtual HRESULT GetAttributeList(int32_t position, BSTR* list);
  // 64-66: the line-editing grids.
  virtual HRESULT InitEditLinesRosterGrid(int32_t rating, int32_t isgoalie, IDispatch* grid);
  virtual HRESULT FillEditLinesRosterGrid(int32_t teamID, int32_t rating, int32_t isgoalie, IDispatch* grid);
  virtual HRESULT FillEditUndressedRosterGrid(int32_t teamID, int32_t rating, int32_t isgoalie, IDispatch* grid);
  // 67-74: lines. A bad address or roster position is refused (S_FALSE,
  // nothing written; LineEntry answers -1).
  virtual HRESULT ClearAllLines(int32_t teamID);
  virtual HRESULT BestLines(int32_t teamID);
  virtual HRESULT AutoFillLines(int32_t teamID);
  virtual HRESULT CheckLinesAreValid(int32_t teamID, int32_t* errorCode);
  virtual HRESULT LineEntry(int32_t teamID, int32_t lineType, int32_t lineNumber, int32_t linePosition,
                            int32_t* rosterID);
  virtual HRESULT ClearLineEntry(int32_t teamID, int32_t lineType, int32_t lineNumber, int32_t linePosition);
  virtual HRESULT ChangeLineEntry(int32_t teamID, int32_t lineType, int32_t lineNumber, int32_t linePosition,
                                  int32_t rosterID, BSTR* errorString);
  virtual HRESULT SwapLineEntry(int32_t teamID, int32_t typeA, int32_t numberA, int32_t positionA, int32_t typeB,
                                int32_t numberB, int32_t positionB, BSTR* errorString);
  // 75-81: roster choices and edits.
  virtual HRESULT GetIsDressedList(int32_t teamID, int32_t rosterID, BSTR* list);
  virtual HRESULT GetAvailableJerseyNumberList(int32_t teamID, int32_t rosterID, BSTR* list);
  virtual HRESULT GetCaptaincyList(int32_t teamID, int32_t rosterID, BSTR* list);
  virtual HRESULT EditLinesSetDressed(int32_t teamID, int32_t rosterID, int32_t state);
  virtual HRESULT EditLinesSetJerseyNumber(int32_t teamID, int32_t rosterID, int32_t number);
  virtual HRESULT EditLinesSetCaptaincy(int32_t teamID, int32_t rosterID, int32_t captaincy);
  virtual HRESULT GetTeamRosterStatus(int32_t teamID, IDispatch* page);
  // 82-85: the roster grid.
  virtual HRESULT SaveViewRosterStatsGrid(IDispatch* grid, BSTR* message);
  virtual HRESULT InitRosterGrid(int32_t position, IDispatch* grid);
  virtual HRESULT FillRosterGrid(int32_t teamID, int32_t position, IDispatch* grid);
  virtual HRESULT RefreshRosterGrid(int32_t position, IDispatch* grid);
  // 86-92
  virtual HRESULT GetTeamList(BSTR* list) = 0;
  virtual HRESULT GetManageableTeamList(BSTR* list) = 0;
  virtual HRESULT GetAggregateTeamOptionsList(int32_t withAllTeams, int32_t withAllStarTeams, int32_t withAllZYVTeams,
                                              int32_t withAllIntlTeams, BSTR* list);
  virtual HRESULT GetPlayerStatsTeamList(BSTR* list);
  virtual HRESULT GetSkillLevelList(BSTR* list);
  virtual HRESULT GetTieBreakList(BSTR* list);
  virtual HRESULT GetMinorPenaltyList(BSTR* list);
  // 93-99: roster details, team names, ratings and performance.
  virtual HRESULT GetPlayerRosterInfo(int32_t teamID, int32_t rosterID, IDispatch* page);
  virtual HRESULT GetRosterID(int32_t teamID, int32_t playerID, int32_t* position);
  virtual HRESULT GetTeamFullName(int32_t teamID, BSTR* name);
  virtual HRESULT GetTeamShortName(int32_t teamID, BSTR* name);
  virtual HRESULT GetTeamAbbreviation(int32_t teamID, BSTR* abbreviation);
  virtual HRESULT GetTeamOverall(int32_t teamID, int32_t* value);
  virtual HRESULT GetTeamPerformance(int32_t teamID, IDispatch* page);
  // 100-106: trade grids.
  virtual HRESULT InitTradeRosterGrid(int32_t type, int32_t rating, IDispatch* grid);
  virtual HRESULT FillTradeGridPlayerRow(int32_t row, int32_t teamID, int32_t playerID, int32_t type, int32_t rating,
                                         IDispatch* grid, int32_t rosterID);
  virtual HRESULT FillTradeGridDraftRow(int32_t row, int32_t round, int32_t pick, IDispatch* grid);
  virtual HRESULT FillTradeRosterGrid(int32_t teamID, int32_t type, int32_t rating, IDispatch* grid);
  virtual HRESULT FillTradeGridFreeAgentRows(int32_t type, int32_t rating, IDispatch* grid);
  virtual HRESULT FillTradeGridRosterRows(int32_t teamID, int32_t type, int32_t rating, IDispatch* grid);
  virtual HRESULT GetPlayerTypeList(BSTR* list);
  // 107-109
  virtual HRESULT get_CreatePlayerInterface(IDispatch** out);
  virtual HRESULT get_CreateTeamInterface(IDispatch** out);
  virtual HRESULT GetAllstarFormatList(BSTR* list);
  // 110-113: hooks of the concrete managers.
  virtual int32_t HookA();
  virtual int32_t HookB();
  virtual void HookC() = 0;
  virtual void HookD();
  // The trade page's proposal (the page object of two sides, three item slots
  // each): between two teams through the trade brain, whose acceptance check
  // is set to acceptanceCheck for it; between a team and the free-agent pool
  // as signings and releases. tradeResult: 0 done, 1 or 2 the roster cannot
  // lose a skater or goalie, 5 the roster is full, 9 refused (a pick with the
  // pool, the pool full, a proposal naming no real team, pick or player), or
  // the trade brain's answer. Always S_OK.
  HRESULT ProposeTrade(IDispatch* proposal, int32_t* tradeResult, int32_t acceptanceCheck);
  // 114, 115: save-file naming and the referee and rink list. The folder
  // (made when missing) is the user folder's statistics folder; the name is
  // the first of the kind's 99 numbered names (kind 0 teams, 1 players) that
  // is not a file yet: S_OK, or S_FALSE when all are. Both buffers hold
  // SAVE_PATH_BYTES.
  virtual HRESULT FindFreeSaveFileName(int32_t kind, char* folder, char* name);
  virtual HRESULT GetRefereeRinkList(BSTR* list);

 protected:
  NumberComparator* numberComparator = nullptr;
  LastWordComparator* lastWordComparator = nullptr;
  PositionComparator* positionComparator = nullptr;
  HeightComparator* heightComparator = nullptr;
  ShortNameComparator* shortNameComparator = nullptr;
  NoneLastComparator* noneLastComparator = nullptr;
  LeadingNumberComparator* leadingNumberComparator = nullptr;
  TextComparator* textComparator = nullptr;
  CZYVCreatePlayer* createPlayer = nullptr;
  CZYVCreateTeam* createTeam = nullptr;

 private:
  HRESULT GetStrategy(int32_t teamID, int32_t which, int32_t* value);
  HRESULT PutStrategy(int32_t teamID, int32_t which, int32_t value);
  // Writes the grid to the kind's next free file; the message says where, or
  // why not (S_FALSE).
  HRESULT SaveGrid(int32_t kind, IDispatch* grid, BSTR* message);
  HRESULT FillLinesGrid(int32_t teamID, int32_t rating, int32_t isgoalie, IDispatch* grid, bool undressedOnly);
};
