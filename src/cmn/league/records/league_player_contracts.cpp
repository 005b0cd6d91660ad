/*
 * Decides what league players earn and for how long, and keeps their league, biography and rating
 * rows together. A reader loads the shipped players' money history into one program-wide store,
 * and ReadMoneyHistory has to run before LookupMoney can find anything there.
 * LeagueContract_Assign takes a contract from that store or, failing that, computes one. The
 * writer determines a free index when constructed, AddPlayer counts on from it, and the destructor
 * saves the next one in the league state. AddPlayer and AddCreatedPlayer both insert through
 * InsertLeaguePlayer.
 */
#include "cmn/league/records/league_player_contracts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cmn/db_/db_manager.h"
#include "cmn/db_/db_table.h"
#include "cmn/league/records/league_player_columns.h"
#include "cmn/league/records/league_player_links.h"
#include "cmn/league/records/league_player_rating.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/league_team_links.h"
#include "platform/math/rand.h"
#include "cmn/db_/db_file_ops.h"
#include "platform/runtime/print.h"
#include "tdb/code.h"
#include "tdb/execute.h"
#include "tdb/row_batch.h"
#include "tdb/status.h"

namespace {

// League money is stored divided by 10.
constexpr int32_t kMoneyScale = 10;

// The new league player's starting modifiers.
constexpr int32_t kStartModifiers[4] = {3, 3, 3, 0};

// HELM of a created player: goalies 3 or 2, others 1 or 0, by the helmet flag of the kind.
constexpr int8_t kHelmGoalieFlag = 3, kHelmGoalie = 2, kHelmSkaterFlag = 1, kHelmSkater = 0;

struct MoneyEntry {
  int32_t money, years, id;
};

// The program-wide money history of the shipped players.
struct MoneyHistory {
  // In fetch order; the index below holds positions in this vector, so the two are filled and
  // cleared together.
  std::vector<MoneyEntry> entries;
  std::vector<int16_t> index;  // by shipped id, -1 for none
};
MoneyHistory g_history;

// Takes a four-letter code in its plain form, "LPLA", not the reversed form used in statement
// text.
bool IsFull(const char (&stored)[5]) {
  const TdbCode code = TDB_StoredCode(stored);
  return dbManager::GetTableRecordCount(code) >= dbManager::GetTableCapacity(code);
}

// An update that matches no row still succeeds, so the row count is needed to know that something
// was written.
bool Changed(int status, const TdbResult& result) { return status == TDB_OK && result.rows > 0; }

}  // namespace

void LeaguePlayerContractReader::ClearMoneyHistory() { g_history = MoneyHistory{}; }

// Replaces the history for every reader, since the store is shared. Without a cursor, or when the
// select fails, it is left empty and lookups return false.
void LeaguePlayerContractReader::ReadMoneyHistory() {
  ClearMoneyHistory();
  if (!cursor) return;
  MoneyEntry row{};
  TdbResult result{};
  const int status = TDB_Execute(&result,
                                 "declare %c fastcursor for select 'VYZS'.'ENOM' into %d4 and 'VYZS'.'RAEY' into %d4 "
                                 "and 'VYZS'.'XDNI' into %d4 from 'VYZS' order by 'VYZS'.'XDNI' asc\n",
                                 cursor, &row.money, &row.years, &row.id);
  const int rows = status == TDB_OK ? result.rows : 0;
  if (rows > 0) {
    g_history.index.assign(LEAGUE_MONEY_HISTORY_IDS, -1);
    g_history.entries.reserve(size_t(rows));
  }
  for (int i = 0; i < rows; ++i) {
    // The targets were bound by the declare, so each fetch refills the same row variable.
    if (TDB_Execute(&result, "fetch from %c\n", cursor) != TDB_OK) break;
    // An id outside the range is still stored as an entry, which keeps i equal to the entry's
    // position, but no lookup can reach it.
    if (row.id >= 0 && row.id < LEAGUE_MONEY_HISTORY_IDS) g_history.index[size_t(row.id)] = int16_t(i);
    g_history.entries.push_back(row);
  }
  TDB_CloseCursor(cursor);
}

