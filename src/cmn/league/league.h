#pragma once
// The league object: the base of every season mode. It carries the league's
// calendar position (its date interface), its news, its team selection, and
// the operations that load, save and close a league; the season modes derive
// from it and provide the schedule, the calendar actions and the league file.

#include <cstdint>
#include <string>

#include "cmn/league/records/league_state_values.h"

class CWorkQueue;
class IGameExecutor;
class IGameSettings;
class IGameTeams;
class ILeagueMatchSetUp;
class LeagueNews;
class LeagueTeamStructure;
class NamedValueList;
struct LeagueSettings;
struct LeagueTeamSelection;

// The league's calendar position: season year (the year the season starts
// in), current day and last day (16-bit day numbers of the calendar date
// helpers, months counted from 0) and the calendar kind of the league type.
class LeagueDateInterface {
 public:
  LeagueDateInterface();
  virtual ~LeagueDateInterface() = default;

  // Queues a day's tasks on a task list.
  virtual void QueueDayTasks(uint16_t date, CWorkQueue* list) = 0;
  virtual void OnDayStart(uint16_t date, CWorkQueue* list) = 0;
  virtual void GenerateSchedule() = 0;
  // Generates the schedule and calendar of the season whose first game falls
  // in the calendar year given; may add tasks to the list.
  virtual void GenerateScheduleAndCalendar(int32_t year, CWorkQueue* list) = 0;
  virtual int32_t GetCalendarKind() = 0;

  // The day of schedule row 0: its month and day in the season year, or the
  // year after for months 0 to 7 (January to August).
  void GetFirstGameDay(uint16_t* day);
  // State 0 = current day, state 19 = season year.
  void SaveDate();
  // Reads them back (a missing day keeps the current day, a missing year
  // gives 2003); the last day is 6 October of the year after the first game.
  void LoadDate();
  // The current day becomes the first game's day.
  void Reset();
  // Reset, then the season's schedule and calendar and the first day's tasks,
  // run to completion on a task list of 8 places; false without memory.
  bool Initialise();

  int32_t calendarKind = 1;
  int32_t daysInYear = 0;
  int32_t seasonYear = LEAGUE_FIRST_SEASON_YEAR;
  uint16_t currentDay = 0;
  uint16_t lastDay = 0;
};

constexpr int LEAGUE_MAX_TEAMS = 30;

// What a schedule row gives a match: the two teams, the seed (the tick count
// when it was asked), the mode's flag, its competition code and the game kind
// (5 a regular-season game, 6 to 9 playoff rounds 1 to 4; 0 leaves the
// match's kind unset).
constexpr int32_t LEAGUE_GAME_KIND_REGULAR = 5;
constexpr int32_t LEAGUE_GAME_KIND_FINAL = LEAGUE_GAME_KIND_REGULAR + 4;
inline bool League_IsPlayoffGameKind(int32_t kind) {
  return kind > LEAGUE_GAME_KIND_REGULAR && kind <= LEAGUE_GAME_KIND_FINAL;
}
struct LeagueGameDescriptor {
  int32_t home = 0;
  int32_t away = 0;
  int32_t seed = 0;
  int32_t flag = 0;
  int32_t competition = 0;
  int32_t gameKind = 0;
};

// What a finished match's result is posted with: the home team, its arena's
// flag (twice), the period value and the strength factor.
struct LeagueTeamDescriptor {
  int32_t homeTeam = 0;
  int32_t arenaFlag = 0;
  uint8_t arenaFlagCopy = 0;
  int32_t periodValue = 0;
  float strength = 1.0f;
};

// Season phases (league state value 2).
enum LeaguePhase : int32_t {
  LEAGUE_PHASE_NONE = 0,
  LEAGUE_PHASE_REGULAR_SEASON = 1,
  LEAGUE_PHASE_REGULAR_SEASON_OVER = 2,
  LEAGUE_PHASE_PLAYOFFS = 3,
  LEAGUE_PHASE_SEASON_OVER = 7,
};
// Games a team plays in a regular season unless its settings say otherwise.
constexpr int32_t LEAGUE_DEFAULT_SCHEDULE_LENGTH = 82;

