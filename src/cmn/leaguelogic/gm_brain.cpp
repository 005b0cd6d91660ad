/*
 * Runs a team's management: contract renewals, free-agent signings, the rookie draft, and the
 * season's money, morale and prestige. A GMBrain keeps its team's record in gm, which methods
 * change in memory and Write stores. Work on players happens between Open and Close, whose nested
 * calls share one roster and one free-agent pool. A signing writes the contract or player row
 * first, then updates the roster, the payroll and the record. Today's games and the practice plan
 * are shared by all teams, so LoadTodaysGames has to run before the teams' UpdateDay.
 */
#include "cmn/leaguelogic/gm_brain.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cmn/league/league_holder.h"
#include "cmn/league/league_transactions.h"
#include "cmn/league/records/league_arena.h"
#include "cmn/league/records/league_player_contracts.h"
#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/league/records/league_player_rating.h"
#include "cmn/league/records/league_rookie_info_reader.h"
#include "cmn/league/records/league_roster_writer.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/league_team_info_reader.h"
#include "cmn/league/records/league_team_links.h"
#include "cmn/league/records/league_team_stats_reader.h"
#include "cmn/leaguelogic/contract_negotiation.h"
#include "cmn/leaguelogic/free_agent_pool.h"
#include "cmn/leaguelogic/gm_finances.h"
#include "cmn/leaguelogic/league_tuning_tables.h"
#include "cmn/leaguelogic/name_generator.h"
#include "cmn/leaguelogic/roster_brain.h"
#include "cmn/leaguelogic/roster_line_builder.h"
#include "platform/math/runtime_rand.h"
#include "platform/runtime/print.h"
#include "platform/text/date.h"

