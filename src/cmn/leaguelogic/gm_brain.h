#pragma once
// The computer general manager of a franchise team: prices and re-signs
// players, signs free agents and draft picks, keeps the money fields of the
// team's general-manager record (GMDA) and runs the daily money step. Every
// draw comes from the runtime's random source.

#include <cstdint>
#include <string_view>
#include <vector>

#include "cmn/league/records/league_gm_info_reader.h"
#include "cmn/league/records/league_game_reader.h"

class RosterBrain;
class FreeAgentPool;

constexpr int32_t GM_TEAMS = 30;
constexpr int32_t GM_MAX_SALARY = 50000000;
constexpr int32_t GM_MAX_EXPENSES = 2000000000;
constexpr int32_t GM_ROSTER_LIMIT = 40;

// The general-manager record's points fields.
enum GMPoints : int32_t { GM_YPTS = 0, GM_EPTS = 1, GM_CUPS = 2, GM_UPTS = 3, GM_PPTS = 4, GM_TPTS = 5 };

// General-manager categories: the column of every contract-logic table.
enum GMCategory : int32_t { GM_LOTS_OF_MONEY = 0, GM_AVERAGE_MONEY = 1, GM_CHEAP = 2 };
// The category of a team index (0..29); other indexes are average.
int32_t GMBrain_Category(int32_t team);
// Position group of a player position: forwards 0, defence 1, goalies 2.
int32_t GMBrain_PositionGroup(int32_t position);

// The accomplishment items of one scoring call (see GMAccomplishments).
struct GMAccomplishmentFacts {
  bool win = false;
  int32_t tradeMoves = 0;
  bool sellOut = false;
  int32_t draftPosition = -1;  // ranks from 0; -1 scores nothing
  int32_t attendanceRank = -1;
  int32_t playerAwards = 0;
  int32_t profitRank = -1;
  int32_t playoffRound = -1;
  int32_t gmRank = -1;
};

class GMBrain {
 public:
  // Reads the team's record and takes its category.
  explicit GMBrain(int32_t team);
  ~GMBrain();
  GMBrain(const GMBrain&) = delete;
  GMBrain& operator=(const GMBrain&) = delete;

  // Counted acquisition of the roster brain and the free-agent pool.
  void Open();
  void Close();

  // Every general manager of a new league: draw values, names, money, prestige.
  static void SetUpNewLeague();
  // Every general manager at the start of a season.
  static void StartSeason();

  // Season's end for a computer-managed team: re-signs or lets go of every
  // player whose contract ran out; the others lose a year.
  void ResignPlayers();
  // Season's end for the other teams.
  void AgeContracts();
  // One in-season look at the free agents.
  void EvaluateFreeAgents();
  // Offers roster position pos a contract at the interest; forced signs at
  // the full offer without his answer. False when nothing was signed.
  bool TrySign(int32_t pos, float interest, bool forced);
  bool SignFreeAgent(int32_t player, int32_t salary, int32_t years, bool charge);
  // The computer teams' draft of the rookie class: round by round, each
  // team in the order given (the worst first) uses the pick it first held,
  // wherever it now belongs, when a computer-managed team (computer[owner])
  // owns it and it is not used yet: on the best rookie left at the position
  // its owner is furthest below its ideal count at (its roster and the
  // rookies it drafted counted), the best rookie left when it is short
  // nowhere. Answers how many rookies were drafted.
  static int32_t Draft(const std::vector<int32_t>& order, const std::vector<bool>& computer);
  // Offers every drafted rookie the team owns a contract.
  void SignDraftPicks();
  bool SignRookie(int32_t rookie, int32_t years, int32_t salary);
  // Deletes the team's draft-pick rows.
  void ClearDraftPicks();
  bool SaveRoster();

  // The ten upgrade levels' costs plus the fixed 7,000,000.
  int32_t UpgradeCosts() const { return UpgradeCosts(gm); }
  static int32_t UpgradeCosts(const LeagueGMRecord& record);

  // One home game's gate and concessions at the attendance fraction.
  void AddHomeGateRevenue(float fraction);
  void UpdatePrestige();
  // The daily step; plan tells whether the practice plan is in force.
  void UpdateDay(bool plan);
  // Today's games and the practice plan, kept process-wide for UpdateDay.
  static void LoadTodaysGames();
  static void FreeTodaysGames();

  // The tuning files of the accomplishments and the TV contracts.
  static void LoadAccomplishments();
  static void LoadAccomplishmentsText(std::string_view text);
  static void LoadTVContract();
  static void LoadTVContractText(std::string_view text);

  int32_t Team() const { return team; }
  int32_t Category() const { return category; }
  const LeagueGMRecord& Record() const { return gm; }
  LeagueGMRecord& Record() { return gm; }
  // Reads the record again (after another writer changed it).
  void Reload();
  // Writes the record and hands it to the team's cached roster.
  bool Write();
  RosterBrain* Roster();

 private:
  struct Census;
  Census TakeCensus();
  bool HasDraftedRookieAt(int32_t position);
  void RemoveMarked(const bool* leaving);
  void RecomputeProfit();
  void WritePayroll();
  bool SignWithOffers(int32_t player, float interest, int32_t* salary, int32_t* years);

  int32_t team;
  int32_t category;
  LeagueGMRecord gm{};
  int32_t openCount = 0;
  RosterBrain* roster = nullptr;
  FreeAgentPool* pool = nullptr;
};

// Computer upgrade spending of one general manager's unspent points.
namespace GMUpgrades {
void Spend(LeagueGMRecord* record);
}  // namespace GMUpgrades

// The league's current season year (state value 19 when no league holds it).
int32_t GMBrain_SeasonYear();
// The player's age in whole years at the league's current date.
int32_t GMBrain_Age(int32_t birthYear, int32_t birthMonth, int32_t birthDay);

// The schedule rows of the day GMBrain::LoadTodaysGames read, and the plan.
int32_t GMBrain_TodaysGameCount();
const LeagueGameRecord* GMBrain_TodaysGames();
const uint8_t* GMBrain_PracticePlan();