class League : public LeagueDateInterface {
 public:
  League();
  ~League() override;
  League(const League&) = delete;
  League& operator=(const League&) = delete;

  // The league type 1 to 8.
  virtual int32_t GetLeagueType() const = 0;
  // True for every season mode; the created-data object answers false.
  virtual bool IsActiveLeague() const { return true; }
  // The league itself; none for the created-data object.
  virtual League* AsSeason() { return this; }
  virtual bool IsFranchise() const { return false; }
  virtual League* AsFranchise() { return nullptr; }

  // Takes the name when one is given, then Load; true on success.
  virtual bool LoadLeague(const char* name);
  virtual bool SaveLeague() { return Save(); }
  virtual void Shutdown() { Close(); }
  // The league file, its news, its state and FinishLoad, stopping at the first
  // false; the statistics indexes and the trade brain are made in any case.
  virtual bool Load();
  // News, state, PrepareSave and the league file, stopping at the first false.
  virtual bool Save();
  // Drops the statistics indexes, the trade brain and the manager's league mode.
  virtual void Close();
  // Date (states 0, 19), team count (23), user teams (3), playoff round (1),
  // state value 2 and schedule length (24); true.
  virtual bool SaveState();
  // Reads them back: the first state-23 entries (at most 30) as computer teams
  // 0, 1, ..., then the user-team mask; missing values keep their defaults.
  virtual bool LoadState();
  // The league file named by the league's name; true on success.
  virtual bool LoadLeagueFile() = 0;
  virtual bool SaveLeagueFile() = 0;
  // The calendar handler: a calendar period type active on a day.
  virtual void OnCalendarEvent(int32_t periodType) = 0;
  // Simulates a scheduled game by its index; true when it was played.
  virtual bool SimulateGame(int32_t game);

  // The games of the day, then the calendar periods active on it.
  void QueueDayTasks(uint16_t date, CWorkQueue* list) override;

  // State 3 from the computer flags of the team entries (bit i for a
  // user-controlled entry i), and back: a missing state makes every entry a
  // computer team.
  void SaveUserTeamMask();
  void LoadUserTeamMask();
  // The value of the season's current calendar period (none: 0).
  virtual int32_t GetCurrentPeriodValue() { return 0; }

  // A new league in the database from its settings, saved and loaded back under
  // the name (none keeps the league's name); true.
  bool CreateFromSettings(const char* leagueName, const LeagueSettings& settings);
  // The new league's table choices for the database manager: the schedule
  // length and user team from the settings, then WriteSettings.
  virtual void CollectNewLeagueTables(NamedValueList* list, const LeagueSettings& settings);
  // The league's database settings: "MODE" (DatabaseMode), "SCHEDULE LENGTH"
  // and "USER TEAM".
  virtual void WriteSettings(NamedValueList* list) const;
  // Reads "SCHEDULE LENGTH" and "USER TEAM" back; a missing one keeps its value.
  virtual void ReadSettings(const NamedValueList& list);
  // The database's league mode of the league type (1: a season of the main
  // league's teams with its schedule by length).
  virtual int32_t DatabaseMode() const { return 1; }
  // The schedule length the league plays, from its settings.
  virtual int32_t ScheduleLengthFor(const LeagueSettings& settings) const;
  // The season mode's own set-up from the settings.
  virtual void SetUpSeason(const LeagueSettings&) {}
  virtual bool ManagesContracts() const { return false; }
  virtual bool FinishLoad() { return true; }
  virtual bool PrepareSave() { return true; }
  // The league teams 0 .. n-1 from the selected teams and their shipped rosters.
  void SetUpTeamsFromRosters(const LeagueTeamSelection& selection);
  // The league teams and players from the league team table.
  void SetUpTeamsFromCustomRosters(const LeagueTeamSelection& selection);

