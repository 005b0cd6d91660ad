#pragma once
// The data behind the create-player and create-team pages: one editing state
// with a player buffer, a team buffer and the created team's roster, loaded
// from and saved to the created-data rows through the league writers.

#include <cstdint>
#include <memory>

#include "cmn/league/records/league_custom_team_writer.h"
#include "cmn/league/records/league_player_record.h"
#include "cmn/league/records/league_team_info_reader.h"

// Status answers.
enum CustomDataStatus : int32_t {
  CUSTOM_OK = 0,
  CUSTOM_TOO_FEW_SKATERS = 1,
  CUSTOM_TOO_FEW_GOALIES = 2,
  CUSTOM_ROSTER_FULL = 3,
  CUSTOM_ROWS_NOT_WRITTEN = 4,
  CUSTOM_NAME_TAKEN = 6,
  CUSTOM_ROSTER_NOT_REMOVED = 7,
  CUSTOM_NOT_FREE_AGENT = 8,
  CUSTOM_UNKNOWN_KIND = 9,
  CUSTOM_NO_OUTPUT = 10,
};

constexpr int32_t CUSTOM_NAME_CHARS = 20;
constexpr int32_t CUSTOM_ROSTER_PLAYERS = 40;
constexpr int32_t CUSTOM_TEAM_VALUES = 25;
constexpr int32_t CUSTOM_MIN_SKATERS = 18;
constexpr int32_t CUSTOM_MIN_GOALIES = 2;

// The player being created or edited.
struct CustomPlayerBuffer {
  int32_t playerId;
  char firstName[CUSTOM_NAME_CHARS];
  char lastName[CUSTOM_NAME_CHARS];
  char city[CUSTOM_NAME_CHARS];
  int16_t nationality;
  uint8_t birthDay, birthMonth;
  int32_t birthYear;
  uint8_t position;
  uint8_t attribute;
  uint8_t jersey;
  int32_t teamId;
  uint8_t freeAgent;
  int16_t announcer;  // a prefabricated name's sound id
  int16_t headKey;
  int16_t headValue;
  uint8_t height;   // inches
  int16_t weight;   // pounds
  uint8_t ratings[LEAGUE_PLAYER_RATING_COUNT];  // rating elements 1..23, as entered
  uint8_t editing;
};

// The team being created or edited.
struct CustomTeamBuffer {
  int32_t teamId;
  char name[CUSTOM_NAME_CHARS + 10];
  char city[CUSTOM_NAME_CHARS + 10];
  int32_t values[CUSTOM_TEAM_VALUES + 1];  // kinds 1..25
  uint8_t options[2];
  uint8_t editing;
};

struct CustomRosterEntry {
  int32_t playerId;
  LeaguePlayerRecord record;
  uint8_t status;
};

class CustomDataBrain {
 public:
  CustomDataBrain();
  ~CustomDataBrain();
  CustomDataBrain(const CustomDataBrain&) = delete;
  CustomDataBrain& operator=(const CustomDataBrain&) = delete;

  // Clears the block, then ResetTeam and ClearPlayer.
  void Init();
  void FreeBuffers();

  // New-player defaults, drawn where the pages draw them.
  void ClearPlayer();
  // As ClearPlayer, keeping the position and the free-agent flag; nationality 0.
  void ResetPlayer();
  // Player buffer values (see CustomDataStatus for the answers).
  int32_t GetPlayerValue(int32_t kind, int32_t* out) const;
  int32_t GetPlayerByteField(int32_t kind, int32_t* out) const;
  // 6 when the buffer's names already name a player, else 0.
  int32_t FindPlayerIdByName() const;
  // The bio and ratings of the player the buffer's names name, into the
  // buffer (names cut to the buffer and terminated); false when none.
  bool ClonePlayer();
  // The created players, loaded for the page's list; their count.
  int32_t EnterPlayer();
  int32_t CreatedPlayerCount() const { return createdCount; }
  // Of created player n: 0 first name, 1 last name (texts), 2 jersey, 3
  // position (numbers); false outside the list or for another kind.
  bool GetCreatedPlayerField(int32_t n, int32_t kind, const char** text, int32_t* number) const;
  // Created player n into the buffer (the skater's injury and penalty
  // ratings as (50 - value) / 3), his team or the free-agent flag; editing set.
  bool EditPlayer(int32_t n);
  // A new player's rows (4 when refused), then his team's roster and lines,
  // or the free-agent list.
  int32_t SavePlayer();
  // The edited player's rows updated (4 when refused), his team's roster and
  // lines refreshed; editing cleared.
  int32_t SavePlayerRows();
  // Created player n's rows, when he is a free agent (8 otherwise).
  int32_t DeletePlayer(int32_t n);
  // The overall of the buffer's position and ratings and its salary.
  void ComputeSalaryAndOverall(int32_t* overall, int32_t* salary) const;

  // New-team defaults.
  void ResetTeam();
  int32_t GetTeamValue(int32_t kind, int32_t* out) const;
  int32_t SetTeamValue(int32_t kind, int32_t value);
  // Appends a player with his record; 3 when 40 are there.
  int32_t AddPlayerToCustomTeam(int32_t playerId);
  // Removes him, closing the gap; false when he is not on the roster.
  bool RemovePlayerFromCustomTeam(int32_t playerId);
  bool GetCustomRosterEntry(int32_t n, int32_t* id, LeaguePlayerRecord* record) const;
  // The roster's players at a playing position 0..4.
  int32_t GetTeamRosterStatus(int32_t position) const;
  // The created teams, loaded for the page's list; their count.
  int32_t EnterTeam();
  int32_t CreatedTeamCount() const { return createdTeamCount; }
  // Of created team n: kinds 0 and 2 its name, 1 its abbreviation, 3 its
  // short name; false outside the list or for another kind.
  bool GetCreatedTeamText(int32_t n, int32_t kind, const char** out) const;
  // Created team n and its roster into the team buffer; editing set.
  bool EditTeam(int32_t n);
  // The edited team's rows and its roster rows (7 when those stay); its
  // players become free agents.
  int32_t DeleteTeam();
  // UpdateTeam while editing, else InsertTeam.
  int32_t SaveTeam();
  // Each needs 18 skaters (1) and 2 goalies (2) before anything is written;
  // then the team row, its arena row and its roster, and the team's lines.
  int32_t InsertTeam();
  int32_t UpdateTeam();

  CustomPlayerBuffer& Player() { return *player; }
  CustomTeamBuffer& Team() { return *team; }
  int32_t RosterSize() const { return rosterCount; }

 private:
  // The checks, then the arena, roster and lines of the team written.
  int32_t CheckRoster() const;
  int32_t WriteTeamRows();
  void FillFromRecord(const LeaguePlayerRecord& record);
  // The buffer as the created-data writer takes it.
  LeaguePlayerEditRecord EditRecord() const;
  // The buffer's ratings as the record's rating positions.
  void RatingsToRecord(LeaguePlayerRecord* record) const;

  std::unique_ptr<CustomPlayerBuffer> player;
  std::unique_ptr<CustomTeamBuffer> team;
  std::unique_ptr<CustomRosterEntry[]> roster;
  std::unique_ptr<LeaguePlayerRecord[]> created;
  std::unique_ptr<LeagueTeamRecord[]> createdTeams;
  int32_t createdTeamCount = 0;
  int32_t createdCount = 0;
  int32_t rosterCount = 0;
  int32_t goalies = 0, skaters = 0;
  int32_t byPosition[5] = {};
};
