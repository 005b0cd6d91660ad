#pragma once
// The franchise calendar's work over the league database: the general
// managers' brains, retirement, the awards, the playoff structures of the
// franchise season and the general managers' hall of fame.

#include "cmn/leaguelogic/franchise_calendar.h"

class LeagueSeasonMode;

class FranchiseBrains : public FranchiseWork {
 public:
  explicit FranchiseBrains(LeagueSeasonMode* league) : league(league) {}
  int32_t DrawTeam(int32_t bound) override;
  void EvaluateFreeAgents(int32_t team) override;
  void ResignPlayers(int32_t team) override;
  void AgeContracts(int32_t team) override;
  void RetireAndAge() override;
  void BeginMoneyDay() override;
  void EndMoneyDay() override;
  void SpendUpgradePoints(int32_t team) override;
  void DailyMoney(int32_t team, bool userControlled) override;
  void ProcessContracts(uint16_t date) override;
  // The draft order is the season's standings from the bottom; teams
  // missing from them come last, in team order.
  void RunDraft() override;
  void SignDraftPicks(int32_t team) override;
  // The user signs picks on the user's own screens; at the draft the user
  // team gives up the rights of the picks still unsigned.
  void UserDraftStep(int32_t team) override;
  bool OwnsDraftPicks(int32_t team) override;
  void RunCpuTrades() override;
  void StartPlayoffs() override;
  bool PlayoffRoundStep(int32_t* champion) override;
  void RecordRegularSeasonAccomplishments() override;
  void RecordPlayoffAccomplishments() override;
  void PickAwards(int32_t year) override;
  void WritePeriod(uint16_t start, uint16_t end, int32_t type) override;
  void ReadUserRecord(int32_t* points, int32_t* seconds, int32_t* ruleLevel) override;
  void EnterHallOfFame(double score) override;
  void TakeGateMoney(int32_t home, int32_t away, float strength) override;
  // The landed morale model rates from the season's context alone; won and
  // sell-out have no input in it yet.
  void UpdateMorale(int32_t team, bool won, bool sellOut) override;

 private:
  LeagueSeasonMode* league;
};