  // Folds a played game into the standings, statistics, per-game rows,
  // conditions and news once; AfterGameRecorded follows whenever the game's
  // statistics are valid.
  void RecordGameResult(IGameExecutor* executor);
  virtual void RecordPlayedGame(IGameExecutor* executor) { RecordGameResult(executor); }
  virtual void AfterGameRecorded(IGameExecutor*) {}
  // The match set-up of a schedule row: the descriptor's values (0 row, 1
  // seed, 2 competition, 3 game kind), the rules, team value 10 of both sides
  // from the descriptor's flag, then each side's values and its team.
  void SetUpGame(IGameExecutor* game, int32_t row);
  virtual void GetGameDescriptor(int32_t row, LeagueGameDescriptor* out);
  virtual void GetTeamDescriptor(IGameExecutor* game, LeagueTeamDescriptor* out);
  // The 13 rule levels and the 31 tweak levels of the league into the match.
  void ApplyRulesToGame(IGameSettings* settings);
  // Team values 11 (arena kind above 1), 3, 12, 13 and 14 of a side.
  virtual void SetUpGameTeam(IGameTeams* teams, int side, int32_t arenaKind);
  // A side's team values, names and team numbers, its roster (skaters
  // numbered from 0, goalies from 18, undressed players -1) and its lines;
  // lines that do not pass the roster check are rebuilt first.
  void LoadTeamIntoGame(IGameTeams* teams, int side, int32_t team);
  // Takes a finished match back: strength factor, arena values (with stats),
  // match settings 8 to 10, the game's statistics (with stats) and the
  // goalie credit; the match's final status.
  int32_t PostGameResult(IGameExecutor* game, bool withStats);
  void RecordPlayedGameForward(IGameExecutor* game) { RecordPlayedGame(game); }
  // The game's rows (RecordGameResult), then FinishGame.
  void WriteGameStats(IGameExecutor* game);
  // The mode's figures for a match just recorded (games left, round check).
  virtual void FinishGame(IGameExecutor*) {}
  // Games of a playoff series in a round; 0 where the mode plays none.
  virtual int32_t GetSeriesLength(int32_t) const { return 0; }
  // 0 the whole league, 1 to 4 the playoff rounds' trees; null without one.
  virtual const LeagueTeamStructure* GetStructure(int32_t) { return nullptr; }
  // The team and player statistics kinds a game is recorded and set up with:
  // both 0 while the playoff round is 0, both 1 in rounds 1 to 4; any other
  // round leaves them.
  virtual void GetPlayoffFlags(int32_t* a, int32_t* b) const;
  virtual bool HasFinances() const { return false; }
  virtual int32_t GetSeasonCount() const { return 1; }
  // The playoff series bookkeeping of a playoff match.
  virtual void SetGameSeriesInfo(IGameExecutor*) {}
  // Hands the league's figures of the season year to a league game's set-up:
  // players' year and career statistics of the phase's kind, the leading
  // scorers, the standings values of this year and the last.
  void FillMatchContext(ILeagueMatchSetUp* setUp);
  virtual void AfterMatchContext(ILeagueMatchSetUp*) {}
  // A condition kind outside 0 to 6 adds a condition news item; 0 to 6 removes
  // the player's first one.
  void PostConditionNews(uint16_t date, int32_t team, int32_t player, int32_t kind, int32_t days);

  // True when team is one of the first team-count entries and user-controlled.
  bool IsUserTeam(int32_t team) const;
  virtual bool IsComputerTeam(int32_t team) const { return !IsUserTeam(team); }

  const std::string& Name() const { return name; }
  void SetName(const char* text) { name = text ? text : ""; }
  LeagueNews* News() { return news; }

  // League state value 2: a LeaguePhase.
  int32_t phase = LEAGUE_PHASE_NONE;
  int32_t playoffRound = -1;
  // Games a team plays in the regular season (league state 24) and the first
  // user-controlled team entry at creation.
  int32_t scheduleLength = LEAGUE_DEFAULT_SCHEDULE_LENGTH;
  int32_t userTeam = 0;
  int32_t teamCount = 0;
  int32_t teams[LEAGUE_MAX_TEAMS] = {};
  int32_t computerFlags[LEAGUE_MAX_TEAMS] = {};

 private:
  // Team entries 0 .. count-1 (at most LEAGUE_MAX_TEAMS), each its own team;
  // the first flagCount take their computer flags from flags, the rest are
  // computer teams.
  void SetTeamEntries(int32_t count, const int32_t* flags, int32_t flagCount);

  LeagueNews* news = nullptr;
  std::string name;
};
