#pragma once
// Game executors: the objects through which the program sets up one match and
// reads its outcome. The set-up lives in the global set-up block; the
// executor reads and writes it by kind numbers through five interfaces, and
// embeds the statistics and results objects. A team argument is 0 for the
// home team and 1 for the away team; any other value counts as 0. Options out
// of range are ignored by setters and read as 0.

#include <cstdint>

#include "cmn/gameinterface/game_stats.h"

class IGameSettings;
class IGameSession;
class IGameStrings;
class IGameTeams;

class IGameExecutor {
 public:
  // Resets the set-up block and clears the ready flag.
  virtual void ResetSetup() = 0;
  // 0 saved-file number, 1 match seed, 2 game type 1-6, 3 game mode 1-10; a
  // stored type or mode out of range reads as the option's type number.
  virtual int32_t GetModeOption(int type) = 0;
  virtual void SetModeOption(int type, int32_t value) = 0;
  virtual void SetReady() = 0;
  virtual void ClearReady() = 0;
  // Prepares the team names for the match.
  virtual void Execute() = 0;
  virtual IGameSettings* GetSettings() = 0;
  virtual IGameTeams* GetTeams() = 0;
  virtual IGameSession* GetSession() = 0;
  virtual IGameStats* GetStats() = 0;
  virtual IGameStrings* GetStrings() = 0;
  virtual IGameResults* GetResults() = 0;
  // The schedule row of the league game set up in the executor; -1 when none.
  virtual int32_t GetGameIndex() { return -1; }
  virtual void SetGameIndex(int32_t) {}
  virtual ~IGameExecutor() = default;
};

class IGameSettings {
 public:
  // The rules settings word, types 0 to 12.
  virtual int32_t GetRuleOption(int type) = 0;
  virtual void SetRuleOption(int type, int32_t value) = 0;
  // The 31 slider nibbles, indexes 0 to 30.
  virtual int32_t GetSlider(int index) = 0;
  virtual void SetSlider(int index, int32_t value) = 0;

 protected:
  ~IGameSettings() = default;
};

// Session hooks that no caller relies on: no-ops and constants.
class IGameSession {
 public:
  virtual void SessionNotify(int32_t a, int32_t b, int32_t c) = 0;
  virtual int32_t SessionValue() = 0;  // 9
  virtual void SessionSignal(int32_t a, int32_t b, int32_t c) = 0;
  virtual int32_t SessionState() = 0;  // -1

 protected:
  ~IGameSession() = default;
};

class IGameStrings {
 public:
  // which 0: the arena name (34 bytes), 1: the city name (20); other values
  // read as null and write nothing. A text is cut to its field.
  virtual const char* GetVenueText(int which) = 0;
  virtual void SetVenueText(int which, const char* text) = 0;
  // 23 byte options; the byte comes back with bits 8 and up of the index, an
  // index above 22 comes back with its low 8 bits cleared.
  virtual int32_t GetByteOption(int32_t index) = 0;
  virtual void SetByteOption(int32_t index, int32_t value) = 0;
  virtual float GetFloatOption() = 0;
  virtual void SetFloatOption(float value) = 0;
  virtual int32_t GetOption16() = 0;
  virtual void SetOption16(int32_t value) = 0;
  // The city picture number ("city%02d.jpg").
  virtual int32_t GetCityPicture() = 0;
  virtual void SetCityPicture(int32_t value) = 0;

 protected:
  ~IGameStrings() = default;
};

// The line-slot lists of a team record, in the interface's slot order. The
// first six have groups (lines, pairs, units); the last four are single lists.
enum LineSlotList : int {
  LINESLOT_FORWARDS,      // four lines of 3
  LINESLOT_DEFENCE,       // three pairs of 2
  LINESLOT_UNITS_OF_5,    // two units of 5
  LINESLOT_UNITS_OF_4,    // two units of 4
  LINESLOT_UNITS_OF_4B,   // two more units of 4
  LINESLOT_UNITS_OF_3,    // two units of 3
  LINESLOT_GOALIES,       // the goalie in net, then the backup
  LINESLOT_LIST_OF_2,
  LINESLOT_LIST_OF_9,
  LINESLOT_LIST_OF_5,
  LINESLOT_LISTS
};
constexpr int LINESLOT_GROUPED_LISTS = LINESLOT_GOALIES;