// The history is keyed by shipped id, so the league index is first resolved through the player's
// link. Players who do not come from the shipped table have no entry.
bool LeaguePlayerContractReader::LookupMoney(int32_t playerIndex, LeagueContract* contract) {
  const LeaguePlayerLink link = LeaguePlayerLinks_ReadShipped(playerIndex);
  if (link.tableKind != LEAGUE_TABLE_SHIPPED || link.id < 0 || link.id >= LEAGUE_MONEY_HISTORY_IDS ||
      g_history.index.empty())
    return false;
  const int16_t entry = g_history.index[size_t(link.id)];
  if (entry < 0 || entry >= MoneyHistoryCount()) return false;
  const MoneyEntry& found = g_history.entries[size_t(entry)];
  contract->money = found.money;
  contract->years = found.years;
  // This is the shipped id, not the league index that was passed in.
  contract->playerIndex = found.id;
  return true;
}

int32_t LeaguePlayerContractReader::MoneyHistoryCount() { return int32_t(g_history.entries.size()); }

int32_t LeagueContract_SalaryFloor() {
  constexpr int32_t DEFAULT_FLOOR = 300000;
  int32_t floor = DEFAULT_FLOOR;
  // When the read fails the constant is returned, whatever was left in the variable.
  return LeagueStateValueReader().Read(LEAGUE_STATE_SALARY_FLOOR, &floor) ? floor : DEFAULT_FLOOR;
}

// Sets money and years on the record only; storing them is left to the caller. A null reader is
// allowed and counts as having no history.
void LeagueContract_Assign(LeaguePlayerContractReader* reader, LeaguePlayerRecord* player, int32_t playerIndex,
                           bool apply) {
  LeagueContract stored;
  if (!reader || !reader->LookupMoney(playerIndex, &stored)) {
    player->money = std::max(LeaguePlayer_ComputeSalary(*player), LeagueContract_SalaryFloor());
    // Remainders 0, 1 and 2 give contracts of 1, 2 and 3 years.
    player->contractYears = int8_t(RAND_next() % 3 + 1);
    return;
  }
  player->money = std::max(stored.money, LeagueContract_SalaryFloor());
  player->contractYears = int8_t(stored.years);
  // With apply set, a player paid less than half the computed salary is left with no contract
  // years. Stored money of 400000 against a salary of 900000 gives 800000 < 900000, so the years
  // become 0; against 800000 they stay. The doubling is done in 64 bits so that it cannot
  // overflow.
  if (apply && 2 * int64_t(stored.money) < LeaguePlayer_ComputeSalary(*player)) player->contractYears = 0;
}

LeaguePlayerContractWriter::LeaguePlayerContractWriter() {
  // One past the largest LPLA index: the row count would name a player still
  // held once an earlier one has been deleted.
  TdbResult result{};
  const int rows =
      cursor && TDB_Execute(&result, "declare %c cursor for select * from 'ALPL'\n", cursor) == TDB_OK ? result.rows : 0;
  nextIndex = cursor ? League_NextIndexFromCursor(cursor, rows, "fetch from %c 'ALPL'.'XDNI' into %d4\n") : 0;
}

LeaguePlayerContractWriter::~LeaguePlayerContractWriter() {
  // Only AddPlayer sets the flag, so a writer used for updates or deletions leaves the stored
  // index alone.
  if (changed) LeagueStateValueWriter().Write(LEAGUE_STATE_NEXT_PLAYER, nextIndex);
}

bool LeaguePlayerContractWriter::ReadMoneyAndYears(int32_t index, LeagueContract* contract) {
  int32_t money = 0, years = 0;
  TdbResult result{};
  const int status = TDB_Execute(
      &result, "select 'ALPL'.'ENOM' into %d4 and 'ALPL'.'RAEY' into %d4 from 'ALPL' where 'ALPL'.'XDNI' = %d4\n",
      &money, &years, index);
  // Scaled back to full units. The contract is filled in even when no row is found, so callers
  // must go by the result.
  contract->money = money * kMoneyScale;
  contract->years = years;
  contract->playerIndex = index;
  return Changed(status, result);
}

