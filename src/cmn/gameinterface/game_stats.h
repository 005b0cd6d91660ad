#pragma once
// The statistics and results objects every executor embeds. Each accessor
// maps a kind number to one field: the statistics object over the running
// statistics of the set-up block, the results object over result lines kept
// in the executor. A team argument of 1 is the away team, any other value the
// home team; unknown kinds and indexes out of range read 0 and write nothing.

#include <cstdint>

// Small results: the three stars, overtime reached, shootout reached by a restore.
constexpr int GAMESTATS_SMALL_RESULTS = 5;
constexpr int GAMESTATS_TEAM_KINDS = 26;
constexpr int GAMESTATS_SKATER_KINDS = 19;

// The team statistics by kind, as the quick simulation writes them and the
// league records them; the other kinds are the match's own counters.
enum GameTeamStat : int {
  GAMESTATS_TEAM_GOALS = 0,
  GAMESTATS_TEAM_POWER_PLAYS = 5,
  GAMESTATS_TEAM_PP_GOALS = 6,
  GAMESTATS_TEAM_SH_GOALS = 7,
  GAMESTATS_TEAM_EMPTY_NET_GOALS = 8,
  GAMESTATS_TEAM_SHOTS = 9,
  GAMESTATS_TEAM_PERIOD_SHOTS = 14,  // 14 to 17: periods 1 to 3, overtime
  GAMESTATS_TEAM_PENALTY_MINUTES = 19,
  GAMESTATS_TEAM_PENALTIES = 20,
  GAMESTATS_TEAM_FACEOFFS_WON = 21,
  GAMESTATS_TEAM_GOALIE_CHANGED = 24,
};
constexpr int GAMESTATS_GOALIE_KINDS = 7;

class IGameStats {
 public:
  IGameStats() = default;
  IGameStats(const IGameStats&) = delete;
  IGameStats& operator=(const IGameStats&) = delete;
  virtual ~IGameStats() = default;

  // 1 at construction; 0 once the match has been played out.
  virtual int32_t GetStatus();
  virtual void SetStatus(int32_t value);
  virtual int32_t GetSmallResult(int kind);
  virtual void SetSmallResult(int kind, int32_t value);
  virtual int32_t GetTeamStat(int team, int kind);
  virtual void SetTeamStat(int team, int kind, int32_t value);
  // player 0 to 19 of the team.
  virtual int32_t GetSkaterStat(int team, int player, int kind);
  virtual void SetSkaterStat(int team, int player, int kind, int32_t value);
  virtual int32_t GetGoalieStat(int team, int player, int kind);
  virtual void SetGoalieStat(int team, int player, int kind, int32_t value);

 private:
  int32_t status = 1;
};

class IGameResults {
 public:
  static constexpr int kTeamBytes = 14;
  static constexpr int kTeamSmallBytes = 7;
  static constexpr int kUnitBytes = 32;
  static constexpr int kPlayerBytes = 12;
  static constexpr int kPeriodPlayerBytes = 36;
  static constexpr int kPeriodUnitBytes = 32;
  static constexpr int kPlayers = 20;
  static constexpr int kPeriodPlayers = 18;
  static constexpr int kPeriods = 4;

  IGameResults() = default;
  IGameResults(const IGameResults&) = delete;
  IGameResults& operator=(const IGameResults&) = delete;
  virtual ~IGameResults() = default;

  virtual int32_t GetTeamResult(int team, int kind);
  virtual void SetTeamResult(int team, int kind, int32_t value);
  virtual int32_t GetTeamSmallResult(int team, int kind);
  virtual void SetTeamSmallResult(int team, int kind, int32_t value);
  // index 0 or 1.
  virtual int32_t GetUnitResult(int team, int index, int kind);
  virtual void SetUnitResult(int team, int index, int kind, int32_t value);
  // player 0 to 19.
  virtual int32_t GetPlayerResult(int team, int player, int kind);
  virtual void SetPlayerResult(int team, int player, int kind, int32_t value);
  // player 0 to 17, period 0 to 3.
  virtual int32_t GetPeriodPlayerResult(int team, int player, int period, int kind);
  virtual void SetPeriodPlayerResult(int team, int player, int period, int kind, int32_t value);
  // index 0 or 1, period 0 to 3.
  virtual int32_t GetPeriodUnitResult(int team, int index, int period, int kind);
  virtual void SetPeriodUnitResult(int team, int index, int period, int kind, int32_t value);

  // The records, zero-filled at construction (tests and saved results read them whole).
  uint8_t teamSmall[2][kTeamSmallBytes] = {};
  uint8_t team[2][kTeamBytes] = {};
  uint8_t unit[4][kUnitBytes] = {};
  uint8_t player[2 * kPlayers][kPlayerBytes] = {};
  uint8_t periodPlayer[kPeriods * 2 * kPeriodPlayers][kPeriodPlayerBytes] = {};
  uint8_t periodUnit[kPeriods * 4][kPeriodUnitBytes] = {};
};
