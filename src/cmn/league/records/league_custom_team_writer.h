#pragma once
// Teams and players the user creates, kept outside any league: a team is a
// CTEA row with a TEAM link (table kind 1) and an ETST strategy row; a player
// is a CPBT bio, a CPAI or CGAI ratings row sharing its index, and a PLAY link
// (LPLA while a league is active). The editor's values become table values on
// the way in.

#include <cstdint>

#include "cmn/league/records/league_reader_writer.h"

// A team as the created-data editor hands it over.
struct LeagueTeamEditRecord {
  int32_t id;  // the CTEA index on insert and delete, the TEAM index on update
  char name[30];
  char abbreviation[8];
  int32_t league;
  int32_t art;
  int32_t homeColour;  // HBAK + 100
  int32_t awayColour;  // ABAK + 100
  int32_t audi;
  int32_t templateTeam;  // the TEAM index whose strategy a new team copies
};

constexpr int LEAGUE_SKATER_SLIDERS = 22;
constexpr int LEAGUE_GOALIE_SLIDERS = 12;

// A player as the created-data editor hands it over, in real units.
struct LeaguePlayerEditRecord {
  int32_t playerIndex;
  char lastName[20];
  char firstName[20];
  char city[20];
  int32_t birthPlace;
  int32_t birthDay;
  int32_t birthMonth;
  int32_t birthYear;
  int32_t position;  // LEAGUE_POSITION_GOALIE for a goalie
  int32_t hand;
  int32_t jersey;
  int32_t audi;
  int32_t art;
  int32_t skin;
  int32_t height;  // inches
  int32_t weight;  // pounds
  // Skaters.
  int32_t helmetBrand;
  int32_t visor;
  int32_t stick;
  int32_t skates;
  // Goalies.
  int32_t cage;
  int32_t neckGuard;
  int32_t goalieStick;
  uint8_t skater[LEAGUE_SKATER_SLIDERS];  // S0 .. S21
  uint8_t goalie[LEAGUE_GOALIE_SLIDERS];  // G0 .. G11
};

// The editor's sliders of a player from rating positions 1..23 held in
// slider units (the inverted columns' sliders as they are, the others as the
// ratings): each slider takes the rating of the column it feeds.
void LeagueCustomTeamWriter_SlidersFromRatings(const uint8_t* ratings, bool goalie, LeaguePlayerEditRecord* out);

// The first PLAY index of created players outside a league.
constexpr int32_t LEAGUE_CREATED_PLAY_BASE = 1000;

class LeagueCustomTeamWriter : public LeagueReaderWriterMixin {
 public:
  // The new TEAM index; record.id becomes the new CTEA index.
  int32_t InsertTeam(LeagueTeamEditRecord* record);
  // False when the team is not a created one or no row changed.
  bool UpdateTeam(const LeagueTeamEditRecord& record);
  // Deletes the CTEA row and, when a TEAM row links to it, that link and its strategy.
  bool DeleteTeam(const LeagueTeamEditRecord& record);
  // Links the created team id from the first free TEAM index; that index.
  int32_t InsertTeamLink(int32_t id);

  // Link, bio and ratings of a new player; index becomes its CPBT index.
  // False, before any row is written, when a created table is full.
  bool InsertPlayer(const LeaguePlayerEditRecord& record, int32_t* index);
  // Bio, then (when that matched) ratings of the created player the index links to.
  bool UpdatePlayer(const LeaguePlayerEditRecord& record, int32_t index);
  // Removes the player's link, bio and ratings rows.
  bool DeletePlayer(const LeaguePlayerEditRecord& record);
  // A PLAY (LPLA in a league) row linking the created id; id becomes the new player index.
  bool InsertPlayerLink(int32_t* id, const LeaguePlayerEditRecord& record);

 private:
  // The largest INDX of a table (statement code) plus one, 0 when it is empty.
  int32_t NextIndex(const char* table);
};
