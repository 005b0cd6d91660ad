#pragma once
// The exhibition manager: the manager of single matches outside any season.
// It holds the settings object, supplies what the manager base leaves to the
// game mode (team lists, the statistics mode list) and adds the saved
// highlights, the demo, the league roster grid and the custom-team members
// (which do nothing in an exhibition). Pages reach every member by name.

#include "automation/manager_base.h"
#include "host/com/dispatch.h"

class CZYVSettings;

constexpr host::com::InterfaceId IID_IZYVManager = 0x5A590009;
// The exhibition interface's own id: the manager does not answer it (pages
// reach its members through IDispatch).
constexpr host::com::InterfaceId IID_IZYVExhManager = 0x5A59000F;

// The text of an error of adding a player to a created team (1..3); other
// values give a fixed text and S_FALSE.
host::com::HRESULT CustomTeamAddErrorMessage(int32_t errorValue, host::com::BSTR* message);

class ExhibitionManager final : public ManagerBase, public host::com::DispatchObject {
 public:
  using HRESULT = host::com::HRESULT;
  using BSTR = host::com::BSTR;
  using IDispatch = host::com::IDispatch;

  // A new manager with one reference and its settings object; null when
  // either cannot be made.
  static ExhibitionManager* Create();

  // E_NOTIMPL: the exhibition keeps no game settings of its own.
  HRESULT SaveGameSettings(IDispatch* gameData) override;
  HRESULT LoadGameSettings(IDispatch* gameData) override;
  // The held settings object's IZYVSettings (one reference for the caller).
  HRESULT get_SettingsInterface(IDispatch** settings) override;
  HRESULT FillTeamStatsGrid(int32_t view, int32_t data, int32_t mode, IDispatch* grid, int32_t year) override;
  HRESULT FillPlayerStatsGrid(int32_t team, int32_t position, int32_t type, int32_t mode, IDispatch* grid,
                              int32_t year) override;
  HRESULT GetStatsModeList(BSTR* list) override;
  HRESULT GetTeamList(BSTR* list) override;
  HRESULT GetManageableTeamList(BSTR* list) override;
  HRESULT GetPlayerStatsTeamList(BSTR* list) override;
  void HookC() override {}

  // IZYVManager members of the exhibition itself.
  HRESULT get_CurrentTeam(int32_t* team);
  HRESULT IsZero(int32_t* value);
  HRESULT TeamCanTrade(int32_t teamID, int32_t* canTrade);
  // The page's statistics fillers: the statistics year of an exhibition is 2002.
  HRESULT FillTeamStatsGridOfPage(int32_t view, int32_t data, int32_t mode, IDispatch* grid);
  HRESULT FillPlayerStatsGridOfPage(int32_t team, int32_t position, int32_t type, int32_t mode, IDispatch* grid);
  // The teams of the originator's league group, all-star and created teams
  // left out, the originator too, with "all" at the end.
  HRESULT GetTradePartnerTeamList(int32_t originatorTeamID, BSTR* list);
  // The page's proposal, carried out without being judged (acceptance check 0).
  HRESULT ProposeTradeOfPage(IDispatch* proposal, int32_t* tradeResult);
  HRESULT GetCustomTeamList(BSTR* list);

  // IZYVExhManager: saved highlights. The grid lists no files (there is no
  // lister of highlight files), so it stays empty.
  HRESULT InitViewHighlightsGrid(IDispatch* grid);
  HRESULT FillViewHighlightsGrid(IDispatch* grid);
  HRESULT RefreshViewHighlightsGrid(IDispatch* grid);
  // Loads the highlight file and, when it loaded, marks the set-up block as a
  // highlight start. S_OK either way.
  HRESULT LoadHighlight(BSTR highlight);
  // Deletes a highlight file ("ZYVSG%03d.HLT") of the user folder; E_FAIL for
  // any other name or a failed delete.
  HRESULT DeleteHighlight(BSTR highlight);
  // Attaches the match executor to the set-up block as the demo, hands the
  // set-up to the league and normalises the team names.
  HRESULT LoadDemo();
  // The league roster grid: columns, comparators and icons; its fill only
  // removes the rows.
  HRESULT InitLeagueRosterGrid(int32_t position, int32_t rating, IDispatch* grid);
  HRESULT FillLeagueRosterGrid(int32_t position, int32_t rating, IDispatch* grid);
  // Words 3569, 3570 and 3418 for the add errors 1 to 3; any other value
  // gives "Invalid error code!" and S_FALSE.
  HRESULT GetCustomTeamAddErrorMessage(int32_t errorValue, BSTR* message);
  // Custom teams: nothing happens (the members whose out value is not
  // written are answered by the dispatch table alone).
  HRESULT NothingForTeam(int32_t team, int32_t playerID, IDispatch* rosterStatus);
  HRESULT IgnoreNickName(int32_t teamID, BSTR name);
  HRESULT IgnoreCity(int32_t teamID, int32_t city);

  // The highlight-file load LoadHighlight calls (Highlight_LoadFile unless a
  // test gives another).
  using HighlightLoader = bool (*)(const char* name);
  void SetHighlightLoader(HighlightLoader loader) { loadHighlightFile = loader; }

 private:
  ExhibitionManager();
  ~ExhibitionManager() override;

  CZYVSettings* settings = nullptr;
  HighlightLoader loadHighlightFile;
};