// The division drops the last digit: 1234567 is stored as 123456 and reads back as 1234560.
bool LeaguePlayerContractWriter::SetMoneyAndYears(const LeagueContract& contract) {
  TdbResult result{};
  const int status = TDB_Execute(
      &result, "update 'ALPL' set 'ALPL'.'ENOM' = %d4 and 'ALPL'.'RAEY' = %d4 where 'ALPL'.'XDNI' = %d4\n",
      contract.money / kMoneyScale, contract.years, contract.playerIndex);
  RaiseTopSalary(contract.money);
  return Changed(status, result);
}

// Keeps the league's highest salary, in full units unlike the player rows. It is only ever raised
// here, so lowering a contract does not bring it down.
void LeaguePlayerContractWriter::RaiseTopSalary(int32_t money) {
  int32_t top = 0;
  LeagueStateValueReader().Read(LEAGUE_STATE_HIGHEST_MONEY, &top);
  if (uint32_t(top) < uint32_t(money)) LeagueStateValueWriter().Write(LEAGUE_STATE_HIGHEST_MONEY, money);
}

bool LeaguePlayerContractWriter::SetCondition(int32_t index, int32_t kind, int32_t endDay) {
  TdbResult result{};
  const int status = TDB_Execute(
      &result, "update 'ALPL' set 'ALPL'.'PYTI' = %d4 and 'ALPL'.'NELI' = %d2 where 'ALPL'.'XDNI' = %d4\n", kind,
      int16_t(endDay), index);
  return Changed(status, result);
}

// Writes all the records in one batch and touches the highest salary at most once, instead of
// running statements for each player.
bool LeaguePlayerContractWriter::SetLeagueRows(std::span<const LeaguePlayerRecord> records) {
  static const TdbCode fields[] = {TDB_StoredCode("INDX"), TDB_StoredCode("MOD1"), TDB_StoredCode("MOD2"),
                                   TDB_StoredCode("MOD3"), TDB_StoredCode("MOD4"), TDB_StoredCode("ROOK"),
                                   TDB_StoredCode("MORA"), TDB_StoredCode("ITYP"), TDB_StoredCode("ILEN"),
                                   TDB_StoredCode("MONE"), TDB_StoredCode("YEAR")};
  std::vector<int32_t> values;
  values.reserve(records.size() * std::size(fields));
  uint32_t top = 0;
  for (const LeaguePlayerRecord& r : records) {
    // Eleven values per record in the order of the fields above, so 100 records make 1100 values.
    // Morale is stored negated, and the condition's end is narrowed to 16 bits as in SetCondition.
    values.insert(values.end(), {r.playerIndex, int32_t(r.modifiers[0]), int32_t(r.modifiers[1]),
                                 int32_t(r.modifiers[2]), int32_t(r.modifiers[3]), int32_t(r.rookie),
                                 -int32_t(r.morale), int32_t(r.conditionKind), int32_t(int16_t(r.conditionEnd)),
                                 r.money / kMoneyScale, int32_t(r.contractYears)});
    top = std::max(top, uint32_t(r.money));
  }
  // Nothing to write counts as success, and no statement is run.
  if (records.empty()) return true;
  const TdbRowBatch batch{TDB_StoredCode("LPLA"), TDB_BATCH_UPDATE, 1, fields, values};
  TdbResult result{};
  if (TDB_WriteRowBatches(&result, {&batch, 1}) != TDB_OK) {
    PRINT_print(PRINT_DATABASE, "LeaguePlayerContractWriter::SetLeagueRows - %zu players not written (status %d)\n",
                records.size(), int(result.status));
    return false;
  }
  int32_t stored = 0;
  LeagueStateValueReader().Read(LEAGUE_STATE_HIGHEST_MONEY, &stored);
  // Reached only after the batch succeeded, so a failed write cannot raise the highest salary.
  if (uint32_t(stored) < top) LeagueStateValueWriter().Write(LEAGUE_STATE_HIGHEST_MONEY, int32_t(top));
  return true;
}

