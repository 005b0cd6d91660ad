#pragma once
// The franchise's calendar handler: what each of the 22 calendar period types
// does on its day (free agents, contracts, retirement, money, the playoffs,
// the draft, trades, the yearly end-of-franchise check), the phase steps and
// the general managers' hall of fame at the franchise's end. The work itself
// goes through FranchiseWork, so that the order and the conditions can be
// checked without a league database.

#include <cstdint>
#include <vector>

#include "cmn/league/league_tasks.h"
#include "cmn/league/records/league_gm_hall_of_fame_reader.h"

class League;

// Franchise phases besides those of every league.
constexpr int32_t FRANCHISE_PHASE_PLAYOFFS_OVER = 4;
constexpr int32_t FRANCHISE_PHASE_OFFSEASON_DONE = 6;
constexpr int32_t FRANCHISE_SEASONS = 20;
constexpr int32_t FRANCHISE_FIRST_YEAR = 2003;
constexpr int32_t FRANCHISE_PERIOD_TYPES = 22;
// Type-1 draws give up after this many draws in a row hit no computer team
// (a league of user teams only would draw for ever).
constexpr int32_t FRANCHISE_MAX_MISSED_DRAWS = 1000;

// The work the handler orders; FranchiseBrains does it over the league database.
class FranchiseWork {
 public:
  virtual ~FranchiseWork() = default;
  // A random index in 0 .. bound-1.
  virtual int32_t DrawTeam(int32_t bound) = 0;
  virtual void EvaluateFreeAgents(int32_t team) = 0;
  virtual void ResignPlayers(int32_t team) = 0;
  virtual void AgeContracts(int32_t team) = 0;
  // Retirement and ageing of every player.
  virtual void RetireAndAge() = 0;
  // The money day's shared general-manager list, acquired and released.
  virtual void BeginMoneyDay() = 0;
  virtual void EndMoneyDay() = 0;
  virtual void SpendUpgradePoints(int32_t team) = 0;
  virtual void DailyMoney(int32_t team, bool userControlled) = 0;
  virtual void ProcessContracts(uint16_t date) = 0;
  // The computer teams' draft of the rookie class, worst team first.
  virtual void RunDraft() = 0;
  virtual void SignDraftPicks(int32_t team) = 0;
  virtual void UserDraftStep(int32_t team) = 0;
  virtual bool OwnsDraftPicks(int32_t team) = 0;
  virtual void RunCpuTrades() = 0;
  // Ranks the standings and writes round 1's games (playoff round 1).
  virtual void StartPlayoffs() = 0;
  // Examines the running round; true with the champion when the final is decided.
  virtual bool PlayoffRoundStep(int32_t* champion) = 0;
  virtual void RecordRegularSeasonAccomplishments() = 0;
  virtual void RecordPlayoffAccomplishments() = 0;
  virtual void PickAwards(int32_t year) = 0;
  virtual void WritePeriod(uint16_t start, uint16_t end, int32_t type) = 0;
  // The user's general manager's points and second count, and rule level 1.
  virtual void ReadUserRecord(int32_t* points, int32_t* seconds, int32_t* ruleLevel) = 0;
  // Puts the user's entry into the hall of fame.
  virtual void EnterHallOfFame(double score) = 0;
  // After a game: the home team's gate money at the strength factor, and a
  // player morale pass for one side.
  virtual void TakeGateMoney(int32_t home, int32_t away, float strength) = 0;
  virtual void UpdateMorale(int32_t team, bool won, bool sellOut) = 0;
};

// A game just recorded, as the franchise's after-game step sees it.
struct FranchiseGame {
  int32_t row = 0;
  int32_t home = 0, away = 0;
  int32_t homeGoals = 0, awayGoals = 0;
  float strength = 1.0f;
};

// (rule level x 0.05 + 0.9) x (points + 30 x seconds).
double Franchise_HallOfFameScore(int32_t ruleLevel, int32_t points, int32_t seconds);
// 0 up to 3998 points, 1 from 3999, 2 from 5999, 3 from 7499, 4 from 9499.
int32_t Franchise_RatingTier(int32_t points);
// The entry goes before the first one whose score is below its own; the
// entries from there move down one place, the last one dropping off. Each
// entry keeps its place index. The place taken, or -1 when none is below.
int32_t Franchise_InsertIntoHallOfFame(std::vector<LeagueGMHallOfFameRecord>* entries,
                                       const LeagueGMHallOfFameRecord& entry);
// A team's playoff result code (7..14) as the accomplishment's rank, and as
// the general manager's playoff value (10 is the champion).
int32_t Franchise_PlayoffRank(int32_t resultCode);
int32_t Franchise_PlayoffValue(int32_t resultCode);

class FranchiseCalendar {
 public:
  FranchiseCalendar(League* league, FranchiseWork* work) : league(league), work(work) {}
  // False for a type outside 1..22.
  bool OnCalendarEvent(int32_t type);
  // Gate money, both sides' morale, and event 55 with the game's row when
  // the user team (state value 4; -1 none) played.
  void AfterGame(const FranchiseGame& game, int32_t userTeam);
  // 1 -> 2, 2 -> 3, 3 -> 4 (accomplishments, period 17 tomorrow), 4 -> 6.
  void AdvancePhase();

 private:
  void EvaluateFreeAgents();
  void MoneyDay();
  void FirstPlayoffRound();
  void PlayoffRoundStep();
  void CheckEndOfFranchise();
  void SignOneTeamsPicks();
  int32_t Teams() const;
  bool UserControlled(int32_t entry) const;

  League* league;
  FranchiseWork* work;
};

// Period 22's span: 1 September to 1 October of the year after the day's year.
void Franchise_DraftSigningSpan(uint16_t day, uint16_t* start, uint16_t* end);

// The second task of a franchise's season start (after the rookie class):
// phase 1 and round 0, period 5 for a year from the current day, the season
// calendar, period 22, the cached rosters refreshed and every team's series
// status (CONT) cleared. One step.
class FranchiseNewSeasonTask : public LeagueTask {
 public:
  FranchiseNewSeasonTask(League* league, int32_t year) : league(league), year(year) {}
  using LeagueTask::Step;
  int Step() override;
  float Progress() override { return done ? 1.0f : 0.0f; }

 private:
  League* league;
  int32_t year;
  bool done = false;
};