struct LineSlotShape {
  uint16_t offset;  // in the team record
  uint8_t groups;
  uint8_t positions;
};
// Where each list lies in a team record and how many groups and positions it has.
LineSlotShape LINESLOT_Shape(int list);

constexpr int GAMETEAMS_TEAM_KINDS = 15;
constexpr int GAMETEAMS_LINE_KINDS = 20;
constexpr int GAMETEAMS_PLAYER_KINDS = 18;
constexpr int GAMETEAMS_RATING_KINDS = 27;
constexpr int GAMETEAMS_TRAIT_KINDS = 26;
constexpr int GAMESETTINGS_RULE_KINDS = 13;
constexpr int GAMESETTINGS_SLIDERS = 31;

class IGameTeams {
 public:
  // Kinds 0 to 14; kind 10 is the executor's own value.
  virtual int32_t GetTeamOption(int team, int kind) = 0;
  virtual void SetTeamOption(int team, int kind, int32_t value) = 0;
  // Twenty 3-bit fields, kinds 0 to 19.
  virtual int32_t GetLineOption(int team, int kind) = 0;
  virtual void SetLineOption(int team, int kind, int32_t value) = 0;
  // 0 full name (28 bytes), 1 name (22), 2 second name (20), 3 abbreviation (8).
  virtual const char* GetTeamText(int team, int kind) = 0;
  virtual void SetTeamText(int team, int kind, const char* text) = 0;
  // player 0 to 19 of the team; kinds 0 to 17.
  virtual int32_t GetPlayerOption(int team, int kind, int player) = 0;
  virtual void SetPlayerOption(int team, int kind, int player, int32_t value) = 0;
  // which 0 first name, 1 last name (16 bytes each).
  virtual const char* GetPlayerText(int team, int which, int player) = 0;
  virtual void SetPlayerText(int team, int which, int player, const char* text) = 0;
  // The rating words as ratings (kinds 0 to 26) or as traits (kinds 0 to 25).
  virtual int32_t GetPlayerRating(int team, int kind, int player) = 0;
  virtual void SetPlayerRating(int team, int kind, int player, int32_t value) = 0;
  virtual int32_t GetPlayerTrait(int team, int kind, int player) = 0;
  virtual void SetPlayerTrait(int team, int kind, int player, int32_t value) = 0;
  // A player index in a line-slot list; group is 0 for the single lists.
  virtual int32_t GetLineSlot(int list, int team, int group, int position) = 0;
  virtual void SetLineSlot(int list, int team, int group, int position, int32_t value) = 0;
  // Flags every player of the team whose last name another player of the team has.
  virtual void MarkDuplicateNames(int team) = 0;

 protected:
  ~IGameTeams() = default;
};

