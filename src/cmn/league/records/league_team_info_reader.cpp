/*
 * Builds team records by following links. A team index leads to a link, whose table kind and id
 * say whether the team's details come from the shipped table STEA or from a created-team table;
 * strategy is then read by the team index itself. League_IsActive selects the league or the base
 * copy of the links, created teams and strategies. ReadAllTeams walks the links into an array
 * owned by the reader, which GetTeamRecord copies from, so it must run first for that call to find
 * a team.
 */
#include "cmn/league/records/league_team_info_reader.h"

#include <cstring>
#include <new>

#include "tdb/execute.h"
#include "tdb/status.h"

namespace {

// Indexes walked past the last link before a team list gives up on the rest.
constexpr int32_t TEAM_INDEX_LIMIT = 1024;

// The %d1 columns are read as signed bytes, while the record keeps unsigned ones. The bits stay
// the same, so a stored -1 shows up as 255.
int8_t* signedByte(uint8_t* field) { return reinterpret_cast<int8_t*>(field); }

// The pointers must follow the order of the selected columns, with the id for the where clause
// last. True means a row was found; the source is set either way.
bool readShipped(int32_t id, LeagueTeamRecord* out) {
  TdbResult result{};
  const int status = TDB_Execute(
      &result,
      "select 'AETS'.'EMNF' into %s and 'AETS'.'RBBA' into %s and 'AETS'.'EMNS' into %s and 'AETS'.'GAEL' into %d1 "
      "and 'AETS'.'YSRJ' into %d1 and 'AETS'.'UANI' into %d1 and 'AETS'.'GIRO' into %d1 and 'AETS'.'_TRA' into %u1 "
      "and 'AETS'.'IDUA' into %u1 from 'AETS' where 'AETS'.'XDNI' = %d4\n",
      out->fullName, out->abbreviation, out->shortName, signedByte(&out->league), signedByte(&out->jersey),
      signedByte(&out->inau), signedByte(&out->orig), &out->art, &out->audi, id);
  // This query selects no separate home and away colours, so both take the art number.
  out->homeColour = out->art;
  out->awayColour = out->art;
  out->source = LEAGUE_TABLE_SHIPPED;
  return status == TDB_OK && result.rows > 0;
}

// A shipped team of the list, only when its LEAG is the league (with it true).
bool readListedShipped(int32_t id, int32_t league, bool byLeague, LeagueTeamRecord* out) {
  TdbResult result{};
  int status;
  if (byLeague)
    status = TDB_Execute(
        &result,
        "select 'AETS'.'EMNF' into %s and 'AETS'.'RBBA' into %s and 'AETS'.'EMNS' into %s and 'AETS'.'YSRJ' into %d1 "
        "and 'AETS'.'UANI' into %d1 and 'AETS'.'GIRO' into %d1 and 'AETS'.'GAEL' into %d1 and 'AETS'.'_TRA' into %u1 "
        "and 'AETS'.'IDUA' into %u1 from 'AETS' where 'AETS'.'XDNI' = %d4 and 'AETS'.'GAEL' = %d4\n",
        out->fullName, out->abbreviation, out->shortName, signedByte(&out->jersey), signedByte(&out->inau),
        signedByte(&out->orig), signedByte(&out->league), &out->art, &out->audi, id, league);
  else
    status = TDB_Execute(
        &result,
        "select 'AETS'.'EMNF' into %s and 'AETS'.'RBBA' into %s and 'AETS'.'EMNS' into %s and 'AETS'.'YSRJ' into %d1 "
        "and 'AETS'.'UANI' into %d1 and 'AETS'.'GIRO' into %d1 and 'AETS'.'GAEL' into %d1 and 'AETS'.'_TRA' into %u1 "
        "and 'AETS'.'IDUA' into %u1 from 'AETS' where 'AETS'.'XDNI' = %d4\n",
        out->fullName, out->abbreviation, out->shortName, signedByte(&out->jersey), signedByte(&out->inau),
        signedByte(&out->orig), signedByte(&out->league), &out->art, &out->audi, id);
  out->source = LEAGUE_TABLE_SHIPPED;
  return status == TDB_OK && result.rows > 0;
}

// Both texts select the same ten columns in the same order, so one argument list serves either
// table. A column added to one must be added to the other and to the list.
void readStrategy(int32_t index, LeagueTeamRecord* out) {
  using namespace LeagueStrategy;
  int32_t* s = out->strategy;
  const char* text = League_IsActive()
                         ? "select 'TSTL'.'1FFO' into %d4 and 'TSTL'.'2FFO' into %d4 and 'TSTL'.'3FFO' into %d4 and "
                           "'TSTL'.'4FFO' into %d4 and 'TSTL'.'EFED' into %d4 and 'TSTL'.'__PP' into %d4 and "
                           "'TSTL'.'__KP' into %d4 and 'TSTL'.'EROF' into %d4 and 'TSTL'.'ERPO' into %d4 and "
                           "'TSTL'.'ERPD' into %d4 from 'TSTL' where 'TSTL'.'XDNI' = %d4\n"
                         : "select 'TSTE'.'1FFO' into %d4 and 'TSTE'.'2FFO' into %d4 and 'TSTE'.'3FFO' into %d4 and "
                           "'TSTE'.'4FFO' into %d4 and 'TSTE'.'EFED' into %d4 and 'TSTE'.'__PP' into %d4 and "
                           "'TSTE'.'__KP' into %d4 and 'TSTE'.'EROF' into %d4 and 'TSTE'.'ERPO' into %d4 and "
                           "'TSTE'.'ERPD' into %d4 from 'TSTE' where 'TSTE'.'XDNI' = %d4\n";
  TdbResult result{};
  TDB_Execute(&result, text, &s[OFF1], &s[OFF2], &s[OFF3], &s[OFF4], &s[DEFE], &s[PP], &s[PK], &s[FORE], &s[OPRE],
              &s[DPRE], index);
}

}  // namespace