bool LeaguePlayerContractWriter::SetModifiers(const LeaguePlayerRecord& record) {
  // Outside an active league there is no row to keep up to date, and the call counts as done.
  if (!League_IsActive()) return true;
  TdbResult result{};
  TDB_Execute(&result,
              "update 'ALPL' set 'ALPL'.'1DOM' = %d4 and 'ALPL'.'2DOM' = %d4 and 'ALPL'.'3DOM' = %d4 and 'ALPL'.'4DOM' "
              "= %d4 and 'ALPL'.'KOOR' = %d4 and 'ALPL'.'AROM' = %d4 where 'ALPL'.'XDNI' = %d4\n",
              int32_t(record.modifiers[0]), int32_t(record.modifiers[1]), int32_t(record.modifiers[2]),
              int32_t(record.modifiers[3]), int32_t(record.rookie), -int32_t(record.morale), record.playerIndex);
  return true;
}

bool LeaguePlayerContractWriter::InsertCreatedBio(const LeaguePlayerRecord& record, int32_t index) {
  LeaguePlayerRecord stored = record;
  // The conversion works on a copy, so the caller's record keeps its in-memory values. The goalie
  // test and the helmet flags below read the unconverted record.
  LeaguePlayer_ConvertStoredFields(LEAGUE_PLAYER_TO_STORED, &stored);
  const bool goalie = record.position == LEAGUE_POSITION_GOALIE;
  const int8_t helm = goalie ? (record.helmetB ? kHelmGoalieFlag : kHelmGoalie)
                             : (record.helmetA ? kHelmSkaterFlag : kHelmSkater);
  TdbResult result{};
  const int status = TDB_Execute(
      &result,
      "insert into 'TPCL' set 'TPCL'.'XDNI' = %d4 and 'TPCL'.'EMNF' = %s and 'TPCL'.'EMNL' = %s and 'TPCL'.'DAEY' = "
      "%d2 and 'TPCL'.'DSOP' = %d2 and 'TPCL'.'RAEY' = %d2 and 'TPCL'.'TNOM' = %d1 and 'TPCL'.'_YAD' = %d1 and "
      "'TPCL'.'GIEH' = %d1 and 'TPCL'.'GIEW' = %d2 and 'TPCL'.'DNAH' = %d1 and 'TPCL'.'_SOP' = %d1 and 'TPCL'.'YTIC' "
      "= %s and 'TPCL'.'TATS' = %d2 and 'TPCL'.'_TRA' = %d4 and 'TPCL'.'IDUA' = %d4 and 'TPCL'.'SREJ' = %d1 and "
      "'TPCL'.'KCEN' = %d1 and 'TPCL'.'CITS' = %d1 and 'TPCL'.'ARBH' = %d1 and 'TPCL'.'TAKS' = %d1 and "
      "'TPCL'.'NIKS' = %d1 and 'TPCL'.'MLEH' = %d1\n",
      index, static_cast<const char*>(stored.firstName), static_cast<const char*>(stored.lastName), stored.draftYear,
      stored.draftRound, stored.birthYear, stored.birthMonth, stored.birthDay, stored.height, stored.weight,
      stored.hand, stored.position, static_cast<const char*>(stored.birthCity), stored.birthPlace, stored.art,
      stored.audi, stored.jersey, stored.neck, stored.stick, stored.hbra, stored.skates, stored.skin, helm);
  return Changed(status, result);
}