// The base of the executors: every operation over the global set-up block.
class CGameExecutor : public IGameExecutor,
                      public IGameSettings,
                      public IGameSession,
                      public IGameStrings,
                      public IGameTeams {
 public:
  CGameExecutor() = default;
  CGameExecutor(const CGameExecutor&) = delete;
  CGameExecutor& operator=(const CGameExecutor&) = delete;

  void ResetSetup() override;
  int32_t GetModeOption(int type) override;
  void SetModeOption(int type, int32_t value) override;
  void SetReady() override;
  void ClearReady() override;
  void Execute() override;
  IGameSettings* GetSettings() override { return this; }
  IGameTeams* GetTeams() override { return this; }
  IGameSession* GetSession() override { return this; }
  IGameStats* GetStats() override { return &stats; }
  IGameStrings* GetStrings() override { return this; }
  IGameResults* GetResults() override { return &results; }
  int32_t GetGameIndex() override { return gameIndex; }
  void SetGameIndex(int32_t game) override { gameIndex = game; }

  int32_t GetRuleOption(int type) override;
  void SetRuleOption(int type, int32_t value) override;
  int32_t GetSlider(int index) override;
  void SetSlider(int index, int32_t value) override;

  void SessionNotify(int32_t, int32_t, int32_t) override {}
  int32_t SessionValue() override { return 9; }
  void SessionSignal(int32_t, int32_t, int32_t) override {}
  int32_t SessionState() override { return -1; }

  const char* GetVenueText(int which) override;
  void SetVenueText(int which, const char* text) override;
  int32_t GetByteOption(int32_t index) override;
  void SetByteOption(int32_t index, int32_t value) override;
  float GetFloatOption() override;
  void SetFloatOption(float value) override;
  int32_t GetOption16() override;
  void SetOption16(int32_t value) override;
  int32_t GetCityPicture() override;
  void SetCityPicture(int32_t value) override;

  int32_t GetTeamOption(int team, int kind) override;
  void SetTeamOption(int team, int kind, int32_t value) override;
  int32_t GetLineOption(int team, int kind) override;
  void SetLineOption(int team, int kind, int32_t value) override;
  const char* GetTeamText(int team, int kind) override;
  void SetTeamText(int team, int kind, const char* text) override;
  int32_t GetPlayerOption(int team, int kind, int player) override;
  void SetPlayerOption(int team, int kind, int player, int32_t value) override;
  const char* GetPlayerText(int team, int which, int player) override;
  void SetPlayerText(int team, int which, int player, const char* text) override;
  int32_t GetPlayerRating(int team, int kind, int player) override;
  void SetPlayerRating(int team, int kind, int player, int32_t value) override;
  int32_t GetPlayerTrait(int team, int kind, int player) override;
  void SetPlayerTrait(int team, int kind, int player, int32_t value) override;
  int32_t GetLineSlot(int list, int team, int group, int position) override;
  void SetLineSlot(int list, int team, int group, int position, int32_t value) override;
  void MarkDuplicateNames(int team) override;

  bool IsReady() const { return ready != 0; }

 private:
  uint8_t ready = 1;
  int32_t ownValue = 0;  // team option kind 10
  int32_t gameIndex = -1;
  IGameStats stats;
  IGameResults results;
};

// The league's quick simulation of one scheduled game.
class CGameExecutorType1 final : public CGameExecutor {
 public:
  // The team names, then the whole game simulated into the statistics.
  void Execute() override;
};

// The executor of every match that is played: the front-end pages learn of
// its changes through the event manager.
class CGameExecutorType2 : public CGameExecutor {
 public:
  void SetReady() override;
  void ClearReady() override;
  void SetTeamOption(int team, int kind, int32_t value) override;
  void MarkDuplicateNames(int team) override;
};

// Event-manager events of the type-2 executor, posted with argument 1.
constexpr uint16_t GAMEEXEC_EVENT_READY = 26;
constexpr uint16_t GAMEEXEC_EVENT_NOT_READY = 27;
constexpr uint16_t GAMEEXEC_EVENT_HOME_TEAM = 28;
constexpr uint16_t GAMEEXEC_EVENT_AWAY_TEAM = 29;
constexpr uint16_t GAMEEXEC_EVENT_HOME_NAMES = 30;
constexpr uint16_t GAMEEXEC_EVENT_AWAY_NAMES = 31;
// Posted by the network proxy when the peers confirmed a reset.
constexpr uint16_t GAMEEXEC_EVENT_RESET_DONE = 103;

// Posts event on the global event manager with argument 1 (nothing without one).
void GAMEEXEC_PostEvent(uint16_t event);
