/*
 * Turns a rating or a present salary into an asking price and an offer into an answer. Accepts and
 * AcceptsRookie get the price from AskingPrice or RookieAskingPrice, both of which end in
 * PriceFromBase, and pass it to answer, which makes one random draw. Nothing is kept between
 * calls: cap, ratings and upgrades are read anew, so a price follows the league's present state.
 */
#include "cmn/leaguelogic/contract_negotiation.h"

#include <algorithm>
#include <cmath>

#include "cmn/league/records/league_gm_info_reader.h"
#include "cmn/league/records/league_player_contracts.h"
#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/league/records/league_player_rating.h"
#include "cmn/league/records/league_rookie_info_reader.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/leaguelogic/gm_brain.h"
#include "cmn/leaguelogic/league_tuning_tables.h"
#include "platform/math/runtime_rand.h"
#include "platform/runtime/print.h"

namespace {

constexpr int32_t STATE_SALARY_CAP = 22;
constexpr int32_t DEFAULT_CAP = 12000000;
// Indexed by years - 1: one year costs 5 % less than two, six years 20 % more.
constexpr double LENGTH_MULTIPLIER[6] = {0.95, 1.0, 1.03, 1.05, 1.15, 1.2};
constexpr double LEGAL_MULTIPLIER[LEAGUE_UPGRADE_LEVELS] = {1.1, 1.07, 1.05, 1.03, 1.01, 1.0, 0.98, 0.96, 0.94, 0.92};
constexpr double PRICE_LIMIT = 13000000.0;
constexpr double PRICE_STEP_A_YEAR = 1000000.0;
constexpr double VETERAN_RAISE = 1.05;

int32_t stateValue(int type, int32_t fallback) {
  int32_t value = fallback;
  if (!LeagueStateValueReader().Read(type, &value)) return fallback;
  return value;
}

// The record is zeroed first, so a read that leaves it untouched counts as level 0, the dearest
// multiplier (1.1).
int32_t legalLevel(int32_t team) {
  LeagueGMRecord gm{};
  LeagueGMInfoReader().ReadGM(team, &gm);
  return gm.upgrades[UPGRADE_LEGAL];
}

// Whether the offer meets the price after the player's draw of 80..100 %.
int32_t answer(int32_t offer, int32_t price) {
  if (offer == GM_MAX_SALARY) return CONTRACT_ACCEPTED_MAXIMUM;
  // The draw takes off 0 to 19 %, so at a price of 1,000,000 an offer of 800,000 is refused on
  // every draw and the full price is accepted on every draw.
  const double f = std::min(1.0, (100 - RUNTIME_rand() % 20) / 100.0);
  return offer >= price * f ? CONTRACT_ACCEPTED : CONTRACT_REFUSED;
}

}  // namespace

int32_t Contract_SalaryFloor() { return LeagueContract_SalaryFloor(); }

int32_t Contract_Salary(int32_t offer) {
  // The inner min keeps clamp's lower bound from passing its upper one, which would be undefined.
  return Contract_StoredSalary(std::clamp(offer, std::min(Contract_SalaryFloor(), GM_MAX_SALARY), GM_MAX_SALARY));
}
int32_t Contract_SalaryCap() { return stateValue(STATE_SALARY_CAP, DEFAULT_CAP); }

double ContractNegotiation::SalaryScale(int32_t rating) {
  const double floor = Contract_SalaryFloor(), cap = Contract_SalaryCap();
  if (rating <= 30) return floor + rating * (1.0 / 30.0) * (cap / 10.0 - floor);
  // 0.05263158 is 1/19, for the 19 steps from 30 to 49. With floor 300,000 and cap 12,000,000,
  // rating 15 gives 750,000 and rating 40 about 6,884,210.
  return cap / 10.0 + (rating - 30) * 0.05263158 * (cap - cap / 10.0);
}

int32_t ContractNegotiation::PriceFromBase(double base, int32_t years, int32_t legal, int32_t seasonYear) {
  double price = base * LENGTH_MULTIPLIER[std::clamp(years, 1, 6) - 1] *
                 LEGAL_MULTIPLIER[std::clamp(legal, 0, LEAGUE_UPGRADE_LEVELS - 1)];
  price = std::min(price, double(GM_MAX_SALARY));
  // Prices above the limit all become the season's one figure: 13,000,000 in the first season,
  // 14,000,000 in the next.
  if (price > PRICE_LIMIT) price = PRICE_LIMIT + PRICE_STEP_A_YEAR * (seasonYear - LEAGUE_FIRST_SEASON_YEAR);
  return int32_t(std::min(price, double(GM_MAX_SALARY)));
}

int32_t ContractNegotiation::AskingPrice(int32_t player, int32_t years, int32_t team) {
  LeaguePlayerRecord record{};
  LeaguePlayerInfoReader().ReadPlayer(player, &record);
  // The higher of present pay and rating worth counts, so a fallen rating doesn't lower the price.
  const double base = std::max(double(record.money), SalaryScale(LeaguePlayer_ComputeAdjustedRating(record)));
  return PriceFromBase(base * VETERAN_RAISE, years, legalLevel(team), GMBrain_SeasonYear());
}

int32_t ContractNegotiation::RookieAskingPrice(int32_t rookie, int32_t years, int32_t team) {
  LeaguePlayerRecord record{};
  if (!LeagueRookieInfoReader().ReadRookie(rookie, &record))
    PRINT_print(PRINT_GENERAL, "ContractNegotiation::RookieAskingPrice - no rookie %d\n", int(rookie));
  // No raise and no present pay here: the overall alone sets the base.
  return PriceFromBase(SalaryScale(record.overall), years, legalLevel(team), GMBrain_SeasonYear());
}

int32_t ContractNegotiation::Accepts(int32_t player, int32_t offer, int32_t years, int32_t team) {
  // Answered before the price is worked out, so no record is read and no random number is used up.
  if (offer == GM_MAX_SALARY) return CONTRACT_ACCEPTED_MAXIMUM;
  return answer(offer, AskingPrice(player, years, team));
}

int32_t ContractNegotiation::AcceptsRookie(int32_t rookie, int32_t offer, int32_t years, int32_t team) {
  if (offer == GM_MAX_SALARY) return CONTRACT_ACCEPTED_MAXIMUM;
  return answer(offer, RookieAskingPrice(rookie, years, team));
}

int32_t ContractNegotiation::Accepts(int32_t player, int32_t offer, int32_t years, int32_t team, int32_t) {
  return Accepts(player, offer, years, team);
}

bool ContractNegotiation::WriteContract(int32_t player, int32_t salary, int32_t years) {
  LeagueContract contract;
  // Stored as given; Contract_Salary is what applies the limits and steps of ten.
  contract.money = salary;
  contract.years = years;
  contract.playerIndex = player;
  if (LeaguePlayerContractWriter().SetMoneyAndYears(contract)) return true;
  PRINT_print(PRINT_GENERAL, "ContractNegotiation::WriteContract - player %d has no league row\n", int(player));
  return false;
}
