/*
 * Reads and writes general-manager rows through statements generated from one column list.
 * Placeholders, read targets and write values are matched purely by position, so COLUMNS, targets
 * and values must change together. ReadGM fetches one row by index, while ReadSorted fills an
 * owned array that GetRecord copies from. The database does the sorting for ten of the orders, and
 * the order by upgrade sum is made in memory after the rows are read. Statements spell codes
 * backwards, GMDA as 'ADMG', which dbTable_Written does for the column names.
 */
#include "cmn/league/records/league_gm_info_reader.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "cmn/db_/db_table.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "tdb/execute.h"
#include "tdb/status.h"

namespace {

// The GMDA columns in the order every statement names them.
constexpr const char* COLUMNS[] = {"INDX", "FNME", "LNME", "YPTS", "EPTS", "CUPS", "UPTS", "PPTS", "TPTS",
                                   "REVE", "EXPE", "SUPG", "MUPG", "CUPG", "KUPG", "LUPG", "EUPG", "TUPG",
                                   "WUPG", "PUPG", "RUPG", "TVSI", "TVLE", "TVAM", "TPSE", "TPPL", "CONP",
                                   "CONR", "TEND", "PRUN", "OSTY", "MORA", "ENDU", "ATTR", "ATTE", "WIN_",
                                   "PROF", "SALA"};

// The type has to agree with the record's field: text for the two names, unsigned for sala, signed
// 32-bit for the rest.
const char* placeholder(const char* column) {
  const std::string name = column;
  if (name == "FNME" || name == "LNME") return "%s";
  if (name == "SALA") return "%u4";
  return "%d4";
}

std::string column(const char* code) { return "'ADMG'.'" + dbTable_Written(code) + "'"; }

// "c1 into p1 and c2 into p2 ..." over every column.
std::string intoList() {
  std::string text;
  for (size_t i = 0; i < std::size(COLUMNS); ++i)
    text += (i ? " and " : "") + column(COLUMNS[i]) + " into " + placeholder(COLUMNS[i]);
  return text;
}

// The record's fields as targets, in the statements' column order.
std::vector<TdbArg> targets(LeagueGMRecord* r) {
  // Pointers into the record, which must outlive the statement. The name buffers carry their size
  // along with the address.
  std::vector<TdbArg> list = {&r->index,     TdbBuffer{r->firstName, sizeof r->firstName},
                              TdbBuffer{r->lastName, sizeof r->lastName}};
  // The six points and ten upgrade levels are stored in the same sequence as their columns, so
  // plain loops keep the positions right.
  for (int32_t& p : r->points) list.emplace_back(&p);
  list.insert(list.end(), {&r->reve, &r->expe});
  for (int32_t& u : r->upgrades) list.emplace_back(&u);
  list.insert(list.end(), {&r->tvsi, &r->tvle, &r->tvam, &r->tpse, &r->tppl, &r->conp, &r->conr, &r->tend, &r->prun,
                           &r->osty, &r->mora, &r->endu, &r->attr, &r->atte, &r->win, &r->prof, &r->sala});
  return list;
}

// The same fields as values, INDX last (for the update's where).
std::vector<TdbArg> values(const LeagueGMRecord& r) {
  // Starts at FNME, because the update sets everything after INDX and needs the index only in its
  // where clause.
  std::vector<TdbArg> list = {static_cast<const char*>(r.firstName), static_cast<const char*>(r.lastName)};
  for (int32_t p : r.points) list.emplace_back(p);
  list.insert(list.end(), {r.reve, r.expe});
  for (int32_t u : r.upgrades) list.emplace_back(u);
  list.insert(list.end(), {r.tvsi, r.tvle, r.tvam, r.tpse, r.tppl, r.conp, r.conr, r.tend, r.prun, r.osty, r.mora,
                           r.endu, r.attr, r.atte, r.win, r.prof});
  list.emplace_back(r.sala);
  list.emplace_back(r.index);
  return list;
}

int32_t upgradeSum(const LeagueGMRecord& r) {
  int32_t sum = 0;
  for (int32_t u : r.upgrades) sum += u;
  return sum;
}

// Order 1 takes the first text and order 10 the last. Order 11 falls through to the unsorted
// select, whose row order ReadSorted needs for its ties.
const char* sortedCursor(int order) {
  static const char* const texts[] = {
      "declare %c cursor for select * from 'ADMG' order by 'ADMG'.'EMNF'asc\n",
      "declare %c cursor for select * from 'ADMG' order by 'ADMG'.'EMNL'asc\n",
      "declare %c cursor for select * from 'ADMG' order by 'ADMG'.'STPY'desc\n",
      "declare %c cursor for select * from 'ADMG' order by 'ADMG'.'STPE'desc\n",
      "declare %c cursor for select * from 'ADMG' order by 'ADMG'.'SPUC'desc\n",
      "declare %c cursor for select * from 'ADMG' order by 'ADMG'.'ETTA'desc\n",
      "declare %c cursor for select * from 'ADMG' order by 'ADMG'.'FORP'desc\n",
      "declare %c cursor for select * from 'ADMG' order by 'ADMG'.'ALAS'desc\n",
      "declare %c cursor for select * from 'ADMG' order by 'ADMG'.'EVER'desc\n",
      "declare %c cursor for select * from 'ADMG' order by 'ADMG'.'_NIW'desc\n",
  };
  return order >= 1 && order <= int(std::size(texts)) ? texts[order - 1] : "declare %c cursor for select * from 'ADMG'\n";
}

}  // namespace