bool LeagueTeamInfo_ReadCreated(int32_t id, LeagueTeamRecord* out) {
  const char* text =
      League_IsActive()
          ? "select 'TTCL'.'EMNF' into %s and 'TTCL'.'RBBA' into %s and 'TTCL'.'EMNS' into %s and 'TTCL'.'GAEL' into "
            "%d1 and 'TTCL'.'_TRA' into %u1 and 'TTCL'.'KABH' into %d1 and 'TTCL'.'KABA' into %d1 and 'TTCL'.'IDUA' "
            "into %u1 from 'TTCL' where 'TTCL'.'XDNI' = %d4\n"
          : "select 'AETC'.'EMNF' into %s and 'AETC'.'RBBA' into %s and 'AETC'.'EMNS' into %s and 'AETC'.'GAEL' into "
            "%d1 and 'AETC'.'_TRA' into %u1 and 'AETC'.'KABH' into %d1 and 'AETC'.'KABA' into %d1 and 'AETC'.'IDUA' "
            "into %u1 from 'AETC' where 'AETC'.'XDNI' = %d4\n";
  TdbResult result{};
  const int status = TDB_Execute(&result, text, out->fullName, out->abbreviation, out->shortName,
                                 signedByte(&out->league), &out->art, signedByte(&out->homeColour),
                                 signedByte(&out->awayColour), &out->audi, id);
  // The columns hold colours counted from LEAGUE_COLOUR_OFFSET. The sum is cut back to 8 bits, and
  // it is applied even when no row was found, so callers must go by the returned value.
  out->homeColour = uint8_t(out->homeColour + LEAGUE_COLOUR_OFFSET);
  out->awayColour = uint8_t(out->awayColour + LEAGUE_COLOUR_OFFSET);
  // The query selects none of these three for a created team, so they take fixed values.
  out->jersey = 2;
  out->inau = 0;
  out->orig = 1;
  out->source = LEAGUE_TABLE_CREATED;
  return status == TDB_OK && result.rows > 0;
}

LeagueTeamInfoReader::~LeagueTeamInfoReader() { delete[] records; }

void LeagueTeamInfoReader::ReadTeam(int32_t index, LeagueTeamRecord* out) {
  if (League_IsActive())
    ReadTeamLeague(index, out);
  else
    ReadTeamBase(index, out);
}

void LeagueTeamInfoReader::ReadTeamBase(int32_t index, LeagueTeamRecord* out) {
  LeagueTeamLink link = LeagueTeamLinks_ReadShipped(index);
  // Outside a league the link's cont is not used; the record gets 0.
  link.cont = 0;
  ReadTeamFromLink(index, link, out);
}

void LeagueTeamInfoReader::ReadTeamLeague(int32_t index, LeagueTeamRecord* out) {
  ReadTeamFromLink(index, LeagueTeamLinks_ReadLeague(index), out);
}

// With a link of neither kind, just the index, cont and strategy are filled and the names stay as
// the caller left them. Callers that test the names should pass a cleared record.
void LeagueTeamInfoReader::ReadTeamFromLink(int32_t index, const LeagueTeamLink& link, LeagueTeamRecord* out) {
  out->teamIndex = uint8_t(index);
  out->cont = link.cont;
  if (link.tableKind == LEAGUE_TABLE_SHIPPED)
    readShipped(link.id, out);
  else if (link.tableKind == LEAGUE_TABLE_CREATED)
    LeagueTeamInfo_ReadCreated(link.id, out);
  readStrategy(index, out);
}