namespace {

constexpr int32_t POSITIONS = 5;
constexpr int32_t GROUPS = 3;
// Indexed by team number; the value becomes the brain's category, which selects the team's row of
// the contract tuning.
constexpr int32_t CATEGORY_OF_TEAM[GM_TEAMS] = {2, 2, 0, 2, 2, 1, 0, 0, 1, 0, 0, 2, 1, 0, 1,
                                                0, 2, 2, 1, 0, 2, 0, 1, 2, 1, 1, 1, 0, 2, 1};
// Both tables are indexed by position. For renewals, a position at or above its ideal count lowers
// interest and one below its minimum raises it; counts in between leave it alone. The draft
// measures a team's needs against the ideal counts.
constexpr int32_t IDEAL_COUNT[POSITIONS] = {5, 5, 5, 8, 3};
constexpr int32_t MINIMUM_COUNT[POSITIONS] = {3, 3, 3, 6, 2};
constexpr float TOO_MANY = -0.4f;
constexpr float TOO_FEW = 0.4f;
constexpr float HIGH_SALARY = 1.25f;
constexpr float LOW_SALARY = 0.75f;
constexpr float YOUNGER_BETTER = -0.2f;
constexpr int32_t YOUNG_AGE = 23;
constexpr float YOUNG = 0.6f;
constexpr int32_t OLD_AGE = 35;
constexpr float OLD_WITH_PICK = -0.2f;
constexpr float CREATED_PLAYER = -0.2f;
// Share of the asking price that is offered, by interest step. The lowest four steps all pay half,
// then the share jumps to 0.85 and climbs to the full price.
constexpr float OFFER_FACTOR[10] = {0.5f, 0.5f, 0.5f, 0.5f, 0.85f, 0.86f, 0.87f, 0.9f, 0.95f, 1.0f};
constexpr float FIRST_OFFER = 0.9f;
constexpr int32_t STAR_RATING = 90;  // rating + 50
constexpr int32_t RATING_OFFSET = 50;
constexpr int32_t SKATERS_NEEDED = 19;
constexpr int32_t GOALIES_NEEDED = 2;
constexpr int32_t FREE_AGENT_SIGNINGS = 2;
constexpr float FREE_AGENT_INTEREST_FLOOR = 0.5f;
// Compared with ratings before RATING_OFFSET is added, so 20 here is 70 on the scale STAR_RATING
// uses.
constexpr int32_t RELEASE_CEILING = 20;
constexpr int32_t UPGRADE_STEP_COST = 25000;
constexpr int32_t UPGRADE_FIXED_COSTS = 7000000;
constexpr int32_t MAX_TICKET_PRICE = 150;
constexpr int32_t TICKET_RAISE = 2;
constexpr int32_t MILLION = 1000000;
constexpr int32_t DRAW_VALUES = 5;
constexpr int32_t SEASON_GAMES = 82;
// Value of a draft pick's player field while the pick has not been used.
constexpr int32_t UNDRAFTED = 255;
constexpr int32_t ROOKIE_MIN_RATING = 10;
constexpr float ROOKIE_OFFERS[3] = {0.9f, 0.95f, 1.0f};
constexpr int32_t MAX_LEVEL = LEAGUE_UPGRADE_LEVELS - 1;

// These two enums index freeAgentInterest[kind][situation] in the tuning, so their order has to
// match the table's rows and columns.
enum FreeAgentKind { HIGH_PRICED_OLDER, HIGH_PRESTIGE, YOUNGER_BETTER_KIND, CHEAP, YOUNG_KIND };
enum Situation { TEAM_SUCKS = 0, REVENUES_LOW = 1, COSTS_HIGH = 2 };

League* currentLeague() {
  LeagueHolder* holder = League_GetCurrent();
  return holder ? holder->league : nullptr;
}

// Without a current league every team counts as computer run.
bool isComputerTeam(int32_t team) {
  const League* league = currentLeague();
  return !league || league->IsComputerTeam(team);
}

// Money sums are built in 64 bits and brought back through this, so an overflow sticks at the
// int32 limit instead of wrapping.
int32_t clampToInt(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Held to 0..4 because the result indexes the per-position arrays; a record with a position
// outside the range is counted at the nearest end.
int32_t positionOf(const LeaguePlayerRecord& p) { return std::clamp<int32_t>(p.position, 0, POSITIONS - 1); }

int32_t age(const LeaguePlayerRecord& p) { return GMBrain_Age(p.birthYear, p.birthMonth, p.birthDay); }

int32_t adjusted(const LeaguePlayerRecord& p) { return LeaguePlayer_ComputeAdjustedRating(p); }

// The offer factor of an interest; the interest is held to 0..1 for the index.
float offerFactor(float interest, int32_t scale, int32_t shift) {
  // The callers use different steps. With scale 10 and shift 1 an interest of 0.5 gives index 4,
  // factor 0.85; with scale 9 and shift 0 it gives 4.5, cut to index 4 as well. An interest of 1
  // reaches index 9, the full price, in both.
  const int32_t index = int32_t(std::clamp(interest, 0.0f, 1.0f) * float(scale)) - shift;
  return OFFER_FACTOR[std::clamp(index, 0, 9)];
}

// A signing into the season's transaction log and the general channel; kind
// says who was signed ("free agent", "rookie").
void logSigning(int32_t team, int32_t player, int32_t money, int32_t years, const char* kind) {
  PRINT_print(PRINT_GENERAL, "GMBrain - %s signs %s %s for %d over %d years\n", LeagueTeam_DisplayName(team).c_str(), kind,
              LeaguePlayer_DisplayName(player).c_str(), int(money), int(years));
  const League* league = currentLeague();
  LeagueTransaction entry;
  entry.team = team;
  entry.kind = LEAGUE_TRANSACTION_SIGNING;
  entry.player = player;
  entry.money = money;
  entry.years = years;
  entry.date = league ? league->currentDay : 0;
  LeagueTransactions_Append(entry);
}

// The index is set before the read, so the record starts out naming its team with its other fields
// zero.
LeagueGMRecord readGM(int32_t team) {
  LeagueGMRecord gm{};
  gm.index = team;
  LeagueGMInfoReader().ReadGM(team, &gm);
  return gm;
}

}  // namespace

// A snapshot of the roster: players per position, stars per position group, and the roster
// position of the best player at each position, -1 where there is none. The best entries are
// roster positions, so they stop being valid once players are removed.
struct GMBrain::Census {
  int32_t count[POSITIONS] = {};
  int32_t stars[GROUPS] = {};
  int32_t best[POSITIONS] = {-1, -1, -1, -1, -1};
};

int32_t GMBrain_Category(int32_t team) {
  return team >= 0 && team < GM_TEAMS ? CATEGORY_OF_TEAM[team] : GM_AVERAGE_MONEY;
}

// Maps a position to the index used by prestigePositionsWanted and Census::stars: goalies 2,
// position 3 group 1, the rest group 0.
int32_t GMBrain_PositionGroup(int32_t position) {
  if (position == LEAGUE_POSITION_GOALIE) return 2;
  return position == 3 ? 1 : 0;
}

// The league in memory wins; only without one is the stored state value read, with the first
// season year as the starting value.
int32_t GMBrain_SeasonYear() {
  if (const League* league = currentLeague()) return league->seasonYear;
  int32_t year = LEAGUE_FIRST_SEASON_YEAR;
  LeagueStateValueReader().Read(LEAGUE_STATE_SEASON_YEAR, &year);
  return year;
}

// Counts a year only once the birthday has passed. Before the league has a current day the
// reference is month 8, day 0 of the season year, so an August birthday has not come yet: in
// season year 2003 someone born in July 1980 is 23, someone born in August 1980 is 22.
int32_t GMBrain_Age(int32_t birthYear, int32_t birthMonth, int32_t birthDay) {
  const League* league = currentLeague();
  int year = GMBrain_SeasonYear(), month = 8, day = 0;
  if (league && league->currentDay) {
    // The adjustments below turn the zero-based month and day into the one-based form of the birth
    // date.
    DATE_toymd(league->currentDay, &year, &month, &day, nullptr);
    ++month;
    ++day;
  }
  int32_t years = year - birthYear;
  if (month < birthMonth || (month == birthMonth && day < birthDay)) --years;
  return years;
}

GMBrain::GMBrain(int32_t team) : team(team), category(GMBrain_Category(team)), gm(readGM(team)) {}

// Balances any Open left without its Close, so the roster and the pool are freed with the brain.
GMBrain::~GMBrain() {
  while (openCount > 0) Close();
}

// Counted, so methods that open for themselves can call each other: only the first Open loads, and
// inner calls work on the outer call's roster and pool, including its unsaved changes.
void GMBrain::Open() {
  if (openCount++ > 0) return;
  roster = new RosterBrain(team);
  pool = new FreeAgentPool;
}

// Frees the objects when the outermost Open is closed; an extra Close does nothing. Roster changes
// are not saved here, so Save has to come first, and pointers from Roster() end with the last
// Close.
void GMBrain::Close() {
  if (openCount == 0 || --openCount > 0) return;
  delete pool;
  pool = nullptr;
  delete roster;
  roster = nullptr;
}

RosterBrain* GMBrain::Roster() { return roster; }

void GMBrain::Reload() { gm = readGM(team); }

// The roster brain's cached record is set before the table is written, so it takes gm's values
// even when the write then fails and false is returned.
bool GMBrain::Write() {
  RosterBrain_SetCachedGM(gm);
  if (LeagueGMWriter().WriteGM(gm)) return true;
  PRINT_print(PRINT_GENERAL, "GMBrain::Write - the record of team %d was not written\n", int(team));
  return false;
}

bool GMBrain::SaveRoster() {
  Open();
  const bool saved = roster->Save();
  Close();
  return saved;
}

// Each upgrade area costs 25000 for level 0 and 25000 more per level, on top of the fixed 7000000:
// an area at level 3 adds 100000. Levels outside the range are priced at its nearest end.
int32_t GMBrain::UpgradeCosts(const LeagueGMRecord& record) {
  int32_t costs = UPGRADE_FIXED_COSTS;
  for (int32_t level : record.upgrades) costs += (std::clamp(level, 0, MAX_LEVEL) + 1) * UPGRADE_STEP_COST;
  return costs;
}

// Profit never goes below 0; a loss is stored as 0. It is derived from reve, expe and the upgrade
// levels, so it has to be recomputed after any of them changes and before Write.
void GMBrain::RecomputeProfit() {
  gm.prof = std::max(0, clampToInt(int64_t(gm.reve) - gm.expe - UpgradeCosts()));
}

// Needs an open roster. It sets only gm.sala in memory; the table gets the new payroll at the next
// Write.
void GMBrain::WritePayroll() {
  uint32_t sum = 0;
  for (int32_t pos = 0; pos < roster->GetPlayerCount(); ++pos) sum += uint32_t(roster->Block()->players[pos].money);
  gm.sala = sum;
}

// Needs an open roster. The strict comparison keeps the first of equally rated players as the best
// at a position, and the starting value of -1 lets a player rated 0 qualify.
GMBrain::Census GMBrain::TakeCensus() {
  Census c;
  int32_t bestRating[POSITIONS] = {-1, -1, -1, -1, -1};
  for (int32_t pos = 0; pos < roster->GetPlayerCount(); ++pos) {
    const LeaguePlayerRecord& p = roster->Block()->players[pos];
    const int32_t position = positionOf(p), rating = adjusted(p);
    ++c.count[position];
    if (rating + RATING_OFFSET >= STAR_RATING) ++c.stars[GMBrain_PositionGroup(position)];
    if (rating > bestRating[position]) {
      bestRating[position] = rating;
      c.best[position] = pos;
    }
  }
  return c;
}

// Tells whether one of the unsigned picks this team owns, including picks that came from other
// teams, holds a rookie at exactly this position. The answer is read from the tables on each call.
bool GMBrain::HasDraftedRookieAt(int32_t position) {
  LeagueRosterInfoReader picks;
  picks.ReadDraftPicksOwnedBy(team);
  for (int32_t i = 0; i < picks.DraftPickCount(); ++i) {
    LeagueDraftPick pick{};
    picks.GetDraftPick(i, &pick);
    LeaguePlayerRecord rookie{};
    if (pick.player != UNDRAFTED && LeagueRookieInfoReader().ReadRookie(pick.player, &rookie) &&
        rookie.position == position)
      return true;
  }
  return false;
}

// Draws a term of 1 to 5 years and makes at most two offers: 90 percent of the team's price first,
// then the full offer. The outputs are filled even on refusal, so they count only when the result
// is true. Nothing is written here; SignFreeAgent carries out the deal.
bool GMBrain::SignWithOffers(int32_t player, float interest, int32_t* salary, int32_t* years) {
  *years = RUNTIME_rand() % 5 + 1;
  const double price = ContractNegotiation::AskingPrice(player, *years, team);
  const int32_t offer = int32_t(std::min(price * offerFactor(interest, 10, 1), double(GM_MAX_SALARY)));
  const int32_t first = int32_t(offer * FIRST_OFFER);
  if (ContractNegotiation::Accepts(player, first, *years, team)) {
    *salary = first;
    return true;
  }
  *salary = offer;
  return ContractNegotiation::Accepts(player, offer, *years, team) != CONTRACT_REFUSED;
}

// Renews the contract of the player at a roster position. A negative interest makes no offer, and
// one above 1 counts as 1. With forced set the player is not asked and gets the full asking price
// up to GM_MAX_SALARY. The roster is changed in memory only; RemoveMarked saves it for both
// season-end passes.
bool GMBrain::TrySign(int32_t pos, float interest, bool forced) {
  Open();
  bool signedUp = false;
  const int32_t player = roster->GetPlayerId(pos);
  if (forced) interest = 1.0f;
  if (player >= 0 && interest >= 0.0f) {
    interest = std::min(interest, 1.0f);
    const int32_t years = RUNTIME_rand() % 5 + 1;
    const double price = ContractNegotiation::AskingPrice(player, years, team);
    const int32_t offer = int32_t(std::min(price * offerFactor(interest, 9, 0), double(GM_MAX_SALARY)));
    int32_t salary = offer;
    if (forced) {
      signedUp = true;
    } else if (ContractNegotiation::Accepts(player, int32_t(offer * FIRST_OFFER), years, team)) {
      salary = int32_t(offer * FIRST_OFFER);
      signedUp = true;
    } else {
      signedUp = ContractNegotiation::Accepts(player, offer, years, team) != CONTRACT_REFUSED;
    }
    if (signedUp) {
      // The agreed amount passes through Contract_Salary once, before the contract table and the
      // roster copy receive it, so both hold the same figure.
      salary = Contract_Salary(salary);
      ContractNegotiation::WriteContract(player, salary, years);
      roster->SetMoneyAndYears(pos, years, salary);
      PRINT_print(PRINT_GENERAL, "GMBrain - %s re-signs %s for %d over %d years\n", LeagueTeam_DisplayName(team).c_str(),
                  LeaguePlayer_DisplayName(player).c_str(), int(salary), int(years));
    }
  }
  Close();
  return signedUp;
}

// The marks use the roster positions from before the first removal, so the walk goes from the last
// position down and closing up the list affects only positions already checked. Save comes before
// the line builder, which gets just the team number and not this roster object.
void GMBrain::RemoveMarked(const bool* leaving) {
  for (int32_t pos = roster->GetPlayerCount() - 1; pos >= 0; --pos)
    if (leaving[pos]) roster->RemovePlayer(pos);
  roster->Save();
  RosterLineBuilder(team).BuildLines();
  WritePayroll();
  Write();
}

// Handles the season's end with negotiation. Contracts with years left lose one; an expired player
// is weighed, offered a contract, and on failure either goes to the free agents or is kept by
// force. Players who leave are only marked, so roster positions stay stable through the loop and
// the census still matches.
void GMBrain::ResignPlayers() {
  Open();
  Census c = TakeCensus();
  const LeagueGMCategory& tuning = LeagueTuning_GMContractLogic().categories[category];
  bool leaving[ROSTER_MAX_PLAYERS] = {};
  const int32_t count = roster->GetPlayerCount();
  for (int32_t pos = 0; pos < count; ++pos) {
    const LeaguePlayerRecord p = roster->Block()->players[pos];
    // A contract reaching 0 here is not up for renewal yet: it expires at the next pass, which
    // finds it at 0.
    if (p.contractYears > 0) {
      roster->SetMoneyAndYears(pos, p.contractYears - 1, p.money);
      continue;
    }
    const int32_t position = positionOf(p), group = GMBrain_PositionGroup(position), rating = adjusted(p);
    // Interest starts at the full price and is shifted by each test. With five players at a
    // position whose ideal is five it becomes 0.6, and an age of 22 brings it to 1.2, before the
    // tuning values are added.
    float interest = 1.0f;
    if (c.count[position] >= IDEAL_COUNT[position]) interest = 1.0f + TOO_MANY;
    if (c.count[position] < MINIMUM_COUNT[position]) interest += TOO_FEW;
    if (c.best[position] == pos) interest += tuning.renewingNumberOnePlayer;
    const bool star = rating + RATING_OFFSET >= STAR_RATING;
    if (star && c.stars[group] < tuning.prestigePositionsWanted[group]) interest += tuning.prestigePositionFillingInterest;
    // A failed salary test adds the category's value for a low team salary.
    if (p.money >= HIGH_SALARY * ContractNegotiation::SalaryScale(rating))
      interest += tuning.highPricedWhenSalaryHigh;
    else
      interest += tuning.highPricedWhenSalaryLow;
    const int32_t years = age(p);
    // One better and younger teammate at the same position is enough; further ones do not lower
    // the interest again.
    for (int32_t other = 0; other < count; ++other) {
      const LeaguePlayerRecord& o = roster->Block()->players[other];
      if (other != pos && positionOf(o) == position && adjusted(o) > rating && age(o) < years) {
        interest += YOUNGER_BETTER;
        break;
      }
    }
    if (years <= YOUNG_AGE) interest += YOUNG;
    if (years >= OLD_AGE && HasDraftedRookieAt(position)) interest += OLD_WITH_PICK;
    if (TrySign(pos, interest, false)) continue;

    // Signed players of his kind: those already walked and those with years left.
    const bool goalie = position == LEAGUE_POSITION_GOALIE;
    int32_t signedCount = 0;
    for (int32_t other = 0; other < count; ++other) {
      const LeaguePlayerRecord& o = roster->Block()->players[other];
      if (other == pos || leaving[other] || (o.position == LEAGUE_POSITION_GOALIE) != goalie) continue;
      signedCount += other < pos || o.contractYears > 0;
    }
    // A goalie may leave only if at least three others are signed. A skater may leave if he is not
    // available, or if at least 19 other skaters are signed; an available skater with 18 signed
    // others is needed.
    const bool needed = goalie ? signedCount <= GOALIES_NEEDED : roster->IsAvailable(pos) && signedCount < SKATERS_NEEDED;
    // The pool is asked only for a player who is not needed. If it refuses him he falls through to
    // the forced signing, so he is never left without both a team and a place in the pool. The
    // census is lowered at once, so later players at his position are judged without him.
    if (!needed && pool->AddFreeAgent(p.playerIndex) == FREE_AGENT_OK) {
      leaving[pos] = true;
      --c.count[position];
      if (star) --c.stars[group];
      continue;
    }
    TrySign(pos, 1.0f, true);
  }
  RemoveMarked(leaving);
  Close();
}

// The season's end without negotiation: an expired player either goes to the free agents or stays
// for one more year at his present salary. It does the same job as ResignPlayers, and running both
// would take two years off each contract.
void GMBrain::AgeContracts() {
  Open();
  bool leaving[ROSTER_MAX_PLAYERS] = {};
  int32_t available[2] = {};  // skaters, goalies still available
  for (int32_t pos = 0; pos < roster->GetPlayerCount(); ++pos)
    available[roster->GetPosition(pos) == LEAGUE_POSITION_GOALIE] += roster->IsAvailable(pos);
  for (int32_t pos = 0; pos < roster->GetPlayerCount(); ++pos) {
    const LeaguePlayerRecord p = roster->Block()->players[pos];
    if (p.contractYears > 0) {
      roster->SetMoneyAndYears(pos, p.contractYears - 1, p.money);
      continue;
    }
    const bool goalie = p.position == LEAGUE_POSITION_GOALIE;
    const bool taken = pool->AddFreeAgent(p.playerIndex) == FREE_AGENT_OK;
    // The roster keeps 18 available skaters and 3 available goalies.
    const bool canGo = !roster->IsAvailable(pos) || (goalie ? available[1] > 3 : available[0] > 18);
    // Leaving takes both the pool's acceptance and enough players behind him. With four available
    // goalies one may go, leaving three, and the next stays. A player who is not available can go
    // at any count and does not lower it.
    if (taken && canGo) {
      leaving[pos] = true;
      available[goalie] -= roster->IsAvailable(pos);
      continue;
    }
    // The pool had already accepted him, so he is taken out again; otherwise he would be on the
    // roster and in the free-agent list at once.
    if (taken) pool->RemoveFreeAgent(p.playerIndex);
    const int32_t salary = Contract_Salary(p.money);
    ContractNegotiation::WriteContract(p.playerIndex, salary, 1);
    roster->SetMoneyAndYears(pos, 1, salary);
  }
  RemoveMarked(leaving);
  Close();
}

// Signs at most two free agents, and only when the team is in one of the three situations. The
// situation is fixed for the whole call and selects the tuning column that turns each agent's
// traits into interest.
void GMBrain::EvaluateFreeAgents() {
  const LeagueGMCategory& tuning = LeagueTuning_GMContractLogic().categories[category];
  // The draw is 0 to 99, so a tuning value of 30 lets about 30 calls in 100 go on.
  if (RUNTIME_rand() % 100 >= tuning.evaluateEveryXOf100) return;
  const League* league = currentLeague();
  LeagueTeamStatsRecord stats{};
  LeagueTeamStatsReader().Read(team, GMBrain_SeasonYear(), 0, &stats);
  // A poor record in the regular season comes first and skips the money tests. Otherwise high
  // costs are tested before low revenues, and -1 means nothing calls for a signing.
  int32_t situation = -1;
  if (league && league->phase == LEAGUE_PHASE_REGULAR_SEASON && stats.GetPointsPercentage() < 55.0f) {
    situation = TEAM_SUCKS;
  } else {
    LeagueGMInfoReader all;
    all.ReadSorted(0);
    double expenses = 0, revenues = 0;
    for (int32_t n = 0; n < all.Count(); ++n) {
      LeagueGMRecord r{};
      all.GetRecord(n, &r);
      expenses += r.expe;
      revenues += r.reve;
    }
    if (all.Count() > 0) expenses /= all.Count(), revenues /= all.Count();
    // Both figures are relative to the average of all teams: expenses of 50 million against an
    // average of 40 million give 0.25 over, and revenues of 30 million against 40 million give
    // 0.25 under. A zero average counts as no deviation.
    const double over = expenses > 0 ? std::min(1.0, (gm.expe - expenses) / expenses) : 0.0;
    const double under = revenues > 0 ? (revenues - gm.reve) / revenues : 0.0;
    if (over > tuning.expensesTooMuch)
      situation = COSTS_HIGH;
    else if (under > tuning.revenuesTooLow)
      situation = REVENUES_LOW;
  }
  if (situation < 0) return;

  Open();
  // The agents are copied out because each signing or release below reloads the pool and shifts
  // its indices.
  std::vector<LeaguePlayerRecord> agents;
  for (int32_t n = 0; n < pool->Count(); ++n) {
    LeaguePlayerRecord r{};
    if (pool->GetRecord(n, &r)) agents.push_back(r);
  }
  // Best rated first, so the two signings go to the strongest agents who pass; equal ratings keep
  // the pool's order.
  std::stable_sort(agents.begin(), agents.end(),
                   [](const LeaguePlayerRecord& a, const LeaguePlayerRecord& b) { return adjusted(a) > adjusted(b); });
  Census c = TakeCensus();
  int32_t signings = 0;
  for (const LeaguePlayerRecord& agent : agents) {
    if (signings >= FREE_AGENT_SIGNINGS) break;
    const int32_t position = positionOf(agent), group = GMBrain_PositionGroup(position), rating = adjusted(agent);
    const double scale = ContractNegotiation::SalaryScale(rating);
    const int32_t years = age(agent);
    // Unlike a renewal, interest starts at 0. A shortage gives 0.4, which is below the floor of
    // 0.5, so some other trait has to speak for the agent too.
    float interest = c.count[position] < MINIMUM_COUNT[position] ? TOO_FEW : 0.0f;
    const auto entry = [&](int kind) { return tuning.freeAgentInterest[kind][situation]; };
    if (rating + RATING_OFFSET >= STAR_RATING && c.stars[group] < tuning.prestigePositionsWanted[group])
      interest += entry(HIGH_PRESTIGE);
    if (agent.money >= HIGH_SALARY * scale) interest += entry(HIGH_PRICED_OLDER);
    for (int32_t pos = 0; pos < roster->GetPlayerCount(); ++pos) {
      const LeaguePlayerRecord& o = roster->Block()->players[pos];
      if (positionOf(o) == position && adjusted(o) > rating && age(o) < years) {
        interest += entry(YOUNGER_BETTER_KIND);
        break;
      }
    }
    if (LOW_SALARY * scale >= agent.money) interest += entry(CHEAP);
    if (years <= YOUNG_AGE) interest += entry(YOUNG_KIND);
    if (agent.source == LEAGUE_TABLE_CREATED) interest += CREATED_PLAYER;
    if (interest < FREE_AGENT_INTEREST_FLOOR) continue;

    int32_t salary = 0, contractYears = 0;
    // The deal is agreed before room is looked for, so nobody is released for an agent who
    // refuses.
    if (!SignWithOffers(agent.playerIndex, interest, &salary, &contractYears)) continue;
    bool room = roster->GetPlayerCount() < GM_ROSTER_LIMIT && c.count[position] < IDEAL_COUNT[position];
    if (!room) {
      // Looks for the lowest rated removable player at the same position, rated strictly below
      // both the agent and 20. For an agent rated 30, players at 18 and 15 qualify and the 15
      // goes; for one rated 12, only players below 12 qualify.
      int32_t release = -1, lowest = std::min(rating, RELEASE_CEILING);
      for (int32_t pos = 0; pos < roster->GetPlayerCount(); ++pos) {
        const LeaguePlayerRecord& o = roster->Block()->players[pos];
        if (positionOf(o) == position && adjusted(o) < lowest && roster->CanRemovePlayer(pos)) {
          lowest = adjusted(o);
          release = pos;
        }
      }
      // The released player goes to the free-agent list.
      const int32_t released = roster->GetPlayerId(release);
      if (release >= 0 && roster->ReleasePlayer(release)) {
        pool->AddFreeAgent(released);
        room = true;
      }
    }
    // The nested call works on this method's roster and pool, so the next agent is judged against
    // the enlarged roster.
    if (room && SignFreeAgent(agent.playerIndex, salary, contractYears, true)) {
      ++signings;
      ++c.count[position];
    }
  }
  Close();
}

// Carries out a signing already agreed; it does not ask the player. The roster must be below its
// limit and the player in the pool. The three writes run in order and stop at the first failure,
// and the payroll, the expenses and the log change only after all three succeed.
bool GMBrain::SignFreeAgent(int32_t player, int32_t salary, int32_t years, bool charge) {
  Open();
  bool done = false;
  salary = Contract_Salary(salary);
  if (roster->GetPlayerCount() >= GM_ROSTER_LIMIT || !pool->IsFreeAgent(player)) {
    PRINT_print(PRINT_GENERAL, "GMBrain::SignFreeAgent - team %d cannot sign player %d\n", int(team), int(player));
  } else if (ContractNegotiation::WriteContract(player, salary, years) &&
             pool->RemoveFreeAgent(player) == FREE_AGENT_OK && roster->AddPlayer(player)) {
    roster->Save();
    logSigning(team, player, salary, years, "free agent");
    WritePayroll();
    // A charged signing costs a tenth of the salary at once: 1000000 adds 100000 to the expenses,
    // up to GM_MAX_EXPENSES. The profit is recomputed afterwards because it depends on them.
    if (charge) gm.expe = clampToInt(std::min<int64_t>(int64_t(gm.expe) + salary / 10, GM_MAX_EXPENSES));
    RecomputeProfit();
    Write();
    GMAccomplishmentFacts facts;
    // Scoring works through its own object for the team, so the record is written before it and
    // read back after it; a later Write from here then carries what scoring stored.
    facts.tradeMoves = 1;
    GMAccomplishments(team).Score(0, facts);
    Reload();
    done = true;
  }
  Close();
  return done;
}

// Fills the unused picks owned by computer teams, round by round in the given order, and returns
// how many were stored. The order names the teams the picks came from; the owner of each pick
// decides whose needs count. A computer list that is too short treats the remaining teams as not
// computer run.
int32_t GMBrain::Draft(const std::vector<int32_t>& order, const std::vector<bool>& computer) {
  constexpr int32_t DRAFT_ROUNDS = 5, SKATER_LIST = 1, GOALIE_LIST = 0;
  std::vector<LeaguePlayerRecord> rookies;
  for (int list : {SKATER_LIST, GOALIE_LIST}) {
    LeagueRookieInfoReader reader;
    reader.ReadRookiesByPosition(list);
    rookies.insert(rookies.end(), reader.Records(), reader.Records() + reader.Count());
  }
  // Skaters and goalies are read as separate lists, so they are merged by stored overall; on a tie
  // the skater, read first, stays ahead.
  std::stable_sort(rookies.begin(), rookies.end(),
                   [](const LeaguePlayerRecord& a, const LeaguePlayerRecord& b) { return a.overall > b.overall; });
  // Rookies already on a pick are gone; each team's roster by position, and
  // then its own picks, tell what it needs.
  std::vector<bool> taken(rookies.size(), false);
  std::vector<std::vector<int32_t>> counts(size_t(GM_TEAMS), std::vector<int32_t>(POSITIONS, 0));
  for (int32_t team = 0; team < GM_TEAMS; ++team) {
    LeagueRosterInfoReader picks;
    picks.ReadDraftPicksOwnedBy(team);
    for (int32_t i = 0; i < picks.DraftPickCount(); ++i) {
      LeagueDraftPick pick{};
      picks.GetDraftPick(i, &pick);
      for (size_t r = 0; r < rookies.size(); ++r)
        if (pick.player != UNDRAFTED && rookies[r].playerIndex == pick.player) taken[r] = true;
    }
    // The picks of every team are checked above this line, since their rookies are gone for all,
    // but rosters are counted only for teams that draft here.
    if (size_t(team) >= computer.size() || !computer[size_t(team)]) continue;
    const RosterBrain roster(team);
    for (int32_t pos = 0; pos < roster.GetPlayerCount(); ++pos)
      ++counts[size_t(team)][size_t(positionOf(roster.Block()->players[pos]))];
  }
  int32_t drafted = 0;
  bool classLeft = true;
  for (int32_t round = 0; round < DRAFT_ROUNDS && classLeft; ++round)
    for (const int32_t team : order) {
      LeagueDraftPick pick{};
      // A slot that cannot be read or already holds a rookie is passed over, so a draft that is
      // partly done can be continued.
      if (LeagueRosterInfoReader().ReadDraftPick(team, round, &pick) != 0 || pick.player != UNDRAFTED) continue;
      const int32_t owner = pick.owner;
      if (owner < 0 || owner >= GM_TEAMS || size_t(owner) >= computer.size() || !computer[size_t(owner)]) continue;
      std::vector<int32_t>& count = counts[size_t(owner)];
      // The need is the position furthest below its ideal count, the lower number winning a tie.
      // Counts of 4, 5, 3, 8 and 3 against 5, 5, 5, 8 and 3 give gaps of 1, 0, 2, 0 and 0, so
      // position 2. With no gap it stays -1 and any rookie will do.
      int32_t need = -1, shortBy = 0;
      for (int32_t position = 0; position < POSITIONS; ++position)
        if (IDEAL_COUNT[position] - count[size_t(position)] > shortBy) {
          shortBy = IDEAL_COUNT[position] - count[size_t(position)];
          need = position;
        }
      size_t chosen = rookies.size();
      // The list is sorted, so the first match is the best at the needed position. If none is left
      // there, the second loop takes the best rookie of any position.
      for (size_t r = 0; r < rookies.size() && chosen == rookies.size(); ++r)
        if (!taken[r] && (need < 0 || positionOf(rookies[r]) == need)) chosen = r;
      for (size_t r = 0; r < rookies.size() && chosen == rookies.size(); ++r)
        if (!taken[r]) chosen = r;
      // No rookie is left for anyone, so the flag ends the remaining rounds as well as this one.
      if (chosen == rookies.size()) {
        classLeft = false;
        break;
      }
      taken[chosen] = true;
      ++count[size_t(positionOf(rookies[chosen]))];
      pick.player = rookies[chosen].playerIndex;
      if (!LeagueRosterWriter().MoveDraftPick(pick)) continue;
      ++drafted;
      PRINT_print(PRINT_GENERAL, "GMBrain - %s drafts %s %s in round %d\n", LeagueTeam_DisplayName(owner).c_str(),
                  rookies[chosen].firstName, rookies[chosen].lastName, int(round + 1));
    }
  // Picks were changed directly in the tables, so the roster brains' copies are refreshed once at
  // the end.
  RosterBrain_RefreshAllDraftPicks();
  return drafted;
}

// Tries to sign each rookie on the team's picks; afterwards the pick is gone either way, deleted
// by SignRookie on success and below on failure. The used picks are collected first, so these
// deletions do not disturb the walk.
void GMBrain::SignDraftPicks() {
  Open();
  LeagueRosterInfoReader reader;
  reader.ReadDraftPicksOwnedBy(team);
  std::vector<LeagueDraftPick> picks;
  for (int32_t i = 0; i < reader.DraftPickCount(); ++i) {
    LeagueDraftPick pick{};
    reader.GetDraftPick(i, &pick);
    if (pick.player != UNDRAFTED) picks.push_back(pick);
  }
  for (const LeagueDraftPick& pick : picks) {
    LeaguePlayerRecord rookie{};
    const bool found = LeagueRookieInfoReader().ReadRookie(pick.player, &rookie);
    // A rookie with an overall of exactly 10, or one met when the roster is full, gets no offer
    // and loses his pick.
    if (found && roster->GetPlayerCount() < GM_ROSTER_LIMIT && rookie.overall > ROOKIE_MIN_RATING) {
      const int32_t years = RUNTIME_rand() % 3 + 1;
      const double price = ContractNegotiation::RookieAskingPrice(pick.player, years, team);
      // Later offers only where the row's owner value allows them.
      const int32_t tries = pick.owner == 0 ? 3 : pick.owner <= 2 ? 2 : 1;
      bool signedUp = false;
      for (int32_t t = 0; t < tries && !signedUp; ++t) {
        const int32_t offer = int32_t(std::min(price * ROOKIE_OFFERS[t], double(GM_MAX_SALARY)));
        if (ContractNegotiation::AcceptsRookie(pick.player, offer, years, team))
          signedUp = SignRookie(pick.player, years, offer);
      }
      if (signedUp) continue;
    }
    LeagueRosterWriter().DeleteDraftPicksOfPlayer(pick.player);
  }
  Close();
}

// Turns a rookie into a league player under a new index, filling in jersey, looks and contract.
// The draft picks are deleted under the rookie's own number, while the roster and the log use the
// new one.
bool GMBrain::SignRookie(int32_t rookie, int32_t years, int32_t salary) {
  Open();
  LeaguePlayerRecord record{};
  bool done = false;
  if (roster->GetPlayerCount() < GM_ROSTER_LIMIT && LeagueRookieInfoReader().ReadRookie(rookie, &record)) {
    record.draftYear = int16_t(GMBrain_SeasonYear() + 1);
    record.jersey = int8_t(RUNTIME_rand() % 99 + 1);
    record.stick = int8_t(RUNTIME_rand() % 6);
    record.hbra = int8_t(RUNTIME_rand() % 4);
    record.skates = int8_t(RUNTIME_rand() % 6);
    record.skin = int8_t(RUNTIME_rand() % 6);
    record.neck = int8_t(RUNTIME_rand() % 3);
    record.port = int8_t(RUNTIME_rand() % 5);
    const int32_t helmet = RUNTIME_rand() % 100;
    // Out of 100 draws, 0 to 19 give helmet 0, 20 to 93 give 1, 94 to 96 give 2 and 97 to 99 give
    // 3.
    LeaguePlayer_ApplyHelmet(helmet >= 97 ? 3 : helmet >= 94 ? 2 : helmet < 20 ? 0 : 1, &record);
    record.conditionKind = 0;
    record.conditionEnd = 0;
    record.money = Contract_Salary(salary);
    record.contractYears = int8_t(years);
    LeaguePlayerContractWriter writer;
    const int32_t index = writer.NextIndex();
    // Everything that follows depends on the inserted row. If the insert fails, the next player
    // number, the draft pick and the roster stay as they were.
    if (writer.InsertLeaguePlayer(&record, index, index, true)) {
      // Moves the stored number past the index just used, so the next new player gets a different
      // one.
      LeagueStateValueWriter().Write(LEAGUE_STATE_NEXT_PLAYER, index + 1);
      LeagueRosterWriter().DeleteDraftPicksOfPlayer(rookie);
      roster->AddPlayer(index);
      roster->Save();
      logSigning(team, index, record.money, years, "rookie");
      WritePayroll();
      Write();
      done = true;
    }
  }
  if (!done) PRINT_print(PRINT_GENERAL, "GMBrain::SignRookie - team %d did not sign rookie %d\n", int(team), int(rookie));
  Close();
  return done;
}

void GMBrain::ClearDraftPicks() { LeagueRosterWriter().DeleteDraftPicksOwnedBy(team); }

// Prepares every team's record for a new league: a tend value where none is set, new names,
// payroll, revenue and prestige. The used names are cleared once before the loop, not per team, so
// that the teams share one set of used names.
void GMBrain::SetUpNewLeague() {
  int32_t drawPool[GM_TEAMS];
  // The values 1 to 5 repeat across the teams, which spreads them evenly: entry 7 is 7 % 5 + 1 =
  // 3.
  for (int32_t i = 0; i < GM_TEAMS; ++i) drawPool[i] = i % DRAW_VALUES + 1;
  int32_t left = GM_TEAMS;
  GMNames_ClearUsed();
  for (int32_t team = 0; team < GM_TEAMS; ++team) {
    GMBrain brain(team);
    LeagueGMRecord& r = brain.gm;
    if (r.tend == 0 && left > 0) {
      const int32_t k = RUNTIME_rand() % left;
      r.tend = drawPool[k];
      // Drawing without replacement: the last unused entry fills the gap and the pool shrinks by
      // one.
      drawPool[k] = drawPool[--left];
      brain.Write();
    }
    GMNames_PickFirst(r.firstName, sizeof r.firstName);
    GMNames_PickLast(r.lastName, sizeof r.lastName);
    brain.Open();
    brain.WritePayroll();
    brain.Close();
    // tvam is in millions, so 12 starts the season with revenue of 12000000. This has to precede
    // RecomputeProfit, which reads reve.
    r.reve = clampToInt(int64_t(r.tvam) * MILLION);
    r.expe = 0;
    brain.RecomputeProfit();
    r.atte = 0;
    brain.Write();
    brain.UpdatePrestige();
  }
}

// Clears the season's points, money, attendance and condition values, then raises both ticket
// prices by 2 up to 150, so 149 becomes 150. Revenue is set after the negotiation because it comes
// from the new tvam.
void GMBrain::StartSeason() {
  for (int32_t team = 0; team < GM_TEAMS; ++team) {
    GMBrain brain(team);
    LeagueGMRecord& r = brain.gm;
    r.points[GM_YPTS] = r.points[GM_TPTS] = 0;
    r.conr = r.reve = r.expe = r.prof = r.atte = r.win = r.mora = r.endu = r.attr = 0;
    r.tpse = std::min(r.tpse + TICKET_RAISE, MAX_TICKET_PRICE);
    r.tppl = std::min(r.tppl + TICKET_RAISE, MAX_TICKET_PRICE);
    if (isComputerTeam(team)) r.tvam = TVContract(team).Negotiate();
    r.reve = clampToInt(int64_t(r.tvam) * MILLION);
    brain.RecomputeProfit();
    brain.Write();
    brain.UpdatePrestige();
  }
}

// Spends upgrade points one level at a time on randomly drawn areas until the points or the open
// levels run out. Only the record passed in is changed; storing it and recomputing the profit are
// up to the caller.
void GMUpgrades::Spend(LeagueGMRecord* r) {
  int32_t& points = r->points[GM_UPTS];
  int32_t* levels = r->upgrades;
  const auto below = [&] { return std::any_of(levels, levels + LEAGUE_UPGRADE_AREAS, [](int32_t l) { return l < MAX_LEVEL; }); };
  if (points <= 0 || !below()) return;
  bool full[LEAGUE_UPGRADE_AREAS] = {};
  const auto refresh = [&] {
    for (int32_t a = 0; a < LEAGUE_UPGRADE_AREAS && levels[a] >= MAX_LEVEL; ++a) full[a] = true;
  };
  refresh();
  // Each pass either spends a point or draws again; the bound only guards
  // against a generator that never leaves the full areas.
  for (int32_t guard = 0; points > 0 && guard < 100000; ++guard) {
    int32_t area = RUNTIME_rand() % LEAGUE_UPGRADE_AREAS;
    if (full[area]) {
      // A draw that hits an area marked full is replaced by a random one among the areas with the
      // lowest level. At least one area is below the maximum here, so that replacement can take
      // the point.
      const int32_t lowest = *std::min_element(levels, levels + LEAGUE_UPGRADE_AREAS);
      int32_t candidates[LEAGUE_UPGRADE_AREAS], n = 0;
      for (int32_t a = 0; a < LEAGUE_UPGRADE_AREAS; ++a)
        if (levels[a] == lowest) candidates[n++] = a;
      area = candidates[RUNTIME_rand() % n];
    }
    if (levels[area] < MAX_LEVEL) {
      ++levels[area];
      --points;
    }
    refresh();
    if (!below()) break;
  }
}

// Rebuilds prestige from scratch, so repeated calls do not add up: a base from gm.prun, plus 20
// for each player above 95 and 10 for each from 90 to 95. It ends with a Write, which also stores
// other pending changes in gm.
void GMBrain::UpdatePrestige() {
  Open();
  int32_t prestige = GMFinances_PrestigeBase(gm.prun);
  for (int32_t pos = 0; pos < roster->GetPlayerCount(); ++pos) {
    const int32_t rating = adjusted(roster->Block()->players[pos]) + RATING_OFFSET;
    if (rating > 95)
      prestige += 20;
    else if (rating >= STAR_RATING)
      prestige += 10;
  }
  Close();
  gm.points[GM_PPTS] = prestige;
  Write();
}

// Books one home game; fraction is the filled share of the arena. Regular-season games use the
// tpse price and also update the average attendance; other games use tppl and leave the average
// alone.
void GMBrain::AddHomeGateRevenue(float fraction) {
  LeagueArenaRecord arena{};
  LeagueArenaInfoReader().ReadTeamArena(team, &arena);
  const int64_t spectators = int64_t(double(arena.MAXA) * fraction);
  const League* league = currentLeague();
  int64_t revenue = gm.reve;
  if (league && league->phase == LEAGUE_PHASE_REGULAR_SEASON) {
    LeagueTeamStatsRecord stats{};
    LeagueTeamStatsReader().Read(team, GMBrain_SeasonYear(), 0, &stats);
    const int64_t games = std::max(1, stats.homeWins + stats.homeLosses + stats.homeTies);
    // A running average that takes this game as already counted in the home record. With an
    // average of 15000, a fourth home game and 18000 spectators, (18000 + 3 * 15000) / 4 gives
    // 15750.
    gm.atte = clampToInt((spectators + (games - 1) * gm.atte) / games);
    revenue += spectators * gm.tpse;
  } else {
    revenue += spectators * gm.tppl;
  }
  // Concession income is counted twice on purpose of the record's layout: within total revenue and
  // separately in conr.
  const int64_t concessions = spectators * gm.conp;
  gm.reve = clampToInt(revenue + concessions);
  gm.conr = clampToInt(int64_t(gm.conr) + concessions);
  Write();
}

// Advances one team by a day: condition from the tuning row for the day's kind, then salary
// expenses and points percentage, then profit. Outside the regular season and playoffs, or without
// a plan, the three condition values go back to 0.
void GMBrain::UpdateDay(bool plan) {
  const League* league = currentLeague();
  const int32_t phase = league ? league->phase : LEAGUE_PHASE_NONE;
  if (phase < LEAGUE_PHASE_REGULAR_SEASON || phase > LEAGUE_PHASE_PLAYOFFS) {
    gm.mora = gm.endu = gm.attr = 0;
  } else {
    // The kind is a row of the day effects: 0 for a game, 1 to 3 for planned practice, the last
    // row for a day off.
    int32_t kind = LEAGUE_DAY_KINDS - 1;  // a day off
    for (int32_t i = 0; i < GMBrain_TodaysGameCount(); ++i)
      if (GMBrain_TodaysGames()[i].home == team || GMBrain_TodaysGames()[i].away == team) kind = 0;
    if (plan) {
      const uint8_t planned = GMBrain_PracticePlan()[DATE_dayofyear(league->currentDay) % 366];
      if (planned >= 1 && planned <= 3) kind = planned;
      const int32_t* row = LeagueTuning_DayEffects().rows[kind];
      // The effects add up from day to day within limits. mora can swing 60 either way, while endu
      // and attr run from -10 to 0, so good days only repair them.
      gm.mora = std::clamp(gm.mora + row[2], -60, 60);
      gm.endu = std::clamp(gm.endu + row[0], -10, 0);
      gm.attr = std::clamp(gm.attr + row[1], -10, 0);
    } else {
      gm.mora = gm.endu = gm.attr = 0;
    }
    if (league->playoffRound == 0) {
      // A game day costs one 82nd of the payroll, so a full season of game days pays about the
      // whole payroll. Once a playoff round has begun, no salaries are charged and win is left
      // alone.
      if (kind == 0) gm.expe = clampToInt(std::min<int64_t>(int64_t(gm.expe) + gm.sala / SEASON_GAMES, GM_MAX_EXPENSES));
      LeagueTeamStatsRecord stats{};
      LeagueTeamStatsReader().Read(team, GMBrain_SeasonYear(), 0, &stats);
      gm.win = int32_t(stats.GetPointsPercentage());
    }
  }
  RecomputeProfit();
  Write();
}

namespace {

// Today's schedule rows and the practice plan, rebuilt once a day.
std::vector<LeagueGameRecord> todaysGames;
// One byte per day of the year, counting a leap day; 0 means nothing is planned.
uint8_t practicePlan[366];

}  // namespace

// Clears the old day first, so without a current league the game list is empty and the plan all
// zero. It must run again when the day changes, since UpdateDay reads these shared copies and not
// the tables.
void GMBrain::LoadTodaysGames() {
  FreeTodaysGames();
  const League* league = currentLeague();
  if (!league) return;
  LeagueGameReader games;
  games.FindGamesOnDay(league->currentDay);
  for (int32_t i = 0; i < games.Count(); ++i) {
    LeagueGameRecord game;
    if (games.GetGame(i, &game)) todaysGames.push_back(game);
  }
  League_ReadPracticePlan(practicePlan, sizeof practicePlan);
}

void GMBrain::FreeTodaysGames() {
  todaysGames.clear();
  std::memset(practicePlan, 0, sizeof practicePlan);
}

int32_t GMBrain_TodaysGameCount() { return int32_t(todaysGames.size()); }
// The pointer is good until the next LoadTodaysGames or FreeTodaysGames, and may be null when no
// game is listed, so the count has to be checked first.
const LeagueGameRecord* GMBrain_TodaysGames() { return todaysGames.data(); }
const uint8_t* GMBrain_PracticePlan() { return practicePlan; }
