#pragma once
// The base of the managers and the create-team object: the shared column
// comparators and the team and player details the pages show, as page-object
// properties, list texts and grids. Every operation answers 0 on success and
// 1 (S_FALSE) where it says so.

#include <cstdint>

#include "host/com/com.h"

namespace host {
class IGridControl;
}
class LastWordComparator;
class PositionComparator;
class HeightComparator;
struct LeaguePlayerRecord;

// A stored rating (0..49) as the pages show it: rating + 50 within 50..99.
int32_t AttributeDisplayValue(int32_t rating);
// A player's morale as the pages show it: morale + 100 within 50..99.
int32_t MoraleDisplayValue(int32_t morale);

// The player's record; false when the league tables hold no such player.
bool ReadExistingPlayer(int32_t playerID, LeaguePlayerRecord* record);
// Whether the league tables hold the team (team indexes are bytes).
bool LeagueTeamExists(int32_t teamID);

constexpr int32_t ROOKIE_CONTEXT = 1000;
constexpr int32_t FREE_AGENT_TEAM = 10000;

class GridDataSource {
 public:
  GridDataSource();
  virtual ~GridDataSource();
  GridDataSource(const GridDataSource&) = delete;
  GridDataSource& operator=(const GridDataSource&) = delete;

  virtual int32_t GetTeamInfo(int32_t teamID, host::com::IDispatch* pageObject);
  // Writes "nTeamID" first; 1 when the team does not exist. History 0 reads
  // the current team (with its arena), else the shipped base row.
  virtual int32_t GetTeamInfoEx(int32_t teamID, int32_t history, host::com::IDispatch* pageObject);
  // A new BSTR of the player's full or short name; 1 (out untouched) when no
  // such player; a negative id leaves out untouched and answers 0.
  virtual int32_t GetPlayerFullName(int32_t playerID, host::com::BSTR* name);
  virtual int32_t GetPlayerShortName(int32_t playerID, host::com::BSTR* name);
  virtual int32_t GetPlayerInfo(int32_t playerID, host::com::IDispatch* pageObject);
  virtual int32_t GetPlayerInfoEx(int32_t teamContext, int32_t playerID, host::com::IDispatch* pageObject);
  // Columns, comparators and icons of the player list; S_FALSE when grid is
  // not a grid control.
  virtual int32_t InitPlayerListGrid(int32_t, int32_t, host::com::IDispatch* grid);
  virtual int32_t RefreshGrid(int32_t, int32_t, int32_t, host::com::IDispatch* grid);
  virtual int32_t GetPlayerPositionList(host::com::BSTR* list);
  virtual int32_t GetSkaterAttributeList(host::com::BSTR* list);
  virtual int32_t GetGoalieAttributeList(host::com::BSTR* list);
  virtual int32_t GetRosterLimits(int32_t, int32_t, host::com::IDispatch* pageObject);
  virtual int32_t InitPlayerProfileStatsGrid(int32_t position, host::com::IDispatch* grid);
  virtual int32_t FillPlayerProfileStatsGrid(int32_t playerID, int32_t mode, host::com::IDispatch* grid);

 protected:
  // The icon folder and the four player-kind pictures (hero, big shooter,
  // sniper, big hitter); the hero's picture follows the language.
  static void SetPlayerKindIcons(host::IGridControl* control);

  LastWordComparator* lastWord = nullptr;
  PositionComparator* position = nullptr;
  HeightComparator* height = nullptr;
};