LeagueGMInfoReader::~LeagueGMInfoReader() { MEM_free(records); }

int LeagueGMInfoReader::ReadGM(int32_t index, LeagueGMRecord* record) {
  static const std::string text = "select " + intoList() + " from 'ADMG' where 'ADMG'.'XDNI' = %d4\n";
  // The select writes into a copy, so a failed or empty read cannot leave the caller's record half
  // filled.
  LeagueGMRecord read = *record;
  std::vector<TdbArg> arguments = targets(&read);
  arguments.emplace_back(index);
  TdbResult result{};
  const int status = TDB_ExecuteArgs(&result, text, arguments);
  if (status == TDB_OK && result.rows > 0) *record = read;
  // A statement that succeeds without a row is reported as TDB_NO_ROW, letting callers tell a
  // missing manager from a found one by status alone.
  return status == TDB_OK && result.rows == 0 ? TDB_NO_ROW : status;
}

void LeagueGMInfoReader::ReadSorted(int order) {
  if (!cursor) return;
  static const std::string fetch = "fetch from %c " + intoList() + "\n";
  TdbResult result{};
  const int rows = TDB_Execute(&result, sortedCursor(order), cursor) == TDB_OK ? result.rows : 0;
  count = 0;
  // With no rows the count is already 0; the earlier array stays allocated until a later read or
  // the destructor frees it.
  if (rows <= 0) {
    TDB_CloseCursor(cursor);
    return;
  }
  MEM_free(records);
  records = static_cast<LeagueGMRecord*>(
      NSMEM_allocsrc(int32_t(sizeof(LeagueGMRecord)) * rows, "leaguegminforeader", __LINE__, 0));
  if (!records) {
    TDB_CloseCursor(cursor);
    return;
  }
  for (int i = 0; i < rows; ++i) {
    LeagueGMRecord& record = records[i];
    // The memory comes raw from the heap, so the record is zeroed before its fields become fetch
    // targets.
    record = LeagueGMRecord{};
    std::vector<TdbArg> arguments = targets(&record);
    // The cursor answers the %c that precedes the column list, so it has to be the first argument.
    arguments.insert(arguments.begin(), TdbArg(cursor));
    if (TDB_ExecuteArgs(&result, fetch, arguments) != TDB_OK) break;
    count = i + 1;
  }
  TDB_CloseCursor(cursor);
  if (order != LEAGUE_GM_ORDER_BY_UPGRADES) return;
  // Equal sums keep their row order.
  std::stable_sort(records, records + count, [](const LeagueGMRecord& a, const LeagueGMRecord& b) {
    // The comparison is strict, as the sort requires: sums 12, 15, 12 become 15, 12, 12 with the
    // two twelves in their former order.
    return upgradeSum(a) > upgradeSum(b);
  });
}

void LeagueGMInfoReader::GetRecord(int32_t n, LeagueGMRecord* record) const {
  if (n >= 0 && n < count) *record = records[n];
}

bool LeagueGMWriter::WriteGM(const LeagueGMRecord& record) {
  static const std::string text = [] {
    std::string t = "update 'ADMG' set ";
    // Begins at 1 to leave out INDX, the key of the row.
    for (size_t i = 1; i < std::size(COLUMNS); ++i)
      t += (i > 1 ? " and " : "") + column(COLUMNS[i]) + " = " + placeholder(COLUMNS[i]);
    return t + " where 'ADMG'.'XDNI' = %d4\n";
  }();
  TdbResult result{};
  return TDB_ExecuteArgs(&result, text, values(record)) == TDB_OK && result.rows > 0;
}