// Reads the one column instead of a whole record. Any link that is not shipped is looked up in the
// created table of the current mode.
void LeagueTeamInfoReader::ReadTeamAbbreviation(int32_t index, char* text, size_t size) {
  const LeagueTeamLink link = LeagueTeamLinks_Read(index);
  const TdbBuffer buffer{text, size};
  TdbResult result{};
  if (link.tableKind == LEAGUE_TABLE_SHIPPED)
    TDB_Execute(&result, "select 'AETS'.'RBBA' into %s from 'AETS' where 'AETS'.'XDNI' = %d4\n", buffer, link.id);
  else if (League_IsActive())
    TDB_Execute(&result, "select 'TTCL'.'RBBA' into %s from 'TTCL' where 'TTCL'.'XDNI' = %d4\n", buffer, link.id);
  else
    TDB_Execute(&result, "select 'AETC'.'RBBA' into %s from 'AETC' where 'AETC'.'XDNI' = %d4\n", buffer, link.id);
}

int32_t LeagueTeamInfoReader::ReadTeamCont(int32_t index) { return LeagueTeamLinks_Read(index).cont; }

int LeagueTeamInfoReader::ReadAllTeams(int32_t league, bool skipCreated) {
  // Reset before anything can fail, so GetTeamRecord hands out empty records after a failed read
  // and not teams of an earlier list.
  count = 0;
  if (!cursor) return TDB_NO_ROOM;
  const bool inLeague = League_IsActive();
  TdbResult result{};
  // The cursor is declared for its row count, which gives the number of links to visit; the links
  // themselves are read by index below. A failed declare counts as no links.
  const int links = TDB_Execute(&result, inLeague ? "declare %c cursor for select * from 'AETL'\n"
                                                  : "declare %c cursor for select * from 'MAET'\n",
                                cursor) == TDB_OK
                        ? result.rows
                        : 0;
  if (links > 0) {
    delete[] records;
    // Sized for every link, though filtered teams leave the tail unused; count tells how many
    // entries are valid.
    records = new (std::nothrow) LeagueTeamRecord[links]();
  }
  const bool createdAllowed = league == 0 || league == 5 || league == 6 || league == 7;
  int32_t index = -1;
  for (int entry = 0; entry < links && records; ++entry) {
    LeagueTeamLink link;
    // Link indexes may have gaps. With links at 0, 1 and 5, the third entry tries 2, 3 and 4
    // before it stops at 5. The index carries on between entries, and 1024 is the last one tried.
    do {
      ++index;
      link = inLeague ? LeagueTeamLinks_ReadLeague(index) : LeagueTeamLinks_ReadShipped(index);
    } while (link.id == -1 && index < TEAM_INDEX_LIMIT);
    if (link.id == -1) break;
    const bool created = link.tableKind == LEAGUE_TABLE_CREATED;
    // A skipped team still uses up one of the counted links, but takes no slot in the list.
    if (created && (skipCreated || !createdAllowed)) continue;
    LeagueTeamRecord& record = records[count];
    // A team that is not found leaves its slot to the next one, so the slot is cleared before each
    // read.
    record = LeagueTeamRecord{};
    record.cont = link.cont;
    bool found = false;
    if (created)
      found = LeagueTeamInfo_ReadCreated(link.id, &record);
    else if (link.tableKind == LEAGUE_TABLE_SHIPPED && league >= 0 && league <= 4)
      found = readListedShipped(link.id, league, true, &record);
    else if (link.tableKind == LEAGUE_TABLE_SHIPPED && (league == 6 || league == 7))
      found = readListedShipped(link.id, league, false, &record);
    if (!found) continue;
    // This is the link index, which can differ from the place in the list: with index 0 filtered
    // out, team 1 sits at place 0. GetTeamRecord takes the place.
    record.teamIndex = uint8_t(index);
    ++count;
  }
  // The status is that of closing the cursor, so an empty list can still return TDB_OK.
  return TDB_CloseCursor(cursor);
}

void LeagueTeamInfoReader::GetTeamRecord(int32_t index, LeagueTeamRecord* out) const {
  if (index >= 0 && index < count)
    *out = records[index];
  else
    *out = LeagueTeamRecord{};
}

std::string LeagueTeam_DisplayName(int32_t team) {
  // Starts cleared, so a team whose name was not read has an empty fullName and shows as, for
  // example, "team 12".
  LeagueTeamRecord record{};
  LeagueTeamInfoReader().ReadTeam(team, &record);
  return record.fullName[0] ? std::string(record.fullName) : "team " + std::to_string(team);
}
