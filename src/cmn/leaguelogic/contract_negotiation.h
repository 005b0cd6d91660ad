#pragma once
// What players are worth and whether they take an offer: the salary scale
// between the league's salary floor and cap, asking prices by contract length
// and the team's legal upgrade, and the player's answer.

#include <cstdint>

// Answers of Accepts.
constexpr int32_t CONTRACT_REFUSED = 0;
constexpr int32_t CONTRACT_ACCEPTED = 1;
constexpr int32_t CONTRACT_ACCEPTED_MAXIMUM = 2;

class ContractNegotiation {
 public:
  // The salary a rating (0..49) is worth: floor at 0, cap / 10 at 30, cap at 49.
  static double SalaryScale(int32_t rating);
  // What a league player asks for a contract of years with the team.
  static int32_t AskingPrice(int32_t player, int32_t years, int32_t team);
  // What a drafted rookie (a rookie-table index) asks.
  static int32_t RookieAskingPrice(int32_t rookie, int32_t years, int32_t team);
  // The player's answer to an offer (one draw); the maximum salary is always taken.
  static int32_t Accepts(int32_t player, int32_t offer, int32_t years, int32_t team);
  static int32_t AcceptsRookie(int32_t rookie, int32_t offer, int32_t years, int32_t team);
  static int32_t Accepts(int32_t player, int32_t offer, int32_t years, int32_t team, int32_t unused);
  // Stores the league player's money and contract years.
  static bool WriteContract(int32_t player, int32_t salary, int32_t years);

  // The price rules after the base: length and legal multipliers, the
  // maximum salary and the yearly limit from 13,000,000 on.
  static int32_t PriceFromBase(double base, int32_t years, int32_t legalLevel, int32_t seasonYear);
};

// The league's salary floor and cap (state values 21 and 22; 300,000 and
// 12,000,000 when missing).
int32_t Contract_SalaryFloor();
int32_t Contract_SalaryCap();
// A salary as the league tables keep it (whole tens), so that payrolls
// summed before and after a reload agree.
inline int32_t Contract_StoredSalary(int32_t salary) { return salary - salary % 10; }
// What a contract made at the offer pays: at least the league's salary floor,
// at most the maximum salary, in the stored steps.
int32_t Contract_Salary(int32_t offer);