// Adds the league row and, for a created player, the biography before it and the ratings after it.
// The record is changed on the way: it takes the new index and, if created, the rookie mark.
bool LeaguePlayerContractWriter::InsertLeaguePlayer(LeaguePlayerRecord* record, int32_t index, int32_t sourceId,
                                                    bool fromCreated) {
  if (IsFull("LPLA")) {
    PRINT_print(PRINT_DATABASE, "LeaguePlayerContractWriter::InsertLeaguePlayer - LPLA full\n");
    return false;
  }
  record->playerIndex = index;
  const bool goalie = record->position == LEAGUE_POSITION_GOALIE;
  if (fromCreated) {
    // The capacity checks come before the first insert, so a full table is noticed while nothing
    // has been written.
    if (IsFull(goalie ? "LGAI" : "LPAI") || IsFull("LCPT")) {
      PRINT_print(PRINT_DATABASE, "LeaguePlayerContractWriter::InsertLeaguePlayer - created player tables full\n");
      return false;
    }
    if (!InsertCreatedBio(*record, index)) return false;
    record->rookie = 1;
    // A created player's source is the biography row just inserted under the same index, so the id
    // passed in is replaced.
    sourceId = index;
  }
  TdbResult result{};
  // Modifiers start from fixed values, and morale and condition from 0, whatever the record holds.
  const int status = TDB_Execute(
      &result,
      "insert into 'ALPL' set 'ALPL'.'__DI' = %d4 and 'ALPL'.'ELBT' = %d4 and 'ALPL'.'1DOM' = %d4 and 'ALPL'.'2DOM' = "
      "%d4 and 'ALPL'.'3DOM' = %d4 and 'ALPL'.'4DOM' = %d4 and 'ALPL'.'AROM' = %d4 and 'ALPL'.'PYTI' = %d4 and "
      "'ALPL'.'NELI' = %d4 and 'ALPL'.'ENOM' = %d4 and 'ALPL'.'KOOR' = %d4 and 'ALPL'.'RAEY' = %d4 and 'ALPL'.'XDNI' = "
      "%d4\n",
      sourceId, fromCreated ? LEAGUE_TABLE_CREATED : LEAGUE_TABLE_SHIPPED, kStartModifiers[0], kStartModifiers[1],
      kStartModifiers[2], kStartModifiers[3], 0, 0, 0, record->money / kMoneyScale, int32_t(record->rookie),
      int32_t(record->contractYears), index);
  const bool added = Changed(status, result);
  // A shipped player gets no rating row here.
  if (fromCreated && added) return LeaguePlayer_InsertRatingRow(goalie ? "IAGL" : "IAPL", *record, index) == TDB_OK;
  return added;
}

bool LeaguePlayerContractWriter::AddPlayer(LeaguePlayerRecord* record) {
  changed = true;
  // Has to be read first, as the insert overwrites playerIndex with the new index. A player who is
  // not from the shipped table is added as a created one.
  const LeaguePlayerLink link = LeaguePlayerLinks_ReadShipped(record->playerIndex);
  const bool added = InsertLeaguePlayer(record, nextIndex, link.id, link.tableKind != LEAGUE_TABLE_SHIPPED);
  // Counts on even after a failed insert, so that index is skipped.
  ++nextIndex;
  return added;
}

// Takes its index from the league state rather than from nextIndex, and moves the state on only
// after the insert succeeded.
bool LeaguePlayerContractWriter::AddCreatedPlayer(LeaguePlayerRecord* record) {
  int32_t index = 0;
  if (!LeagueStateValueReader().Read(LEAGUE_STATE_NEXT_PLAYER, &index)) return false;
  if (!InsertLeaguePlayer(record, index, index, true)) return false;
  LeagueStateValueWriter().Write(LEAGUE_STATE_NEXT_PLAYER, index + 1);
  return true;
}

int LeaguePlayerContractWriter::DeletePlayer(int32_t index) {
  // The link comes from the league row, so it must be read before that row is deleted.
  const LeaguePlayerLink link = LeaguePlayerLinks_ReadLeague(index);
  TdbResult result{};
  if (link.tableKind == LEAGUE_TABLE_CREATED) {
    TDB_Execute(&result, "delete from 'TPCL' where 'TPCL'.'XDNI' = %d4\n", link.id);
    // The position is not looked up, so the delete is run on both the skater and the goalie table.
    TDB_Execute(&result, "delete from 'IAPL' where 'IAPL'.'XDNI' = %d4\n", index);
    TDB_Execute(&result, "delete from 'IAGL' where 'IAGL'.'XDNI' = %d4\n", index);
  }
  // The league row goes last, and its status alone is returned.
  return TDB_Execute(&result, "delete from 'ALPL' where 'ALPL'.'XDNI' = %d4\n", index);
}
