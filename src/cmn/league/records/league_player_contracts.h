#pragma once
// League players' rows (LPLA): their contracts, condition, modifiers and
// morale, the league players' entry into a league (with the created players'
// own bio and ratings rows LCPT, LPAI, LGAI), and the program-wide cache of
// the shipped money table SZYV that gives shipped players their contracts.
// League money is stored divided by 10.

#include <cstdint>
#include <span>

#include "cmn/league/records/league_player_record.h"
#include "cmn/league/records/league_reader_writer.h"

struct LeagueContract {
  int32_t money = 0;
  int32_t years = 0;
  int32_t playerIndex = 0;
};

// Shipped ids 0 to 4095 can be looked up in the money history.
constexpr int32_t LEAGUE_MONEY_HISTORY_IDS = 4096;

class LeaguePlayerContractReader : public LeagueReaderWriterMixin {
 public:
  // Frees the cache.
  void ClearMoneyHistory();
  // Rebuilds the cache from SZYV.
  void ReadMoneyHistory();
  // The money history of a player by his PLAY index: false unless his source
  // is shipped, his id 0 to 4095 and the id has an entry.
  bool LookupMoney(int32_t playerIndex, LeagueContract* contract);
  static int32_t MoneyHistoryCount();
};

// The least salary a contract of the league pays: league state value 21, or
// 300,000 while the league has none.
int32_t LeagueContract_SalaryFloor();

// A player's contract on entering a league, into his record's money and
// contract years: the money history when it holds him (with apply, years 0
// when twice the stored money is below the computed salary), otherwise the
// computed salary and 1 to 3 years from the platform's random generator;
// the money is raised to the salary floor.
void LeagueContract_Assign(LeaguePlayerContractReader* reader, LeaguePlayerRecord* player, int32_t playerIndex,
                           bool apply);

class LeaguePlayerContractWriter : public LeagueReaderWriterMixin {
 public:
  LeaguePlayerContractWriter();
  // Stores the next league player index as state value 32 when a player was added.
  ~LeaguePlayerContractWriter() override;

  // Money (times 10) and years of the league player; false without a row.
  bool ReadMoneyAndYears(int32_t index, LeagueContract* contract);
  // Stores money / 10 and years, then raises the top salary; true when a row changed.
  bool SetMoneyAndYears(const LeagueContract& contract);
  // State value 22 becomes money when it is smaller (unsigned comparison).
  void RaiseTopSalary(int32_t money);
  // Condition kind and its end day; needs no writer (a writer made reads
  // the table through a cursor for its next index).
  static bool SetCondition(int32_t index, int32_t kind, int32_t endDay);
  // Modifiers, rookie flag and morale (stored negated); only in a league; true.
  // Needs no writer.
  static bool SetModifiers(const LeaguePlayerRecord& record);
  // What SetModifiers, SetCondition and SetMoneyAndYears store, for every
  // record in one write, then the top salary raised once; players without a
  // league row are left out. Needs no writer. True when the write went through.
  static bool SetLeagueRows(std::span<const LeaguePlayerRecord> records);
  // One LPLA row (and for a created player his bio and ratings rows); the
  // record's player index becomes index.
  bool InsertLeaguePlayer(LeaguePlayerRecord* record, int32_t index, int32_t sourceId, bool fromCreated);
  // The player of the record's PLAY index at the next league player index.
  bool AddPlayer(LeaguePlayerRecord* record);
  // A created player at the index state value 32 names; false without it.
  bool AddCreatedPlayer(LeaguePlayerRecord* record);
  // The LPLA row, and a created player's bio and ratings rows; the status of
  // the LPLA delete.
  int DeletePlayer(int32_t index);

  int32_t NextIndex() const { return nextIndex; }

 private:
  bool InsertCreatedBio(const LeaguePlayerRecord& record, int32_t index);

  int32_t nextIndex = 0;
  bool changed = false;
};
